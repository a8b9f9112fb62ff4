// The program's widget style: the platform's own, except that the icons a window needs before it
// is first shown are read without waking the image-format plugins.
#pragma once

#include <QProxyStyle>

namespace quelton {

class ProgramStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // Over the style the platform would choose by default.
    ProgramStyle();

    // The menu bar's extension arrow, which every menu bar builds when it is made, comes from
    // Qt's built-in PNGs read directly; everything else is the base style's.
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // A password edit masks with '*'. Every line edit asks for the mask when it is made, and
    // the base style answers by looking for a round dot in the edit's font, which loads a
    // fallback face for the dot whenever the font has none; the program shows no passwords.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
};

} // namespace quelton
