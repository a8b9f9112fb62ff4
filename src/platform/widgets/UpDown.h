// Up and down arrows bound to a read-only edit: step by one within Min..Max, no wrap; a focus
// mark along its edge while it has the keyboard.
#pragma once

#include <QWidget>

class QLineEdit;

namespace quelton {

class UpDownArrow;

class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    void SetAssociate(QLineEdit* edit);
    void SetMin(int min) { m_min = min; }
    void SetMax(int max) { m_max = max; }
    int Min() const { return m_min; }
    int Max() const { return m_max; }
    void SetPosition(int position);
    int Position() const { return m_position; }
    // The number a click starts from: the one shown in the edit, else Position.
    int ShownValue() const;

    // One click on an arrow: start from the number shown in the edit, step by one within
    // Min..Max without wrapping, and write it back in decimal without leading zero.
    void ClickUp();
    void ClickDown();

protected:
    // The arrows fill the control, one above the other.
    void resizeEvent(QResizeEvent* event) override;
    // Up and Down arrow keys step like the arrows while the control has the focus.
    void keyPressEvent(QKeyEvent* event) override;
    // While it has the focus its arrows show the program's focus mark along its edge, as the
    // AM/PM key does.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void step(int delta);
    void placeArrows();

    QLineEdit* m_associate = nullptr;
    UpDownArrow* m_up;
    UpDownArrow* m_down;
    int m_min = 0;
    int m_max = 100;
    int m_position = 0;
};

} // namespace quelton
