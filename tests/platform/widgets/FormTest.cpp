// The form: construction order and its error report, outer bounds and when OnResize runs,
// window state, focus, closing, activation and the modal loop.
#include "core/Errors.h"
#include "platform/application/Application.h"
#include "platform/widgets/Form.h"
#include "platform/windowsystem/WindowSystemSync.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <stdexcept>
#include <string>
#include <vector>

namespace quelton {
namespace {

// Records what happens to it, in order.
class RecordingForm : public TForm {
public:
    RecordingForm()
    {
        // Counts each run and notes the width the form reports from inside the handler, not after
        // it. A test that assigns its own OnResize replaces this one, so it has to raise resizes
        // itself, and sizesSeen then stays as it was.
        OnResize = [this] {
            ++resizes;
            sizesSeen.push_back(Width());
        };
    }

    // CreateComponents and the OnCreate handlers of the tests append here, so the order of the
    // entries is the order in which the form ran them.
    std::vector<std::string> steps;
    int resizes = 0;
    std::vector<int> sizesSeen;

protected:
    void CreateComponents() override { steps.push_back("components"); }
};

// A form on screen, with every event of its showing already delivered.
class TFormOnScreen : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the tests of this fixture can
    // rely on a visible form with outer bounds 100, 80, 262 x 193.
    void SetUp() override
    {
        form.SetBounds(100, 80, 262, 193);
        form.show();
        QApplication::processEvents();
        ASSERT_TRUE(form.isVisible());
        // Showing the form raises OnResize by itself. The counters are cleared only after those
        // events are delivered, so that a test counts nothing but what it causes.
        form.resizes = 0;
        form.sizesSeen.clear();
    }

    RecordingForm form;
};

// The handler notes whether the form was already visible when it ran. The expected entry "create"
// therefore proves that OnCreate comes after the components and before the form is shown.
TEST(TForm, ConstructBuildsTheDesignRunsOnCreateAndShows)
{
    RecordingForm form;
    form.OnCreate = [&] {
        form.steps.push_back(form.isVisible() ? "create while shown" : "create");
    };
    form.Construct();
    EXPECT_EQ(form.steps, (std::vector<std::string>{"components", "create"}));
    EXPECT_TRUE(form.isVisible());
}

// SetDesignVisible(false) has to come before Construct, which otherwise shows the form as its last
// step. No OnCreate is set here, so an empty handler must be tolerated too.
TEST(TForm, ConstructLeavesAHiddenDesignHidden)
{
    RecordingForm form;
    form.SetDesignVisible(false);
    form.Construct();
    EXPECT_EQ(form.steps, (std::vector<std::string>{"components"}));
    EXPECT_FALSE(form.isVisible());
}

TEST(TForm, ErrorInOnCreateIsReportedAndTheFormStillOpens)
{
    testing::ScriptedDialogs dialogs;
    TApplication application;
    application.SetExeName("/opt/quelton/QUELTON.EXE");
    // The answer is scripted before Construct, because the error is reported from inside that call
    // and the message needs its answer there.
    dialogs.answerMessage(MessageButton::OK);

    RecordingForm form;
    form.OnCreate = [&] {
        form.steps.push_back("step 1");
        // The entry after the throw must never appear: steps ending at "step 1" shows that the
        // handler was left at the error while Construct carried on and showed the form.
        throw EFOpenError("Cannot open file /opt/quelton/alarm.ini");
        form.steps.push_back("step 2");
    };
    form.Construct();

    ASSERT_EQ(dialogs.messages().size(), 1u);
    // The report closes the error's text with a full stop: "alarm.ini" becomes "alarm.ini.". The
    // caption carries neither the folder nor the extension of the executable's name.
    EXPECT_EQ(dialogs.messages()[0].text, "Cannot open file /opt/quelton/alarm.ini.");
    EXPECT_EQ(dialogs.messages()[0].caption, "Quelton");
    EXPECT_EQ(form.steps, (std::vector<std::string>{"components", "step 1"}));
    EXPECT_TRUE(form.isVisible());
}

TEST(TForm, BoundsSetBeforeShowTakeEffectAtShowAndRaiseOnResizeThen)
{
    RecordingForm form;
    // Each later setter replaces one value and keeps the rest: 237, 107, 262 x 193 becomes width
    // 200, then left 255, then top 140. The getters answer with these bounds at once, though no
    // window is on screen yet and OnResize has not run.
    form.SetBounds(237, 107, 262, 193);
    form.SetWidth(200);
    form.SetLeft(255);
    form.SetTop(140);
    EXPECT_EQ(form.resizes, 0);
    EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()),
              QRect(255, 140, 200, 193));

    form.show();
    QApplication::processEvents();
    // Mapping a window may deliver more than one resize, so only a minimum is asked for. What
    // counts is that the last run saw the final width, 200.
    EXPECT_GE(form.resizes, 1);
    // The frame the window system adds at mapping does not make the window larger.
    EXPECT_EQ(form.frameGeometry(), QRect(255, 140, 200, 193));
    EXPECT_EQ(form.sizesSeen.back(), 200);
}

