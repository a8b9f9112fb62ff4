// The program's form: design built once, handlers through the error boundary, outer bounds
// frame included, and a modal loop that keeps timers running.
#include "platform/Form.h"

#include "core/Errors.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/X11WindowHints.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QMargins>
#include <QRect>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#if QT_CONFIG(xcb)
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

namespace quelton {

namespace {

// The lock handler sets the size it wants from inside OnResize, which nests one more resize;
// deeper than this can only be a window system fighting the program, so stop there.
constexpr int MaxResizeDepth = 4;

// How long the window system must stay quiet before the form acts on what it did. A resize by
// the window manager arrives as a burst of configure notices (a drag of the frame gives
// hundreds), and each correction the program makes comes back as a few more; acting on every
// one of them would have the program and the window manager fight over the window.
constexpr int SettleMsecs = 50;

// A window system that answers a correction with the very size it had before is refusing it;
// after this many tries the form accepts that size.
constexpr int MaxSameCorrections = 3;

constexpr Qt::WindowStates AwayFromNormal = Qt::WindowMinimized | Qt::WindowMaximized;

constexpr int ModalCancel = 2;

constexpr Qt::WindowFlags CaptionButtons = Qt::WindowSystemMenuHint |
                                           Qt::WindowMinimizeButtonHint |
                                           Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;

// Calls back when the window manager changes the frame around the widget's native window. On
// X11 that is a change of the _NET_FRAME_EXTENTS property, which Qt reads but reports to no one;
// elsewhere the frame never changes behind the program's back.
class FrameChangeFilter final : public QAbstractNativeEventFilter {
public:
    FrameChangeFilter(const QWidget& window, std::function<void()> onChange)
        : m_window(window), m_onChange(std::move(onChange))
    {
#if QT_CONFIG(xcb)
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection)
            return;
        static constexpr char AtomName[] = "_NET_FRAME_EXTENTS";
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection,
                                  xcb_intern_atom(connection, 0, sizeof AtomName - 1, AtomName),
                                  nullptr),
            &std::free);
        if (!reply)
            return;
        m_atom = reply->atom;
        QCoreApplication::instance()->installNativeEventFilter(this);
#endif
    }

    ~FrameChangeFilter() override
    {
        if (m_atom != 0 && QCoreApplication::instance())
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
        if (notice->atom == m_atom && notice->window == m_window.internalWinId())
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
    std::uint32_t m_atom = 0;
};

void runHandler(const std::function<void()>& handler)
{
    // A copy, so that a handler which replaces itself keeps running on a live object.
    const std::function<void()> copy = handler;
    if (copy)
        runGuarded(copy);
}

} // namespace

TForm::TForm(QWidget* parent) : QMainWindow(parent), m_settleTimer(new QTimer(this))
{
    m_settleTimer->setSingleShot(true);
    m_settleTimer->setInterval(SettleMsecs);
    connect(m_settleTimer, &QTimer::timeout, this, guarded([this] { settle(); }));
    // The frame's margins are part of the outer bounds; the form looks at them again once the
    // window manager has settled on its frame.
    m_frameWatch = std::make_unique<FrameChangeFilter>(*this, [this] { scheduleSettle(); });
}

TForm::~TForm() = default;

void TForm::Construct()
{
    CreateComponents();
    runHandler(OnCreate);
    if (m_designVisible)
        show();
}

QMargins TForm::outerMargins() const
{
    // The native window's own margins are read afresh once the window manager changes its frame
    // (a maximised window has none at the sides); the widget's copy of them is only updated
    // with the next move or resize.
    if (const QWindow* native = windowHandle(); native && native->handle())
        return native->frameMargins();
    const QRect outer = frameGeometry();
    const QRect client = geometry();
    return QMargins(client.left() - outer.left(), client.top() - outer.top(),
                    outer.right() - client.right(), outer.bottom() - client.bottom());
}

QRect TForm::outerBounds() const
{
    return geometry().marginsAdded(outerMargins());
}

QRect TForm::bounds() const
{
    return m_restoreBounds ? *m_restoreBounds : outerBounds();
}

int TForm::Left() const
{
    return bounds().x();
}

int TForm::Top() const
{
    return bounds().y();
}

int TForm::Width() const
{
    return bounds().width();
}

int TForm::Height() const
{
    return bounds().height();
}

void TForm::SetLeft(int left)
{
    const QRect outer = bounds();
    SetBounds(left, outer.y(), outer.width(), outer.height());
}

void TForm::SetTop(int top)
{
    const QRect outer = bounds();
    SetBounds(outer.x(), top, outer.width(), outer.height());
}

void TForm::SetWidth(int width)
{
    const QRect outer = bounds();
    SetBounds(outer.x(), outer.y(), width, outer.height());
}

void TForm::SetHeight(int height)
{
    const QRect outer = bounds();
    SetBounds(outer.x(), outer.y(), outer.width(), height);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    const QRect wanted(left, top, width, height);
    if (wanted == bounds())
        return;
    // A window manager ignores or overrides the bounds of a window it holds minimised or
    // maximised, and gives it back its own idea of them when it restores it.
    if (isVisible() && ((windowState() & AwayFromNormal) || m_restoreBounds)) {
        m_restoreBounds = wanted;
        return;
    }
    placeOuter(wanted);
}

void TForm::placeOuter(const QRect& outer)
{
    // The latest request is what the frame fix-up restores, whether or not the frame is known.
    m_requestedOuter = outer;
    if (outerMargins().isNull())
        m_frameFixPending = true;
    applyOuterBounds(outer);
}

