// Number and text helpers under the names the program uses.
#pragma once

#include <string>

namespace quelton {

// Decimal text without leading zeros, "-" for negatives.
std::string IntToStr(long long value);

// Decimal text (optional sign, leading zeros allowed) to an integer of 32 bits;
// EConvertError "'%s' is not a valid integer value" for any other text.
int StrToInt(const std::string& text);

// The one-character digit test: true exactly for a text that is one of "0" to "9".
bool IsDigitText(const std::string& text);

// The text without the leading and trailing characters of codes 0 to 32.
std::string Trim(const std::string& text);

// Letters a to z turned into A to Z; every other byte unchanged.
std::string UpperCase(const std::string& text);
char UpperCase(char c);
// Letters A to Z turned into a to z; every other byte unchanged (whatever the C locale says).
std::string LowerCase(const std::string& text);
char LowerCase(char c);

// A number below 10 with a leading "0" ("07"), others as they are ("12").
std::string TwoDigits(int value);

} // namespace quelton
