// Tests for the one alarm: prefill, arming, disarming and the due test of each timer tick.
#include "core/AlarmSchedule.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/TimeFormat.h"
#include "core/TimeTextProfile.h"
#include "support/FakeClock.h"
#include "support/TimeStyles.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quelton {
namespace {

using testing::englishUs;
using testing::german;
using testing::ScopedFakeClock;

// Holds the flag and running state as the window's timer does, and counts every start, so a
// re-arming that stops and starts the timer again shows.
class FakeAlarmTimer final : public AlarmTimerState {
public:
    int Tag() const override { return m_tag; }
    // The schedule sets 1 when it arms and 0 when it disarms. The tests also write the flag
    // themselves, to do what ringing does.
    void SetTag(int tag) override { m_tag = tag; }
    bool Enabled() const override { return m_enabled; }
    void SetEnabled(bool enabled) override
    {
        // Enabling a timer that already runs is not a start, so the count rises only on a change
        // from off to on.
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        if (enabled)
            ++m_starts;
    }
    int starts() const { return m_starts; }

private:
    int m_tag = 0;
    bool m_enabled = false;
    int m_starts = 0;
};

// Everything an arming may change, to check that a failed one changes none of it.
struct ScheduleState {
    int tag;
    bool enabled;
    int starts;
    TDateTime alarmTime;
    TDateTime alarmMoment;
    // The times are compared exactly, not within a tolerance: a rejected arming must not have
    // written them at all.
    bool operator==(const ScheduleState&) const = default;
};

// Lets a failed comparison print readable fields instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ScheduleState& s)
{
    return out << "{tag " << s.tag << ", enabled " << s.enabled << ", starts " << s.starts
               << ", time " << s.alarmTime << ", moment " << s.alarmMoment << "}";
}

// The alarm panel's three fields as the user leaves them.
struct AlarmText {
    const char* hour;
    const char* minute;
    const char* ampm;
};

std::string describe(const AlarmText& text)
{
    return std::string(text.hour) + " " + text.minute + " " + text.ampm;
}

bool arm(AlarmSchedule& schedule, const AlarmText& text)
{
    return schedule.ApplyAlarmFields(text.hour, text.minute, text.ampm);
}

// Must match the day the fake clock starts on, because Today builds the expected moments from
// these.
constexpr int Year = 2026;
constexpr int Month = 12;
constexpr int Day = 18;

// A TDateTime counts days, with the time of day as the fraction, so date and time are simply
// added.
TDateTime Today(int hour, int minute)
{
    return EncodeDate(Year, Month, Day) + EncodeTime(hour, minute, 0, 0);
}

// A clock on 18 December 2026, the system's style set to en_US-like and learnt from the
// clock's time as at start-up, and a schedule on a fresh timer.
class AlarmFixture : public ::testing::Test {
protected:
    // Relies on the declaration order below: the clock and the format must be in place before the
    // current time is turned into text, from which the profile is learnt.
    AlarmFixture() : format(englishUs()), profile(DetectTimeTextProfile(TimeToStr(Now()))) {}

    ScheduleState state() const
    {
        return {timer.Tag(), timer.Enabled(), timer.starts(), schedule.AlarmTime(),
                schedule.AlarmMoment()};
    }

