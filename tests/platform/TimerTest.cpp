// The timer only takes a system timer when it can tick, never restarts on a repeated setting,
// reports a failing tick without stopping, and in its aligned mode ticks just after whole
// seconds of the wall clock.
#include "core/Errors.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QEventLoop>
#include <QMetaObject>
#include <QProperty>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quelton {

// googletest finds this printer by argument-dependent lookup, so it stands in quelton itself and
// not in the unnamed namespace below. Without it a failed comparison would show the raw bytes of
// the struct.
void PrintTo(const AlignedAim& aim, std::ostream* out)
{
    *out << "{boundary " << aim.boundaryMsecs << ", delay " << aim.delayMsecs << " ms}";
}

void PrintTo(const AlignedTimeout& timeout, std::ostream* out)
{
    *out << (timeout.tick ? "tick, then " : "no tick, then ");
    // The aim is printed by the overload above, giving for example "tick, then {boundary 2000,
    // delay 1000 ms}".
    PrintTo(timeout.next, out);
}

namespace {

// Reaches the QTimer through the object tree, so it depends on TTimer keeping it as a child. The
// reference is good for as long as that child exists.
QTimer& systemTimer(TTimer& timer)
{
    auto* inner = timer.findChild<QTimer*>();
    EXPECT_NE(inner, nullptr);
    return *inner;
}

struct Mode {
    const char* name;
    bool aligned;
};
// Tests that loop over this table hold the same rule for both ways of timing.
constexpr Mode Modes[] = {{"coarse", false}, {"aligned", true}};

// Wall-clock milliseconds since the epoch on the fake clock's day, 18 December 2026 (UTC).
std::int64_t wallMsecs(int hour, int minute, int second, int msec)
{
    // UTC keeps the values independent of the machine's time zone and of daylight saving changes.
    const QDateTime at(QDate(2026, 12, 18), QTime(hour, minute, second, msec), QTimeZone::utc());
    return at.toMSecsSinceEpoch();
}

TEST(TTimer, StartsWithDesignDefaults)
{
    TTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_EQ(timer.Tag(), 0);
    EXPECT_FALSE(timer.AlignedToWholeSeconds());
    EXPECT_FALSE(timer.IsRunning()); // no handler yet
}

// The first case meets the three conditions, and each later one takes away a single condition. A
// failure therefore names the condition that was ignored.
TEST(TTimer, RunsOnlyWhenEnabledWithIntervalAndHandler)
{
    struct Case {
        const char* name;
        bool enabled;
        int interval;
        bool handler;
        bool running;
    };
    const Case cases[] = {
        {"all set", true, 450, true, true},
        {"disabled", false, 450, true, false},
        {"interval 0", true, 0, true, false},
        {"no handler", true, 450, false, false},
    };
    for (const Mode& mode : Modes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", " + c.name);
            TTimer timer;
            timer.SetAlignedToWholeSeconds(mode.aligned);
            timer.SetInterval(c.interval);
            timer.SetEnabled(c.enabled);
            // The handler goes in last, when the other settings stand, so this call is the one
            // that starts the timer in the first case.
            if (c.handler)
                timer.SetOnTimer([] {});
            EXPECT_EQ(timer.IsRunning(), c.running);
            // The timer's own answer is checked against the QTimer, so a flag that drifts from the
            // real state is caught.
            EXPECT_EQ(systemTimer(timer).isActive(), c.running);
        }
    }
}

TEST(TTimer, StopsWhenLastConditionGoesAndStartsWhenItComesBack)
{
    TTimer timer;
    timer.SetOnTimer([] {});
    ASSERT_TRUE(timer.IsRunning());

    // An interval of 0 stops the timer but leaves it enabled with its handler, so setting 200 is
    // enough to start it again.
    timer.SetInterval(0);
    EXPECT_FALSE(timer.IsRunning());
    timer.SetInterval(200);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(systemTimer(timer).interval(), 200);

    // An empty handler counts as none and stops the timer.
    timer.SetOnTimer({});
    EXPECT_FALSE(timer.IsRunning());
    timer.SetOnTimer([] {});
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.IsRunning());
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.IsRunning());
}

