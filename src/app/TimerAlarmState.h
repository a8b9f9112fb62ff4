// The alarm's armed flag and running state as the window's one-second timer holds them: its Tag
// and its Enabled. The schedule reads and writes them through this, so it needs no GUI.
#pragma once

#include "core/AlarmTimerState.h"
#include "platform/base/Timer.h"

namespace quelton {

class TimerAlarmState final : public AlarmTimerState {
public:
    explicit TimerAlarmState(TTimer& timer) : m_timer(timer) {}

    int Tag() const override { return m_timer.Tag(); }
    void SetTag(int tag) override { m_timer.SetTag(tag); }
    bool Enabled() const override { return m_timer.Enabled(); }
    void SetEnabled(bool enabled) override { m_timer.SetEnabled(enabled); }

private:
    TTimer& m_timer;
};

} // namespace quelton
