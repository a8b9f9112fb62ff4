// The label redraws only on a real change of text, sizes itself, shows text literally, and
// answers the left click alone.
#include "platform/style/FontConversion.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Label.h"
#include "platform/base/TextConversion.h"
#include "support/PaintCounter.h"
#include "support/RenamedFonts.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

#include <ostream>
#include <string>
#include <vector>

namespace quelton {
namespace {

// A shown window holding one label, painted once before the test starts counting.
class TLabelOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(300, 100);
        label.SetCaption("12:00:00");
        window.show();
        counter.watch(&label);
        QApplication::processEvents();
        ASSERT_GT(counter.paints(), 0)
            << "the label must be painted for the count to mean anything";
        counter.reset();
    }

    QWidget window;
    TLabel label{&window};
    testing::PaintCounter counter;
};

TEST_F(TLabelOnScreen, SameCaptionIsNotRedrawn)
{
    label.SetCaption("12:00:00");
    QApplication::processEvents();
    EXPECT_EQ(counter.paints(), 0);

    label.SetCaption("12:00:01");
    QApplication::processEvents();
    EXPECT_GT(counter.paints(), 0);
    EXPECT_EQ(label.Caption(), "12:00:01");
}

TEST(TLabel, AutoSizeFollowsTheCaptionUnlessSwitchedOff)
{
    QWidget window;
    TLabel label(&window);
    label.SetCaption("x");
    const int narrow = label.width();
    label.SetCaption("a much longer caption");
    const int wide = label.width();
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(label.size(), label.sizeHint());

    label.SetAutoSize(false);
    label.SetCaption("x");
    EXPECT_EQ(label.width(), wide);
}

// A form whose design sets its labels' captions and fonts, and whose OnCreate changes them again,
// as a design font that a stored font replaces.
class LabelledForm : public TForm {
public:
    TLabel* shown = nullptr;
    TLabel* hidden = nullptr;
    TLabel* fixed = nullptr;
    QSize shownWhileBuilding;

protected:
    void CreateComponents() override
    {
        auto* client = new QWidget(this);
        setCentralWidget(client);
        shown = new TLabel(client);
        shown->setGeometry(0, 0, 3, 3);
        shown->SetFont(FontDescription{"Sans Serif", 14, FontStyle::Bold, clBlack});
        shown->SetCaption("Design caption");
        hidden = new TLabel(client);
        hidden->setGeometry(0, 40, 3, 3);
        hidden->SetCaption("Hidden until asked for");
        hidden->hide();
        fixed = new TLabel(client);
        fixed->setGeometry(0, 80, 3, 3);
        fixed->SetCaption("Sized once");
        fixed->SetAutoSize(false);
        fixed->SetCaption("Then a longer caption that does not resize it");
        OnCreate = [this] {
            shown->SetFont(FontDescription{"Sans Serif", 20, FontStyle::Bold, clBlack});
            shown->SetCaption("12:00:00 AM");
            shownWhileBuilding = shown->size();
        };
    }
};

TEST(TLabel, WhileItsFormIsBuiltItIsMeasuredOnceForTheTextItEndsWith)
{
    LabelledForm form;
    form.SetDesignVisible(false);
    form.Construct();

    // Neither the design's font nor its caption was measured on the way.
    EXPECT_EQ(form.shownWhileBuilding, QSize(3, 3));
    EXPECT_EQ(form.shown->size(), form.shown->sizeHint());
    EXPECT_EQ(form.shown->text().toStdString(), "12:00:00 AM");

    // Switching AutoSize off keeps the size of the text it had until then, as at once.
    TLabel sizedOnce;
    sizedOnce.SetCaption("Sized once");
    EXPECT_EQ(form.fixed->size(), sizedOnce.size());

    // A hidden label is measured when it is first shown, and from then on at each change.
    form.show();
    form.hidden->show();
    QApplication::processEvents();
    EXPECT_EQ(form.hidden->size(), form.hidden->sizeHint());
    form.hidden->SetCaption("x");
    EXPECT_EQ(form.hidden->size(), form.hidden->sizeHint());
}

// A label whose digits alone change draws them from the layout it keeps. What it shows must be
// what a label given that text at once shows through QLabel's own drawing, to the pixel.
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
std::vector<QImage> shownAfterEach(const FontDescription& font,
                                   const std::vector<std::string>& captions)
{
    QWidget window;
    window.resize(400, 100);
    TLabel label(&window);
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
    return shownAfterEach(font, {caption}).front();
}

