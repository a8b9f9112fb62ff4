// The alarm message dialog: its design, the reminder it starts with, "OK" storing the text,
// "Clear All", the close box, Enter and Esc in its edit, and the focus on its edit.
#include "app/AlarmFixture.h"

#include "app/blnklabel.h"
#include "platform/widgets/ListBox.h"
#include "platform/dialogs/ModalResult.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>

namespace quelton::testing {
namespace {

// The controls that Tab reaches, in order, starting from `first`.
std::vector<QWidget*> TabOrder(QWidget* first)
{
    // The focus chain is a ring, so the walk ends when it comes back to `first`. Only the focus
    // policy is looked at, not visibility, so this also works on the dialog while it is hidden.
    // `first` goes in without that check.
    std::vector<QWidget*> order{first};
    for (QWidget* w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            order.push_back(w);
    return order;
}

class AlarmMessageDialog : public AlarmFixture {
protected:
    void SetUp() override
    {
        // This override replaces the base set-up, so it has to call it itself, before the program
        // is started.
        AlarmFixture::SetUp();
        StartAt(9, 41);
    }

    void OpenDialog() { Find<QAction>("ReasonText1")->trigger(); }
    std::string Pending() const { return Form2->Edit1->text().toStdString(); }
    // A ringing of the current minute with its reminder, silent (no sound device here), then
    // "Kill Alarm".
    void RingSilentlyAndKill()
    {
        Clock->setTimeOfDay(14, 59, 30);
        ArmNextMinute();
        SoundFileOk = false;
        Form1->Timer1->Trigger();
        ASSERT_FALSE(Form1->Button3->isHidden()) << "it rings";
        Form1->Button3->click();
    }
    std::string StoredFile(const std::string& line2) const
    {
        return Dir + "alarm.wav\r\n" + line2 + "\r\n~\r\n";
    }
};

TEST_F(AlarmMessageDialog, IsDesignedHiddenWithItsPromptAndButtons)
{
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(Form2->windowTitle(), "Quelton");
    EXPECT_EQ((std::vector{Form2->Left(), Form2->Top(), Form2->Width(), Form2->Height()}),
              (std::vector{237, 185, 199, 90}));
    EXPECT_EQ(Form2->Label1->Caption(), "Enter alarm text.  Eg. \"Switch off stove\"");
    EXPECT_EQ(Form2->Button1->text(), "OK");
    EXPECT_EQ(Form2->Button2->text(), "Clear All");
    EXPECT_EQ(Form2->Edit1->geometry(), QRect(8, 16, 169, 21));
    // The edit is last in the Tab order although it gets the focus on activation, so the order
    // alone does not decide where typing goes.
    EXPECT_EQ(TabOrder(Form2->Button1),
              (std::vector<QWidget*>{Form2->Button1, Form2->Button2, Form2->Edit1}));
}

TEST_F(AlarmMessageDialog, StartsWithTheStoredReminderPending)
{
    // The dialog has not been opened here, so the start-up itself must have filled the edit.
    EXPECT_EQ(Pending(), "Switch off stove");
}

struct ConfirmCase {
    const char* name;
    // Runs inside the open dialog, just before "OK" is clicked.
    std::function<void(TForm2&)> edit;
    std::string stored; // line 2 of alarm.ini
    // The text without the stored space, expected both in the blinking label and in the edit when
    // the dialog is opened again.
    std::string reminder;
};

TEST_F(AlarmMessageDialog, OkStoresTheTextWithOneSpaceAndShowsItFromThenOn)
{
    const ConfirmCase cases[] = {
        {"unchanged", [](TForm2&) {}, "Switch off stove ", "Switch off stove"},
        {"typed", [](TForm2& d) { d.Edit1->setText(QStringLiteral("Feed the cat")); },
         "Feed the cat ", "Feed the cat"},
        {"cleared", [](TForm2& d) { d.Button2->click(); }, " ", ""},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("alarm.ini", StoredFile("Switch off stove "));
        SetPendingReminder("Switch off stove");
        Form1->ShowReminder();
        std::string shown;
        AnswerDialogAsUser([&](TForm2& dialog) {
            shown = Pending();
            c.edit(dialog);
            dialog.Button1->click();
        });

        OpenDialog();

        EXPECT_EQ(shown, "Switch off stove");
        EXPECT_EQ(Form2->ModalResult(), mrOk);
        EXPECT_FALSE(Form2->isVisible());
        EXPECT_EQ(ReadFile("alarm.ini"), StoredFile(c.stored));
        EXPECT_EQ(Form1->Blinklabel1->Caption(), c.reminder);
        EXPECT_FALSE(Form1->Blinklabel1->Blink()) << "confirming never starts the blinking";

        // Opened again, the dialog shows what was just confirmed.
        AnswerDialogAsUser([&](TForm2& dialog) {
            shown = Pending();
            dialog.close();
        });
        OpenDialog();
        EXPECT_EQ(shown, c.reminder);
    }
}

// Line breaks pasted into the edit: each is stored as one space, so alarm.ini keeps its three
// lines, and the next start reads the reminder back as that one line.
TEST_F(AlarmMessageDialog, PastedLineBreaksAreStoredAsSpacesAndTheFileKeepsItsLines)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("Stove\rcat\nkeys\r\nphone"));
    std::string pasted;
    AnswerDialogAsUser([&](TForm2& dialog) {
        dialog.Button2->click();
        dialog.Edit1->paste();
        pasted = Pending();
        dialog.Button1->click();
    });

