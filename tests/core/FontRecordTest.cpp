// Tests of the 40-byte font record layout and of the font file name rule.
#include "core/FontRecord.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

using quelton::BuildFontFileName;
using quelton::FontDescription;
using quelton::FontFileRecord;
namespace FontStyle = quelton::FontStyle;

namespace {

// Offsets that are not listed stay 0, so a comparison with the result also checks the bytes a test
// does not mention.
FontFileRecord::Bytes bytesOf(std::initializer_list<std::pair<std::size_t, std::uint8_t>> set)
{
    FontFileRecord::Bytes bytes{};
    for (const auto& [offset, value] : set)
        bytes[offset] = value;
    return bytes;
}

// Reads from offset 1, past the length byte, and takes count bytes whatever that length says, so
// stale bytes show too. The name field has 31 bytes, offsets 1 to 31.
std::string nameBytes(const FontFileRecord& record, std::size_t count)
{
    return {reinterpret_cast<const char*>(record.bytes().data() + 1), count};
}

} // namespace

TEST(FontFileRecordFillFrom, WritesTheLittleEndianLayout)
{
    // The comparison covers the whole record, so it also relies on a new record starting out as
    // zeros.
    FontFileRecord record;
    record.fillFrom({"Arial", 36, FontStyle::Bold | FontStyle::Underline, 0x00332211});
    const auto expected = bytesOf({{0, 5}, {1, 'A'}, {2, 'r'}, {3, 'i'}, {4, 'a'}, {5, 'l'},
                                   {32, 36}, {33, 0}, {34, 0x05}, {36, 0x11}, {37, 0x22},
                                   {38, 0x33}, {39, 0x00}});
    EXPECT_EQ(record.bytes(), expected);
}

