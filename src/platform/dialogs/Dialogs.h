// The seam for everything modal: message boxes, the font chooser, the open-file dialog and
// modal forms. The program shows real Qt dialogs; tests install a provider that answers by script.
#pragma once

#include "core/FontDescription.h"

#include <optional>
#include <string>
#include <vector>

namespace quelton {

// A window shown modally through the seam. The real provider hands control to the window's own
// modal loop; a scripted provider answers in its place.
class ModalWindow {
public:
    // Shows the window modally until it has a result and returns that result.
    virtual int ExecModalLoop() = 0;

protected:
    ~ModalWindow() = default;
};

enum class MessageIcon { Information, Warning, Error, Question, None };
enum class MessageButton { OK, Yes, No }; // shown as "OK", "&Yes", "&No"

struct MessageBoxRequest {
    std::string caption;
    std::string text;
    MessageIcon icon = MessageIcon::Information;
    std::vector<MessageButton> buttons;
    MessageButton defaultButton = MessageButton::OK;
    MessageButton escapeButton = MessageButton::OK; // also the answer of the close box
};

struct OpenFileRequest {
    std::string title;         // "Select Sound File"
    std::string filterName;    // "Wave Sound"
    std::string filterPattern; // "*.wav"
    std::string defaultExt;    // "wav", appended to a typed name without extension
    std::string initialDir;
    std::string fileName;      // offered as the initial file name
};

class DialogProvider {
public:
    virtual ~DialogProvider() = default;
    // Shows a modal message box centred on the screen; returns the button chosen.
    virtual MessageButton messageBox(const MessageBoxRequest& request) = 0;
    // Shows the font chooser starting from `font`; on OK stores the choice in `font` and
    // returns true; on Cancel leaves `font` unchanged and returns false.
    virtual bool chooseFont(FontDescription& font) = 0;
    // Shows the open-file dialog; the confirmed file's full path, or nothing when cancelled.
    virtual std::optional<std::string> openFile(const OpenFileRequest& request) = 0;
    // Shows the window modally until its ModalResult becomes non-zero; returns that result.
    virtual int showModal(ModalWindow& window) = 0;
};

// The provider in use: the real Qt dialogs unless an override is installed.
DialogProvider& dialogs();

// Installs another provider for its lifetime and puts the previous one back on destruction.
class DialogProviderOverride {
public:
    explicit DialogProviderOverride(DialogProvider& provider);
    ~DialogProviderOverride();
    DialogProviderOverride(const DialogProviderOverride&) = delete;
    DialogProviderOverride& operator=(const DialogProviderOverride&) = delete;

private:
    DialogProvider* m_previous;
};

// Real dialogs: QMessageBox, FontChooser, QFileDialog, and the window's own modal loop.
class QtDialogProvider final : public DialogProvider {
public:
    MessageButton messageBox(const MessageBoxRequest& request) override;
    bool chooseFont(FontDescription& font) override;
    std::optional<std::string> openFile(const OpenFileRequest& request) override;
    int showModal(ModalWindow& window) override;
};

} // namespace quelton
