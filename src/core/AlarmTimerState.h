// The two values of the one-second alarm timer that the schedule reads and writes.
#pragma once

namespace quelton {

// The armed flag and the running state of the one-second timer. The window's timer holds them
// (its Tag and Enabled), so the schedule needs no GUI.
class AlarmTimerState {
public:
    virtual ~AlarmTimerState() = default;
    virtual int Tag() const = 0;
    virtual void SetTag(int tag) = 0;
    virtual bool Enabled() const = 0;
    // Setting the value it already has changes nothing (a running timer is not restarted).
    virtual void SetEnabled(bool enabled) = 0;
};

} // namespace quelton
