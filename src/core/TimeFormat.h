// Time texts in the user's style: the settings that describe it, and conversion both ways.
#pragma once

#include "core/DateTime.h"

#include <string>

namespace quelton {

// How the system writes a time of day, read once at start-up from the user's locale.
struct TimeFormatSettings {
    std::string timeSeparator = ":";
    std::string amDesignator = "AM";
    std::string pmDesignator = "PM";
    bool twelveHour = true;       // 12-hour clock followed by " " and a designator
    bool leadingZeroHour = false; // "09" rather than "9"
    bool showSeconds = true;      // the long style ends in ":ss"
};

// The settings TimeToStr and StrToTime use when none are passed.
const TimeFormatSettings& timeFormatSettings();
void setTimeFormatSettings(const TimeFormatSettings& settings);

// Installs other settings for its lifetime and puts the previous ones back on destruction.
class TimeFormatOverride {
public:
    explicit TimeFormatOverride(const TimeFormatSettings& settings);
    ~TimeFormatOverride();
    TimeFormatOverride(const TimeFormatOverride&) = delete;
    TimeFormatOverride& operator=(const TimeFormatOverride&) = delete;

private:
    TimeFormatSettings m_previous;
};

// The time of day of the value in the long time style, e.g. "9:05:07 PM" or "21:05:07".
std::string TimeToStr(TDateTime value);
std::string TimeToStr(TDateTime value, const TimeFormatSettings& settings);

// A time text in the system's style to a time of day; EConvertError "'%s' is not a valid time".
TDateTime StrToTime(const std::string& text);
TDateTime StrToTime(const std::string& text, const TimeFormatSettings& settings);

} // namespace quelton
