// The open-file dialog component over the dialog seam.
#include "platform/dialogs/OpenDialog.h"

#include "platform/dialogs/Dialogs.h"

namespace quelton {

TOpenDialog::TOpenDialog(QObject* owner) : QObject(owner) {}

bool TOpenDialog::Execute()
{
    const OpenFileRequest request{Title, FilterName, FilterPattern, DefaultExt, InitialDir, FileName};
    const std::optional<std::string> chosen = dialogs().openFile(request);
    if (!chosen)
        return false;
    FileName = *chosen;
    return true;
}

} // namespace quelton
