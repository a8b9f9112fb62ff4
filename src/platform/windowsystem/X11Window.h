// What the program says to and hears from an X11 window manager about its windows, beyond what
// Qt does: the Motif hints that choose the caption buttons, and changes of the frame extents.
// Every xcb call of the program lives here.
#pragma once

#include <QMargins>
#include <Qt>

#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace quelton {

// The five 32-bit values of the _MOTIF_WM_HINTS property, in the order window managers read them.
struct MotifWmHints {
    std::uint32_t flags = 0;     // which of the next fields the window manager is to honour
    std::uint32_t functions = 0; // what the window manager may do to the window
    std::uint32_t decorations = 0;
    std::int32_t inputMode = 0;
    std::uint32_t status = 0;
};
static_assert(sizeof(MotifWmHints) == 5 * sizeof(std::uint32_t), "written as five 32-bit values");

// Hints for a sizeable, movable frame with a caption bar that offers exactly the given buttons:
// any of Qt::WindowSystemMenuHint, WindowMinimizeButtonHint, WindowMaximizeButtonHint and
// WindowCloseButtonHint; other flags are ignored. Both fields are always stated, so a window
// manager never falls back to offering everything. Minimising is always allowed as a function,
// with or without its button, since the program minimises itself.
MotifWmHints captionBarHints(Qt::WindowFlags buttons);

// Writes the hints on the widget's native window and returns true when the program runs on X11
// and that window exists; otherwise does nothing and returns false.
bool writeMotifHints(const QWidget& window, const MotifWmHints& hints);

// Sets or clears the urgency bit of the window's WM_HINTS, which taskbars and pagers show until
// the program clears it, keeping the other hints as they are. Returns true when the program runs
// on X11 and the window exists; otherwise does nothing and returns false.
bool setUrgencyHint(const QWidget& window, bool urgent);

// What of the window manager's frame around the widget's native window shows nothing. A
// compositing window manager may draw its frame with an alpha channel and a soft shadow around
// the visible border (weston's frames for X windows do); the frame then reaches further than the
// window looks. The margins run from the frame's edge to its first opaque pixel on each side.
struct FrameShadow {
    QMargins margins; // null for an opaque frame, away from X11, or while `pending`
    bool pending = false; // the frame has an alpha channel but is not drawn yet: look again
};
FrameShadow frameShadow(const QWidget& window);

// Calls back each time the window manager changes the frame around the widget's native window
// (the _NET_FRAME_EXTENTS property, which Qt reads but reports to no one). Away from X11 the
// frame never changes behind the program's back, and it never calls back.
class FrameExtentsWatch {
public:
    FrameExtentsWatch(const QWidget& window, std::function<void()> onChange);
    ~FrameExtentsWatch();
    FrameExtentsWatch(const FrameExtentsWatch&) = delete;
    FrameExtentsWatch& operator=(const FrameExtentsWatch&) = delete;

    // Whether it listens: the program runs on X11.
    bool listening() const { return m_filter != nullptr; }

private:
    class Filter;
    std::unique_ptr<Filter> m_filter;
};

} // namespace quelton
