// The running time display: once loaded, its own timer sets the caption to the time of day.
#include "app/Timelabel.h"

#include "core/DateTime.h"
#include "core/TimeFormat.h"
#include "platform/base/Timer.h"

namespace quelton {

namespace {
constexpr int FirstTickDelay = 450; // the design caption shows until then
constexpr int SecondPeriod = 1000;
constexpr int MinutePeriod = 60000;
} // namespace

TTimelabel::TTimelabel(QWidget* owner) : DigitLayoutLabel(owner)
{
    update();
}

void TTimelabel::Loaded()
{
    LoadedWithOwnTimer(FirstTickDelay, [this] { TimerTick(); });
}

// Tick: show the time; SetCaption repaints only when the text has changed.
void TTimelabel::TimerTick()
{
    SetCaption(TimeToStr(Time()));
    AimAtNextChange();
}

// The text changes only when the shown second (or minute) does, so from the first tick on the
// timer wakes just after each whole second of the clock, or each whole minute in a time style
// without seconds, and never in between.
void TTimelabel::AimAtNextChange()
{
    TTimer* timer = OwnTimer();
    if (!timer)
        return;
    timer->SetInterval(timeFormatSettings().showSeconds ? SecondPeriod : MinutePeriod);
    timer->SetAlignedToWholeSeconds(true);
}

} // namespace quelton
