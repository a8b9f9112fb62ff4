// The main window's alarm: the panel that sets or clears it with the status labels that say
// what is set, the ringing and its sound, the reminder dialog's command and the sound chooser.
#include "app/mytime1.h"

#include "app/blnklabel.h"
#include "app/clock2.h"
#include "core/AlarmSchedule.h"
#include "core/KillAlarm.h"
#include "core/Paths.h"
#include "core/StringUtils.h"
#include "core/TimeFormat.h"
#include "platform/application/Application.h"
#include "platform/application/MessageDlg.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/base/TextConversion.h"
#include "platform/base/Timer.h"
#include "platform/dialogs/ModalResult.h"
#include "platform/dialogs/OpenDialog.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/UpDown.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <chrono>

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
    // The minute changed: two digits, and the minute's arrows keep the keyboard, so that the
    // next Up or Down steps the minute again.
    PadToTwoDigits(*Edit2);
    SetActiveControl(UpDown2);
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

void TForm1::Timer1Timer()
{
    // Each second: a due alarm rings. The window comes back if minimised, the pending reminder
    // blinks (unless it is blank), "Kill Alarm" shows, and the sound starts when its file is
    // known to exist. A sound that cannot be opened is reported; the rest of the ringing stays.
    if (!Schedule->IsAlarmDue())
        return;
    Application->Restore();
    Timer1->SetTag(0);
    ShowReminder();
    if (!Trim(PendingReminder().Text).empty())
        Blinklabel1->SetBlink(true);
    Button3->show();
    AnnounceRinging();
    if (SoundFileOk) {
        MediaPlayer1->SetFileName(AlarmSoundPath);
        MediaPlayer1->Open();
        MediaPlayer1->Play();
    }
}

void TForm1::Button3Click()
{
    // Kill Alarm: the reminder and the button go; the play-through under way runs to its end, or
    // for a sound that would go on more than half a minute, fades out half a minute from now. The armed flag is left as it is: the
    // ringing tick has cleared it for the alarm that rang, and an alarm set again during the
    // ringing must still ring.
    RestoreClockWidth();
    Blinklabel1->SetBlink(false);
    Blinklabel1->hide();
    Button3->hide();
    MediaPlayer1->EndPlayThroughWithin(killAlarm::kSoundLimit);
    WithdrawRingingNotice();
}

void TForm1::MediaPlayer1Notify()
{
    // The end of a play-through: while "Kill Alarm" stands the sound starts over, otherwise the
    // device closes. The button's own flag counts, so that a window minimised during the ringing
    // keeps it ringing.
    if (!Button3->isHidden())
        MediaPlayer1->Play();
    else
        MediaPlayer1->Close();
}

void TForm1::ReasonText1Click()
{
    // Alarm Message: the dialog opens with the reminder the window shows. After "OK" it is the
    // reminder shown from now on and is stored as line 2 with its one trailing space. Closed
    // otherwise, what was typed stays pending for the next ringing and nothing is stored.
    OfferShownReminder();
    if (Form2->ShowModal() != mrOk)
        return;
    ConfirmPendingReminder();
    ShowReminder();
    PutSettingsLine(1, PendingReminder().Text + " ");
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