void TForm::applyOuterBounds(const QRect& outer)
{
    // One request in client coordinates, from margins known to be current, rather than a move
    // of the frame that Qt would work out from the margins it saw last.
    const QRect client = outer.marginsRemoved(outerMargins());
    // On a visible window Qt delivers the resize event before setGeometry() returns, so
    // OnResize runs at once; a hidden one gets it when shown.
    if (client != geometry())
        setGeometry(client);
}

void TForm::reapplyOnceFrameKnown()
{
    if (!m_frameFixPending || !isVisible() || outerMargins().isNull())
        return;
    m_frameFixPending = false;
    if (outerBounds() != m_requestedOuter)
        applyOuterBounds(m_requestedOuter);
}

void TForm::Minimize()
{
    if (windowState() & Qt::WindowMinimized)
        return;
    m_minimizedByProgram = true;
    showMinimized();
}

bool TForm::windowSystemChangePending() const
{
    return m_settleTimer->isActive();
}

void TForm::applyWindowSystemChange()
{
    m_settleTimer->stop();
    settle();
}

void TForm::scheduleSettle()
{
    // Each notice starts the wait again, so a burst is handled once, after its end.
    m_settleTimer->start();
}

void TForm::settle()
{
    if (!isVisible())
        return;
    reapplyOnceFrameKnown();
    const Qt::WindowStates away = windowState() & AwayFromNormal;
    if (away) {
        if ((away & Qt::WindowMinimized) && m_minimizedByProgram)
            return;
        // Minimised or maximised by the window system on its own: for the form a change of
        // size, as it is where a minimised window has no size at all.
        if (away != m_handledAway || size() != m_handledSize)
            correctSize();
        return;
    }
    m_handledAway = {};
    // The program has asked for the normal state but the window manager has not yet done it;
    // its report of the new state brings the form here again.
    if (m_reportedStates & AwayFromNormal)
        return;
    if (m_restoreBounds) {
        const QRect restored = *m_restoreBounds;
        m_restoreBounds.reset();
        if (restored != outerBounds())
            placeOuter(restored);
        m_handledSize = size();
        return;
    }
    if (size() != m_handledSize)
        correctSize();
    else
        m_sameCorrections = 0; // the window is as the program left it
}

void TForm::correctSize()
{
    const QSize from = size();
    if (from != m_correctedFrom) {
        m_correctedFrom = from;
        m_sameCorrections = 0;
    }
    if (++m_sameCorrections <= MaxSameCorrections)
        runResizeHandler();
    m_handledSize = size();
    m_handledAway = windowState() & AwayFromNormal;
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
    if (result != 0 && m_modalLoop)
        m_modalLoop->quit();
}

int TForm::ExecModalLoop()
{
    if (m_inModalLoop)
        throw Exception("Cannot make a visible window modal");
    if (isVisible())
        hide(); // the modality of a shown window only changes when it is shown again
    const Qt::WindowModality previousModality = windowModality();
    setWindowModality(Qt::ApplicationModal);
    m_modalResult = 0;
    m_inModalLoop = true;
    show();
    raise();
    activateWindow();
    if (m_modalResult == 0) {
        QEventLoop loop;
        m_modalLoop = &loop;
        loop.exec(QEventLoop::DialogExec);
        m_modalLoop = nullptr;
    }
    m_inModalLoop = false;
    // The loop only ends without a result when the application itself is ending.
    if (m_modalResult == 0)
        m_modalResult = ModalCancel;
    hide();
    setWindowModality(previousModality);
    return m_modalResult;
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The window system's notices wait until it is quiet; the program's own changes of size
    // raise OnResize before the change returns.
    if (event->spontaneous()) {
        scheduleSettle();
        return;
    }
    m_handledSize = event->size();
    runResizeHandler();
}

void TForm::closeEvent(QCloseEvent* event)
{
    if (m_inModalLoop) {
        event->ignore();
        SetModalResult(ModalCancel);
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
    switch (event->type()) {
    case QEvent::WinIdChange:
        // A new native window carries Qt's hints; replace them before it is mapped.
        writeBorderIconHints();
        watchNativeWindow();
        break;
    case QEvent::WindowActivate:
        reapplyOnceFrameKnown();
        runHandler(OnActivate);
        break;
    case QEvent::Show:
        writeBorderIconHints();
        watchNativeWindow();
        // A window shown anew is in the state it is shown in, whatever it was last reported in
        // (the widget's own Show on a restore from minimised is spontaneous).
        if (!event->spontaneous())
            m_reportedStates = windowState() & AwayFromNormal;
        reapplyOnceFrameKnown();
        break;
    case QEvent::WindowStateChange:
        if (!(windowState() & Qt::WindowMinimized))
            m_minimizedByProgram = false;
        scheduleSettle();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // In the middle of the window system's notices Qt's idea of the window is half
        // updated (the new size, not yet the new place); the frame fix-up waits for the end.
        if (event->spontaneous())
            scheduleSettle();
        else
            reapplyOnceFrameKnown();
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
    if (watched == windowHandle()) {
        switch (event->type()) {
        case QEvent::WindowStateChange:
            // The window system's own reports of the state, also those the widget does not
            // pass on because it already holds the state the program asked for.
            if (event->spontaneous()) {
                m_reportedStates = windowHandle()->windowStates();
                scheduleSettle();
            }
            break;
        case QEvent::Expose:
            // A window manager adds its frame without moving or resizing the client; the
            // window is exposed once it is mapped in its frame.
            if (m_frameFixPending)
                scheduleSettle();
            break;
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace quelton
