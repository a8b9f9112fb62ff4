// Every designed caption of a control with fixed bounds shows whole: drawn in the font the program
// really uses (the design font as start-up maps it), with the style's own alignment, its ink lies
// inside the part of the control that shows (clear of a button's bevel, and within every parent).
// The suite runs once at the normal scale and once at QT_SCALE_FACTOR=2, and checks that it runs
// at the scale it was registered for.
#include "app/AlarmFixture.h"
#include "app/ProgramStartup.h"
#include "support/ExpectedScale.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <functional>
#include <iostream>
#include <ostream>

namespace quelton::testing {
namespace {

// Where a control draws its caption, and how it aligns it there.
struct TextPlace {
    QRect rect;        // in the control's coordinates
    int alignment = 0; // Qt::Alignment flags
    int clearance = 0; // pixels kept free between the ink and the edge of the place
};

TextPlace ButtonTextPlace(QPushButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // A caption that touches the bevel looks cut: one pixel stays free inside it.
    return {button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button),
            Qt::AlignCenter, 1};
}

TextPlace LabelTextPlace(TLabel& label)
{
    const int margin = label.margin();
    return {label.contentsRect().adjusted(margin, margin, -margin, -margin),
            static_cast<int>(label.alignment())};
}

TextPlace GroupBoxTitlePlace(QGroupBox& box)
{
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = box.alignment();
    return {box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box),
            Qt::AlignCenter};
}

// The ink of the text as the control draws it, in the control's coordinates: drawn into an image
// much larger than the place, so that nothing is clipped, at the screen's pixel ratio.
QRectF InkOf(const QString& text, const QFont& font, const TextPlace& place)
{
    const qreal ratio = qApp->devicePixelRatio();
    const int room = 200;
    const QSize logical = place.rect.size() + QSize(2 * room, 2 * room);
    QImage image((QSizeF(logical) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(room, room), place.rect.size()), place.alignment, text);
    }
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0)
        return {};
    const QRectF device(left, top, right - left + 1, bottom - top + 1);
    const QRectF inPlace(device.topLeft() / ratio, device.size() / ratio);
    return inPlace.translated(place.rect.topLeft() - QPointF(room, room));
}

// The part of the control that shows: its rectangle cut by each parent's, up to the window.
QRect ShowingPart(QWidget& control)
{
    QRect part = control.rect();
    for (QWidget* parent = control.parentWidget(); parent; parent = parent->parentWidget()) {
        part &= QRect(control.mapFrom(parent, QPoint(0, 0)), parent->size());
        if (parent->isWindow())
            break;
    }
    return part;
}

struct Caption {
    const char* name; // the control, and which of its captions
    std::function<QWidget&()> control;
    std::function<void()> show;          // gives the control the caption and shows it
    std::function<QString()> text;
    std::function<TextPlace()> place;
};

class CaptionFit : public AlarmFixture {
protected:
    void SetUp() override
    {
        AlarmFixture::SetUp();
        // The program's own start-up: its style and the design font's stand-in.
        quelton::StartProgram(*Application);
        StartAt(21, 58);
        OpenPanel();
    }

    static void ShowLabel(TLabel* label, const char* caption)
    {
        label->SetCaption(caption);
        label->show();
    }

    std::vector<Caption> Captions()
    {
        const auto button = [](const char* name, QPushButton* const& b) {
            return Caption{name, [&b]() -> QWidget& { return *b; }, [&b] { b->show(); },
                           [&b] { return b->text(); }, [&b] { return ButtonTextPlace(*b); }};
        };
        const auto label = [](const char* name, TLabel* const& l, const char* caption) {
            return Caption{name, [&l]() -> QWidget& { return *l; }, [&l, caption] { ShowLabel(l, caption); },
                           [&l] { return l->text(); }, [&l] { return LabelTextPlace(*l); }};
        };
        return {
            label("Form2.Label1 (the prompt)", Form2->Label1, "Enter alarm text.  Eg. \"Switch off stove\""),
            button("Form2.Button1", Form2->Button1),
            button("Form2.Button2", Form2->Button2),
            Caption{"Form1.GroupBox1 (the panel's title)", []() -> QWidget& { return *Form1->GroupBox1; },
                    [] {}, [] { return Form1->GroupBox1->title(); },
                    [] { return GroupBoxTitlePlace(*Form1->GroupBox1); }},
            label("Form1.Label1 AM", Form1->Label1, "AM"),
            label("Form1.Label1 PM", Form1->Label1, "PM"),
            button("Form1.Button1", Form1->Button1),
            button("Form1.Button2", Form1->Button2),
            button("Form1.Button3", Form1->Button3),
            button("Form1.Button4", Form1->Button4),
            label("Form1.Label2 not set", Form1->Label2, "Alarm is not set"),
            label("Form1.Label2 set", Form1->Label2, "Alarm is set for"),
            label("Form1.Label3 (the widest time)", Form1->Label3, "12:59:00 PM"),
            label("Form1.Label4 help", Form1->Label4, "Help topics"),
            label("Form1.Label4 about", Form1->Label4, "About"),
        };
    }
};

TEST_F(CaptionFit, EveryDesignedCaptionShowsWholeInItsControl)
{
    ASSERT_EQ(qApp->devicePixelRatio(), expectedScale()) << "runs at the scale it was registered for";
    Form2->show();
    ASSERT_EQ(Form1->Label1->font().family().toStdString(), "Liberation Sans")
        << "the design font's stand-in is what the controls use";
    std::cout << "scale " << qApp->devicePixelRatio() << ", font "
              << Form1->Button3->font().family().toStdString() << "\n";
    for (const Caption& caption : Captions()) {
        SCOPED_TRACE(caption.name);
        caption.show();
        QWidget& control = caption.control();
        const QString text = caption.text();
        ASSERT_FALSE(text.isEmpty());
        const TextPlace place = caption.place();
        const QRectF ink = InkOf(text, control.font(), place);
        const int clear = place.clearance;
        const QRect showing = place.rect.adjusted(clear, clear, -clear, -clear) & ShowingPart(control);
        std::cout << caption.name << " \"" << text.toStdString() << "\": ink " << ink.width() << " x "
                  << ink.height() << " at " << ink.x() << "," << ink.y() << " in " << showing.width()
                  << " x " << showing.height() << " at " << showing.x() << "," << showing.y() << "\n";
        ASSERT_FALSE(ink.isEmpty()) << "the caption draws nothing";
        EXPECT_TRUE(QRectF(showing).contains(ink))
            << "\"" << text.toStdString() << "\" needs " << ink.width() << " x " << ink.height()
            << " px at " << ink.x() << "," << ink.y() << "; " << showing.width() << " x "
            << showing.height() << " at " << showing.x() << "," << showing.y() << " show";
    }
}

} // namespace
} // namespace quelton::testing
