// The one alarm: its prefill, arming and disarming, and the due test of each timer tick.
#pragma once

#include "core/AlarmTimerState.h"
#include "core/DateTime.h"
#include "core/TimeTextProfile.h"

#include <string>

namespace quelton {

struct AlarmFields {
    std::string hourText;   // "01".."12"
    std::string minuteText; // "00".."59"
    std::string ampmText;   // "AM" or "PM"
    bool operator==(const AlarmFields&) const = default;
};

class AlarmSchedule {
public:
    // Both are kept by reference: the timer and the program-wide profile outlive the schedule.
    AlarmSchedule(AlarmTimerState& timer, const TimeTextProfile& profile);
    AlarmSchedule(AlarmTimerState& timer, TimeTextProfile&& profile) = delete;

    // The current time plus one minute (59 stays 59), as the alarm panel shows it.
    AlarmFields PrefillAlarmFields() const;

    // Hour 0 disarms (AlarmTime and AlarmMoment stay). Otherwise the time text is composed and
    // converted first; only when that succeeds is the alarm armed and AlarmTime and AlarmMoment
    // set, so a failed conversion raises EConvertError and changes nothing. Returns whether the
    // alarm is now armed.
    bool ApplyAlarmFields(const std::string& hourText, const std::string& minuteText,
                          const std::string& ampmText);

    // True when Now() is strictly later than AlarmMoment and the armed flag is exactly 1.
    bool IsAlarmDue() const;

    TDateTime AlarmTime() const { return m_alarmTime; }
    TDateTime AlarmMoment() const { return m_alarmMoment; }

private:
    AlarmTimerState& m_timer;
    const TimeTextProfile& m_profile;
    TDateTime m_alarmTime = 0;
    TDateTime m_alarmMoment = 0;
};

} // namespace quelton
