// Turning the program's font and colour values into Qt's and back.
#pragma once

#include "core/FontDescription.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <string>

class QWidget;

namespace quelton {

// The families of a font database listing, each once (the first spelling, whatever the case)
// and without the " [foundry]" tag the listing adds when a family comes from several foundries:
// the plain family name is what finds the family again.
QStringList familiesWithoutFoundries(const QStringList& listing);

// The installed font families as the user chooses among them: each once, without foundry tags.
QStringList installedFamilies();

// The installed family a stored font name stands for: the family of that name, else, for a
// name the font record may have cut, the first installed family that begins with it; empty
// when there is none.
QString installedFamilyFor(const std::string& storedName);

// Name (a font the system lacks takes the installed family it was mapped onto with
// QFont::insertSubstitution, else the system's sans-serif font), size in points (0 = the
// platform's default height) and style bits.
QFont toQFont(const FontDescription& font);

// The family the system's sans-serif user-interface font resolves to.
QString systemSansSerifFamily();

// The family that stands in for the font the design was drawn in ("MS Sans Serif") where the
// system lacks it: a face with the widths the design was measured for (Liberation Sans, then
// Nimbus Sans) where one of them is installed, else the system's sans-serif family.
QString designFontStandIn(const QStringList& installed, const QString& systemSansSerif);
QString designFontStandIn();

// RGB values as they are; system colours (top byte 0x80) from the application's palette.
QColor toQColor(TColor color);
TColor fromQColor(const QColor& color);

// Gives the widget the font and its text colour.
void applyFont(QWidget& widget, const FontDescription& font);

} // namespace quelton
