// The ringing of a clock covered by another program's window, seen from the X server: the main
// window asks for attention (the urgency hint of WM_HINTS and _NET_WM_STATE_DEMANDS_ATTENTION)
// while it rings, stays covered, and withdraws the request at "Kill Alarm".
#include "e2e/ClockScenario.h"
#include "e2e/Waiting.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <iostream>
#include <string>

namespace quelton::testing {
namespace {

using namespace std::chrono_literals;

// An alarm a minute ahead rings within a minute and a bit; generous for a loaded machine.
constexpr std::chrono::milliseconds RingingTimeout = 90s;
const std::string ReadyFont = FontRecordBytes("DejaVu Sans", 14, 0, WindowTextColour);

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The test's own X connection: the attention a window asks for, and a window of another
// program's that covers the clock.
class AttentionProbe {
public:
    AttentionProbe() : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~AttentionProbe() { xcb_disconnect(m_connection); }
    AttentionProbe(const AttentionProbe&) = delete;
    AttentionProbe& operator=(const AttentionProbe&) = delete;

    bool connected() const { return xcb_connection_has_error(m_connection) == 0; }

    // The urgency bit of the window's WM_HINTS.
    bool urgent(std::uint32_t window)
    {
        constexpr std::uint32_t UrgencyFlag = 1u << 8;
        const Reply<xcb_get_property_reply_t> hints(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_HINTS,
                                                    XCB_ATOM_WM_HINTS, 0, 9),
                                   nullptr),
            &std::free);
        if (!hints || xcb_get_property_value_length(hints.get()) < 4)
            return false;
        std::uint32_t flags = 0;
        std::memcpy(&flags, xcb_get_property_value(hints.get()), sizeof flags);
        return (flags & UrgencyFlag) != 0;
    }

    // Whether _NET_WM_STATE holds _NET_WM_STATE_DEMANDS_ATTENTION.
    bool demandsAttention(std::uint32_t window)
    {
        const xcb_atom_t state = atom("_NET_WM_STATE");
        const xcb_atom_t attention = atom("_NET_WM_STATE_DEMANDS_ATTENTION");
        const Reply<xcb_get_property_reply_t> states(
            xcb_get_property_reply(
                m_connection,
                xcb_get_property(m_connection, 0, window, state, XCB_ATOM_ATOM, 0, 64), nullptr),
            &std::free);
        if (!states)
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(states.get()));
        const int count = xcb_get_property_value_length(states.get()) / 4;
        return std::find(atoms, atoms + count, attention) != atoms + count;
    }

    // Maps a plain window of the test's own over the rectangle; it lives as long as the probe.
    std::uint32_t mapCover(const QRect& rect)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t cover = xcb_generate_id(m_connection);
        const std::uint32_t background[] = {screen->white_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, cover, screen->root,
                          static_cast<std::int16_t>(rect.x()), static_cast<std::int16_t>(rect.y()),
                          static_cast<std::uint16_t>(rect.width()),
                          static_cast<std::uint16_t>(rect.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                          background);
        const std::string name = "Another program";
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, cover, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(name.size()), name.data());
        // Placed where the test says, as a program that remembers its place asks.
        std::uint32_t sizeHints[18] = {};
        sizeHints[0] = 1u | 2u; // USPosition, USSize
        sizeHints[1] = static_cast<std::uint32_t>(rect.x());
        sizeHints[2] = static_cast<std::uint32_t>(rect.y());
        sizeHints[3] = static_cast<std::uint32_t>(rect.width());
        sizeHints[4] = static_cast<std::uint32_t>(rect.height());
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, cover, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, sizeHints);
        xcb_map_window(m_connection, cover);
        xcb_flush(m_connection);
        return cover;
    }

