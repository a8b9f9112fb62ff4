// How assistive technology sees a label that works as a key: a toggle button named by its
// caption, whose press and toggle actions click it.
#pragma once

namespace quelton {

// Teaches the accessibility layer about keyboard-toggle labels; once per process, before the
// first such label is asked about. Other labels stay plain labels.
void installToggleLabelAccessibility();

} // namespace quelton
