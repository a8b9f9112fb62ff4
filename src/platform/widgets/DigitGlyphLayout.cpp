// Laying out a line of text once and swapping the glyphs of its digits.
#include "platform/widgets/DigitGlyphLayout.h"

#include <QLatin1Char>
#include <QList>
#include <QRawFont>
#include <QPainter>
#include <QPointF>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>
#include <optional>

namespace quelton {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A line of glyphs as the painter's drawText lays out a line of text that is not wrapped.
struct LaidOutLine {
    QGlyphRun glyphs;
    qreal width = 0;
};

// None when the line takes more than one face or its glyphs do not match its characters one
// for one.
std::optional<LaidOutLine> layOutLine(const QString& text, const QFont& font, QPaintDevice* device)
{
    QTextLayout layout(text, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return std::nullopt;
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    const qreal width = line.naturalTextWidth();
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    if (!oneLine)
        return std::nullopt;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1 || runs.front().glyphIndexes().size() != text.size())
        return std::nullopt;
    return LaidOutLine{runs.front(), width};
}

// Every ordered pair of digits side by side, so that a kerning pair among them shows as a glyph
// out of step.
QString everyDigitPair()
{
    QString pairs;
    for (char first = '0'; first <= '9'; ++first) {
        for (char second = '0'; second <= '9'; ++second) {
            pairs += QLatin1Char(first);
            pairs += QLatin1Char(second);
        }
    }
    return pairs;
}

// No pair of digits moves the glyphs after it by more or less than any other pair.
bool digitsStepEvenly(const QFont& font, QPaintDevice* device, const QRawFont& face)
{
    const std::optional<LaidOutLine> line = layOutLine(everyDigitPair(), font, device);
    if (!line || line->glyphs.rawFont() != face)
        return false;
    const QList<QPointF> positions = line->glyphs.positions();
    const qreal step = positions[1].x() - positions[0].x();
    for (qsizetype i = 1; i < positions.size(); ++i) {
        if (positions[i].x() - positions[0].x() != i * step || positions[i].y() != positions[0].y())
            return false;
    }
    return true;
}

} // namespace

bool DigitGlyphLayout::Prepare(const QString& text, const QFont& font, QPaintDevice* device)
{
    Clear();
    if (std::none_of(text.cbegin(), text.cend(), isDigit))
        return false;
    const std::optional<LaidOutLine> line = layOutLine(text, font, device);
    if (!line)
        return false;
    const QList<QPointF> positions = line->glyphs.positions();
    const QRawFont face = line->glyphs.rawFont();

    // Each digit in turn at every digit's place: the glyphs and the line's end must stay where
    // they are, and each place must show that digit's one glyph.
    std::array<quint32, 10> digitGlyphs{};
    for (int digit = 0; digit < 10; ++digit) {
        QString variant = text;
        for (QChar& c : variant) {
            if (isDigit(c))
                c = QChar(u'0' + digit);
        }
        const std::optional<LaidOutLine> laidOut = layOutLine(variant, font, device);
        if (!laidOut || laidOut->glyphs.positions() != positions || laidOut->width != line->width
            || laidOut->glyphs.rawFont() != face)
            return false;
        const QList<quint32> indexes = laidOut->glyphs.glyphIndexes();
        std::optional<quint32> glyph;
        for (qsizetype i = 0; i < variant.size(); ++i) {
            if (!isDigit(variant[i]))
                continue;
            if (glyph && *glyph != indexes[i])
                return false;
            glyph = indexes[i];
        }
        if (!glyph || *glyph == 0)
            return false;
        digitGlyphs[digit] = *glyph;
    }
    // And side by side in any order.
    if (!digitsStepEvenly(font, device, face))
        return false;

    m_text = text;
    m_font = font;
    m_glyphs = line->glyphs;
    m_digitGlyphs = digitGlyphs;
    return true;
}

bool DigitGlyphLayout::DiffersInDigitsAlone(const QString& shown, const QString& next)
{
    if (shown.size() != next.size())
        return false;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] != next[i] && !(isDigit(shown[i]) && isDigit(next[i])))
            return false;
    }
    return true;
}

bool DigitGlyphLayout::TakeDigits(const QString& text, const QFont& font)
{
    if (IsEmpty() || font != m_font || !DiffersInDigitsAlone(m_text, text))
        return false;
    // Each repaint of the text it holds asks again: nothing to swap then.
    if (text == m_text)
        return true;
    QList<quint32> indexes = m_glyphs.glyphIndexes();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != m_text[i])
            indexes[i] = m_digitGlyphs[text[i].unicode() - u'0'];
    }
    m_glyphs.setGlyphIndexes(indexes);
    m_text = text;
    return true;
}

void DigitGlyphLayout::Clear()
{
    m_text.clear();
    m_glyphs = QGlyphRun();
}

void DigitGlyphLayout::Draw(QPainter& painter, const QPointF& topLeft) const
{
    if (!IsEmpty())
        painter.drawGlyphRun(topLeft, m_glyphs);
}

} // namespace quelton
