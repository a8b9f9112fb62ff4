// Ticks on whole periods of the clock: the aim after the next boundary, and what a timeout
// early, late or after a clock change does.
#include "core/AlignedTicks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <vector>

namespace quelton {

// googletest finds PrintTo by argument-dependent lookup, so this must stay in the namespace of
// AlignedAim; moved into the unnamed namespace below, it would not be found that way.
void PrintTo(const AlignedAim& aim, std::ostream* out)
{
    *out << "{boundary " << aim.boundaryMsecs << ", delay " << aim.delayMsecs << " ms}";
}

void PrintTo(const AlignedTimeout& timeout, std::ostream* out)
{
    *out << (timeout.tick ? "tick, then " : "no tick, then ");
    PrintTo(timeout.next, out);
}

namespace {

// Clock milliseconds on the fake clock's day, 18 December 2026.
std::int64_t wallMsecs(int hour, int minute, int second, int msec)
{
    // Date and time of day are both counted in days, so their sum is one moment, which
    // ToClockMsecs turns into whole milliseconds.
    return ToClockMsecs(EncodeDate(2026, 12, 18) + EncodeTime(hour, minute, second, msec));
}

TEST(ToClockMsecs, PutsWholeSecondsAndMinutesOnWholeMultiples)
{
    EXPECT_EQ(wallMsecs(12, 0, 1, 0) - wallMsecs(12, 0, 0, 0), 1000);
    EXPECT_EQ(wallMsecs(12, 0, 0, 0) % 60000, 0);
    // The day fraction for 999 ms is not exact in a double, so the conversion has to round;
    // cutting off could give 998.
    EXPECT_EQ(wallMsecs(12, 0, 0, 999) % 1000, 999);
}

struct AimCase {
    const char* name;
    std::int64_t now;
    int period;
    AlignedAim aim;
};

// The delay is the distance to the boundary plus a lag of 5 ms, so that a punctual timer fires
// just after the boundary: at 500 ms past the second, 500 + 5 = 505.
TEST(AimAfterNextBoundary, AimsJustAfterTheFirstWholePeriodStrictlyAfterNow)
{
    const std::int64_t second1 = wallMsecs(12, 0, 1, 0);
    // A time exactly on a multiple must yield the following one, hence 1005 and not 5. Times
    // before the epoch need division that rounds down: -1 lies between -1000 and 0, so the
    // boundary is 0; rounding towards zero would aim at 1000.
    const AimCase cases[] = {
        {"on a whole second: the next one", wallMsecs(12, 0, 0, 0), 1000, {second1, 1005}},
        {"just after a second, within the lag", wallMsecs(12, 0, 0, 3), 1000, {second1, 1002}},
        {"mid-second", wallMsecs(12, 0, 0, 500), 1000, {second1, 505}},
        {"late in the second", wallMsecs(12, 0, 0, 995), 1000, {second1, 10}},
        {"last millisecond", wallMsecs(12, 0, 0, 999), 1000, {second1, 6}},
        {"into the next day", wallMsecs(23, 59, 59, 999), 1000,
         {wallMsecs(23, 59, 59, 0) + 1000, 6}},
        {"a whole minute period", wallMsecs(12, 0, 30, 0), 60000, {wallMsecs(12, 1, 0, 0), 30005}},
        {"before the epoch", -1, 1000, {0, 6}},
        {"a second before the epoch", -1000, 1000, {0, 1005}},
    };
    for (const AimCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AimAfterNextBoundary(c.now, c.period), c.aim);
    }
}

struct TimeoutCase {
    const char* name;
    std::int64_t now;
    AlignedTimeout result;
};

// A timeout less than one period before its boundary is early: no tick, and the same boundary
// again. A whole period or more before it means the clock was set back, so it ticks and aims
// afresh; otherwise ticks would stop until the clock caught up.
TEST(OnAlignedTimeout, TicksOnceAfterTheBoundaryAndWaitsWhenEarly)
{
    const std::int64_t boundary = wallMsecs(12, 0, 1, 0);
    const std::int64_t second2 = wallMsecs(12, 0, 2, 0);
    // Lateness does not add up, because the delay is measured from now: 40 ms late gives 960 + 5 =
    // 965.
    const TimeoutCase cases[] = {
        {"on time", wallMsecs(12, 0, 1, 5), {true, {second2, 1000}}},
        {"on the boundary itself", boundary, {true, {second2, 1005}}},
        {"late", wallMsecs(12, 0, 1, 40), {true, {second2, 965}}},
        {"late by most of a second", wallMsecs(12, 0, 1, 990), {true, {second2, 15}}},
        {"past the next boundary: one tick, then the second after",
         wallMsecs(12, 0, 2, 300), {true, {wallMsecs(12, 0, 3, 0), 705}}},
        {"early by a few ms: waits for the same second", wallMsecs(12, 0, 0, 998),
         {false, {boundary, 7}}},
        {"clock set back by less than a second: waits", wallMsecs(12, 0, 0, 100),
         {false, {boundary, 905}}},
        {"clock set back a whole second: ticks", wallMsecs(12, 0, 0, 0),
         {true, {boundary, 1005}}},
        {"clock set back an hour: ticks and aims from the new time", wallMsecs(11, 0, 0, 500),
         {true, {wallMsecs(11, 0, 1, 0), 505}}},
        {"clock set forward an hour", wallMsecs(13, 0, 0, 200),
         {true, {wallMsecs(13, 0, 1, 0), 805}}},
    };
    for (const TimeoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OnAlignedTimeout(c.now, boundary, 1000), c.result);
    }
}

TEST(OnAlignedTimeout, JitteryTimeoutsGiveEachSecondExactlyOneTick)
{
    // The system timer fires off its aim, early as well as late, as a busy machine or a slewed
    // wall clock makes it; the ticks still fall one per second, each after its whole second.
    const int jitters[] = {0, -3, 12, -8, 40, -1, 7, -6, 250, -4};
    std::int64_t now = wallMsecs(12, 0, 0, 400);
    AlignedAim aim = AimAfterNextBoundary(now, 1000);
    std::vector<std::int64_t> tickSeconds;
    for (int timeout = 0; timeout < 60; ++timeout) {
        // Each timeout lands at boundary + 5 + jitter, so only -8 and -6 come early. With -8 the
        // time is 3 ms short, and the new delay is 3 + 5 = 8.
        now += aim.delayMsecs + jitters[timeout % std::size(jitters)];
        const AlignedTimeout result = OnAlignedTimeout(now, aim.boundaryMsecs, 1000);
        if (result.tick) {
            EXPECT_GE(now, aim.boundaryMsecs);
            tickSeconds.push_back(now / 1000);
        }
        aim = result.next;
    }
    // Eight of the ten jitters lead to a tick, so 60 timeouts give 48. Without this check the loop
    // below would pass on an empty list.
    ASSERT_GT(tickSeconds.size(), 30u);
    for (std::size_t i = 1; i < tickSeconds.size(); ++i)
        EXPECT_EQ(tickSeconds[i], tickSeconds[i - 1] + 1) << "tick " << i;
}

} // namespace
} // namespace quelton
