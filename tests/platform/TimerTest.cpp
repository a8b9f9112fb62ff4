// The timer only takes a system timer when it can tick, never restarts on a repeated setting,
// and reports a failing tick without stopping.
#include "core/Errors.h"
#include "platform/Application.h"
#include "platform/Timer.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QProperty>
#include <QTimer>

#include <optional>
#include <stdexcept>
#include <thread>

namespace quelton {
namespace {

QTimer& systemTimer(TTimer& timer)
{
    auto* inner = timer.findChild<QTimer*>();
    EXPECT_NE(inner, nullptr);
    return *inner;
}

TEST(TTimer, StartsWithDesignDefaults)
{
    TTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000);
    EXPECT_EQ(timer.Tag(), 0);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTimer timer;
        timer.SetInterval(c.interval);
        timer.SetEnabled(c.enabled);
        if (c.handler)
            timer.SetOnTimer([] {});
        EXPECT_EQ(timer.IsRunning(), c.running);
        EXPECT_EQ(systemTimer(timer).isActive(), c.running);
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
    TTimer timer;
    timer.SetInterval(450);
    timer.SetOnTimer([] {});
    ASSERT_TRUE(timer.IsRunning());

    // Every stop and every start of the QTimer notifies its active property.
    int activeChanges = 0;
    const QPropertyNotifier notifier =
        systemTimer(timer).bindableActive().addNotifier([&] { ++activeChanges; });

    timer.SetEnabled(true);
    timer.SetInterval(450);
    timer.SetTag(1);
    EXPECT_EQ(activeChanges, 0);
    EXPECT_TRUE(timer.IsRunning());

    // The counter does see a real restart.
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    EXPECT_EQ(activeChanges, 2);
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
    // A thread that Qt did not start has no event dispatcher, so no timer can be registered.
    std::optional<std::string> error;
    bool wrongType = false;
    std::thread worker([&] {
        TTimer timer;
        try {
            timer.SetOnTimer([] {});
        } catch (const Exception& e) {
            error = e.what();
        } catch (...) {
            wrongType = true;
        }
    });
    worker.join();
    EXPECT_FALSE(wrongType);
    EXPECT_EQ(error, "Not enough timers available");
}

} // namespace
} // namespace quelton