TEST_F(TFormOnScreen, AssigningTheCurrentValueRaisesNoResize)
{
    form.SetWidth(form.Width());
    form.SetHeight(form.Height());
    form.SetLeft(form.Left());
    form.SetTop(form.Top());
    form.SetBounds(form.Left(), form.Top(), form.Width(), form.Height());
    // A resize that arrived late, through the event loop, would be missed without this.
    QApplication::processEvents();
    EXPECT_EQ(form.resizes, 0);
}

TEST_F(TFormOnScreen, RealChangeOfSizeRaisesOnResizeOnceBeforeReturning)
{
    struct Case {
        const char* name;
        void (*change)(TForm&);
        int width;
        int height;
    };
    // The cases build on each other, since the form is not put back in between: 262 x 193 becomes
    // 200 x 193, then 200 x 150, then 210 x 160. The second case expects width 200 only because
    // the first one set it, so their order matters.
    const Case cases[] = {
        {"width", [](TForm& f) { f.SetWidth(200); }, 200, 193},
        {"height", [](TForm& f) { f.SetHeight(150); }, 200, 150},
        {"bounds", [](TForm& f) { f.SetBounds(255, 140, 210, 160); }, 210, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.resizes = 0;
        c.change(form);
        // Checked before any event is processed, so the handler must have run inside the setter
        // itself.
        EXPECT_EQ(form.resizes, 1);
        EXPECT_EQ(form.Width(), c.width);
        EXPECT_EQ(form.Height(), c.height);
        EXPECT_EQ(form.frameGeometry().size(), QSize(c.width, c.height));
        QApplication::processEvents();
        EXPECT_EQ(form.resizes, 1) << "the window system's own resize must not raise it again";
    }
}

TEST_F(TFormOnScreen, MovingChangesNoSize)
{
    form.SetLeft(500);
    form.SetTop(300);
    QApplication::processEvents();
    EXPECT_EQ(form.resizes, 0);
    EXPECT_EQ(form.Left(), 500);
    EXPECT_EQ(form.Top(), 300);
    // Left and Top are the corner of the outer frame, not of the area inside it.
    EXPECT_EQ(form.frameGeometry().topLeft(), QPoint(500, 300));
}

TEST_F(TFormOnScreen, LockingHandlerNestsOnceAndSettles)
{
    // The handler holds the window at one size, as the main window's lock does.
    form.OnResize = [this] {
        ++form.resizes;
        form.SetHeight(193);
        form.SetWidth(200);
        form.SetLeft(255);
        form.SetTop(140);
    };
    // The first run finds width 300. Its SetHeight(193) changes nothing, but its SetWidth(200) is
    // a real change and runs the handler again, nested. In that run height and width already match
    // and only the place moves, so nothing raises a third run.
    form.SetWidth(300);
    EXPECT_EQ(form.resizes, 2); // the change, and the nested run of the lock's own change
    EXPECT_EQ(form.frameGeometry(), QRect(255, 140, 200, 193));
}

TEST_F(TFormOnScreen, HandlerThatNeverSettlesDoesNotRecurseWithoutEnd)
{
    // Each run makes the form one pixel wider, which is a real change again, so without a limit
    // the nesting would end only with the stack. The test wants some nesting but fewer than 20
    // runs, and leaves the exact limit open.
    form.OnResize = [this] {
        ++form.resizes;
        form.SetWidth(form.Width() + 1);
    };
    form.SetWidth(300);
    EXPECT_GT(form.resizes, 1);
    EXPECT_LT(form.resizes, 20);
}

TEST_F(TFormOnScreen, WindowStateNormalRestoresAMaximisedWindow)
{
    form.showMaximized();
    QApplication::processEvents();
    // Without this check the test would also pass on a window that was never maximised.
    ASSERT_TRUE(form.windowState() & Qt::WindowMaximized);
    form.SetWindowStateNormal();
    QApplication::processEvents();
    EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(form.isVisible());
}

WindowSystemSync& WindowSystemOf(const TForm& form)
{
    // A form without a sync ends the test with a clear message instead of a null dereference in
    // the caller.
    WindowSystemSync* sync = WindowSystemSync::of(form);
    if (!sync)
        throw std::logic_error("the form keeps no window-system sync");
    return *sync;
}

// Acts on what the window system did, as the settle timer does once it has been quiet, until
// nothing is left; the offscreen platform reports its own changes through the event loop.
void SettleWindowSystemChanges(TForm& form)
{
    // Events come first, because they are what makes a change pending. Settling may run OnResize,
    // whose handler can change the window again, hence the repeat. The limit of ten rounds turns a
    // form that keeps changing into a failed test instead of a hang.
    for (int round = 0; round < 10; ++round) {
        QApplication::processEvents();
        if (!WindowSystemOf(form).changePending())
            return;
        WindowSystemOf(form).settleNow();
    }
    ADD_FAILURE() << "the form does not settle";
}

// The main window's lock: size and place held at 255, 140, 200 x 193, and the normal state.
void HoldAtTheLockedPlace(RecordingForm& form)
{
    // Installing the lock moves nothing yet: it acts at the next real change of size, which is why
    // the tests follow it with SetWidth(300). The handler refers to the form it is stored in, so
    // it must not be copied to another one.
    form.OnResize = [&form] {
        ++form.resizes;
        form.SetHeight(193);
        form.SetWidth(200);
        form.SetLeft(255);
        form.SetTop(140);
        form.SetWindowStateNormal();
    };
}

TEST_F(TFormOnScreen, WindowSystemResizeRaisesOnResizeOnceItHasSettled)
{
    form.showMaximized(); // the offscreen platform resizes the window on its own
    QApplication::processEvents();
    EXPECT_EQ(form.resizes, 0) << "not in the middle of the window system's notices";
    ASSERT_TRUE(WindowSystemOf(form).changePending());

    // Runs the settling directly instead of waiting for the timer, which keeps the test
    // independent of time.
    WindowSystemOf(form).settleNow();
    EXPECT_EQ(form.resizes, 1);
    EXPECT_EQ(form.sizesSeen.back(), form.frameGeometry().width());
    WindowSystemOf(form).settleNow();
    EXPECT_EQ(form.resizes, 1) << "a change of size is handled once";
}

TEST_F(TFormOnScreen, LockingHandlerUndoesAMaximiseAtItsPlace)
{
    HoldAtTheLockedPlace(form);
    // The change to 300 sets the lock off, which brings the form to 255, 140, 200 x 193 before the
    // call returns.
    form.SetWidth(300);
    form.SetLeft(400); // a move is no change of size: the window stays there
    ASSERT_EQ(form.frameGeometry(), QRect(400, 140, 200, 193));

    form.showMaximized(); // the window system gives it back where it was: the lock moves it
    // Maximising changes the size, so settling raises OnResize, and the lock then restores the
    // normal state and the place.
    SettleWindowSystemChanges(form);
    EXPECT_FALSE(form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form.frameGeometry(), QRect(255, 140, 200, 193));
    EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()),
              QRect(255, 140, 200, 193));
}

