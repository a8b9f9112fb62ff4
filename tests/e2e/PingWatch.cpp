// The pings and their answers. A client answers _NET_WM_PING by sending the message back to the
// root window for the window manager, so the watch listens on the root window as well; it tells
// its own pings from the window manager's by the number they carry.
#include "e2e/PingWatch.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace quelton::testing {

namespace {

// Marks the watch's pings; openbox numbers its own from 1 upwards.
constexpr std::uint32_t OwnPing = 0x80000000u;
constexpr std::uint8_t BadWindow = 3;

std::uint32_t internAtom(xcb_connection_t* connection, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                              nullptr),
        &std::free);
    return reply ? reply->atom : static_cast<std::uint32_t>(XCB_ATOM_NONE);
}

} // namespace

PingWatch::PingWatch(std::uint32_t window, std::chrono::milliseconds interval)
    : m_connection(xcb_connect(nullptr, nullptr)), m_window(window), m_interval(interval)
{
    if (xcb_connection_has_error(m_connection) != 0) {
        m_error = "cannot connect to the X server";
        return;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_protocolsAtom = internAtom(m_connection, "WM_PROTOCOLS");
    m_pingAtom = internAtom(m_connection, "_NET_WM_PING");
    // The answer goes to the root window's listeners for structure notices (for substructure
    // notices in earlier versions of Qt).
    const std::uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &rootMask);
    const std::uint32_t windowMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> refused(
        xcb_request_check(m_connection,
                          xcb_change_window_attributes_checked(m_connection, window, XCB_CW_EVENT_MASK, &windowMask)),
        &std::free);
    if (refused) {
        m_error = "no window " + std::to_string(window) + " to ping";
        return;
    }
    m_thread = std::thread([this] { run(); });
}

PingWatch::~PingWatch()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    if (m_thread.joinable())
        m_thread.join();
    xcb_disconnect(m_connection);
}

PingWatch::Figures PingWatch::figures() const
{
    std::lock_guard lock(m_mutex);
    Figures figures = m_figures;
    const Clock::time_point until = figures.windowGone ? m_goneAt : Clock::now();
    for (const auto& [number, sentAt] : m_unanswered)
        figures.longest = std::max(figures.longest, Ms(until - sentAt));
    return figures;
}

std::string PingWatch::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void PingWatch::run()
{
    Clock::time_point nextPing = Clock::now();
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping || !m_error.empty())
                return;
            if (!m_figures.windowGone && Clock::now() >= nextPing) {
                sendPing();
                nextPing = Clock::now() + m_interval;
            }
        }
        // Answers and notices are taken as they come; the wait ends for the next ping at the latest.
        const auto untilNext = std::chrono::duration_cast<std::chrono::milliseconds>(nextPing - Clock::now());
        const auto wait = std::clamp(untilNext, std::chrono::milliseconds(1), m_interval);
        pollfd connection{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(wait.count()));
        std::lock_guard lock(m_mutex);
        takeEvents();
    }
}

// With the lock held.
void PingWatch::sendPing()
{
    const std::uint32_t number = m_nextNumber++;
    xcb_client_message_event_t ping{};
    ping.response_type = XCB_CLIENT_MESSAGE;
    ping.format = 32;
    ping.window = m_window;
    ping.type = m_protocolsAtom;
    ping.data.data32[0] = m_pingAtom;
    ping.data.data32[1] = OwnPing | number;
    ping.data.data32[2] = m_window;
    // With no event mask the server hands the message to the window's own client.
    xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
    xcb_flush(m_connection);
    m_unanswered.emplace(number, Clock::now());
    ++m_figures.sent;
}

// With the lock held.
void PingWatch::takeEvents()
{
    const auto windowGone = [this] {
        if (!std::exchange(m_figures.windowGone, true))
            m_goneAt = Clock::now();
    };
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
        switch (event->response_type & 0x7f) {
        case 0: // an error: a ping sent to the window just after it was destroyed
            if (reinterpret_cast<const xcb_generic_error_t*>(event)->error_code == BadWindow)
                windowGone();
            break;
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
            const std::uint32_t* data = message->data.data32;
            if (message->window != m_root || message->type != m_protocolsAtom || data[0] != m_pingAtom
                || data[2] != m_window || (data[1] & OwnPing) == 0)
                break;
            const auto sent = m_unanswered.find(data[1] & ~OwnPing);
            if (sent == m_unanswered.end())
                break;
            const Clock::time_point answeredAt = Clock::now();
            const Clock::time_point until = m_figures.windowGone ? std::min(answeredAt, m_goneAt) : answeredAt;
            m_figures.longest = std::max(m_figures.longest, Ms(until - sent->second));
            ++m_figures.answered;
            m_unanswered.erase(sent);
            break;
        }
        case XCB_UNMAP_NOTIFY:
            if (reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window == m_window)
                windowGone();
            break;
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == m_window)
                windowGone();
            break;
        default:
            break;
        }
    }
    if (xcb_connection_has_error(m_connection) != 0)
        m_error = "the connection to the X server broke";
}

} // namespace quelton::testing
