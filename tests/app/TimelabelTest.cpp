// The running time display: its design caption until the first tick, then the time of day
// from the clock, repainted only when the shown text changes.
#include "app/Timelabel.h"

#include "core/TimeFormat.h"
#include "platform/base/Timer.h"
#include "support/FakeClock.h"
#include "support/PaintCounter.h"
#include "support/TimeStyles.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace quelton {
namespace {

void flushEvents()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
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

} // namespace
} // namespace quelton