private:
    xcb_atom_t atom(const char* name)
    {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0,
                                                  static_cast<std::uint16_t>(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    xcb_connection_t* m_connection;
};

class Attention : public ClockScenario {
protected:
    // The alarm set for the next minute through the panel, as a person does.
    void SetAlarmForTheNextMinute(const std::string& alarmTime)
    {
        WaitForMainWindow();
        ChooseFromMenu("File", "Set Alarm");
        const auto done = WaitForMainWindowWhere(
                              [](const AccessibleWindow& w) {
                                  return w.showing("push button", "Done").has_value();
                              },
                              "the alarm panel shows")
                              .showing("push button", "Done");
        ASSERT_TRUE(done);
        Click(*done);
        WaitForMainWindowWhere(
            [&](const AccessibleWindow& w) {
                return w.showing("label", alarmTime) && !w.showing("push button", "Done");
            },
            "the window says the alarm is set for " + alarmTime);
    }

    bool Ringing() { return MainWindowNow().showing("push button", "Kill Alarm").has_value(); }
};

TEST_F(Attention, ACoveredRingingClockAsksForAttentionUntilKillAlarm)
{
    DesktopSession::Options options;
    options.sound = true;
    options.user = ::geteuid();
    StartDesktop(options);
    InstallProgram(true);
    WriteAppFile("alarm.ini", AppDir() + "alarm.wav\r\nSwitch off stove \r\n~\r\n");
    WriteAppFile("font.#", ReadyFont);
    StartProgram("2026-12-18 14:58:35");
    ASSERT_NO_FATAL_FAILURE(SetAlarmForTheNextMinute("14:59:00"));

    AttentionProbe x;
    ASSERT_TRUE(x.connected());
    const std::uint32_t clock = MainXWindow();
    const std::uint32_t cover = x.mapCover(Probe->outerRect(clock).adjusted(-20, -20, 20, 20));
    ASSERT_TRUE(waitUntil(StepTimeout, [&] { return Probe->isStackedAbove(cover, clock); }, Probe.get()))
        << "the other program's window does not cover the clock";
    Probe->activate(cover);
    ASSERT_FALSE(Ringing()) << "the alarm rang before the clock was covered: start it later";
    EXPECT_FALSE(x.urgent(clock));
    EXPECT_FALSE(x.demandsAttention(clock));
    MoveClockTo("2026-12-18 14:58:56");

    ASSERT_TRUE(waitUntil(RingingTimeout, [&] { return !Program.running() || Ringing(); }, Probe.get()))
        << "the alarm did not ring; " << Describe();
    const bool asked = waitUntil(StepTimeout, [&] { return x.urgent(clock) && x.demandsAttention(clock); },
                                 Probe.get());
    std::cout << "while ringing: urgency hint " << x.urgent(clock) << ", demands attention "
              << x.demandsAttention(clock) << ", covered " << Probe->isStackedAbove(cover, clock)
              << "\n";
    EXPECT_TRUE(asked) << "no attention asked of the window manager";
    EXPECT_TRUE(Probe->isStackedAbove(cover, clock)) << "the covered clock was raised";

    // "Kill Alarm" pressed as a screen reader's user does, so that the clock is not activated
    // (activating it would end the request by itself).
    ASSERT_TRUE(Screen->press("quelton", "push button", "Kill Alarm"));
    ASSERT_TRUE(waitUntil(StepTimeout, [&] { return !Ringing(); }, Probe.get()));
    const bool withdrawn = waitUntil(StepTimeout, [&] { return !x.urgent(clock) && !x.demandsAttention(clock); },
                                     Probe.get());
    std::cout << "after Kill Alarm: urgency hint " << x.urgent(clock) << ", demands attention "
              << x.demandsAttention(clock) << ", covered " << Probe->isStackedAbove(cover, clock)
              << "\n";
    EXPECT_TRUE(withdrawn) << "the attention request stayed after \"Kill Alarm\"";
    EXPECT_TRUE(Probe->isStackedAbove(cover, clock));
}

} // namespace
} // namespace quelton::testing
