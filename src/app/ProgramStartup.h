// What the program hands the platform when it starts: its icon, the font its design was drawn in,
// and the sound output it rings through.
#pragma once

namespace quelton {

class TApplication;

// Sets the system's sound output and initialises the application with the program's own start-up
// facts. Called once, before the first form is created.
void StartProgram(TApplication& application);

} // namespace quelton
