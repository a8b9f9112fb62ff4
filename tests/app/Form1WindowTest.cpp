// The main window once started: its size and place lock, the time label's popup menu, the menus,
// Set Font, Minimize and Exit, and the labels lying beneath the windowed components.
#include "app/Form1Fixture.h"

#include "app/Timelabel.h"
#include "app/clock2.h"
#include "platform/base/Timer.h"
#include "platform/widgets/ListBox.h"

#include <QAction>
#include <QGroupBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <sys/stat.h>

namespace quelton::testing {
namespace {

// Each test begins with the window already up and no dialog asked. A test that needs another run
// calls NewApplication and Start again; the files written here stay in the folder for it.
class Form1Window : public Form1Fixture {
protected:
    // The order matters: the base set-up makes the folder and the application object, the files go
    // into that folder, and Start reads them. Without the files the start-up would ask for a font
    // and a sound file before any test began.
    void SetUp() override
    {
        Form1Fixture::SetUp();
        WriteReadyFiles();
        Start();
    }

    struct Bounds {
        int left, top, width, height;
        bool operator==(const Bounds&) const = default;
    };
    static Bounds BoundsOf(const TForm& form)
    {
        return {form.Left(), form.Top(), form.Width(), form.Height()};
    }

    // The menu must not be null, because it is dereferenced at once. A separator would count as an
    // entry with an empty text, so the expected lists also show that there is none.
    static std::vector<std::string> Captions(const QMenu* menu)
    {
        std::vector<std::string> captions;
        for (const QAction* item : menu->actions())
            captions.push_back(item->text().toStdString());
        return captions;
    }
};

TEST_F(Form1Window, OpensAt255And140With200ByTheDesignHeight)
{
    EXPECT_EQ(LockedHeight, 193);
    EXPECT_EQ(LockedWidth, 200);
    EXPECT_EQ(BoundsOf(*Form1), (Bounds{255, 140, 200, 193}));
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(Form1->windowTitle(), "Quelton");
}

TEST_F(Form1Window, SnapsBackAfterAnyChangeOfSize)
{
    // Width alone, height alone, and size together with place; the last one must lose its new
    // place as well, going from 10, 20 back to 255, 140.
    const std::function<void()> changes[] = {
        [] { Form1->SetWidth(300); },
        [] { Form1->SetHeight(120); },
        [] { Form1->SetBounds(10, 20, 400, 300); },
    };
    for (const auto& change : changes) {
        change();
        // No events are processed in between, so the window must have snapped back by the time the
        // setter returns.
        EXPECT_EQ(BoundsOf(*Form1), (Bounds{255, 140, 200, 193}));
    }
}

TEST_F(Form1Window, StaysWhereItWasMovedUntilItsSizeChanges)
{
    Form1->SetLeft(500);
    Form1->SetTop(300);
    EXPECT_EQ(BoundsOf(*Form1), (Bounds{500, 300, 200, 193}));

    // One pixel of width is enough, and it costs the window its place too: 500, 300 becomes 255,
    // 140.
    Form1->SetWidth(201);
    EXPECT_EQ(BoundsOf(*Form1), (Bounds{255, 140, 200, 193}));
}

TEST_F(Form1Window, HasACaptionBarWithoutButtons)
{
    const Qt::WindowFlags flags = Form1->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    // The mask yields non-zero if even one of the four flags is set, so this demands that all of
    // them are absent.
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint));
}

TEST_F(Form1Window, ClickOnTheTimeOpensThePopupAtTheWindowCornerPlusTheLabelOffset)
{
    auto* popup = Find<QMenu>("PopupMenu1");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Captions(popup), (std::vector<std::string>{"Set Font", "Set Alarm"}));
    Form1->SetLeft(300);
    Form1->SetTop(200);
    // Two different points give the same popup position, 316, 216: it follows the window's corner
    // and not the mouse.
    for (const QPoint at : {QPoint(2, 2), QPoint(40, 12)}) {
        Click(Form1->Timelabel1, at);
        ASSERT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->pos(), QPoint(300 + 16, 200 + 16));
        // Closed again so that the next click has to open it itself, and so that the right click
        // below starts from a closed popup.
        popup->hide();
    }

    Click(Form1->Timelabel1, QPoint(10, 10), Qt::RightButton);
    EXPECT_FALSE(popup->isVisible());
}

TEST_F(Form1Window, MenusHoldTheirCommandsInOrder)
{
    auto* bar = Find<QMenuBar>("MainMenu1");
    ASSERT_NE(bar, nullptr);
    std::vector<std::string> top;
    for (const QAction* item : bar->actions())
        top.push_back(item->text().toStdString());
    EXPECT_EQ(top, (std::vector<std::string>{"File", "Help"}));
    EXPECT_EQ(Captions(Find<QMenu>("File1")),
              (std::vector<std::string>{"Set Alarm", "Alarm Sound", "Alarm Message", "Set Font",
                                        "Minimize", "Exit"}));
    EXPECT_EQ(Captions(Find<QMenu>("Help1")), (std::vector<std::string>{"Help", "About"}));
}

