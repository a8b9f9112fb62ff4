// Number and text helpers: decimal conversion both ways, the digit test, trimming, ASCII case
// mapping and two-digit numbers.
#include "core/StringUtils.h"

#include "core/Errors.h"

#include <cstdint>
#include <limits>

namespace quelton {

// Converts between integers and decimal text, trims text and maps ASCII case, all without shared
// state. The string forms of UpperCase and LowerCase run the char forms over each byte, and
// TwoDigits builds on IntToStr. StrToInt throws for text it cannot convert.
std::string IntToStr(long long value)
{
    return std::to_string(value);
}

int StrToInt(const std::string& text)
{
    const auto fail = [&text]() { return EConvertError("'" + text + "' is not a valid integer value"); };
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Catches the empty text as well as a lone "+" or "-".
    if (pos == text.size())
        throw fail();
    // One past the largest magnitude: enough to tell an overflow without overflowing ourselves.
    constexpr std::int64_t limit = static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 2;
    std::int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9')
            throw fail();
        // Growth stops at the limit, so the magnitude stays below 10 * limit and fits 64 bits,
        // while the loop still checks the remaining characters for non-digits.
        if (magnitude < limit)
            magnitude = magnitude * 10 + (c - '0');
    }
    // The sign is applied before the range test because the negative range is one longer:
    // "-2147483648" passes, "2147483648" fails.
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw fail();
    return static_cast<int>(value);
}

bool IsDigitText(const std::string& text)
{
    return text.size() == 1 && text[0] >= '0' && text[0] <= '9';
}

std::string Trim(const std::string& text)
{
    // Without the cast, bytes from 128 up would be negative where char is signed and count as
    // blank, cutting into UTF-8 letters.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

char UpperCase(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

char LowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string UpperCase(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = UpperCase(c);
    return result;
}

std::string LowerCase(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = LowerCase(c);
    return result;
}

std::string TwoDigits(int value)
{
    // Negative values get no padding: 7 gives "07", -7 gives "-7".
    return value >= 0 && value < 10 ? "0" + IntToStr(value) : IntToStr(value);
}

} // namespace quelton
