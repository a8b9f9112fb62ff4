// One arrow of an up-down: a tool button that draws its share of the up-down's focus mark, since
// the two arrows cover the whole control and leave nothing of it to draw on.
#pragma once

#include <QToolButton>

namespace quelton {

class UpDownArrow : public QToolButton {
    Q_OBJECT
public:
    // An arrow of `upDown` (its parent): autorepeating, taking no focus of its own.
    UpDownArrow(QWidget* upDown, const char* name, Qt::ArrowType arrow);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quelton
