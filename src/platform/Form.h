// A top-level window with the form behaviour the program relies on: a design built once,
// OnCreate/OnResize/OnActivate handlers, outer bounds frame included, and a modal loop.
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QAbstractNativeEventFilter;
class QEventLoop;
class QTimer;

namespace quelton {

class TForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // Builds the design (CreateComponents), runs OnCreate through the error boundary (an error
    // is reported and construction goes on), and shows the form if its design says visible.
    void Construct();

    // Event handlers, set by the form's design; each runs through the error boundary.
    std::function<void()> OnCreate;
    std::function<void()> OnResize;   // after each change of size
    std::function<void()> OnActivate; // each time the form becomes the active window
    std::function<void()> OnCloseRequest; // the window system asks to close; default: hide

    // Outer bounds in screen pixels, frame included. Assigning the current value does nothing;
    // a real change of size raises OnResize before the assignment returns. Before the window is
    // shown the values are stored and take effect when it is; on a minimised or maximised
    // window they are the bounds it gets back once it is normal again.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int left);
    void SetTop(int top);
    void SetWidth(int width);
    void SetHeight(int height);
    void SetBounds(int left, int top, int width, int height);

    // Restores a minimised or maximised window to normal; nothing for a normal one.
    void SetWindowStateNormal();

    // Minimises the form at the program's request: it stays minimised until it is restored.
    // A minimise or maximise the window system does on its own counts as a change of size
    // instead, and raises OnResize like one.
    void Minimize();

    // What the window system does to the window (a resize by the user, a maximise, a minimise)
    // arrives as a burst of notices, and the corrections of OnResize come back as more; the
    // form acts on it once, after the window system has been quiet for a moment. Whether such
    // a change waits, and acting on it now, as the settle timer does (for tests).
    bool windowSystemChangePending() const;
    void applyWindowSystemChange();

    // Gives the keyboard focus to the control; nothing when it is already active.
    void SetActiveControl(QWidget* control);
    QWidget* ActiveControl() const;

    // Whether the form is shown at the end of Construct.
    void SetDesignVisible(bool visible) { m_designVisible = visible; }

    // The buttons of the caption bar: any of Qt::WindowSystemMenuHint, WindowMinimizeButtonHint,
    // WindowMaximizeButtonHint and WindowCloseButtonHint; none for a bare caption bar. The frame
    // stays sizeable. On X11 the form also states them to the window manager itself, since Qt's
    // own hints leave the decorations to the window manager.
    void SetBorderIcons(Qt::WindowFlags icons);

    // Shows the form modally through the dialog seam and returns its modal result.
    int ShowModal();
    // Non-zero ends the modal loop and hides the form.
    void SetModalResult(int result);
    int ModalResult() const { return m_modalResult; }
    // The real modal loop (used by the Qt dialog provider): shows the form application-modal,
    // dispatches events until ModalResult is non-zero, hides it and returns the result.
    int ExecModalLoop();

protected:
    // Creates every component of the design, in the design's order.
    virtual void CreateComponents() {}

    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect bounds() const;
    QRect outerBounds() const;
    QMargins outerMargins() const;
    void placeOuter(const QRect& outer);
    void applyOuterBounds(const QRect& outer);
    void reapplyOnceFrameKnown();
    void writeBorderIconHints();
    void watchNativeWindow();
    void scheduleSettle();
    void settle();
    void correctSize();
    void runResizeHandler();

    bool m_designVisible = true;
    int m_modalResult = 0;
    bool m_inModalLoop = false;
    QEventLoop* m_modalLoop = nullptr;
    // The outer bounds the program asked for while the frame was not yet known (no margins):
    // applied again once the window system has added its frame.
    QRect m_requestedOuter;
    bool m_frameFixPending = false;
    int m_resizeDepth = 0;
    // Bounds set while the window is minimised or maximised: applied once it is normal again.
    std::optional<QRect> m_restoreBounds;
    // The client size OnResize last saw, or the program last set, and whether the window was
    // minimised or maximised then: a settled window that differs was changed by the window
    // system.
    QSize m_handledSize;
    Qt::WindowStates m_handledAway;
    // The state the window system last reported, which lags behind the state the program asks
    // for until the window manager has done it.
    Qt::WindowStates m_reportedStates;
    bool m_minimizedByProgram = false;
    QTimer* m_settleTimer;
    // Hears the window manager change the frame, which no Qt event reports.
    std::unique_ptr<QAbstractNativeEventFilter> m_frameWatch;
    // Corrections of the same size the window system keeps coming back to.
    QSize m_correctedFrom;
    int m_sameCorrections = 0;
    // Set by SetBorderIcons: the buttons to state to the window manager.
    bool m_ownBorderIcons = false;
    Qt::WindowFlags m_borderIcons;
};

} // namespace quelton