TEST_F(TFormOnScreen, AMinimiseLastsWhoeverAskedForItAndRestoresInPlace)
{
    struct Case {
        const char* name;
        void (*minimise)(TForm&);
    };
    // The first case goes through the form's own method. The second acts on the window beneath it,
    // so the form learns of the minimise only from the window system.
    const Case cases[] = {
        {"by the program", [](TForm& f) { f.Minimize(); }},
        {"by the window system", [](TForm& f) { f.windowHandle()->showMinimized(); }},
    };
    HoldAtTheLockedPlace(form);
    form.SetWidth(300);
    form.SetLeft(400); // moved from the locked place: the restore brings it back here
    const QRect place(400, 140, 200, 193);
    ASSERT_EQ(form.frameGeometry(), place);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.resizes = 0;
        c.minimise(form);
        SettleWindowSystemChanges(form);
        EXPECT_TRUE(form.isMinimized());
        // Had the minimise raised OnResize, the lock's SetWindowStateNormal would have brought the
        // window straight back.
        EXPECT_EQ(form.resizes, 0) << "a minimise is no change of size";
        // While minimised, the getters answer with the bounds the window will return to.
        EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()), place);

        form.SetWindowStateNormal();
        SettleWindowSystemChanges(form);
        EXPECT_FALSE(form.isMinimized());
        EXPECT_EQ(form.resizes, 0);
        EXPECT_EQ(form.frameGeometry(), place);
    }
}

