// The date-time value (days since 30 December 1899) and the clock Now and Time read.
#include "core/DateTime.h"

#include "core/Errors.h"
#include "core/LocalZone.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace quelton {

namespace {

constexpr long long MSecsPerDayInt = 86400000;

// Days from 1970-01-01 to the given proleptic Gregorian date (negative before it).
constexpr long long daysFromCivil(long long year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// A constant expression, so no caller can see it unset, whatever the order of initialisation.
constexpr long long epochOffsetDays = daysFromCivil(1899, 12, 30);
static_assert(epochOffsetDays == -25569, "30 December 1899 lies 25569 days before 1970");

SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}

// The GUI reads the clock while tests may install another; an atomic keeps that well defined.
std::atomic<const Clock*>& installedClock()
{
    static std::atomic<const Clock*> clock{&systemClock()};
    return clock;
}

// The time-of-day part in whole milliseconds. A fraction that rounds up to a full day
// belongs to the next midnight, so it yields 0 rather than 24:00:00.000.
long long timeOfDayMsecs(TDateTime value)
{
    const double fraction = std::fabs(value - std::trunc(value));
    const long long msecs = std::llround(fraction * MSecsPerDay);
    return msecs >= MSecsPerDayInt ? 0 : msecs;
}

} // namespace

TDateTime SystemClock::now() const
{
    using namespace std::chrono;
    const long long sinceEpoch =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    long long seconds = sinceEpoch / 1000;
    long long msec = sinceEpoch % 1000;
    if (msec < 0) {
        msec += 1000;
        --seconds;
    }
    const std::time_t whole = static_cast<std::time_t>(seconds);
    // A zone changed while the clock runs shows at once, as in a program started now.
    FollowLocalZone();
    std::tm local{};
    localtime_r(&whole, &local);
    // A leap second shows as :60; the clock holds it at :59 rather than fail.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)
           + EncodeTime(local.tm_hour, local.tm_min, second, static_cast<int>(msec));
}

const Clock& currentClock()
{
    return *installedClock().load();
}

ClockOverride::ClockOverride(const Clock& clock) : m_previous(installedClock().exchange(&clock)) {}

ClockOverride::~ClockOverride()
{
    installedClock().store(m_previous);
}

TDateTime Now()
{
    return currentClock().now();
}

TDateTime Time()
{
    const TDateTime value = currentClock().now();
    return std::fabs(value - std::trunc(value));
}

TDateTime EncodeDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1
        || day > daysInMonth(year, month))
        throw EConvertError("Invalid argument to date encode");
    return static_cast<TDateTime>(daysFromCivil(year, static_cast<unsigned>(month),
                                                static_cast<unsigned>(day))
                                  - epochOffsetDays);
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0
        || msec > 999)
        throw EConvertError("Invalid argument to time encode");
    const long long total = hour * 3600000LL + minute * 60000LL + second * 1000LL + msec;
    return static_cast<double>(total) / MSecsPerDay;
}

void DecodeTime(TDateTime value, std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
                std::uint16_t& msec)
{
    const long long total = timeOfDayMsecs(value);
    hour = static_cast<std::uint16_t>(total / 3600000);
    minute = static_cast<std::uint16_t>(total / 60000 % 60);
    second = static_cast<std::uint16_t>(total / 1000 % 60);
    msec = static_cast<std::uint16_t>(total % 1000);
}

} // namespace quelton
