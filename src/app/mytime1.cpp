// The main window's behaviour: start-up, the settings list, the geometry lock, the menus'
// commands and the help and about viewer.
#include "app/mytime1.h"

#include "app/Timelabel.h"
#include "app/TimerAlarmState.h"
#include "app/blnklabel.h"
#include "app/clock2.h"
#include "app/sfontdlg.h"
#include "core/AlarmSchedule.h"
#include "core/DateTime.h"
#include "core/FontDescription.h"
#include "core/Paths.h"
#include "core/ShownText.h"
#include "core/StringList.h"
#include "core/StringUtils.h"
#include "core/TimeFormat.h"
#include "platform/application/Application.h"
#include "platform/application/MessageDlg.h"
#include "platform/base/ErrorBoundary.h"
#include "platform/widgets/ListBox.h"

#include <QAction>
#include <QGroupBox>
#include <QMenu>
#include <QPoint>
#include <QPushButton>

#include <algorithm>
#include <functional>
#include <utility>

namespace quelton {

namespace {

// The clock never shows a font larger than this; the font file keeps the size chosen.
constexpr int MaxClockFontSize = 22;

// alarm.ini always keeps its sound line and its reminder line, so that no store leaves a file
// that a later start-up cannot take both from.
constexpr int SettingsLineCount = 2;

// The window's place whenever its size changes.
constexpr int LockedLeft = 255;
constexpr int LockedTop = 140;

// Line 2 of alarm.ini holds the reminder followed by one space; only that space is dropped, so
// a reminder confirmed again and again does not grow.
std::string ReminderFromStoredLine(std::string&& line)
{
    if (!line.empty() && line.back() == ' ')
        line.pop_back();
    return std::move(line);
}

} // namespace

void RestoreClockWidth()
{
    // The lock first: the width change runs FormResize, which reads it.
    LockedWidth = 200;
    Form1->SetWidth(200);
}

TForm1::TForm1() = default;

TForm1::~TForm1()
{
    // Plain routines reach the window through Form1: never leave it pointing at a freed form.
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::ConnectCommand(QAction* item, void (TForm1::*handler)())
{
    connect(item, &QAction::triggered, this, guarded([this, handler](bool) { (this->*handler)(); }));
}

void TForm1::FormCreate()
{
    // Start-up: a failing step is reported and the rest still run, so the window always opens
    // usable, with the alarm panel and the settings list hidden.
    const std::function<void()> steps[] = {
        [this] { LockedHeight = Height(); },
        [] { RestoreClockWidth(); },
        [] { AppDir = ExtractFilePath(Application->ExeName()); },
        [this] { sfontDialog1->SetPath(AppDir); },
        [this] { Timelabel1->SetFont(sfontDialog1->LoadFontFile()); },
        [this] { CapClockFontSize(); },
        [] { TimeTextStyle = DetectTimeTextProfile(TimeToStr(Now())); },
        [this] { LoadAlarmSettings(); },
        [this] {
            GroupBox1->hide();
            ListBox2->hide();
        },
    };
    for (const auto& step : steps)
        runGuarded(step);
}

void TForm1::FormResize()
{
    // Geometry lock: the window keeps its size and returns to its place after any size change.
    SetHeight(LockedHeight);
    SetWidth(LockedWidth);
    SetLeft(LockedLeft);
    SetTop(LockedTop);
    SetWindowStateNormal();
}

void TForm1::LoadAlarmSettings()
{
    // Settings: the sound file and the reminder from alarm.ini, created with defaults on the
    // first run. A file that cannot be read or created is reported, and its lines count as empty.
    const std::string fileName = AppDir + "alarm.ini";
    runGuarded([&] {
        if (FileExists(fileName))
            ListBox2->LoadFromFile(fileName);
        else
            PutSettingsLine(0, AppDir + "alarm.wav");
    });

    // A list too short for the two lines is reported once; the missing lines count as empty.
    std::string soundPath;
    std::string storedReminder;
    runGuarded([&] {
        const StringList& lines = ListBox2->Items();
        soundPath = lines.strings(0);
        storedReminder = lines.strings(1);
    });

    // The lines may be of any length: they are moved, not copied, and the message names the
    // path only as far as a person can read it.
    AlarmSoundPath = std::move(soundPath);
    SetPendingReminder(ReminderFromStoredLine(std::move(storedReminder)));
    ShowReminder();
    SoundFileOk = FileExists(AlarmSoundPath);
    if (!SoundFileOk)
        MessageDlg("There is a problem with the file " + shownText(AlarmSoundPath) +
                       ". Please select a sound file from the FILE/ALARM SOUND menu item.",
                   mtInformation, mbOK, 0);
}

void TForm1::ShowReminder()
{
    MarkPendingReminderShown();
    Blinklabel1->SetCaption(shownText(PendingReminder().Text));
}

void TForm1::PutSettingsLine(int index, const std::string& text)
{
    // Store one setting: the list is changed first, so a failed save keeps it for the next one.
    StringList lines = ListBox2->Items();
    lines.extendTo(std::max(index + 1, SettingsLineCount));
    lines.put(index, text);
    ListBox2->SetItems(lines);
    ListBox2->SaveToFile(AppDir + "alarm.ini");
}

void TForm1::Timelabel1Click()
{
    // Popup at the window's outer corner plus the label's offset, wherever the label was clicked.
    PopupMenu1->popup(QPoint(Left() + Timelabel1->x(), Top() + Timelabel1->y()));
}

void TForm1::CapClockFontSize()
{
    FontDescription font = Timelabel1->Font();
    if (font.size > MaxClockFontSize) {
        font.size = MaxClockFontSize;
        Timelabel1->SetFont(font);
    }
}

void TForm1::SetFont1Click()
{
    // Set Font: the chooser starts from the clock's font; a confirmed choice is stored.
    sfontDialog1->Font = Timelabel1->Font();
    sfontDialog1->ExecuteAndSave();
    Timelabel1->SetFont(sfontDialog1->Font);
    CapClockFontSize();
}

void TForm1::SetFont2Click()
{
    // File > Set Font: the same as the popup's.
    SetFont1Click();
}

void TForm1::Minimize1Click()
{
    // Minimize: the whole program goes to its taskbar entry, the window keeps its bounds.
    Application->Minimize();
}

void TForm1::Exit1Click()
{
    // Exit: ends the program.
    Application->Terminate();
}

void TForm1::OpenViewer(const std::string& header, const std::string& pageName)
{
    // While the viewer is open only its "Back" leaves it.
    File1->menuAction()->setEnabled(false);
    Help1->menuAction()->setEnabled(false);
    Button4->show();
    Label4->show();
    SetViewerHeader(header);
    ListBox1->show();
    LoadViewerPage(pageName);
}

void TForm1::SetViewerHeader(const std::string& header)
{
    Label4->SetCaption(header);
    // The list is read out under the header it stands below; a topic page has none of its own
    // and is still the help.
    ListBox1->SetAccessibleName(header.empty() ? "Help topics" : header);
}

void TForm1::LoadViewerPage(const std::string& pageName)
{
    ListBox1->LoadFromFile(AppDir + pageName);
}

void TForm1::Help2Click()
{
    // Help > Help: the topic list.
    OpenViewer("Help topics", "help.txt");
}

void TForm1::About1Click()
{
    // Help > About: the about page.
    OpenViewer("About", "about.txt");
}

void TForm1::ListBox1DblClick()
{
    // A topic opens its page; only the topic list's header is longer than "About".
    if (Label4->Caption().size() <= 5)
        return;
    SetViewerHeader("");
    LoadViewerPage("help" + IntToStr(ListBox1->ItemIndex() + 1) + ".txt");
}

void TForm1::Button4Click()
{
    // Back: from a topic page to the topic list, otherwise closes the viewer (rows and header
    // stay as they are, hidden).
    if (Label4->Caption().empty()) {
        SetViewerHeader("Help topics");
        LoadViewerPage("help.txt");
        return;
    }
    File1->menuAction()->setEnabled(true);
    Help1->menuAction()->setEnabled(true);
    Button4->hide();
    Label4->hide();
    ListBox1->hide();
}

} // namespace quelton
