// Texts whose colour the design fixes stay readable on any desktop theme: a designed colour that
// would read too faintly on what it is drawn on gives way to the theme's own text colour.
#pragma once

#include "core/FontDescription.h"

#include <QColor>

class QWidget;

namespace quelton {

// The contrast ratio of two screen colours (1 to 21).
double contrastRatio(const QColor& first, const QColor& second);

// The designed colour where it reads on the background; else the theme's colour for that text,
// unless that reads even worse there.
QColor readableTextColour(const QColor& designed, const QColor& background, const QColor& themeText);

// Gives the widget a font of the design with its colour (as applyFont does); a fixed colour is
// then kept readable on the widget's background as its palette holds it now. A system colour is
// the theme's already and stays as it is.
void applyDesignFont(QWidget& widget, const FontDescription& font);

} // namespace quelton
