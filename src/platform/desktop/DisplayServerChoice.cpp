// The choice of platform plugin from the session's environment.
#include "platform/desktop/DisplayServerChoice.h"

#include <QtGlobal>

namespace quelton {

QByteArray chooseDisplayPlatform(const EnvironmentReader& environment)
{
    if (!environment("QT_QPA_PLATFORM").isEmpty())
        return {};
    // A Wayland session may leave WAYLAND_DISPLAY unset, its display then having the default name.
    const bool waylandDisplay = !environment("WAYLAND_DISPLAY").isEmpty()
                                || environment("XDG_SESSION_TYPE") == "wayland";
    if (!environment("DISPLAY").isEmpty()) {
        // Should the X display be gone, a Wayland session still gets a window.
        return waylandDisplay ? QByteArrayLiteral("xcb;wayland") : QByteArrayLiteral("xcb");
    }
    if (waylandDisplay)
        return QByteArrayLiteral("wayland");
    return {};
}

void applyDisplayPlatformChoice()
{
    const QByteArray platform =
        chooseDisplayPlatform([](const char* name) { return qgetenv(name); });
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace quelton
