// Keeping a window in step with the window system: outer bounds from the frame's margins, a
// settle timer over the window system's notices, and the corrections of what it did on its own.
#include "platform/windowsystem/WindowSystemSync.h"

#include "platform/base/ErrorBoundary.h"
#include "platform/windowsystem/X11Window.h"

#include <QEvent>
#include <QMargins>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace quelton {

namespace {

// How long the window system must stay quiet before the window is looked at. A resize by the
// window manager arrives as a burst of configure notices (a drag of the frame gives hundreds),
// and each correction the program makes comes back as a few more; acting on every one of them
// would have the program and the window manager fight over the window.
constexpr int SettleMsecs = 50;

// A window system that answers a correction with the very size it had before is refusing it;
// after this many tries the window keeps that size.
constexpr int MaxSameCorrections = 3;

// How often a frame that is not drawn yet is looked at again, a settle's wait apart.
constexpr int MaxShadowLooks = 40;

constexpr Qt::WindowStates AwayFromNormal = Qt::WindowMinimized | Qt::WindowMaximized;

} // namespace

WindowSystemSync::WindowSystemSync(QWidget& window, std::function<void()> onResizedByWindowSystem)
    : m_window(window),
      m_onResizedByWindowSystem(std::move(onResizedByWindowSystem)), m_settleTimer(new QTimer(this))
{
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(SettleMsecs);
    connect(m_settleTimer, &QTimer::timeout, this, guarded([this] { settle(); }));
    // The frame's margins are part of the outer bounds; the window is looked at again once the
    // window manager has settled on its frame.
    m_frameWatch = std::make_unique<FrameExtentsWatch>(window, [this] { scheduleSettle(); });
}

WindowSystemSync::~WindowSystemSync() = default;

WindowSystemSync* WindowSystemSync::of(const QWidget& window)
{
    return window.findChild<WindowSystemSync*>(QString(), Qt::FindDirectChildrenOnly);
}

QMargins WindowSystemSync::outerMargins() const
{
    // The native window's own margins are read afresh once the window manager changes its frame
    // (a maximised window has none at the sides); the widget's copy of them is only updated
    // with the next move or resize.
    QMargins frame;
    if (const QWindow* native = m_window.windowHandle(); native && native->handle()) {
        frame = native->frameMargins();
    } else {
        const QRect outer = m_window.frameGeometry();
        const QRect client = m_window.geometry();
        frame = QMargins(client.left() - outer.left(), client.top() - outer.top(),
                         outer.right() - client.right(), outer.bottom() - client.bottom());
    }
    // Only the frame that shows counts: a shadow around it is no part of the window's size.
    return QMargins(std::max(0, frame.left() - m_frameShadow.left()),
                    std::max(0, frame.top() - m_frameShadow.top()),
                    std::max(0, frame.right() - m_frameShadow.right()),
                    std::max(0, frame.bottom() - m_frameShadow.bottom()));
}

void WindowSystemSync::refreshFrameShadow()
{
    const FrameShadow shadow = frameShadow(m_window);
    if (shadow.pending) {
        if (++m_shadowLooks <= MaxShadowLooks)
            scheduleSettle();
        return;
    }
    m_shadowLooks = 0;
    if (shadow.margins == m_frameShadow)
        return;
    const QRect shown = outerBounds();
    m_frameShadow = shadow.margins;
    // A minimised or maximised window keeps its size whatever its frame; a normal one keeps the
    // frame that shows.
    if (!(m_window.windowState() & AwayFromNormal) && !outerMargins().isNull())
        applyOuterBounds(shown);
}

QRect WindowSystemSync::outerBounds() const
{
    return m_window.geometry().marginsAdded(outerMargins());
}

QRect WindowSystemSync::bounds() const
{
    return m_restoreBounds ? *m_restoreBounds : outerBounds();
}

void WindowSystemSync::setBounds(const QRect& outer)
{
    // A window manager ignores or overrides the bounds of a window it holds minimised or
    // maximised, and gives it back its own idea of them when it restores it.
    if (m_window.isVisible() && ((m_window.windowState() & AwayFromNormal) || m_restoreBounds)) {
        m_restoreBounds = outer;
        return;
    }
    place(outer);
}

void WindowSystemSync::noteResizedByProgram(QSize clientSize)
{
    m_handledSize = clientSize;
}

