// The program's form: design built once, handlers through the error boundary, outer bounds
// frame included, and a modal loop that keeps timers running.
#include "platform/widgets/Form.h"

#include "core/Errors.h"
#include "platform/base/ErrorBoundary.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/widgets/Label.h"
#include "platform/windowsystem/WindowSystemSync.h"
#include "platform/windowsystem/X11Window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QRect>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QWindow>

#include <functional>

namespace quelton {

namespace {

// The lock handler sets the size it wants from inside OnResize, which nests one more resize;
// deeper than this can only be a window system fighting the program, so stop there.
constexpr int MaxResizeDepth = 4;

constexpr Qt::WindowFlags CaptionButtons = Qt::WindowSystemMenuHint |
                                           Qt::WindowMinimizeButtonHint |
                                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

void runHandler(const std::function<void()>& handler)
{
    // A copy, so that a handler which replaces itself keeps running on a live object.
    const std::function<void()> copy = handler;
    if (copy)
        runGuarded(copy);
}

// A window the modal form can stay above: another visible top-level window, not minimised.
bool canOwnModal(const QWidget* window, const QWidget& modal)
{
    return window && window != &modal && window->isWindow() && window->isVisible() &&
           !window->isMinimized() && window->windowHandle();
}

// The window a modal form is opened over: the active window, else another visible form (the
// program's main window, in a program that has one); none when there is none.
QWindow* modalOwnerOf(const QWidget& modal)
{
    if (const QWidget* active = QApplication::activeWindow(); canOwnModal(active, modal))
        return active->windowHandle();
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<const TForm*>(window) && canOwnModal(window, modal))
            return window->windowHandle();
    }
    return nullptr;
}

} // namespace

TForm::TForm(QWidget* parent)
    : QMainWindow(parent),
      m_windowSystem(std::make_unique<WindowSystemSync>(*this, [this] { runResizeHandler(); }))
{
    // Adopted only now that every member is made: the ChildAdded this sends reaches event(),
    // which feeds every event to m_windowSystem.
    m_windowSystem->setParent(this);
}

TForm::~TForm()
{
    // Let go while both are whole, for the same reason: the ChildRemoved this sends reaches
    // event(), whereas m_windowSystem's own end would send it from an object half destroyed.
    m_windowSystem->setParent(nullptr);
}

void TForm::Construct()
{
    {
        // Cleared however the building ends, so that a form whose design throws still sizes
        // its labels as they change from then on.
        const QScopedValueRollback building(m_beingBuilt, true);
        CreateComponents();
        runHandler(OnCreate);
    }
    for (TLabel* label : findChildren<TLabel*>())
        label->FitWaitingSize();
    if (m_designVisible)
        show();
}

int TForm::Left() const
{
    return m_windowSystem->bounds().x();
}

int TForm::Top() const
{
    return m_windowSystem->bounds().y();
}

int TForm::Width() const
{
    return m_windowSystem->bounds().width();
}

int TForm::Height() const
{
    return m_windowSystem->bounds().height();
}

void TForm::SetLeft(int left)
{
    const QRect outer = m_windowSystem->bounds();
    SetBounds(left, outer.y(), outer.width(), outer.height());
}

void TForm::SetTop(int top)
{
    const QRect outer = m_windowSystem->bounds();
    SetBounds(outer.x(), top, outer.width(), outer.height());
}

void TForm::SetWidth(int width)
{
    const QRect outer = m_windowSystem->bounds();
    SetBounds(outer.x(), outer.y(), width, outer.height());
}

void TForm::SetHeight(int height)
{
    const QRect outer = m_windowSystem->bounds();
    SetBounds(outer.x(), outer.y(), outer.width(), height);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    const QRect wanted(left, top, width, height);
    if (wanted != m_windowSystem->bounds())
        m_windowSystem->setBounds(wanted);
}

void TForm::Minimize()
{
    if (!(windowState() & Qt::WindowMinimized))
        showMinimized();
}

void TForm::runResizeHandler()
{
    if (m_resizeDepth >= MaxResizeDepth)
        return;
    ++m_resizeDepth;
    runHandler(OnResize);
    --m_resizeDepth;
}

