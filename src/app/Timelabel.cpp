// The running time display: once loaded, its own timer sets the caption to the time of day.
#include "app/Timelabel.h"

#include "core/DateTime.h"
#include "core/TimeFormat.h"

namespace quelton {

namespace {
constexpr int TickInterval = 450; // twice a second, so no shown second is skipped
}

TTimelabel::TTimelabel(QWidget* owner) : TLabel(owner)
{
    update();
}

void TTimelabel::Loaded()
{
    LoadedWithOwnTimer(TickInterval, [this] { TimerTick(); });
}

// Tick: show the time; SetCaption repaints only when the text has changed.
void TTimelabel::TimerTick()
{
    SetCaption(TimeToStr(Time()));
}

} // namespace quelton