TEST(FontFileRecordFillFrom, CutsSizeStyleAndKeepsColourBits)
{
    struct Case {
        int size;
        std::uint8_t style;
        quelton::TColor color;
        std::uint8_t size0, size1, styleByte, c0, c1, c2, c3;
        int sizeBack;
    };
    // The size keeps its low 16 bits: 70000 is 0x11170, which leaves 0x1170, stored as 0x70, 0x11
    // and read back as 4464; -1 comes back as 65535. The style keeps its low four bits, so 0xFF
    // becomes 0x0F. The colour keeps its 32 bits, including the high byte 0x80.
    const Case cases[] = {
        {70000, 0xFF, quelton::clWindowText, 0x70, 0x11, 0x0F, 0x08, 0x00, 0x00, 0x80, 4464},
        {65535, 0xF0, quelton::cl3DLight, 0xFF, 0xFF, 0x00, 0x16, 0x00, 0x00, 0x80, 65535},
        {-1, FontStyle::Italic | FontStyle::StrikeOut, -1, 0xFF, 0xFF, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 65535},
        {0, 0, quelton::clRed, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        FontFileRecord record;
        record.fillFrom({"X", c.size, c.style, c.color});
        const auto& b = record.bytes();
        EXPECT_EQ(b[32], c.size0);
        EXPECT_EQ(b[33], c.size1);
        EXPECT_EQ(b[34], c.styleByte);
        EXPECT_EQ(b[36], c.c0);
        EXPECT_EQ(b[37], c.c1);
        EXPECT_EQ(b[38], c.c2);
        EXPECT_EQ(b[39], c.c3);

        // Reading back gives the cut values, not those passed in, hence sizeBack and the mask on
        // the style.
        FontDescription back;
        record.applyTo(back);
        EXPECT_EQ(back, (FontDescription{"X", c.sizeBack, static_cast<std::uint8_t>(c.style & FontStyle::All), c.color}));
    }
}

TEST(FontFileRecordFillFrom, LeavesStaleNameBytesAndReservedByte)
{
    FontFileRecord record;
    // Byte 35 lies between style and colour; fillFrom must leave it as it was.
    record.bytes()[35] = 0x5A;
    record.fillFrom({"Times New Roman", 12, 0, 0});
    record.fillFrom({"Arial", 12, 0, 0});
    EXPECT_EQ(record.bytes()[0], 5);
    // Arial overwrites just the five bytes of Times, so the rest of the longer name remains. The
    // length byte, 5, is what ends the name.
    EXPECT_EQ(nameBytes(record, 15), "Arial New Roman");
    EXPECT_EQ(record.bytes()[35], 0x5A);

    // An empty name sets the length to 0 and leaves the name bytes alone.
    record.fillFrom({"", 12, 0, 0});
    EXPECT_EQ(record.bytes()[0], 0);
    EXPECT_EQ(nameBytes(record, 5), "Arial");
}

// Names in UTF-8: a cut that would split a character leaves the whole character out.
TEST(FontFileRecordFillFrom, CutsLongNamesAtAWholeCharacter)
{
    const std::string japanese = "クエルトン時計用角ゴシック体見本"; // 16 characters of 3 bytes
    const std::string emoji = "\xF0\x9F\x98\x80";                  // one character of 4 bytes
    struct Case {
        const char* label;
        std::string name;
        std::size_t kept; // bytes stored
    };
    // With 31 bytes of room, ten Japanese characters take 30 and one byte of the eleventh is left
    // over, so 30 are kept. One ASCII character in front makes 1 + 30 = 31, an exact fit; two make
    // 2 + 27 = 29, as another character would need 32.
    const Case cases[] = {
        {"36 ASCII characters", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", 31},
        {"31 ASCII characters", std::string(31, 'n'), 31},
        {"2-byte character across the limit", std::string(30, 'n') + "\xC3\xA9", 30},
        {"2-byte character at the end of 31 bytes", std::string(29, 'n') + "\xC3\xA9", 31},
        {"Japanese, the limit inside the 11th character", japanese, 30},
        {"Japanese after 1 ASCII, the limit between characters", "Q" + japanese, 31},
        {"Japanese after 2 ASCII, 2 bytes of a character over", "QQ" + japanese, 29},
        {"4-byte character, only its first byte fits", std::string(30, 'n') + emoji, 30},
        {"4-byte character, 3 of its bytes fit", std::string(28, 'n') + emoji, 28},
        {"4-byte character ending at byte 31", std::string(27, 'n') + emoji, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FontFileRecord record;
        // A filler that is not zero shows which bytes fillFrom did not touch.
        record.bytes().fill('x');
        // The two size bytes differ from each other and from the filler, so a name written one
        // byte too far would be noticed.
        record.fillFrom({c.name, 0x1234, 0, 0});
        EXPECT_EQ(record.bytes()[0], c.kept);
        EXPECT_EQ(nameBytes(record, c.kept), c.name.substr(0, c.kept));
        // The bytes after a cut name keep what the record held, as after any shorter name.
        EXPECT_EQ(nameBytes(record, 31).substr(c.kept), std::string(31 - c.kept, 'x'));
        EXPECT_EQ(record.bytes()[32], 0x34) << "the name must not run into the size";
        EXPECT_EQ(record.bytes()[33], 0x12);

        FontDescription back;
        record.applyTo(back);
        // A name cut at a whole character reads back as valid text, without a broken end.
        EXPECT_EQ(back.name, c.name.substr(0, c.kept));
    }
}

// The end is checked even when the text is shorter than the limit: a character of three bytes
// followed by a lone lead byte is 4 bytes, far below 31, and still loses its last byte.
TEST(WholeCharacterPrefix, DropsOnlyACharacterThatLacksBytes)
{
    const std::string ku = "\xE3\x82\xAF"; // ク
    struct Case {
        const char* label;
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    };
    // In the case with limit 5, the first two characters take 1 + 3 = 4 bytes and the fifth is the
    // lead byte of the next, so 4 remain. Bytes that are not part of a character begun by a lead
    // byte stay, so a name in another encoding is not shortened at its end for them.
    const Case cases[] = {
        {"short ASCII", "abc", 31, "abc"},
        {"empty", "", 31, ""},
        {"ASCII cut", "abcdef", 4, "abcd"},
        {"limit inside a character", "a" + ku + ku, 5, "a" + ku},
        {"limit after a character", "a" + ku + ku, 4, "a" + ku},
        {"lead byte alone at the end", ku + "\xE3", 31, ku},
        {"two of three bytes at the end", ku + "\xE3\x82", 31, ku},
        {"four-byte character whole", "\xF0\x9F\x98\x80", 4, "\xF0\x9F\x98\x80"},
        {"continuation bytes without a lead are kept", "ab\x80\x80\x80\x80", 31, "ab\x80\x80\x80\x80"},
        {"a lone continuation byte is kept", "\xBD", 31, "\xBD"},
        {"a byte that begins no character is kept", "ab\xFF", 31, "ab\xFF"},
        {"ASCII followed by stray continuation bytes is kept", "a\xA9", 31, "a\xA9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(quelton::WholeCharacterPrefix(c.text, c.maxBytes), c.expected);
    }
}

// A cut drops at most a 4-byte character of which 3 bytes would have fitted, so a cut name has 28
// to 31 bytes. 27 is too short for that, and 32 does not fit the field at all.
TEST(MayBeCutFontName, OnlyNamesThatFillTheFieldToWithinOneCharacter)
{
    const struct {
        std::size_t length;
        bool mayBeCut;
    } cases[] = {{0, false}, {13, false}, {27, false}, {28, true}, {30, true}, {31, true}, {32, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(quelton::MayBeCutFontName(std::string(c.length, 'n')), c.mayBeCut);
    }
}

TEST(FontFileRecordApplyTo, ReadsNameSizeStyleAndColour)
{
    struct Case {
        const char* name;
        FontFileRecord::Bytes bytes;
        FontDescription expected;
    };
    // A length of 0 leaves the name the description already had, while size, style and colour are
    // still read. A length of 200 is limited to 31, so reading cannot run into the size; the zeros
    // at offsets 2 to 30 become 29 characters of the name and do not end it. The high bits of
    // style 0xF4 are dropped, leaving 0x04.
    const Case cases[] = {
        {"all fields",
         bytesOf({{0, 3}, {1, 'F'}, {2, 'o'}, {3, 'o'}, {4, 'X'}, {32, 0x10}, {33, 0x01}, {34, 0x03},
                  {36, 0x08}, {39, 0x80}}),
         {"Foo", 272, FontStyle::Bold | FontStyle::Italic, quelton::clWindowText}},
        {"length 0 keeps the name",
         bytesOf({{1, 'Z'}, {32, 9}, {34, 0xF4}, {36, 0x01}, {37, 0x02}, {38, 0x03}}),
         {"MS Sans Serif", 9, FontStyle::Underline, 0x030201}},
        {"length above 31 takes 31",
         bytesOf({{0, 200}, {1, 'a'}, {31, 'z'}, {32, 0xFF}, {33, 0xFF}}),
         {"a" + std::string(29, '\0') + "z", 65535, 0, 0}},
        {"all zero", FontFileRecord::Bytes{}, {"MS Sans Serif", 0, 0, quelton::clBlack}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FontFileRecord record;
        // The bytes are set directly, so this tests reading without depending on fillFrom.
        record.bytes() = c.bytes;
        // Starts with the default name, which the cases with length 0 expect to find unchanged.
        FontDescription font;
        record.applyTo(font);
        EXPECT_EQ(font, c.expected);
    }
}

class BuildFontFileNameTest : public ::testing::Test {
protected:
    // Gives the tests a path that exists but is a file, which must not be accepted as a folder.
    void SetUp() override { quelton::testing::writeBytes(folder / "plain.txt", "x"); }

    quelton::testing::TemporaryFolder folder{"quelton-fontname"};
};

TEST_F(BuildFontFileNameTest, NormalisesNameAndFolder)
{
    // The fallback folder is passed in and expected back as it stands, so it need not exist on the
    // machine.
    const std::string exeDir = "/opt/quelton/bin/";
    const std::string bare = folder.path().string();
    const std::string dir = folder.withSeparator();
    struct Case {
        std::string filename;
        std::string path;
        std::string expectedFilename;
        std::string expectedPath;
    };
    // The name ends at its first period, so a.b.c gives a, and .hidden gives nothing and falls
    // back to font. A name of white space alone falls back too, but spaces around other text are
    // kept. A usable folder gets a closing separator if it lacks one; an empty path, a missing
    // folder or a file gives exeDir.
    const Case cases[] = {
        {"my.font", bare, "my", dir},
        {"font", dir, "font", dir},
        {"a.b.c", dir, "a", dir},
        {"", dir, "font", dir},
        {"   ", dir, "font", dir},
        {"\t\r\n", dir, "font", dir},
        {".hidden", dir, "font", dir},
        {" my clock ", dir, " my clock ", dir},
        {"font", "", "font", exeDir},
        {"font", bare + "/missing", "font", exeDir},
        {"font", bare + "/plain.txt", "font", exeDir},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("filename '" + c.filename + "', path '" + c.path + "'");
        const auto parts = BuildFontFileName(c.filename, c.path, exeDir);
        EXPECT_EQ(parts.filename, c.expectedFilename);
        EXPECT_EQ(parts.path, c.expectedPath);
        // The full name is plain joining, which works because the returned path ends in a
        // separator.
        EXPECT_EQ(parts.fontFileName, c.expectedPath + c.expectedFilename + ".#");
    }
}
