// A timer with the program's own Tag, that can aim its ticks just after whole seconds of the
// clock the program shows.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

class QTimer;

namespace quelton {

class TTimer : public QObject {
    Q_OBJECT
public:
    // Enabled by default, interval 1000 ms, Tag 0, coarse; the design switches it off where
    // needed.
    explicit TTimer(QObject* owner = nullptr);
    ~TTimer() override;

    int Interval() const { return m_interval; }
    void SetInterval(int msec);

    // A value of the owner's, kept for it. Setting Enabled to its current value changes nothing.
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);

    // Off (the default): a coarse system timer ticks at about the interval. On: a precise one
    // whose every tick is aimed a few milliseconds after the next whole multiple of the interval
    // on the program's clock (after each whole second for a 1000 ms interval, each whole minute
    // for 60000 ms), re-read at every tick, so the ticks never drift and follow a clock that was
    // set. Changing the mode of a running timer restarts it in the new mode.
    // The aligned timers of one thread share their wake-ups: when one fires, every other that has
    // come due at the same boundary ticks with it, so timers aimed at the same second wake the
    // thread once rather than a fraction of a millisecond apart.
    bool AlignedToWholeSeconds() const { return m_aligned; }
    void SetAlignedToWholeSeconds(bool aligned);

    // The whole period of the clock (as ToClockMsecs counts it) that the next aligned tick
    // follows; 0 while the timer does not run aligned.
    std::int64_t NextBoundary() const;

    // Called in the GUI thread at about the interval while enabled, through the error boundary.
    void SetOnTimer(std::function<void()> handler);

    // Runs one tick now, as the system timer would (for tests and for catching up).
    void Trigger();

    // Whether the system timer is really taken: enabled, interval > 0 and a handler set.
    bool IsRunning() const;

private:
    void onSystemTimeout();
    bool isDueAt(std::int64_t nowMsecs) const;
    void onAlignedTimeout(std::int64_t nowMsecs);
    void update();
    void startSystemTimer();

    QTimer* m_timer;
    int m_interval = 1000;
    int m_tag = 0;
    bool m_enabled = true;
    bool m_aligned = false;
    bool m_ticking = false;      // an aligned tick's handler is running
    std::int64_t m_boundary = 0; // clock msecs of the boundary the next tick follows
    std::function<void()> m_onTimer;
};

} // namespace quelton
