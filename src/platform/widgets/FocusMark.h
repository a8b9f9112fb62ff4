// The mark a small control of the program shows while it has the keyboard focus.
#pragma once

class QPainter;
class QPalette;
class QRect;

namespace quelton {

// Draws a plain line one pixel wide in the palette's highlight colour along the inside of
// `edge`, over what is drawn there already. The styles' own focus frames are faint on controls
// this small, or show only after some keyboard use.
void paintFocusMark(QPainter& painter, const QRect& edge, const QPalette& palette);

} // namespace quelton
