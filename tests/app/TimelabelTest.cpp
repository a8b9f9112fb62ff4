// The running time display: its design caption until the first tick, then the time of day
// from the clock, repainted only when the shown text changes, waking just after each whole
// second (or minute) of the clock.
#include "app/Timelabel.h"

#include "core/AlignedTicks.h"
#include "core/TimeFormat.h"
#include "platform/base/Timer.h"
#include "support/FakeClock.h"
#include "support/PaintCounter.h"
#include "support/TimeStyles.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quelton {
namespace {

void flushEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Clock milliseconds at a time of the fake clock's day.
std::int64_t clockAt(int hour, int minute, int second, int msec = 0)
{
    return ToClockMsecs(EncodeDate(2026, 12, 18) + EncodeTime(hour, minute, second, msec));
}

// The timer's system timer expiring, as the event loop would deliver it.
void expire(TTimer& timer)
{
    auto* inner = timer.findChild<QTimer*>();
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(inner, "timeout"));
}

TimeFormatSettings twelveHour(bool showSeconds)
{
    TimeFormatSettings settings = testing::englishUs();
    settings.showSeconds = showSeconds;
    return settings;
}

class TimelabelTest : public ::testing::Test {
protected:
    TimelabelTest() { label->SetCaption("Timelabel1"); }

    TTimer* timer() const { return label->findChild<TTimer*>(); }

    testing::ScopedFakeClock clock;
    TimeFormatOverride format{twelveHour(true)};
    QWidget window;
    TTimelabel* label = new TTimelabel(&window);
};

TEST_F(TimelabelTest, HasNoTimerUntilLoaded)
{
    EXPECT_EQ(timer(), nullptr);
    EXPECT_EQ(label->Caption(), "Timelabel1");
}

TEST_F(TimelabelTest, LoadedStartsItsOwnTimerAt450Ms)
{
    label->Loaded();
    ASSERT_NE(timer(), nullptr);
    EXPECT_EQ(timer()->parent(), label);
    EXPECT_EQ(timer()->Interval(), 450);
    EXPECT_TRUE(timer()->Enabled());
    EXPECT_TRUE(timer()->IsRunning());
    // Not aimed at the clock's seconds until the first tick has shown the time.
    EXPECT_FALSE(timer()->AlignedToWholeSeconds());
}

TEST_F(TimelabelTest, LoadedAgainStartsNoSecondTimer)
{
    label->Loaded();
    label->Loaded();
    EXPECT_EQ(label->findChildren<TTimer*>().size(), 1);
}

TEST_F(TimelabelTest, InDesignStateStartsNoTimerAndKeepsItsCaption)
{
    label->SetDesigning(true);
    label->Loaded();
    EXPECT_EQ(timer(), nullptr);
    EXPECT_EQ(label->Caption(), "Timelabel1");
}

TEST_F(TimelabelTest, ShowsDesignCaptionUntilTheFirstTickThenTheClocksTime)
{
    clock->setTimeOfDay(15, 7, 45);
    label->Loaded();
    EXPECT_EQ(label->Caption(), "Timelabel1");

    timer()->Trigger();
    EXPECT_EQ(label->Caption(), "3:07:45 PM");
    EXPECT_EQ(label->text().toStdString(), "3:07:45 PM");

    // Each tick reads the clock anew.
    clock->advanceSeconds(1);
    timer()->Trigger();
    EXPECT_EQ(label->Caption(), "3:07:46 PM");
}

TEST_F(TimelabelTest, UsesTheTimeFormatInForce)
{
    TimeFormatSettings twentyFour = twelveHour(true);
    twentyFour.twelveHour = false;
    twentyFour.leadingZeroHour = true;
    twentyFour.timeSeparator = ".";
    TimeFormatOverride local(twentyFour);
    clock->setTimeOfDay(9, 5, 7);
    label->Loaded();
    timer()->Trigger();
    EXPECT_EQ(label->Caption(), "09.05.07");
}

// Without seconds in the format the text, and so the label, changes once a minute.
TEST_F(TimelabelTest, RepaintsOnlyWhenTheShownTextChanges)
{
    TimeFormatOverride noSeconds(twelveHour(false));
    clock->setTimeOfDay(15, 7, 10);
    window.resize(200, 60);
    window.show();
    label->Loaded();
    timer()->Trigger();
    flushEvents();
    ASSERT_EQ(label->Caption(), "3:07 PM");

    testing::PaintCounter counter(label);
    clock->advanceMsecs(450);
    timer()->Trigger();
    clock->advanceSeconds(30);
    timer()->Trigger();
    flushEvents();
    EXPECT_EQ(label->Caption(), "3:07 PM");
    EXPECT_EQ(counter.paints(), 0);

    clock->advanceSeconds(30);
    timer()->Trigger();
    flushEvents();
    EXPECT_EQ(label->Caption(), "3:08 PM");
    EXPECT_GT(counter.paints(), 0);
}