    ScopedFakeClock clock;
    TimeFormatOverride format;
    TimeTextProfile profile;
    FakeAlarmTimer timer;
    // The schedule has to see later changes to the profile: the failure tests assign a new one and
    // expect the next arming to use it.
    AlarmSchedule schedule{timer, profile};
};

// Adds nothing to the fixture; it gives the suite the name of the method under test.
class PrefillAlarmFields : public AlarmFixture {};

TEST_F(PrefillAlarmFields, ShowsTheNextMinuteOnATwelveHourClock)
{
    // The minute goes up by one but not past 59, and the hour never moves: 9:05 gives 09:06 AM,
    // while 11:59 stays 11:59 AM. Hour 0 reads 12 AM, 12 stays 12 PM and 13 becomes 01 PM. Seconds
    // and milliseconds play no part.
    const struct {
        int hour;
        int minute;
        int second;
        int msec;
        AlarmFields expected;
    } cases[] = {
        {0, 10, 0, 0, {"12", "11", "AM"}},   {9, 5, 0, 0, {"09", "06", "AM"}},
        {10, 9, 0, 0, {"10", "10", "AM"}},   {11, 59, 0, 0, {"11", "59", "AM"}},
        {12, 0, 0, 0, {"12", "01", "PM"}},   {12, 59, 0, 0, {"12", "59", "PM"}},
        {13, 59, 0, 0, {"01", "59", "PM"}},  {14, 59, 30, 0, {"02", "59", "PM"}},
        {23, 45, 0, 0, {"11", "46", "PM"}},  {0, 59, 59, 999, {"12", "59", "AM"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                     std::to_string(c.second) + "." + std::to_string(c.msec));
        clock->setTimeOfDay(c.hour, c.minute, c.second, c.msec);
        const AlarmFields fields = schedule.PrefillAlarmFields();
        EXPECT_EQ(fields.hourText, c.expected.hourText);
        EXPECT_EQ(fields.minuteText, c.expected.minuteText);
        EXPECT_EQ(fields.ampmText, c.expected.ampmText);
    }
    // Still the values of a fresh schedule: prefilling neither arms nor starts anything.
    EXPECT_EQ(state(), (ScheduleState{0, false, 0, 0, 0}));
}

class ApplyAlarmFields : public AlarmFixture {};

TEST_F(ApplyAlarmFields, ArmsForTodayAtTheAlarmsHourAndMinute)
{
    // The odd seconds would show if the moment took more than the date from the clock.
    clock->setTimeOfDay(15, 0, 45, 123);
    EXPECT_TRUE(schedule.ApplyAlarmFields("04", "30", "PM"));
    EXPECT_EQ(timer.Tag(), 1);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.starts(), 1);
    EXPECT_DOUBLE_EQ(schedule.AlarmTime(), EncodeTime(16, 30, 0, 0));
    EXPECT_DOUBLE_EQ(schedule.AlarmMoment(), Today(16, 30));
}

TEST_F(ApplyAlarmFields, ConvertsTheAlarmInTheSystemsStyle)
{
    // Twelve is the special hour: 12:31 PM stays 12:31 and 12:05 AM becomes 0:05, while other PM
    // hours gain 12, as 7:30 PM becomes 19:30.
    const struct {
        AlarmText text;
        int hour24;
        int minute24;
    } cases[] = {
        {{"12", "31", "PM"}, 12, 31},
        {{"12", "05", "AM"}, 0, 5},
        {{"07", "30", "PM"}, 19, 30},
        {{"11", "59", "PM"}, 23, 59},
    };
    for (const auto& settings : {englishUs(), german()}) {
        // Set before the profile is detected, so that the profile describes this style. The
        // fixture's schedule was built with the en_US profile, hence the separate timer and
        // schedule in each round.
        const TimeFormatOverride systemStyle(settings);
        const TimeTextProfile systemProfile = DetectTimeTextProfile(TimeToStr(Now()));
        SCOPED_TRACE("style of \"" + TimeToStr(Now()) + "\"");
        FakeAlarmTimer styleTimer;
        AlarmSchedule styleSchedule(styleTimer, systemProfile);
        for (const auto& c : cases) {
            SCOPED_TRACE(describe(c.text));
            EXPECT_TRUE(arm(styleSchedule, c.text));
            EXPECT_DOUBLE_EQ(styleSchedule.AlarmTime(), EncodeTime(c.hour24, c.minute24, 0, 0));
            EXPECT_DOUBLE_EQ(styleSchedule.AlarmMoment(), Today(c.hour24, c.minute24));
        }
    }
}

TEST_F(ApplyAlarmFields, HourZeroDisarmsAndKeepsTheTimes)
{
    // Hour zero decides alone: the last case has an unusable minute and no AM or PM, yet it
    // disarms without an error.
    const AlarmText cases[] = {
        {"00", "00", "AM"},
        {"00", "59", "PM"},
        {"0", "30", "AM"},
        {"00", "xx", ""},
    };
    for (const AlarmText& c : cases) {
        SCOPED_TRACE(describe(c));
        clock->setTimeOfDay(8, 0);
        // Armed anew in each round, so that there is a flag and a running timer to clear.
        ASSERT_TRUE(schedule.ApplyAlarmFields("09", "15", "PM"));
        const TDateTime time = schedule.AlarmTime();
        const TDateTime moment = schedule.AlarmMoment();

        EXPECT_FALSE(arm(schedule, c));
        EXPECT_EQ(timer.Tag(), 0);
        EXPECT_FALSE(timer.Enabled());
        EXPECT_EQ(schedule.AlarmTime(), time);
        EXPECT_EQ(schedule.AlarmMoment(), moment);

        // 22:00 is past the kept moment of 21:15, so only the cleared flag keeps the alarm quiet.
        clock->setTimeOfDay(22, 0);
        EXPECT_FALSE(schedule.IsAlarmDue());
    }
}

TEST_F(ApplyAlarmFields, ReArmingReplacesTheTimesWithoutRestartingTheTimer)
{
    clock->setTimeOfDay(23, 58, 30);
    ASSERT_TRUE(schedule.ApplyAlarmFields("11", "59", "PM"));
    ASSERT_EQ(timer.starts(), 1);

    // Now 23:59:30. An alarm at 06:45 still gets today's date, although that time is long past.
    clock->advanceMinutes(1);
    EXPECT_TRUE(schedule.ApplyAlarmFields("06", "45", "AM"));
    EXPECT_EQ(timer.Tag(), 1);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.starts(), 1);
    EXPECT_DOUBLE_EQ(schedule.AlarmTime(), EncodeTime(6, 45, 0, 0));
    EXPECT_DOUBLE_EQ(schedule.AlarmMoment(), Today(6, 45));

