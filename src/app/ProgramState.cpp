// The home of the program's shared values and their reset.
#include "app/ProgramState.h"

#include "app/clock2.h"

namespace quelton {

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
std::string AppDir;
std::string AlarmSoundPath;
bool SoundFileOk = false;
int LockedWidth = 0;
int LockedHeight = 0;
TimeTextProfile TimeTextStyle;
FontFileRecord FontRecord;

void ResetProgramState()
{
    Form1 = nullptr;
    Form2 = nullptr;
    AppDir.clear();
    AlarmSoundPath.clear();
    SoundFileOk = false;
    LockedWidth = 0;
    LockedHeight = 0;
    TimeTextStyle = TimeTextProfile{};
    FontRecord = FontFileRecord{};
    ResetPendingReminder();
}

} // namespace quelton
