// How assistive technology sees an up-down: a spin button that tells the number it steps, its
// range, and steps by its increase and decrease actions as a click on an arrow does.
#pragma once

namespace quelton {

class TUpDown;

// Teaches the accessibility layer about up-downs, once per process; called as each is made,
// before anything has asked for its face.
void registerUpDownAccessibility();

// Tells listening assistive technology that the number the up-down shows has changed.
void notifyUpDownValueChanged(TUpDown& upDown);

} // namespace quelton