// A restart would begin the waiting time afresh: with a period of 1000 ms, a setting repeated
// after 900 ms would put the tick off to 1900 ms. Code that sets the same value often could then
// hold back the tick for good.
TEST(TTimer, RepeatedSettingsDoNotRestartTheSystemTimer)
{
    for (const Mode& mode : Modes) {
        SCOPED_TRACE(mode.name);
        TTimer timer;
        timer.SetInterval(1000);
        timer.SetAlignedToWholeSeconds(mode.aligned);
        int ticks = 0;
        timer.SetOnTimer([&] { ++ticks; });
        ASSERT_TRUE(timer.IsRunning());
        // The id is taken once the timer runs. A stop and a new start would register another
        // system timer, so an unchanged id is a second sign besides the counter.
        const int timerId = systemTimer(timer).timerId();

        // Every stop and every start of the QTimer notifies its active property.
        int activeChanges = 0;
        // The notifier has to be kept in a variable, because its destructor ends the subscription.
        // It is declared after the timer and the counter and so goes before them.
        const QPropertyNotifier notifier =
            systemTimer(timer).bindableActive().addNotifier([&] { ++activeChanges; });

        timer.SetEnabled(true);
        timer.SetEnabled(true);
        timer.SetInterval(1000);
        timer.SetAlignedToWholeSeconds(mode.aligned);
        timer.SetTag(1);
        EXPECT_EQ(activeChanges, 0);
        EXPECT_EQ(systemTimer(timer).timerId(), timerId);
        // No event loop runs here, so a tick could come only from a setter that calls the handler
        // itself.
        EXPECT_EQ(ticks, 0);
        EXPECT_TRUE(timer.IsRunning());

        // The counter does see a real restart.
        timer.SetEnabled(false);
        timer.SetEnabled(true);
        // One notification for the stop and one for the start make two. This shows that the zero
        // above was not due to a counter that hears nothing.
        EXPECT_EQ(activeChanges, 2);
    }
}

TEST(TTimer, TriggerRunsTheHandlerOnceAndWithoutHandlerDoesNothing)
{
    TTimer timer;
    // With no handler yet, the call has to return quietly and not invoke an empty function.
    timer.Trigger();

    int ticks = 0;
    timer.SetOnTimer([&] { ++ticks; });
    timer.Trigger();
    EXPECT_EQ(ticks, 1);
}

TEST(TTimer, SystemTimeoutRunsTheHandler)
{
    TTimer timer;
    int ticks = 0;
    timer.SetOnTimer([&] { ++ticks; });
    // Invoking the signal by its name delivers the timeout at once in this thread, through the
    // same connection a real one uses. No event loop and no waiting are needed.
    ASSERT_TRUE(QMetaObject::invokeMethod(&systemTimer(timer), "timeout"));
    EXPECT_EQ(ticks, 1);
}

// Follows a tick from the QTimer through the throwing handler to the application's report. The
// exception must end there and not reach the code that emitted the timeout.
TEST(TTimer, FailingTickIsReportedAndTheTimerKeepsRunning)
{
    testing::ScriptedDialogs dialogs;
    TApplication application;
    application.SetExeName("/opt/quelton/QUELTON.EXE");
    // One answer is scripted because one box is expected.
    dialogs.answerMessage(MessageButton::OK);

    TTimer timer;
    int ticks = 0;
    timer.SetOnTimer([&] {
        // Counted before the throw, so the count shows that the handler was entered.
        ++ticks;
        throw EConvertError("'x' is not a valid time");
    });
    ASSERT_TRUE(QMetaObject::invokeMethod(&systemTimer(timer), "timeout"));

    EXPECT_EQ(ticks, 1);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    // The period at the end is added by the report; the exception's text has none.
    EXPECT_EQ(dialogs.messages()[0].text, "'x' is not a valid time.");
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_TRUE(timer.Enabled());
}

TEST(TTimer, FailsToStartWhereNoSystemTimerCanBeHad)
{
    for (const Mode& mode : Modes) {
        SCOPED_TRACE(mode.name);
        // A thread that Qt did not start has no event dispatcher, so no timer can be registered.
        std::optional<std::string> error;
        // The flags start with the values that would fail or pass by default: enabledAfterwards is
        // true, so a false below proves that the worker wrote it.
        bool wrongType = false;
        bool enabledAfterwards = true;
        std::thread worker([&] {
            // The timer is created inside the worker because a QObject belongs to the thread that
            // makes it, and the QTimer looks for the dispatcher of that thread.
            TTimer timer;
            timer.SetAlignedToWholeSeconds(mode.aligned);
            try {
                // The handler is the last missing condition, so the attempt to start, and its
                // failure, happen in this call.
                timer.SetOnTimer([] {});
            } catch (const Exception& e) {
                error = e.what();
            } catch (...) {
                // An exception that left the thread's function would end the whole process, so
                // other types are caught too and reported by a flag.
                wrongType = true;
            }
            // A failed start leaves the timer disabled, so its state does not claim a timer that
            // is not there.
            enabledAfterwards = timer.Enabled();
        });
        // The locals written by the worker need no lock, as they are read only after the join.
        worker.join();
        EXPECT_FALSE(wrongType);
        EXPECT_EQ(error, "Not enough timers available");
        EXPECT_FALSE(enabledAfterwards);
    }
}