void WindowSystemSync::place(const QRect& outer)
{
    // The latest request is what the frame fix-up restores, whether or not the frame is known.
    m_requestedOuter = outer;
    if (outerMargins().isNull())
        m_frameFixPending = true;
    applyOuterBounds(outer);
}

void WindowSystemSync::applyOuterBounds(const QRect& outer)
{
    // One request in client coordinates, from margins known to be current, rather than a move
    // of the frame that Qt would work out from the margins it saw last.
    const QRect client = outer.marginsRemoved(outerMargins());
    // On a visible window Qt delivers the resize event before setGeometry() returns, so
    // OnResize runs at once; a hidden one gets it when shown.
    if (client != m_window.geometry())
        m_window.setGeometry(client);
}

void WindowSystemSync::reapplyOnceFrameKnown()
{
    if (!m_frameFixPending || !m_window.isVisible() || outerMargins().isNull())
        return;
    m_frameFixPending = false;
    if (outerBounds() != m_requestedOuter)
        applyOuterBounds(m_requestedOuter);
}

bool WindowSystemSync::changePending() const
{
    return m_settleTimer->isActive();
}

void WindowSystemSync::settleNow()
{
    m_settleTimer->stop();
    settle();
}

void WindowSystemSync::scheduleSettle()
{
    // Each notice starts the wait again, so a burst is handled once, after its end.
    m_settleTimer->start();
}

void WindowSystemSync::settle()
{
    if (!m_window.isVisible())
        return;
    refreshFrameShadow();
    reapplyOnceFrameKnown();
    const Qt::WindowStates away = m_window.windowState() & AwayFromNormal;
    // A minimised window stays minimised until it is restored, whoever minimised it: the
    // program, or the user through the window manager. It has no size to correct.
    if (away & Qt::WindowMinimized)
        return;
    if (away) {
        // Maximised by the window system on its own: for the window a change of size.
        if (!m_handledMaximized || m_window.size() != m_handledSize)
            correctSize();
        return;
    }
    m_handledMaximized = false;
    // The program has asked for the normal state but the window manager has not yet done it;
    // its report of the new state brings the window here again.
    if (m_reportedStates & AwayFromNormal)
        return;
    if (m_restoreBounds) {
        const QRect restored = *m_restoreBounds;
        m_restoreBounds.reset();
        if (restored != outerBounds())
            place(restored);
        m_handledSize = m_window.size();
        return;
    }
    if (m_window.size() != m_handledSize)
        correctSize();
    else
        m_sameCorrections = 0; // the window is as the program left it
}

void WindowSystemSync::correctSize()
{
    const QSize from = m_window.size();
    if (from != m_correctedFrom) {
        m_correctedFrom = from;
        m_sameCorrections = 0;
    }
    if (++m_sameCorrections <= MaxSameCorrections && m_onResizedByWindowSystem)
        m_onResizedByWindowSystem();
    m_handledSize = m_window.size();
    m_handledMaximized = m_window.windowState().testFlag(Qt::WindowMaximized);
}

void WindowSystemSync::windowEvent(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::WindowActivate:
        reapplyOnceFrameKnown();
        break;
    case QEvent::Show:
        // A window shown anew is in the state it is shown in, whatever it was last reported in
        // (the widget's own Show on a restore from minimised is spontaneous).
        if (!event.spontaneous())
            m_reportedStates = m_window.windowState() & AwayFromNormal;
        reapplyOnceFrameKnown();
        break;
    case QEvent::WindowStateChange:
        scheduleSettle();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // In the middle of the window system's notices Qt's idea of the window is half
        // updated (the new size, not yet the new place); the frame fix-up waits for the end.
        if (event.spontaneous())
            scheduleSettle();
        else
            reapplyOnceFrameKnown();
        break;
    default:
        break;
    }
}

void WindowSystemSync::nativeWindowEvent(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::WindowStateChange:
        // The window system's own reports of the state, also those the widget does not pass on
        // because it already holds the state the program asked for.
        if (event.spontaneous()) {
            m_reportedStates = m_window.windowHandle()->windowStates();
            scheduleSettle();
        }
        break;
    case QEvent::Expose:
        // A window manager adds its frame without moving or resizing the client; the window is
        // exposed once it is mapped in its frame.
        if (m_frameFixPending)
            scheduleSettle();
        break;
    default:
        break;
    }
}

} // namespace quelton
