// Tests for time texts: TimeToStr in several user styles and StrToTime's accepting and rejecting.
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/TimeFormat.h"
#include "support/TimeStyles.h"

#include <gtest/gtest.h>

#include <string>

namespace quelton {
namespace {

using testing::englishUs;
using testing::german;

// Checks TimeToStr and StrToTime against several time styles, each held in a TimeFormatSettings
// value. Tables pair a style with a time and a text, in one direction for writing and in the other
// for reading, and a last test joins both by reading back what was written. Most calls pass the
// style directly; a few leave it out and so depend on the installed settings, which
// TimeFormatOverride replaces until its scope ends. The small functions here build styles that
// differ in separator, designators, and 12-hour or 24-hour clock.
TimeFormatSettings germanTwelveHour()
{
    return {":", "vorm.", "nachm.", true, false, true};
}

// Single-letter designators reach the rule that a lone "a" or "p" counts as a marker only when the
// style's own designators are that short.
TimeFormatSettings oneLetter()
{
    return {":", "a", "p", true, false, true};
}

TimeFormatSettings finnish()
{
    // The designators are filled in although the clock is 24-hour, so the expected "21.05.07" also
    // shows that TimeToStr leaves them out in that case.
    return {".", "ap.", "ip.", false, false, true};
}

// Builds the expected value with EncodeTime and no milliseconds, so the tables can name a time by
// its fields: at(19, 30) is 19:30:00.
TDateTime at(int hour, int minute, int second = 0)
{
    return EncodeTime(hour, minute, second, 0);
}

struct FormatCase {
    // Used only in the trace message; the outcome depends on settings and value alone.
    const char* style;
    TimeFormatSettings settings;
    TDateTime value;
    const char* expected;
};

TEST(TimeToStr, WritesTheTimeOfDayInTheGivenStyle)
{
    // Each variant copies a base style and changes one aspect, so a failing row points at that
    // setting.
    TimeFormatSettings usLeadingZero = englishUs();
    usLeadingZero.leadingZeroHour = true;
    TimeFormatSettings usNoSeconds = englishUs();
    usNoSeconds.showSeconds = false;
    TimeFormatSettings germanNoLeadingZero = german();
    germanNoLeadingZero.leadingZeroHour = false;
    // Still a 12-hour style: 21:05:07 must become "9:05:07", with no blank left at the end where
    // the designator would have stood.
    TimeFormatSettings twelveHourNoDesignators = englishUs();
    twelveHourNoDesignators.amDesignator.clear();
    twelveHourNoDesignators.pmDesignator.clear();

    // The 12-hour rows sit around the two places where the hour is not simply reduced by 12: hour
    // 0 is written as 12 AM and hour 12 stays 12 PM, while 13 becomes 1 PM. The last row adds
    // whole days to the time, which must not show in the text.
    const FormatCase cases[] = {
        {"en_US", englishUs(), at(0, 0), "12:00:00 AM"},
        {"en_US", englishUs(), at(0, 59, 59), "12:59:59 AM"},
        {"en_US", englishUs(), at(9, 5, 7), "9:05:07 AM"},
        {"en_US", englishUs(), at(11, 59, 59), "11:59:59 AM"},
        {"en_US", englishUs(), at(12, 0), "12:00:00 PM"},
        {"en_US", englishUs(), at(13, 0, 1), "1:00:01 PM"},
        {"en_US", englishUs(), at(21, 5, 7), "9:05:07 PM"},
        {"en_US", englishUs(), at(23, 59, 59), "11:59:59 PM"},
        {"en_US with leading zero", usLeadingZero, at(9, 5, 7), "09:05:07 AM"},
        {"en_US with leading zero", usLeadingZero, at(0, 0), "12:00:00 AM"},
        {"en_US with leading zero", usLeadingZero, at(22, 0), "10:00:00 PM"},
        {"en_US without seconds", usNoSeconds, at(21, 5, 7), "9:05 PM"},
        {"de_DE", german(), at(0, 0), "00:00:00"},
        {"de_DE", german(), at(9, 5, 7), "09:05:07"},
        {"de_DE", german(), at(12, 0), "12:00:00"},
        {"de_DE", german(), at(23, 59, 59), "23:59:59"},
        {"24-hour without leading zero", germanNoLeadingZero, at(0, 0), "0:00:00"},
        {"24-hour without leading zero", germanNoLeadingZero, at(9, 5, 7), "9:05:07"},
        {"12-hour German", germanTwelveHour(), at(19, 30), "7:30:00 nachm."},
        {"one-letter designators", oneLetter(), at(7, 30), "7:30:00 a"},
        {"one-letter designators", oneLetter(), at(19, 30), "7:30:00 p"},
        {"period separator", finnish(), at(21, 5, 7), "21.05.07"},
        {"12-hour with empty designators", twelveHourNoDesignators, at(21, 5, 7), "9:05:07"},
        {"date part ignored", englishUs(), EncodeDate(2026, 12, 18) + at(14, 2, 3), "2:02:03 PM"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.style) + " -> " + c.expected);
        EXPECT_EQ(TimeToStr(c.value, c.settings), c.expected);
    }
}

TEST(TimeToStr, UsesTheInstalledSettingsUntilTheOverrideEnds)
{
    // The settings in force at the start depend on the surroundings, so the test records them and
    // compares with them later instead of expecting a fixed style.
    const TimeFormatSettings before = timeFormatSettings();
    const std::string beforeText = TimeToStr(at(21, 5, 7));
    {
        TimeFormatOverride override(german());
        EXPECT_EQ(TimeToStr(at(21, 5, 7)), "21:05:07");
        {
            TimeFormatOverride inner(englishUs());
            EXPECT_EQ(TimeToStr(at(21, 5, 7)), "9:05:07 PM");
        }
        // The end of the inner scope must bring back the German style, the one in force when the
        // inner override began, and not the settings from the start of the test.
        EXPECT_EQ(TimeToStr(at(21, 5, 7)), "21:05:07");
    }
    EXPECT_EQ(TimeToStr(at(21, 5, 7)), beforeText);
    EXPECT_EQ(timeFormatSettings().amDesignator, before.amDesignator);
    EXPECT_EQ(timeFormatSettings().twelveHour, before.twelveHour);
}

struct ParseCase {
    const char* text;
    TimeFormatSettings settings;
    TDateTime expected;
};

TEST(StrToTime, AcceptsTextsInTheSystemStyle)
{
    // With a marker, 12 is the special hour: "12:05 AM" gives 0:05 and "12:05 PM" stays 12:05,
    // while other PM hours gain 12, so 7:30 becomes 19:30. Missing minutes and seconds count as
    // zero, as in "7" and "7 PM".
    const ParseCase cases[] = {
        // 24-hour texts, as composed without a suffix (note the trailing space).
        {"19:30 ", german(), at(19, 30)},
        {"0:05 ", german(), at(0, 5)},
        {"23:59", german(), at(23, 59)},
        {"23:59:59", german(), at(23, 59, 59)},
        {"7", german(), at(7, 0)},
        {"007:030:005", german(), at(7, 30, 5)},
        {"  7 :  30 : 05   ", german(), at(7, 30, 5)},
        {"21.05.07", finnish(), at(21, 5, 7)},
        // Markers against the designators and the literals, case aside.
        {"07:30 PM", englishUs(), at(19, 30)},
        {"07:30 pm", englishUs(), at(19, 30)},
        {"07:30 aM", englishUs(), at(7, 30)},
        {"07:30PM", englishUs(), at(19, 30)},
        {"7 PM", englishUs(), at(19, 0)},
        {"12:05 AM", englishUs(), at(0, 5)},
        {"12:05 PM", englishUs(), at(12, 5)},
        {"12 AM", englishUs(), at(0, 0)},
        {"1:00 AM", englishUs(), at(1, 0)},
        {"11:59:59 PM", englishUs(), at(23, 59, 59)},
        {"07:30 nachm.", germanTwelveHour(), at(19, 30)},
        {"07:30 VORM.", germanTwelveHour(), at(7, 30)},
        {"07:30 PM", germanTwelveHour(), at(19, 30)},
        {"07:30 am", germanTwelveHour(), at(7, 30)},
        {"07:30 P", oneLetter(), at(19, 30)},
        {"07:30 a", oneLetter(), at(7, 30)},
        // A one-letter designator that begins the literal does not stand in its way.
        {"07:30 PM", oneLetter(), at(19, 30)},
        {"07:30 am", oneLetter(), at(7, 30)},
        // The literals work even where the system writes no marker at all.
        {"07:30 PM", german(), at(19, 30)},
        {"12:05 am", german(), at(0, 5)},
        {"07:30 PM   ", englishUs(), at(19, 30)},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // Compared with == and no tolerance, so StrToTime must give exactly the value that
        // EncodeTime gives for the same fields.
        EXPECT_EQ(StrToTime(c.text, c.settings), c.expected);
    }
}

struct RejectCase {
    const char* text;
    TimeFormatSettings settings;
};

TEST(StrToTime, RejectsTextsOutsideTheSystemStyle)
{
    // The wrap-round rows are built on 2 to the power of 32, which is 4294967296: 4294967303 is 7
    // more and 4294967326 is 30 more, so a 32-bit field that overflowed would read them as a valid
    // hour 7 or minute 30.
    const RejectCase cases[] = {
        {"", englishUs()},
        {"   ", englishUs()},
        {":30", englishUs()},
        {"PM", englishUs()},
        {"7:", german()},
        {"7: ", german()},
        {"7:30:", german()},
        {"7:30 :", german()},
        {"7::30", german()},
        {"7:30:05:01", german()},
        {"7.30", german()},
        {"7:30", finnish()},
        {"24:00", german()},
        {"23:60", german()},
        {"23:59:60", german()},
        {"-1:00", german()},
        {"+7:00", german()},
        {"7:30x", german()},
        {"7:30 PM x", englishUs()},
        {"7:30 PMPM", englishUs()},
        {"7:30\t", german()},
        {"x7:30", german()},
        {"PM 7:30", englishUs()},
        // With a marker the hour runs from 1 to 12.
        {"13:00 PM", englishUs()},
        {"0:30 AM", englishUs()},
        {"00:30 PM", englishUs()},
        // A one-letter marker matches only one-letter designators.
        {"07:30 P", englishUs()},
        {"07:30 A", germanTwelveHour()},
        {"07:30 P", german()},
        // A designator compares with as many characters as it has.
        {"07:30 nachm", germanTwelveHour()},
        // Digit runs too long for any field must not wrap round into a valid one.
        {"4294967303:00", german()},
        {"7:4294967326", german()},
        {"99999999999999999999999", german()},
        // Without a separator hour and minute run together.
        {"730 ", german()},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        // Requires EConvertError itself; an exception of an unrelated type fails the row just as a
        // normal return does.
        EXPECT_THROW(StrToTime(c.text, c.settings), EConvertError);
    }
}

TEST(StrToTime, RunsHourAndMinuteTogetherWithoutASeparator)
{
    // With an empty separator a lone hour can still be read, but "730" counts as one number, far
    // above 23, and a space between the numbers does not take the separator's place.
    TimeFormatSettings noSeparator = german();
    noSeparator.timeSeparator.clear();
    EXPECT_EQ(StrToTime("7", noSeparator), at(7, 0));
    EXPECT_THROW(StrToTime("730 ", noSeparator), EConvertError);
    EXPECT_THROW(StrToTime("7 30", noSeparator), EConvertError);
}

TEST(StrToTime, ReportsTheWholeTextInTheMessage)
{
    // The texts fail for different reasons: nothing to read, an unknown marker, an hour out of
    // range and trailing text. The padded one shows that the message quotes the spaces too, not a
    // trimmed copy.
    const std::string texts[] = {"", "07:30 P", "  24:00  ", "7:30 PM x"};
    for (const std::string& text : texts) {
        SCOPED_TRACE("'" + text + "'");
        try {
            StrToTime(text, englishUs());
            ADD_FAILURE() << "no error raised";
        } catch (const EConvertError& error) {
            EXPECT_STREQ(error.what(), ("'" + text + "' is not a valid time").c_str());
        }
    }
}

TEST(StrToTime, UsesTheInstalledSettings)
{
    TimeFormatOverride override(oneLetter());
    EXPECT_EQ(StrToTime("07:30 p"), at(19, 30));
    {
        TimeFormatOverride us(englishUs());
        // The same text is refused here because the US designators have two letters, which shows
        // that the call without settings looks them up each time.
        EXPECT_THROW(StrToTime("07:30 p"), EConvertError);
    }
    EXPECT_EQ(StrToTime("07:30 p"), at(19, 30));
}

TEST(StrToTime, ReadsBackEveryMinuteThatTimeToStrWrites)
{
    // Adds the padded hour to the round trip, so both "9:05:07 AM" and "09:05:07 AM" are read
    // back.
    TimeFormatSettings usLeadingZero = englishUs();
    usLeadingZero.leadingZeroHour = true;
    const TimeFormatSettings styles[] = {englishUs(), usLeadingZero, german(), germanTwelveHour(),
                                         oneLetter(), finnish()};
    for (const TimeFormatSettings& style : styles) {
        SCOPED_TRACE(TimeToStr(at(21, 5, 7), style));
        // Since 7 and 60 share no factor, any 60 minutes in a row give all the seconds from 0 to
        // 59; minute 61 of the day, for example, becomes 1:01:07. ASSERT_EQ leaves the test at the
        // first mismatch, so one fault does not produce up to 1440 messages for a style.
        for (int minuteOfDay = 0; minuteOfDay < 24 * 60; ++minuteOfDay) {
            // The seconds vary with the minute so that every seconds value is read back too.
            const TDateTime value = at(minuteOfDay / 60, minuteOfDay % 60, minuteOfDay * 7 % 60);
            ASSERT_EQ(StrToTime(TimeToStr(value, style), style), value) << TimeToStr(value, style);
        }
    }
}

} // namespace
} // namespace quelton
