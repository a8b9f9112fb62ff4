// The display connection's settings that must be in place before Qt connects.
#include "platform/application/DisplayConnection.h"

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

void prepareDisplayConnection()
{
    const QByteArray platform =
        chooseDisplayPlatform([](const char* name) { return qgetenv(name); });
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
    // Read by Qt's xcb platform when it connects; any value switches shared memory off.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", QByteArrayLiteral("1"));
    // Qt's GTK 3 theme loads GTK, and GTK its own bridge to the accessibility bus, which
    // registers the program a second time beside Qt's bridge; a screen reader that asks that
    // second face about the program's windows waits for ever. Qt's bridge is the program's face.
    if (!qEnvironmentVariableIsSet("NO_AT_BRIDGE"))
        qputenv("NO_AT_BRIDGE", QByteArrayLiteral("1"));
}

} // namespace quelton
