// The main loop's thread and lock over libpulse's threaded main loop.
#include "platform/audio/PulseMainloop.h"

#include "platform/audio/MCIDeviceError.h"

namespace quelton {

PulseMainloop::PulseMainloop()
{
    m_mainloop = pulse().threaded_mainloop_new();
    if (m_mainloop == nullptr)
        throw EMCIDeviceError("No audio output is available (the sound library cannot start)");
    if (pulse().threaded_mainloop_start(m_mainloop) < 0) {
        // The destructor does not run when a constructor throws, so the loop is freed here.
        pulse().threaded_mainloop_free(m_mainloop);
        throw EMCIDeviceError("No audio output is available (the sound library cannot start)");
    }
    m_running = true;
}

PulseMainloop::~PulseMainloop()
{
    // The thread has to end before the loop it runs on is freed; after an earlier stop() this call
    // does nothing.
    stop();
    pulse().threaded_mainloop_free(m_mainloop);
}

pa_mainloop_api* PulseMainloop::api() const
{
    return pulse().threaded_mainloop_get_api(m_mainloop);
}

void PulseMainloop::stop() noexcept
{
    // Stopping waits for the loop's thread to end. That thread may need the lock to get there, so
    // a caller holding it would deadlock.
    if (m_running)
        pulse().threaded_mainloop_stop(m_mainloop);
    m_running = false;
}

// Keeps only the raw loop pointer, so the PulseMainloop must outlive this lock.
MainloopLock::MainloopLock(const PulseMainloop& mainloop) : m_mainloop(mainloop.get())
{
    pulse().threaded_mainloop_lock(m_mainloop);
}

MainloopLock::~MainloopLock()
{
    pulse().threaded_mainloop_unlock(m_mainloop);
}

} // namespace quelton