void TForm::SetWindowStateNormal()
{
    const Qt::WindowStates state = windowState();
    if (!(state & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return;
    if (isVisible())
        showNormal();
    else
        setWindowState(state & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

void TForm::SetBorderIcons(Qt::WindowFlags icons)
{
    m_ownBorderIcons = true;
    m_borderIcons = icons & CaptionButtons;
    setWindowFlags((windowFlags() & ~CaptionButtons) | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | m_borderIcons);
    // Qt has just written its own hints if the native window exists.
    writeBorderIconHints();
}

void TForm::writeBorderIconHints()
{
    if (m_ownBorderIcons)
        writeMotifHints(*this, captionBarHints(m_borderIcons));
}

void TForm::SetActiveControl(QWidget* control)
{
    if (control == focusWidget())
        return;
    if (control)
        control->setFocus(Qt::OtherFocusReason);
    else if (QWidget* current = focusWidget())
        current->clearFocus();
}

QWidget* TForm::ActiveControl() const
{
    return focusWidget();
}

int TForm::ShowModal()
{
    return dialogs().showModal(*this);
}

void TForm::SetModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone && m_modalLoop)
        m_modalLoop->quit();
}

int TForm::ExecModalLoop()
{
    if (m_inModalLoop)
        throw Exception("Cannot make a visible window modal");
    if (isVisible())
        hide(); // the modality of a shown window only changes when it is shown again
    const Qt::WindowModality previousModality = windowModality();
    const Qt::WindowType previousType = windowType();
    // A window manager keeps a dialog above the window it belongs to; Qt tells it which window
    // that is only for windows of a dialog's type.
    setWindowTypeInPlace(Qt::Dialog);
    setWindowModality(Qt::ApplicationModal);
    create(); // the native window, to be told its owner before it is shown
    windowHandle()->setTransientParent(modalOwnerOf(*this));
    m_modalResult = mrNone;
    m_inModalLoop = true;
    show();
    raise();
    activateWindow();
    if (m_modalResult == mrNone) {
        QEventLoop loop;
        m_modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_modalLoop = nullptr;
    }
    m_inModalLoop = false;
    // The loop only ends without a result when the application itself is ending.
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel;
    hide();
    windowHandle()->setTransientParent(nullptr);
    setWindowModality(previousModality);
    setWindowTypeInPlace(previousType);
    return m_modalResult;
}

void TForm::setWindowTypeInPlace(Qt::WindowType type)
{
    // Qt puts a window whose type changes at its old frame position as if it had no frame; the
    // client area goes back where it was (the frame of a hidden window is not to be trusted).
    const QRect client = geometry();
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | type);
    if (geometry() != client)
        setGeometry(client);
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The window system's notices wait until it is quiet; the program's own changes of size
    // raise OnResize before the change returns.
    if (event->spontaneous())
        return;
    m_windowSystem->noteResizedByProgram(event->size());
    runResizeHandler();
}

void TForm::closeEvent(QCloseEvent* event)
{
    if (m_inModalLoop) {
        event->ignore();
        SetModalResult(mrCancel);
        return;
    }
    if (OnCloseRequest) {
        event->ignore();
        runHandler(OnCloseRequest);
        return;
    }
    event->accept();
}

bool TForm::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    m_windowSystem->windowEvent(*event);
    switch (event->type()) {
    case QEvent::WinIdChange:
    case QEvent::Show:
        // A new native window carries Qt's hints; replace them before it is mapped.
        writeBorderIconHints();
        watchNativeWindow();
        break;
    case QEvent::WindowActivate:
        runHandler(OnActivate);
        break;
    default:
        break;
    }
    return handled;
}

void TForm::watchNativeWindow()
{
    // Installing the same filter again only moves it to the front.
    if (QWindow* native = windowHandle())
        native->installEventFilter(this);
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == windowHandle())
        m_windowSystem->nativeWindowEvent(*event);
    return QMainWindow::eventFilter(watched, event);
}

} // namespace quelton
