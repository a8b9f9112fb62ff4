// The attention request: Qt's alert for the window manager's demands-attention state, and the
// urgency hint beside it, which Qt's alert does not set on X11.
#include "platform/desktop/WindowAttention.h"

#include "platform/windowsystem/X11Window.h"

#include <QApplication>
#include <QMetaObject>
#include <QWidget>
#include <QWindow>

namespace quelton {

void requestAttention(QWidget& window)
{
    if (window.isActiveWindow())
        return;
    // 0: until withdrawn or the window is activated.
    QApplication::alert(&window, 0);
    setUrgencyHint(window, true);
}

void withdrawAttention(QWidget& window)
{
    setUrgencyHint(window, false);
    // Qt withdraws its own alert only when the window is activated or a timed alert runs out;
    // the slot that timed alerts end with withdraws it at once, and lets a later alert be asked
    // again. The window is never activated here: a covered window stays covered.
    if (QWindow* native = window.windowHandle())
        QMetaObject::invokeMethod(native, "_q_clearAlert", Qt::DirectConnection);
}

} // namespace quelton
