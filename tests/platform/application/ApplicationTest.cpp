// Tests of the application object: title rule, exception report, forms, loop and minimise/restore.
#include "platform/application/Application.h"

#include "core/Errors.h"
#include "core/TimeFormat.h"
#include "platform/application/SystemTimeFormat.h"
#include "platform/base/ErrorBoundary.h"
#include "platform/base/TextConversion.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/style/FontConversion.h"
#include "platform/widgets/Form.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QRect>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

namespace quelton {
namespace {

using testing::ScriptedDialogs;

// The folder goes first, so the dot in "/dir.v2/App" does no harm. The rest is cut at its first
// dot, not its last: "my.clock.bin" gives "my", and "/x/.hidden" leaves nothing. The first letter
// keeps its case and the others are lowered, so "QUELTON.EXE" becomes "Quelton".
TEST(TitleFromExeName, CutsFolderAndExtensionAndLowersAllButFirst)
{
    const struct {
        const char* exeName;
        const char* title;
    } cases[] = {
        {"/x/quelton", "quelton"},
        {"/opt/clock/QUELTON.EXE", "Quelton"},
        {"my.clock.bin", "my"},
        {"My.Clock.Bin", "My"},
        {"/dir.v2/App", "App"},
        {"/x/.hidden", ""},
        {"/x/", ""},
        {"a", "a"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exeName);
        EXPECT_EQ(TApplication::TitleFromExeName(c.exeName), c.title);
    }
}

TEST(TApplication, IsTheGlobalApplicationForItsLifetime)
{
    // Needs a clean start: an application object left over from another test would fail here.
    ASSERT_EQ(Application, nullptr);
    {
        TApplication app;
        EXPECT_EQ(Application, &app);
    }
    // The destructor must clear the pointer, as code that tests it for null would otherwise use a
    // dead object.
    EXPECT_EQ(Application, nullptr);
}

class ApplicationReport : public ::testing::Test {
protected:
    ApplicationReport() { app.SetExeName("/opt/clock/QUELTON.EXE"); }

    // Declared before the application, so the scripted dialogs are in place when it is made and
    // outlive it.
    ScriptedDialogs dialogs;
    TApplication app;
};

// The two calls pin the text rule: the report adds a period without looking at the end of the
// message. "Disk full" becomes "Disk full." and a text that already has a period ends in two.
TEST_F(ApplicationReport, ShowExceptionIsAnErrorBoxWithTitlePeriodAndOneOk)
{
    dialogs.answerMessage(MessageButton::OK);
    dialogs.answerMessage(MessageButton::OK);
    app.ShowException(EInOutError(101));
    app.ShowException(std::runtime_error("Already ends in a period."));

    ASSERT_EQ(dialogs.messages().size(), 2u);
    const MessageBoxRequest& box = dialogs.messages()[0];
    EXPECT_EQ(box.caption, "Quelton");
    EXPECT_EQ(box.text, "Disk full.");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    // With OK as the sole button it is also the default and the Escape button, so Enter and Escape
    // both close the box.
    EXPECT_EQ(box.buttons, std::vector<MessageButton>{MessageButton::OK});
    EXPECT_EQ(box.defaultButton, MessageButton::OK);
    EXPECT_EQ(box.escapeButton, MessageButton::OK);
    EXPECT_EQ(dialogs.messages()[1].text, "Already ends in a period..");
}

TEST_F(ApplicationReport, HandleExceptionReportsTheCurrentException)
{
    dialogs.answerMessage(MessageButton::OK);
    dialogs.answerMessage(MessageButton::OK);
    try {
        throw EConvertError("'x' is not a valid time");
    } catch (...) {
        // Takes no argument: it looks up the exception being handled, which is why it is called
        // from inside the catch block.
        app.HandleException();
    }
    try {
        // An int carries no message, so the report falls back to a fixed text.
        throw 42;
    } catch (...) {
        app.HandleException();
    }

    ASSERT_EQ(dialogs.messages().size(), 2u);
    EXPECT_EQ(dialogs.messages()[0].text, "'x' is not a valid time.");
    EXPECT_EQ(dialogs.messages()[1].text, "An unknown error occurred.");
    EXPECT_EQ(dialogs.messages()[1].caption, "Quelton");
}

TEST_F(ApplicationReport, HandleExceptionOutsideACatchShowsNothing)
{
    // No exception is being handled and no answer is scripted, so the call has to return before it
    // asks for a box.
    app.HandleException();
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST(TApplicationErrorBoundary, ErrorsEscapingHandlersEndInItsReportOnlyWhileItLives)
{
    ScriptedDialogs dialogs;
    {
        TApplication app;
        app.SetExeName("/usr/bin/quelton");
        dialogs.answerMessage(MessageButton::OK);
        // runGuarded catches what the function throws and passes it to the living application's
        // report, so the exception does not reach the test.
        runGuarded([] { throw EFOpenError("Cannot open file /x/alarm.ini"); });
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].caption, "quelton");
        EXPECT_EQ(dialogs.messages()[0].text, "Cannot open file /x/alarm.ini.");
        EXPECT_EQ(dialogs.messages()[0].icon, MessageIcon::Error);
    }
    // With the application gone the error is still caught, but no further box appears and the
    // count below stays at one.
    runGuarded([] { throw std::runtime_error("after the application"); });
    EXPECT_EQ(dialogs.messages().size(), 1u);
}

// A form that notes its own destruction, to see the order the application frees forms in.
class NotingForm : public TForm {
public:
    ~NotingForm() override
    {
        // The object name can still be read here because the QObject base is destroyed after this
        // body.
        if (freed)
            freed->push_back(objectName().toStdString());
    }
    // Static because the application constructs the forms itself, which leaves the test no way to
    // pass a list to them. While it is null, nothing is noted.
    static inline std::vector<std::string>* freed = nullptr;
};

TEST(TApplicationCreateForm, FirstFormIsMainAndFormsAreFreedNewestFirst)
{
    std::vector<std::string> freed;
    NotingForm::freed = &freed;
    {
        TApplication app;
        NotingForm* first = nullptr;
        NotingForm* second = nullptr;
        app.CreateForm(first);
        // CreateForm takes the pointer by reference and fills it, so the form can be named
        // straight afterwards.
        first->setObjectName("first");
        app.CreateForm(second);
        second->setObjectName("second");

        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(app.MainForm(), first);
        EXPECT_TRUE(first->isVisible());
    }
    // The list is a local of this test, so the static pointer must not be left pointing to it.
    NotingForm::freed = nullptr;
    // Newest first means that a form created later can still rely on earlier ones while it is
    // destroyed.
    EXPECT_EQ(freed, (std::vector<std::string>{"second", "first"}));
}

TEST(TApplicationRun, TerminateEndsTheLoopWithExitCodeZero)
{
    TApplication app;
    // A zero delay fires when the loop first handles its events, so Terminate is called from
    // inside Run.
    QTimer::singleShot(0, &app, [&app] { app.Terminate(); });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(app.Terminated());
}

TEST(TApplicationRun, TerminateBeforeRunReturnsAtOnce)
{
    TApplication app;
    EXPECT_FALSE(app.Terminated());
    // The request has to be remembered. If Run started its loop regardless, nothing here would end
    // it and the test would hang.
    app.Terminate();
    EXPECT_EQ(app.Run(), 0);
}

class ApplicationWindow : public ::testing::Test {
protected:
    ApplicationWindow()
    {
        app.CreateForm(form);
        form->setGeometry(120, 130, 200, 150);
    }

