// Tests for learning the time text style from a sample and composing alarm times in it.
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/TimeFormat.h"
#include "core/TimeTextProfile.h"
#include "support/TimeStyles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quelton {
namespace {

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
        std::uint8_t suffixKind;
    } cases[] = {
        {"9:05:07 PM", ":", 2},
        {"09:05:07 AM", ":", 2},
        {"21:05:07", ":", 0},
        {"21.05.07", ".", 0},
        {"9:05:07 p", ":", 1},
        {"9:05:07 a.m.", ":", 2},
        // The first character is never taken as the separator.
        {".5:05:07", ":", 0},
        // Spaces do not count as characters at all.
        {" 9 : 05 : 07 ", ":", 0},
        // A non-digit next to last gives kind 2 whatever the last character is.
        {"21:05 h7", ":", 2},
        // Digits only: the search runs off the end and finds no separator.
        {"210507", "", 0},
        {"75", "", 0},
        {"7:", ":", 1},
        // Texts too short for the search or the suffix test: what lies outside is a non-digit.
        {"", "", 2},
        {"   ", "", 2},
        {"7", "", 2},
        {":", "", 2},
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
        {{":", 0}, "07", "30", "PM", "19:30 "},
        {{":", 0}, "07", "30", "AM", "7:30 "},
        {{":", 0}, "12", "05", "PM", "12:05 "},
        {{":", 0}, "12", "05", "AM", "0:05 "},
        {{":", 0}, "01", "00", "PM", "13:00 "},
        {{":", 0}, "11", "59", "PM", "23:59 "},
        {{":", 0}, "10", "00", "AM", "10:00 "},
        // Only "PM" exactly moves the hour into the afternoon.
        {{":", 0}, "07", "30", "pm", "7:30 "},
        {{".", 0}, "09", "15", "AM", "9.15 "},
        {{":", 1}, "07", "30", "PM", "07:30 P"},
        {{":", 1}, "12", "05", "AM", "12:05 A"},
        {{":", 2}, "07", "30", "PM", "07:30 PM"},
        {{":", 2}, "12", "05", "AM", "12:05 AM"},
        {{"", 0}, "07", "30", "PM", "1930 "},
        {{"", 1}, "07", "30", "AM", "0730 A"},
        {{"", 2}, "07", "30", "PM", "0730 PM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.profile.SuffixKind) + ", separator \"" +
                     c.profile.TimeSep + "\", " + c.hour + " " + c.minute + " " + c.ampm);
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
    for (const std::uint8_t kind : {0, 1, 2}) {
        for (const auto& h : hours) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", hour \"" + h.hour + "\"");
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
        std::uint8_t suffixKind;
    } styles[] = {
        {"en_US-like", testing::englishUs(), ":", 2},
        {"de_DE-like", testing::german(), ":", 0},
        {"one-letter designators", {":", "a", "p", true, true, true}, ":", 1},
        {"period, 24-hour", {".", "", "", false, false, true}, ".", 0},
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
