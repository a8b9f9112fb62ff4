// A clock for tests: stands still until the test moves it.
#pragma once

#include "core/DateTime.h"

namespace quelton::testing {

class FakeClock final : public Clock {
public:
    FakeClock() = default;
    explicit FakeClock(TDateTime start) : m_now(start) {}

    TDateTime now() const override { return m_now; }

    void set(TDateTime value) { m_now = value; }
    // Today's date is fixed (18 December 2026) unless set() says otherwise.
    void setTimeOfDay(int hour, int minute, int second = 0, int msec = 0)
    {
        m_now = EncodeDate(2026, 12, 18) + EncodeTime(hour, minute, second, msec);
    }
    void advanceMsecs(double msecs) { m_now += msecs / MSecsPerDay; }
    void advanceSeconds(double seconds) { advanceMsecs(seconds * 1000.0); }
    void advanceMinutes(double minutes) { advanceSeconds(minutes * 60.0); }

private:
    TDateTime m_now = EncodeDate(2026, 12, 18) + EncodeTime(12, 0, 0, 0);
};

// Installs a FakeClock for the lifetime of a test.
class ScopedFakeClock {
public:
    ScopedFakeClock() : m_override(m_clock) {}
    FakeClock& operator*() { return m_clock; }
    FakeClock* operator->() { return &m_clock; }

private:
    FakeClock m_clock;
    ClockOverride m_override;
};

} // namespace quelton::testing
