// The test's own connection to the X server: a window's geometry and state as the server and the
// window manager have them, what the window went through, and the requests that a user, a pager
// or another program makes of the window manager.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace quelton::testing {

class XProbe {
public:
    // Connects to $DISPLAY.
    XProbe();
    ~XProbe();
    XProbe(const XProbe&) = delete;
    XProbe& operator=(const XProbe&) = delete;

    bool connected() const;

    // What the watched window went through since watch() or the last clearSeen(): the client
    // sizes of its configure notices, and whether it was unmapped (as on an iconify).
    struct Seen {
        std::vector<QSize> clientSizes;
        bool unmapped = false;
        QSize largest() const;
        bool sizeOtherThan(QSize size) const;
    };
    void watch(std::uint32_t window);
    Seen seen();      // reads the notices that have arrived first
    void clearSeen(); // forgets what arrived so far

    // As the server has them now: the client area in root coordinates, and the outer bounds of
    // the window manager's frame around it.
    QRect clientRect(std::uint32_t window);
    QRect outerRect(std::uint32_t window);
    bool isViewable(std::uint32_t window);
    bool isIconic(std::uint32_t window);    // WM_STATE
    bool isMaximized(std::uint32_t window); // _NET_WM_STATE, both directions
    bool hasMarker(std::uint32_t window);   // see setMarker
    // Whether the window's frame is stacked above the other's among the screen's windows.
    bool isStackedAbove(std::uint32_t window, std::uint32_t other);
    // The window that WM_TRANSIENT_FOR names, or 0.
    std::uint32_t transientFor(std::uint32_t window);
    // The sizes of the images the window's icon carries (_NET_WM_ICON), in the order stored;
    // empty when it has none or the property is malformed.
    std::vector<QSize> iconSizes(std::uint32_t window);

    // Another program's request for a new client rectangle, which the window manager answers.
    void configure(std::uint32_t window, const QRect& client);
    // A pager's request: the frame's top-left corner, the client's size, or both.
    void moveResize(std::uint32_t window, std::optional<QPoint> frameTopLeft,
                    std::optional<QSize> clientSize);
    // Hands the pointer, pressed at the point with button 1, to the window manager for an
    // interactive resize from the bottom-right corner or a move by the caption bar.
    enum class PointerAction { ResizeBottomRight = 4, Move = 8 };
    void startPointerAction(std::uint32_t window, QPoint rootPoint, PointerAction action);
    void maximize(std::uint32_t window);
    // Another program's request to put the window on top of the others.
    void raise(std::uint32_t window);
    void iconify(std::uint32_t window);  // as the window manager's iconify button does
    void activate(std::uint32_t window); // as a taskbar does, which also de-iconifies
    // Sets or clears a state that changes nothing about the window (it is left out of pagers);
    // once the server shows the change, the window manager has handled every earlier request.
    void setMarker(std::uint32_t window, bool on);
    // Changes a property of the test's own on the window, which only the server handles: once
    // the program's connection has its notice, the program has read every earlier event.
    void touch(std::uint32_t window);
    std::uint32_t touchAtom() { return atom(TouchProperty); }

    // The top-level windows the window manager manages (_NET_CLIENT_LIST), iconified ones
    // included, oldest first.
    std::vector<std::uint32_t> managedWindows();
    // A window's caption as the window manager shows it (_NET_WM_NAME, else WM_NAME).
    std::string caption(std::uint32_t window);
    // The process that owns the window, as it says itself (_NET_WM_PID); 0 when unknown.
    std::uint32_t processId(std::uint32_t window);
    // What the screen shows of the window's client area now.
    QImage grab(std::uint32_t window);
    // Waits until the server sends something about the root window's children (a window
    // created, mapped, moved or renamed) or the time is up: a wake-up for waits that then
    // look again at what they wait for.
    void waitForActivity(int msecs);

private:
    static constexpr const char* TouchProperty = "_QUELTON_TEST_TOUCH";

    std::uint32_t atom(const char* name);
    // The window manager's frame around the window: its ancestor that is a child of the root.
    std::uint32_t frameOf(std::uint32_t window);
    bool hasState(std::uint32_t window, std::uint32_t state);
    void sendToRoot(std::uint32_t window, std::uint32_t type, const std::uint32_t (&data)[5]);
    void readNotices();

    xcb_connection_t* m_connection;
    std::uint32_t m_root = 0;
    std::uint32_t m_watched = 0;
    Seen m_seen;
    std::map<std::string, std::uint32_t> m_atoms;
    std::uint32_t m_touches = 0;
    bool m_watchingRoot = false;
};

} // namespace quelton::testing
