// The label redraws only on a real change of text, sizes itself, shows text literally, and
// answers the left click alone.
#include "platform/style/FontConversion.h"
#include "platform/widgets/Label.h"
#include "support/PaintCounter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointF>
#include <QWidget>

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

} // namespace
} // namespace quelton
