// The program's focus mark on its small controls.
#include "platform/widgets/FocusMark.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

namespace quelton {

void paintFocusMark(QWidget& widget)
{
    QPainter painter(&widget);
    painter.setPen(widget.palette().color(QPalette::Active, QPalette::Highlight));
    painter.drawRect(widget.rect().adjusted(0, 0, -1, -1));
}

} // namespace quelton
