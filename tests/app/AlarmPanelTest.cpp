// The alarm panel: opened with the current time plus one minute, stepped with its arrows,
// "No Alarm" and "Done", the status labels, and the warning when no sound file exists.
#include "app/AlarmFixture.h"

#include "core/DateTime.h"

#include <ostream>

namespace quelton::testing {
namespace {

// One start time, the panel's fields in 12-hour form, the armed minute in 24-hour form, and the
// status as the row's own time style writes it.
struct OpenAndArmCase {
    const char* name;
    int hour, minute, second;
    TimeFormatSettings style;
    AlarmFields shown;   // what the panel opens with
    std::string status;  // Label3 after "Done"
    int alarmHour, alarmMinute;
    bool dueAtOnce;      // the minute armed has already begun
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside the
// type; without it a failing case prints as raw bytes.
void PrintTo(const OpenAndArmCase& c, std::ostream* out)
{
    *out << c.name;
}

// Minute 59 does not roll over: 14:59:30 opens as 02:59 PM, not 03:00 PM, so the armed 14:59:00 is
// already 30 seconds old and due at once. Hour 12 is tried in both halves of the day: 12:31 PM
// stays hour 12, while 12:06 AM is hour 0. The rows without a suffix still expect AM or PM on the
// panel; the style changes just the status text.
const OpenAndArmCase OpenAndArmCases[] = {
    {"AfternoonWithSuffix", 14, 59, 30, englishUs(), {"02", "59", "PM"}, "2:59:00 PM", 14, 59, true},
    {"AfternoonWithoutSuffix", 14, 59, 30, german(), {"02", "59", "PM"}, "14:59:00", 14, 59, true},
    {"NoonWithSuffix", 12, 30, 0, englishUs(), {"12", "31", "PM"}, "12:31:00 PM", 12, 31, false},
    {"NoonWithoutSuffix", 12, 30, 0, german(), {"12", "31", "PM"}, "12:31:00", 12, 31, false},
    {"MidnightWithSuffix", 0, 5, 0, englishUs(), {"12", "06", "AM"}, "12:06:00 AM", 0, 6, false},
    {"MidnightWithoutSuffix", 0, 5, 0, german(), {"12", "06", "AM"}, "00:06:00", 0, 6, false},
    {"MorningSingleDigitHour", 7, 15, 0, englishUs(), {"07", "16", "AM"}, "7:16:00 AM", 7, 16, false},
};

// The fixture already brings GoogleTest's test base, so the parameter comes through
// WithParamInterface; TestWithParam would add that base a second time.
class OpenAndArm : public AlarmFixture, public ::testing::WithParamInterface<OpenAndArmCase> {};

TEST_P(OpenAndArm, ShowsTheNextMinuteAndDoneArmsIt)
{
    const OpenAndArmCase& c = GetParam();
    StartAt(c.hour, c.minute, c.second, c.style);

    OpenPanel();

    EXPECT_TRUE(Form1->GroupBox1->isVisible());
    EXPECT_EQ((AlarmFields{HourText(), MinuteText(), AmPm()}), c.shown);

    PressDone();

    EXPECT_TRUE(Form1->GroupBox1->isHidden());
    EXPECT_EQ(Form1->Label2->Caption(), "Alarm is set for");
    EXPECT_EQ(Form1->Label3->Caption(), c.status);
    EXPECT_TRUE(Form1->Label3->isVisible());
    EXPECT_TRUE(Armed());
    EXPECT_TRUE(Form1->Timer1->Enabled());
    EXPECT_DOUBLE_EQ(Form1->Schedule->AlarmTime(), EncodeTime(c.alarmHour, c.alarmMinute, 0, 0));
    // Asked while the clock still stands at the start time: at 14:59:30 the armed 14:59:00 has
    // passed, at 12:30:00 the armed 12:31:00 has not. The next line moves the clock, so this check
    // has to come first.
    EXPECT_EQ(Form1->Schedule->IsAlarmDue(), c.dueAtOnce);
    // For the two 14:59 rows this turns the clock back from 14:59:30, which shows that the alarm
    // is due from the very beginning of its minute.
    Clock->setTimeOfDay(c.alarmHour, c.alarmMinute, 0, 1);
    EXPECT_TRUE(Form1->Schedule->IsAlarmDue());
    EXPECT_TRUE(Dialogs.messages().empty()) << "the sound file exists: no warning";
}

INSTANTIATE_TEST_SUITE_P(Times, OpenAndArm, ::testing::ValuesIn(OpenAndArmCases),
                         [](const ::testing::TestParamInfo<OpenAndArmCase>& c) {
                             return std::string(c.param.name);
                         });

using AlarmPanel = AlarmFixture;

TEST_F(AlarmPanel, BothMenusOpenItAndReplaceWhatItShowed)
{
    StartAt(9, 41);
    for (const char* command : {"SetAlarm1", "SetAlarm2"}) {
        SCOPED_TRACE(command);
        OpenPanel();
        PressNoAlarm();
        // No Alarm zeroes the fields and leaves AM, and the click turns that to PM. All three
        // fields then differ from the 09, 42, AM expected below, so a partial refresh would fail.
        Click(Form1->Label1, QPoint(2, 2));
        ASSERT_EQ((AlarmFields{HourText(), MinuteText(), AmPm()}), (AlarmFields{"00", "00", "PM"}));

        Find<QAction>(command)->trigger();

        EXPECT_TRUE(Form1->GroupBox1->isVisible());
        EXPECT_EQ((AlarmFields{HourText(), MinuteText(), AmPm()}), (AlarmFields{"09", "42", "AM"}));
    }
}

TEST_F(AlarmPanel, ArrowsStepWithinTheirLimitsWithoutWrapping)
{
    StartAt(9, 41);
    OpenPanel();
    PressNoAlarm();

    ClickArrow(Form1->UpDown1, false);
    ClickArrow(Form1->UpDown2, false);
    EXPECT_EQ(HourText() + ":" + MinuteText(), "00:00") << "no wrap below the minimum";

    // The arrows' position has to follow the zeroed text: had it stayed at the prefilled 9, this
    // click would show 10.
    ClickArrow(Form1->UpDown1, true);
    EXPECT_EQ(HourText(), "01") << "after No Alarm the hour goes on from 0";
    ClickArrowTimes(Form1->UpDown1, true, 6);
    EXPECT_EQ(HourText(), "07") << "a single digit gets its leading zero";
    // Ten more steps from 7 would reach 17, so the hour has to stop on the way, as the minute does
    // below after 70 steps from 0.
    ClickArrowTimes(Form1->UpDown1, true, 10);
    EXPECT_EQ(HourText(), "12") << "no wrap above 12";
    ClickArrowTimes(Form1->UpDown2, true, 70);
    EXPECT_EQ(MinuteText(), "59") << "no wrap above 59";
    ClickArrow(Form1->UpDown2, false);
    EXPECT_EQ(MinuteText(), "58");
}

TEST_F(AlarmPanel, AChangeOfEitherEditGivesTheKeyboardToItsOwnArrows)
{
    StartAt(9, 41);
    OpenPanel();
    for (TUpDown* arrows : {Form1->UpDown2, Form1->UpDown1}) {
        // The focus starts on Button2, away from both pairs of arrows, so finding it on the
        // clicked pair proves a move. A button's click() takes no focus itself; the changed edit
        // causes the move.
        Form1->SetActiveControl(Form1->Button2);
        ClickArrow(arrows, true);
        EXPECT_EQ(Form1->ActiveControl(), arrows) << arrows->objectName().toStdString();
    }
}

// Quick key presses on the minute's arrows step the minute each time and leave the hour alone.
TEST_F(AlarmPanel, TwoUpPressesOnTheMinutesArrowsStepTheMinuteTwice)
{
    StartAt(9, 41);
    OpenPanel();
    ASSERT_EQ(Form1->ActiveControl(), Form1->UpDown2) << "the prefill changed the minute last";
    // The target is looked up again for each press. Had the first step handed the focus to the
    // hour's arrows, the second would give 10:43 instead of 09:44.
    for (int press = 0; press < 2; ++press)
        PressKey(Form1->ActiveControl(), Qt::Key_Up);
    EXPECT_EQ(HourText() + ":" + MinuteText(), "09:44");
    EXPECT_EQ(Form1->ActiveControl(), Form1->UpDown2);
    PressKey(Form1->ActiveControl(), Qt::Key_Down);
    EXPECT_EQ(HourText() + ":" + MinuteText(), "09:43");
}

TEST_F(AlarmPanel, TabGoesThroughTheEditsTheArrowsTheAmPmKeyAndTheButtons)
{
    StartAt(9, 41);
    OpenPanel();
    Form1->SetActiveControl(Form1->Edit1);
    // Holds where each Tab lands, so the starting edit comes last: the seventh press has to wrap
    // round to it.
    const std::vector<QWidget*> expected{Form1->Edit2,   Form1->UpDown1, Form1->UpDown2, Form1->Label1,
                                         Form1->Button1, Form1->Button2, Form1->Edit1};
    std::vector<QWidget*> visited;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        PressKey(Form1->ActiveControl(), Qt::Key_Tab);
        visited.push_back(Form1->ActiveControl());
    }
    EXPECT_EQ(visited, expected);

