// How assistive technology sees a label that works as a key: a toggle button named by its
// caption, whose press and toggle actions click it.
#pragma once

namespace quelton {

class TLabel;

// Gives the label the accessible face its keyboard-toggle setting calls for: teaches the
// accessibility layer about toggle labels (once per process) and drops a face made before the
// setting changed (a caption set earlier has already made one). Called while the label is being
// set up, before anything has asked for its face. Other labels stay plain labels.
void refreshToggleLabelAccessibility(TLabel& label);

} // namespace quelton
