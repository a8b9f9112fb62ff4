// The font dialog component: a font the chooser starts from and receives the choice in.
#pragma once

#include "core/FontDescription.h"

#include <QObject>

namespace quelton {

class TFontDialog : public QObject {
    Q_OBJECT
public:
    explicit TFontDialog(QObject* owner = nullptr);

    FontDescription Font; // "MS Sans Serif", 8 points, window-text colour, no style

    // Shows the font chooser modally, starting from Font; true on OK (Font then holds the
    // choice), false on Cancel (Font unchanged).
    bool Execute();
};

} // namespace quelton
