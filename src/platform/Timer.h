// A timer with the program's own Tag; it also holds the alarm's armed flag and running state,
// and can aim its ticks just after whole seconds of the wall clock.
#pragma once

#include "core/AlarmTimerState.h"

#include <QObject>

#include <cstdint>
#include <functional>

class QTimer;

namespace quelton {

class TTimer : public QObject, public AlarmTimerState {
    Q_OBJECT
public:
    // Enabled by default, interval 1000 ms, Tag 0, coarse; the design switches it off where
    // needed.
    explicit TTimer(QObject* owner = nullptr);
    ~TTimer() override;

    int Interval() const { return m_interval; }
    void SetInterval(int msec);

    // AlarmTimerState: Tag and Enabled. Setting Enabled to its current value changes nothing.
    int Tag() const override { return m_tag; }
    void SetTag(int tag) override { m_tag = tag; }
    bool Enabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    // Off (the default): a coarse system timer ticks at about the interval. On: a precise one
    // whose every tick is aimed a few milliseconds after the next whole multiple of the interval
    // on the wall clock (after each whole second for a 1000 ms interval), so the ticks never
    // drift. Changing the mode of a running timer restarts it in the new mode.
    bool AlignedToWholeSeconds() const { return m_aligned; }
    void SetAlignedToWholeSeconds(bool aligned);

    // Called in the GUI thread at about the interval while enabled, through the error boundary.
    void SetOnTimer(std::function<void()> handler);

    // Runs one tick now, as the system timer would (for tests and for catching up).
    void Trigger();

    // Whether the system timer is really taken: enabled, interval > 0 and a handler set.
    bool IsRunning() const;

private:
    void onSystemTimeout();
    void update();
    void startSystemTimer();

    QTimer* m_timer;
    int m_interval = 1000;
    int m_tag = 0;
    bool m_enabled = true;
    bool m_aligned = false;
    bool m_ticking = false;      // an aligned tick's handler is running
    std::int64_t m_boundary = 0; // wall-clock msecs of the boundary the next tick follows
    std::function<void()> m_onTimer;
};

// How far after a whole period of the wall clock an aligned tick is aimed, so that it lands
// after the boundary even when the system timer fires a little early.
inline constexpr int AlignedTickLagMsecs = 5;

// Where an aligned tick is aimed: just after the wall-clock boundary `boundaryMsecs` (a whole
// multiple of the period, in msecs since the epoch), `delayMsecs` from now.
struct AlignedAim {
    std::int64_t boundaryMsecs;
    int delayMsecs;
    bool operator==(const AlignedAim&) const = default;
};

// The aim from `nowMsecs` (wall clock, msecs since the epoch): the first whole multiple of
// `periodMsecs` (> 0) strictly after now, plus the lag. So at 12:00:00.000 with 1000 ms the
// tick is aimed at 12:00:01.005 (1005 ms away), at 12:00:00.995 at 12:00:01.005 (10 ms away).
AlignedAim AimAfterNextBoundary(std::int64_t nowMsecs, int periodMsecs);

// What an aligned timer does when its system timer fires at `nowMsecs`, aimed after
// `boundaryMsecs`. Come early (before the boundary, by less than a period), it does not tick
// but waits for the same boundary again, so no second gets two ticks and none is skipped.
// Otherwise it ticks and aims after the next boundary; that includes a wall clock set back by
// a period or more, whose old boundary would otherwise be a long way off.
struct AlignedTimeout {
    bool tick;
    AlignedAim next;
    bool operator==(const AlignedTimeout&) const = default;
};
AlignedTimeout OnAlignedTimeout(std::int64_t nowMsecs, std::int64_t boundaryMsecs,
                                int periodMsecs);

} // namespace quelton
