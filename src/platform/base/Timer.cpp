// The program's timer: a QTimer that only runs while enabled, with an interval and a handler,
// and whose ticks go through the error boundary. Coarse by default; aligned, a precise
// single-shot QTimer re-aimed at every tick just after the next whole second of the clock, whose
// wake-up also ticks the thread's other aligned timers that are due by then.
#include "platform/base/Timer.h"

#include "core/AlignedTicks.h"
#include "core/Errors.h"
#include "platform/base/ErrorBoundary.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace quelton {

namespace {

// The aligned timers living on this thread. Two timers aimed at the same second are started
// at different moments, so their system timers expire apart by up to a millisecond and would
// wake the thread twice; the one that fires first ticks the other.
std::vector<TTimer*>& alignedTimersOfThisThread()
{
    thread_local std::vector<TTimer*> timers;
    return timers;
}

} // namespace

TTimer::TTimer(QObject* owner) : QObject(owner), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(m_interval);
    connect(m_timer, &QTimer::timeout, this, &TTimer::onSystemTimeout);
}

TTimer::~TTimer()
{
    if (m_aligned)
        std::erase(alignedTimersOfThisThread(), this);
}

void TTimer::SetInterval(int msec)
{
    if (msec == m_interval)
        return;
    m_interval = msec;
    if (m_aligned) {
        // The boundaries follow the period, so a running aligned timer is aimed anew.
        m_timer->stop();
    } else if (msec > 0) {
        m_timer->setInterval(msec); // restarts a running timer with the new period
    }
    update();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    update();
}

void TTimer::SetAlignedToWholeSeconds(bool aligned)
{
    if (aligned == m_aligned)
        return;
    m_aligned = aligned;
    if (aligned)
        alignedTimersOfThisThread().push_back(this);
    else
        std::erase(alignedTimersOfThisThread(), this);
    m_timer->stop();
    m_timer->setTimerType(aligned ? Qt::PreciseTimer : Qt::CoarseTimer);
    m_timer->setSingleShot(aligned);
    if (!aligned && m_interval > 0)
        m_timer->setInterval(m_interval); // aligned aims left their delay there
    update();
}

void TTimer::SetOnTimer(std::function<void()> handler)
{
    m_onTimer = std::move(handler);
    update();
}

void TTimer::Trigger()
{
    // A copy, so that a handler which replaces the timer's handler does not destroy itself.
    const std::function<void()> handler = m_onTimer;
    if (handler)
        runGuarded(handler);
}

bool TTimer::IsRunning() const
{
    return m_timer->isActive();
}

std::int64_t TTimer::NextBoundary() const
{
    return m_aligned && IsRunning() ? m_boundary : 0;
}

void TTimer::onSystemTimeout()
{
    if (!m_aligned) {
        Trigger();
        return;
    }
    const std::int64_t now = ClockMsecs();
    // Chosen before this timer's handler runs: it may stop, start or delete any of them.
    std::vector<QPointer<TTimer>> dueWithIt;
    for (TTimer* other : alignedTimersOfThisThread()) {
        if (other != this && other->isDueAt(now))
            dueWithIt.emplace_back(other);
    }
    onAlignedTimeout(now); // may delete this timer
    for (const QPointer<TTimer>& other : dueWithIt) {
        // One that ticked meanwhile (its own system timer fired during a nested loop) is aimed
        // at a later boundary by now and is left alone.
        if (other && other->isDueAt(now))
            other->onAlignedTimeout(now);
    }
}

// Running aligned, and the boundary its next tick follows has passed.
bool TTimer::isDueAt(std::int64_t nowMsecs) const
{
    return m_aligned && m_timer->isActive() && m_boundary <= nowMsecs;
}

void TTimer::onAlignedTimeout(std::int64_t nowMsecs)
{
    const AlignedTimeout timeout = OnAlignedTimeout(nowMsecs, m_boundary, m_interval);
    // Aimed again before the handler runs, so a handler that stops the timer stops it for good.
    m_boundary = timeout.next.boundaryMsecs;
    m_timer->start(timeout.next.delayMsecs);
    // A handler that runs a nested event loop (a modal report) is not entered again from it;
    // those seconds pass without a tick, as with Qt's own repeating timers.
    if (!timeout.tick || m_ticking)
        return;
    const QPointer<TTimer> alive(this); // the handler may close what owns this timer
    m_ticking = true;
    Trigger();
    if (alive)
        m_ticking = false;
}

void TTimer::update()
{
    const bool wanted = m_enabled && m_interval > 0 && m_onTimer;
    if (!wanted) {
        m_timer->stop();
        return;
    }
    if (m_timer->isActive())
        return;
    startSystemTimer();
    // Qt marks the timer active even when no system timer was given (id 0).
    if (m_timer->timerId() <= 0) {
        m_timer->stop();
        m_enabled = false; // what it reports must match what it does
        throw Exception("Not enough timers available");
    }
}

void TTimer::startSystemTimer()
{
    if (!m_aligned) {
        m_timer->start();
        return;
    }
    const AlignedAim aim = AimAfterNextBoundary(ClockMsecs(), m_interval);
    m_boundary = aim.boundaryMsecs;
    m_timer->start(aim.delayMsecs);
}

} // namespace quelton