    PressKey(Form1->ActiveControl(), Qt::Key_Backtab);
    EXPECT_EQ(Form1->ActiveControl(), Form1->Button2) << "Shift+Tab goes back";
}

TEST_F(AlarmPanel, SpaceAndEnterOnTheAmPmKeyToggleItAsAClickDoes)
{
    StartAt(9, 41);
    OpenPanel();
    ASSERT_EQ(AmPm(), "AM");
    Form1->SetActiveControl(Form1->UpDown2);
    PressKey(Form1->ActiveControl(), Qt::Key_Tab);
    ASSERT_EQ(Form1->ActiveControl(), Form1->Label1);

    const struct {
        int key;
        const char* shown;
    } presses[] = {{Qt::Key_Space, "PM"}, {Qt::Key_Return, "AM"}, {Qt::Key_Enter, "PM"}, {Qt::Key_Space, "AM"}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.key);
        PressKey(Form1->Label1, press.key);
        EXPECT_EQ(AmPm(), press.shown);
    }
    EXPECT_EQ(HourText() + ":" + MinuteText(), "09:42") << "the keys change nothing else";
    EXPECT_TRUE(Form1->GroupBox1->isVisible()) << "Enter presses no button";

    // A fifth toggle leaves PM. The clock says morning, so the 9:42 PM in the status can come only
    // from the caption.
    PressKey(Form1->Label1, Qt::Key_Space);
    PressDone();
    EXPECT_EQ(Form1->Label3->Caption(), "9:42:00 PM") << "Done reads the caption the keys set";
}

TEST_F(AlarmPanel, NoAlarmOnZerosChangesNothingNotEvenTheFocus)
{
    StartAt(9, 41);
    OpenPanel();
    PressNoAlarm();
    ASSERT_EQ(Form1->ActiveControl(), Form1->UpDown2);
    // A changed edit would pull the focus to its own arrows. The fields already read 00:00, so the
    // second No Alarm changes no text and the focus has to stay on Button1.
    Form1->SetActiveControl(Form1->Button1);

    PressNoAlarm();

    EXPECT_EQ(HourText() + ":" + MinuteText(), "00:00");
    EXPECT_EQ(Form1->ActiveControl(), Form1->Button1);
}

TEST_F(AlarmPanel, TheAmPmKeyToggles)
{
    StartAt(15, 0);
    OpenPanel();
    ASSERT_EQ(AmPm(), "PM");
    Click(Form1->Label1, QPoint(3, 3));
    EXPECT_EQ(AmPm(), "AM");
    Click(Form1->Label1, QPoint(3, 3));
    EXPECT_EQ(AmPm(), "PM");
}

TEST_F(AlarmPanel, DoneWithHourZeroDisarmsWhateverTheMinuteAndSuffix)
{
    // Three ways to hour 00. The last one leaves 00:05 PM, which must disarm just as 00:00 AM
    // does. The lambdas read Form1 when they run, so they act on the forms of the current round,
    // not on those of an earlier one.
    const std::function<void()> clearings[] = {
        [this] { PressNoAlarm(); },
        [] { ClickArrow(Form1->UpDown1, false); },        // "01" down to "00"
        [this] { PressNoAlarm(); Click(Form1->Label1, QPoint(2, 2)); ClickArrowTimes(Form1->UpDown2, true, 5); },
    };
    for (std::size_t i = 0; i < std::size(clearings); ++i) {
        SCOPED_TRACE(i);
        NewApplication();
        // 1:20 prefills hour 01, one step above 00, as the second way needs.
        StartAt(1, 20);
        ArmNextMinute();
        ASSERT_TRUE(Armed());
        ASSERT_EQ(Form1->Label2->Caption(), "Alarm is set for");

        OpenPanel();
        clearings[i]();
        ASSERT_EQ(HourText(), "00");
        PressDone();

        EXPECT_FALSE(Armed());
        EXPECT_FALSE(Form1->Timer1->Enabled());
        EXPECT_TRUE(Form1->Label3->isHidden());
        EXPECT_EQ(Form1->Label2->Caption(), "Alarm is not set");
        EXPECT_TRUE(Form1->GroupBox1->isHidden());
        // The first alarm was for 1:21 and the clock now reads 1:25, so an alarm left behind would
        // be due.
        Clock->advanceMinutes(5);
        EXPECT_FALSE(Form1->Schedule->IsAlarmDue());
    }
}

TEST_F(AlarmPanel, DoneRestoresTheClockWidth)
{
    StartAt(9, 41);
    LockedWidth = 320;
    OpenPanel();
    PressDone();
    EXPECT_EQ(LockedWidth, 200);
    EXPECT_EQ(Form1->Width(), 200);
}

TEST_F(AlarmPanel, WithoutASoundFileEveryDoneWarnsAfterTheStatusIsShown)
{
    StartWithoutSoundAt(9, 41);
    // What the window shows while the warning is up. It has to be noted inside the answer, because
    // the panel is hidden by the time Done returns.
    struct Seen {
        std::string status;
        bool panelOpen;
    };
    std::vector<Seen> seen;
    // Sets up the answer to one warning, so it has to be called before the Done that raises it.
    const auto answer = [&] {
        Dialogs.answerMessageWith([&](const MessageBoxRequest&) {
            seen.push_back({Form1->Label2->Caption(), Form1->GroupBox1->isVisible()});
            return MessageButton::OK;
        });
    };

    answer();
    ArmNextMinute();
    answer();
    OpenPanel();
    PressNoAlarm();
    PressDone();

    // The first message comes from the start-up, the other two from Done, which warns even when it
    // has just disarmed the alarm.
    EXPECT_EQ(ShownMessages(),
              (std::vector{SoundFileMessage(Dir + "gone.wav"), NoSoundWarning, NoSoundWarning}));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].status, "Alarm is set for");
    EXPECT_EQ(seen[1].status, "Alarm is not set");
    EXPECT_TRUE(seen[0].panelOpen && seen[1].panelOpen) << "the panel closes after the warning";
    EXPECT_TRUE(Form1->GroupBox1->isHidden());
    EXPECT_EQ(Dialogs.messages().back().buttons, std::vector{MessageButton::OK});
    EXPECT_EQ(Dialogs.messages().back().icon, MessageIcon::Information);
}

