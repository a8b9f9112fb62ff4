// Tests of reading the time style from a locale: the core renders times as the locale shows them.
#include "platform/application/SystemTimeFormat.h"

#include "core/DateTime.h"
#include "core/TimeFormat.h"
#include "platform/base/TextConversion.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <string>

namespace quelton {
namespace {

TEST(TimeFormatFromLocale, ReadsSeparatorClockLeadingZeroAndDesignators)
{
    const struct {
        const char* locale;
        const char* separator;
        bool twelveHour;
        bool leadingZeroHour;
        const char* am;
        const char* pm;
        const char* evening; // 21:05:07
        const char* morning; // 09:05:07
    } cases[] = {
        {"en_US", ":", true, false, "AM", "PM", "9:05:07 PM", "9:05:07 AM"},
        {"de_DE", ":", false, true, "AM", "PM", "21:05:07", "09:05:07"},
        {"fi_FI", ".", false, false, "ap.", "ip.", "21.05.07", "9.05.07"},
        // The format's "AP" shows the designators in capitals whatever the locale's own case.
        {"en_AU", ":", true, false, "AM", "PM", "9:05:07 PM", "9:05:07 AM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const TimeFormatSettings settings = timeFormatFromLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(settings.timeSeparator, c.separator);
        EXPECT_EQ(settings.twelveHour, c.twelveHour);
        EXPECT_EQ(settings.leadingZeroHour, c.leadingZeroHour);
        EXPECT_TRUE(settings.showSeconds);
        EXPECT_EQ(settings.amDesignator, c.am);
        EXPECT_EQ(settings.pmDesignator, c.pm);
        EXPECT_EQ(TimeToStr(EncodeTime(21, 5, 7, 0), settings), c.evening);
        EXPECT_EQ(TimeToStr(EncodeTime(9, 5, 7, 0), settings), c.morning);
    }
}

// What the locale itself shows for the long time format, without its time-zone part.
std::string localeShows(const QLocale& locale, const QTime& time)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b\\s*")));
    return toBytes(locale.toString(time, format.trimmed()));
}

TEST(TimeFormatFromLocale, CoreRendersEveryHourAsTheLocaleDoes)
{
    for (const char* name : {"en_US", "de_DE", "en_GB", "fi_FI", "da_DK", "en_AU", "hi_IN"}) {
        const QLocale locale(QString::fromLatin1(name));
        const TimeFormatSettings settings = timeFormatFromLocale(locale);
        for (int hour = 0; hour < 24; ++hour) {
            const QTime time(hour, 7, 59);
            SCOPED_TRACE(std::string(name) + " " + time.toString().toStdString());
            EXPECT_EQ(TimeToStr(EncodeTime(hour, 7, 59, 0), settings), localeShows(locale, time));
        }
    }
}

TEST(TimeFormatFromLocale, QuotedTextAndLettersAreNoSeparator)
{
    // "HH 'h' mm 'min' ss 's'" and "H時mm分ss秒": nothing but letters and spaces follows the hour.
    for (const char* name : {"fr_CA", "ja_JP"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(timeFormatFromLocale(QLocale(QString::fromLatin1(name))).timeSeparator, ":");
    }
}

} // namespace
} // namespace quelton
