// The test's session bus: a dbus-daemon listening on a socket in a folder of its own.
#include "support/PrivateSessionBus.h"

#include "support/RunUntil.h"

#include <QtGlobal>

#include <filesystem>
#include <fstream>

namespace quelton::testing {

namespace {

// Local connections only, nothing started on demand: every service on it is one the test made.
std::string busConfiguration(const std::filesystem::path& socket)
{
    // The policy lets a connection own any name and send to any destination, which a fake server
    // needs to take a well-known service name.
    return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <listen>unix:path=" + socket.string() + "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
}

} // namespace

PrivateSessionBus::PrivateSessionBus() : m_folder("quelton-bus") {}

// Members are destroyed after this body, so the daemon ends while the folder with its socket and
// log still exists.
PrivateSessionBus::~PrivateSessionBus()
{
    m_daemon.stop();
}

std::string PrivateSessionBus::start()
{
    const std::filesystem::path socket = m_folder.path() / "bus";
    const std::filesystem::path configuration = m_folder.path() / "bus.conf";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // daemon reads it.
    std::ofstream(configuration) << busConfiguration(socket);
    ChildOptions daemon;
    // With --nofork the daemon stays the very process that was started, so m_daemon watches and
    // stops the right one.
    daemon.args = {QUELTON_DBUS_DAEMON, "--nofork", "--config-file=" + configuration.string()};
    daemon.log = (m_folder.path() / "bus.log").string();
    if (std::string error = m_daemon.start(daemon); !error.empty())
        return "the session bus did not start: " + error;
    // The wait also ends when the daemon dies, rather than lasting the full ten seconds. The
    // second look at the socket then tells a listening bus from a dead or silent one.
    if (!runUntil([&] { return std::filesystem::exists(socket) || !m_daemon.running(); }, 10000)
        || !std::filesystem::exists(socket))
        return "the session bus does not listen: " + readBytes(daemon.log);
    m_address = "unix:path=" + socket.string();
    // Set last, so after a failed start the variable and m_address are unchanged.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(m_address));
    return {};
}

} // namespace quelton::testing
