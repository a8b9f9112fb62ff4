// The timer only takes a system timer when it can tick, never restarts on a repeated setting,
// reports a failing tick without stopping, and in its aligned mode ticks just after whole
// seconds of the wall clock, sharing one wake-up with the other aligned timers due then.
#include "core/AlignedTicks.h"
#include "core/Errors.h"
#include "platform/application/Application.h"
#include "platform/base/Timer.h"
#include "support/FakeClock.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QEventLoop>
#include <QMetaObject>
#include <QProperty>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quelton {

namespace {

QTimer& systemTimer(TTimer& timer)
{
    auto* inner = timer.findChild<QTimer*>();
    EXPECT_NE(inner, nullptr);
    return *inner;
}

// Fires the timer's system timer as the event loop would when it expires.
void expire(TTimer& timer)
{
    ASSERT_TRUE(QMetaObject::invokeMethod(&systemTimer(timer), "timeout"));
}

// Clock milliseconds at a time of the fake clock's day.
std::int64_t clockAt(int hour, int minute, int second, int msec = 0)
{
    return ToClockMsecs(EncodeDate(2026, 12, 18) + EncodeTime(hour, minute, second, msec));
}

struct Mode {
    const char* name;
    bool aligned;
};
constexpr Mode Modes[] = {{"coarse", false}, {"aligned", true}};

TEST(TTimer, StartsWithDesignDefaults)
{
    TTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_EQ(timer.Tag(), 0);
    EXPECT_FALSE(timer.AlignedToWholeSeconds());
    EXPECT_FALSE(timer.IsRunning()); // no handler yet
}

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
            if (c.handler)
                timer.SetOnTimer([] {});
            EXPECT_EQ(timer.IsRunning(), c.running);
            EXPECT_EQ(systemTimer(timer).isActive(), c.running);
        }
    }
}

TEST(TTimer, StopsWhenLastConditionGoesAndStartsWhenItComesBack)
{
    TTimer timer;
    timer.SetOnTimer([] {});
    ASSERT_TRUE(timer.IsRunning());

    timer.SetInterval(0);
    EXPECT_FALSE(timer.IsRunning());
    timer.SetInterval(200);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(systemTimer(timer).interval(), 200);

    timer.SetOnTimer({});
    EXPECT_FALSE(timer.IsRunning());
    timer.SetOnTimer([] {});
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.IsRunning());
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.IsRunning());
}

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
        const int timerId = systemTimer(timer).timerId();

        // Every stop and every start of the QTimer notifies its active property.
        int activeChanges = 0;
        const QPropertyNotifier notifier =
            systemTimer(timer).bindableActive().addNotifier([&] { ++activeChanges; });

        timer.SetEnabled(true);
        timer.SetEnabled(true);
        timer.SetInterval(1000);
        timer.SetAlignedToWholeSeconds(mode.aligned);
        timer.SetTag(1);
        EXPECT_EQ(activeChanges, 0);
        EXPECT_EQ(systemTimer(timer).timerId(), timerId);
        EXPECT_EQ(ticks, 0);
        EXPECT_TRUE(timer.IsRunning());

        // The counter does see a real restart.
        timer.SetEnabled(false);
        timer.SetEnabled(true);
        EXPECT_EQ(activeChanges, 2);
    }
}

TEST(TTimer, TriggerRunsTheHandlerOnceAndWithoutHandlerDoesNothing)
{
    TTimer timer;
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
    ASSERT_TRUE(QMetaObject::invokeMethod(&systemTimer(timer), "timeout"));
    EXPECT_EQ(ticks, 1);
}

TEST(TTimer, FailingTickIsReportedAndTheTimerKeepsRunning)
{
    testing::ScriptedDialogs dialogs;
    TApplication application;
    application.SetExeName("/opt/quelton/QUELTON.EXE");
    dialogs.answerMessage(MessageButton::OK);

    TTimer timer;
    int ticks = 0;
    timer.SetOnTimer([&] {
        ++ticks;
        throw EConvertError("'x' is not a valid time");
    });
    ASSERT_TRUE(QMetaObject::invokeMethod(&systemTimer(timer), "timeout"));

    EXPECT_EQ(ticks, 1);
    ASSERT_EQ(dialogs.messages().size(), 1u);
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
        bool wrongType = false;
        bool enabledAfterwards = true;
        std::thread worker([&] {
            TTimer timer;
            timer.SetAlignedToWholeSeconds(mode.aligned);
            try {
                timer.SetOnTimer([] {});
            } catch (const Exception& e) {
                error = e.what();
            } catch (...) {
                wrongType = true;
            }
            enabledAfterwards = timer.Enabled();
        });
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
    QTimer& inner = systemTimer(timer);
    EXPECT_EQ(inner.timerType(), Qt::PreciseTimer);
    EXPECT_TRUE(inner.isSingleShot());
    EXPECT_GT(inner.remainingTime(), 0);
    EXPECT_LE(inner.remainingTime(), 1000 + AlignedTickLagMsecs);

    // A shorter period is aimed anew at once, not after the second already aimed at.
    timer.SetInterval(100);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_LE(inner.remainingTime(), 100 + AlignedTickLagMsecs);

    // Back to coarse: a repeating timer at the interval.
    timer.SetAlignedToWholeSeconds(false);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(inner.timerType(), Qt::CoarseTimer);
    EXPECT_FALSE(inner.isSingleShot());
    EXPECT_EQ(inner.interval(), 100);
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
        deepest = std::max(deepest, ++depth);
        if (entries == 1) {
            QEventLoop nested;
            QTimer::singleShot(350, &nested, &QEventLoop::quit);
            nested.exec();
        } else {
            outer.quit();
        }
        --depth;
    });
    QTimer::singleShot(3000, &outer, &QEventLoop::quit);
    outer.exec();

    EXPECT_EQ(deepest, 1);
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
        tickTimes.push_back(QDateTime::currentMSecsSinceEpoch());
        if (tickTimes.size() == Ticks)
            loop.quit();
    });
    QTimer::singleShot((Ticks + 3) * 1000, &loop, &QEventLoop::quit);
    loop.exec();

    ASSERT_EQ(tickTimes.size(), std::size_t{Ticks});
    std::ostringstream figures;
    for (std::size_t i = 0; i < tickTimes.size(); ++i) {
        const std::int64_t after = tickTimes[i] % 1000;
        figures << (i ? " " : "") << after;
        EXPECT_LT(after, BoundMsecs) << "tick " << i;
        if (i > 0) {
            EXPECT_EQ(tickTimes[i] / 1000, tickTimes[i - 1] / 1000 + 1) << "tick " << i;
        }
    }
    RecordProperty("msecs_after_whole_second", figures.str());
    std::cout << "aligned ticks, ms after the whole second: " << figures.str() << std::endl;
}


