// The program's focus mark on its small controls.
#include "platform/widgets/FocusMark.h"

#include <QColor>
#include <QPainter>
#include <QPalette>
#include <QRect>

namespace quelton {

void paintFocusMark(QPainter& painter, const QRect& edge, const QPalette& palette)
{
    // Four strips one pixel wide rather than a pen's outline: a pen's line is centred on its
    // path, so at twice the scale half of it would fall outside the control on two sides and
    // leave a gap inside it on the other two.
    const QColor colour = palette.color(QPalette::Active, QPalette::Highlight);
    painter.fillRect(QRect(edge.left(), edge.top(), edge.width(), 1), colour);
    painter.fillRect(QRect(edge.left(), edge.bottom(), edge.width(), 1), colour);
    painter.fillRect(QRect(edge.left(), edge.top(), 1, edge.height()), colour);
    painter.fillRect(QRect(edge.right(), edge.top(), 1, edge.height()), colour);
}

} // namespace quelton
