// The program's date-time value and the clock it is read from.
#pragma once

#include <cstdint>

namespace quelton {

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

// Where the current local date-time comes from. The program reads the system clock;
// tests install a clock of their own with ClockOverride.
class Clock {
public:
    virtual ~Clock() = default;
    // The current local date-time, to the millisecond.
    virtual TDateTime now() const = 0;
};

// The local wall clock of the machine.
class SystemClock final : public Clock {
public:
    TDateTime now() const override;
};

// The clock that Now and Time read.
const Clock& currentClock();

// Installs another clock for its lifetime and puts the previous one back on destruction.
class ClockOverride {
public:
    explicit ClockOverride(const Clock& clock);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

private:
    const Clock* m_previous;
};

// The current local date-time; reads the clock anew on each call.
TDateTime Now();
// The current local time of day alone (whole part 0); reads the clock anew on each call.
TDateTime Time();

// A date-time for the given calendar day and time of day (local, no time zone).
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);

// Splits the time-of-day part of a date-time, rounded to the millisecond.
void DecodeTime(TDateTime value, std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
                std::uint16_t& msec);

} // namespace quelton
