// Motif window manager hints: built from the caption buttons a form wants, written through the
// X11 connection Qt already holds.
#include "platform/X11WindowHints.h"

#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace quelton {

namespace {

// Bits of the Motif hints; the "all" bits are never used, since they invert the meaning of the
// others.
constexpr std::uint32_t HintsFunctions = 1u << 0;
constexpr std::uint32_t HintsDecorations = 1u << 1;

constexpr std::uint32_t FunctionResize = 1u << 1;
constexpr std::uint32_t FunctionMove = 1u << 2;
constexpr std::uint32_t FunctionMinimize = 1u << 3;
constexpr std::uint32_t FunctionMaximize = 1u << 4;
constexpr std::uint32_t FunctionClose = 1u << 5;

constexpr std::uint32_t DecorationBorder = 1u << 1;
constexpr std::uint32_t DecorationResizeHandle = 1u << 2;
constexpr std::uint32_t DecorationTitle = 1u << 3;
constexpr std::uint32_t DecorationMenu = 1u << 4;
constexpr std::uint32_t DecorationMinimize = 1u << 5;
constexpr std::uint32_t DecorationMaximize = 1u << 6;

} // namespace

MotifWmHints captionBarHints(Qt::WindowFlags buttons)
{
    MotifWmHints hints;
    hints.flags = HintsFunctions | HintsDecorations;
    // Minimising stays allowed without its button: the program minimises itself (File >
    // Minimize), and window managers that apply the functions strictly would refuse it otherwise.
    hints.functions = FunctionMove | FunctionResize | FunctionMinimize;
    hints.decorations = DecorationBorder | DecorationResizeHandle | DecorationTitle;
    if (buttons & Qt::WindowSystemMenuHint)
        hints.decorations |= DecorationMenu;
    if (buttons & Qt::WindowMinimizeButtonHint)
        hints.decorations |= DecorationMinimize;
    if (buttons & Qt::WindowMaximizeButtonHint) {
        hints.functions |= FunctionMaximize;
        hints.decorations |= DecorationMaximize;
    }
    // The close box has no decoration bit of its own: the close function decides it.
    if (buttons & Qt::WindowCloseButtonHint)
        hints.functions |= FunctionClose;
    return hints;
}

bool writeMotifHints(const QWidget& window, const MotifWmHints& hints)
{
#if QT_CONFIG(xcb)
    // Other platform plugins (offscreen among them) may offer an X11 interface too; only the
    // xcb plugin's native windows are X11 windows.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    if (!window.isWindow() || !window.testAttribute(Qt::WA_WState_Created))
        return false;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    const auto id = static_cast<xcb_window_t>(window.internalWinId());
    if (!connection || id == XCB_WINDOW_NONE)
        return false;

    static constexpr char AtomName[] = "_MOTIF_WM_HINTS";
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, sizeof AtomName - 1, AtomName);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    if (!reply)
        return false;
    // The property's type is its own atom, as window managers expect.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, reply->atom, reply->atom, 32,
                        sizeof(MotifWmHints) / sizeof(std::uint32_t), &hints);
    xcb_flush(connection);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(hints);
    return false;
#endif
}

} // namespace quelton