    OpenDialog();

    EXPECT_EQ(pasted, "Stove\rcat\nkeys\r\nphone") << "the edit holds the breaks as pasted";
    EXPECT_EQ(ReadFile("alarm.ini"), StoredFile("Stove cat keys phone "));
    EXPECT_EQ(Form1->Blinklabel1->Caption(), "Stove cat keys phone");
    EXPECT_EQ(Pending(), "Stove cat keys phone") << "the ringing shows what was stored";

    NewApplication();
    StartProgram();
    EXPECT_EQ(PendingReminder().Text, "Stove cat keys phone");
    EXPECT_EQ(Form1->ListBox2->Items().lines(),
              (std::vector<std::string>{Dir + "alarm.wav", "Stove cat keys phone ", "~"}));
}

// A reminder read from the file and confirmed unchanged is written back as it was, whatever
// its bytes and however long it is, also after a ringing has shown it; the blinking label shows a
// long one cut.
TEST_F(AlarmMessageDialog, AReminderFromTheFileConfirmedUnchangedIsStoredByteForByte)
{
    const struct {
        const char* name;
        std::string line2;
        std::string shown;
    } cases[] = {
        {"bytes that are no UTF-8", "Caf\xE9 \x01\xFF ", "Caf\xE9 \x01\xFF"},
        {"longer than the edit holds", std::string(40000, 'r') + " ", std::string(300, 'r') + "..."},
        {"no trailing space: it gains only its one", "tabs\tand  spaces", "tabs\tand  spaces"},
    };
    for (const auto& c : cases) {
        for (const bool rungFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (rungFirst ? ", after a ringing" : ""));
            NewApplication();
            WriteFile("alarm.ini", StoredFile(c.line2));
            StartProgram();
            EXPECT_EQ(Form1->Blinklabel1->Caption(), c.shown);
            if (rungFirst)
                RingSilentlyAndKill();
            AnswerDialogAsUser([](TForm2& dialog) { dialog.Button1->click(); });

            OpenDialog();

            const std::string stored = c.line2.back() == ' ' ? c.line2 : c.line2 + " ";
            EXPECT_EQ(ReadFile("alarm.ini"), StoredFile(stored));
            EXPECT_EQ(Form1->Blinklabel1->Caption(), c.shown);
        }
    }
}

TEST_F(AlarmMessageDialog, TheCloseBoxStoresNothingAndKeepsTheTypedTextPending)
{
    const std::string before = ReadFile("alarm.ini");
    AnswerDialogAsUser([](TForm2& dialog) {
        dialog.Edit1->setText(QStringLiteral("Feed the cat"));
        dialog.close();
    });

    OpenDialog();

    EXPECT_EQ(Form2->ModalResult(), mrCancel);
    EXPECT_FALSE(Form2->isVisible());
    EXPECT_EQ(ReadFile("alarm.ini"), before);
    EXPECT_EQ(Form1->Blinklabel1->Caption(), "Switch off stove");
    EXPECT_EQ(Pending(), "Feed the cat");

    // Opened again, the dialog starts from the reminder the window shows; closed again, that is
    // what pends.
    std::string shown;
    AnswerDialogAsUser([&](TForm2& dialog) {
        shown = Pending();
        dialog.close();
    });
    OpenDialog();
    EXPECT_EQ(shown, "Switch off stove");
    EXPECT_EQ(PendingReminder().Text, "Switch off stove");
    EXPECT_EQ(ReadFile("alarm.ini"), before);
}

TEST_F(AlarmMessageDialog, EnterAndEscInTheEditNeitherConfirmNorClose)
{
    // Recorded inside the answer, because the final click on "OK" closes the dialog in any case.
    bool stayedOpen = false;
    AnswerDialogAsUser([&](TForm2& dialog) {
        dialog.Edit1->setText(QStringLiteral("Tea"));
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            PressKey(dialog.Edit1, key);
        // Lets a close that a key had merely queued take effect before the check.
        QApplication::processEvents();
        // A modal result of 0 means that nothing has ended the dialog yet.
        stayedOpen = dialog.isVisible() && dialog.ModalResult() == 0;
        dialog.Button1->click();
    });

    OpenDialog();

    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(ReadFile("alarm.ini"), StoredFile("Tea "));
}

TEST_F(AlarmMessageDialog, TheKeyboardGoesToTheEditEachTimeTheDialogIsActivated)
{
    bool focusedWhenShown = false;
    bool focusedWhenBack = false;
    AnswerDialogAsUser([&](TForm2& dialog) {
        // The focus may arrive only after the dialog is shown, so this waits for it with a limit.
        focusedWhenShown = runUntil([&] { return dialog.ActiveControl() == dialog.Edit1; }, 5000);
        // Away to another window and back.
        dialog.SetActiveControl(dialog.Button2);
        // The focus was moved to "Clear All" first, otherwise the last check would pass without
        // any work by the dialog. sendEvent delivers at once, so no waiting is needed this time.
        QEvent away(QEvent::WindowDeactivate);
        QApplication::sendEvent(&dialog, &away);
        QEvent back(QEvent::WindowActivate);
        QApplication::sendEvent(&dialog, &back);
        focusedWhenBack = dialog.ActiveControl() == dialog.Edit1;
        dialog.close();
    });

    OpenDialog();

    EXPECT_TRUE(focusedWhenShown);
    EXPECT_TRUE(focusedWhenBack);
}

} // namespace
} // namespace quelton::testing
