// Designed text colours against the widget's own background and the theme's text colours.
#include "platform/style/ReadableText.h"

#include "core/TextContrast.h"
#include "platform/style/FontConversion.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include <cstdint>

namespace quelton {

namespace {

Rgb toRgb(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return Rgb{rgb.red(), rgb.green(), rgb.blue()};
}

bool isSystemColour(TColor colour)
{
    return (static_cast<std::uint32_t>(colour) & 0xFF000000u) == 0x80000000u;
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second)
{
    return ContrastRatio(toRgb(first), toRgb(second));
}

QColor readableTextColour(const QColor& designed, const QColor& background, const QColor& themeText)
{
    const double designedContrast = contrastRatio(designed, background);
    if (designedContrast >= ReadableContrast)
        return designed;
    return contrastRatio(themeText, background) > designedContrast ? themeText : designed;
}

void applyDesignFont(QWidget& widget, const FontDescription& font)
{
    applyFont(widget, font);
    if (isSystemColour(font.color))
        return;
    QPalette palette = widget.palette();
    // What the text is drawn on: the widget's own face (a label's background colour, an edit's
    // base), or, where it paints none, its parent's, which its palette holds too.
    const QColor background = palette.color(widget.backgroundRole());
    // The theme's colours for this kind of widget, before the design set its own.
    const QPalette theme = QApplication::palette(&widget);
    const QColor designed = toQColor(font.color);
    // A label draws its text in the window-text colour, an edit and a group box's title in the
    // text colour; both are set, as applyFont sets both.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, readableTextColour(designed, background, theme.color(QPalette::Active, role)));
    widget.setPalette(palette);
}

} // namespace quelton