// Two aligned timers as the clock has them: one each second (the alarm's check) and one each
// minute (a time display without seconds), counting their ticks, on the fake clock.
class AlignedPairTest : public ::testing::Test {
protected:
    AlignedPairTest()
    {
        clock->setTimeOfDay(12, 0, 59, 400);
        for (int i = 0; i < 2; ++i) {
            timers[i].SetAlignedToWholeSeconds(true);
            timers[i].SetInterval(i == 0 ? 1000 : 60000);
            timers[i].SetOnTimer([this, i] { ++ticks[i]; });
        }
    }
    TTimer& seconds() { return timers[0]; }
    TTimer& minutes() { return timers[1]; }

    testing::ScopedFakeClock clock;
    TTimer timers[2];
    int ticks[2] = {0, 0};
};

TEST_F(AlignedPairTest, BothAimAtTheSameWholeMinute)
{
    EXPECT_EQ(seconds().NextBoundary(), clockAt(12, 1, 0));
    EXPECT_EQ(minutes().NextBoundary(), clockAt(12, 1, 0));
}

TEST_F(AlignedPairTest, WhicheverFiresFirstTicksTheOtherDueAtTheSameBoundary)
{
    for (int first = 0; first < 2; ++first) {
        SCOPED_TRACE(first == 0 ? "the seconds timer fires first" : "the minutes timer fires first");
        clock->setTimeOfDay(12, 0, 59, 400);
        for (TTimer& timer : timers) {
            timer.SetEnabled(false);
            timer.SetEnabled(true);
        }
        ticks[0] = ticks[1] = 0;

        clock->setTimeOfDay(12, 1, 0, 5);
        expire(timers[first]);
        EXPECT_EQ(ticks[0], 1);
        EXPECT_EQ(ticks[1], 1);
        EXPECT_EQ(seconds().NextBoundary(), clockAt(12, 1, 1));
        EXPECT_EQ(minutes().NextBoundary(), clockAt(12, 2, 0));
        // The other's own system timer is aimed at the next minute, not about to wake the
        // thread a moment later for the minute just ticked.
        EXPECT_GT(systemTimer(minutes()).remainingTime(), 30000);
        EXPECT_GT(systemTimer(seconds()).remainingTime(), 0);
    }
}

TEST_F(AlignedPairTest, OneNotYetDueIsLeftAlone)
{
    clock->setTimeOfDay(12, 1, 0, 5);
    expire(seconds());
    ASSERT_EQ(ticks[1], 1);

    clock->setTimeOfDay(12, 1, 1, 5);
    expire(seconds());
    EXPECT_EQ(ticks[0], 2);
    EXPECT_EQ(ticks[1], 1); // still the one tick of 12:01:00
    EXPECT_EQ(minutes().NextBoundary(), clockAt(12, 2, 0));
}

TEST_F(AlignedPairTest, OnlyRunningAlignedTimersAreTickedWithAnother)
{
    struct Case {
        const char* name;
        void (*change)(TTimer&);
    };
    const Case cases[] = {
        {"disabled", [](TTimer& t) { t.SetEnabled(false); }},
        {"coarse", [](TTimer& t) { t.SetAlignedToWholeSeconds(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock->setTimeOfDay(12, 0, 59, 400);
        minutes().SetAlignedToWholeSeconds(true);
        minutes().SetEnabled(true);
        seconds().SetEnabled(false);
        seconds().SetEnabled(true);
        ticks[0] = ticks[1] = 0;
        c.change(minutes());
        EXPECT_EQ(minutes().NextBoundary(), 0);

        clock->setTimeOfDay(12, 1, 0, 5);
        expire(seconds());
        EXPECT_EQ(ticks[0], 1);
        EXPECT_EQ(ticks[1], 0);
    }
}

TEST_F(AlignedPairTest, AHandlerThatDeletesTheOtherTimerEndsTheWakeUpSafely)
{
    auto doomed = std::make_unique<TTimer>();
    doomed->SetAlignedToWholeSeconds(true);
    int doomedTicks = 0;
    doomed->SetOnTimer([&] { ++doomedTicks; });
    seconds().SetOnTimer([&] {
        ++ticks[0];
        doomed.reset();
    });

    clock->setTimeOfDay(12, 1, 0, 5);
    expire(seconds());
    EXPECT_EQ(ticks[0], 1);
    EXPECT_EQ(ticks[1], 1);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(doomedTicks, 0);
}

} // namespace
} // namespace quelton
