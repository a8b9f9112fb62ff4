// A one-line text laid out once, whose digits can then change without laying it out again.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QString>

#include <array>

class QPaintDevice;
class QPainter;
class QPointF;

namespace quelton {

// The running time changes only its digits, once a second: laying the whole text out again
// (line breaking and shaping) for each of them costs more than drawing it. This keeps the
// glyphs of the text as laid out and swaps in the glyph of each digit that changes.
class DigitGlyphLayout {
public:
    // Lays out `text` in `font` on `device` as a painter draws a line of text from the top left
    // of a rectangle. Keeps it only where swapping digits gives exactly what a new layout of the
    // new text would, glyph for glyph and to the line's width: one face for the whole text and
    // its digits, one glyph for each character, and every digit as wide as any other, with no
    // kerning or ligature that depends on which digit it is. Returns whether it was kept.
    bool Prepare(const QString& text, const QFont& font, QPaintDevice* device);

    // Takes `text` when the kept layout is for `font` and `text` differs from its text in
    // digits only; returns false, keeping the layout as it was, otherwise.
    bool TakeDigits(const QString& text, const QFont& font);

    // The same length, and wherever the two differ both hold a digit.
    static bool DiffersInDigitsAlone(const QString& shown, const QString& next);

    void Clear();
    bool IsEmpty() const { return m_text.isEmpty(); }

    // Draws the text with the top left of its line at `topLeft`, in the painter's pen.
    void Draw(QPainter& painter, const QPointF& topLeft) const;

private:
    QString m_text;
    QFont m_font;
    QGlyphRun m_glyphs;
    std::array<quint32, 10> m_digitGlyphs{};
};

} // namespace quelton
