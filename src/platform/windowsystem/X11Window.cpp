// The program's xcb calls, through the X11 connection Qt already holds: Motif hints built from
// the caption buttons a form wants, the urgency hint, and a watch on the frame extents of a form's window.
#include "platform/windowsystem/X11Window.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <utility>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>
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

#if QT_CONFIG(xcb)
// Qt's own connection to the X server, or null when the program does not run on X11. Other
// platform plugins (offscreen among them) may offer an X11 interface too; only the xcb plugin's
// windows are X11 windows.
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

// The widget's X11 window, or none while it has no native window.
xcb_window_t x11Window(const QWidget& window)
{
    if (!window.isWindow() || !window.testAttribute(Qt::WA_WState_Created))
        return XCB_WINDOW_NONE;
    return static_cast<xcb_window_t>(window.internalWinId());
}

xcb_atom_t internAtom(xcb_connection_t* connection, std::string_view name)
{
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0,
                                              static_cast<std::uint16_t>(name.size()),
                                              name.data()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}
#endif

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
    xcb_connection_t* connection = x11Connection();
    const xcb_window_t id = x11Window(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return false;
    const xcb_atom_t atom = internAtom(connection, "_MOTIF_WM_HINTS");
    if (atom == XCB_ATOM_NONE)
        return false;
    // The property's type is its own atom, as window managers expect.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atom, atom, 32,
                        sizeof(MotifWmHints) / sizeof(std::uint32_t), &hints);
    xcb_flush(connection);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(hints);
    return false;
#endif
}

bool setUrgencyHint(const QWidget& window, bool urgent)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = x11Connection();
    const xcb_window_t id = x11Window(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return false;
    // WM_HINTS is nine 32-bit values: the flags first, then the fields they make valid.
    constexpr std::uint32_t HintsLength = 9;
    constexpr std::uint32_t UrgencyFlag = 1u << 8;
    std::uint32_t hints[HintsLength] = {};
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection,
                               xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS,
                                                XCB_ATOM_WM_HINTS, 0, HintsLength),
                               nullptr),
        &std::free);
    if (reply && reply->format == 32) {
        const int length = xcb_get_property_value_length(reply.get());
        const auto count = std::min<std::size_t>(HintsLength, static_cast<std::size_t>(length) / 4);
        std::memcpy(hints, xcb_get_property_value(reply.get()), count * 4);
    }
    if (urgent)
        hints[0] |= UrgencyFlag;
    else
        hints[0] &= ~UrgencyFlag;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS,
                        XCB_ATOM_WM_HINTS, 32, HintsLength, hints);
    xcb_flush(connection);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(urgent);
    return false;
#endif
}

#if QT_CONFIG(xcb)
namespace {

template <class Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The window manager's frame that holds the window: its ancestor just below the root; the
// window itself when no frame holds it.
xcb_window_t frameOf(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_window_t current = window;
    for (;;) {
        const XReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, current), nullptr), &std::free);
        if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == tree->root)
            return current;
        current = tree->parent;
    }
}

// The alpha values of one row or column of the window's image, or nothing when it cannot be read.
std::vector<std::uint8_t> alphaLine(xcb_connection_t* connection, xcb_window_t window, int x, int y,
                                    int width, int height)
{
    const XReply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                          static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                          static_cast<std::uint16_t>(width),
                                          static_cast<std::uint16_t>(height), ~0u),
                            nullptr),
        &std::free);
    std::vector<std::uint8_t> alpha;
    const auto pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (!image || image->depth != 32 ||
        static_cast<std::size_t>(xcb_get_image_data_length(image.get())) < pixels * 4)
        return alpha;
    // 32 bits a pixel, blue green red alpha in memory.
    const std::uint8_t* data = xcb_get_image_data(image.get());
    alpha.reserve(pixels);
    for (std::size_t i = 0; i < pixels; ++i)
        alpha.push_back(data[i * 4 + 3]);
    return alpha;
}