    TApplication app;
    // Filled by CreateForm and freed by the application, so the fixture does not delete it.
    TForm* form = nullptr;
};

TEST_F(ApplicationWindow, MinimizeKeepsBoundsAndRestoreBringsTheWindowBackInPlace)
{
    const QRect before = form->geometry();
    EXPECT_FALSE(app.IsMinimized());

    app.Minimize();
    EXPECT_TRUE(app.IsMinimized());
    EXPECT_EQ(form->geometry(), before);
    // A second call must not be stacked or change the saved state: the single Restore below has to
    // be enough.
    app.Minimize();
    EXPECT_TRUE(app.IsMinimized());

    app.Restore();
    EXPECT_FALSE(app.IsMinimized());
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->windowState() & Qt::WindowMinimized);
    // A position differing from the default would reveal a window that was placed anew and not
    // brought back.
    EXPECT_EQ(form->geometry(), before);
}

TEST_F(ApplicationWindow, RestoreDoesNothingWhenNotMinimized)
{
    // A maximised window is not minimised, so Restore must not shrink it to its normal size.
    form->showMaximized();
    app.Restore();
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);

    form->showNormal();
    // Hidden is not minimised either, and Restore must not bring such a window up.
    form->hide();
    app.Restore();
    EXPECT_FALSE(form->isVisible());
}

TEST(TApplicationWithoutForms, MinimizeAndRestoreDoNothing)
{
    TApplication app;
    // With no main form there is nothing to minimise, so the state must not change and no null
    // form may be touched.
    app.Minimize();
    EXPECT_FALSE(app.IsMinimized());
    app.Restore();
    EXPECT_FALSE(app.IsMinimized());
}

TEST(TApplicationInitialize, ReadsSystemTimeStyleAndSetsUpFontsAndExeName)
{
    // Values that no usual locale has, so the comparisons below can pass only if Initialize really
    // wrote the settings.
    TimeFormatSettings unlikely;
    unlikely.timeSeparator = "#";
    unlikely.amDesignator = "x";
    unlikely.pmDesignator = "y";
    // Declared before the application, so it is still in force during the application's whole life
    // and ends after it.
    const TimeFormatOverride restoreAfterwards(unlikely);

    TApplication app;
    app.Initialize({QIcon(), "MS Sans Serif"});

    const TimeFormatSettings expected = timeFormatFromLocale(QLocale::system());
    const TimeFormatSettings& actual = timeFormatSettings();
    EXPECT_EQ(actual.timeSeparator, expected.timeSeparator);
    EXPECT_EQ(actual.amDesignator, expected.amDesignator);
    EXPECT_EQ(actual.pmDesignator, expected.pmDesignator);
    EXPECT_EQ(actual.twelveHour, expected.twelveHour);
    EXPECT_EQ(actual.leadingZeroHour, expected.leadingZeroHour);
    EXPECT_EQ(actual.showSeconds, expected.showSeconds);

    // Qt keeps substitutes in lower case.
    EXPECT_EQ(QFont::substitute("MS Sans Serif").toStdString(), designFontStandIn().toLower().toStdString());
    // No name was set before, so Initialize takes the path of the running program from Qt.
    EXPECT_EQ(app.ExeName(), toBytes(QCoreApplication::applicationFilePath()));
}

TEST(TApplicationInitialize, KeepsAnExeNameSetBefore)
{
    TApplication app;
    app.SetExeName("/tmp/elsewhere/quelton");
    // The path of the test program would be at hand here, but a name already set has priority, and
    // the title is derived from it.
    app.Initialize({});
    EXPECT_EQ(app.ExeName(), "/tmp/elsewhere/quelton");
    EXPECT_EQ(app.Title(), "quelton");
}

} // namespace
} // namespace quelton
