// A one-shot timer on a device's main loop: its handler runs in the loop's thread with the lock
// held. Made, armed, disarmed and destroyed with the lock held.
#pragma once

#include "platform/audio/PulseMainloop.h"

#include <functional>

namespace quelton {

class PulseTimer {
public:
    PulseTimer(const PulseMainloop& mainloop, std::function<void()> onFired);
    ~PulseTimer();

    PulseTimer(const PulseTimer&) = delete;
    PulseTimer& operator=(const PulseTimer&) = delete;

    // Fires once, this long from now; an earlier arming is replaced.
    void arm(pa_usec_t fromNow);
    void disarm();

private:
    static void fired(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* data);

    pa_mainloop_api* m_api;
    std::function<void()> m_onFired;
    pa_time_event* m_event = nullptr;
};

} // namespace quelton
