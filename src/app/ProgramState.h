// The program's shared values, reached by name from every unit, and the one reset that puts
// them all back to their values at program start.
#pragma once

#include "core/FontRecord.h"
#include "core/TimeTextProfile.h"

#include <string>

namespace quelton {

class TForm1;
class TForm2;

// The two forms, set by the entry point through Application->CreateForm. The alarm's schedule
// and the media player are components of Form1 and live and go with it.
extern TForm1* Form1;
extern TForm2* Form2;

// The folder of the running executable, with its trailing separator; every data file is in it.
extern std::string AppDir;
// The wave file played when the alarm rings, and whether it existed when last tested.
extern std::string AlarmSoundPath;
extern bool SoundFileOk;
// The outer size the window is held at; 0 until start-up sets them.
extern int LockedWidth;
extern int LockedHeight;
// The system's time text style, learnt once at start-up.
extern TimeTextProfile TimeTextStyle;
// The one font record of the program, shared by every font dialog: a load reads into it, a
// save fills it from the chosen font, and bytes neither touches keep their values.
extern FontFileRecord FontRecord;

// Every value above, and the pending reminder of the alarm message dialog's unit, as it is when
// the program starts (the forms' references cleared, not the forms freed: the application object
// owns them). For a new run in the same process.
void ResetProgramState();

} // namespace quelton
