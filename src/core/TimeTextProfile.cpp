// Learns the system's time text style from one sample and writes alarm times in that style,
// so that StrToTime reads them back.
#include "core/TimeTextProfile.h"

#include "core/StringUtils.h"

#include <cstddef>

namespace quelton {

namespace {

// The one-character text at a 1-based position. Positions outside the text give the empty
// text, which the digit test rejects like any other non-digit.
std::string CharAt(const std::string& text, std::size_t position)
{
    if (position < 1 || position > text.size())
        return {};
    return text.substr(position - 1, 1);
}

} // namespace

std::string StripSpaces(const std::string& text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c != ' ')
            result += c;
    }
    return result;
}

TimeTextProfile DetectTimeTextProfile(const std::string& sample)
{
    const std::string s = StripSpaces(sample);

    // The first character is the hour's and is never the separator, even when it is not a
    // digit. The search stops at the first position past the end at the latest.
    std::size_t i = 2;
    std::string taken;
    do {
        taken = CharAt(s, i);
        ++i;
    } while (IsDigitText(taken));

    TimeTextProfile profile;
    profile.TimeSep = taken;

    // The last two characters; a one-character sample is that character in both places, so a
    // single digit reads as digits only, like any longer run of digits.
    const std::size_t n = s.size();
    const bool d1 = IsDigitText(CharAt(s, n >= 2 ? n - 1 : n));
    const bool d2 = IsDigitText(CharAt(s, n));
    if (!d1)
        profile.SuffixKind = SuffixKind::TwoLetter;
    else if (!d2)
        profile.SuffixKind = SuffixKind::OneLetter;
    else
        profile.SuffixKind = SuffixKind::None;
    return profile;
}

std::string ComposeAlarmTimeText(const TimeTextProfile& profile, const std::string& hourText,
                                 const std::string& minuteText, const std::string& ampmText)
{
    // Converted for every kind, so a bad hour is reported the same way whatever the style.
    int hour = StrToInt(hourText);
    std::string hourPart = hourText;
    std::string suffix = ampmText;

    switch (profile.SuffixKind) {
    case SuffixKind::None:
        // A 24-hour style has no designator: fold AM/PM into the hour.
        if (ampmText == "PM") {
            if (hour < 12)
                hour += 12;
        } else if (hour == 12) {
            hour = 0;
        }
        hourPart = IntToStr(hour);
        suffix.clear();
        break;
    case SuffixKind::OneLetter:
        suffix = ampmText.substr(0, 1);
        break;
    case SuffixKind::TwoLetter:
        break;
    }
    return hourPart + profile.TimeSep + minuteText + " " + suffix;
}

} // namespace quelton
