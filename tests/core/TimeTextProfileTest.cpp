// Tests for learning the time text style from a sample and composing alarm times in it.
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/TimeFormat.h"
#include "core/TimeTextProfile.h"
#include "support/TimeStyles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace quelton {

// Found by argument-dependent lookup, so it must sit in the type's own namespace.
void PrintTo(SuffixKind kind, std::ostream* out)
{
    *out << "kind " << static_cast<int>(kind);
}

namespace {

constexpr auto None = SuffixKind::None;
constexpr auto OneLetter = SuffixKind::OneLetter;
constexpr auto TwoLetter = SuffixKind::TwoLetter;

TEST(StripSpaces, RemovesOnlyCode32)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"9:05:07 PM", "9:05:07PM"},
        {" a  b ", "ab"},
        {"a\tb", "a\tb"},
        {"9:05\xC2\xA0PM", "9:05\xC2\xA0PM"},
        {std::string("a\0 b", 4), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(StripSpaces(c.text), c.expected);
    }
}

TEST(DetectTimeTextProfile, LearnsSeparatorAndSuffixKind)
{
    const struct {
        std::string sample;
        std::string timeSep;
        SuffixKind suffixKind;
    } cases[] = {
        {"9:05:07 PM", ":", TwoLetter},
        {"09:05:07 AM", ":", TwoLetter},
        {"21:05:07", ":", None},
        {"21.05.07", ".", None},
        {"9:05:07 p", ":", OneLetter},
        {"9:05:07 a.m.", ":", TwoLetter},
        // The first character is never taken as the separator.
        {".5:05:07", ":", None},
        // Spaces do not count as characters at all.
        {" 9 : 05 : 07 ", ":", None},
        // A non-digit next to last gives kind 2 whatever the last character is.
        {"21:05 h7", ":", TwoLetter},
        // Digits only, a single digit included: the search runs off the end and finds no
        // separator, and there is no suffix.
        {"210507", "", None},
        {"75", "", None},
        {"1", "", None},
        {" 7 ", "", None},
        {"7:", ":", OneLetter},
        // No digit at all: what lies outside the text is a non-digit.
        {"", "", TwoLetter},
        {"   ", "", TwoLetter},
        {":", "", TwoLetter},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("sample \"" + c.sample + "\"");
        const TimeTextProfile profile = DetectTimeTextProfile(c.sample);
        EXPECT_EQ(profile.TimeSep, c.timeSep);
        EXPECT_EQ(profile.SuffixKind, c.suffixKind);
    }
}

TEST(ComposeAlarmTimeText, WritesTheTimeInTheProfilesStyle)
{
    const struct {
        TimeTextProfile profile;
        std::string hour;
        std::string minute;
        std::string ampm;
        std::string expected;
    } cases[] = {
        {{":", None}, "07", "30", "PM", "19:30 "},
        {{":", None}, "07", "30", "AM", "7:30 "},
        {{":", None}, "12", "05", "PM", "12:05 "},
        {{":", None}, "12", "05", "AM", "0:05 "},
        {{":", None}, "01", "00", "PM", "13:00 "},
        {{":", None}, "11", "59", "PM", "23:59 "},
        {{":", None}, "10", "00", "AM", "10:00 "},
        // Only "PM" exactly moves the hour into the afternoon.
        {{":", None}, "07", "30", "pm", "7:30 "},
        {{".", None}, "09", "15", "AM", "9.15 "},
        {{":", OneLetter}, "07", "30", "PM", "07:30 P"},
        {{":", OneLetter}, "12", "05", "AM", "12:05 A"},
        {{":", TwoLetter}, "07", "30", "PM", "07:30 PM"},
        {{":", TwoLetter}, "12", "05", "AM", "12:05 AM"},
        {{"", None}, "07", "30", "PM", "1930 "},
        {{"", OneLetter}, "07", "30", "AM", "0730 A"},
        {{"", TwoLetter}, "07", "30", "PM", "0730 PM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(static_cast<int>(c.profile.SuffixKind)) +
                     ", separator \"" + c.profile.TimeSep + "\", " + c.hour + " " + c.minute + " " +
                     c.ampm);
        EXPECT_EQ(ComposeAlarmTimeText(c.profile, c.hour, c.minute, c.ampm), c.expected);
    }
}

TEST(ComposeAlarmTimeText, RejectsANonDecimalHourInEveryKind)
{
    const struct {
        std::string hour;
        std::string message;
    } hours[] = {
        {"ab", "'ab' is not a valid integer value"},
        {"", "'' is not a valid integer value"},
        {"7x", "'7x' is not a valid integer value"},
    };
    for (const SuffixKind kind : {None, OneLetter, TwoLetter}) {
        for (const auto& h : hours) {
            SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + ", hour \"" + h.hour +
                         "\"");
            try {
                ComposeAlarmTimeText({":", kind}, h.hour, "30", "PM");
                ADD_FAILURE() << "no EConvertError";
            } catch (const EConvertError& e) {
                EXPECT_STREQ(e.what(), h.message.c_str());
            }
        }
    }
}

// What start-up does: learn the style from the current time as the system writes it, then
// every alarm the panel can hold must convert back to the hour and minute it shows.
TEST(ComposeAlarmTimeText, RoundTripsThroughStrToTimeForSystemStyles)
{
    const struct {
        const char* name;
        TimeFormatSettings settings;
        std::string timeSep;
        SuffixKind suffixKind;
    } styles[] = {
        {"en_US-like", testing::englishUs(), ":", TwoLetter},
        {"de_DE-like", testing::german(), ":", None},
        {"one-letter designators", {":", "a", "p", true, true, true}, ":", OneLetter},
        {"period, 24-hour", {".", "", "", false, false, true}, ".", None},
    };
    const struct {
        std::string hour;
        std::string minute;
        std::string ampm;
        int hour24;
        int minute24;
    } alarms[] = {
        {"12", "31", "PM", 12, 31}, {"12", "05", "AM", 0, 5},  {"07", "30", "PM", 19, 30},
        {"07", "30", "AM", 7, 30},  {"01", "00", "AM", 1, 0},  {"11", "59", "PM", 23, 59},
    };
    for (const auto& style : styles) {
        SCOPED_TRACE(style.name);
        const TimeFormatOverride format(style.settings);
        const TimeTextProfile profile = DetectTimeTextProfile(TimeToStr(EncodeTime(21, 5, 7, 0)));
        EXPECT_EQ(profile.TimeSep, style.timeSep);
        EXPECT_EQ(profile.SuffixKind, style.suffixKind);
        for (const auto& a : alarms) {
            SCOPED_TRACE(a.hour + " " + a.minute + " " + a.ampm);
            const std::string text = ComposeAlarmTimeText(profile, a.hour, a.minute, a.ampm);
            std::uint16_t hour = 99;
            std::uint16_t minute = 99;
            std::uint16_t second = 99;
            std::uint16_t msec = 999;
            DecodeTime(StrToTime(text), hour, minute, second, msec);
            EXPECT_EQ(hour, a.hour24) << "text \"" << text << "\"";
            EXPECT_EQ(minute, a.minute24) << "text \"" << text << "\"";
            EXPECT_EQ(second, 0);
            EXPECT_EQ(msec, 0);
        }
    }
}

} // namespace
} // namespace quelton
