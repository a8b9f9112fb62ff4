// How assistive technology sees a read-only edit field: a text field named as it is named, whose
// text can be read but that does not say it can be typed in.
#pragma once

namespace quelton {

// Teaches the accessibility layer about read-only edit fields, once per process; called before
// anything has asked for the face of such a field.
void registerReadOnlyFieldAccessibility();

} // namespace quelton
