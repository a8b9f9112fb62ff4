// The built clock's window under a real window manager, handled with the pointer as a person
// handles it: a resize by the frame snaps back to the window's place and size, a move by the
// caption bar stays, and a minimise by the window manager lasts until the person restores it.
#include "e2e/ClockScenario.h"
#include "e2e/Waiting.h"

#include <sstream>
#include <vector>

namespace quelton::testing {
namespace {

std::string Text(const QRect& r)
{
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

class ClockWindow : public ClockScenario {
protected:
    void SetUp() override
    {
        StartDesktop();
        InstallProgram(true);
        // Settings of an earlier run, so that no question comes before the window.
        WriteAppFile("alarm.ini", AppDir() + "alarm.wav\r\nSwitch off stove \r\n~\r\n");
        WriteAppFile("font.#", FontRecordBytes("DejaVu Sans", 20, 0, WindowTextColour));
        StartProgram("2026-12-18 09:15:00");
        WaitForMainWindow();
        Window = MainXWindow();
        Probe->watch(Window);
        ExpectOuterBounds(LockedBounds);
    }

    // The program has done all it does about what the window manager told it once its clock
    // has ticked twice since.
    void LetTheProgramCatchUp() { WaitForTwoTicks(); }

    void ExpectOuterBounds(const QRect& bounds)
    {
        EXPECT_TRUE(waitUntil(StepTimeout, [&] { return Probe->outerRect(Window) == bounds; },
                              Probe.get()))
            << "expected " << Text(bounds) << ", the frame is at " << Text(Probe->outerRect(Window));
    }

    // The point of the caption bar that a person grabs: above the client area, in the middle.
    QPoint CaptionBar()
    {
        const QRect outer = Probe->outerRect(Window);
        const QRect client = Probe->clientRect(Window);
        return QPoint(outer.center().x(), (outer.top() + client.top()) / 2);
    }

    std::uint32_t Window = 0;
};

TEST_F(ClockWindow, AMoveByTheCaptionStaysAndAResizeByTheFrameSnapsBack)
{
    const QPoint offset(230, 160);
    const QRect moved(LockedBounds.topLeft() + offset, LockedBounds.size());
    Drag(CaptionBar(), CaptionBar() + offset);
    ExpectOuterBounds(moved);
    LetTheProgramCatchUp();
    EXPECT_EQ(Probe->outerRect(Window), moved) << "the window went back after a move";

    // The frame's bottom-right corner, dragged outwards; the window manager resizes, then the
    // program puts the window back at its place and size.
    const QRect outer = Probe->outerRect(Window);
    const QSize client = Probe->clientRect(Window).size();
    Probe->clearSeen();
    Drag(outer.bottomRight() - QPoint(1, 1), outer.bottomRight() + QPoint(90, 70));
    EXPECT_TRUE(waitUntil(StepTimeout, [&] { return Probe->seen().sizeOtherThan(client); },
                          Probe.get()))
        << "the window manager did not resize the window";
    ExpectOuterBounds(LockedBounds);
    LetTheProgramCatchUp();
    EXPECT_EQ(Probe->outerRect(Window), LockedBounds);
}

// A minimise that the window manager does (as its taskbar asks) lasts, and the person brings
// the window back where it was.
TEST_F(ClockWindow, AMinimiseByTheWindowManagerLastsUntilRestored)
{
    const QPoint offset(150, 90);
    const QRect moved(LockedBounds.topLeft() + offset, LockedBounds.size());
    Drag(CaptionBar(), CaptionBar() + offset);
    ExpectOuterBounds(moved);

    Probe->iconify(Window);
    ASSERT_TRUE(waitUntil(StepTimeout,
                          [&] { return Probe->isIconic(Window) && !Probe->isViewable(Window); },
                          Probe.get()))
        << "the window manager did not minimise the window";
    LetTheProgramCatchUp();
    EXPECT_TRUE(Probe->isIconic(Window)) << "the window did not stay minimised";
    EXPECT_FALSE(Probe->isViewable(Window));

    Probe->activate(Window);
    EXPECT_TRUE(waitUntil(StepTimeout,
                          [&] { return Probe->isViewable(Window) && !Probe->isIconic(Window); },
                          Probe.get()))
        << "the window did not come back";
    ExpectOuterBounds(moved);
}

// Task switchers and docks find the icon at each size they draw, none of them scaled.
TEST_F(ClockWindow, TheWindowManagerReceivesTheIconAtEachSizeItShows)
{
    const std::vector<QSize> sizes = Probe->iconSizes(Window);
    std::ostringstream seen;
    for (const QSize& size : sizes)
        seen << size.width() << "x" << size.height() << " ";
    EXPECT_EQ(sizes, (std::vector<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}))
        << "_NET_WM_ICON holds " << seen.str();
}

} // namespace
} // namespace quelton::testing
