// The font dialog component over the dialog seam.
#include "platform/dialogs/FontDialog.h"

#include "platform/dialogs/Dialogs.h"

namespace quelton {

TFontDialog::TFontDialog(QObject* owner) : QObject(owner) {}

bool TFontDialog::Execute()
{
    return dialogs().chooseFont(Font);
}

} // namespace quelton
