// The built clock's window under a real window manager, handled with the pointer as a person
// handles it: a resize by the frame snaps back to the window's place and size, a move by the
// caption bar stays, and a minimise by the window manager lasts until the person restores it.
// On a light and on a dark desktop theme every text of the window reads.
#include "core/TextContrast.h"
#include "e2e/ClockScenario.h"
#include "e2e/Waiting.h"

#include <QColor>
#include <QHash>

#include <algorithm>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

namespace quelton::testing {
namespace {

std::string Text(const QRect& r)
{
    std::ostringstream out;
    out << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    return out.str();
}

class ClockWindow : public ClockScenario {
protected:
    void SetUp() override
    {
        StartClockFromAnEarlierRun("2026-12-18 09:15:00");
        Window = MainXWindow();
        Probe->watch(Window);
        ExpectOuterBounds(LockedBounds);
    }

    // The program has done all it does about what the window manager told it once its clock
    // has ticked twice since.
    void LetTheProgramCatchUp() { WaitForTwoTicks(); }

    void ExpectOuterBounds(const QRect& bounds)
    {
        EXPECT_TRUE(waitUntil(StepTimeout, [&] { return Probe->outerRect(Window) == bounds; },
                              Probe.get()))
            << "expected " << Text(bounds) << ", the frame is at " << Text(Probe->outerRect(Window));
    }

    // The point of the caption bar that a person grabs: above the client area, in the middle.
    QPoint CaptionBar()
    {
        const QRect outer = Probe->outerRect(Window);
        const QRect client = Probe->clientRect(Window);
        return QPoint(outer.center().x(), (outer.top() + client.top()) / 2);
    }

