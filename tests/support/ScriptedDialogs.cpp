// Scripted answers for the dialog seam, and the record of every dialog the code under test opened.
#include "support/ScriptedDialogs.h"

#include "platform/application/MessageDlg.h"
#include "platform/widgets/Form.h"

#include <gtest/gtest.h>

#include <utility>

namespace quelton::testing {

namespace {

// Each dialog call takes the same path: it records the request, then uses the front of the queue
// for its kind, or, if that queue is empty, fails the test and returns a cancel-like result so the
// code under test can carry on. Fixed message and font answers are wrapped as callables, so they
// run the same way as computed ones. The four queues are independent: order is kept within a kind,
// but not checked between kinds. Answers still queued at destruction are reported as failures.
template <class Queue>
auto takeFront(Queue& queue)
{
    // The answer leaves the queue before the caller runs it, so one that opens another dialog of
    // the same kind gets the next answer rather than itself.
    auto answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

} // namespace

ScriptedDialogs::ScriptedDialogs() : m_override(*this) {}

ScriptedDialogs::~ScriptedDialogs()
{
    EXPECT_TRUE(m_messageAnswers.empty()) << m_messageAnswers.size() << " message box answer(s) never used";
    EXPECT_TRUE(m_fontAnswers.empty()) << m_fontAnswers.size() << " font chooser answer(s) never used";
    EXPECT_TRUE(m_openFileAnswers.empty()) << m_openFileAnswers.size() << " open-file answer(s) never used";
    EXPECT_TRUE(m_modalAnswers.empty()) << m_modalAnswers.size() << " modal form answer(s) never used";
}

void ScriptedDialogs::answerMessage(MessageButton button)
{
    m_messageAnswers.push_back([button](const MessageBoxRequest&) { return button; });
}

void ScriptedDialogs::answerMessageWith(std::function<MessageButton(const MessageBoxRequest&)> answer)
{
    m_messageAnswers.push_back(std::move(answer));
}

void ScriptedDialogs::answerFont(std::optional<FontDescription> font)
{
    m_fontAnswers.push_back([font = std::move(font)](const FontDescription&) { return font; });
}

void ScriptedDialogs::answerFontWith(
    std::function<std::optional<FontDescription>(const FontDescription&)> answer)
{
    m_fontAnswers.push_back(std::move(answer));
}

void ScriptedDialogs::answerOpenFile(std::optional<std::string> path)
{
    m_openFileAnswers.push_back(std::move(path));
}

void ScriptedDialogs::answerModal(std::function<int(TForm&)> answer)
{
    m_modalAnswers.push_back(std::move(answer));
}

std::size_t ScriptedDialogs::pendingAnswers() const
{
    return m_messageAnswers.size() + m_fontAnswers.size() + m_openFileAnswers.size() + m_modalAnswers.size();
}

MessageButton ScriptedDialogs::messageBox(const MessageBoxRequest& request)
{
    // Recorded before the queue is checked, so an unexpected box also shows up in messages().
    m_messages.push_back(request);
    if (m_messageAnswers.empty()) {
        ADD_FAILURE() << "unexpected message box \"" << request.caption << "\": " << request.text;
        return request.escapeButton;
    }
    return takeFront(m_messageAnswers)(request);
}

bool ScriptedDialogs::chooseFont(FontDescription& font)
{
    m_fontStarts.push_back(font);
    if (m_fontAnswers.empty()) {
        ADD_FAILURE() << "unexpected font chooser starting from \"" << font.name << "\" " << font.size;
        return false;
    }
    // The answer sees the starting font as const; the caller's font is overwritten only on OK and
    // keeps its value on Cancel.
    const std::optional<FontDescription> chosen = takeFront(m_fontAnswers)(font);
    if (!chosen)
        return false;
    font = *chosen;
    return true;
}

std::optional<std::string> ScriptedDialogs::openFile(const OpenFileRequest& request)
{
    m_openFileRequests.push_back(request);
    if (m_openFileAnswers.empty()) {
        ADD_FAILURE() << "unexpected open-file dialog \"" << request.title << "\" offering \""
                      << request.fileName << "\"";
        return std::nullopt;
    }
    return takeFront(m_openFileAnswers);
}

int ScriptedDialogs::showModal(ModalWindow& window)
{
    // Every modal window of the program is a form.
    TForm& form = dynamic_cast<TForm&>(window);
    // Only the address is kept, without ownership, so an entry must not be dereferenced once its
    // form is destroyed.
    m_modalForms.push_back(&form);
    if (m_modalAnswers.empty()) {
        ADD_FAILURE() << "unexpected modal form \"" << form.objectName().toStdString() << "\"";
        return mrCancel;
    }
    return takeFront(m_modalAnswers)(form);
}

} // namespace quelton::testing
