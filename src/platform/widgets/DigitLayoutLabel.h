// A label for a text whose digits change alone, as a running time's do: it lays the text out
// once and then swaps the glyphs of the digits that change.
#pragma once

#include "platform/widgets/DigitGlyphLayout.h"
#include "platform/widgets/Label.h"

namespace quelton {

class DigitLayoutLabel : public TLabel {
    Q_OBJECT
public:
    explicit DigitLayoutLabel(QWidget* parent = nullptr);

    // Whether its text is laid out once for changes of its digits alone: a caption that differs
    // from the shown one only in its digits, in a font that sets every digit in the same place as
    // any other, keeps the shown text's layout and size; it is neither measured nor laid out
    // again, only its digits' glyphs change.
    bool KeepsDigitLayout() const { return !m_digitLayout.IsEmpty(); }

protected:
    bool TextKeepsSize(const QString& next) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Keeps, or lays out once, the shown text's layout for `next`, which differs from it in
    // digits alone; false when the font sets some digit elsewhere than another.
    bool KeepDigitLayoutFor(const QString& next);
    // Draws the text from the kept layout; false when the label's own drawing must draw it.
    bool DrawFromDigitLayout();
    // A single line of enabled, unframed plain text at the top left, drawn by the style as
    // QLabel draws it: the drawing the kept layout stands in for.
    bool DrawsOnePlainLine() const;
    void ForgetDigitLayout();

    // Laying out the text for its digits was tried for this text and font and refused.
    bool m_digitLayoutRefused = false;
    DigitGlyphLayout m_digitLayout;
};

} // namespace quelton
