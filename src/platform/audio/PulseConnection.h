// One attempt at a connection to the sound server that a device can play through: connected,
// answering, and with an output device to play on, all within a deadline. It never blocks: its
// progress is driven by the main loop's thread, and its owner hears of every change.
#pragma once

#include "platform/audio/PulseMainloop.h"
#include "platform/audio/PulseTimer.h"

#include <functional>
#include <string>

namespace quelton {

class PulseConnection {
public:
    enum class State { Connecting, Ready, Failed };

    // Starts connecting; `changed` is called in the loop's thread, with the lock held, when the
    // connection becomes ready and when it fails or is lost (never from within the
    // constructor: a connection that fails at once is Failed when constructed). The owner must
    // not destroy the connection from within `changed`. Made and destroyed with the lock held.
    // Without `sharedMemory` the sound goes to the server through the socket alone: for a
    // process that cannot map the shared pool (a limit on its address space).
    PulseConnection(const PulseMainloop& mainloop, pa_usec_t deadline, bool sharedMemory, std::function<void()> changed);
    ~PulseConnection();

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    State state() const { return m_state; }
    // Why it failed, in a few words for the user.
    const std::string& reason() const { return m_reason; }
    pa_context* context() const { return m_context; }
    // Whether the server took the connection, whatever came of it after: a failure then is
    // the server's or this process's, not a server that is away.
    bool answered() const { return m_answered; }

private:
    static void contextStateChanged(pa_context* context, void* data);
    static void serverInfoArrived(pa_context* context, const pa_server_info* info, void* data);
    void fail(std::string reason);

    std::function<void()> m_changed;
    PulseTimer m_deadline;
    pa_context* m_context = nullptr;
    pa_operation* m_serverInfo = nullptr;
    State m_state = State::Connecting;
    bool m_wasReady = false;
    bool m_answered = false;
    bool m_constructing = false;
    std::string m_reason;
};

} // namespace quelton
