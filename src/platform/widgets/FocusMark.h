// The mark a small control of the program shows while it has the keyboard focus.
#pragma once

class QWidget;

namespace quelton {

// Draws a plain line in the highlight colour along the widget's edge, over what it has drawn.
// The styles' own focus frames are faint on controls this small, or show only after some
// keyboard use. Call it at the end of the widget's paintEvent.
void paintFocusMark(QWidget& widget);

} // namespace quelton
