// Up and down arrows that step the number in an associated edit within Min..Max.
#include "platform/widgets/UpDown.h"

#include "platform/base/ErrorBoundary.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QString>
#include <QToolButton>

#include <algorithm>

namespace quelton {

namespace {

QToolButton* makeArrow(QWidget* parent, const char* name, Qt::ArrowType arrow)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setArrowType(arrow);
    // The keyboard focus stays on the up-down itself, where the arrow keys step it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    return button;
}

} // namespace

TUpDown::TUpDown(QWidget* parent)
    : QWidget(parent),
      m_up(makeArrow(this, "up", Qt::UpArrow)),
      m_down(makeArrow(this, "down", Qt::DownArrow))
{
    setFocusPolicy(Qt::StrongFocus);
    connect(m_up, &QToolButton::clicked, this, guarded([this](bool) { ClickUp(); }));
    connect(m_down, &QToolButton::clicked, this, guarded([this](bool) { ClickDown(); }));
    resize(15, 28);
    placeArrows();
}

void TUpDown::SetAssociate(QLineEdit* edit)
{
    m_associate = edit;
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

void TUpDown::step(int delta)
{
    int current = m_position;
    if (m_associate) {
        bool isNumber = false;
        const int shown = m_associate->text().trimmed().toInt(&isNumber, 10);
        if (isNumber)
            current = shown;
    }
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
