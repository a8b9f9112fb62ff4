// One-shot timers over the main loop's time events; each arming makes a fresh event.
#include "platform/audio/PulseTimer.h"

#include <utility>

namespace quelton {

PulseTimer::PulseTimer(const PulseMainloop& mainloop, std::function<void()> onFired)
    : m_api(mainloop.api()), m_onFired(std::move(onFired))
{
}

PulseTimer::~PulseTimer()
{
    disarm();
}

void PulseTimer::arm(pa_usec_t fromNow)
{
    disarm();
    struct timeval when {};
    pulse().gettimeofday(&when);
    pulse().timeval_add(&when, fromNow);
    m_event = m_api->time_new(m_api, &when, &PulseTimer::fired, this);
}

void PulseTimer::disarm()
{
    if (m_event != nullptr)
        m_api->time_free(std::exchange(m_event, nullptr));
}

void PulseTimer::fired(pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* data)
{
    auto* self = static_cast<PulseTimer*>(data);
    api->time_free(event);
    self->m_event = nullptr;
    // The handler may arm the timer again, or destroy what owns it only through a later event.
    self->m_onFired();
}

} // namespace quelton
