// The main window's alarm commands: the alarm panel that sets or clears the one alarm with the
// status labels that say what is set, the reminder dialog's command and the sound chooser.
#include "app/mytime1.h"

#include "app/blnklabel.h"
#include "app/clock2.h"
#include "core/AlarmSchedule.h"
#include "core/Paths.h"
#include "core/StringUtils.h"
#include "core/TimeFormat.h"
#include "platform/Label.h"
#include "platform/MessageDlg.h"
#include "platform/OpenDialog.h"
#include "platform/TextConversion.h"
#include "platform/UpDown.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QString>

namespace quelton {

namespace {

// Shown by "Done" whenever no sound file is known to exist, after arming and after disarming.
const char* const NoSoundWarning =
    "There is no wave sound selected. Select a wav file from FILE/ALARM SOUND. Otherwise, you "
    "will hear no sound when alarm is triggered.";

// The sound chooser's answer to a file that is not a wave file (its spelling is the program's).
const char* const OnlyWaveFiles = "Only wave files suppoted - Defaulting to \"alarm.wav\"";

// The panel's edits show two digits: a single digit written by the arrows gets its leading
// zero (which changes the text again and runs the change handler once more).
void PadToTwoDigits(QLineEdit& edit)
{
    const QString text = edit.text();
    if (text.size() == 1)
        edit.setText(QStringLiteral("0") + text);
}

} // namespace

void TForm1::SetAlarm1Click()
{
    // Set Alarm: the panel opens (or stays open) with the current time plus one minute.
    GroupBox1->show();
    const AlarmFields fields = Schedule->PrefillAlarmFields();
    Label1->SetCaption(fields.ampmText);
    Edit1->setText(toQString(fields.hourText));
    Edit2->setText(toQString(fields.minuteText));
}

void TForm1::SetAlarm2Click()
{
    // File > Set Alarm: the same as the popup's.
    SetAlarm1Click();
}

void TForm1::Label1Click()
{
    // The AM/PM key toggles.
    Label1->SetCaption(Label1->Caption() == "AM" ? "PM" : "AM");
}

void TForm1::Button1Click()
{
    // No Alarm: hour and minute 0, so that "Done" disarms; the alarm itself is untouched.
    Edit1->setText(QStringLiteral("00"));
    Edit2->setText(QStringLiteral("00"));
}

void TForm1::Edit1Change()
{
    // The hour changed: two digits, and the hour's arrows take the keyboard.
    PadToTwoDigits(*Edit1);
    SetActiveControl(UpDown1);
}

void TForm1::Edit2Change()
{
    // The minute changed: two digits, and the keyboard goes to the hour's arrows too.
    PadToTwoDigits(*Edit2);
    SetActiveControl(UpDown1);
}

void TForm1::Button2Click()
{
    // Done: arm the alarm at the panel's time, or clear it for hour 0, and close the panel. A
    // time that does not convert ends here, reported, with the panel open and nothing changed.
    RestoreClockWidth();
    const bool armed = Schedule->ApplyAlarmFields(toBytes(Edit1->text()), toBytes(Edit2->text()),
                                                  Label1->Caption());
    ShowAlarmStatus(armed);
    if (!SoundFileOk)
        MessageDlg(NoSoundWarning, mtInformation, mbOK, 0);
    GroupBox1->hide();
}

void TForm1::ShowAlarmStatus(bool armed)
{
    if (!armed) {
        Label3->hide();
        Label2->SetCaption("Alarm is not set");
        return;
    }
    Label3->SetCaption(TimeToStr(Schedule->AlarmTime()));
    Label3->show();
    Label2->SetCaption("Alarm is set for");
}

void TForm1::ReasonText1Click()
{
    // Alarm Message: the dialog opens with the reminder the window holds. After "OK" the text
    // is the reminder shown from now on and is stored as line 2 with its one trailing space;
    // closed otherwise, the typed text stays pending in the dialog and nothing is stored.
    Form2->Edit1->setText(toQString(Blinklabel1->Caption()));
    if (Form2->ShowModal() != mrOk)
        return;
    const std::string reminder = toBytes(Form2->Edit1->text());
    Blinklabel1->SetCaption(reminder);
    PutSettingsLine(1, reminder + " ");
}

void TForm1::AlarmSound1Click()
{
    // Alarm Sound: a chosen wave file becomes the alarm's sound and is stored as line 1. Any
    // other file is refused and the sound falls back to the program's own alarm.wav, known to
    // be playable only if it is there; a cancelled choice changes nothing.
    OpenDialog1->InitialDir = AppDir;
    if (!OpenDialog1->Execute())
        return;
    if (UpperCase(ExtractFileExt(OpenDialog1->FileName)) != ".WAV") {
        AlarmSoundPath = AppDir + "alarm.wav";
        SoundFileOk = FileExists(AlarmSoundPath);
        MessageDlg(OnlyWaveFiles, mtError, mbOK, 0);
        return;
    }
    AlarmSoundPath = OpenDialog1->FileName;
    SoundFileOk = true;
    PutSettingsLine(0, AlarmSoundPath);
}

} // namespace quelton
