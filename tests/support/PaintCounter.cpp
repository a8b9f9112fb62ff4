// Counts paints through an event filter, which sees each event and lets it through unchanged.
#include "support/PaintCounter.h"

#include <QEvent>

namespace quelton::testing {

PaintCounter::PaintCounter(QObject* watched)
{
    watch(watched);
}

void PaintCounter::watch(QObject* watched)
{
    watched->installEventFilter(this);
}

bool PaintCounter::eventFilter(QObject*, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        ++m_paints;
    return false;
}

} // namespace quelton::testing