TEST_F(TFormOnScreen, BoundsSetWhileMinimisedAreTheBoundsItGetsBack)
{
    form.Minimize();
    SettleWindowSystemChanges(form);
    // The frame as it stands while minimised. Setting bounds must leave it alone until the window
    // is restored.
    const QRect shown = form.frameGeometry();

    form.SetBounds(300, 200, 210, 160);
    EXPECT_EQ(form.resizes, 0);
    EXPECT_EQ(QRect(form.Left(), form.Top(), form.Width(), form.Height()),
              QRect(300, 200, 210, 160));
    form.SetWidth(220); // builds on the bounds it gets back
    EXPECT_EQ(form.Width(), 220);
    EXPECT_TRUE(form.isMinimized());
    EXPECT_EQ(form.frameGeometry(), shown);

    form.SetWindowStateNormal();
    SettleWindowSystemChanges(form);
    EXPECT_FALSE(form.isMinimized());
    EXPECT_EQ(form.frameGeometry(), QRect(300, 200, 220, 160));
    // Two sizes were set while minimised, 210 x 160 and then 220 x 160, but OnResize runs once, at
    // the restore, for the one change that took effect.
    EXPECT_EQ(form.resizes, 1);
}

TEST(TForm, WindowStateNormalNeverShowsAHiddenWindow)
{
    RecordingForm form;
    form.setWindowState(Qt::WindowMinimized);
    form.SetWindowStateNormal();
    EXPECT_FALSE(form.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TFormOnScreen, ActiveControlIsTheFocusedChild)
{
    // Each widget belongs to its parent and the form takes over the central one, so nothing here
    // is deleted by hand.
    auto* central = new QWidget(&form);
    auto* layout = new QVBoxLayout(central);
    auto* first = new QLineEdit(central);
    auto* second = new QLineEdit(central);
    layout->addWidget(first);
    layout->addWidget(second);
    form.setCentralWidget(central);
    form.SetActiveControl(first);
    EXPECT_EQ(form.ActiveControl(), first);
    form.SetActiveControl(second);
    EXPECT_EQ(form.ActiveControl(), second);
}

TEST_F(TFormOnScreen, ActivationRaisesOnActivate)
{
    int activations = 0;
    form.OnActivate = [&] { ++activations; };
    QWidget other;
    other.show();
    // The form has to lose the activation first, because OnActivate is raised on becoming active,
    // not on being active already.
    QApplication::setActiveWindow(&other);
    ASSERT_EQ(activations, 0);
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(activations, 1);
    QApplication::setActiveWindow(&other);
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(activations, 2);
}

TEST_F(TFormOnScreen, CloseOutsideTheModalLoop)
{
    form.close();
    EXPECT_FALSE(form.isVisible()) << "without a close handler the form hides";

    form.show();
    int requests = 0;
    // With a handler set, close() only passes the request on. Hiding the form is then up to the
    // handler, and this one merely counts.
    form.OnCloseRequest = [&] { ++requests; };
    form.close();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(form.isVisible()) << "the close handler decides";
}

TEST(TForm, ModalLoopEndsWithTheResultSetWhileItRuns)
{
    RecordingForm form;
    bool modalWhileShown = false;
    // Queued before the loop starts and run by the loop itself, since ExecModalLoop does not
    // return until a result is set.
    QTimer::singleShot(0, &form, [&] {
        modalWhileShown = form.isVisible() && form.isModal() && form.ModalResult() == mrNone;
        form.SetModalResult(mrOk);
    });
    EXPECT_EQ(form.ExecModalLoop(), mrOk);
    EXPECT_TRUE(modalWhileShown);
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.isModal());
}

TEST(TForm, ModalLoopClosedByTheCloseBoxGivesCancel)
{
    RecordingForm form;
    // The loop has to clear this at its start. If it did not, the old mrOk could end the loop or
    // be returned in place of mrCancel.
    form.SetModalResult(mrOk); // a result from an earlier showing does not count
    int requests = 0;
    form.OnCloseRequest = [&] { ++requests; };
    QTimer::singleShot(0, &form, [&] { form.close(); });
    EXPECT_EQ(form.ExecModalLoop(), mrCancel);
    // Inside the loop, closing means cancel and does not consult the close handler, unlike a close
    // outside it.
    EXPECT_EQ(requests, 0);
    EXPECT_FALSE(form.isVisible());
}

