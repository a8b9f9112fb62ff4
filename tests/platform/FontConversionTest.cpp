// Tests of the font and colour conversion between the program's values and Qt's.
#include "platform/FontConversion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>

#include <cstdint>

namespace quelton {
namespace {

// The asymmetrical value is the one that tells the bytes apart: 0x123456 must give red 0x56, green
// 0x34 and blue 0x12. Black and white would pass with the channels swapped.
TEST(ToQColor, RgbValuesKeepRedInTheLowestByte)
{
    const struct {
        TColor color;
        int red, green, blue;
    } cases[] = {
        {clBlack, 0, 0, 0},     {clRed, 255, 0, 0},       {0x00FF00, 0, 255, 0},
        {0xFF0000, 0, 0, 255},  {0x123456, 0x56, 0x34, 0x12}, {0xFFFFFF, 255, 255, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        const QColor color = toQColor(c.color);
        EXPECT_EQ(color.red(), c.red);
        EXPECT_EQ(color.green(), c.green);
        EXPECT_EQ(color.blue(), c.blue);
        // The way back must give the same number, so fromQColor has to leave the top byte zero for
        // these plain values.
        EXPECT_EQ(fromQColor(color), c.color);
    }
}

// A palette in which every role has its own colour, so a wrong role cannot pass by chance.
class SystemColors : public ::testing::Test {
protected:
    // The palette is shared by the whole process, so the old one is copied before the body
    // replaces it.
    SystemColors() : m_saved(QApplication::palette())
    {
        QPalette palette;
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorRole = static_cast<QPalette::ColorRole>(role);
            // Role 3, for example, becomes (13, 26, 39). QPalette::All fills the active, inactive
            // and disabled groups alike, so the outcome does not depend on which group a lookup
            // uses.
            palette.setColor(QPalette::All, colorRole, QColor(10 + role, 20 + 2 * role, 30 + 3 * role));
        }
        QApplication::setPalette(palette);
    }
    ~SystemColors() override { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

// The low part of the value is an index into system colours: 0x80000005 has index 5 and yields
// Base. The last case, index 0xFF, shows that an index without a role of its own ends at
// WindowText.
TEST_F(SystemColors, TopByte0x80TakesThePaletteRoleOfTheIndex)
{
    const struct {
        std::uint32_t color;
        QPalette::ColorRole role;
    } cases[] = {
        {0x80000008u, QPalette::WindowText}, {0x80000005u, QPalette::Base},  {0x8000000Fu, QPalette::Button},
        {0x80000016u, QPalette::Light},      {0x80000012u, QPalette::ButtonText}, {0x80000010u, QPalette::Mid},
        {0x8000000Du, QPalette::Highlight},  {0x800000FFu, QPalette::WindowText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        EXPECT_EQ(toQColor(static_cast<TColor>(c.color)), QApplication::palette().color(c.role));
    }
    EXPECT_EQ(toQColor(clWindowText), QApplication::palette().color(QPalette::WindowText));
}

TEST(ToQFont, KnownFamilyIsUsedAndMissingOneFallsBackToSansSerif)
{
    // The family comes from the machine, so the test needs no particular font. On an empty list
    // value(0) gives an empty string, and the assertion below stops the test.
    const QString present = QFontDatabase::families().value(0);
    ASSERT_FALSE(present.isEmpty()) << "no fonts installed";
    FontDescription font;
    // The description holds its name as bytes in the local 8-bit encoding, so the Qt string is
    // converted before it is stored.
    font.name = present.toLocal8Bit().toStdString();
    EXPECT_EQ(toQFont(font).family(), present);

    for (const char* missing : {"MS Sans Serif", "No Such Font 12345", ""}) {
        SCOPED_TRACE(missing);
        font.name = missing;
        EXPECT_EQ(toQFont(font).family(), systemSansSerifFamily());
    }
}

TEST(ToQFont, SizeInPointsAndZeroMeansTheApplicationDefault)
{
    FontDescription font;
    font.size = 36;
    EXPECT_EQ(toQFont(font).pointSize(), 36);
    font.size = 300;
    EXPECT_EQ(toQFont(font).pointSize(), 300);
    // The expected size is read from the application, as the default differs between machines.
    // Zero cannot be handed on to QFont, which accepts only point sizes above zero.
    font.size = 0;
    EXPECT_EQ(toQFont(font).pointSize(), QApplication::font().pointSize());
}

TEST(ToQFont, StyleBitsMapOneToOne)
{
    // Counting from 0 up to the full mask covers the combinations as well as the single bits. The
    // counter has eight bits, so the loop can end only while All is below 255.
    for (std::uint8_t style = 0; style <= FontStyle::All; ++style) {
        // Without the cast the eight-bit value would be printed as a character.
        SCOPED_TRACE(int(style));
        FontDescription font;
        font.style = style;
        const QFont qfont = toQFont(font);
        EXPECT_EQ(qfont.bold(), (style & FontStyle::Bold) != 0);
        EXPECT_EQ(qfont.italic(), (style & FontStyle::Italic) != 0);
        EXPECT_EQ(qfont.underline(), (style & FontStyle::Underline) != 0);
        EXPECT_EQ(qfont.strikeOut(), (style & FontStyle::StrikeOut) != 0);
    }
}

TEST(ApplyFont, GivesTheWidgetTheFontAndTheTextColour)
{
    QLabel label;
    FontDescription font;
    font.size = 20;
    font.style = FontStyle::Bold | FontStyle::Underline;
    // Red sits in the lowest byte, so this is red 0xFF, green 0x80, blue 0: an orange whose
    // channels all differ.
    font.color = 0x0080FF;
    applyFont(label, font);

    EXPECT_EQ(label.font().pointSize(), 20);
    EXPECT_TRUE(label.font().bold());
    EXPECT_TRUE(label.font().underline());
    EXPECT_FALSE(label.font().italic());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0xFF, 0x80, 0x00));
    // A second role in another group shows that the colour is not set for WindowText in the
    // current group alone.
    EXPECT_EQ(label.palette().color(QPalette::Inactive, QPalette::Text), QColor(0xFF, 0x80, 0x00));
}

} // namespace
} // namespace quelton
