// The main loop's wake-up over an eventfd.
#include "platform/audio/PulseWakeup.h"

#include "platform/audio/MCIDeviceError.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace quelton {

PulseWakeup::PulseWakeup(const PulseMainloop& mainloop, std::function<void()> onWoken)
    : m_api(mainloop.api()), m_onWoken(std::move(onWoken)), m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (!m_fd)
        throw EMCIDeviceError(std::string("The sound device cannot be set up (") + std::strerror(errno) + ")");
    m_event = m_api->io_new(m_api, m_fd.get(), PA_IO_EVENT_INPUT, &PulseWakeup::readable, this);
}

PulseWakeup::~PulseWakeup()
{
    if (m_event != nullptr)
        m_api->io_free(m_event);
}

void PulseWakeup::wake() const noexcept
{
    const std::uint64_t one = 1;
    // A full counter already wakes the loop; nothing else can go wrong with a valid eventfd.
    [[maybe_unused]] const ssize_t written = ::write(m_fd.get(), &one, sizeof one);
}

void PulseWakeup::readable(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* data)
{
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
    static_cast<PulseWakeup*>(data)->m_onWoken();
}

} // namespace quelton
