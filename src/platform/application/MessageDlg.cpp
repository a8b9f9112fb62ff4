// The program's own message boxes over the dialog seam.
#include "platform/application/MessageDlg.h"

#include "platform/application/Application.h"
#include "platform/base/TextConversion.h"
#include "platform/dialogs/Dialogs.h"

#include <QCoreApplication>

#include <algorithm>
#include <vector>

namespace quelton {

namespace {

// Turns a message, a type and a set of button bits into one MessageBoxRequest, passes it to
// dialogs() and translates the button that comes back into a modal result. The caption and icon
// depend on the type alone. The buttons are gathered before the default and escape buttons, which
// are picked from that list.
std::string captionOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    case mtCustom:
        break;
    }
    // Reached for mtCustom and for a value outside the enum; without an Application object the
    // title comes from the executable's path.
    if (Application)
        return Application->Title();
    return TApplication::TitleFromExeName(toBytes(QCoreApplication::applicationFilePath()));
}

MessageIcon iconOf(TMsgDlgType type)
{
    switch (type) {
    case mtWarning:
        return MessageIcon::Warning;
    case mtError:
        return MessageIcon::Error;
    case mtInformation:
        return MessageIcon::Information;
    case mtConfirmation:
        return MessageIcon::Question;
    case mtCustom:
        break;
    }
    return MessageIcon::None;
}

bool offers(const std::vector<MessageButton>& buttons, MessageButton button)
{
    return std::find(buttons.begin(), buttons.end(), button) != buttons.end();
}

// OK breaks out to share the final return, so a value outside the enum also gives mrOk.
int modalResultOf(MessageButton button)
{
    switch (button) {
    case MessageButton::OK:
        break;
    case MessageButton::Yes:
        return mrYes;
    case MessageButton::No:
        return mrNo;
    }
    return mrOk;
}

} // namespace

int MessageDlg(const std::string& message, TMsgDlgType type, TMsgDlgButtons buttons, int /*helpContext*/)
{
    MessageBoxRequest request;
    request.caption = captionOf(type);
    request.text = message;
    request.icon = iconOf(type);
    // The bits are tested in a fixed order, so the list runs Yes, No, OK however the caller
    // combined them; other bits are ignored.
    if (buttons & mbYes)
        request.buttons.push_back(MessageButton::Yes);
    if (buttons & mbNo)
        request.buttons.push_back(MessageButton::No);
    if (buttons & mbOK)
        request.buttons.push_back(MessageButton::OK);
    // A box without buttons could never be answered.
    if (request.buttons.empty())
        request.buttons.push_back(MessageButton::OK);

    // The list is never empty here, which both front() calls below rely on.
    const std::vector<MessageButton>& offered = request.buttons;
    if (offers(offered, MessageButton::OK))
        request.defaultButton = MessageButton::OK;
    else if (offers(offered, MessageButton::Yes))
        request.defaultButton = MessageButton::Yes;
    else
        request.defaultButton = offered.front();

    // OK is tried before No, so all three buttons together escape to OK, while mbYes | mbNo (3)
    // defaults to Yes and escapes to No.
    if (offers(offered, MessageButton::OK))
        request.escapeButton = MessageButton::OK;
    else if (offers(offered, MessageButton::No))
        request.escapeButton = MessageButton::No;
    else
        request.escapeButton = offered.front();

    return modalResultOf(dialogs().messageBox(request));
}

} // namespace quelton