TEST_F(Form1Window, SetFontStoresTheChoiceAndShowsAtMost22Points)
{
    const FontDescription chosen{"DejaVu Serif", 30, FontStyle::Underline, 0x000000C0};
    for (const char* command : {"SetFont1", "SetFont2"}) {
        SCOPED_TRACE(command);
        // The chooser must start from the font the label shows at that moment.
        const FontDescription before = Form1->Timelabel1->Font();
        Dialogs.answerFont(chosen);

        Find<QAction>(command)->trigger();

        EXPECT_EQ(Dialogs.fontStarts().back(), before);
        EXPECT_EQ(StoredFontSize(), 30);
        FontDescription shown = chosen;
        shown.size = 22;
        EXPECT_EQ(Form1->Timelabel1->Font(), shown);
        // Puts the file and the label back to 12 points. Otherwise the 30 and 22 left by the first
        // command would let the second one pass without doing anything.
        WriteFontFile(ReadyFont);
        Form1->Timelabel1->SetFont(ReadyFont);
    }
}

TEST_F(Form1Window, CancelledSetFontChangesNothing)
{
    const std::string bytes = ReadFile("font.#");
    // Equal bytes alone would not reveal a rewrite with the same content. A changed inode shows a
    // replaced file, a changed modification time one written in place.
    struct stat before {};
    ASSERT_EQ(::stat((Dir + "font.#").c_str(), &before), 0);
    Dialogs.answerFont(std::nullopt);

    Find<QAction>("SetFont2")->trigger();

    struct stat after {};
    ASSERT_EQ(::stat((Dir + "font.#").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(ReadFile("font.#"), bytes);
    EXPECT_EQ(Form1->Timelabel1->Font(), ReadyFont);
}

TEST_F(Form1Window, MinimizeKeepsTheBounds)
{
    // Moved off the design place first, so that a jump back to 255 would be noticed.
    Form1->SetLeft(400);
    const Bounds before = BoundsOf(*Form1);

    Find<QAction>("Minimize1")->trigger();

    EXPECT_TRUE(Application->IsMinimized());
    EXPECT_EQ(BoundsOf(*Form1), before);
}

TEST_F(Form1Window, ExitAndACloseRequestEndTheProgram)
{
    Find<QAction>("Exit1")->trigger();
    EXPECT_TRUE(Application->Terminated());

    // The first way out has already set Terminated, so closing the window needs a new application
    // object to prove anything.
    NewApplication();
    Start();
    ASSERT_FALSE(Application->Terminated());
    Form1->close();
    EXPECT_TRUE(Application->Terminated());
}

TEST_F(Form1Window, WindowedComponentsCoverTheLabels)
{
    QWidget* client = Form1->centralWidget();
    const QPoint onTime = Form1->Timelabel1->geometry().center();
    // The label's geometry is in its parent's coordinates, and childAt expects those of the client
    // area. The panel is still hidden here, so the label is the topmost hit.
    EXPECT_EQ(client->childAt(onTime), Form1->Timelabel1);

    Form1->GroupBox1->show();
    QWidget* top = client->childAt(onTime);
    // The hit may be a control inside the panel instead of the panel itself; either one covers the
    // label.
    EXPECT_TRUE(top == Form1->GroupBox1 || Form1->GroupBox1->isAncestorOf(top));
    Form1->GroupBox1->hide();

    Form1->ListBox1->show();
    top = client->childAt(onTime);
    EXPECT_TRUE(top == Form1->ListBox1 || Form1->ListBox1->isAncestorOf(top));
}

TEST_F(Form1Window, OpenPanelHidesTheTimeAndStatusBeneathIt)
{
    // What the open panel shows must not depend on what lies beneath it.
    QWidget* client = Form1->centralWidget();
    Form1->GroupBox1->show();
    const QRect panel = Form1->GroupBox1->geometry();
    const QImage withLabels = client->grab(panel).toImage();
    // The cast gives both list entries one type, which the braced list needs for deduction.
    for (QWidget* label : {static_cast<QWidget*>(Form1->Timelabel1), static_cast<QWidget*>(Form1->Label2)})
        label->hide();
    const QImage withoutLabels = client->grab(panel).toImage();
    EXPECT_EQ(withLabels, withoutLabels);
}

TEST_F(Form1Window, StartsWithTheAlarmQuiet)
{
    auto* timer = Find<TTimer>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 1000);
    EXPECT_EQ(timer->Tag(), 0);
    EXPECT_TRUE(timer->AlignedToWholeSeconds());
    // isHidden reads the widget's own flag, so a hidden parent alone would not satisfy this check.
    EXPECT_TRUE(Find<QPushButton>("Button3")->isHidden());
    EXPECT_TRUE(Find<QWidget>("Blinklabel1")->isHidden());
    EXPECT_EQ(Find<TLabel>("Label2")->Caption(), "Alarm is not set");
}

TEST_F(Form1Window, SecondFormIsCreatedHidden)
{
    Application->CreateForm(Form2);

    EXPECT_EQ(Application->MainForm(), Form1);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(Form2->windowTitle(), "Quelton");
    EXPECT_EQ(BoundsOf(*Form2), (Bounds{237, 185, 199, 90}));
}

} // namespace
} // namespace quelton::testing
