// When the output may next try to reach the sound server: at once when it has not tried yet,
// otherwise no sooner than a second after its last attempt, so that a server that refuses is not
// asked many times a second. Plain arithmetic on one steady clock's microseconds, so that every
// case is reached without a server.
#pragma once

#include <cstdint>
#include <optional>

namespace quelton {

class ReconnectSchedule {
public:
    // The shortest time between two attempts.
    static constexpr std::uint64_t kIntervalUsec = 1000000;

    // An attempt is made at `nowUsec`.
    void attemptMade(std::uint64_t nowUsec) { m_lastAttemptUsec = nowUsec; }
    // How long from `nowUsec` the next attempt waits: 0 when none was made yet or the last one is
    // a second old already.
    std::uint64_t waitFrom(std::uint64_t nowUsec) const
    {
        if (!m_lastAttemptUsec)
            return 0;
        const std::uint64_t due = *m_lastAttemptUsec + kIntervalUsec;
        return due > nowUsec ? due - nowUsec : 0;
    }

private:
    std::optional<std::uint64_t> m_lastAttemptUsec;
};

} // namespace quelton
