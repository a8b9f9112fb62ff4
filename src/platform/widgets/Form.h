// A top-level window with the form behaviour the program relies on: a design built once,
// OnCreate/OnResize/OnActivate handlers, outer bounds frame included, and a modal loop.
#pragma once

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ModalResult.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QEventLoop;

namespace quelton {

class WindowSystemSync;

class TForm : public QMainWindow, public ModalWindow {
    Q_OBJECT
public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // Builds the design (CreateComponents), runs OnCreate through the error boundary (an error
    // is reported and construction goes on), sizes its autosized labels to the texts they then
    // hold, and shows the form if its design says visible.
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

    // Minimises the form at the program's request. It stays minimised until it is restored,
    // as it does when the user minimises it through the window manager; a maximise the window
    // system does on its own counts as a change of size instead, and raises OnResize like one.
    void Minimize();

    // Gives the keyboard focus to the control; nothing when it is already active.
    void SetActiveControl(QWidget* control);
    QWidget* ActiveControl() const;

    // Whether the form is shown at the end of Construct.
    void SetDesignVisible(bool visible) { m_designVisible = visible; }

    // True from the start of Construct until its design and OnCreate have run. Its labels
    // measure their texts once, when it is built, rather than at every font and caption the
    // design and OnCreate set on the way.
    bool IsBeingBuilt() const { return m_beingBuilt; }

    // The buttons of the caption bar: any of Qt::WindowSystemMenuHint, WindowMinimizeButtonHint,
    // WindowMaximizeButtonHint and WindowCloseButtonHint; none for a bare caption bar. The frame
    // stays sizeable. On X11 the form also states them to the window manager itself, since Qt's
    // own hints leave the decorations to the window manager.
    void SetBorderIcons(Qt::WindowFlags icons);

    // Shows the form modally through the dialog seam and returns its modal result.
    int ShowModal();
    // Any result but mrNone ends the modal loop and hides the form.
    void SetModalResult(int result);
    int ModalResult() const { return m_modalResult; }
    // The real modal loop (used by the Qt dialog provider): shows the form application-modal at
    // its bounds, as a dialog that the window manager keeps above the window it was opened over
    // (the active window, else another visible form that is not minimised), dispatches events
    // until ModalResult is set, hides it and returns the result; mrCancel when the close box
    // ends it or the application ends while it runs.
    int ExecModalLoop() override;

protected:
    // Creates every component of the design, in the design's order.
    virtual void CreateComponents() {}

    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeBorderIconHints();
    void watchNativeWindow();
    void runResizeHandler();
    // Changes the type of a hidden window, keeping its outer bounds.
    void setWindowTypeInPlace(Qt::WindowType type);

    // Keeps the bounds and the state in step with the window system.
    std::unique_ptr<WindowSystemSync> m_windowSystem;
    bool m_designVisible = true;
    bool m_beingBuilt = false;
    int m_modalResult = mrNone;
    bool m_inModalLoop = false;
    QEventLoop* m_modalLoop = nullptr;
    int m_resizeDepth = 0;
    // Set by SetBorderIcons: the buttons to state to the window manager.
    bool m_ownBorderIcons = false;
    Qt::WindowFlags m_borderIcons;
};

} // namespace quelton
