// A session bus of the test's own, with no services to start on demand, made the bus of the
// test process: the program's session bus connection, made later, reaches it.
//
// Qt makes the process's session bus connection once and keeps it, so the bus is one for the
// whole test process, started by the first test that asks and reused by every test after it:
// the suite passes as one executable as well as one test a process. Each test's own servers and
// clients connect to it by its address and leave it when they go.
#pragma once

#include <string>

namespace quelton::testing {

class PrivateSessionBus {
public:
    PrivateSessionBus() = default;
    // Waits until what the process sent on its session bus connection has been delivered, so
    // that nothing of this test reaches a server of the next.
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Starts the process's bus unless it runs already, and points DBUS_SESSION_BUS_ADDRESS at
    // it; an empty string on success, otherwise what went wrong. Call before anything of the
    // process connects to a session bus.
    std::string start();
    const std::string& address() const { return m_address; }

private:
    std::string m_address;
};

} // namespace quelton::testing
