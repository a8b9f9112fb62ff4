// The program's timer: a coarse QTimer that only runs while enabled, with an interval and a
// handler, and whose ticks go through the error boundary.
#include "platform/Timer.h"

#include "core/Errors.h"
#include "platform/ErrorBoundary.h"

#include <QTimer>

namespace quelton {

TTimer::TTimer(QObject* owner) : QObject(owner), m_timer(new QTimer(this))
{
    m_timer->setTimerType(Qt::CoarseTimer);
    m_timer->setInterval(m_interval);
    connect(m_timer, &QTimer::timeout, this, &TTimer::Trigger);
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int msec)
{
    if (msec == m_interval)
        return;
    m_interval = msec;
    if (msec > 0)
        m_timer->setInterval(msec); // restarts a running timer with the new period
    update();
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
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

void TTimer::update()
{
    const bool wanted = m_enabled && m_interval > 0 && m_onTimer;
    if (!wanted) {
        m_timer->stop();
        return;
    }
    if (m_timer->isActive())
        return;
    m_timer->start();
    // Qt marks the timer active even when no system timer was given (id 0).
    if (m_timer->timerId() <= 0) {
        m_timer->stop();
        m_enabled = false; // what it reports must match what it does
        throw Exception("Not enough timers available");
    }
}

} // namespace quelton
