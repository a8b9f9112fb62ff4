// The aim of ticks on whole periods of the clock.
#include "core/AlignedTicks.h"

#include <cmath>

namespace quelton {

namespace {

// Rounds towards minus infinity, so that a time before the line's start aims the same way.
std::int64_t floorToMultiple(std::int64_t value, std::int64_t step)
{
    std::int64_t quotient = value / step;
    if (value % step != 0 && value < 0)
        --quotient;
    return quotient * step;
}

} // namespace

std::int64_t ToClockMsecs(TDateTime value)
{
    return std::llround(value * MSecsPerDay);
}

std::int64_t ClockMsecs()
{
    return ToClockMsecs(Now());
}

AlignedAim AimAfterNextBoundary(std::int64_t nowMsecs, int periodMsecs)
{
    const std::int64_t boundary = floorToMultiple(nowMsecs, periodMsecs) + periodMsecs;
    return {boundary, static_cast<int>(boundary + AlignedTickLagMsecs - nowMsecs)};
}

AlignedTimeout OnAlignedTimeout(std::int64_t nowMsecs, std::int64_t boundaryMsecs,
                                int periodMsecs)
{
    const std::int64_t early = boundaryMsecs - nowMsecs;
    if (early > 0 && early < periodMsecs)
        return {false, {boundaryMsecs, static_cast<int>(early + AlignedTickLagMsecs)}};
    return {true, AimAfterNextBoundary(nowMsecs, periodMsecs)};
}

} // namespace quelton