    // Past midnight the date is read anew: the alarm is for the new day.
    clock->advanceMinutes(2);
    EXPECT_TRUE(schedule.ApplyAlarmFields("12", "05", "AM"));
    EXPECT_EQ(timer.starts(), 1);
    EXPECT_DOUBLE_EQ(schedule.AlarmTime(), EncodeTime(0, 5, 0, 0));
    EXPECT_DOUBLE_EQ(schedule.AlarmMoment(),
                     EncodeDate(Year, Month, Day + 1) + EncodeTime(0, 5, 0, 0));
}

TEST_F(ApplyAlarmFields, ArmingAfterRingingSetsTheFlagAgain)
{
    clock->setTimeOfDay(7, 0);
    ASSERT_TRUE(schedule.ApplyAlarmFields("07", "01", "AM"));
    clock->advanceMinutes(2);
    ASSERT_TRUE(schedule.IsAlarmDue());
    // Does what ringing does: the flag goes and the timer runs on, which is why the count of
    // starts stays at 1 below.
    timer.SetTag(0);

    EXPECT_TRUE(schedule.ApplyAlarmFields("07", "30", "AM"));
    EXPECT_EQ(timer.Tag(), 1);
    EXPECT_EQ(timer.starts(), 1);
    // The clock stands at 07:02, before the new moment; the old one at 07:01 must no longer count.
    EXPECT_FALSE(schedule.IsAlarmDue());
    clock->setTimeOfDay(7, 30, 1);
    EXPECT_TRUE(schedule.IsAlarmDue());
}

// Texts the system cannot read back, and an hour that is not a number.
struct FailedArming {
    const char* name;
    // Given outright instead of learnt from the system, which is how a text arises that the
    // system's own style cannot read back.
    TimeTextProfile profile;
    const char* hour;
    const char* minute;
    const char* ampm;
    const char* message;
};

// GoogleTest finds this by its name and parameter types when it prints a test's parameter.
void PrintTo(const FailedArming& c, std::ostream* out)
{
    *out << c.name << ": " << c.hour << " " << c.minute << " " << c.ampm;
}

