// The main window under a real window manager (openbox on Xvfb): the size and place lock holds
// against the window manager's resizes without a fight, a move stays, a maximise the window
// manager does on its own is undone, and a minimise, by File > Minimize or by the window
// manager, lasts until a restore brings the window back in place.
#include "app/Form1Fixture.h"
#include "app/Timelabel.h"
#include "x11/WindowManagerSteps.h"
#include "x11/XProbe.h"

#include <QAction>
#include <QMenu>

#include <functional>
#include <memory>
#include <sstream>

namespace quelton::testing {
namespace {

const QRect Locked(255, 140, 200, 193);

// A change of size is answered by one run of the lock, which nests once for each of its own
// changes of size; a few more runs are allowed for a window manager that pauses in the middle of
// its notices. Acting on every notice would make hundreds.
constexpr int MaxLockRunsPerChange = 12;

// Where the pointer is pressed for the window manager's interactive resizes and moves: on the
// bare desktop, away from the window.
const QPoint PointerStart(900, 700);

class Form1UnderWindowManager : public Form1Fixture {
protected:
    void SetUp() override
    {
        Form1Fixture::SetUp();
        ASSERT_TRUE(Probe.connected());
        WriteReadyFiles();
        Start();
        Window = static_cast<std::uint32_t>(Form1->winId());
        Probe.watch(Window);
        m_roundTrip = std::make_unique<WindowManagerRoundTrip>(Probe, Window);
        const std::function<void()> lock = Form1->OnResize;
        Form1->OnResize = [this, lock] {
            ++LockRuns;
            lock();
        };
        ExpectSettledAt(Locked);
        ASSERT_FALSE(HasFailure()) << "the window did not open at its locked place";
        Probe.clearSeen();
        LockRuns = 0;
    }

    void TearDown() override
    {
        m_roundTrip.reset();
        Form1Fixture::TearDown();
    }

    // The program sees the window as the server has it.
    bool QtAgrees()
    {
        const QRect outer = Probe.outerRect(Window);
        return Form1->geometry() == Probe.clientRect(Window) && Form1->frameGeometry() == outer &&
               QRect(Form1->Left(), Form1->Top(), Form1->Width(), Form1->Height()) == outer;
    }

    // Normal, on screen at the bounds, the program agreeing, and nothing left to act on.
    bool SettledAt(const QRect& outer)
    {
        return !WindowSystemChangePending(*Form1) && Probe.isViewable(Window) &&
               !Probe.isIconic(Window) && !Probe.isMaximized(Window) &&
               !(Form1->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) &&
               Probe.outerRect(Window) == outer && QtAgrees();
    }

    std::string Describe()
    {
        std::ostringstream out;
        out << "server: frame " << Text(Probe.outerRect(Window)) << ", client "
            << Text(Probe.clientRect(Window)) << (Probe.isViewable(Window) ? "" : ", unmapped")
            << (Probe.isIconic(Window) ? ", iconic" : "")
            << (Probe.isMaximized(Window) ? ", maximised" : "") << "; program: frame "
            << Text(Form1->frameGeometry()) << ", client " << Text(Form1->geometry()) << ", bounds "
            << Text(QRect(Form1->Left(), Form1->Top(), Form1->Width(), Form1->Height()))
            << ", state " << Form1->windowState().toInt()
            << (WindowSystemChangePending(*Form1) ? ", change pending" : "") << "; lock runs "
            << LockRuns;
        return out.str();
    }

    // The window manager has handled every request made so far, and the program has read all
    // it sent and acted on it.
    void RoundTrip()
    {
        const std::string failure =
            m_roundTrip->run([this] { return !WindowSystemChangePending(*Form1); });
        ASSERT_EQ(failure, "") << Describe();
    }

    // Settles at the bounds and stays there once everything under way has been handled.
    void ExpectSettledAt(const QRect& outer)
    {
        ASSERT_TRUE(RunUntil([&] { return SettledAt(outer); }))
            << "expected " << Text(outer) << "; " << Describe();
        RoundTrip();
        EXPECT_TRUE(SettledAt(outer)) << "expected " << Text(outer) << "; " << Describe();
    }

