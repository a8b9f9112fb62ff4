// Time texts in the user's style: the program-wide settings, TimeToStr and StrToTime.
#include "core/TimeFormat.h"

#include "core/Errors.h"
#include "core/StringUtils.h"

#include <cstdint>
#include <string>
#include <utility>

namespace quelton {

namespace {

const std::string AmLiteral = "AM";
const std::string PmLiteral = "PM";

TimeFormatSettings& globalSettings()
{
    static TimeFormatSettings settings;
    return settings;
}

// Reads a time text element by element; every read skips the spaces before the element.
class TimeTextReader {
public:
    explicit TimeTextReader(const std::string& text) : m_text(text) {}

    // A run of decimal digits. Runs too long for any valid field saturate instead of overflowing.
    bool readNumber(int& value)
    {
        skipSpaces();
        const std::size_t start = m_pos;
        long long number = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            if (number < 1000)
                number = number * 10 + (m_text[m_pos] - '0');
            ++m_pos;
        }
        value = static_cast<int>(number);
        return m_pos > start;
    }

    // Consumes the candidate when the text goes on with it, case aside; an empty one never matches.
    bool readText(const std::string& candidate)
    {
        skipSpaces();
        if (candidate.empty() || m_text.size() - m_pos < candidate.size())
            return false;
        for (std::size_t i = 0; i < candidate.size(); ++i) {
            if (LowerCase(m_text[m_pos + i]) != LowerCase(candidate[i]))
                return false;
        }
        m_pos += candidate.size();
        return true;
    }

    std::size_t position() const { return m_pos; }
    void rewind(std::size_t position) { m_pos = position; }

    bool atEnd()
    {
        skipSpaces();
        return m_pos == m_text.size();
    }

private:
    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
};

// The hour offset of the marker that ends the text: 0 for AM, 12 for PM, -1 for none.
// A candidate counts only when nothing but spaces follows it, so a one-letter designator
// such as "p" does not hide the literal "PM" in "07:30 PM".
int readMarker(TimeTextReader& reader, const TimeFormatSettings& settings)
{
    const struct {
        const std::string& text;
        int offset;
    } candidates[] = {{settings.amDesignator, 0}, {AmLiteral, 0}, {settings.pmDesignator, 12},
                      {PmLiteral, 12}};
    for (const auto& candidate : candidates) {
        const std::size_t start = reader.position();
        if (reader.readText(candidate.text) && reader.atEnd())
            return candidate.offset;
        reader.rewind(start);
    }
    return -1;
}

bool tryStrToTime(const std::string& text, const TimeFormatSettings& settings, TDateTime& value)
{
    TimeTextReader reader(text);
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!reader.readNumber(hour))
        return false;
    if (reader.readText(settings.timeSeparator)) {
        if (!reader.readNumber(minute))
            return false;
        if (reader.readText(settings.timeSeparator) && !reader.readNumber(second))
            return false;
    }
    const int offset = readMarker(reader, settings);
    if (offset >= 0) {
        if (hour < 1 || hour > 12)
            return false;
        hour = (hour == 12 ? 0 : hour) + offset;
    }
    if (!reader.atEnd() || hour > 23 || minute > 59 || second > 59)
        return false;
    value = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0) / MSecsPerDay;
    return true;
}

} // namespace

const TimeFormatSettings& timeFormatSettings()
{
    return globalSettings();
}

void setTimeFormatSettings(const TimeFormatSettings& settings)
{
    globalSettings() = settings;
}

TimeFormatOverride::TimeFormatOverride(const TimeFormatSettings& settings)
    : m_previous(globalSettings())
{
    globalSettings() = settings;
}

TimeFormatOverride::~TimeFormatOverride()
{
    globalSettings() = std::move(m_previous); // moving cannot throw inside the destructor
}

std::string TimeToStr(TDateTime value)
{
    return TimeToStr(value, timeFormatSettings());
}

std::string TimeToStr(TDateTime value, const TimeFormatSettings& settings)
{
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t msec = 0;
    DecodeTime(value, hour, minute, second, msec);

    int shownHour = hour;
    if (settings.twelveHour) {
        shownHour = hour % 12;
        if (shownHour == 0)
            shownHour = 12;
    }
    std::string result = settings.leadingZeroHour ? TwoDigits(shownHour) : std::to_string(shownHour);
    result += settings.timeSeparator + TwoDigits(minute);
    if (settings.showSeconds)
        result += settings.timeSeparator + TwoDigits(second);
    if (settings.twelveHour) {
        const std::string& designator = hour < 12 ? settings.amDesignator : settings.pmDesignator;
        // An empty designator would leave a dangling space on the display.
        if (!designator.empty())
            result += " " + designator;
    }
    return result;
}

TDateTime StrToTime(const std::string& text)
{
    return StrToTime(text, timeFormatSettings());
}

TDateTime StrToTime(const std::string& text, const TimeFormatSettings& settings)
{
    TDateTime value = 0;
    if (!tryStrToTime(text, settings, value))
        throw EConvertError("'" + text + "' is not a valid time");
    return value;
}

} // namespace quelton
