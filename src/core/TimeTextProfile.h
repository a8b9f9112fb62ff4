// The system's time text style, learnt once from a sample, and alarm texts composed in it.
#pragma once

#include <cstdint>
#include <string>

namespace quelton {

// What follows the minutes in the system's time texts; the values are the codes 0, 1 and 2.
enum class SuffixKind : std::uint8_t {
    None = 0,      // a 24-hour clock, or a 12-hour clock with empty designators
    OneLetter = 1, // "A" or "P"
    TwoLetter = 2, // "AM" or "PM", or any designator of two or more characters
};

struct TimeTextProfile {
    std::string TimeSep; // empty or the one character between hours and minutes
    // Qualified: the member takes the type's name within the struct.
    quelton::SuffixKind SuffixKind = quelton::SuffixKind::None;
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
