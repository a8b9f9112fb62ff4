// The program's form: design built once, handlers through the error boundary, outer bounds
// frame included, and a modal loop that keeps timers running.
#include "platform/Form.h"

#include "core/Errors.h"
#include "platform/Dialogs.h"
#include "platform/ErrorBoundary.h"
#include "platform/X11WindowHints.h"

#include <QCloseEvent>
#include <QEvent>
#include <QEventLoop>
#include <QMargins>
#include <QRect>

namespace quelton {

namespace {

// The lock handler sets the size it wants from inside OnResize, which nests one more resize;
// deeper than this can only be a window system fighting the program, so stop there.
constexpr int MaxResizeDepth = 4;

constexpr int ModalCancel = 2;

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

} // namespace

TForm::TForm(QWidget* parent) : QMainWindow(parent) {}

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
    const QRect outer = frameGeometry();
    const QRect client = geometry();
    return QMargins(client.left() - outer.left(), client.top() - outer.top(),
                    outer.right() - client.right(), outer.bottom() - client.bottom());
}

QRect TForm::outerBounds() const
{
    return frameGeometry();
}

int TForm::Left() const
{
    return outerBounds().x();
}

int TForm::Top() const
{
    return outerBounds().y();
}

int TForm::Width() const
{
    return outerBounds().width();
}

int TForm::Height() const
{
    return outerBounds().height();
}

void TForm::SetLeft(int left)
{
    const QRect outer = outerBounds();
    SetBounds(left, outer.y(), outer.width(), outer.height());
}

void TForm::SetTop(int top)
{
    const QRect outer = outerBounds();
    SetBounds(outer.x(), top, outer.width(), outer.height());
}

void TForm::SetWidth(int width)
{
    const QRect outer = outerBounds();
    SetBounds(outer.x(), outer.y(), width, outer.height());
}

void TForm::SetHeight(int height)
{
    const QRect outer = outerBounds();
    SetBounds(outer.x(), outer.y(), outer.width(), height);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    const QRect wanted(left, top, width, height);
    if (wanted == outerBounds())
        return;
    // The latest request is what the frame fix-up restores, whether or not the frame is known.
    m_requestedOuter = wanted;
    if (outerMargins().isNull())
        m_frameFixPending = true;
    applyOuterBounds(wanted);
}

void TForm::applyOuterBounds(const QRect& outer)
{
    const QMargins margins = outerMargins();
    if (outer.topLeft() != frameGeometry().topLeft())
        move(outer.topLeft()); // a top-level's move() places its frame
    const QSize client(outer.width() - margins.left() - margins.right(),
                       outer.height() - margins.top() - margins.bottom());
    // On a visible window Qt delivers the resize event before resize() returns, so OnResize
    // runs at once; a hidden one gets it when shown.
    if (client != size())
        resize(client);
}

void TForm::reapplyOnceFrameKnown()
{
    if (!m_frameFixPending || !isVisible() || outerMargins().isNull())
        return;
    m_frameFixPending = false;
    if (frameGeometry() != m_requestedOuter)
        applyOuterBounds(m_requestedOuter);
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
    if (m_resizeDepth >= MaxResizeDepth)
        return;
    ++m_resizeDepth;
    runHandler(OnResize);
    --m_resizeDepth;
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
        break;
    case QEvent::WindowActivate:
        reapplyOnceFrameKnown();
        runHandler(OnActivate);
        break;
    case QEvent::Show:
        writeBorderIconHints();
        reapplyOnceFrameKnown();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        reapplyOnceFrameKnown();
        break;
    default:
        break;
    }
    return handled;
}

} // namespace quelton
