// The up-down steps the number in its edit by one within its range, without wrapping and
// without leading zeros, from its arrows and from the arrow keys; while it has the keyboard its
// edge shows the program's focus mark. The suite runs at the normal scale and at twice that.
#include "platform/widgets/Label.h"
#include "platform/widgets/UpDown.h"
#include "support/ExpectedScale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRect>
#include <QToolButton>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace quelton {
namespace {

enum class Arrow { Up, Down };

// One step and its result. position is set on the control itself and shown is the text of its
// edit; they differ on purpose in some cases, to show which of the two a step starts from.
struct StepCase {
    const char* name;
    int min;
    int max;
    int position;
    const char* shown;
    Arrow arrow;
    const char* expectedText;
    int expectedPosition;
    // Counts textChanged signals; 0 means the step left the text alone, padding included.
    int textChanges;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name;
}

class TUpDownStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(TUpDownStep, StepsFromTheNumberShown)
{
    const StepCase& c = GetParam();
    QLineEdit edit(QString::fromLatin1(c.shown));
    // Read-only keeps out the user's typing, but a step must still be able to change the text.
    edit.setReadOnly(true);
    TUpDown upDown;
    upDown.SetMin(c.min);
    upDown.SetMax(c.max);
    upDown.SetPosition(c.position);
    upDown.SetAssociate(&edit);
    int changes = 0;
    // Connected after the setup, so only changes made by the step itself are counted.
    QObject::connect(&edit, &QLineEdit::textChanged, [&] { ++changes; });

    if (c.arrow == Arrow::Up)
        upDown.ClickUp();
    else
        upDown.ClickDown();

    EXPECT_EQ(edit.text(), QString::fromLatin1(c.expectedText));
    EXPECT_EQ(upDown.Position(), c.expectedPosition);
    EXPECT_EQ(changes, c.textChanges);
}

// A readable number in the edit wins over the position: "00" with position 5 steps down to
// position 0, and the text stays "00" because the value is already at the minimum. An empty text
// falls back on the position, so 5 becomes 6. A number outside the range ends at the nearer limit,
// 75 giving 59. The two extreme numbers are those where adding or subtracting one would overflow
// an int.
INSTANTIATE_TEST_SUITE_P(
    TUpDown, TUpDownStep,
    ::testing::Values(
        StepCase{"PaddedZeroUp", 0, 12, 0, "00", Arrow::Up, "1", 1, 1},
        StepCase{"PaddedSixUpWithoutLeadingZero", 0, 12, 0, "06", Arrow::Up, "7", 7, 1},
        StepCase{"MinuteDown", 0, 59, 0, "59", Arrow::Down, "58", 58, 1},
        StepCase{"HourStopsAtMax", 0, 12, 0, "12", Arrow::Up, "12", 12, 0},
        StepCase{"MinuteStopsAtMax", 0, 59, 0, "59", Arrow::Up, "59", 59, 0},
        StepCase{"StopsAtMinWithoutWrapping", 0, 12, 5, "00", Arrow::Down, "00", 0, 0},
        StepCase{"NotANumberStartsFromPosition", 0, 12, 5, "", Arrow::Up, "6", 6, 1},
        StepCase{"NumberAboveRangeIsPulledIn", 0, 59, 0, "75", Arrow::Up, "59", 59, 1},
        StepCase{"LargestNumberDoesNotOverflow", 0, 59, 0, "2147483647", Arrow::Up, "59", 59, 1},
        StepCase{"SmallestNumberDoesNotOverflow", 0, 59, 0, "-2147483648", Arrow::Down, "0", 0, 1}),
    [](const ::testing::TestParamInfo<StepCase>& step) { return std::string(step.param.name); });

TEST(TUpDown, WithoutAnEditStepsItsPosition)
{
    TUpDown upDown;
    upDown.SetMax(2);
    upDown.ClickUp();
    upDown.ClickUp();
    // The third step must be lost at the maximum of 2, not remembered: the single step down
    // afterwards gives 1.
    upDown.ClickUp();
    EXPECT_EQ(upDown.Position(), 2);
    upDown.ClickDown();
    EXPECT_EQ(upDown.Position(), 1);
}

class TUpDownBound : public ::testing::Test {
protected:
    void SetUp() override
    {
        upDown.SetMax(12);
        upDown.SetAssociate(&edit);
    }

    // Declared before the up-down, so the edit outlives the control that refers to it.
    QLineEdit edit{QStringLiteral("05")};
    TUpDown upDown;
};

TEST_F(TUpDownBound, ArrowButtonsStepTheEdit)
{
    // The buttons are found by object name, so these names have to stay as the control sets them.
    auto* up = upDown.findChild<QToolButton*>(QStringLiteral("up"));
    auto* down = upDown.findChild<QToolButton*>(QStringLiteral("down"));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    // click() runs the handlers before it returns, so the text can be checked at once: "05" goes
    // up to 6, then down twice to 4.
    up->click();
    EXPECT_EQ(edit.text(), QStringLiteral("6"));
    down->click();
    down->click();
    EXPECT_EQ(edit.text(), QStringLiteral("4"));
}

TEST_F(TUpDownBound, ArrowKeysStepTheEdit)
{
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    // The keys go to the up-down itself, not to the edit.
    QApplication::sendEvent(&upDown, &up);
    EXPECT_EQ(edit.text(), QStringLiteral("6"));
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&upDown, &down);
    QApplication::sendEvent(&upDown, &down);
    EXPECT_EQ(edit.text(), QStringLiteral("4"));
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&upDown, &other);
    EXPECT_EQ(edit.text(), QStringLiteral("4"));
}

