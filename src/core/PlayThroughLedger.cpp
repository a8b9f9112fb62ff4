// The ledger of one ringing's play requests and the finish after "Kill Alarm".
#include "core/PlayThroughLedger.h"

#include <utility>

namespace quelton {

PlayThroughLedger::Start PlayThroughLedger::start(bool flowing, std::uint64_t fromFrame)
{
    ++m_requestNumber;
    if (flowing && m_wanted && !m_finishing && fromFrame == 0) {
        // The sound went on from its start at the end of the last play-through: this request is
        // the play-through under way, or one that has already been heard.
        if (m_unclaimedEnds > 0) {
            --m_unclaimedEnds;
            return Start::EndedAlready;
        }
        m_requestOpen = true;
        return Start::Continues;
    }
    m_unclaimedEnds = 0;
    m_finishing = false;
    m_wanted = true;
    m_requestOpen = true;
    return Start::Begins;
}

void PlayThroughLedger::stop()
{
    ++m_requestNumber;
    abandon();
}

void PlayThroughLedger::abandon()
{
    m_wanted = m_requestOpen = m_finishing = false;
    m_unclaimedEnds = 0;
}

bool PlayThroughLedger::passEnded()
{
    if (std::exchange(m_requestOpen, false))
        return true;
    ++m_unclaimedEnds;
    return false;
}

bool PlayThroughLedger::lastPassEnded()
{
    m_wanted = false;
    return passEnded();
}

bool PlayThroughLedger::takeRequest()
{
    m_wanted = false;
    return std::exchange(m_requestOpen, false);
}

bool PlayThroughLedger::finish(std::uint64_t nowUsec, std::uint64_t limitUsec, std::uint64_t graceUsec)
{
    if (!m_wanted || m_finishing)
        return false;
    m_finishing = true;
    m_finishAtUsec = nowUsec + limitUsec;
    m_graceUsec = graceUsec;
    return true;
}

std::optional<std::uint64_t> PlayThroughLedger::finishLimitLeft(std::uint64_t nowUsec) const
{
    if (!m_finishing)
        return std::nullopt;
    return m_finishAtUsec > nowUsec ? m_finishAtUsec - nowUsec : 0;
}

std::optional<std::uint64_t> PlayThroughLedger::finishDeadline() const
{
    if (!m_finishing)
        return std::nullopt;
    return m_finishAtUsec + m_graceUsec;
}

} // namespace quelton
