// A timer with the program's own Tag; it also holds the alarm's armed flag and running state.
#pragma once

#include "core/AlarmTimerState.h"

#include <QObject>

#include <functional>

class QTimer;

namespace quelton {

class TTimer : public QObject, public AlarmTimerState {
    Q_OBJECT
public:
    // Enabled by default, interval 1000 ms, Tag 0; the design switches it off where needed.
    explicit TTimer(QObject* owner = nullptr);
    ~TTimer() override;

    int Interval() const { return m_interval; }
    void SetInterval(int msec);

    // AlarmTimerState: Tag and Enabled. Setting Enabled to its current value changes nothing.
    int Tag() const override { return m_tag; }
    void SetTag(int tag) override { m_tag = tag; }
    bool Enabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override;

    // Called in the GUI thread at about the interval while enabled, through the error boundary.
    void SetOnTimer(std::function<void()> handler);

    // Runs one tick now, as the system timer would (for tests and for catching up).
    void Trigger();

    // Whether the system timer is really taken: enabled, interval > 0 and a handler set.
    bool IsRunning() const;

private:
    void update();

    QTimer* m_timer;
    int m_interval = 1000;
    int m_tag = 0;
    bool m_enabled = true;
    std::function<void()> m_onTimer;
};

} // namespace quelton
