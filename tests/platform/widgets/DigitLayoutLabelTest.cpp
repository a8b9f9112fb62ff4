// The running time's label: a change of its digits alone is drawn from the layout it keeps, and
// shows to the pixel what a plain label given the text at once shows; any other change, a font
// whose digits do not step evenly, or a change of font lays the text out anew.
#include "platform/base/TextConversion.h"
#include "platform/widgets/DigitLayoutLabel.h"
#include "support/RenamedFonts.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace quelton {
namespace {

// A label whose digits alone change draws them from the layout it keeps. What it shows must be
// what a plain label given that text at once shows through QLabel's own drawing, to the pixel.
struct DigitChangeCase {
    const char* name;
    FontDescription font;
    std::vector<std::string> captions; // the first drawn through QLabel, each later one a change
    bool keepsLayout;
};

void PrintTo(const DigitChangeCase& change, std::ostream* out)
{
    *out << change.name;
}

// The label's pixels after each caption in turn, each drawn as the label would be on screen: in
// a window, away from its corner.
template <class Label>
std::vector<QImage> shownAfterEach(const FontDescription& font,
                                   const std::vector<std::string>& captions)
{
    QWidget window;
    window.resize(400, 100);
    Label label(&window);
    label.move(7, 5);
    label.SetFont(font);
    std::vector<QImage> shown;
    for (const std::string& caption : captions) {
        label.SetCaption(caption);
        shown.push_back(label.grab().toImage());
    }
    return shown;
}

QImage shownAtOnce(const FontDescription& font, const std::string& caption)
{
    return shownAfterEach<TLabel>(font, {caption}).front();
}

// Each caption after the first, shown after those before it, in size and pixels as a label that
// was given it at once shows it.
void expectEachShownAsAtOnce(const FontDescription& font, const std::vector<std::string>& captions)
{
    const std::vector<QImage> shown = shownAfterEach<DigitLayoutLabel>(font, captions);
    for (std::size_t i = 1; i < captions.size(); ++i) {
        SCOPED_TRACE(captions[i]);
        const QImage expected = shownAtOnce(font, captions[i]);
        ASSERT_EQ(shown[i].size(), expected.size());
        EXPECT_TRUE(shown[i] == expected);
    }
}

class DigitLayoutLabelChange : public ::testing::TestWithParam<DigitChangeCase> {};

TEST_P(DigitLayoutLabelChange, ShowsWhatALabelGivenTheTextAtOnceShows)
{
    const DigitChangeCase& change = GetParam();
    QWidget window;
    DigitLayoutLabel label(&window);
    label.SetFont(change.font);
    expectEachShownAsAtOnce(change.font, change.captions);

    for (const std::string& caption : change.captions) {
        label.SetCaption(caption);
        label.grab();
    }
    EXPECT_EQ(label.KeepsDigitLayout(), change.keepsLayout);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, DigitLayoutLabelChange,
    ::testing::Values(
        DigitChangeCase{"BoldClockFont",
                        {"DejaVu Sans", 20, FontStyle::Bold, clBlack},
                        {"12:59:58 PM", "12:59:59 PM", "12:00:00 PM", "12:00:07 PM"},
                        true},
        DigitChangeCase{"ItalicSerifInColour",
                        {"DejaVu Serif", 17, FontStyle::Italic, clRed},
                        {"9:07:13 AM", "9:07:14 AM", "9:08:20 AM", "9:18:41 AM"},
                        true},
        DigitChangeCase{"TwentyFourHoursSmall",
                        {"DejaVu Sans", 8, 0, 0x800000},
                        {"23.59.59", "00.00.00", "07.31.48"},
                        true},
        // These kern "11" tighter than other digits: each text is measured and laid out anew.
        DigitChangeCase{"KernedOnes",
                        {"Liberation Sans", 20, FontStyle::Bold, clBlack},
                        {"10:00:00 AM", "11:11:11 AM", "10:20:00 AM", "11:11:12 AM"},
                        false},
        DigitChangeCase{"KernedOnesInASerif",
                        {"Liberation Serif", 17, FontStyle::Italic, clRed},
                        {"9:11:13 AM", "9:07:14 AM", "9:11:11 AM"},
                        false},
        DigitChangeCase{"Monospaced",
                        {"DejaVu Sans Mono", 26, FontStyle::Bold | FontStyle::Italic, clBlack},
                        {"1:01:01 pm", "1:11:11 pm", "1:41:17 pm"},
                        true},
        // Lines under or through the text are drawn with the text, by QLabel.
        DigitChangeCase{"Underlined",
                        {"DejaVu Sans", 14, FontStyle::Underline, clBlack},
                        {"10:00:00 AM", "10:00:01 AM", "10:00:02 AM"},
                        true},
        DigitChangeCase{"StruckOut",
                        {"DejaVu Serif", 14, FontStyle::StrikeOut, clBlack},
                        {"10:00:00 AM", "10:00:01 AM"},
                        true}),
    [](const ::testing::TestParamInfo<DigitChangeCase>& param) { return param.param.name; });

// A font that kerns one pair of digits apart from the rest, which no digit beside itself or
// beside a colon shows: the label measures and lays out each of its texts anew.
TEST(DigitLayoutLabel, ADigitPairKernedInTheFontIsNeverDrawnFromAKeptLayout)
{
    const QString family = testing::loadDejaVuSansKerningOnePair(
        QStringLiteral("Quelton Kerned Digits"), u'1', u'7', -400);
    const FontDescription font{toBytes(family), 20, 0, clBlack};
    const std::vector<std::string> captions{"10:00:00", "10:00:01", "10:00:17", "10:17:17"};
    expectEachShownAsAtOnce(font, captions);
    // The pair is really kerned: "17" is narrower than "10".
    EXPECT_LT(shownAtOnce(font, "10:00:17").width(), shownAtOnce(font, "10:00:10").width());

    QWidget window;
    DigitLayoutLabel label(&window);
    label.SetFont(font);
    label.SetCaption("10:00:00");
    label.SetCaption("10:00:01");
    EXPECT_FALSE(label.KeepsDigitLayout());
}

// A change beyond the digits lays the text out anew: what is shown is never a stale layout.
TEST(DigitLayoutLabel, AChangeBeyondTheDigitsIsLaidOutAnew)
{
    const FontDescription font{"DejaVu Sans", 20, FontStyle::Bold, clBlack};
    const std::vector<QImage> shown =
        shownAfterEach<DigitLayoutLabel>(font, {"11:59:58 AM", "11:59:59 AM", "11:59:59 PM", "11:59:58 PM"});
    EXPECT_TRUE(shown[2] == shownAtOnce(font, "11:59:59 PM"));
    EXPECT_TRUE(shown[3] == shownAtOnce(font, "11:59:58 PM"));

    // So does a change of font between two changes of digits.
    QWidget window;
    DigitLayoutLabel label(&window);
    label.SetFont(font);
    label.SetCaption("11:59:58 AM");
    label.SetCaption("11:59:59 AM");
    label.grab();
    ASSERT_TRUE(label.KeepsDigitLayout());
    const FontDescription smaller{"DejaVu Sans", 12, FontStyle::Bold, clBlack};
    label.SetFont(smaller);
    EXPECT_FALSE(label.KeepsDigitLayout());
    label.SetCaption("11:59:57 AM");
    EXPECT_TRUE(label.grab().toImage() == shownAtOnce(smaller, "11:59:57 AM"));
}

} // namespace
} // namespace quelton
