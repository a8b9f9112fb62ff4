// The main window's design: every component in the order of creation, with its bounds (in the
// client area below the menu bar), caption, font and visibility, then the menus and the events.
#include "app/mytime1.h"

#include "app/Timelabel.h"
#include "app/TimerAlarmState.h"
#include "app/blnklabel.h"
#include "app/sfontdlg.h"
#include "core/AlarmSchedule.h"
#include "core/FontDescription.h"
#include "core/StringList.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/base/ErrorBoundary.h"
#include "platform/base/Timer.h"
#include "platform/desktop/DesktopNotification.h"
#include "platform/dialogs/OpenDialog.h"
#include "platform/style/FontConversion.h"
#include "platform/style/ReadableText.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/ReadOnlyFieldAccessible.h"
#include "platform/widgets/UpDown.h"

#include <QAction>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QString>

#include <initializer_list>

namespace quelton {

namespace {

// "MS Sans Serif" 8 pt in the window-text colour: the window's own font.
const FontDescription WindowFont{};
// "MS Sans Serif" 16 px (12 pt), black: the status texts, the panel and "Kill Alarm".
const FontDescription LargeFont{"MS Sans Serif", 12, 0, clBlack};
// "MS Sans Serif" 19 px (14 pt), bold, red: the time until the font file replaces it.
const FontDescription ClockFont{"MS Sans Serif", 14, FontStyle::Bold, clRed};

template <class Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton* MakeButton(QWidget* parent, const char* name, int left, int top, int width,
                        int height, const char* caption)
{
    auto* button = Place(new QPushButton(parent), name, left, top, width, height);
    button->setText(QString::fromLatin1(caption));
    // No button of the program is a default button: Enter and Esc press none.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// `spoken` is what a screen reader calls the field and its arrows; nothing shows it.
QLineEdit* MakeReadOnlyEdit(QWidget* parent, const char* name, int left, int top, const char* spoken)
{
    // Read-only before anything asks for its accessible face, which is then a field to read.
    registerReadOnlyFieldAccessibility();
    auto* edit = Place(new QLineEdit(parent), name, left, top, 33, 28);
    edit->setReadOnly(true);
    edit->setAccessibleName(QString::fromLatin1(spoken));
    edit->setText(QStringLiteral("0"));
    applyDesignFont(*edit, LargeFont);
    return edit;
}

TUpDown* MakeUpDown(QWidget* parent, const char* name, int left, QLineEdit* associate, int max)
{
    auto* upDown = Place(new TUpDown(parent), name, left, 24, 15, 28);
    upDown->setAccessibleName(associate->accessibleName());
    upDown->SetAssociate(associate);
    upDown->SetMin(0);
    upDown->SetMax(max);
    upDown->SetPosition(0);
    return upDown;
}

QAction* AddItem(QMenu* menu, const char* name, const char* caption)
{
    QAction* item = menu->addAction(QString::fromLatin1(caption));
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

QMenu* AddTopItem(QMenuBar* bar, const char* name, const char* caption)
{
    QMenu* menu = bar->addMenu(QString::fromLatin1(caption));
    menu->setObjectName(QString::fromLatin1(name));
    applyFont(*menu, WindowFont);
    return menu;
}

} // namespace

void TForm1::CreateComponents()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quelton"));
    // The program's icon is the application's, which every window takes.
    // A caption bar without system menu, minimise, maximise or close box.
    SetBorderIcons({});
    SetBounds(237, 107, 262, 193);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    applyFont(*client, WindowFont);
    setCentralWidget(client);

    Label2 = Place(new TLabel(client), "Label2", 16, 48, 109, 20);
    Label2->SetDesignFont(LargeFont);
    Label2->SetCaption("Alarm is not set");

    Label3 = Place(new TLabel(client), "Label3", 16, 72, 4, 20);
    Label3->SetDesignFont(LargeFont);
    Label3->hide();

    Label4 = Place(new TLabel(client), "Label4", 16, 0, 53, 13);
    Label4->SetFont(WindowFont);
    Label4->SetCaption("Help topics");
    Label4->hide();

    Timelabel1 = Place(new TTimelabel(client), "Timelabel1", 16, 16, 104, 24);
    Timelabel1->SetFont(ClockFont);
    Timelabel1->SetCaption("Timelabel1");
    Timelabel1->OnClick = [this] { Timelabel1Click(); };
    Timelabel1->Loaded();

    Blinklabel1 = Place(new TBlinklabel(client), "Blinklabel1", 8, 104, 3, 13);
    Blinklabel1->SetFont(WindowFont);
    Blinklabel1->SetBlink(false);
    Blinklabel1->SetBlinkinterval(450);
    Blinklabel1->hide();
    Blinklabel1->Loaded();

    MediaPlayer1 = new TMediaPlayer(this);
    MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
    MediaPlayer1->OnNotify = [this] { MediaPlayer1Notify(); };

    Notification1 = new DesktopNotification([this] { Button3Click(); }, this);
    Notification1->setObjectName(QStringLiteral("Notification1"));

    GroupBox1 = Place(new QGroupBox(client), "GroupBox1", 8, 16, 161, 105);
    // The font before the title, which the box measures at once: in the window's font it would
    // load a face that nothing shows.
    applyDesignFont(*GroupBox1, LargeFont);
    GroupBox1->setTitle(QStringLiteral("Set Alarm"));
    // A windowed control paints its whole area, so the time and the status texts beneath it
    // do not show through while it is open.
    GroupBox1->setAutoFillBackground(true);

    Label1 = Place(new TLabel(GroupBox1), "Label1", 120, 32, 24, 20);
    Label1->SetDesignFont(LargeFont);
    Label1->SetBackgroundColor(cl3DLight);
    Label1->SetCaption("AM");
    Label1->OnClick = [this] { Label1Click(); };
    // The AM/PM key is reached from the keyboard too: Space or Enter toggles it.
    Label1->SetKeyboardToggle(true);

    Edit1 = MakeReadOnlyEdit(GroupBox1, "Edit1", 8, 24, "Hour");
    connect(Edit1, &QLineEdit::textChanged, this, guarded([this] { Edit1Change(); }));
    Edit2 = MakeReadOnlyEdit(GroupBox1, "Edit2", 64, 24, "Minute");
    connect(Edit2, &QLineEdit::textChanged, this, guarded([this] { Edit2Change(); }));
    UpDown1 = MakeUpDown(GroupBox1, "UpDown1", 41, Edit1, 12);
    UpDown2 = MakeUpDown(GroupBox1, "UpDown2", 97, Edit2, 59);
    // The panel's buttons take the panel's font.
    Button1 = MakeButton(GroupBox1, "Button1", 72, 64, 73, 17, "No Alarm");
    connect(Button1, &QPushButton::clicked, this, guarded([this](bool) { Button1Click(); }));
    Button2 = MakeButton(GroupBox1, "Button2", 8, 64, 57, 17, "Done");
    connect(Button2, &QPushButton::clicked, this, guarded([this](bool) { Button2Click(); }));
    // Tab through the panel: the hour's and the minute's edits, their arrows, the AM/PM key,
    // "No Alarm", "Done".
    setTabOrder(UpDown2, Label1);
    setTabOrder(Label1, Button1);

    Button3 = MakeButton(client, "Button3", 112, 0, 73, 25, "Kill Alarm");
    connect(Button3, &QPushButton::clicked, this, guarded([this](bool) { Button3Click(); }));
    applyDesignFont(*Button3, LargeFont);
    Button3->hide();

    ListBox1 = Place(new TListBox(client), "ListBox1", 0, 12, 177, 93);
    ListBox1->SetItemHeight(13);
    ListBox1->OnDblClick = [this] { ListBox1DblClick(); };
    ListBox1->hide();

    Button4 = MakeButton(client, "Button4", 64, 112, 57, 17, "Back");
    connect(Button4, &QPushButton::clicked, this, guarded([this](bool) { Button4Click(); }));
    Button4->hide();

    ListBox2 = Place(new TListBox(client), "ListBox2", 0, 104, 25, 33);
    ListBox2->SetItems(StringList{"", "", "~"});


    // Labels are drawn on the window's surface, beneath every windowed component, so the
    // panel and the list boxes cover them; the labels keep their order among themselves.
    for (TLabel* label : std::initializer_list<TLabel*>{Blinklabel1, Timelabel1, Label4, Label3, Label2})
        label->lower();

    Timer1 = new TTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetEnabled(false);
    Timer1->SetInterval(1000);
    Timer1->SetTag(0);
    // Ticks just after each whole second, so it rings on time, in the same wake-up as the
    // running time's tick.
    Timer1->SetAlignedToWholeSeconds(true);
    Timer1->SetOnTimer([this] { Timer1Timer(); });
    Timer1State = std::make_unique<TimerAlarmState>(*Timer1);
    Schedule = std::make_unique<AlarmSchedule>(*Timer1State, TimeTextStyle);

    // The menus are drawn in the window's own font, as the design's platform drew them: the
    // window then needs no face but its design's and its clock's.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    applyFont(*PopupMenu1, WindowFont);
    SetFont1 = AddItem(PopupMenu1, "SetFont1", "Set Font");
    SetAlarm1 = AddItem(PopupMenu1, "SetAlarm1", "Set Alarm");
    ConnectCommand(SetFont1, &TForm1::SetFont1Click);
    ConnectCommand(SetAlarm1, &TForm1::SetAlarm1Click);

    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    applyFont(*MainMenu1, WindowFont);
    File1 = AddTopItem(MainMenu1, "File1", "File");
    SetAlarm2 = AddItem(File1, "SetAlarm2", "Set Alarm");
    AlarmSound1 = AddItem(File1, "AlarmSound1", "Alarm Sound");
    ReasonText1 = AddItem(File1, "ReasonText1", "Alarm Message");
    SetFont2 = AddItem(File1, "SetFont2", "Set Font");
    Minimize1 = AddItem(File1, "Minimize1", "Minimize");
    Exit1 = AddItem(File1, "Exit1", "Exit");
    Help1 = AddTopItem(MainMenu1, "Help1", "Help");
    Help2 = AddItem(Help1, "Help2", "Help");
    About1 = AddItem(Help1, "About1", "About");
    ConnectCommand(SetAlarm2, &TForm1::SetAlarm2Click);
    ConnectCommand(AlarmSound1, &TForm1::AlarmSound1Click);
    ConnectCommand(ReasonText1, &TForm1::ReasonText1Click);
    ConnectCommand(SetFont2, &TForm1::SetFont2Click);
    ConnectCommand(Minimize1, &TForm1::Minimize1Click);
    ConnectCommand(Exit1, &TForm1::Exit1Click);
    ConnectCommand(Help2, &TForm1::Help2Click);
    ConnectCommand(About1, &TForm1::About1Click);

    OpenDialog1 = new TOpenDialog(this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->Title = "Select Sound File";
    OpenDialog1->FilterName = "Wave Sound";
    OpenDialog1->FilterPattern = "*.wav";
    OpenDialog1->DefaultExt = "wav";

    sfontDialog1 = new TsfontDialog(this);
    sfontDialog1->setObjectName(QStringLiteral("sfontDialog1"));
    sfontDialog1->SetFilename("font");
    sfontDialog1->Font = WindowFont;

    // Attached last: the design's own bounds must not run the geometry lock.
    OnCreate = [this] { FormCreate(); };
    OnResize = [this] { FormResize(); };
    // The window has no close box; a close request the window system sends anyway ends the
    // program as File > Exit does.
    OnCloseRequest = [this] { Exit1Click(); };
}

} // namespace quelton
