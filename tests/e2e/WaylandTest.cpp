// The clock in a Wayland session, on weston's headless backend. With Xwayland there, and no
// platform chosen by the user, the clock is an X client and its size lock holds against the
// compositor; without an X display it runs natively on Wayland, where the start-up question, the
// alarm, its sound and "Kill Alarm" all work, driven through the accessibility bus.
#include "e2e/ClockScenario.h"
#include "e2e/SoundServer.h"
#include "e2e/Waiting.h"
#include "e2e/WestonSession.h"
#include "x11/XProbe.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quelton::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds RingingTimeout = 90s;
const std::string ReadyFont = FontRecordBytes("DejaVu Sans", 14, 0, WindowTextColour);
const char* const ApplicationName = "quelton";
// Weston 10's frames for X windows: a shadow that shows nothing, then the border and title bar.
constexpr int WestonShadow = 32;
constexpr int WestonBorder = 6;
constexpr int WestonTitleBar = 27;

// The X windows two levels below the root of $DISPLAY: the compositor's frames and what they
// hold, the clients.
std::vector<std::uint32_t> framedWindows()
{
    std::vector<std::uint32_t> windows;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const auto children = [&](xcb_window_t parent) {
            std::vector<std::uint32_t> found;
            const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(connection, xcb_query_tree(connection, parent), nullptr),
                &std::free);
            if (tree) {
                const xcb_window_t* first = xcb_query_tree_children(tree.get());
                found.assign(first, first + xcb_query_tree_children_length(tree.get()));
            }
            return found;
        };
        for (const std::uint32_t top : children(root)) {
            windows.push_back(top);
            for (const std::uint32_t inner : children(top))
                windows.push_back(inner);
        }
    }
    xcb_disconnect(connection);
    return windows;
}

class WaylandSession : public ClockScenario {
protected:
    void TearDown() override
    {
        Recording.stop();
        ClockScenario::TearDown();
        // The program has gone; the compositor follows it, before the desktop's folders go.
        Weston.reset();
    }

    void StartCompositor(bool xwayland)
    {
        Weston = std::make_unique<WestonSession>();
        const std::string error =
            Weston->start(Desktop->folder() / "runtime", Desktop->folder(), xwayland);
        ASSERT_EQ(error, "");
        // The program names no platform: it chooses from what the session offers.
        ProgramPlatform.clear();
        ProgramEnvironment = {std::string("WAYLAND_DISPLAY=") + WestonSession::socketName,
                              "XDG_SESSION_TYPE=wayland"};
        if (xwayland)
            ProgramEnvironment.push_back("DISPLAY=" + Weston->xDisplay());
        else
            ProgramUnset = {"DISPLAY"};
    }

    void InstallReadyProgram(bool withFontFile)
    {
        InstallProgram(true);
        WriteAppFile("alarm.ini", AppDir() + "alarm.wav\r\nSwitch off stove \r\n~\r\n");
        if (withFontFile)
            WriteAppFile("font.#", ReadyFont);
    }

    // Chooses the item of the program's menus, closed as they are, as a screen reader does.
    void ChooseMenuItem(const std::string& name)
    {
        ASSERT_TRUE(waitUntil(StepTimeout, [&] { return Screen->press(ApplicationName, "menu item", name); }))
            << "no menu item \"" << name << "\"; " << Describe();
    }

    // Presses the control once it shows in a window of the program, as a screen reader does.
    void PressWhenShown(const std::string& role, const std::string& name)
    {
        const auto shown = [&] {
            for (const std::string& caption : Screen->windowCaptions(ApplicationName)) {
                for (const AccessibleWindow& window : Screen->windows(ApplicationName, caption)) {
                    if (window.showing(role, name))
                        return true;
                }
            }
            return false;
        };
        ASSERT_TRUE(waitUntil(StepTimeout, shown))
            << "no " << role << " \"" << name << "\" shows; " << Describe() << Weston->log();
        ASSERT_TRUE(Screen->press(ApplicationName, role, name)) << "\"" << name << "\" cannot be pressed";
    }

