// A wake-up of a device's main loop that any thread may give without taking the loop's lock:
// an eventfd the loop watches. Its handler runs in the loop's thread with the lock held. Made
// and destroyed with the lock held.
#pragma once

#include "core/UniqueFd.h"
#include "platform/audio/PulseMainloop.h"

#include <functional>

namespace quelton {

class PulseWakeup {
public:
    // Throws EMCIDeviceError when no eventfd can be made.
    PulseWakeup(const PulseMainloop& mainloop, std::function<void()> onWoken);
    ~PulseWakeup();

    PulseWakeup(const PulseWakeup&) = delete;
    PulseWakeup& operator=(const PulseWakeup&) = delete;

    // From any thread; never blocks. Wake-ups given before the handler ran are run once.
    void wake() const noexcept;

private:
    static void readable(pa_mainloop_api* api, pa_io_event* event, int fd, pa_io_event_flags_t, void* data);

    pa_mainloop_api* m_api;
    std::function<void()> m_onWoken;
    UniqueFd m_fd;
    pa_io_event* m_event = nullptr;
};

} // namespace quelton
