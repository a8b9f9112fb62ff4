// The Motif hints built from a caption bar's buttons, checked against the bit values window
// managers read, and that the X11 calls do nothing away from X11.
#include "platform/windowsystem/X11Window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include <cstdint>

namespace quelton {
namespace {

// The property's bits as the Motif window manager defines them and window managers read them.
constexpr std::uint32_t Functions = 0x1, Decorations = 0x2;
// Functions and decorations are separate fields that reuse the same values: 0x20 is Close in one
// and DecorMinimize in the other. A bit is only meaningful in its own field.
constexpr std::uint32_t FuncAll = 0x1, Resize = 0x2, Move = 0x4, FuncMinimize = 0x8,
                        FuncMaximize = 0x10, Close = 0x20;
constexpr std::uint32_t DecorAll = 0x1, Border = 0x2, ResizeHandle = 0x4, Title = 0x8,
                        Menu = 0x10, DecorMinimize = 0x20, DecorMaximize = 0x40;

constexpr Qt::WindowFlags AllButtons = Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

TEST(CaptionBarHints, OffersExactlyTheButtonsAskedFor)
{
    struct Case {
        const char* name;
        Qt::WindowFlags buttons;
        std::uint32_t functions;
        std::uint32_t decorations;
    };
    // Moving, resizing and minimising are offered even without buttons, so "none" has 0x2 | 0x4 |
    // 0x8 = 0xE as functions. The system menu and minimise buttons add only a decoration, close
    // adds only a function because there is no decoration bit for it, and maximise adds one of
    // each. "all" comes to 0x3E for functions and 0x7E for decorations.
    const Case cases[] = {
        {"none", {}, Move | Resize | FuncMinimize, Border | ResizeHandle | Title},
        {"system menu", Qt::WindowSystemMenuHint, Move | Resize | FuncMinimize,
         Border | ResizeHandle | Title | Menu},
        {"minimise", Qt::WindowMinimizeButtonHint, Move | Resize | FuncMinimize,
         Border | ResizeHandle | Title | DecorMinimize},
        {"maximise", Qt::WindowMaximizeButtonHint, Move | Resize | FuncMinimize | FuncMaximize,
         Border | ResizeHandle | Title | DecorMaximize},
        {"close", Qt::WindowCloseButtonHint, Move | Resize | FuncMinimize | Close,
         Border | ResizeHandle | Title},
        {"all", AllButtons, Move | Resize | FuncMinimize | FuncMaximize | Close,
         Border | ResizeHandle | Title | Menu | DecorMinimize | DecorMaximize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MotifWmHints hints = captionBarHints(c.buttons);
        // The flags say which fields are to be read, so both bits are needed for the functions and
        // the decorations to count.
        EXPECT_EQ(hints.flags, Functions | Decorations);
        EXPECT_EQ(hints.functions, c.functions);
        EXPECT_EQ(hints.decorations, c.decorations);
        EXPECT_EQ(hints.inputMode, 0);
        EXPECT_EQ(hints.status, 0u);
    }
}

// With the "all" bit set, the other bits in the field name what to leave out instead of what to
// offer, which would turn the meaning of the hints around.
TEST(CaptionBarHints, NeverUsesTheAllBitsThatInvertTheOthers)
{
    const Qt::WindowType buttons[] = {Qt::WindowSystemMenuHint, Qt::WindowMinimizeButtonHint,
                                      Qt::WindowMaximizeButtonHint, Qt::WindowCloseButtonHint};
    // Walks all 16 combinations of the four buttons, bit n standing for buttons[n]: set 5 is
    // binary 0101, the system menu and maximise.
    for (unsigned set = 0; set < 16; ++set) {
        Qt::WindowFlags flags;
        for (unsigned bit = 0; bit < 4; ++bit)
            if (set & (1u << bit))
                flags |= buttons[bit];
        SCOPED_TRACE(testing::Message() << "buttons 0x" << std::hex << flags.toInt());
        const MotifWmHints hints = captionBarHints(flags);
        EXPECT_EQ(hints.functions & FuncAll, 0u);
        EXPECT_EQ(hints.decorations & DecorAll, 0u);
    }
}

TEST(CaptionBarHints, IgnoresFlagsOtherThanTheButtons)
{
    const Qt::WindowFlags others = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint;
    // The same button is asked for with and without the extra flags, so any difference comes from
    // those flags.
    const MotifWmHints plain = captionBarHints(Qt::WindowCloseButtonHint);
    const MotifWmHints mixed = captionBarHints(others | Qt::WindowCloseButtonHint);
    EXPECT_EQ(mixed.flags, plain.flags);
    EXPECT_EQ(mixed.functions, plain.functions);
    EXPECT_EQ(mixed.decorations, plain.decorations);
}

TEST(X11Window, DoesNothingAwayFromX11)
{
    // Under X11 the calls below would have real work to do, so the test stops here on that
    // platform.
    ASSERT_NE(QApplication::platformName(), QStringLiteral("xcb"));
    QWidget window;
    window.show();
    QApplication::processEvents();
    // The native window exists by now, so the false result below comes from the platform and not
    // from a window still to be created.
    ASSERT_TRUE(window.testAttribute(Qt::WA_WState_Created));
    EXPECT_FALSE(writeMotifHints(window, captionBarHints({})));
    // The callback is empty because a watch that is not listening has nothing to report.
    const FrameExtentsWatch watch(window, [] {});
    EXPECT_FALSE(watch.listening());
}

} // namespace
} // namespace quelton
