// How the program connects to the display, settled before the QApplication exists: which of Qt's
// platform plugins it runs on when the user has chosen none, and how its window is painted on X11.
#pragma once

#include <QByteArray>

#include <functional>

namespace quelton {

// Reads one environment variable; empty when unset.
using EnvironmentReader = std::function<QByteArray(const char* name)>;

// The QT_QPA_PLATFORM value to run with, or empty to leave the choice as it is (the user made
// one, or there is neither an X nor a Wayland display). X11 wherever an X display is there,
// XWayland inside a Wayland session included, since only X11 lets the program keep its window
// where it was put; native Wayland only without an X display.
QByteArray chooseDisplayPlatform(const EnvironmentReader& environment);

// Call before the QApplication is made. Makes the platform choice above for this process, and on
// X11 has the window's repaints travel in the connection itself instead of through a shared
// memory segment: with shared memory Qt must wait for a round trip to the X server before it
// paints again where it last painted (the running time, once a second), which wakes the
// program's X reader thread and its GUI thread again for every second shown. Keeps GTK's
// accessibility bridge out of the process (a GTK platform theme would load it). A choice of the
// user's own in the environment stands.
void prepareDisplayConnection();

} // namespace quelton
