// The font dialog component over the dialog seam.
#include "platform/FontDialog.h"

#include "platform/Dialogs.h"

namespace quelton {

TFontDialog::TFontDialog(QObject* owner) : QObject(owner) {}

bool TFontDialog::Execute()
{
    return dialogs().chooseFont(Font);
}

} // namespace quelton