TEST_F(AlarmPanel, EnterAndEscPressNeitherButton)
{
    StartAt(9, 41);
    OpenPanel();
    for (QWidget* focus : std::initializer_list<QWidget*>{Form1->Edit1, Form1->UpDown1, Form1->Button1,
                                                          Form1->Button2}) {
        SCOPED_TRACE(focus->objectName().toStdString());
        Form1->SetActiveControl(focus);
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            PressKey(focus, key);
        // Done would hide the panel and arm the alarm, No Alarm would turn 09:42 into 00:00, so
        // the three checks together rule out both.
        EXPECT_TRUE(Form1->GroupBox1->isVisible());
        EXPECT_EQ(HourText() + ":" + MinuteText(), "09:42");
        EXPECT_FALSE(Armed());
    }
    EXPECT_FALSE(Form1->Button1->isDefault() || Form1->Button1->autoDefault());
    EXPECT_FALSE(Form1->Button2->isDefault() || Form1->Button2->autoDefault());
}

// The time style changed after start-up (a one-letter suffix learnt, two-letter designators
// now): "Done" cannot convert its time.
TEST_F(AlarmPanel, ADoneThatCannotConvertIsReportedAndChangesNothing)
{
    // No sound file exists, so a Done that succeeds shows the warning. Its absence at the end is
    // then a sign that the failed Done stopped earlier.
    StartWithoutSoundAt(9, 41, 0, TimeFormatSettings{":", "a", "p", true, false, true});
    ASSERT_EQ(TimeTextStyle.SuffixKind, SuffixKind::OneLetter);
    Dialogs.answerMessage(MessageButton::OK);
    ArmNextMinute(); // "09:42 a" converts under the style it was learnt from
    ASSERT_TRUE(Armed());
    const TDateTime moment = Form1->Schedule->AlarmMoment();
    const std::size_t shownBefore = Dialogs.messages().size();
    Style.reset();
    Style.emplace(englishUs());

    Dialogs.answerMessage(MessageButton::OK);
    OpenPanel();
    // 09:43 differs from the armed 09:42, so the status and the moment would change if this Done
    // got through.
    ClickArrow(Form1->UpDown2, true);
    PressDone();

    ASSERT_EQ(Dialogs.messages().size(), shownBefore + 1) << "the report, and no sound warning";
    // The text still gets the single letter learnt at start-up, while the style now in force has
    // AM and PM.
    EXPECT_EQ(ShownMessages().back(), "quelton|'09:43 A' is not a valid time.");
    EXPECT_TRUE(Form1->GroupBox1->isVisible());
    EXPECT_EQ((AlarmFields{HourText(), MinuteText(), AmPm()}), (AlarmFields{"09", "43", "AM"}));
    EXPECT_EQ(Form1->Label2->Caption(), "Alarm is set for");
    EXPECT_EQ(Form1->Label3->Caption(), "9:42:00 a");
    EXPECT_TRUE(Armed());
    EXPECT_DOUBLE_EQ(Form1->Schedule->AlarmMoment(), moment);
}

} // namespace
} // namespace quelton::testing