    // Waits until the window's bounds have kept still for a while: the compositor and the
    // clock have done with each other. A change on the way restarts the wait.
    static void LetTheXClientSettle(XProbe& x, std::uint32_t window)
    {
        QRect last = x.outerRect(window);
        auto stillSince = std::chrono::steady_clock::now();
        waitUntil(StepTimeout, [&] {
            const QRect now = x.outerRect(window);
            if (now != last) {
                last = now;
                stillSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - stillSince > 500ms;
        }, &x);
    }

    bool Ringing() { return MainWindowNow().showing("push button", "Kill Alarm").has_value(); }

    std::unique_ptr<WestonSession> Weston;
    SinkRecording Recording;
};

TEST_F(WaylandSession, WithXwaylandTheClockIsAnXClientWhoseSizeSnapsBack)
{
    StartDesktop();
    ASSERT_NO_FATAL_FAILURE(StartCompositor(true));
    InstallReadyProgram(true);
    // The alarm set at once rings at 10:15:00, with "Kill Alarm" in view.
    StartProgram("2026-12-18 10:14:40");

    // The test looks at Xwayland's display from here on.
    ::setenv("DISPLAY", Weston->xDisplay().c_str(), 1);
    XProbe x;
    ASSERT_TRUE(x.connected()) << "cannot connect to Xwayland at " << Weston->xDisplay();
    std::uint32_t window = 0;
    const bool mapped = waitUntil(StartTimeout, [&] {
        for (const std::uint32_t candidate : framedWindows()) {
            if (x.caption(candidate) == "Quelton" &&
                x.processId(candidate) == static_cast<std::uint32_t>(Program.pid()) &&
                x.isViewable(candidate)) {
                window = candidate;
                return true;
            }
        }
        return !Program.running();
    });
    ASSERT_TRUE(mapped && window != 0)
        << "the clock shows no X window on Xwayland; " << Describe() << Weston->log();

    // The frame the compositor puts around it counts in its outer size, as on X11, but only the
    // frame that shows: weston 10 draws its X frames with 6 px borders and a 27 px title bar,
    // inside 32 px of shadow on every side that are part of the frame window. Once the clock has
    // learnt that frame, its visible frame is its locked size, and its client area what that
    // frame leaves.
    const QSize shadow(2 * WestonShadow, 2 * WestonShadow);
    const QSize client(LockedBounds.width() - 2 * WestonBorder,
                       LockedBounds.height() - WestonTitleBar - WestonBorder);
    const bool locked = waitUntil(StepTimeout, [&] {
        return x.outerRect(window).size() == LockedBounds.size() + shadow &&
               x.clientRect(window).size() == client;
    }, &x);
    LetTheXClientSettle(x, window);
    const QRect placed = x.outerRect(window);
    const QRect inside = x.clientRect(window);
    std::cout << "on Xwayland: frame " << placed.x() << "," << placed.y() << " " << placed.width()
              << "x" << placed.height() << ", client " << inside.x() << "," << inside.y() << " "
              << inside.width() << "x" << inside.height() << "\n";
    ASSERT_TRUE(locked) << "the clock's visible frame is not its locked size or its client area is "
                        << inside.width() << "x" << inside.height() << ", not " << client.width()
                        << "x" << client.height();

    // The compositor maximises the frame; the clock goes back to its size and place.
    x.watch(window);
    x.maximize(window);
    const bool resized = waitUntil(StepTimeout, [&] { return x.seen().largest().width() > 600; }, &x);
    ASSERT_TRUE(resized) << "the compositor did not maximise the clock; " << Weston->log();
    std::cout << "maximised to " << x.seen().largest().width() << "x" << x.seen().largest().height()
              << "\n";
    const bool back = waitUntil(StepTimeout, [&] {
        return !x.isMaximized(window) && x.outerRect(window) == placed &&
               x.clientRect(window) == inside;
    }, &x);
    std::cout << "then: frame " << x.outerRect(window).x() << "," << x.outerRect(window).y() << " "
              << x.outerRect(window).width() << "x" << x.outerRect(window).height() << "\n";
    EXPECT_TRUE(back) << "the clock did not snap back to its size and place";

    // The alarm rings; "Kill Alarm" lies wholly inside the client area. The program's idea of
    // where its window is on the screen is not weston's (weston places X windows itself), so
    // the button is placed from the menu bar, which begins at the client area's corner.
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem("Set Alarm"));
    ASSERT_NO_FATAL_FAILURE(PressWhenShown("push button", "Done"));
    AccessibleWindow ringing;
    ASSERT_TRUE(waitUntil(RingingTimeout, [&] {
        ringing = MainWindowNow();
        const auto kill = ringing.showing("push button", "Kill Alarm");
        return !Program.running() || (kill && !kill->extents.isEmpty());
    })) << "the alarm did not ring; " << Describe();
    const auto kill = ringing.showing("push button", "Kill Alarm");
    const auto menuBar = std::find_if(ringing.nodes().begin(), ringing.nodes().end(),
                                      [](const AccessibleNode& node) { return node.role == "menu bar"; });
    ASSERT_TRUE(kill && menuBar != ringing.nodes().end()) << ringing.describe();
    const QRect button = kill->extents.translated(-menuBar->extents.topLeft());
    const QRect clientArea(QPoint(0, 0), x.clientRect(window).size());
    EXPECT_TRUE(clientArea.contains(button))
        << "\"Kill Alarm\" at " << button.x() << "," << button.y() << " " << button.width() << "x"
        << button.height() << " in the client area is cut off by its size " << clientArea.width()
        << "x" << clientArea.height();
}

