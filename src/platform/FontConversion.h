// Turning the program's font and colour values into Qt's and back.
#pragma once

#include "core/FontDescription.h"

#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace quelton {

// Name (fonts the system lacks, such as "MS Sans Serif", fall back to its sans-serif font),
// size in points (0 = the platform's default height) and style bits.
QFont toQFont(const FontDescription& font);

// The family the system's sans-serif user-interface font resolves to.
QString systemSansSerifFamily();

// RGB values as they are; system colours (top byte 0x80) from the application's palette.
QColor toQColor(TColor color);
TColor fromQColor(const QColor& color);

// Gives the widget the font and its text colour.
void applyFont(QWidget& widget, const FontDescription& font);

} // namespace quelton