// Each caption after the first, shown after those before it, in size and pixels as a label that
// was given it at once shows it.
void expectEachShownAsAtOnce(const FontDescription& font, const std::vector<std::string>& captions)
{
    const std::vector<QImage> shown = shownAfterEach(font, captions);
    for (std::size_t i = 1; i < captions.size(); ++i) {
        SCOPED_TRACE(captions[i]);
        const QImage expected = shownAtOnce(font, captions[i]);
        ASSERT_EQ(shown[i].size(), expected.size());
        EXPECT_TRUE(shown[i] == expected);
    }
}

class TLabelDigitChange : public ::testing::TestWithParam<DigitChangeCase> {};

TEST_P(TLabelDigitChange, ShowsWhatALabelGivenTheTextAtOnceShows)
{
    const DigitChangeCase& change = GetParam();
    QWidget window;
    TLabel label(&window);
    label.SetFont(change.font);
    expectEachShownAsAtOnce(change.font, change.captions);

    for (const std::string& caption : change.captions) {
        label.SetCaption(caption);
        label.grab();
    }
    EXPECT_EQ(label.KeepsDigitLayout(), change.keepsLayout);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, TLabelDigitChange,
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
TEST(TLabel, ADigitPairKernedInTheFontIsNeverDrawnFromAKeptLayout)
{
    const QString family = testing::loadDejaVuSansKerningOnePair(
        QStringLiteral("Quelton Kerned Digits"), u'1', u'7', -400);
    const FontDescription font{toBytes(family), 20, 0, clBlack};
    const std::vector<std::string> captions{"10:00:00", "10:00:01", "10:00:17", "10:17:17"};
    expectEachShownAsAtOnce(font, captions);
    // The pair is really kerned: "17" is narrower than "10".
    EXPECT_LT(shownAtOnce(font, "10:00:17").width(), shownAtOnce(font, "10:00:10").width());

    QWidget window;
    TLabel label(&window);
    label.SetFont(font);
    label.SetCaption("10:00:00");
    label.SetCaption("10:00:01");
    EXPECT_FALSE(label.KeepsDigitLayout());
}

// A change beyond the digits lays the text out anew: what is shown is never a stale layout.
TEST(TLabel, AChangeBeyondTheDigitsIsLaidOutAnew)
{
    const FontDescription font{"DejaVu Sans", 20, FontStyle::Bold, clBlack};
    const std::vector<QImage> shown =
        shownAfterEach(font, {"11:59:58 AM", "11:59:59 AM", "11:59:59 PM", "11:59:58 PM"});
    EXPECT_TRUE(shown[2] == shownAtOnce(font, "11:59:59 PM"));
    EXPECT_TRUE(shown[3] == shownAtOnce(font, "11:59:58 PM"));

    // So does a change of font between two changes of digits.
    QWidget window;
    TLabel label(&window);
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

TEST(TLabel, ShowsMarkupLiterally)
{
    QWidget window;
    TLabel markup(&window);
    TLabel plain(&window);
    markup.SetCaption("<b>x</b>");
    plain.SetCaption("x");
    // Shown literally, eight characters need far more room than one bold "x".
    EXPECT_GT(markup.width(), 3 * plain.width());
    EXPECT_EQ(markup.text(), QString("<b>x</b>"));
}

TEST(TLabel, KeepsCaptionBytes)
{
    TLabel label;
    const std::string caption = "Stove \xC3\xA9t\xC3\xA9 off";
    label.SetCaption(caption);
    EXPECT_EQ(label.Caption(), caption);
    EXPECT_EQ(label.text(), QStringLiteral(u"Stove \u00e9t\u00e9 off"));
}

TEST(TLabel, FontIsCopiedWholeAndShown)
{
    TLabel label;
    const FontDescription font{"DejaVu Sans", 14, FontStyle::Bold, clRed};
    label.SetFont(font);
    EXPECT_EQ(label.Font(), font);
    EXPECT_EQ(label.font().pointSize(), 14);
    EXPECT_TRUE(label.font().bold());
    EXPECT_EQ(label.palette().color(QPalette::WindowText), toQColor(clRed));
}

TEST(TLabel, BackgroundColourFillsTheLabel)
{
    QWidget window;
    TLabel label(&window);
    label.SetAutoSize(false);
    label.resize(24, 20);
    label.SetBackgroundColor(clRed);
    const QImage image = label.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), toQColor(clRed));
    EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), toQColor(clRed));
}

