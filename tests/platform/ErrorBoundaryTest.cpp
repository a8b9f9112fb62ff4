// Tests of the error boundary: nothing a handler throws gets past it, and it is reported once.
#include "platform/ErrorBoundary.h"

#include "core/Errors.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QSpinBox>
#include <QTimer>

#include <stdexcept>

namespace quelton {
namespace {

using testing::ScriptedDialogs;

// Checks that runGuarded and guarded stop whatever a handler throws and turn it into one message
// box. The fixture holds scripted dialogs and an application object: a test queues an answer, lets
// a handler throw, then reads the recorded messages. One test runs without the application object
// and expects no box.
class RunGuarded : public ::testing::Test {
protected:
    RunGuarded() { app.SetExeName("/usr/bin/quelton"); }

    // Declared before app, so the scripted dialogs are built first and outlive the application
    // object.
    ScriptedDialogs dialogs;
    TApplication app;
};

TEST_F(RunGuarded, RunsTheHandlerAndReportsNothingWhenItSucceeds)
{
    int calls = 0;
    runGuarded([&calls] { ++calls; });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(RunGuarded, ReportsAnEscapedErrorThroughTheDefaultReport)
{
    dialogs.answerMessage(MessageButton::OK);
    runGuarded([] { throw EFOpenError("Cannot open file /x/alarm.ini"); });
    ASSERT_EQ(dialogs.messages().size(), 1u);
    // The caption is the last part of the executable path set by the fixture, without its folder.
    EXPECT_EQ(dialogs.messages()[0].caption, "quelton");
    // The report closes the text with a full stop that the thrown message lacks.
    EXPECT_EQ(dialogs.messages()[0].text, "Cannot open file /x/alarm.ini.");
    EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Error);
}

TEST_F(RunGuarded, ReportsAnExceptionOfUnknownTypeWithAGenericText)
{
    dialogs.answerMessage(MessageButton::OK);
    // An int carries no message to show, hence the fixed text.
    runGuarded([] { throw 7; });
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "An unknown error occurred.");
}

TEST_F(RunGuarded, AnErrorWhileReportingDoesNotEscape)
{
    // The request is recorded before this answer throws, so one message is still counted, and the
    // second error opens no further box.
    dialogs.answerMessageWith([](const MessageBoxRequest&) -> MessageButton {
        throw std::runtime_error("the box itself failed");
    });
    runGuarded([] { throw std::runtime_error("first"); });
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "first.");
}

TEST(RunGuardedWithoutApplication, SwallowsTheErrorAndShowsNoBox)
{
    ScriptedDialogs dialogs;
    ASSERT_EQ(Application, nullptr);
    runGuarded([] { throw std::runtime_error("nobody to tell"); });
    runGuarded([] { throw 1; });
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(RunGuarded, ErrorFromAQtSignalDoesNotLeaveTheEventLoop)
{
    dialogs.answerMessage(MessageButton::OK);
    QEventLoop loop;
    bool ranAfter = false;
    QTimer::singleShot(0, &loop, guarded([] { throw std::runtime_error("from a timer"); }));
    // Queued behind the throwing timer, this one runs only if the loop survived the first error;
    // it also ends the loop, which makes exec() return 0.
    QTimer::singleShot(0, &loop, [&] {
        ranAfter = true;
        loop.quit();
    });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_TRUE(ranAfter);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, "from a timer.");
}

TEST_F(RunGuarded, GuardedPassesSignalArgumentsOrDropsThemForAHandlerWithout)
{
    QSpinBox spin;
    int received = -1;
    int plainCalls = 0;
    QObject::connect(&spin, &QSpinBox::valueChanged, &spin, guarded([&received](int value) { received = value; }));
    QObject::connect(&spin, &QSpinBox::valueChanged, &spin, guarded([&plainCalls] { ++plainCalls; }));
    // A new spin box holds 0, so 5 is a change and emits the signal; both handlers run before
    // setValue returns.
    spin.setValue(5);
    EXPECT_EQ(received, 5);
    EXPECT_EQ(plainCalls, 1);
}

} // namespace
} // namespace quelton
