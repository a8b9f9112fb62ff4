// The system's time text style, learnt once from a sample, and alarm texts composed in it.
#pragma once

#include <cstdint>
#include <string>

namespace quelton {

struct TimeTextProfile {
    std::string TimeSep;         // empty or the one character between hours and minutes
    std::uint8_t SuffixKind = 0; // 0 none, 1 one-letter, 2 two-letter AM/PM suffix
};

// The text without its space characters (code 32 only).
std::string StripSpaces(const std::string& text);

// Learns separator and suffix kind from a time text such as TimeToStr(Now()).
TimeTextProfile DetectTimeTextProfile(const std::string& sample);

// The alarm time "hh" + TimeSep + "mm" + " " + suffix in the profile's style, for StrToTime.
// hourText is "01".."12" (or "00"), minuteText "00".."59", ampmText "AM" or "PM".
// EConvertError when hourText is not a decimal number.
std::string ComposeAlarmTimeText(const TimeTextProfile& profile, const std::string& hourText,
                                 const std::string& minuteText, const std::string& ampmText);

} // namespace quelton
