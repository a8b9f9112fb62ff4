// An up-down's arrow, and the part of the focus mark along the up-down's edge that it covers.
#include "platform/widgets/UpDownArrow.h"

#include "platform/widgets/FocusMark.h"

#include <QPainter>
#include <QString>

namespace quelton {

UpDownArrow::UpDownArrow(QWidget* upDown, const char* name, Qt::ArrowType arrow) : QToolButton(upDown)
{
    setObjectName(QString::fromLatin1(name));
    setArrowType(arrow);
    // The keyboard focus stays on the up-down itself, where the arrow keys step it.
    setFocusPolicy(Qt::NoFocus);
    setAutoRepeat(true);
}

void UpDownArrow::paintEvent(QPaintEvent* event)
{
    QToolButton::paintEvent(event);
    const QWidget* upDown = parentWidget();
    if (!upDown || !upDown->hasFocus())
        return;
    // The up-down's edge in this arrow's coordinates: the part of it outside the arrow is clipped.
    QPainter painter(this);
    paintFocusMark(painter, upDown->rect().translated(-pos()), upDown->palette());
}

} // namespace quelton
