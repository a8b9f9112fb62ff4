// How promptly a program's GUI thread answers, seen from outside as a window manager sees it:
// _NET_WM_PING sent to one of its windows at a steady pace, on an X connection and a thread of
// the test's own, and how long each answer took. Qt answers a ping on its GUI thread, so a
// thread that is held up (by a disk, a lock, a wait) answers late or not at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>

struct xcb_connection_t;

namespace quelton::testing {

class PingWatch {
public:
    using Ms = std::chrono::duration<double, std::milli>;

    // Connects to $DISPLAY and pings the window every `interval` until the window is unmapped
    // or destroyed (the program no longer shows it then) or the watch goes.
    PingWatch(std::uint32_t window, std::chrono::milliseconds interval);
    ~PingWatch();
    PingWatch(const PingWatch&) = delete;
    PingWatch& operator=(const PingWatch&) = delete;

    struct Figures {
        int sent = 0;
        int answered = 0;
        // The longest wait for an answer: an answered ping's round trip, or the time an
        // unanswered one has waited so far (until the window went, if it has).
        Ms longest{0};
        bool windowGone = false;
    };
    Figures figures() const;
    // Empty while the watch works; otherwise why it cannot ping.
    std::string error() const;

private:
    using Clock = std::chrono::steady_clock;

    void run();
    void sendPing();
    void takeEvents();

    xcb_connection_t* m_connection;
    const std::uint32_t m_window;
    const std::chrono::milliseconds m_interval;
    std::uint32_t m_root = 0;
    std::uint32_t m_protocolsAtom = 0;
    std::uint32_t m_pingAtom = 0;
    std::uint32_t m_nextNumber = 0;

    mutable std::mutex m_mutex; // guards what follows, shared with figures()
    bool m_stopping = false;
    std::string m_error;
    std::map<std::uint32_t, Clock::time_point> m_unanswered; // by the ping's number
    Figures m_figures;
    Clock::time_point m_goneAt;

    std::thread m_thread; // last: it starts once everything above is ready
};

} // namespace quelton::testing