// From the first tick on: aimed just after the next whole second, or whole minute in a style
// without seconds, whenever in the second or minute that tick came.
TEST_F(TimelabelTest, FromTheFirstTickWakesJustAfterEachChangeOfTheShownText)
{
    struct Case {
        const char* name;
        bool showSeconds;
        int second;
        int msec;
        int period;
        std::int64_t boundary;
        const char* shown;
    };
    const Case cases[] = {
        {"seconds, early in the second", true, 45, 20, 1000, clockAt(15, 7, 46), "3:07:45 PM"},
        {"seconds, late in the second", true, 45, 990, 1000, clockAt(15, 7, 46), "3:07:45 PM"},
        {"seconds, last second of the minute", true, 59, 500, 1000, clockAt(15, 8, 0),
         "3:07:59 PM"},
        {"no seconds, early in the minute", false, 0, 450, 60000, clockAt(15, 8, 0), "3:07 PM"},
        {"no seconds, late in the minute", false, 59, 999, 60000, clockAt(15, 8, 0), "3:07 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeFormatOverride style(twelveHour(c.showSeconds));
        clock->setTimeOfDay(15, 7, c.second, c.msec);
        TTimelabel fresh(&window);
        fresh.Loaded();
        auto* own = fresh.findChild<TTimer*>();
        ASSERT_NE(own, nullptr);
        expire(*own);
        EXPECT_EQ(fresh.Caption(), c.shown);
        EXPECT_TRUE(own->AlignedToWholeSeconds());
        EXPECT_EQ(own->Interval(), c.period);
        EXPECT_EQ(own->NextBoundary(), c.boundary);
        EXPECT_TRUE(own->IsRunning());
    }
}

TEST_F(TimelabelTest, EachSecondShowsTheNewSecondAFewMillisecondsAfterItBegins)
{
    clock->setTimeOfDay(15, 7, 45, 300);
    label->Loaded();
    expire(*timer());
    for (int second = 46; second <= 48; ++second) {
        SCOPED_TRACE(second);
        clock->setTimeOfDay(15, 7, second, AlignedTickLagMsecs);
        expire(*timer());
        EXPECT_EQ(label->Caption(), "3:07:" + std::to_string(second) + " PM");
        EXPECT_EQ(timer()->NextBoundary(), clockAt(15, 7, second + 1));
    }
}

TEST_F(TimelabelTest, WithoutSecondsWakesOnlyAtTheMinute)
{
    TimeFormatOverride noSeconds(twelveHour(false));
    clock->setTimeOfDay(15, 7, 10);
    label->Loaded();
    expire(*timer());
    ASSERT_EQ(label->Caption(), "3:07 PM");

    // A wake-up before the minute (a timer come early) shows nothing new and keeps the aim.
    clock->setTimeOfDay(15, 7, 59, 998);
    expire(*timer());
    EXPECT_EQ(label->Caption(), "3:07 PM");
    EXPECT_EQ(timer()->NextBoundary(), clockAt(15, 8, 0));

    clock->setTimeOfDay(15, 8, 0, AlignedTickLagMsecs);
    expire(*timer());
    EXPECT_EQ(label->Caption(), "3:08 PM");
    EXPECT_EQ(timer()->NextBoundary(), clockAt(15, 9, 0));
}

TEST_F(TimelabelTest, AClockSetForwardIsFollowedAtTheNextWakeUp)
{
    clock->setTimeOfDay(15, 7, 45, 300);
    label->Loaded();
    expire(*timer());
    clock->setTimeOfDay(18, 30, 2, 600);
    expire(*timer());
    EXPECT_EQ(label->Caption(), "6:30:02 PM");
    EXPECT_EQ(timer()->NextBoundary(), clockAt(18, 30, 3));
}

// The window's one-second alarm timer and the display wake the program once a second between
// them: whichever of the two fires first ticks the other.
TEST_F(TimelabelTest, SharesItsWakeUpWithAnAlarmTimerDueAtTheSameSecond)
{
    clock->setTimeOfDay(15, 7, 45, 300);
    label->Loaded();
    expire(*timer());
    TTimer alarmCheck;
    alarmCheck.SetAlignedToWholeSeconds(true);
    int checks = 0;
    alarmCheck.SetOnTimer([&] { ++checks; });
    ASSERT_EQ(alarmCheck.NextBoundary(), timer()->NextBoundary());

    clock->setTimeOfDay(15, 7, 46, AlignedTickLagMsecs);
    expire(alarmCheck);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(label->Caption(), "3:07:46 PM");
    EXPECT_EQ(timer()->NextBoundary(), clockAt(15, 7, 47));

    clock->setTimeOfDay(15, 7, 47, AlignedTickLagMsecs);
    expire(*timer());
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(label->Caption(), "3:07:47 PM");
}

// Counts how often the label's size is measured (adjusting to the text asks for the size hint).
class MeasuredTimelabel : public TTimelabel {
public:
    using TTimelabel::TTimelabel;
    QSize sizeHint() const override
    {
        ++measures;
        return TTimelabel::sizeHint();
    }
    mutable int measures = 0;
};

// Each second only digits change, and in a font whose digits share one width the label keeps
// its size without measuring the text; any other change of text is measured as before.
TEST_F(TimelabelTest, IsMeasuredOnlyWhenMoreThanItsDigitsChange)
{
    MeasuredTimelabel measured(&window);
    FontDescription clockFont;
    clockFont.name = "DejaVu Sans Mono";
    clockFont.size = 20;
    measured.SetFont(clockFont);
    const QFontMetricsF metrics(measured.font());
    ASSERT_EQ(metrics.horizontalAdvance(QStringLiteral("1")),
              metrics.horizontalAdvance(QStringLiteral("8")));

    struct Step {
        const char* caption;
        bool measured;
    };
    const Step steps[] = {
        {"11:59:58 AM", true},  // from the design caption
        {"11:59:59 AM", false}, // a new second
        {"11:58:00 AM", false},
        {"12:00:00 PM", true}, // AM to PM
        {"1:00:00 PM", true},  // one digit fewer
        {"1:00:01 PM", false},
    };
    measured.SetCaption("Timelabel1");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.caption);
        const int before = measured.measures;
        measured.SetCaption(step.caption);
        EXPECT_EQ(measured.measures > before, step.measured);
        // Either way the label has the size that fits its text.
        EXPECT_EQ(measured.size(), measured.TTimelabel::sizeHint());
    }
}

} // namespace
} // namespace quelton
