// The clock's main window: its components, its start-up, the size and place it is held at,
// its menus and their commands, the alarm panel, the ringing, and the help and about viewer.
#pragma once

#include "app/ProgramState.h"
#include "platform/widgets/Form.h"

#include <memory>
#include <string>

class QAction;
class QGroupBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;

namespace quelton {

class AlarmSchedule;
class TBlinklabel;
class TForm2;
class TLabel;
class TListBox;
class TMediaPlayer;
class DesktopNotification;
class TOpenDialog;
class TTimelabel;
class TTimer;
class TUpDown;
class TimerAlarmState;
class TsfontDialog;

class TForm1 : public TForm {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    // Components of the design, in the order they are created; each Qt object name is the
    // design name.
    TLabel* Label2 = nullptr;          // alarm status: "Alarm is not set" / "Alarm is set for"
    TLabel* Label3 = nullptr;          // the time the alarm is set for
    TLabel* Label4 = nullptr;          // viewer header; its text is the viewer's state
    TTimelabel* Timelabel1 = nullptr;  // the running time; a click opens the popup menu
    TBlinklabel* Blinklabel1 = nullptr; // the reminder text that blinks while the alarm rings
    TMediaPlayer* MediaPlayer1 = nullptr; // plays the alarm sound; never shown
    DesktopNotification* Notification1 = nullptr; // the desktop's notice of the ringing
    QGroupBox* GroupBox1 = nullptr;    // the alarm panel "Set Alarm"
    TLabel* Label1 = nullptr;          // AM/PM key of the panel
    QLineEdit* Edit1 = nullptr;        // alarm hour
    QLineEdit* Edit2 = nullptr;        // alarm minute
    TUpDown* UpDown1 = nullptr;        // hour arrows, 0..12
    TUpDown* UpDown2 = nullptr;        // minute arrows, 0..59
    QPushButton* Button1 = nullptr;    // "No Alarm"
    QPushButton* Button2 = nullptr;    // "Done"
    QPushButton* Button3 = nullptr;    // "Kill Alarm"; visible while the alarm rings
    TListBox* ListBox1 = nullptr;      // the viewer's page
    QPushButton* Button4 = nullptr;    // the viewer's "Back"
    TListBox* ListBox2 = nullptr;      // the settings list, the in-memory copy of alarm.ini
    TTimer* Timer1 = nullptr;          // one-second alarm tick; its Tag is the armed flag
    QMenu* PopupMenu1 = nullptr;       // opened by a click on the time
    QAction* SetFont1 = nullptr;       // popup > Set Font
    QAction* SetAlarm1 = nullptr;      // popup > Set Alarm
    QMenuBar* MainMenu1 = nullptr;     // the window's menu bar
    QMenu* File1 = nullptr;            // File
    QAction* SetAlarm2 = nullptr;      // File > Set Alarm
    QAction* AlarmSound1 = nullptr;    // File > Alarm Sound
    QAction* ReasonText1 = nullptr;    // File > Alarm Message
    QAction* SetFont2 = nullptr;       // File > Set Font
    QAction* Minimize1 = nullptr;      // File > Minimize
    QAction* Exit1 = nullptr;          // File > Exit
    QMenu* Help1 = nullptr;            // Help
    QAction* Help2 = nullptr;          // Help > Help
    QAction* About1 = nullptr;         // Help > About
    TOpenDialog* OpenDialog1 = nullptr;   // chooser of the alarm sound
    TsfontDialog* sfontDialog1 = nullptr; // chooser and store of the clock's font

    // The one alarm, over Timer1 (its Tag is the armed flag) and the time text style.
    std::unique_ptr<TimerAlarmState> Timer1State;
    std::unique_ptr<AlarmSchedule> Schedule;

    // Start-up: every step runs even when an earlier one failed (its error is reported).
    void FormCreate();
    // Holds the window at its locked size and at 255, 140 whenever its size changes.
    void FormResize();

    // Reads alarm.ini into the settings list (creating it on the first run) and takes the
    // sound file and the reminder text from it.
    void LoadAlarmSettings();
    // Blinklabel1 shows the pending reminder (held by the alarm message dialog's unit), cut to
    // a readable length.
    void ShowReminder();
    // Replaces one line of the settings list, extending a short list with empty lines up to
    // it (and to the sound and reminder lines at least), and saves the list to alarm.ini.
    void PutSettingsLine(int index, const std::string& text);

    void Timelabel1Click();
    void SetFont1Click();
    void SetFont2Click();
    void Minimize1Click();
    void Exit1Click();

    // The alarm panel.
    void SetAlarm1Click();
    void SetAlarm2Click();
    void Label1Click();
    void Button1Click();
    void Edit1Change();
    void Edit2Change();
    void Button2Click();

    // File > Alarm Message: the reminder dialog; a confirmed text is stored.
    void ReasonText1Click();
    // File > Alarm Sound: the chooser of the wave file played at the ringing.
    void AlarmSound1Click();

    // The ringing: the due test of each second, "Kill Alarm", and the end of each play-through.
    void Timer1Timer();
    void Button3Click();
    void MediaPlayer1Notify();

    void Help2Click();
    void About1Click();
    void ListBox1DblClick();
    void Button4Click();

protected:
    void CreateComponents() override;

private:
    void ConnectCommand(QAction* item, void (TForm1::*handler)());
    void CapClockFontSize();
    void OpenViewer(const std::string& header, const std::string& pageName);
    void LoadViewerPage(const std::string& pageName);
    // The header's text, which doubles as the viewer's state, and the list's spoken name.
    void SetViewerHeader(const std::string& header);
    void ShowAlarmStatus(bool armed);
    // The ringing reaches the user beyond the window: the taskbar's attention and the
    // desktop's notice with its own "Kill Alarm"; both go with "Kill Alarm".
    void AnnounceRinging();
    void WithdrawRingingNotice();
};

// The clock's normal width: locks it at 200 and gives the window that width.
void RestoreClockWidth();

} // namespace quelton