    std::uint32_t Window = 0;
};

TEST_F(ClockWindow, AMoveByTheCaptionStaysAndAResizeByTheFrameSnapsBack)
{
    const QPoint offset(230, 160);
    const QRect moved(LockedBounds.topLeft() + offset, LockedBounds.size());
    Drag(CaptionBar(), CaptionBar() + offset);
    ExpectOuterBounds(moved);
    LetTheProgramCatchUp();
    EXPECT_EQ(Probe->outerRect(Window), moved) << "the window went back after a move";

    // The frame's bottom-right corner, dragged outwards; the window manager resizes, then the
    // program puts the window back at its place and size.
    const QRect outer = Probe->outerRect(Window);
    const QSize client = Probe->clientRect(Window).size();
    Probe->clearSeen();
    Drag(outer.bottomRight() - QPoint(1, 1), outer.bottomRight() + QPoint(90, 70));
    EXPECT_TRUE(waitUntil(StepTimeout, [&] { return Probe->seen().sizeOtherThan(client); },
                          Probe.get()))
        << "the window manager did not resize the window";
    ExpectOuterBounds(LockedBounds);
    LetTheProgramCatchUp();
    EXPECT_EQ(Probe->outerRect(Window), LockedBounds);
}

// A minimise that the window manager does (as its taskbar asks) lasts, and the person brings
// the window back where it was.
TEST_F(ClockWindow, AMinimiseByTheWindowManagerLastsUntilRestored)
{
    const QPoint offset(150, 90);
    const QRect moved(LockedBounds.topLeft() + offset, LockedBounds.size());
    Drag(CaptionBar(), CaptionBar() + offset);
    ExpectOuterBounds(moved);

    Probe->iconify(Window);
    ASSERT_TRUE(waitUntil(StepTimeout,
                          [&] { return Probe->isIconic(Window) && !Probe->isViewable(Window); },
                          Probe.get()))
        << "the window manager did not minimise the window";
    LetTheProgramCatchUp();
    EXPECT_TRUE(Probe->isIconic(Window)) << "the window did not stay minimised";
    EXPECT_FALSE(Probe->isViewable(Window));

    Probe->activate(Window);
    EXPECT_TRUE(waitUntil(StepTimeout,
                          [&] { return Probe->isViewable(Window) && !Probe->isIconic(Window); },
                          Probe.get()))
        << "the window did not come back";
    ExpectOuterBounds(moved);
}

// Task switchers and docks find the icon at each size they draw, none of them scaled.
TEST_F(ClockWindow, TheWindowManagerReceivesTheIconAtEachSizeItShows)
{
    const std::vector<QSize> sizes = Probe->iconSizes(Window);
    std::ostringstream seen;
    for (const QSize& size : sizes)
        seen << size.width() << "x" << size.height() << " ";
    EXPECT_EQ(sizes, (std::vector<QSize>{{16, 16}, {24, 24}, {32, 32}, {48, 48}, {64, 64}}))
        << "_NET_WM_ICON holds " << seen.str();
}

// The sound chooser and the font chooser, chosen from the menu, open centred on the clock's
// window, wherever the clock has been moved to.
TEST_F(ClockWindow, TheChoosersOpenCentredOnTheClock)
{
    const QPoint offset(300, 250);
    Drag(CaptionBar(), CaptionBar() + offset);
    ExpectOuterBounds(QRect(LockedBounds.topLeft() + offset, LockedBounds.size()));
    struct Case {
        const char* item;
        const char* caption;
    };
    for (const Case& c : {Case{"Alarm Sound", "Select Sound File"}, Case{"Set Font", "Font"}}) {
        SCOPED_TRACE(c.item);
        ChooseFromMenu("File", c.item);
        const AccessibleWindow chooser = WaitForWindow(c.caption);
        ASSERT_TRUE(chooser.exists());
        // Both windows wear the same frame, so their client areas share a centre when their
        // frames do (the bus tells where a window's client area is).
        const QRect clock = Probe->clientRect(Window);
        QRect shown;
        EXPECT_TRUE(waitUntil(StepTimeout, [&] {
            const auto windows = Screen->windows("quelton", c.caption);
            shown = windows.empty() ? QRect() : windows.front().nodes().front().extents;
            return (shown.center() - clock.center()).manhattanLength() <= 2;
        })) << c.caption << " opened at " << Text(shown) << ", the clock is at " << Text(clock);
        Key("Escape");
        WaitUntilGone(c.caption);
    }
}

// A desktop theme as Qt's GTK 3 platform theme takes it from the environment.
struct DesktopTheme {
    const char* name;
    std::vector<std::string> environment;
};

void PrintTo(const DesktopTheme& theme, std::ostream* out)
{
    *out << theme.name;
}

std::string PrintTheme(const ::testing::TestParamInfo<DesktopTheme>& info)
{
    return info.param.name;
}

// What a text on the screen looks like: its background (the colour most of its box shows), its
// ink (the pixel that stands out most from it), and how well the ink reads on it.
struct TextColours {
    QColor background;
    QColor ink;
    double contrast = 1;
};

Rgb ToRgb(const QColor& colour)
{
    return Rgb{colour.red(), colour.green(), colour.blue()};
}

TextColours MeasureText(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    TextColours colours;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            colours.background = QColor(it.key());
        }
    }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double contrast = ContrastRatio(ToRgb(QColor(it.key())), ToRgb(colours.background));
        if (contrast > colours.contrast) {
            colours.contrast = contrast;
            colours.ink = QColor(it.key());
        }
    }
    return colours;
}

std::string Text(const QColor& colour)
{
    std::ostringstream out;
    out << "rgb(" << colour.red() << "," << colour.green() << "," << colour.blue() << ")";
    return out.str();
}

class ThemedClockWindow : public ClockScenario, public ::testing::WithParamInterface<DesktopTheme> {
protected:
    void SetUp() override
    {
        StartDesktop();
        InstallProgram(true);
        WriteAppFile("alarm.ini", AppDir() + "alarm.wav\r\nSwitch off stove \r\n~\r\n");
        // The user's own colour for the time: dark red, which reads poorly on a dark theme.
        WriteAppFile("font.#", FontRecordBytes("DejaVu Sans", 20, 1, UsersTimeColour));
        ProgramEnvironment = GetParam().environment;
        StartProgram("2026-12-18 09:15:00");
        WaitForMainWindow();
    }

