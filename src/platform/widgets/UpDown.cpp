// Up and down arrows that step the number in an associated edit within Min..Max.
#include "platform/widgets/UpDown.h"

#include "platform/base/ErrorBoundary.h"
#include "platform/widgets/UpDownAccessible.h"
#include "platform/widgets/UpDownArrow.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QString>

#include <algorithm>

namespace quelton {

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent),
      m_up(new UpDownArrow(this, "up", Qt::UpArrow)),
      m_down(new UpDownArrow(this, "down", Qt::DownArrow))
{
    setFocusPolicy(Qt::StrongFocus);
    registerUpDownAccessibility();
    // Named for a screen reader that reaches the arrows themselves.
    m_up->setAccessibleName(QStringLiteral("Up"));
    m_down->setAccessibleName(QStringLiteral("Down"));
    connect(m_up, &QToolButton::clicked, this, guarded([this](bool) { ClickUp(); }));
    connect(m_down, &QToolButton::clicked, this, guarded([this](bool) { ClickDown(); }));
    resize(15, 28);
    placeArrows();
}

void TUpDown::SetAssociate(QLineEdit* edit)
{
    if (m_associate)
        disconnect(m_associate, nullptr, this, nullptr);
    m_associate = edit;
    // Whoever changes the number (the arrows, the program), a screen reader hears the new value.
    if (edit)
        connect(edit, &QLineEdit::textChanged, this, [this] { notifyUpDownValueChanged(*this); });
}

void TUpDown::SetPosition(int position)
{
    m_position = position;
}

void TUpDown::ClickUp()
{
    step(+1);
}

void TUpDown::ClickDown()
{
    step(-1);
}

int TUpDown::ShownValue() const
{
    if (m_associate) {
        bool isNumber = false;
        const int shown = m_associate->text().trimmed().toInt(&isNumber, 10);
        if (isNumber)
            return shown;
    }
    return m_position;
}

void TUpDown::step(int delta)
{
    const int current = ShownValue();
    // Widened, so that a huge number in the edit cannot overflow on the step.
    const long long stepped = static_cast<long long>(current) + delta;
    const int next = static_cast<int>(std::clamp<long long>(stepped, m_min, std::max(m_min, m_max)));
    m_position = next;
    // At a limit the arrows do not move, so the edit keeps its text as it is.
    if (next != current && m_associate)
        m_associate->setText(QString::number(next));
}

void TUpDown::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeArrows();
}

void TUpDown::placeArrows()
{
    const int upHeight = height() / 2;
    m_up->setGeometry(0, 0, width(), upHeight);
    m_down->setGeometry(0, upHeight, width(), height() - upHeight);
}

void TUpDown::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The arrows draw the focus mark.
    m_up->update();
    m_down->update();
}

void TUpDown::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_up->update();
    m_down->update();
}

void TUpDown::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        runGuarded([this] { ClickUp(); });
        break;
    case Qt::Key_Down:
        runGuarded([this] { ClickDown(); });
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace quelton
