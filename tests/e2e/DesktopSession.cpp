// The desktop of one scenario. The session bus has no services to start on demand: the
// accessibility bus launcher is started here, as the program's user, so that the bus it opens
// accepts that user's programs and the test's reader alike.
#include "e2e/DesktopSession.h"

#include "e2e/SoundServer.h"
#include "e2e/Waiting.h"
#include "support/TestFiles.h"

#include <gio/gio.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quelton::testing {

namespace {

// Brings up a private desktop in order of dependence: folders, X server and window manager,
// session bus, accessibility bus and, if asked for, sound. Each stage reports failure as a text,
// empty meaning success, and start stops at the first that fails. The session bus address, read
// from the daemon through a pipe, is the link between the stages: environment() passes it to the
// accessibility launcher and later to the program. So environment() gives usable values only after
// the buses are up.
const char* const AccessibilityBusLauncher = QUELTON_ACCESSIBILITY_BUS_LAUNCHER;
const char* const AccessibilityBusName = "org.a11y.Bus";


// Reads one line from the pipe, waiting at most until the timeout.
std::string readLine(int fd, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    // One deadline for the whole line: a writer that sends single bytes slowly cannot extend the
    // wait.
    const Clock::time_point deadline = Clock::now() + timeout;
    std::string line;
    while (line.empty() || line.back() != '\n') {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, POLLIN, 0};
        // Clamped at zero because poll takes a negative timeout as waiting without end.
        const int polled = ::poll(&ready, 1, static_cast<int>(std::max<long>(0, left.count())));
        // A signal interrupted the wait; the next round works out the remaining time again.
        if (polled < 0 && errno == EINTR)
            continue;
        char c = 0;
        // Timeout, error and a closed pipe all give an empty string, and a line begun but not
        // finished is dropped.
        if (polled <= 0 || ::read(fd, &c, 1) != 1)
            return {};
        line.push_back(c);
    }
    line.pop_back();
    return line;
}

// A bus configuration for the session: every local user may connect, and nothing is started
// on demand, so every program on it is one the session started itself.
std::string sessionBusConfiguration(const std::filesystem::path& folder)
{
    // With unix:dir the daemon picks the socket's name in the folder itself, so the address is
    // known only once the daemon has printed it. EXTERNAL identifies a client by its Unix user,
    // and the policy then admits users other than the one running the daemon.
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:dir=" +
           folder.string() +
           "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow user=\"*\"/>\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

// Waits until a program owns the name on the bus at the address.
bool nameAppears(const std::string& address, const char* name, std::chrono::milliseconds timeout)
{
    GError* error = nullptr;
    // Opens a connection of its own to this address instead of GLib's shared session bus. The
    // message bus flag makes GLib send the Hello call, which a bus demands before any other.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    const bool appeared = waitUntil(timeout, [&] {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameHasOwner", g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        // A failed call counts as "not yet" and is tried again until the timeout.
        if (!reply)
            return false;
        gboolean owned = FALSE;
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
        return owned == TRUE;
    });
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return appeared;
}

} // namespace

DesktopSession::DesktopSession() : m_folder("quelton-e2e")
{
    // What the launched buses start and leave behind comes back to the test, which ends it.
    adoptOrphans();
}

// The buses stop before the X server. Orphans are ended last, because stopping the launched
// programs can itself leave some behind.
DesktopSession::~DesktopSession()
{
    m_accessibilityBus.stop();
    m_sessionBus.stop();
    m_sound.reset();
    m_x.stop();
    endOrphans();
}

std::string DesktopSession::start(const Options& options)
{
    // Set before anything else, since giveToUser and startAccessibilityBus both read it.
    m_user = options.user;
    // The session's user reaches its own folders inside this one.
    std::filesystem::permissions(m_folder.path(), std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_exec);
    // Both folders are open to their owner alone, which is what programs expect of
    // XDG_RUNTIME_DIR, so they have to belong to the session's user.
    for (const char* own : {"home", "runtime"}) {
        std::filesystem::create_directory(m_folder / own);
        std::filesystem::permissions(m_folder / own, std::filesystem::perms::owner_all);
        giveToUser(m_folder / own);
    }

    // The X server comes first because environment() takes the display from it for what is started
    // later.
    if (std::string error = m_x.start(QUELTON_XVFB, QUELTON_OPENBOX, m_folder.path().string());
        !error.empty())
        return error;
    if (std::string error = startSessionBus(); !error.empty())
        return error;
    if (std::string error = startAccessibilityBus(); !error.empty())
        return error;
    if (options.sound) {
        // Stored before it is started, so that logs() includes the sound server's output even when
        // its start fails.
        m_sound = std::make_unique<SoundServer>();
        if (std::string error = m_sound->start(m_folder.path()); !error.empty())
            return error;
    }
    return {};
}

