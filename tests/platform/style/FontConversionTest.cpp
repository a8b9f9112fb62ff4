// Tests of the font and colour conversion between the program's values and Qt's.
#include "platform/style/FontConversion.h"

#include "platform/base/TextConversion.h"
#include "support/RenamedFonts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPalette>
#include <QSet>

#include <cstdint>
#include <string>

namespace quelton {
namespace {

// Checks both directions. 0x123456 has three different bytes and so shows any swap: the lowest
// byte 0x56 is red, 0x34 is green and 0x12 is blue, and fromQColor() must build the same number
// again.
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
        EXPECT_EQ(fromQColor(color), c.color);
    }
}

// A palette in which every role has its own colour, so a wrong role cannot pass by chance.
class SystemColors : public ::testing::Test {
protected:
    // The palette in use is saved in the initialiser, before the body replaces it. It belongs to
    // the whole application, so the destructor has to put it back for the tests that follow.
    SystemColors() : m_saved(QApplication::palette())
    {
        QPalette palette;
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colorRole = static_cast<QPalette::ColorRole>(role);
            // The channels grow with the role number: role 0 gets (10, 20, 30) and role 5 gets
            // (15, 30, 45). The small steps keep every value well below 255.
            palette.setColor(QPalette::All, colorRole, QColor(10 + role, 20 + 2 * role, 30 + 3 * role));
        }
        QApplication::setPalette(palette);
    }
    ~SystemColors() override { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

TEST_F(SystemColors, TopByte0x80TakesThePaletteRoleOfTheIndex)
{
    const struct {
        // An unsigned type, since these literals have the top bit set and do not fit a signed
        // 32-bit integer. They are cast to TColor only at the call.
        std::uint32_t color;
        QPalette::ColorRole role;
    } cases[] = {
        {0x80000008u, QPalette::WindowText}, {0x80000005u, QPalette::Base},  {0x8000000Fu, QPalette::Button},
        {0x80000016u, QPalette::Light},      {0x80000012u, QPalette::ButtonText}, {0x80000010u, QPalette::Mid},
        {0x8000000Du, QPalette::Highlight},  {0x800000FFu, QPalette::WindowText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        // The low byte selects the role: 0x80000005 has index 5 and gives Base. The last case,
        // index 0xFF, expects WindowText as the fallback for an index with no role of its own.
        EXPECT_EQ(toQColor(static_cast<TColor>(c.color)), QApplication::palette().color(c.role));
    }
    EXPECT_EQ(toQColor(clWindowText), QApplication::palette().color(QPalette::WindowText));
}

TEST(ToQFont, KnownFamilyIsUsedAndMissingOneFallsBackToSansSerif)
{
    // value(0) gives an empty string when no family is installed, and the assertion below then
    // reports that cause instead of a confusing mismatch.
    const QString present = installedFamilies().value(0);
    ASSERT_FALSE(present.isEmpty()) << "no fonts installed";
    FontDescription font;
    font.name = toBytes(present);
    EXPECT_EQ(toQFont(font).family().toStdString(), present.toStdString());

    // The empty name is tested along with the unknown ones: it must also lead to the system's sans
    // serif, not to whatever Qt makes of an empty family.
    for (const char* missing : {"MS Sans Serif", "No Such Font 12345", ""}) {
        SCOPED_TRACE(missing);
        font.name = missing;
        EXPECT_EQ(toQFont(font).family().toStdString(), systemSansSerifFamily().toStdString());
    }
}

TEST(FamiliesWithoutFoundries, ListsEachFamilyOnceUnderItsPlainName)
{
    // The ten entries shrink to six. The three tagged Nimbus Sans entries and the lower-case one
    // become a single name in the first spelling met, and the two C059 entries become one. A
    // bracket counts as a foundry tag only when it closes at the end and has a name before it, so
    // the last three entries stay as they are. The order of first appearance is kept.
    const QStringList listing{
        QStringLiteral("DejaVu Sans"),        QStringLiteral("Nimbus Sans [urw]"),
        QStringLiteral("Nimbus Sans [URW ]"), QStringLiteral("Nimbus Sans [UKWN]"),
        QStringLiteral("nimbus sans"),        QStringLiteral("C059 [UKWN]"),
        QStringLiteral("C059 [urw]"),         QStringLiteral("Odd [Name] Sans"),
        QStringLiteral("Open [Bracket"),      QStringLiteral("[Tag]"),
    };
    const QStringList expected{
        QStringLiteral("DejaVu Sans"),     QStringLiteral("Nimbus Sans"),   QStringLiteral("C059"),
        QStringLiteral("Odd [Name] Sans"), QStringLiteral("Open [Bracket"), QStringLiteral("[Tag]"),
    };
    EXPECT_EQ(familiesWithoutFoundries(listing).join(QLatin1Char('|')).toStdString(),
              expected.join(QLatin1Char('|')).toStdString());
    EXPECT_TRUE(familiesWithoutFoundries({}).isEmpty());
}

// Two copies of one family from two foundries: the font database lists the family twice, tagged.
TEST(InstalledFamilies, EachOnceWithoutFoundryAndFoundAgainByName)
{
    const QString twin = testing::loadRenamedDejaVuSans(QStringLiteral("Quelton Twin"), QStringLiteral("ONE"));
    ASSERT_EQ(testing::loadRenamedDejaVuSans(QStringLiteral("Quelton Twin"), QStringLiteral("TWO")), twin);
    // Makes sure the raw listing really has two entries for the family; if it had only one, the
    // count of 1 below would prove nothing.
    ASSERT_EQ(QFontDatabase::families().filter(twin).size(), 2) << "the database lists each foundry";

    const QStringList families = installedFamilies();
    EXPECT_EQ(families.count(twin), 1);
    QSet<QString> seen;
    for (const QString& family : families) {
        SCOPED_TRACE(family.toStdString());
        EXPECT_FALSE(family.endsWith(QLatin1Char(']'))) << "a foundry tag";
        // Names are compared case-folded, so two entries that differ only in case also count as a
        // duplicate.
        EXPECT_FALSE(seen.contains(family.toCaseFolded())) << "listed twice";
        seen.insert(family.toCaseFolded());
        // Stored and read at the next start, the name gives this family again.
        FontDescription font;
        font.name = toBytes(family);
        EXPECT_EQ(toQFont(font).family().toStdString(), family.toStdString());
    }
    FontDescription font;
    font.name = toBytes(twin);
    // The round trip above compares the family that was asked for; this looks at the font Qt
    // resolves it to, whose name may end in a foundry tag.
    EXPECT_TRUE(QFontInfo(toQFont(font)).family().startsWith(twin));
}

// Names longer than the font record keeps, stored and read back as the font file does.
TEST(ToQFont, FindsTheFamilyOfANameTheRecordCut)
{
    for (const QString& family : {testing::longLatinFamily(), testing::longJapaneseFamily()}) {
        SCOPED_TRACE(family.toStdString());
        ASSERT_EQ(testing::loadRenamedDejaVuSans(family), family);
        FontDescription stored;
        stored.name = testing::storedName(family);
        // Confirms that the stored name was in fact shortened. With a name that fitted, the checks
        // below would pass without any search by beginning.
        ASSERT_LT(stored.name.size(), toBytes(family).size());

        // Three stages of the same lookup: the family found for the cut name, the family set on
        // the QFont, and the family Qt then resolves it to.
        EXPECT_EQ(installedFamilyFor(stored.name).toStdString(), family.toStdString());
        EXPECT_EQ(toQFont(stored).family().toStdString(), family.toStdString());
        EXPECT_EQ(QFontInfo(toQFont(stored)).family().toStdString(), family.toStdString());
    }
}

TEST(InstalledFamilyFor, TakesABeginningOnlyFromANameThatMayHaveBeenCut)
{
    // Both fonts must be loaded before the cases run, because the lookup searches the installed
    // families.
    const std::string latin = toBytes(testing::loadRenamedDejaVuSans(testing::longLatinFamily()));
    const std::string japanese = toBytes(testing::loadRenamedDejaVuSans(testing::longJapaneseFamily()));
    struct Case {
        const char* label;
        std::string stored;
        QString expected;
    };
    // A beginning is accepted only at exactly 31 bytes, the length at which the record cuts. At 32
    // or 12 bytes a name must match as a whole, or it finds nothing. An empty QString stands for
    // no match. Lengths are in UTF-8 bytes, not characters, so a cut can fall inside a Japanese
    // character; that leftover must not spoil the match.
    const Case cases[] = {
        {"the whole name", latin, testing::longLatinFamily()},
        {"cut to 31 bytes", latin.substr(0, 31), testing::longLatinFamily()},
        {"cut in other case", toBytes(toQString(latin.substr(0, 31)).toLower()), testing::longLatinFamily()},
        // Written before the cut kept whole characters: the last character is incomplete.
        {"31 bytes ending inside a character", japanese.substr(0, 31), testing::longJapaneseFamily()},
        {"32 bytes cannot come from the record", latin.substr(0, 32), QString()},
        {"too short to have been cut", latin.substr(0, 12), QString()},
        {"31 bytes that begin no family", std::string(31, 'Q'), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(installedFamilyFor(c.stored).toStdString(), c.expected.toStdString());
    }
}

// A name the listing does not hold as it is spelt, asked before and after its font arrives: the
// answer follows the font database, not the first answer given.
TEST(InstalledFamilyFor, NameWithFoundryIsFoundOnceItsFontIsAdded)
{
    const std::string withFoundry = "Quelton Late [QLT]";
    EXPECT_TRUE(installedFamilyFor(withFoundry).isEmpty());
    ASSERT_EQ(testing::loadRenamedDejaVuSans(QStringLiteral("Quelton Late"), QStringLiteral("QLT")),
              QStringLiteral("Quelton Late"));
    // The name comes back with its foundry, as it was asked for, although installedFamilies()
    // lists families without one. Only the resolved font below has the plain name.
    EXPECT_EQ(installedFamilyFor(withFoundry).toStdString(), withFoundry);
    FontDescription font;
    font.name = withFoundry;
    EXPECT_EQ(QFontInfo(toQFont(font)).family().toStdString(), "Quelton Late");
}

TEST(ToQFont, SizeInPointsAndZeroMeansTheApplicationDefault)
{
    FontDescription font;
    font.size = 36;
    EXPECT_EQ(toQFont(font).pointSize(), 36);
    font.size = 300;
    EXPECT_EQ(toQFont(font).pointSize(), 300);
    // Size 0 means that no size was chosen. The result is compared with the application font
    // instead of a fixed number, because that default differs between systems.
    font.size = 0;
    EXPECT_EQ(toQFont(font).pointSize(), QApplication::font().pointSize());
}

TEST(ToQFont, StyleBitsMapOneToOne)
{
    // Runs through every value from 0 to FontStyle::All, so each flag is tested alone and in
    // combination with the others. The counter is eight bits wide, so the loop ends only while All
    // is below 255.
    for (std::uint8_t style = 0; style <= FontStyle::All; ++style) {
        // Converted to int because an eight-bit value would be printed as a character in the
        // trace.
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
    font.color = 0x0080FF;
    applyFont(label, font);

    EXPECT_EQ(label.font().pointSize(), 20);
    EXPECT_TRUE(label.font().bold());
    EXPECT_TRUE(label.font().underline());
    EXPECT_FALSE(label.font().italic());
    // 0x0080FF holds red in its lowest byte: red 0xFF, green 0x80, blue 0x00, so the expected
    // QColor lists the bytes in the opposite order to the literal.
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0xFF, 0x80, 0x00));
    // The colour has to reach the Text role and the inactive group too; otherwise text would
    // change colour when the window loses focus or the widget draws with the other role.
    EXPECT_EQ(label.palette().color(QPalette::Inactive, QPalette::Text), QColor(0xFF, 0x80, 0x00));
}

TEST(DesignFontStandIn, PrefersLiberationSansThenNimbusSansThenTheSystemsSans)
{
    const QString sans = QStringLiteral("System Sans");
    const struct {
        QStringList installed;
        const char* standIn;
    } cases[] = {
        {{QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans")},
         "Liberation Sans"},
        {{QStringLiteral("DejaVu Sans"), QStringLiteral("Nimbus Sans")}, "Nimbus Sans"},
        {{QStringLiteral("nimbus sans")}, "Nimbus Sans"},
        {{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Serif"), QStringLiteral("Nimbus Sans Narrow")},
         "System Sans"},
        {{}, "System Sans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(designFontStandIn(c.installed, sans).toStdString(), c.standIn);
    }
}

// The machine's own fonts: the install script brings Liberation Sans.
TEST(DesignFontStandIn, IsLiberationSansHereAndToQFontFollowsTheMapping)
{
    // Depends on the machine: without Liberation Sans installed the test stops here, before the
    // substitution is made.
    ASSERT_EQ(designFontStandIn().toStdString(), "Liberation Sans");
    // Qt keeps font substitutions in one table for the whole process, so this affects every font
    // created afterwards under that name, not just the one in this test.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), designFontStandIn());
    FontDescription font;
    font.name = "MS Sans Serif";
    const QFont shown = toQFont(font);
    EXPECT_EQ(shown.family().toStdString(), "Liberation Sans");
    EXPECT_EQ(QFontInfo(shown).family().toStdString(), "Liberation Sans") << "the face really drawn";
    font.name = "No Such Font 12345";
    EXPECT_EQ(toQFont(font).family().toStdString(), systemSansSerifFamily().toStdString())
        << "only the mapped name is mapped";
}

} // namespace
} // namespace quelton
