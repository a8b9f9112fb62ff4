// Tests of the cut that the program's windows show of texts from its files.
#include "core/ShownText.h"

#include <gtest/gtest.h>

#include <string>

using quelton::leadingCharacters;
using quelton::shownText;

namespace {

// `times` counts pieces, not bytes: 300 times the three-byte euro sign gives 900 bytes but 300
// characters.
std::string repeated(const std::string& piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

TEST(ShownText, CutsAfterTheLimitInWholeCharactersAndMarksTheCut)
{
    const std::string euro = "\xE2\x82\xAC";      // three bytes, one character
    const std::string clef = "\xF0\x9D\x84\x9E";  // four bytes, one character
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
    };
    // The limit is 300 characters. "a" with 300 clefs makes 301, so one whole clef goes. In the
    // last row a lead byte takes three continuation bytes and the fourth counts alone: two
    // characters a piece, so 300 characters end after 150 pieces.
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "Switch off stove ", "Switch off stove "},
        {"exactly the limit", std::string(300, 'a'), std::string(300, 'a')},
        {"one past the limit", std::string(301, 'a'), std::string(300, 'a') + "..."},
        {"multi-byte characters count once", repeated(euro, 300), repeated(euro, 300)},
        {"never half a character", "a" + repeated(clef, 300), "a" + repeated(clef, 299) + "..."},
        {"stray continuation bytes count one each", std::string(400, '\x80'),
         std::string(300, '\x80') + "..."},
        {"a lead byte takes at most three continuation bytes", repeated("\xC3\x80\x80\x80\x80", 200),
         repeated("\xC3\x80\x80\x80\x80", 150) + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownText(c.text), c.shown);
    }
}

TEST(ShownText, AGiantLineBecomesTheLimitAndTheMark)
{
    const std::string giant(50 * 1024 * 1024, 'p');
    EXPECT_EQ(shownText(giant), std::string(300, 'p') + "...");
    // The second argument replaces the limit of 300; the mark comes on top of it, giving 13 bytes
    // here.
    EXPECT_EQ(shownText(giant, 10), "pppppppppp...");
}

TEST(LeadingCharacters, GivesAtMostThatManyWholeCharacters)
{
    EXPECT_EQ(leadingCharacters("abc", 5), "abc");
    EXPECT_EQ(leadingCharacters("abc", 0), "");
    // Two characters are three bytes here, and unlike shownText no mark is added.
    EXPECT_EQ(leadingCharacters("\xC3\xA9t\xC3\xA9", 2), "\xC3\xA9t");
}