TEST(TTimer, AlignedModeAimsAPreciseSingleShotAtTheNextWholeSecond)
{
    TTimer timer;
    timer.SetAlignedToWholeSeconds(true);
    timer.SetOnTimer([] {});
    ASSERT_TRUE(timer.IsRunning());
    EXPECT_TRUE(timer.AlignedToWholeSeconds());
    EXPECT_EQ(timer.Interval(), 1000);
    // The same QTimer is held across the changes of mode below: the settings alter it in place and
    // do not replace it.
    QTimer& inner = systemTimer(timer);
    EXPECT_EQ(inner.timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(inner.isSingleShot());
    EXPECT_GT(inner.remainingTime(), 0);
    // The longest wait arises exactly on a boundary, where a whole period and the lag still lie
    // ahead.
    EXPECT_LE(inner.remainingTime(), 1000 + AlignedTickLagMsecs);

    // A shorter period is aimed anew at once, not after the second already aimed at.
    timer.SetInterval(100);
    EXPECT_TRUE(timer.IsRunning());
    // Had the old aim been kept, up to a second could remain here, far over this bound.
    EXPECT_LE(inner.remainingTime(), 100 + AlignedTickLagMsecs);

    // Back to coarse: a repeating timer at the interval.
    timer.SetAlignedToWholeSeconds(false);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(inner.timerType(), Qt::CoarseTimer);
    EXPECT_FALSE(inner.isSingleShot());
    EXPECT_EQ(inner.interval(), 100);
}

struct AimCase {
    const char* name;
    std::int64_t now;
    int period;
    AlignedAim aim;
};

// The boundary is the next multiple of the period after now, and the delay runs to that boundary
// plus the lag, which is 5 ms in these figures. At 12:00:00.995 the boundary is 5 ms away, so the
// delay is 10. At 12:00:00.003 it is 997 + 5 = 1002, since the second just passed does not count
// again.
TEST(AimAfterNextBoundary, AimsJustAfterTheFirstWholePeriodStrictlyAfterNow)
{
    const std::int64_t second1 = wallMsecs(12, 0, 1, 0);
    // The cases before the epoch need division that rounds down. For -1 the period began at -1000,
    // so the next boundary is 0 and the delay 1 + 5 = 6. Rounding toward zero would place the
    // start at 0 and the boundary at 1000.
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

// A timeout ticks when the boundary has been reached, or when now is a whole period or more before
// it, which means the clock was set back. In between it is merely early: it does not tick and
// keeps the same boundary.
TEST(OnAlignedTimeout, TicksOnceAfterTheBoundaryAndWaitsWhenEarly)
{
    const std::int64_t boundary = wallMsecs(12, 0, 1, 0);
    const std::int64_t second2 = wallMsecs(12, 0, 2, 0);
    // At 12:00:01.990 the tick is late, yet the next aim is still second 2, 10 + 5 = 15 ms away.
    // At 12:00:02.300 second 2 has gone by and is not made up: one tick, then second 3 after 700 +
    // 5 ms. At 12:00:00.998 there is no tick, and 2 + 5 = 7 ms remain.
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
    // The boundary aimed at stays 12:00:01 throughout; the cases differ only in the time at which
    // the timeout arrives.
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
    // Starting in mid-second gives a first delay of 605 ms and a first timeout at 12:00:01.005.
    std::int64_t now = wallMsecs(12, 0, 0, 400);
    AlignedAim aim = AimAfterNextBoundary(now, 1000);
    std::vector<std::int64_t> tickSeconds;
    for (int timeout = 0; timeout < 60; ++timeout) {
        // Simulated time moves by the delay asked for plus the error. With the aim 5 ms past the
        // boundary, -3 still lands 2 ms after it and ticks, while -8 lands 3 ms before it and must
        // wait again.
        now += aim.delayMsecs + jitters[timeout % std::size(jitters)];
        const AlignedTimeout result = OnAlignedTimeout(now, aim.boundaryMsecs, 1000);
        if (result.tick) {
            EXPECT_GE(now, aim.boundaryMsecs);
            tickSeconds.push_back(now / 1000);
        }
        // The next aim is taken over whether or not there was a tick; after an early timeout it is
        // the short remaining wait for the same boundary.
        aim = result.next;
    }
    // In a round of ten jitters two, -8 and -6, come too early, so 60 timeouts give 48 ticks. The
    // check keeps the loop below from passing on a nearly empty list.
    ASSERT_GT(tickSeconds.size(), 30u);
    // A step of exactly one rules out both a second that ticks twice and one that is left out.
    for (std::size_t i = 1; i < tickSeconds.size(); ++i)
        EXPECT_EQ(tickSeconds[i], tickSeconds[i - 1] + 1) << "tick " << i;
}

TEST(TTimer, AlignedHandlerRunningANestedLoopIsNotEnteredAgain)
{
    // A tick's handler that shows a modal report spins an event loop over several boundaries
    // (100 ms apart here); those ticks pass, and the timer goes on ticking once it returns.
    TTimer timer;
    timer.SetInterval(100);
    timer.SetAlignedToWholeSeconds(true);
    int entries = 0;
    int depth = 0;
    int deepest = 0;
    QEventLoop outer;
    timer.SetOnTimer([&] {
        ++entries;
        // Depth is raised before it is compared, so a handler entered while another is still
        // running would record 2.
        deepest = std::max(deepest, ++depth);
        if (entries == 1) {
            QEventLoop nested;
            // The nested loop outlasts three boundaries at 100 ms, giving the timer several
            // chances to enter the handler again.
            QTimer::singleShot(350, &nested, &QEventLoop::quit);
            nested.exec();
        } else {
            outer.quit();
        }
        --depth;
    });
    // Ends the test after three seconds if the second tick does not come; the count of entries
    // then fails in place of a hang.
    QTimer::singleShot(3000, &outer, &QEventLoop::quit);
    outer.exec();

    EXPECT_EQ(deepest, 1);
    // The first entry is the one that blocked and the second ends the outer loop. Ticks due in the
    // meantime are dropped, not saved up.
    EXPECT_EQ(entries, 2);
    EXPECT_TRUE(timer.IsRunning());
}

TEST(TTimer, AlignedTicksOfTheRealTimerLandJustAfterWholeSeconds)
{
    // The real precise timer against the real wall clock: each tick's distance after the whole
    // second it follows. The bound is generous for a loaded machine; the figures are reported.
    constexpr int Ticks = 4;
    constexpr int BoundMsecs = 100;
    std::vector<std::int64_t> tickTimes;
    QEventLoop loop;
    TTimer timer;
    timer.SetAlignedToWholeSeconds(true);
    timer.SetOnTimer([&] {
        // The time is read first, so the handler's own work does not add to the measured distance.
        tickTimes.push_back(QDateTime::currentMSecsSinceEpoch());
        if (tickTimes.size() == Ticks)
            loop.quit();
    });
    // The first tick can take about a second and the others follow a second apart, so four need
    // some four seconds. The limit of seven leaves room and stops the loop if ticks fail to come.
    QTimer::singleShot((Ticks + 3) * 1000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_EQ(tickTimes.size(), std::size_t{Ticks});
    std::ostringstream figures;
    for (std::size_t i = 0; i < tickTimes.size(); ++i) {
        // Milliseconds since the epoch count from a whole second, so the remainder is the distance
        // after the last one: 40 for a tick at .040.
        const std::int64_t after = tickTimes[i] % 1000;
        figures << (i ? " " : "") << after;
        EXPECT_LT(after, BoundMsecs) << "tick " << i;
        if (i > 0) {
            // The distance alone would not reveal a skipped or doubled second, so the second
            // numbers must also follow one another.
            EXPECT_EQ(tickTimes[i] / 1000, tickTimes[i - 1] / 1000 + 1) << "tick " << i;
        }
    }
    // The property goes into googletest's report file, while the line below shows the same figures
    // on the console.
    RecordProperty("msecs_after_whole_second", figures.str());
    std::cout << "aligned ticks, ms after the whole second: " << figures.str() << std::endl;
}

} // namespace
} // namespace quelton
