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
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_EQ(timer.tag(), 0);
    EXPECT_FALSE(timer.isRunning()); // no handler yet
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
        timer.setInterval(c.interval);
        timer.setEnabled(c.enabled);
        if (c.handler)
            timer.setOnTimer([] {});
        EXPECT_EQ(timer.isRunning(), c.running);
        EXPECT_EQ(systemTimer(timer).isActive(), c.running);
    }
}

TEST(TTimer, StopsWhenLastConditionGoesAndStartsWhenItComesBack)
{
    TTimer timer;
    timer.setOnTimer([] {});
    ASSERT_TRUE(timer.isRunning());

    timer.setInterval(0);
    EXPECT_FALSE(timer.isRunning());
    timer.setInterval(200);
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(systemTimer(timer).interval(), 200);

    timer.setOnTimer({});
    EXPECT_FALSE(timer.isRunning());
    timer.setOnTimer([] {});
    timer.setEnabled(false);
    EXPECT_FALSE(timer.isRunning());
    timer.setEnabled(true);
    EXPECT_TRUE(timer.isRunning());
}

TEST(TTimer, RepeatedSettingsDoNotRestartTheSystemTimer)
{
    TTimer timer;
    timer.setInterval(450);
    timer.setOnTimer([] {});
    ASSERT_TRUE(timer.isRunning());

    // Every stop and every start of the QTimer notifies its active property.
    int activeChanges = 0;
    const QPropertyNotifier notifier =
        systemTimer(timer).bindableActive().addNotifier([&] { ++activeChanges; });

    timer.setEnabled(true);
    timer.setInterval(450);
    timer.setTag(1);
    EXPECT_EQ(activeChanges, 0);
    EXPECT_TRUE(timer.isRunning());

    // The counter does see a real restart.
    timer.setEnabled(false);
    timer.setEnabled(true);
    EXPECT_EQ(activeChanges, 2);
}

TEST(TTimer, TriggerRunsTheHandlerOnceAndWithoutHandlerDoesNothing)
{
    TTimer timer;
    timer.trigger();

    int ticks = 0;
    timer.setOnTimer([&] { ++ticks; });
    timer.trigger();
    EXPECT_EQ(ticks, 1);
}

TEST(TTimer, SystemTimeoutRunsTheHandler)
{
    TTimer timer;
    int ticks = 0;
    timer.setOnTimer([&] { ++ticks; });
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
    timer.setOnTimer([&] {
        ++ticks;
        throw EConvertError("'x' is not a valid time");
    });
    ASSERT_TRUE(QMetaObject::invokeMethod(&systemTimer(timer), "timeout"));

    EXPECT_EQ(ticks, 1);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "'x' is not a valid time.");
    EXPECT_TRUE(timer.isRunning());
    EXPECT_TRUE(timer.isEnabled());
}

TEST(TTimer, FailsToStartWhereNoSystemTimerCanBeHad)
{
    // A thread that Qt did not start has no event dispatcher, so no timer can be registered.
    std::optional<std::string> error;
    bool wrongType = false;
    std::thread worker([&] {
        TTimer timer;
        try {
            timer.setOnTimer([] {});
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
