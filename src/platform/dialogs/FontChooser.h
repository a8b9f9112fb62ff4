// The font chooser: name, style, size, underline, strike-out and colour, with OK and Cancel.
#pragma once

#include "core/FontDescription.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace quelton {

class FontChooser : public QDialog {
    Q_OBJECT
public:
    explicit FontChooser(const FontDescription& initial, QWidget* parent = nullptr);

    // The font as the chooser's fields now describe it.
    FontDescription selectedFont() const;

private:
    void chooseColor();
    void showColor();
    void updateSample();

    // Starts as given; the name changes only when the user picks or types another, the colour
    // only when the user chooses one.
    FontDescription m_font;
    bool m_namePicked = false;
    QComboBox* m_name; // the installed families, each once, under the name that finds it again
    QComboBox* m_style; // Regular, Bold, Italic, Bold Italic
    QSpinBox* m_size;
    QCheckBox* m_underline;
    QCheckBox* m_strikeOut;
    QPushButton* m_color;
    QLabel* m_sample;
};

} // namespace quelton
