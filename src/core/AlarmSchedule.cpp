// The one alarm: the panel's starting values, arming and disarming, and the due test that
// the one-second timer makes on each tick.
#include "core/AlarmSchedule.h"

#include "core/StringUtils.h"
#include "core/TimeFormat.h"

#include <cmath>
#include <cstdint>

namespace quelton {

AlarmSchedule::AlarmSchedule(AlarmTimerState& timer, const TimeTextProfile& profile)
    : m_timer(timer), m_profile(profile)
{
}

AlarmFields AlarmSchedule::PrefillAlarmFields() const
{
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t msec = 0;
    DecodeTime(Now(), hour, minute, second, msec);

    int h = hour;
    int m = minute;
    // The hour never changes, so the prefill stays on the current hour at minute 59.
    if (m < 59)
        ++m;

    AlarmFields fields;
    fields.ampmText = h > 11 ? "PM" : "AM";
    if (h > 12)
        h -= 12;
    if (h == 0)
        h = 12;
    fields.hourText = TwoDigits(h);
    fields.minuteText = TwoDigits(m);
    return fields;
}

bool AlarmSchedule::ApplyAlarmFields(const std::string& hourText, const std::string& minuteText,
                                     const std::string& ampmText)
{
    if (StrToInt(hourText) == 0) {
        m_timer.SetTag(0);
        m_timer.SetEnabled(false);
        return false;
    }

    // Convert before touching any state: a text that does not convert must not leave an
    // armed alarm behind with a stale (or zero) moment that would ring at once.
    const TDateTime alarmTime =
        StrToTime(ComposeAlarmTimeText(m_profile, hourText, minuteText, ampmText));
    // The whole part of a date-time is its date, so this is today at midnight.
    const TDateTime today = std::trunc(Now());

    m_alarmTime = alarmTime;
    m_alarmMoment = today + alarmTime;
    m_timer.SetTag(1);
    m_timer.SetEnabled(true);
    return true;
}

bool AlarmSchedule::IsAlarmDue() const
{
    const TDateTime now = Now();
    return now > m_alarmMoment && m_timer.Tag() == 1;
}

} // namespace quelton
