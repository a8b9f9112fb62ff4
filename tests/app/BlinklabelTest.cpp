// The reminder label: blinks by its own timer while Blink is on, freezes when it is off, and
// keeps the period it was loaded with.
#include "app/blnklabel.h"

#include "platform/base/Timer.h"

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

} // namespace
} // namespace quelton
