// How the program connects to the display, settled before the QApplication exists.
#pragma once

namespace quelton {

// Call before the QApplication is made. On X11 the window's repaints travel in the connection
// itself instead of through a shared memory segment: with shared memory Qt must wait for a round
// trip to the X server before it paints again where it last painted (the running time, once a
// second), which wakes the program's X reader thread and its GUI thread again for every second
// shown. A choice of the user's own in the environment stands.
void prepareDisplayConnection();

} // namespace quelton
