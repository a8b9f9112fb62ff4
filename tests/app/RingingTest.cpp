// The ringing: the due tick that restores the window, blinks the reminder, shows "Kill Alarm"
// and loops the sound; "Kill Alarm" letting the play-through under way finish before the
// device closes; a second ringing; and a sound that cannot be opened.
#include "app/AlarmFixture.h"

#include "app/blnklabel.h"
#include "platform/audio/MediaPlayer.h"
#include "support/FakeAudioOutput.h"
#include "support/ToneWave.h"

#include <chrono>
#include <cstdio>

namespace quelton::testing {
namespace {

// Plays the user, the timers and the sound device by hand, so that each step of a ringing can be
// checked by itself. A test sets Clock, triggers Timer1 through Tick, and ends a play-through on
// the fake output; the notice of that end has to be delivered before plays and devices are looked
// at. ArmAt and Ring bring the program to the armed and the ringing state, and NewRun lets one
// test go through several cases without counts carried over.
class Ringing : public AlarmFixture {
protected:
    // The program started at that time with a real wave file as its sound, and the alarm set
    // for the next minute.
    void ArmAt(int hour, int minute, int second)
    {
        StartAt(hour, minute, second);
        writeToneWave(Dir + "alarm.wav", ToneWave{});
        ArmNextMinute();
        ASSERT_TRUE(Armed());
    }
    // The alarm set at 14:59:30 for 14:59, which has begun, then the next tick.
    void Ring()
    {
        ArmAt(14, 59, 30);
        Tick();
        ASSERT_TRUE(IsRinging());
    }

    void Tick() { Form1->Timer1->Trigger(); }
    static void DeliverNotices() { QApplication::processEvents(); }
    // isHidden looks at the button's own state, so the answer also holds while the window is
    // minimised, when isVisible could be false for the window's sake.
    bool IsRinging() const { return !Form1->Button3->isHidden(); }
    TTimer* BlinkTimer() const { return Form1->Blinklabel1->findChild<TTimer*>(); }
    bool ReminderShown() const { return !Form1->Blinklabel1->isHidden(); }
    void KillAlarm() { Form1->Button3->click(); }
    // The user's end of one play-through, and the notice that follows it.
    void EndPlayThrough()
    {
        // Finishing alone is not enough: the program starts the next play-through, or closes the
        // device, when the notice is delivered.
        Output->FinishPlayThrough();
        DeliverNotices();
    }

    // A new run of the program with a fresh output (the old run's devices are closed by then).
    void NewRun()
    {
        // The old program is replaced while its output still exists; only then does a new output
        // take over, with its counts of opens and plays back at zero.
        NewApplication();
        Output.reset();
        Output.emplace();
    }

