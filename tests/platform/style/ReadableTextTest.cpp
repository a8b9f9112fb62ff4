// A designed text colour is kept where it reads and gives way to the theme's text colour where
// it would not, for labels and edits alike; system colours and the user's own are left alone.
#include "platform/style/ReadableText.h"

#include "core/FontDescription.h"
#include "platform/style/FontConversion.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>

#include <string>

namespace quelton {
namespace {

std::string Hex(const QColor& colour)
{
    return colour.name().toStdString();
}

TEST(ReadableTextColour, KeepsWhatReadsAndElseTakesTheThemesUnlessThatReadsWorse)
{
    struct Case {
        const char* name;
        QColor designed, background, theme, expected;
    };
    const Case cases[] = {
        {"black on a light window", Qt::black, QColor(239, 239, 239), QColor(240, 240, 240), Qt::black},
        {"black on a dark window", Qt::black, QColor(50, 50, 50), QColor(240, 240, 240), QColor(240, 240, 240)},
        // Just readable (4.54:1) is readable: the design stays.
        {"grey #767676 on white", QColor(0x76, 0x76, 0x76), Qt::white, Qt::black, QColor(0x76, 0x76, 0x76)},
        {"grey #777777 on white", QColor(0x77, 0x77, 0x77), Qt::white, Qt::black, Qt::black},
        // A theme whose text reads even worse there gains nothing.
        {"black on mid grey, theme text darker grey", Qt::black, QColor(90, 90, 90), QColor(70, 70, 70), Qt::black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(readableTextColour(c.designed, c.background, c.theme)), Hex(c.expected));
    }
}

// The application's palette as a dark theme sets it, for the life of a test.
class DarkTheme : public ::testing::Test {
protected:
    DarkTheme() : m_saved(QApplication::palette())
    {
        QPalette dark = m_saved;
        dark.setColor(QPalette::Window, QColor(50, 50, 50));
        dark.setColor(QPalette::WindowText, QColor(240, 240, 240));
        dark.setColor(QPalette::Base, QColor(36, 36, 36));
        dark.setColor(QPalette::Text, QColor(230, 230, 230));
        QApplication::setPalette(dark);
    }
    ~DarkTheme() override { QApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

TEST_F(DarkTheme, EachWidgetsTextTakesTheThemesColourForItsOwnBackground)
{
    const FontDescription black{"MS Sans Serif", 12, 0, clBlack};
    QLabel label;
    applyDesignFont(label, black);
    EXPECT_EQ(Hex(label.palette().color(QPalette::WindowText)), Hex(QColor(240, 240, 240)));
    QLineEdit edit;
    applyDesignFont(edit, black);
    EXPECT_EQ(Hex(edit.palette().color(QPalette::Text)), Hex(QColor(230, 230, 230)));
}

TEST_F(DarkTheme, ColoursThatAreNotTheDesignsOwnAreLeftAsTheyAre)
{
    // A system colour is the theme's already; applyFont is the user's colour, shown as chosen.
    QLabel system;
    applyDesignFont(system, FontDescription{});
    EXPECT_EQ(Hex(system.palette().color(QPalette::WindowText)), Hex(QColor(240, 240, 240)));
    QLabel users;
    applyFont(users, FontDescription{"MS Sans Serif", 12, 0, static_cast<TColor>(0x0000C0)});
    EXPECT_EQ(Hex(users.palette().color(QPalette::WindowText)), Hex(QColor(0xC0, 0, 0)));
}

} // namespace
} // namespace quelton
