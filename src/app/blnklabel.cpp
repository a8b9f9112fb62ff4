// The reminder text: once loaded, its own timer flips its visibility while blinking is on.
#include "app/blnklabel.h"

namespace quelton {

TBlinklabel::TBlinklabel(QWidget* owner) : TLabel(owner)
{
    SetBlinkinterval(450);
    SetBlink(true);
    update();
}

void TBlinklabel::Loaded()
{
    LoadedWithOwnTimer(FBlinkinterval, [this] { TimerTick(); });
}

// Tick: flip the label's own visibility flag. isVisible() would read false while the window
// is minimised or not yet shown, and the label would then never be hidden again.
void TBlinklabel::TimerTick()
{
    if (FBlink)
        setVisible(isHidden());
}

} // namespace quelton