TEST(TForm, ModalLoopKeepsTimersRunning)
{
    RecordingForm form;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The third tick sets the result. A count of exactly 3 afterwards shows that the loop let
        // no further tick through.
        if (++ticks == 3)
            form.SetModalResult(mrOk);
    });
    timer.start();
    EXPECT_EQ(form.ExecModalLoop(), mrOk);
    EXPECT_EQ(ticks, 3);
}

TEST(TForm, ModalLoopShowsTheFormAsADialogOfTheWindowItOpensOver)
{
    struct Case {
        const char* name;
        bool ownerActive;
        bool ownerMinimised;
        bool owned;
    };
    // The owner is the active window or, with none active, a visible form. A minimised form is
    // passed over, so the dialog then has no owner.
    const Case cases[] = {
        {"over the active window", true, false, true},
        {"over a visible form, none active", false, false, true},
        {"with only a minimised form", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingForm owner;
        owner.SetBounds(100, 80, 262, 193);
        owner.show();
        if (c.ownerMinimised)
            owner.Minimize();
        QApplication::processEvents();
        QApplication::setActiveWindow(c.ownerActive ? &owner : nullptr);

        RecordingForm modal;
        modal.SetBorderIcons(Qt::WindowCloseButtonHint);
        modal.SetBounds(300, 200, 220, 150);
        // Kept for comparison, because the loop turns the window into a dialog while it runs and
        // must give these flags back afterwards.
        const Qt::WindowFlags designFlags = modal.windowFlags();
        const QWindow* ownerWhileUp = nullptr;
        // Starts at a value other than the expected Qt::Dialog, so the test fails if the snapshot
        // below is never taken.
        Qt::WindowType typeWhileUp = Qt::Widget;
        QRect boundsWhileUp;
        // Owner, type and bounds have to be read while the loop runs, since the owner and the
        // dialog type are undone by the time it returns.
        QTimer::singleShot(0, &modal, [&] {
            ownerWhileUp = modal.windowHandle()->transientParent();
            typeWhileUp = modal.windowType();
            boundsWhileUp = modal.frameGeometry();
            modal.SetModalResult(mrOk);
        });
        EXPECT_EQ(modal.ExecModalLoop(), mrOk);
        EXPECT_EQ(ownerWhileUp, c.owned ? owner.windowHandle() : nullptr);
        EXPECT_EQ(typeWhileUp, Qt::Dialog);
        EXPECT_EQ(boundsWhileUp, QRect(300, 200, 220, 150));
        // Shown again without the loop, it is the form of its design.
        EXPECT_EQ(modal.windowFlags(), designFlags);
        EXPECT_EQ(modal.windowHandle()->transientParent(), nullptr);
        EXPECT_EQ(QRect(modal.Left(), modal.Top(), modal.Width(), modal.Height()),
                  QRect(300, 200, 220, 150));
    }
}

TEST(TForm, ShowModalGoesThroughTheDialogSeam)
{
    testing::ScriptedDialogs dialogs;
    RecordingForm form;
    // The scripted answer takes the place of a user, so ShowModal returns mrCancel without anyone
    // closing a window.
    dialogs.answerModal([](TForm&) { return mrCancel; });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    ASSERT_EQ(dialogs.modalForms().size(), 1u);
    EXPECT_EQ(dialogs.modalForms()[0], &form);
}

TEST(TForm, BorderIconsKeepTheCaptionBarAndOfferOnlyTheButtonsAskedFor)
{
    // Serves both as the fullest setting and as the mask that picks the buttons out of the
    // window's flags, leaving the caption and window type to their own checks.
    const Qt::WindowFlags buttons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                    Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    struct Case {
        const char* name;
        Qt::WindowFlags icons;
        Qt::WindowFlags offered;
    };
    // Qt itself adds the system menu to a caption bar that has any button.
    const Case cases[] = {
        {"none", {}, {}},
        {"close only", Qt::WindowCloseButtonHint,
         Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint},
        {"minimise only", Qt::WindowMinimizeButtonHint,
         Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint},
        {"all", buttons, buttons},
        {"not a button", Qt::WindowStaysOnTopHint, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingForm form;
        form.SetBorderIcons(buttons); // an earlier setting is replaced, not added to
        form.SetBorderIcons(c.icons);
        // The flags are read once the form is on screen, so they are those the shown window has.
        // For "close only" that is close and system menu, with nothing left of the minimise and
        // maximise buttons set just before.
        form.show();
        QApplication::processEvents();
        const Qt::WindowFlags flags = form.windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
        // Holds for the case without any button too: the caption bar does not depend on the icons.
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(flags & buttons, c.offered);
    }
}

} // namespace
} // namespace quelton