    // The text of the control, measured on the screen now, inside the rectangle (screen
    // coordinates) or, by default, the control's box less its frame.
    TextColours Measure(const AccessibleNode& control, std::optional<QRect> area = std::nullopt)
    {
        const std::uint32_t window = MainXWindow();
        const QImage image = Probe->grab(window);
        const QRect client = Probe->clientRect(window);
        const QRect box = area.value_or(control.extents.adjusted(3, 3, -3, -3));
        const QRect inImage = box.translated(-client.topLeft()).intersected(image.rect());
        EXPECT_FALSE(inImage.isEmpty()) << "\"" << control.name << "\" is not on the window";
        return inImage.isEmpty() ? TextColours{} : MeasureText(image, inImage);
    }

    void ExpectReadable(const std::string& what, const TextColours& colours)
    {
        std::cout << GetParam().name << ": " << what << " " << Text(colours.ink) << " on "
                  << Text(colours.background) << ", contrast " << colours.contrast << ":1\n";
        EXPECT_GE(colours.contrast, ReadableContrast)
            << what << ": " << Text(colours.ink) << " on " << Text(colours.background);
    }

    static constexpr std::uint32_t UsersTimeColour = 0x0000C0; // blue green red, little-endian
};

// Every text whose colour the design fixes reads on the theme's colours: the status texts, the
// panel's title, its hour and minute, its AM/PM key; the time keeps the colour the user chose.
TEST_P(ThemedClockWindow, EveryDesignedTextReadsAndTheTimeKeepsItsChosenColour)
{
    const AccessibleWindow idle = WaitForMainWindowWhere(
        [](const AccessibleWindow& w) { return TimeLabel(w) && w.showing("label", "Alarm is not set"); },
        "the clock shows the time and that no alarm is set");
    ExpectReadable("\"Alarm is not set\"", Measure(*idle.showing("label", "Alarm is not set")));
    // The time's ink is the user's colour itself, whatever it reads like on the theme.
    const TextColours time = Measure(*TimeLabel(idle));
    EXPECT_EQ(Text(time.ink), Text(QColor(0xC0, 0, 0))) << "the time does not show the chosen colour";

    ChooseFromMenu("File", "Set Alarm");
    const AccessibleWindow panel = WaitForMainWindowWhere(
        [](const AccessibleWindow& w) { return w.showing("push button", "Done").has_value(); },
        "the alarm panel shows");
    const std::vector<std::string> fields = panel.editTexts();
    ASSERT_EQ(fields.size(), 2u) << Describe();
    for (const AccessibleNode& node : panel.nodes()) {
        if (node.showing && node.role == "text")
            ExpectReadable("the field showing " + node.text, Measure(node));
    }
    const auto key = panel.showingToggle("AM");
    ASSERT_TRUE(key) << Describe();
    ExpectReadable("the AM/PM key", Measure(*key, key->extents));
    // The panel's title stands above its frame, the hour's field below it.
    const auto box = panel.showing("panel", "Set Alarm");
    ASSERT_TRUE(box) << Describe();
    int fieldTop = box->extents.bottom();
    for (const AccessibleNode& node : panel.nodes()) {
        if (node.showing && node.role == "text")
            fieldTop = std::min(fieldTop, node.extents.top());
    }
    const QRect title(box->extents.left(), box->extents.top(), box->extents.width() / 2,
                      (fieldTop - box->extents.top()) / 2);
    ExpectReadable("the panel's title \"Set Alarm\"", Measure(*box, title));

    const auto done = panel.showing("push button", "Done");
    ASSERT_TRUE(done);
    Click(*done);
    const AccessibleWindow armed = WaitForMainWindowWhere(
        [](const AccessibleWindow& w) {
            return w.showing("label", "Alarm is set for") && w.showing("label", "09:16:00");
        },
        "the window says the alarm is set for 09:16:00");
    ExpectReadable("\"Alarm is set for\"", Measure(*armed.showing("label", "Alarm is set for")));
    ExpectReadable("the alarm's time", Measure(*armed.showing("label", "09:16:00")));
}

INSTANTIATE_TEST_SUITE_P(
    Themes, ThemedClockWindow,
    ::testing::Values(DesktopTheme{"Light", {}},
                      DesktopTheme{"AdwaitaDark", {"QT_QPA_PLATFORMTHEME=gtk3", "GTK_THEME=Adwaita:dark"}}),
    PrintTheme);

} // namespace
} // namespace quelton::testing