TEST_F(WaylandSession, NativelyWithoutAnXDisplayItStartsRingsAndIsKilled)
{
    DesktopSession::Options options;
    options.sound = true;
    options.user = ::geteuid();
    StartDesktop(options);
    ASSERT_NO_FATAL_FAILURE(StartCompositor(false));
    // No font file yet: the start-up asks whether to choose a font.
    InstallReadyProgram(false);
    StartProgram("2026-12-18 14:58:35");

    ASSERT_NO_FATAL_FAILURE(PressWhenShown("push button", "No"));
    WaitForMainWindow();
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem("Set Alarm"));
    ASSERT_NO_FATAL_FAILURE(PressWhenShown("push button", "Done"));
    const AccessibleWindow armed = WaitForMainWindowWhere(
        [](const AccessibleWindow& w) {
            return w.showing("label", "Alarm is set for") && w.showing("label", "14:59:00");
        },
        "the window says the alarm is set for 14:59:00");
    ASSERT_FALSE(armed.nodes().empty());
    const QSize size = armed.nodes().front().extents.size();
    ASSERT_TRUE(Recording.start(*Desktop->sound(), Desktop->folder() / "sink.raw").empty());
    MoveClockTo("2026-12-18 14:58:56");

    ASSERT_TRUE(waitUntil(RingingTimeout, [&] { return !Program.running() || Ringing(); }))
        << "the alarm did not ring; " << Describe() << Weston->log();
    ASSERT_TRUE(Program.running());
    std::size_t firstHeard = 0;
    const bool heard = waitUntil(RingingTimeout, [&] {
        const std::vector<SoundRun> runs = heardRuns(Recording.samples(), 0, Samples(0.25));
        if (runs.empty())
            return false;
        firstHeard = runs.front().first;
        return runs.back().last >= firstHeard + Samples(0.5);
    });
    EXPECT_TRUE(heard) << "the alarm's sound did not reach the sink";

    ASSERT_NO_FATAL_FAILURE(PressWhenShown("push button", "Kill Alarm"));
    WaitForMainWindowWhere(
        [](const AccessibleWindow& w) {
            return !w.showing("push button", "Kill Alarm") && !w.showing("label", "Switch off stove");
        },
        "\"Kill Alarm\" and the reminder have gone");
    const std::size_t killedAt = Recording.samples().size();
    std::size_t last = killedAt;
    const bool silent = waitUntil(RingingTimeout, [&] {
        const std::vector<SoundRun> runs = heardRuns(Recording.samples(), killedAt, Samples(0.02));
        last = runs.empty() ? killedAt : runs.back().last;
        return Recording.samples().size() >= last + Samples(3.0);
    });
    EXPECT_TRUE(silent) << "the sound did not stop after \"Kill Alarm\"";
    std::cout << "native Wayland: sound heard from sample " << firstHeard << ", last heard "
              << (last - killedAt) << " samples after Kill Alarm\n";

    // The window kept its size through the ringing (the compositor places it; its size is the
    // clock's).
    const AccessibleWindow now = MainWindowNow();
    ASSERT_FALSE(now.nodes().empty());
    std::cout << "window " << size.width() << "x" << size.height() << " when armed, "
              << now.nodes().front().extents.width() << "x" << now.nodes().front().extents.height()
              << " after Kill Alarm\n";
    EXPECT_FALSE(size.isEmpty());
    EXPECT_EQ(now.nodes().front().extents.size(), size);
    EXPECT_TRUE(Program.running());
}

} // namespace
} // namespace quelton::testing