    // Moves the window by a pager's request; a move changes no size, so it stays there.
    void MoveTo(QPoint frameTopLeft)
    {
        LockRuns = 0;
        Probe.moveResize(Window, frameTopLeft, std::nullopt);
        ExpectSettledAt(QRect(frameTopLeft, Locked.size()));
        EXPECT_EQ(LockRuns, 0);
        Probe.clearSeen();
        LockRuns = 0;
    }

    // An interactive resize or move by the window manager, the pointer's button held from the
    // start to `offset` from there. The window manager takes the pointer once it has read the
    // request, and motions before that are lost, so the pointer goes on moving until the window
    // manager has begun.
    void PointerDrag(XProbe::PointerAction action, QPoint offset,
                     const std::function<bool()>& begun)
    {
        PointerTo(PointerStart, "mousedown");
        Probe.startPointerAction(Window, PointerStart, action);
        int step = 0;
        const bool started = RunUntil([&] {
            ++step;
            PointerTo(PointerStart + offset / 2 + QPoint(step % 2, step % 2));
            return begun();
        });
        PointerTo(PointerStart + offset);
        PointerTo(PointerStart + offset, "mouseup");
        ASSERT_TRUE(started) << "the window manager did not take the pointer; " << Describe();
    }

    void DragTheCorner()
    {
        const QSize before = Probe.clientRect(Window).size();
        PointerDrag(XProbe::PointerAction::ResizeBottomRight, QPoint(90, 60),
                    [&] { return Probe.seen().sizeOtherThan(before); });
    }