class ApplyAlarmFieldsFailure : public AlarmFixture,
                                public ::testing::WithParamInterface<FailedArming> {
protected:
    // Arms with the case's profile and fields: the error with its message, and the schedule
    // neither changed nor due.
    void expectArmingRejected()
    {
        const FailedArming& c = GetParam();
        // Taken before the attempt, so the same check serves a fresh schedule and an armed one.
        const ScheduleState before = state();
        profile = c.profile;
        try {
            schedule.ApplyAlarmFields(c.hour, c.minute, c.ampm);
            // Reached only if the call returned normally.
            ADD_FAILURE() << "no EConvertError";
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_EQ(state(), before);
        clock->advanceSeconds(1);
        EXPECT_FALSE(schedule.IsAlarmDue());
    }
};

TEST_P(ApplyAlarmFieldsFailure, LeavesAFreshScheduleUntouched)
{
    clock->setTimeOfDay(9, 0);
    expectArmingRejected();
}

TEST_P(ApplyAlarmFieldsFailure, LeavesAnArmedAlarmAsItWas)
{
    clock->setTimeOfDay(9, 0);
    // Done while the fixture's profile still fits the system; expectArmingRejected swaps it
    // afterwards.
    ASSERT_TRUE(schedule.ApplyAlarmFields("10", "15", "AM"));
    expectArmingRejected();
    // One second past the first alarm: it must still ring after the rejected attempt.
    clock->setTimeOfDay(10, 15, 1);
    EXPECT_TRUE(schedule.IsAlarmDue());
}

// The first three build a text from the profile that en_US cannot read: "07:30 P" lacks a letter,
// "0730 PM" lacks the separator, and without a suffix 07 PM turns into hour 19, giving "1930 "
// with its trailing blank. The last fails earlier, when "7a" is converted to a number, so no time
// text appears in its message.
INSTANTIATE_TEST_SUITE_P(
    ApplyAlarmFields, ApplyAlarmFieldsFailure,
    ::testing::Values(
        FailedArming{"OneLetterSuffixWithTwoLetterDesignators", {":", SuffixKind::OneLetter},
                     "07", "30", "PM", "'07:30 P' is not a valid time"},
        FailedArming{"NoSeparatorTwoLetterSuffix", {"", SuffixKind::TwoLetter}, "07", "30", "PM",
                     "'0730 PM' is not a valid time"},
        FailedArming{"NoSeparatorNoSuffix", {"", SuffixKind::None}, "07", "30", "PM",
                     "'1930 ' is not a valid time"},
        FailedArming{"HourNotANumber", {":", SuffixKind::TwoLetter}, "7a", "30", "PM",
                     "'7a' is not a valid integer value"}),
    [](const ::testing::TestParamInfo<FailedArming>& param) {
        // GoogleTest accepts only letters, digits and underscores here, and each name must be
        // unique within the suite.
        return std::string(param.param.name);
    });

class IsAlarmDue : public AlarmFixture {};

TEST_F(IsAlarmDue, OnlyStrictlyAfterTheMoment)
{
    clock->setTimeOfDay(7, 0);
    ASSERT_TRUE(schedule.ApplyAlarmFields("07", "30", "AM"));
    EXPECT_FALSE(schedule.IsAlarmDue());

    // Exactly the alarm's moment is not yet due; one millisecond more is.
    clock->set(schedule.AlarmMoment());
    EXPECT_FALSE(schedule.IsAlarmDue());
    clock->advanceMsecs(1);
    EXPECT_TRUE(schedule.IsAlarmDue());
}

TEST_F(IsAlarmDue, NeverWhileNotArmed)
{
    // A fresh schedule's moment lies far in the past; only the flag keeps it quiet.
    EXPECT_FALSE(schedule.IsAlarmDue());

    clock->setTimeOfDay(7, 0);
    ASSERT_TRUE(schedule.ApplyAlarmFields("07", "30", "AM"));
    clock->setTimeOfDay(8, 0);
    // Armed means the value 1, not just anything but zero: the time has passed, yet 2 keeps the
    // alarm quiet.
    timer.SetTag(2);
    EXPECT_FALSE(schedule.IsAlarmDue());
    timer.SetTag(1);
    EXPECT_TRUE(schedule.IsAlarmDue());
}

TEST_F(IsAlarmDue, NeverAgainAfterRinging)
{
    clock->setTimeOfDay(7, 0);
    ASSERT_TRUE(schedule.ApplyAlarmFields("07", "30", "AM"));
    clock->setTimeOfDay(7, 30, 0, 500);
    ASSERT_TRUE(schedule.IsAlarmDue());

    // Ringing clears the flag and leaves the timer running.
    timer.SetTag(0);
    for (int tick = 0; tick < 3; ++tick) {
        clock->advanceSeconds(1);
        EXPECT_FALSE(schedule.IsAlarmDue());
    }
    // A full day later the same time of day has passed again, and an alarm that has rung does not
    // repeat.
    clock->advanceMinutes(24 * 60);
    EXPECT_FALSE(schedule.IsAlarmDue());
    EXPECT_TRUE(timer.Enabled());
}

TEST_F(IsAlarmDue, AtTheNextTickWhenTheAlarmTimeHasBegunOrPassed)
{
    // At 15:00 the first two times are already over and the third has just begun.
    const AlarmText cases[] = {
        {"09", "05", "AM"},
        {"12", "05", "AM"},
        {"03", "00", "PM"},
    };
    for (const AlarmText& c : cases) {
        SCOPED_TRACE(describe(c));
        // Put back in each round, because the round ends one second later and 03:00 PM would no
        // longer equal the current time.
        clock->setTimeOfDay(15, 0);
        ASSERT_TRUE(arm(schedule, c));
        // Today, not moved on to tomorrow.
        EXPECT_LE(schedule.AlarmMoment(), Now());
        EXPECT_GT(schedule.AlarmMoment(), EncodeDate(Year, Month, Day));
        clock->advanceSeconds(1);
        EXPECT_TRUE(schedule.IsAlarmDue());
    }
}

// The prefill at minute 59 offers the minute already under way.
TEST_F(IsAlarmDue, PrefillArmedAtMinuteFiftyNineRingsAtTheNextTick)
{
    // The prefill gives 02:59 PM, which is 14:59:00 and already 30 seconds past, so the tick at
    // 14:59:31 finds the alarm due.
    clock->setTimeOfDay(14, 59, 30);
    const AlarmFields fields = schedule.PrefillAlarmFields();
    ASSERT_TRUE(schedule.ApplyAlarmFields(fields.hourText, fields.minuteText, fields.ampmText));
    clock->advanceSeconds(1);
    EXPECT_TRUE(schedule.IsAlarmDue());
}

} // namespace
} // namespace quelton
