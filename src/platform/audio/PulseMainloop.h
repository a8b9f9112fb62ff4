// The thread that runs libpulse's main loop for one sound device, and the lock that every other
// thread holds while it touches that device's pulse objects.
#pragma once

#include "platform/audio/detail/PulseFunctions.h"

namespace quelton {

class PulseMainloop {
public:
    // Creates the loop and starts its thread; throws EMCIDeviceError when libpulse cannot.
    PulseMainloop();
    // Stops the thread (if still running) and frees the loop.
    ~PulseMainloop();

    PulseMainloop(const PulseMainloop&) = delete;
    PulseMainloop& operator=(const PulseMainloop&) = delete;

    pa_threaded_mainloop* get() const { return m_mainloop; }
    pa_mainloop_api* api() const;
    // Ends the loop's thread; called without the lock, once nothing of the device is left.
    void stop() noexcept;

private:
    pa_threaded_mainloop* m_mainloop = nullptr;
    bool m_running = false;
};

// Holds the main loop's lock for a scope, from a thread other than the main loop's own.
class MainloopLock {
public:
    explicit MainloopLock(const PulseMainloop& mainloop);
    ~MainloopLock();
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* m_mainloop;
};

} // namespace quelton
