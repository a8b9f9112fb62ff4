// Asking the desktop to draw the user to a window that needs them, without raising it: taskbars
// and pagers flash the window until the request is withdrawn or the user activates it.
#pragma once

class QWidget;

namespace quelton {

// Asks for attention until withdrawn: the window manager's demands-attention state and, on
// X11, the urgency hint. An active window needs none, and nothing is asked then.
void requestAttention(QWidget& window);
// Withdraws the request; nothing happens when none stands.
void withdrawAttention(QWidget& window);

} // namespace quelton
