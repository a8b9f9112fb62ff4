// Reads the user's long time style from a locale into the core's time-format settings.
#include "platform/application/SystemTimeFormat.h"

#include "platform/base/TextConversion.h"

#include <QChar>
#include <QLocale>
#include <QString>

#include <vector>

namespace quelton {

namespace {

struct FormatChar {
    QChar ch;
    bool literal; // quoted text, shown as it is
};

// Splits a Qt time format into pattern characters and quoted literal text ('' is one quote).
std::vector<FormatChar> scanFormat(const QString& format)
{
    std::vector<FormatChar> chars;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == QLatin1Char('\'')) {
            if (i + 1 < format.size() && format.at(i + 1) == QLatin1Char('\'')) {
                chars.push_back({ch, true});
                ++i;
            } else {
                quoted = !quoted;
            }
            continue;
        }
        chars.push_back({ch, quoted});
    }
    return chars;
}

} // namespace

TimeFormatSettings timeFormatFromLocale(const QLocale& locale)
{
    const std::vector<FormatChar> chars = scanFormat(locale.timeFormat(QLocale::LongFormat));

    // Where the format shows no separator after the hour, the settings' own ":" stays.
    TimeFormatSettings settings;

    QChar hourChar;
    std::size_t hourEnd = chars.size();
    for (std::size_t i = 0; i < chars.size(); ++i) {
        if (chars[i].literal || (chars[i].ch != QLatin1Char('h') && chars[i].ch != QLatin1Char('H')))
            continue;
        hourChar = chars[i].ch;
        hourEnd = i;
        while (hourEnd < chars.size() && !chars[hourEnd].literal && chars[hourEnd].ch == hourChar)
            ++hourEnd;
        settings.leadingZeroHour = hourEnd - i >= 2;
        break;
    }
    for (std::size_t i = hourEnd; i < chars.size(); ++i) {
        const QChar ch = chars[i].ch;
        if (!ch.isLetter() && !ch.isSpace()) {
            settings.timeSeparator = toBytes(QString(ch));
            break;
        }
    }

    // Time-zone ("t") and other tokens play no part in the time of day.
    QChar amPmChar;
    bool seconds = false;
    for (const FormatChar& formatChar : chars) {
        if (formatChar.literal)
            continue;
        if (amPmChar.isNull() && (formatChar.ch == QLatin1Char('A') || formatChar.ch == QLatin1Char('a')))
            amPmChar = formatChar.ch;
        if (formatChar.ch == QLatin1Char('s'))
            seconds = true;
    }
    settings.showSeconds = seconds;
    // "H" stays a 24-hour clock even beside an AM/PM marker.
    settings.twelveHour = !amPmChar.isNull() && hourChar == QLatin1Char('h');

    QString am = locale.amText();
    QString pm = locale.pmText();
    if (amPmChar == QLatin1Char('A')) {
        am = am.toUpper();
        pm = pm.toUpper();
    } else if (amPmChar == QLatin1Char('a')) {
        am = am.toLower();
        pm = pm.toLower();
    }
    settings.amDesignator = toBytes(am);
    settings.pmDesignator = toBytes(pm);
    return settings;
}

} // namespace quelton
