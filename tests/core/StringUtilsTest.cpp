// Tests for the number and text helpers: decimal conversion, the digit test, Trim and the
// case changes.
#include "core/Errors.h"
#include "core/StringUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace quelton {
namespace {

// Checks the number and text helpers against fixed tables, with the values chosen at the edges of
// each rule. Loops run through every row using non-fatal EXPECT checks, and most add the input as
// a trace, so one bad row does not hide the next. The tests share no state and can run in any
// order.
TEST(IntToStr, WritesDecimalWithoutLeadingZeros)
{
    const struct {
        long long value;
        // 2147483648 is one more than INT_MAX, so the value must pass through wider than 32 bits.
        // LLONG_MIN has no positive counterpart in long long, so negating it before writing the
        // digits would overflow.
        const char* expected;
    } cases[] = {{0, "0"}, {7, "7"}, {12, "12"}, {-42, "-42"}, {2147483648LL, "2147483648"},
                 {LLONG_MIN, "-9223372036854775808"}};
    for (const auto& c : cases)
        EXPECT_EQ(IntToStr(c.value), c.expected);
}

TEST(StrToInt, AcceptsSignedDecimalWithLeadingZeros)
{
    const struct {
        const char* text;
        int expected;
    } cases[] = {
        {"0", 0}, {"00", 0}, {"07", 7}, {"12", 12},
        {"+5", 5}, {"-12", -12}, {"-0", 0},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN}, {"0000000000002147483647", INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToInt(c.text), c.expected);
    }
}

TEST(StrToInt, RejectsAnyOtherTextWithItsMessage)
{
    // 2147483648 and -2147483649 lie one step outside the int range, and the 23-digit text does
    // not fit in 64 bits either, so overflow must be reported and not wrapped.
    const std::string texts[] = {
        "", "+", "-", " 5", "5 ", "1a", "0x10", "1.5", "--1", "+-1", "1,000",
        "2147483648", "-2147483649", "99999999999999999999999",
        "\xD9\xA3", // a digit outside 0 to 9 (Arabic-Indic three)
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE("'" + text + "'");
        try {
            StrToInt(text);
            // Reached only when StrToInt returns normally; without it a missing exception would
            // pass unnoticed.
            ADD_FAILURE() << "no error raised";
        } catch (const EConvertError& error) {
            EXPECT_STREQ(error.what(), ("'" + text + "' is not a valid integer value").c_str());
        }
    }
}

TEST(IsDigitText, IsTrueExactlyForOneDecimalDigit)
{
    for (char c = '0'; c <= '9'; ++c)
        EXPECT_TRUE(IsDigitText(std::string(1, c))) << c;
    // '/' and ':' are the character codes just before '0' and just after '9', so they catch a
    // range check that is off by one.
    const std::string others[] = {"", "/", ":", "a", " ", "00", "1 ", "-1", std::string(1, '\0'),
                                  "\xD9\xA3"};
    for (const std::string& text : others)
        EXPECT_FALSE(IsDigitText(text)) << "'" << text << "'";
}

TEST(Trim, RemovesControlCodesAndSpacesFromBothEndsOnly)
{
    // The row with zero bytes gives its length, 3, because a string built from a plain literal
    // would end at the first zero.
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"bell", "bell"},
        {"  Switch off stove  ", "Switch off stove"},
        {"\t\r\n a  b \x01\x1F", "a  b"},
        {std::string("\0x\0", 3), "x"},
        // Bytes above 127 are text (UTF-8), not blanks: a no-break space stays.
        {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},
        {"\x7Fx", "\x7Fx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(Trim(c.text), c.expected);
    }
}

TEST(UpperCase, ChangesOnlyTheLettersAToZ)
{
    EXPECT_EQ(UpperCase("alarm.wav"), "ALARM.WAV");
    EXPECT_EQ(UpperCase("Mixed Case 123 {}`@[]"), "MIXED CASE 123 {}`@[]");
    // The two bytes C3 A4 form one UTF-8 letter and must stay; only the x after them changes.
    EXPECT_EQ(UpperCase("\xC3\xA4x"), "\xC3\xA4X");
    EXPECT_EQ(UpperCase(""), "");
}

TEST(LowerCase, ChangesOnlyTheLettersAToZ)
{
    EXPECT_EQ(LowerCase("QUELTON.EXE"), "quelton.exe");
    EXPECT_EQ(LowerCase("Mixed Case 123 {}`@[]"), "mixed case 123 {}`@[]");
    // Bytes of other letters stay as they are, whatever the C library's locale would do.
    EXPECT_EQ(LowerCase("\xC3\x84X\xC4"), "\xC3\x84x\xC4");
}

TEST(TwoDigits, PadsOnlyNumbersBelowTen)
{
    EXPECT_EQ(TwoDigits(0), "00");
    EXPECT_EQ(TwoDigits(7), "07");
    EXPECT_EQ(TwoDigits(10), "10");
    EXPECT_EQ(TwoDigits(59), "59");
}

} // namespace
} // namespace quelton
