// A dialog provider for tests: each dialog takes the next answer the test queued for its kind,
// and every request is recorded so the test can check what the user would have seen.
#pragma once

#include "platform/dialogs/Dialogs.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quelton {
class TForm;
}

namespace quelton::testing {

class ScriptedDialogs final : public DialogProvider {
public:
    // Installs itself as the provider in use until destroyed.
    ScriptedDialogs();
    // Fails the running test if an answer was queued but never used.
    ~ScriptedDialogs() override;
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // The next message box answers with this button.
    void answerMessage(MessageButton button);
    // The next message box answers by calling this while it is "open" (for work that runs
    // while a modal box dispatches events).
    void answerMessageWith(std::function<MessageButton(const MessageBoxRequest&)> answer);
    // The next font chooser: a font = OK with that font; nullopt = Cancel.
    void answerFont(std::optional<FontDescription> font);
    // The next font chooser answers by calling this with the font it starts from.
    void answerFontWith(std::function<std::optional<FontDescription>(const FontDescription&)> answer);
    // The next open-file dialog: a path = confirmed; nullopt = Cancel.
    void answerOpenFile(std::optional<std::string> path);
    // The next modal form runs this instead of a modal loop; its result is the modal result.
    void answerModal(std::function<int(TForm&)> answer);

    const std::vector<MessageBoxRequest>& messages() const { return m_messages; }
    const std::vector<FontDescription>& fontStarts() const { return m_fontStarts; }
    const std::vector<OpenFileRequest>& openFileRequests() const { return m_openFileRequests; }
    const std::vector<TForm*>& modalForms() const { return m_modalForms; }

    // Answers queued and not used yet, of every kind.
    std::size_t pendingAnswers() const;

    MessageButton messageBox(const MessageBoxRequest& request) override;
    bool chooseFont(FontDescription& font) override;
    std::optional<std::string> openFile(const OpenFileRequest& request) override;
    int showModal(ModalWindow& window) override;

private:
    std::deque<std::function<MessageButton(const MessageBoxRequest&)>> m_messageAnswers;
    std::deque<std::function<std::optional<FontDescription>(const FontDescription&)>> m_fontAnswers;
    std::deque<std::optional<std::string>> m_openFileAnswers;
    std::deque<std::function<int(TForm&)>> m_modalAnswers;

    std::vector<MessageBoxRequest> m_messages;
    std::vector<FontDescription> m_fontStarts;
    std::vector<OpenFileRequest> m_openFileRequests;
    std::vector<TForm*> m_modalForms;

    // Last member: installed after everything above exists, removed before it goes.
    DialogProviderOverride m_override;
};

} // namespace quelton::testing
