// Which of Qt's platform plugins the program runs on when the user has chosen none: X11 wherever
// an X display is there, XWayland inside a Wayland session included, since only X11 lets the
// program keep its window where it was put; native Wayland only without an X display.
#pragma once

#include <QByteArray>

#include <functional>

namespace quelton {

// Reads one environment variable; empty when unset.
using EnvironmentReader = std::function<QByteArray(const char* name)>;

// The QT_QPA_PLATFORM value to run with, or empty to leave the choice as it is (the user made
// one, or there is neither an X nor a Wayland display).
QByteArray chooseDisplayPlatform(const EnvironmentReader& environment);

// Makes that choice for this process; called before the application object is created.
void applyDisplayPlatformChoice();

} // namespace quelton
