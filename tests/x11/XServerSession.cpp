// Xvfb and openbox as children of the test process: started on a display Xvfb picks itself,
// waited for by their own signs of readiness, and killed with the test process if it dies.
#include "x11/XServerSession.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

namespace quelton::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Generous: a loaded machine may take a while to start a server.
constexpr std::chrono::seconds StartTimeout{20};
// How long a window offered to the window manager at its start may wait to be managed before
// another is offered; a running window manager takes a few milliseconds.
constexpr std::chrono::milliseconds OfferTimeout{500};

const char* const SystemConfiguration = "/etc/xdg/openbox/rc.xml";

int msecsLeft(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the display number Xvfb writes once it accepts connections.
std::string readDisplayNumber(int fd, ChildProcess& xvfb, Clock::time_point deadline)
{
    std::string number;
    while (number.empty() || number.back() != '\n') {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, msecsLeft(deadline));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0 || !xvfb.running())
            return {};
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            return {};
        number.push_back(c);
    }
    number.pop_back();
    return number;
}

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t check)
{
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1),
                               nullptr),
        &std::free);
    return reply && reply->type == XCB_ATOM_WINDOW &&
           xcb_get_property_value_length(reply.get()) == 4;
}

// Hands the connection's events to the handler, waiting for some when none has arrived yet;
// false once the deadline has passed or the child has ended.
template <class Handler>
bool nextEvents(xcb_connection_t* connection, ChildProcess& child, Clock::time_point deadline,
                Handler handle)
{
    for (;;) {
        // Replies read earlier may have brought events along, which the socket no longer shows.
        bool handled = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            handle(*event);
            std::free(event);
            handled = true;
        }
        if (handled)
            return true;
        if (xcb_connection_has_error(connection) || !child.running())
            return false;
        pollfd ready{xcb_get_file_descriptor(connection), POLLIN, 0};
        if (::poll(&ready, 1, msecsLeft(deadline)) == 0)
            return false;
    }
}

// Maps a small window of the test's own and waits until the window manager manages it (sets its
// WM_STATE) or the attempt's time is up.
bool managesAWindow(xcb_connection_t* c, const xcb_screen_t& screen, ChildProcess& openbox,
                    Clock::time_point deadline)
{
    const xcb_atom_t wmState = internAtom(c, "WM_STATE");
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen.root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(c, window);
    xcb_flush(c);
    bool managed = false;
    while (!managed && nextEvents(c, openbox, deadline, [&](const xcb_generic_event_t& event) {
        const auto& notice = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        managed = managed || ((event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                              notice.window == window && notice.atom == wmState);
    })) {
    }
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return managed;
}

// Waits for openbox to announce itself on the root window and then to manage windows. It
// announces itself before it has finished starting, and a window mapped at the end of its start
// is never managed; so windows are offered one after the other until one is.
bool waitForWindowManager(const std::string& display, ChildProcess& openbox,
                          Clock::time_point deadline)
{
    const Connection connection(xcb_connect(display.c_str(), nullptr), &xcb_disconnect);
    xcb_connection_t* const c = connection.get();
    if (xcb_connection_has_error(c))
        return false;
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, screen.root, XCB_CW_EVENT_MASK, &rootMask);
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    while (!windowManagerRuns(c, screen.root, check)) {
        if (!nextEvents(c, openbox, deadline, [](const xcb_generic_event_t&) {}))
            return false;
    }
    while (Clock::now() < deadline) {
        const Clock::time_point attempt = std::min(deadline, Clock::now() + OfferTimeout);
        if (managesAWindow(c, screen, openbox, attempt))
            return true;
        if (!openbox.running())
            return false;
    }
    return false;
}

bool writeConfiguration(const std::string& path)
{
    static const std::string Animated = "<animateIconify>yes</animateIconify>";
    std::string configuration = readFile(SystemConfiguration);
    if (const auto at = configuration.find(Animated); at != std::string::npos)
        configuration.replace(at, Animated.size(), "<animateIconify>no</animateIconify>");
    else
        configuration = "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><theme>"
                        "<animateIconify>no</animateIconify></theme></openbox_config>\n";
    std::ofstream out(path);
    out << configuration;
    return static_cast<bool>(out.flush());
}

} // namespace

XServerSession::~XServerSession()
{
    stop();
}

void XServerSession::stop()
{
    m_openbox.stop();
    m_xvfb.stop();
}

std::string XServerSession::start(const std::string& xvfb, const std::string& openbox,
                                  const std::string& workFolder)
{
    const Clock::time_point deadline = Clock::now() + StartTimeout;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::string("cannot make a pipe: ") + std::strerror(errno);
    ChildOptions server;
    const std::string displayFd = std::to_string(pipeFds[1]);
    server.args = {xvfb, "-displayfd", displayFd, "-screen", "0", "1024x768x24", "-nolisten",
                   "tcp", "-noreset"};
    server.log = workFolder + "/xvfb.log";
    server.inheritedFd = pipeFds[1];
    const std::string serverError = m_xvfb.start(server);
    ::close(pipeFds[1]);
    const std::string number =
        serverError.empty() ? readDisplayNumber(pipeFds[0], m_xvfb, deadline) : "";
    ::close(pipeFds[0]);
    if (number.empty()) {
        stop();
        return "Xvfb did not start: " + readFile(server.log);
    }
    m_display = ":" + number;

    // openbox with its default configuration, but without the animation of iconify, which
    // shrinks the frame step by step and would show the tests frames in between; it writes
    // nothing outside the work folder.
    const std::string config = workFolder + "/rc.xml";
    if (!writeConfiguration(config)) {
        stop();
        return "cannot write " + config;
    }
    ChildOptions manager;
    manager.args = {openbox, "--sm-disable", "--config-file", config};
    manager.environment = {"DISPLAY=" + m_display, "XDG_CONFIG_HOME=" + workFolder,
                           "XDG_CACHE_HOME=" + workFolder, "XDG_DATA_HOME=" + workFolder};
    manager.log = workFolder + "/openbox.log";
    if (!m_openbox.start(manager).empty() ||
        !waitForWindowManager(m_display, m_openbox, deadline)) {
        stop();
        return "openbox did not start on " + m_display + ": " + readFile(manager.log);
    }
    return {};
}

} // namespace quelton::testing
