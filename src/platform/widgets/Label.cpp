// The program's label: plain text that is redrawn only when it really changes, a font with its
// colour, automatic sizing and a left click.
#include "platform/widgets/Label.h"

#include "platform/base/ErrorBoundary.h"
#include "platform/base/TextConversion.h"
#include "platform/base/Timer.h"
#include "platform/style/FontConversion.h"
#include "platform/style/ReadableText.h"
#include "platform/widgets/FocusMark.h"
#include "platform/widgets/Form.h"
#include "platform/widgets/ToggleLabelAccessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QString>

#include <utility>

namespace quelton {

TLabel::TLabel(QWidget* parent) : QLabel(parent)
{
    // A reminder such as "<b>x" is the user's text, never markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    applyFont(*this, m_font);
}

void TLabel::SetCaption(const std::string& caption)
{
    if (caption == m_caption)
        return;
    const QString text = toQString(caption);
    const bool sizeFits = TextKeepsSize(text);
    m_caption = caption;
    setText(text);
    if (m_autoSize && !sizeFits)
        FitToText();
}

bool TLabel::TextKeepsSize(const QString&)
{
    return false;
}

void TLabel::SetAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    if (autoSize) {
        FitToText();
    } else if (m_sizeWaits) {
        // The size it would have had until now stays, as if it had been measured all along.
        m_sizeWaits = false;
        adjustSize();
    }
}

void TLabel::SetFont(const FontDescription& font)
{
    ApplyFont(font, false);
}

void TLabel::SetDesignFont(const FontDescription& font)
{
    ApplyFont(font, true);
}

void TLabel::ApplyFont(const FontDescription& font, bool designed)
{
    m_font = font;
    m_designFont = designed;
    ApplyFontColour();
    if (m_autoSize)
        FitToText();
}

void TLabel::ApplyFontColour()
{
    if (m_designFont)
        applyDesignFont(*this, m_font);
    else
        applyFont(*this, m_font);
}

void TLabel::FitToText()
{
    // Each face a text is first measured in costs its font files and tables; the design's
    // fonts that the form's OnCreate replaces would never be drawn at all.
    const auto* form = qobject_cast<const TForm*>(window());
    if (form && form->IsBeingBuilt() && !isVisible()) {
        m_sizeWaits = true;
        return;
    }
    m_sizeWaits = false;
    adjustSize();
}

void TLabel::FitWaitingSize()
{
    if (m_sizeWaits && !isHidden())
        FitToText();
}

void TLabel::showEvent(QShowEvent* event)
{
    if (m_sizeWaits)
        FitToText();
    QLabel::showEvent(event);
}

void TLabel::SetBackgroundColor(TColor color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(color));
    setPalette(colours);
    setAutoFillBackground(true);
    // The text now stands on this colour: a designed colour is measured against it.
    if (m_designFont)
        ApplyFontColour();
}

void TLabel::mousePressEvent(QMouseEvent* event)
{
    m_leftPressed = event->button() == Qt::LeftButton;
    // Accepting the press keeps the release coming here rather than to the parent.
    event->accept();
}

void TLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_leftPressed && event->button() == Qt::LeftButton
        && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_leftPressed = false;
    event->accept();
    if (click)
        Click();
}

void TLabel::Click()
{
    // A copy: the handler may replace OnClick while it runs.
    const std::function<void()> handler = OnClick;
    if (handler)
        runGuarded(handler);
}

void TLabel::SetKeyboardToggle(bool on)
{
    m_keyboardToggle = on;
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    refreshToggleLabelAccessibility(*this);
    update();
}

void TLabel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool clickKey = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!m_keyboardToggle || !clickKey || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key clicks once, as a held key on a button does.
    if (!event->isAutoRepeat())
        Click();
}

void TLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (m_keyboardToggle && hasFocus()) {
        QPainter painter(this);
        paintFocusMark(painter, rect(), palette());
    }
}

void TLabel::LoadedWithOwnTimer(int interval, std::function<void()> onTick, bool running)
{
    TLabel::Loaded();
    if (IsDesigning() || m_ownTimer)
        return;
    m_ownTimer = new TTimer(this);
    m_ownTimer->setObjectName(QStringLiteral("timer"));
    m_ownTimer->SetEnabled(running);
    m_ownTimer->SetInterval(interval);
    m_ownTimer->SetOnTimer(std::move(onTick));
}

} // namespace quelton
