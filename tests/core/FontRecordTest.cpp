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

FontFileRecord::Bytes bytesOf(std::initializer_list<std::pair<std::size_t, std::uint8_t>> set)
{
    FontFileRecord::Bytes bytes{};
    for (const auto& [offset, value] : set)
        bytes[offset] = value;
    return bytes;
}

std::string nameBytes(const FontFileRecord& record, std::size_t count)
{
    return {reinterpret_cast<const char*>(record.bytes().data() + 1), count};
}

} // namespace

TEST(FontFileRecordFillFrom, WritesTheLittleEndianLayout)
{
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

        FontDescription back;
        record.applyTo(back);
        EXPECT_EQ(back, (FontDescription{"X", c.sizeBack, static_cast<std::uint8_t>(c.style & FontStyle::All), c.color}));
    }
}

TEST(FontFileRecordFillFrom, LeavesStaleNameBytesAndReservedByte)
{
    FontFileRecord record;
    record.bytes()[35] = 0x5A;
    record.fillFrom({"Times New Roman", 12, 0, 0});
    record.fillFrom({"Arial", 12, 0, 0});
    EXPECT_EQ(record.bytes()[0], 5);
    EXPECT_EQ(nameBytes(record, 15), "Arial New Roman");
    EXPECT_EQ(record.bytes()[35], 0x5A);

    record.fillFrom({"", 12, 0, 0});
    EXPECT_EQ(record.bytes()[0], 0);
    EXPECT_EQ(nameBytes(record, 5), "Arial");
}

TEST(FontFileRecordFillFrom, CutsNamesLongerThan31)
{
    const std::string longName = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij"; // 36 characters
    FontFileRecord record;
    record.fillFrom({longName, 0x1234, 0, 0});
    EXPECT_EQ(record.bytes()[0], 31);
    EXPECT_EQ(nameBytes(record, 31), longName.substr(0, 31));
    EXPECT_EQ(record.bytes()[32], 0x34) << "the name must not run into the size";
    EXPECT_EQ(record.bytes()[33], 0x12);
}

TEST(FontFileRecordApplyTo, ReadsNameSizeStyleAndColour)
{
    struct Case {
        const char* name;
        FontFileRecord::Bytes bytes;
        FontDescription expected;
    };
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
        record.bytes() = c.bytes;
        FontDescription font;
        record.applyTo(font);
        EXPECT_EQ(font, c.expected);
    }
}

class BuildFontFileNameTest : public ::testing::Test {
protected:
    void SetUp() override { quelton::testing::writeBytes(folder / "plain.txt", "x"); }

    quelton::testing::TemporaryFolder folder{"quelton-fontname"};
};

TEST_F(BuildFontFileNameTest, NormalisesNameAndFolder)
{
    const std::string exeDir = "/opt/quelton/bin/";
    const std::string bare = folder.path().string();
    const std::string dir = folder.withSeparator();
    struct Case {
        std::string filename;
        std::string path;
        std::string expectedFilename;
        std::string expectedPath;
    };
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
        EXPECT_EQ(parts.fontFileName, c.expectedPath + c.expectedFilename + ".#");
    }
}