std::string DesktopSession::startSessionBus()
{
    const std::filesystem::path configuration = m_folder / "session-bus.conf";
    std::ofstream(configuration) << sessionBusConfiguration(m_folder.path());
    int pipeFds[2];
    // Close-on-exec keeps the pipe from leaking into other children; the daemon gets its end
    // through inheritedFd.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::string("cannot make a pipe: ") + std::strerror(errno);
    ChildOptions bus;
    bus.args = {QUELTON_DBUS_DAEMON, "--nofork", "--config-file=" + configuration.string(),
                "--print-address=" + std::to_string(pipeFds[1])};
    // The daemon has to find the pipe under the number given in --print-address.
    bus.inheritedFd = pipeFds[1];
    bus.log = (m_folder / "session-bus.log").string();
    // The test's own write end is closed right after this. If it stayed open, a daemon that died
    // early would not end the pipe, and readLine would wait out its whole timeout.
    const std::string error = m_sessionBus.start(bus);
    ::close(pipeFds[1]);
    if (error.empty())
        m_sessionBusAddress = readLine(pipeFds[0], StartTimeout);
    ::close(pipeFds[0]);
    // An empty address means the daemon started but printed none in time; its log then tells more
    // than the empty error text.
    if (!error.empty() || m_sessionBusAddress.empty())
        return "the session bus did not start: " + error + readBytes(bus.log);
    return {};
}

std::string DesktopSession::startAccessibilityBus()
{
    ChildOptions launcher;
    // Opens the accessibility bus straight away instead of at the first request for it.
    launcher.args = {AccessibilityBusLauncher, "--launch-immediately", "--a11y=1"};
    // The sound server is started later, so the launcher does not get its variables.
    launcher.environment = environment();
    launcher.unset = unsetVariables();
    // Its settings stay in memory: no settings service to find on the session bus.
    launcher.environment.push_back("GSETTINGS_BACKEND=memory");
    launcher.user = m_user;
    launcher.log = (m_folder / "accessibility-bus.log").string();
    if (std::string error = m_accessibilityBus.start(launcher); !error.empty())
        return "the accessibility bus did not start: " + error;
    // A successful start only means that the process was launched. Owning the name on the session
    // bus shows that it can be asked for the accessibility bus.
    if (!nameAppears(m_sessionBusAddress, AccessibilityBusName, StartTimeout))
        return "the accessibility bus does not answer: " + readBytes(launcher.log);
    return {};
}

std::vector<std::string> DesktopSession::environment() const
{
    std::vector<std::string> variables = {
        "DISPLAY=" + m_x.display(),
        "DBUS_SESSION_BUS_ADDRESS=" + m_sessionBusAddress,
        "HOME=" + (m_folder / "home").string(),
        "XDG_RUNTIME_DIR=" + (m_folder / "runtime").string(),
        "XDG_CONFIG_HOME=" + (m_folder / "home" / ".config").string(),
        "XDG_CACHE_HOME=" + (m_folder / "home" / ".cache").string(),
        "XDG_DATA_HOME=" + (m_folder / "home" / ".local" / "share").string(),
    };
    if (m_sound) {
        for (const std::string& variable : m_sound->clientEnvironment())
            variables.push_back(variable);
    }
    return variables;
}

std::vector<std::string> DesktopSession::unsetVariables() const
{
    // Names inherited from the surrounding session that would lead a program away from this
    // desktop.
    std::vector<std::string> names = {"WAYLAND_DISPLAY", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER",
                                      "XAUTHORITY"};
    // Without a sound server here, an inherited PULSE_SERVER would connect the program to one
    // outside the desktop.
    if (!m_sound)
        names.push_back("PULSE_SERVER");
    return names;
}

std::string DesktopSession::logs() const
{
    std::string text;
    for (const char* log : {"xvfb.log", "openbox.log", "session-bus.log", "accessibility-bus.log"})
        text += std::string("--- ") + log + ":\n" + readBytes(m_folder / log);
    if (m_sound)
        text += "--- sound server:\n" + m_sound->log();
    return text;
}

void DesktopSession::giveToUser(const std::filesystem::path& path) const
{
    // Nothing to do when the test already runs as that user. Otherwise changing the owner takes
    // root's rights, and the user's number serves as the group's too. Failure throws, unlike the
    // start methods, which return a text.
    if (m_user != ::geteuid() && ::chown(path.c_str(), m_user, m_user) != 0)
        throw std::runtime_error("cannot give " + path.string() + " to the user");
}

} // namespace quelton::testing
