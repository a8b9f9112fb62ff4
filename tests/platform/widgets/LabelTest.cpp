// The label redraws only on a real change of text, sizes itself, shows text literally, and
// answers the left click alone.
#include "platform/style/FontConversion.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/Label.h"
#include "platform/base/TextConversion.h"
#include "support/PaintCounter.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPointF>
#include <QWidget>

#include <string>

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

// A designed colour is measured against what the label's text stands on when it is shown: its
// own background colour, set after its font, and the theme's window before that; the user's
// font keeps its colour on any background.
TEST(TLabel, ADesignedColourIsMeasuredAgainstTheBackgroundItEndsUpOn)
{
    const QPalette saved = QApplication::palette();
    QPalette theme = saved;
    // Dark windows, but light 3-D faces: black reads on the faces and not on the window.
    theme.setColor(QPalette::Window, QColor(50, 50, 50));
    theme.setColor(QPalette::WindowText, QColor(240, 240, 240));
    theme.setColor(QPalette::Light, QColor(230, 230, 230));
    QApplication::setPalette(theme);
    const FontDescription black{"MS Sans Serif", 12, 0, clBlack};
    struct Case {
        const char* name;
        bool designed;
        bool onLightFace;
        QColor text;
    };
    const Case cases[] = {
        {"designed, on the window", true, false, QColor(240, 240, 240)},
        {"designed, on a light face set after the font", true, true, Qt::black},
        {"the user's, on the window", false, false, Qt::black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TLabel label;
        if (c.designed)
            label.SetDesignFont(black);
        else
            label.SetFont(black);
        if (c.onLightFace)
            label.SetBackgroundColor(cl3DLight);
        EXPECT_EQ(label.palette().color(QPalette::WindowText).name().toStdString(),
                  c.text.name().toStdString());
        EXPECT_EQ(label.Font(), black) << "the label keeps the font as given";
    }
    QApplication::setPalette(saved);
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