    // Optional so that NewRun can replace it in the middle of a test; in_place builds the first
    // one together with the fixture.
    std::optional<FakeAudioOutput> Output{std::in_place};
};

TEST_F(Ringing, RingsAtTheFirstTickAfterTheAlarmMoment)
{
    ArmAt(12, 30, 0);
    // The comparison is strict: at 12:31:00.000 nothing rings, and one millisecond later the same
    // tick does.
    Clock->setTimeOfDay(12, 31, 0);
    Tick();
    EXPECT_FALSE(IsRinging()) << "the alarm moment itself is not yet after it";

    Clock->advanceMsecs(1);
    Tick();

    EXPECT_TRUE(IsRinging());
    EXPECT_FALSE(Armed());
    EXPECT_TRUE(Form1->Timer1->Enabled()) << "the timer keeps running";
    EXPECT_EQ(Form1->Blinklabel1->Caption(), "Switch off stove");
    EXPECT_TRUE(Form1->Blinklabel1->Blink());
    EXPECT_EQ(Form1->MediaPlayer1->FileName(), Dir + "alarm.wav");
    EXPECT_EQ(Output->Opens(), 1);
    EXPECT_TRUE(Output->IsPlaying());
    EXPECT_EQ(Form1->Label2->Caption(), "Alarm is set for");
    EXPECT_EQ(Form1->Label3->Caption(), "12:31:00 PM");

    Clock->advanceSeconds(5);
    Tick();
    EXPECT_EQ(Output->Opens(), 1) << "later ticks find nothing armed";
}

// A machine suspended through the alarm's minute wakes with the wall clock far past it: the tick
// after the wake-up compares with the wall clock and rings.
TEST_F(Ringing, AnAlarmWhoseMinutePassedWhileTheMachineSleptRingsAtTheNextTick)
{
    ArmAt(12, 30, 0);
    Clock->setTimeOfDay(12, 30, 59);
    Tick();
    ASSERT_FALSE(IsRinging());

    // The tick need not hit the alarm's minute: at 15:07:12, more than two and a half hours late,
    // the alarm is still armed and is simply past.
    Clock->setTimeOfDay(15, 7, 12); // the tick that was due at 12:31:00 comes after the wake-up
    Tick();

    EXPECT_TRUE(IsRinging());
    EXPECT_TRUE(Output->IsPlaying());
}

TEST_F(Ringing, TheReminderBlinksByItsOwnTimerUnlessItIsBlank)
{
    struct Case {
        const char* pending;
        bool blinks;
    };
    for (const Case c : {Case{"Feed the cat", true}, Case{"   ", false}, Case{"", false}}) {
        SCOPED_TRACE(std::string("\"") + c.pending + "\"");
        NewRun();
        ArmAt(14, 59, 30);
        // The text is put straight into the edit with no dialog confirmed, so the caption checked
        // below shows that the ringing takes it from there, blanks included.
        Form2->Edit1->setText(QString::fromLatin1(c.pending));

        Tick();

        EXPECT_EQ(Form1->Blinklabel1->Caption(), c.pending);
        EXPECT_EQ(Form1->Blinklabel1->Blink(), c.blinks);
        EXPECT_FALSE(ReminderShown()) << "the label's own timer shows it";
        // Two ticks of the label's timer make one blink, shown and then hidden; a blank reminder
        // stays hidden through both.
        BlinkTimer()->Trigger();
        EXPECT_EQ(ReminderShown(), c.blinks);
        BlinkTimer()->Trigger();
        EXPECT_FALSE(ReminderShown());
        EXPECT_TRUE(IsRinging());
    }
}

TEST_F(Ringing, BringsAMinimisedWindowBackWhereItWas)
{
    ArmAt(14, 59, 30);
    // A place chosen by the test, so that coming back to 400 cannot be mistaken for a default
    // position.
    Form1->SetLeft(400);
    Find<QAction>("Minimize1")->trigger();
    ASSERT_TRUE(Application->IsMinimized());

    Tick();

    EXPECT_FALSE(Application->IsMinimized());
    EXPECT_TRUE(Form1->isVisible());
    EXPECT_EQ(Form1->Left(), 400);
    EXPECT_TRUE(Form1->Button3->isVisible());
}

TEST_F(Ringing, LoopsUntilKillAlarmThenFinishesThePlayThroughAndCloses)
{
    Ring();
    EndPlayThrough();
    EndPlayThrough();
    // The ringing itself starts the first play-through, and each of the two ends starts another.
    EXPECT_EQ(Output->Plays(), 3);
    EXPECT_EQ(Output->LastStartFrame(), 0u) << "each play-through starts over";
    EXPECT_TRUE(Output->IsPlaying());
    // Puts the blinking into its shown phase; otherwise the label could be hidden already and the
    // check after Kill Alarm would prove nothing.
    BlinkTimer()->Trigger();
    ASSERT_TRUE(ReminderShown());
    // Differs from the 200 expected below, so that value can only have been set after this point.
    LockedWidth = 320;

    KillAlarm();

    EXPECT_FALSE(IsRinging());
    EXPECT_FALSE(ReminderShown());
    EXPECT_FALSE(Form1->Blinklabel1->Blink());
    EXPECT_EQ(LockedWidth, 200);
    EXPECT_TRUE(Output->IsPlaying()) << "the play-through under way goes on";
    EXPECT_EQ(Output->LastFinishLimit(), std::chrono::milliseconds(30000))
        << "only a play-through going on more than half a minute is cut";
    EXPECT_EQ(Output->OpenDevices(), 1);

    EndPlayThrough();

    EXPECT_EQ(Output->OpenDevices(), 0);
    EXPECT_FALSE(Form1->MediaPlayer1->IsOpen());
    // Still three: the end delivered after Kill Alarm closes the device instead of starting a
    // fourth play-through.
    EXPECT_EQ(Output->Plays(), 3);
    // A late tick of the label's timer must not bring the reminder back.
    BlinkTimer()->Trigger();
    EXPECT_FALSE(ReminderShown());
    EXPECT_EQ(Form1->Label2->Caption(), "Alarm is set for") << "until the next Done";
    EXPECT_TRUE(Form1->Label3->isVisible());
}

TEST_F(Ringing, KeepsLoopingWhileTheWindowIsMinimised)
{
    Ring();
    Find<QAction>("Minimize1")->trigger();

    EndPlayThrough();

    EXPECT_TRUE(Output->IsPlaying());
    EXPECT_EQ(Output->Plays(), 2);
}

TEST_F(Ringing, ASecondRingingReopensTheDeviceAndPlaysFromTheStart)
{
    const std::function<void()> before[] = {
        [] {},                        // still ringing
        [this] { KillAlarm(); },     // the last play-through under way
    };
    for (std::size_t i = 0; i < std::size(before); ++i) {
        SCOPED_TRACE(i == 0 ? "while ringing" : "while fading");
        NewRun();
        Ring();
        // Moves the start frame away from 0, so that the 0 found after the second ringing proves a
        // start from the beginning and is not left over from the first.
        Output->BreakOff(1000);
        DeliverNotices(); // playing again from frame 1000
        before[i]();

        ArmNextMinute();
        Tick();

        EXPECT_TRUE(IsRinging());
        // Two opens but one open device: the second ringing gives up the first device even when
        // its last play-through has not ended.
        EXPECT_EQ(Output->Opens(), 2);
        EXPECT_EQ(Output->OpenDevices(), 1);
        EXPECT_EQ(Output->LastStartFrame(), 0u);
        // Notices still waiting from before the reopening arrive here, and the new ringing has to
        // loop on in spite of them.
        DeliverNotices();
        EndPlayThrough();
        EXPECT_TRUE(Output->IsPlaying()) << "it loops on";
        KillAlarm();
        EndPlayThrough();
        EXPECT_EQ(Output->OpenDevices(), 0);
    }
}

TEST_F(Ringing, KillAlarmLeavesAnAlarmSetDuringTheRingingArmed)
{
    Ring();
    Clock->setTimeOfDay(15, 0, 10);
    ArmNextMinute(); // 15:01

    KillAlarm();

    EXPECT_TRUE(Armed());
    EXPECT_EQ(Form1->Label2->Caption(), "Alarm is set for");
    EXPECT_EQ(Form1->Label3->Caption(), "3:01:00 PM");
    // One millisecond past the new alarm, since the alarm moment itself does not ring yet.
    Clock->setTimeOfDay(15, 1, 0, 1);
    Tick();
    EXPECT_TRUE(IsRinging());
    EXPECT_EQ(Output->Opens(), 2);
}

TEST_F(Ringing, ASoundThatCannotBeOpenedIsReportedAndTheRingingGoesOn)
{
    const std::function<void()> breakSound[] = {
        [this] { Output->FailNextOpen("No sound device"); },
        [this] { std::remove((Dir + "alarm.wav").c_str()); },
    };
    for (std::size_t i = 0; i < std::size(breakSound); ++i) {
        SCOPED_TRACE(i == 0 ? "no device" : "file deleted");
        NewRun();
        ArmAt(14, 59, 30);
        // Broken only after the alarm is set, so that the failure comes up at the ringing and not
        // earlier.
        breakSound[i]();
        const std::size_t shown = Dialogs.messages().size();
        // Answered in advance, because the message box opens inside the tick and nothing here
        // could answer it before Tick returns.
        Dialogs.answerMessage(MessageButton::OK);

        Tick();

        const std::vector<std::string> report = ShownSince(shown);
        ASSERT_EQ(report.size(), 1u);
        if (i == 0) {
            EXPECT_EQ(report[0], "quelton|Cannot play the sound file " + Dir + "alarm.wav: No sound device.");
        }
        // Finding the prefix at position 0 means that the report begins with it. For the deleted
        // file this is the only check of the text, as the full wording is compared for the missing
        // device alone.
        EXPECT_EQ(report[0].rfind("quelton|", 0), 0u) << report[0];
        EXPECT_EQ(Dialogs.messages().back().icon, MessageIcon::Error);
        EXPECT_TRUE(IsRinging());
        EXPECT_TRUE(Form1->Blinklabel1->Blink());
        EXPECT_FALSE(Output->IsPlaying());
        DeliverNotices();
        EXPECT_EQ(Output->Plays(), 0) << "nothing is retried";

        KillAlarm();
        EXPECT_FALSE(IsRinging());
        // A later ringing tries again.
        writeToneWave(Dir + "alarm.wav", ToneWave{});
        // The forced failure held for one open only, and the deleted file has just been written
        // again, so in both cases this ringing can play.
        ArmNextMinute();
        Tick();
        EXPECT_TRUE(Output->IsPlaying());
        KillAlarm();
        EndPlayThrough();
    }
}

TEST_F(Ringing, WithoutASoundFileTheRingingIsSilentAndTheDeviceUntouched)
{
    StartWithoutSoundAt(14, 59, 30);
    Dialogs.answerMessage(MessageButton::OK); // Done's warning
    ArmNextMinute();

    Tick();

    EXPECT_TRUE(IsRinging());
    EXPECT_TRUE(Form1->Blinklabel1->Blink());
    // Zero opens shows that the device was not even tried, unlike a failed open, which is reported
    // in a message box.
    EXPECT_EQ(Output->Opens(), 0);
    EXPECT_FALSE(Form1->MediaPlayer1->IsOpen());
    KillAlarm();
    EXPECT_FALSE(IsRinging());
}

TEST_F(Ringing, RingsWithTheTextPendingInTheOpenMessageDialog)
{
    ArmAt(14, 59, 30);
    std::string reminderAtRinging;
    bool dialogStillOpen = false;
    // The tick comes while the dialog is open, so what it did is noted here and checked after the
    // menu action has returned. Closing the dialog at the end is what lets that action return.
    AnswerDialogAsUser([&](TForm2& dialog) {
        dialog.Edit1->setText(QStringLiteral("Tea"));
        Tick();
        reminderAtRinging = Form1->Blinklabel1->Caption();
        dialogStillOpen = dialog.isVisible() && IsRinging();
        dialog.close();
    });

    Find<QAction>("ReasonText1")->trigger();

    EXPECT_EQ(reminderAtRinging, "Tea");
    EXPECT_TRUE(dialogStillOpen);
    EXPECT_EQ(Form2->Edit1->text(), "Tea");
}

} // namespace
} // namespace quelton::testing