TEST_F(TUpDownBound, ArrowsFillTheControlOneAboveTheOther)
{
    auto* up = upDown.findChild<QToolButton*>(QStringLiteral("up"));
    auto* down = upDown.findChild<QToolButton*>(QStringLiteral("down"));
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    // No size has been set yet, so this checks the control's initial size, 15 by 28, split into
    // equal halves.
    EXPECT_EQ(up->geometry(), QRect(0, 0, 15, 14));
    EXPECT_EQ(down->geometry(), QRect(0, 14, 15, 14));
    // With an odd height of 29 the upper arrow gets 14 and the lower one the remaining 15, leaving
    // no uncovered line at the bottom.
    upDown.setGeometry(41, 24, 15, 29);
    upDown.show(); // a hidden child gets its resize event when shown
    EXPECT_EQ(up->geometry(), QRect(0, 0, 15, 14));
    EXPECT_EQ(down->geometry(), QRect(0, 14, 15, 15));
}

// The colours of one ring of device pixels of a widget's picture, `inset` pixels in from its
// edge, clockwise from the top left corner.
std::vector<QColor> EdgeColours(const QImage& picture, int inset)
{
    std::vector<QColor> ring;
    const int left = inset;
    const int top = inset;
    const int right = picture.width() - 1 - inset;
    const int bottom = picture.height() - 1 - inset;
    for (int x = left; x < right; ++x)
        ring.push_back(picture.pixelColor(x, top));
    for (int y = top; y < bottom; ++y)
        ring.push_back(picture.pixelColor(right, y));
    for (int x = right; x > left; --x)
        ring.push_back(picture.pixelColor(x, bottom));
    for (int y = bottom; y > top; --y)
        ring.push_back(picture.pixelColor(left, y));
    return ring;
}

// The focused up-down shows the AM/PM key's focus mark, a line in the highlight colour all along
// its edge over both arrows, and nothing of it without the focus; at twice the scale the line is
// twice as wide and still lies along the edge, for the key as for the up-down.
TEST(TUpDown, ShowsTheKeysFocusMarkAlongItsEdgeWhileItHasTheKeyboard)
{
    ASSERT_EQ(qApp->devicePixelRatio(), testing::expectedScale()) << "runs at its registered scale";
    QWidget window;
    window.resize(120, 80);
    auto* before = new QLineEdit(&window);
    before->setGeometry(0, 0, 40, 21);
    auto* upDown = new TUpDown(&window);
    upDown->setGeometry(41, 24, 15, 28);
    auto* key = new TLabel(&window);
    key->setGeometry(70, 24, 20, 13);
    key->SetAutoSize(false);
    key->SetCaption("AM");
    key->SetKeyboardToggle(true);
    window.show();
    QApplication::processEvents();

    for (QWidget* control : std::initializer_list<QWidget*>{upDown, key}) {
        SCOPED_TRACE(control == upDown ? "up-down" : "AM/PM key");
        before->setFocus();
        const QImage unfocused = control->grab().toImage();
        control->setFocus();
        ASSERT_TRUE(control->hasFocus());
        const QImage focused = control->grab().toImage();
        before->setFocus();
        const QImage focusGone = control->grab().toImage();

        const QColor mark = control->palette().color(QPalette::Active, QPalette::Highlight);
        const qreal scale = testing::expectedScale();
        for (int ring = 0; ring < static_cast<int>(scale); ++ring) {
            SCOPED_TRACE(ring);
            const std::vector<QColor> edge = EdgeColours(focused, ring);
            EXPECT_EQ(std::count(edge.begin(), edge.end(), mark), static_cast<std::ptrdiff_t>(edge.size()))
                << "the whole edge is marked, one pixel wide";
            const std::vector<QColor> unmarked = EdgeColours(unfocused, ring);
            EXPECT_EQ(std::count(unmarked.begin(), unmarked.end(), mark), 0) << "no mark without the focus";
        }
        const std::vector<QColor> inside = EdgeColours(focused, static_cast<int>(scale));
        EXPECT_LT(std::count(inside.begin(), inside.end(), mark), static_cast<std::ptrdiff_t>(inside.size()))
            << "no wider than one pixel";
        EXPECT_TRUE(focusGone == unfocused) << "the mark goes with the focus";
    }
    EXPECT_EQ(upDown->geometry(), QRect(41, 24, 15, 28));
}

} // namespace
} // namespace quelton
