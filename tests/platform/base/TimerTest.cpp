// The timer only takes a system timer when it can tick, never restarts on a repeated setting,
// reports a failing tick without stopping, and in its aligned mode ticks just after whole
// seconds of the wall clock.
#include "core/AlignedTicks.h"
#include "core/Errors.h"
#include "platform/application/Application.h"
#include "platform/base/Timer.h"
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

} // namespace
} // namespace quelton
