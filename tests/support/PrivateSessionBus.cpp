// The test process's session bus: a dbus-daemon listening on a socket in a folder of its own,
// stopped when the process ends.
#include "support/PrivateSessionBus.h"

#include "support/ChildProcess.h"
#include "support/RunUntil.h"
#include "support/TestFiles.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QtGlobal>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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

// The one bus of the process; the daemon goes before its folder.
struct ProcessBus {
    TemporaryFolder folder{"quelton-bus"};
    ChildProcess daemon;
    std::string address;
};

ProcessBus& processBus()
{
    static ProcessBus bus;
    return bus;
}

// Whether the daemon listens on the socket yet: the file is there from its bind, a moment before
// it listens, and a connection made in between is refused.
bool acceptsConnections(const std::filesystem::path& socket)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket.string();
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

std::string startDaemon(ProcessBus& bus)
{
    const std::filesystem::path socket = bus.folder.path() / "bus";
    const std::filesystem::path configuration = bus.folder.path() / "bus.conf";
    std::filesystem::remove(socket);
    std::ofstream(configuration) << busConfiguration(socket);
    ChildOptions daemon;
    daemon.args = {QUELTON_DBUS_DAEMON, "--nofork", "--config-file=" + configuration.string()};
    daemon.log = (bus.folder.path() / "bus.log").string();
    if (std::string error = bus.daemon.start(daemon); !error.empty())
        return "the session bus did not start: " + error;
    if (!runUntil([&] { return acceptsConnections(socket) || !bus.daemon.running(); }, 10000)
        || !acceptsConnections(socket))
        return "the session bus does not listen: " + readBytes(daemon.log);
    bus.address = "unix:path=" + socket.string();
    return {};
}

} // namespace

PrivateSessionBus::~PrivateSessionBus()
{
    // The bus handles one connection's messages in order: once it has answered this call,
    // everything sent before it has gone where it was going.
    QDBusConnection process = QDBusConnection::sessionBus();
    if (!m_address.empty() && process.isConnected() && process.interface())
        process.interface()->call(QStringLiteral("GetId"));
}

std::string PrivateSessionBus::start()
{
    ProcessBus& bus = processBus();
    if (!bus.daemon.running()) {
        if (std::string error = startDaemon(bus); !error.empty())
            return error;
    }
    m_address = bus.address;
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(m_address));
    return {};
}

} // namespace quelton::testing
