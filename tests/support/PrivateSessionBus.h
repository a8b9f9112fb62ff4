// A session bus of the test's own, with no services to start on demand, made the bus of the
// test process: the program's session bus connection, made later, reaches it.
#pragma once

#include "support/ChildProcess.h"
#include "support/TestFiles.h"

#include <string>

namespace quelton::testing {

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus(); // stops the bus

    // Starts the bus and points DBUS_SESSION_BUS_ADDRESS at it; an empty string on success,
    // otherwise what went wrong. Call before anything of the process connects to a session bus.
    std::string start();
    const std::string& address() const { return m_address; }

private:
    TemporaryFolder m_folder;
    ChildProcess m_daemon;
    std::string m_address;
};

} // namespace quelton::testing