void sendMouse(QWidget& widget, QEvent::Type type, Qt::MouseButton button, QPointF at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
                                                                   : Qt::NoButton;
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

TEST(TLabel, OnlyALeftClickInsideTheLabelIsAClick)
{
    struct Case {
        const char* name;
        Qt::MouseButton button;
        QPointF releaseAt;
        int clicks;
    };
    const Case cases[] = {
        {"left inside", Qt::LeftButton, {5, 5}, 1},
        {"right inside", Qt::RightButton, {5, 5}, 0},
        {"left released outside", Qt::LeftButton, {500, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        TLabel label(&window);
        label.SetAutoSize(false);
        label.resize(104, 24);
        int clicks = 0;
        label.OnClick = [&] { ++clicks; };
        sendMouse(label, QEvent::MouseButtonPress, c.button, {5, 5});
        sendMouse(label, QEvent::MouseButtonRelease, c.button, c.releaseAt);
        EXPECT_EQ(clicks, c.clicks);
    }
}

TEST(TLabel, ReleaseWithoutPressIsNoClick)
{
    TLabel label;
    int clicks = 0;
    label.OnClick = [&] { ++clicks; };
    sendMouse(label, QEvent::MouseButtonRelease, Qt::LeftButton, {1, 1});
    EXPECT_EQ(clicks, 0);
}

// A keyboard toggle takes the focus by Tab, shows a frame while it has it, and clicks on Space
// and Enter, once however long the key is held; a plain label takes no focus and ignores keys.
TEST(TLabel, AKeyboardToggleTakesTheFocusShowsAFrameAndClicksOnSpaceAndEnter)
{
    QWidget window;
    window.resize(200, 100);
    auto* before = new QLineEdit(&window);
    before->move(0, 70);
    auto* plain = new TLabel(&window);
    plain->SetCaption("plain");
    auto* key = new TLabel(&window);
    key->move(0, 40);
    key->SetBackgroundColor(cl3DLight);
    key->SetCaption("AM");
    key->SetKeyboardToggle(true);
    int plainClicks = 0;
    int keyClicks = 0;
    plain->OnClick = [&] { ++plainClicks; };
    key->OnClick = [&] { ++keyClicks; };
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(key->focusPolicy(), Qt::StrongFocus);

    const QImage unfocused = key->grab().toImage();
    before->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(before, &tab);
    ASSERT_TRUE(key->hasFocus()) << "Tab passes the plain label by";
    EXPECT_NE(key->grab().toImage(), unfocused) << "no focus frame shows";

    const auto press = [](TLabel* label, int code, Qt::KeyboardModifiers modifiers, bool autoRepeat) {
        QKeyEvent event(QEvent::KeyPress, code, modifiers, QString(), autoRepeat);
        QApplication::sendEvent(label, &event);
    };
    press(key, Qt::Key_Space, Qt::NoModifier, false);
    press(key, Qt::Key_Space, Qt::NoModifier, true);
    press(key, Qt::Key_Return, Qt::NoModifier, false);
    press(key, Qt::Key_Enter, Qt::KeypadModifier, false);
    press(key, Qt::Key_Space, Qt::ControlModifier, false);
    press(key, Qt::Key_A, Qt::NoModifier, false);
    EXPECT_EQ(keyClicks, 3);
    press(plain, Qt::Key_Space, Qt::NoModifier, false);
    EXPECT_EQ(plainClicks, 0);

    before->setFocus();
    EXPECT_EQ(key->grab().toImage(), unfocused) << "the frame goes with the focus";
}

// Assistive technology reads a keyboard toggle as a checkable button named by its caption,
// whose press and toggle actions click it, also when its caption was set before it became a
// toggle; a plain label stays a label.
TEST(TLabel, AKeyboardToggleIsACheckableButtonNamedByItsCaptionForAssistiveTechnology)
{
    QWidget window;
    auto* plain = new TLabel(&window);
    plain->SetCaption("Alarm is not set");
    auto* key = new TLabel(&window);
    key->SetCaption("AM"); // the caption's accessibility event makes a plain face first
    key->SetKeyboardToggle(true);
    key->OnClick = [key] { key->SetCaption(key->Caption() == "AM" ? "PM" : "AM"); };
    window.show();

    QAccessibleInterface* plainFace = QAccessible::queryAccessibleInterface(plain);
    ASSERT_NE(plainFace, nullptr);
    EXPECT_EQ(plainFace->role(), QAccessible::StaticText);

    QAccessibleInterface* keyFace = QAccessible::queryAccessibleInterface(key);
    ASSERT_NE(keyFace, nullptr);
    EXPECT_EQ(keyFace->role(), QAccessible::Button);
    EXPECT_TRUE(keyFace->state().checkable);
    EXPECT_EQ(keyFace->text(QAccessible::Name).toStdString(), "AM");
    QAccessibleActionInterface* actions = keyFace->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(keyFace->text(QAccessible::Name).toStdString(), "PM");
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(key->Caption(), "AM");
}

} // namespace
} // namespace quelton
