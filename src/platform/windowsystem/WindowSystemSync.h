// Keeps a top-level window's outer bounds and state in step with the window system: the frame
// the window manager adds, the bursts of notices its moves and resizes arrive as, and the
// states it gives the window on its own.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <Qt>

#include <functional>
#include <memory>
#include <optional>

class QEvent;
class QMargins;
class QTimer;
class QWidget;

namespace quelton {

class FrameExtentsWatch;

class WindowSystemSync : public QObject {
    Q_OBJECT
public:
    // Keeps the window in step; the window owns the object and feeds it its events. The window
    // adopts it as its child (setParent) once it holds it, which is how `of` finds it: being
    // made a child sends the window ChildAdded, which a window still building the member that
    // will hold this object must not receive.
    // `onResizedByWindowSystem` runs once a change of size the window system made has settled
    // (a resize by the user, a maximise): the form's OnResize, which may change the size again.
    WindowSystemSync(QWidget& window, std::function<void()> onResizedByWindowSystem);
    ~WindowSystemSync() override;

    // The window's outer bounds, frame included; while it is minimised or maximised, the bounds
    // it gets back once it is normal again.
    QRect bounds() const;
    // Asks for new outer bounds. A visible window that is minimised or maximised keeps them
    // for when it is normal again; otherwise they are applied now, and applied again once the
    // window manager has added its frame when the frame is not known yet.
    void setBounds(const QRect& outer);
    // The program has changed the window's client size itself (its own change of size runs
    // OnResize before it returns): that size needs no correction.
    void noteResizedByProgram(QSize clientSize);

    // Every event of the window, after the window has handled it.
    void windowEvent(const QEvent& event);
    // Every event of the window's native window (its QWindow).
    void nativeWindowEvent(const QEvent& event);

    // What the window system does arrives as a burst of notices, and the corrections of
    // OnResize come back as more; the window is looked at once, after the window system has
    // been quiet for a moment. For tests: whether a look is due, and taking it now, as the
    // settle timer does.
    bool changePending() const;
    void settleNow();

    // The object that keeps the window in step, for tests; null when it has none.
    static WindowSystemSync* of(const QWidget& window);

private:
    QMargins outerMargins() const;
    // Looks at the frame's shadow again; a shadow that has changed leaves the visible frame
    // where and as large as it was.
    void refreshFrameShadow();
    QRect outerBounds() const;
    void place(const QRect& outer);
    void applyOuterBounds(const QRect& outer);
    void reapplyOnceFrameKnown();
    void scheduleSettle();
    void settle();
    void correctSize();

    QWidget& m_window;
    std::function<void()> m_onResizedByWindowSystem;
    QTimer* m_settleTimer;
    // Hears the window manager change the frame, which no Qt event reports.
    std::unique_ptr<FrameExtentsWatch> m_frameWatch;
    // The outer bounds the program asked for while the frame was not yet known (no margins):
    // applied again once the window system has added its frame.
    QRect m_requestedOuter;
    bool m_frameFixPending = false;
    // Bounds set while the window is minimised or maximised: applied once it is normal again.
    std::optional<QRect> m_restoreBounds;
    // The client size OnResize last saw, or the program last set, and whether the window was
    // maximised then: a settled window that differs was changed by the window system.
    QSize m_handledSize;
    bool m_handledMaximized = false;
    // The state the window system last reported, which lags behind the state the program asks
    // for until the window manager has done it.
    Qt::WindowStates m_reportedStates;
    // The part of the window manager's frame that shows nothing (a compositor's shadow): the
    // outer bounds are those of the frame that shows. Looked at again while it is not drawn.
    QMargins m_frameShadow;
    int m_shadowLooks = 0;
    // Corrections of the same size the window system keeps coming back to.
    QSize m_correctedFrom;
    int m_sameCorrections = 0;
};

} // namespace quelton