    XProbe Probe;
    std::uint32_t Window = 0;
    int LockRuns = 0;

private:
    std::unique_ptr<WindowManagerRoundTrip> m_roundTrip;
};

TEST_F(Form1UnderWindowManager, OpensAtItsLockedPlaceInItsFrame)
{
    // The set-up has seen it there; the frame is the window manager's, around the client area.
    const QRect client = Probe.clientRect(Window);
    EXPECT_TRUE(Locked.contains(client)) << Describe();
    EXPECT_LT(client.height(), Locked.height()) << "the frame has no caption bar: " << Describe();
}

TEST_F(Form1UnderWindowManager, ResizeByTheWindowManagerSnapsBackToTheLockedPlace)
{
    struct Case {
        const char* name;
        std::function<void()> resize;
    };
    const Case cases[] = {
        {"another program's configure request, larger",
         [this] {
             Probe.configure(Window, QRect(Probe.clientRect(Window).topLeft(), QSize(300, 250)));
         }},
        {"another program's configure request, smaller",
         [this] {
             Probe.configure(Window, QRect(Probe.clientRect(Window).topLeft(), QSize(120, 90)));
         }},
        {"a pager's move and resize",
         [this] { Probe.moveResize(Window, QPoint(420, 280), QSize(260, 210)); }},
        {"a burst of resizes, as the notices of a drag",
         [this] {
             for (int i = 1; i <= 100; ++i)
                 Probe.moveResize(Window, std::nullopt, QSize(198 + 2 * i, 168 + i));
         }},
        {"a drag of the frame's corner", [this] { DragTheCorner(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveTo(QPoint(500, 300));
        const QSize client = Probe.clientRect(Window).size();
        c.resize();
        ASSERT_TRUE(RunUntil([&] { return Probe.seen().sizeOtherThan(client); }))
            << "the window manager did not resize; " << Describe();
        ExpectSettledAt(Locked);
        EXPECT_GE(LockRuns, 1);
        EXPECT_LE(LockRuns, MaxLockRunsPerChange);
    }
}

TEST_F(Form1UnderWindowManager, PopupOpensAtTheWindowAfterADrag)
{
    MoveTo(QPoint(500, 300));
    DragTheCorner();
    ExpectSettledAt(Locked);

    auto* popup = Find<QMenu>("PopupMenu1");
    ASSERT_NE(popup, nullptr);
    Click(Form1->Timelabel1, QPoint(5, 5));
    const QPoint expected = Probe.outerRect(Window).topLeft() + Form1->Timelabel1->pos();
    const auto popupWindow = static_cast<std::uint32_t>(popup->winId());
    EXPECT_TRUE(RunUntil([&] {
        return Probe.isViewable(popupWindow) && Probe.outerRect(popupWindow).topLeft() == expected;
    })) << "popup at " << Text(Probe.outerRect(popupWindow)) << "; " << Describe();
    popup->hide();
}

TEST_F(Form1UnderWindowManager, MoveByTheWindowManagerStaysUntilTheNextChangeOfSize)
{
    // By a pager, to an exact place.
    MoveTo(QPoint(480, 320));

    // By the caption bar, with the pointer, to wherever the window manager drops it.
    const QPoint from = Probe.outerRect(Window).topLeft();
    PointerDrag(XProbe::PointerAction::Move, QPoint(-120, -90),
                [&] { return Probe.outerRect(Window).topLeft() != from; });
    RoundTrip();
    const QRect dropped = Probe.outerRect(Window);
    EXPECT_NE(dropped.topLeft(), from);
    EXPECT_EQ(dropped.size(), Locked.size());
    ExpectSettledAt(dropped);
    EXPECT_EQ(LockRuns, 0);

    const QRect client = Probe.clientRect(Window);
    Probe.clearSeen();
    Probe.configure(Window, QRect(client.topLeft(), QSize(250, 200)));
    ASSERT_TRUE(RunUntil([&] { return Probe.seen().sizeOtherThan(client.size()); })) << Describe();
    ExpectSettledAt(Locked);
}

TEST_F(Form1UnderWindowManager, MaximiseByTheWindowManagerIsUndone)
{
    MoveTo(QPoint(400, 250));
    Probe.maximize(Window);
    ASSERT_TRUE(RunUntil([&] { return Probe.seen().largest().width() > 600; }))
        << "the window manager did not maximise; " << Describe();
    ExpectSettledAt(Locked);
    EXPECT_GE(LockRuns, 1);
    EXPECT_LE(LockRuns, MaxLockRunsPerChange);
}

TEST_F(Form1UnderWindowManager, MinimiseStaysUntilRestoredAndRestoresInPlace)
{
    struct Way {
        const char* name;
        std::function<void()> act;
    };
    // The window manager's iconify is what its minimise button, a taskbar entry and a shortcut
    // all ask for; the program treats it as its own File > Minimize.
    const Way minimises[] = {
        {"File > Minimize", [this] { Find<QAction>("Minimize1")->trigger(); }},
        {"the window manager's iconify", [this] { Probe.iconify(Window); }},
    };
    const Way restores[] = {
        {"restored by the program", [] { Application->Restore(); }},
        {"restored by the user, from the taskbar", [this] { Probe.activate(Window); }},
    };
    const QPoint places[] = {Locked.topLeft(), QPoint(400, 250)};
    for (const QPoint place : places) {
        for (const Way& minimise : minimises) {
            for (const Way& restore : restores) {
                SCOPED_TRACE(Text(QRect(place, Locked.size())) + ", " + minimise.name + ", " +
                             restore.name);
                if (Probe.outerRect(Window).topLeft() != place)
                    MoveTo(place);
                minimise.act();
                ASSERT_TRUE(RunUntil([&] {
                    return Probe.isIconic(Window) && !Probe.isViewable(Window);
                })) << Describe();
                RoundTrip();
                EXPECT_TRUE(Probe.isIconic(Window)) << Describe();
                EXPECT_FALSE(Probe.isViewable(Window)) << Describe();
                EXPECT_TRUE(Application->IsMinimized());

                restore.act();
                ExpectSettledAt(QRect(place, Locked.size()));
                EXPECT_EQ(LockRuns, 0);

                // Restored, it is locked again: a maximise of the window manager's own is undone.
                Probe.clearSeen();
                Probe.maximize(Window);
                ASSERT_TRUE(RunUntil([&] { return Probe.seen().largest().width() > 600; }))
                    << "the window manager did not maximise; " << Describe();
                ExpectSettledAt(Locked);
                Probe.clearSeen();
                LockRuns = 0;
            }
        }
    }
}

} // namespace
} // namespace quelton::testing
