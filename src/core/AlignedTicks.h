// Where a timer that ticks on whole seconds (or whole minutes) of the clock aims its next tick,
// read from the clock that Now reads, so the ticks follow the shown time and a test's clock.
#pragma once

#include "core/DateTime.h"

#include <cstdint>

namespace quelton {

// How far after a whole period of the clock an aligned tick is aimed, so that it lands after the
// boundary even when the system timer fires a little early.
inline constexpr int AlignedTickLagMsecs = 5;

// A date-time as whole milliseconds on one line (since 30 December 1899). Whole seconds and
// minutes of the date-time are whole multiples of 1000 and 60000.
std::int64_t ToClockMsecs(TDateTime value);
// Now, as ToClockMsecs gives it.
std::int64_t ClockMsecs();

// Where an aligned tick is aimed: just after the boundary `boundaryMsecs` (a whole multiple of
// the period), `delayMsecs` from now.
struct AlignedAim {
    std::int64_t boundaryMsecs;
    int delayMsecs;
    bool operator==(const AlignedAim&) const = default;
};

// The aim from `nowMsecs`: the first whole multiple of `periodMsecs` (> 0) strictly after now,
// plus the lag. So at 12:00:00.000 with 1000 ms the tick is aimed at 12:00:01.005 (1005 ms
// away), at 12:00:00.995 at 12:00:01.005 (10 ms away).
AlignedAim AimAfterNextBoundary(std::int64_t nowMsecs, int periodMsecs);

// What an aligned timer does when its system timer fires at `nowMsecs`, aimed after
// `boundaryMsecs`. Come early (before the boundary, by less than a period), it does not tick
// but waits for the same boundary again, so no second gets two ticks and none is skipped.
// Otherwise it ticks and aims after the next boundary; that includes a clock set back by a
// period or more, whose old boundary would otherwise be a long way off.
struct AlignedTimeout {
    bool tick;
    AlignedAim next;
    bool operator==(const AlignedTimeout&) const = default;
};
AlignedTimeout OnAlignedTimeout(std::int64_t nowMsecs, std::int64_t boundaryMsecs,
                                int periodMsecs);

} // namespace quelton
