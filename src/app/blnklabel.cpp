// The reminder text: once loaded, its own timer flips its visibility while blinking is on.
#include "app/blnklabel.h"

#include "platform/base/Timer.h"

namespace quelton {

TBlinklabel::TBlinklabel(QWidget* owner) : TLabel(owner)
{
    SetBlinkinterval(450);
    SetBlink(true);
    update();
}

void TBlinklabel::SetBlink(bool blink)
{
    FBlink = blink;
    // A label that is not blinking does not wake the program.
    if (TTimer* timer = OwnTimer())
        timer->SetEnabled(blink);
}

void TBlinklabel::Loaded()
{
    LoadedWithOwnTimer(FBlinkinterval, [this] { TimerTick(); }, FBlink);
}

// Tick: flip the label's own visibility flag; a tick run by hand while Blink is off flips
// nothing. isVisible() would read false while the window is minimised or not yet shown, and the
// label would then never be hidden again.
void TBlinklabel::TimerTick()
{
    if (FBlink)
        setVisible(isHidden());
}

} // namespace quelton
