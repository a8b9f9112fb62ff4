// The label of a running time: a change of digits alone keeps the shown text's layout and size.
#include "platform/widgets/DigitLayoutLabel.h"

#include <QEvent>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QStyle>

namespace quelton {

DigitLayoutLabel::DigitLayoutLabel(QWidget* parent) : TLabel(parent) {}

bool DigitLayoutLabel::TextKeepsSize(const QString& next)
{
    // The running time changes only its digits, once a second: where the shown text's glyphs
    // stay in place whatever its digits are, the size it has still fits and its layout stays.
    if (DigitGlyphLayout::DiffersInDigitsAlone(text(), next) && KeepDigitLayoutFor(next))
        return true;
    ForgetDigitLayout();
    return false;
}

bool DigitLayoutLabel::KeepDigitLayoutFor(const QString& next)
{
    if (m_digitLayout.TakeDigits(next, font()))
        return true;
    if (m_digitLayoutRefused)
        return false;
    if (m_digitLayout.Prepare(text(), font(), this) && m_digitLayout.TakeDigits(next, font()))
        return true;
    m_digitLayout.Clear();
    m_digitLayoutRefused = true;
    return false;
}

void DigitLayoutLabel::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::ApplicationFontChange:
        ForgetDigitLayout();
        break;
    default:
        break;
    }
    TLabel::changeEvent(event);
}

void DigitLayoutLabel::ForgetDigitLayout()
{
    m_digitLayout.Clear();
    m_digitLayoutRefused = false;
}

bool DigitLayoutLabel::DrawsOnePlainLine() const
{
    const Qt::TextInteractionFlags selectable =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return textFormat() == Qt::PlainText && !wordWrap() && frameWidth() == 0 && margin() == 0
        && indent() <= 0 && alignment() == (Qt::AlignLeft | Qt::AlignTop) && !buddy()
        && !(textInteractionFlags() & selectable) && isEnabled() && !text().isRightToLeft()
        && !style()->inherits("QStyleSheetStyle")
        // A key draws its focus mark over its text: the label's own drawing does both.
        && !IsKeyboardToggle()
        // Lines over, under and through the text are drawn with the text, not its glyphs.
        && !font().underline() && !font().overline() && !font().strikeOut();
}

bool DigitLayoutLabel::DrawFromDigitLayout()
{
    if (m_digitLayout.IsEmpty() || !DrawsOnePlainLine() || !m_digitLayout.TakeDigits(text(), font()))
        return false;
    // The pen the style draws a label's text with.
    QPainter painter(this);
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    m_digitLayout.Draw(painter, contentsRect().topLeft());
    return true;
}

void DigitLayoutLabel::paintEvent(QPaintEvent* event)
{
    if (!DrawFromDigitLayout())
        TLabel::paintEvent(event);
}

} // namespace quelton
