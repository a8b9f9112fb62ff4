// Counts the paint events an object receives, to show whether a change really redraws it.
#pragma once

#include <QObject>

class QEvent;

namespace quelton::testing {

class PaintCounter final : public QObject {
public:
    PaintCounter() = default;
    // Starts counting the watched object's paints at once.
    explicit PaintCounter(QObject* watched);

    void watch(QObject* watched);
    int paints() const { return m_paints; }
    void reset() { m_paints = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_paints = 0;
};

} // namespace quelton::testing
