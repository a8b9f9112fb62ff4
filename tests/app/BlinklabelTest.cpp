// The reminder label: blinks by its own timer while Blink is on, freezes when it is off, and
// keeps the period it was loaded with; the timer runs only while it blinks.
#include "app/blnklabel.h"

#include "platform/base/Timer.h"

#include <QProperty>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace quelton {
namespace {

// The window is never shown, as before start-up ends or while minimised: the label's own
// visibility flag must still flip.
class BlinklabelTest : public ::testing::Test {
protected:
    TTimer* timer() const { return label->findChild<TTimer*>(); }
    bool shown() const { return !label->isHidden(); }
    void tick() const { timer()->Trigger(); }

    QWidget window;
    TBlinklabel* label = new TBlinklabel(&window);
};

TEST_F(BlinklabelTest, StartsBlinkingEvery450MsWithoutATimer)
{
    EXPECT_EQ(label->Blinkinterval(), 450);
    EXPECT_TRUE(label->Blink());
    EXPECT_EQ(timer(), nullptr);
}

TEST_F(BlinklabelTest, LoadedStartsItsOwnTimerAtBlinkinterval)
{
    label->Loaded();
    ASSERT_NE(timer(), nullptr);
    EXPECT_EQ(timer()->parent(), label);
    EXPECT_EQ(timer()->Interval(), 450);
    EXPECT_TRUE(timer()->IsRunning());
}

TEST_F(BlinklabelTest, InDesignStateStartsNoTimer)
{
    label->SetDesigning(true);
    label->Loaded();
    EXPECT_EQ(timer(), nullptr);
}

TEST_F(BlinklabelTest, IntervalIsTakenWhenLoaded)
{
    label->SetBlinkinterval(1000);
    label->Loaded();
    label->SetBlinkinterval(200);
    EXPECT_EQ(label->Blinkinterval(), 200);
    EXPECT_EQ(timer()->Interval(), 1000);
}

TEST_F(BlinklabelTest, LoadedAgainKeepsTheTimerItHas)
{
    label->Loaded();
    label->SetBlinkinterval(1000);
    label->Loaded();
    ASSERT_EQ(label->findChildren<TTimer*>().size(), 1);
    EXPECT_EQ(timer()->Interval(), 450);
}

TEST_F(BlinklabelTest, BlinkingOnFlipsVisibilityAtEachTick)
{
    label->hide();
    label->Loaded();
    tick();
    EXPECT_TRUE(shown());
    tick();
    EXPECT_FALSE(shown());
    tick();
    EXPECT_TRUE(shown());
}

// The main window's reminder: described hidden with Blink off, switched on by the ringing.
TEST_F(BlinklabelTest, HiddenWithBlinkOffStaysHiddenUntilBlinkIsSwitchedOn)
{
    label->SetBlink(false);
    label->hide();
    label->Loaded();
    tick();
    tick();
    EXPECT_FALSE(shown());

    label->SetBlink(true);
    tick();
    EXPECT_TRUE(shown());
    tick();
    EXPECT_FALSE(shown());
}

TEST_F(BlinklabelTest, SwitchingBlinkOffFreezesTheCurrentState)
{
    label->hide();
    label->Loaded();
    tick();
    ASSERT_TRUE(shown());
    label->SetBlink(false);
    tick();
    tick();
    EXPECT_TRUE(shown());
}

TEST_F(BlinklabelTest, BlinksOnAShownWindowToo)
{
    window.show();
    label->Loaded();
    ASSERT_TRUE(label->isVisible());
    tick();
    EXPECT_FALSE(label->isVisible());
    tick();
    EXPECT_TRUE(label->isVisible());
}

TEST_F(BlinklabelTest, TheTimerRunsOnlyWhileBlinkIsOn)
{
    label->SetBlink(false);
    label->Loaded();
    ASSERT_NE(timer(), nullptr);
    EXPECT_FALSE(timer()->IsRunning());

    label->SetBlink(true);
    EXPECT_TRUE(timer()->IsRunning());
    label->SetBlink(false);
    EXPECT_FALSE(timer()->IsRunning());
}

// Switching Blink on starts a full period, so the first flip comes one period later; switching
// it on again while it blinks keeps the rhythm it has. Blink off leaves the label as it is.
TEST_F(BlinklabelTest, SwitchingBlinkOnStartsAFreshPeriodAndOffLeavesTheLabelAsItIs)
{
    for (const bool shownWhenStopped : {true, false}) {
        SCOPED_TRACE(shownWhenStopped ? "stopped while shown" : "stopped while hidden");
        TBlinklabel blinking(&window);
        blinking.SetBlink(false);
        blinking.SetBlinkinterval(1000);
        blinking.Loaded();
        auto* own = blinking.findChild<TTimer*>();
        ASSERT_NE(own, nullptr);
        auto* inner = own->findChild<QTimer*>();
        ASSERT_NE(inner, nullptr);

        blinking.SetBlink(true);
        ASSERT_TRUE(inner->isActive());
        EXPECT_EQ(inner->interval(), 1000);

        int restarts = 0;
        const QPropertyNotifier notifier = inner->bindableActive().addNotifier([&] { ++restarts; });
        const int timerId = inner->timerId();
        blinking.SetBlink(true);
        EXPECT_EQ(restarts, 0);
        EXPECT_EQ(inner->timerId(), timerId);

        blinking.setVisible(shownWhenStopped);
        blinking.SetBlink(false);
        EXPECT_FALSE(inner->isActive());
        EXPECT_EQ(blinking.isHidden(), !shownWhenStopped);

        // Turned on again after a change of Blinkinterval: the period loaded stays.
        blinking.SetBlinkinterval(200);
        blinking.SetBlink(true);
        EXPECT_EQ(inner->interval(), 1000);
    }
}

} // namespace
} // namespace quelton