// How many values at the start of the line are not opaque, looking no further than `limit`
// (where the window itself begins); nothing when none is opaque up to there.
std::optional<int> clearLead(const std::vector<std::uint8_t>& alpha, int limit, bool fromEnd)
{
    // The frame has no border on this side.
    if (limit <= 0)
        return 0;
    const int size = static_cast<int>(alpha.size());
    for (int i = 0; i < std::min(limit, size); ++i) {
        if (alpha[static_cast<std::size_t>(fromEnd ? size - 1 - i : i)] == 0xff)
            return i;
    }
    return std::nullopt;
}

} // namespace
#endif

FrameShadow frameShadow(const QWidget& window)
{
    FrameShadow shadow;
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = x11Connection();
    const xcb_window_t id = x11Window(window);
    if (!connection || id == XCB_WINDOW_NONE)
        return shadow;
    const xcb_window_t frame = frameOf(connection, id);
    if (frame == id)
        return shadow;
    const XReply<xcb_get_geometry_reply_t> frameGeometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, frame), nullptr), &std::free);
    const XReply<xcb_get_geometry_reply_t> clientGeometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    // An opaque frame shows all of itself.
    if (!frameGeometry || !clientGeometry || frameGeometry->depth != 32)
        return shadow;
    const XReply<xcb_translate_coordinates_reply_t> inFrame(
        xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, frame, 0, 0),
                                        nullptr),
        &std::free);
    if (!inFrame)
        return shadow;
    const int frameWidth = frameGeometry->width;
    const int frameHeight = frameGeometry->height;
    const int clientLeft = inFrame->dst_x;
    const int clientTop = inFrame->dst_y;
    const int clientRight = frameWidth - clientLeft - clientGeometry->width;
    const int clientBottom = frameHeight - clientTop - clientGeometry->height;
    // One row through the middle of the window and one column through it, across the frame.
    const std::vector<std::uint8_t> row =
        alphaLine(connection, frame, 0, clientTop + clientGeometry->height / 2, frameWidth, 1);
    const std::vector<std::uint8_t> column =
        alphaLine(connection, frame, clientLeft + clientGeometry->width / 2, 0, 1, frameHeight);
    const std::optional<int> left = clearLead(row, clientLeft, false);
    const std::optional<int> right = clearLead(row, clientRight, true);
    const std::optional<int> top = clearLead(column, clientTop, false);
    const std::optional<int> bottom = clearLead(column, clientBottom, true);
    if (!left || !right || !top || !bottom) {
        // A side with room but nothing opaque in it: the frame is not drawn yet.
        shadow.pending = true;
        return shadow;
    }
    shadow.margins = QMargins(*left, *top, *right, *bottom);
#else
    Q_UNUSED(window);
#endif
    return shadow;
}

// Reads the notices of Qt's connection, which Qt asks for on each of its windows.
class FrameExtentsWatch::Filter final : public QAbstractNativeEventFilter {
public:
    Filter(const QWidget& window, std::function<void()> onChange, std::uint32_t atom)
        : m_window(window), m_onChange(std::move(onChange)), m_atom(atom)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~Filter() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
#if QT_CONFIG(xcb)
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* notice = static_cast<const xcb_property_notify_event_t*>(message);
        if (notice->atom == m_atom && notice->window == x11Window(m_window))
            m_onChange();
#else
        Q_UNUSED(eventType);
        Q_UNUSED(message);
#endif
        return false;
    }

private:
    const QWidget& m_window;
    std::function<void()> m_onChange;
    std::uint32_t m_atom;
};

FrameExtentsWatch::FrameExtentsWatch(const QWidget& window, std::function<void()> onChange)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    // Interned once for the life of the watch: every notice of the connection is compared to it.
    const xcb_atom_t atom = internAtom(connection, "_NET_FRAME_EXTENTS");
    if (atom != XCB_ATOM_NONE)
        m_filter = std::make_unique<Filter>(window, std::move(onChange), atom);
#else
    Q_UNUSED(window);
    Q_UNUSED(onChange);
#endif
}

FrameExtentsWatch::~FrameExtentsWatch() = default;

} // namespace quelton
