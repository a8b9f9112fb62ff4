// The program's own message boxes: caption and icon by type, a set of buttons.
#pragma once

#include "platform/dialogs/ModalResult.h"

#include <string>

namespace quelton {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn : unsigned { mbYes = 1u << 0, mbNo = 1u << 1, mbOK = 1u << 2 };
using TMsgDlgButtons = unsigned;

// Shows a modal box: "Information" / "Error" / "Warning" / "Confirm" caption and icon by type;
// "OK" is the default where present, else "&Yes"; Esc and the close box answer "OK" where it
// stands alone and "&No" where "&Yes" and "&No" are offered. Returns mrOk, mrYes or mrNo.
int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext);

} // namespace quelton
