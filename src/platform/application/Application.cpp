// The application object: title rule, owned forms, message loop, minimise/restore and the
// default exception report.
#include "platform/application/Application.h"

#include "platform/application/SystemTimeFormat.h"
#include "platform/base/TextConversion.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/style/FontConversion.h"
#include "platform/style/ProgramStyle.h"
#include "platform/widgets/Form.h"

#include "core/Paths.h"
#include "core/StringUtils.h"
#include "core/TimeFormat.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

#include <stdexcept>

namespace quelton {

TApplication* Application = nullptr;

TApplication::TApplication()
{
    Application = this;
}

TApplication::~TApplication()
{
    // Newest first: later forms may refer to earlier ones while they go.
    while (!m_forms.empty())
        m_forms.pop_back();
    m_mainForm = nullptr;
    if (Application == this)
        Application = nullptr;
}

std::string TApplication::TitleFromExeName(const std::string& exeName)
{
    std::string title = exeName.substr(ExtractFilePath(exeName).size());
    const std::string::size_type period = title.find('.');
    if (period != std::string::npos)
        title.erase(period);
    // ASCII only: the C library's tolower would follow the locale Qt has switched to.
    if (title.size() > 1)
        title = title.substr(0, 1) + LowerCase(title.substr(1));
    return title;
}

void TApplication::Initialize(const StartupFacts& facts)
{
    setTimeFormatSettings(timeFormatFromLocale(QLocale::system()));

    // The program ends by Terminate alone: closing a dialog while the clock is hidden must not.
    QApplication::setQuitOnLastWindowClosed(false);

    // The design's font does not exist here; anything asking for it gets the face that stands
    // in for it, so that the designed captions fit their controls.
    if (!facts.designFontName.empty() && installedFamilyFor(facts.designFontName).isEmpty())
        QFont::insertSubstitution(toQString(facts.designFontName), designFontStandIn());

    // Before any window is made, so that every window and its menu bar are made in it.
    QApplication::setStyle(new ProgramStyle);

    if (!facts.windowIcon.isNull())
        QApplication::setWindowIcon(facts.windowIcon);

    if (m_exeName.empty())
        m_exeName = toBytes(QCoreApplication::applicationFilePath());
}

void TApplication::adoptForm(std::unique_ptr<TForm> form)
{
    if (!m_mainForm)
        m_mainForm = form.get();
    m_forms.push_back(std::move(form));
}

int TApplication::Run()
{
    if (!m_terminated)
        QApplication::exec();
    return 0;
}

void TApplication::Terminate()
{
    m_terminated = true;
    // exit() rather than quit(): quit() first asks every window to close, and a form that hides
    // instead of closing would cancel it. Without a running loop this does nothing.
    QCoreApplication::exit(0);
}

void TApplication::Minimize()
{
    if (!m_mainForm || IsMinimized())
        return;
    m_mainForm->Minimize();
}

void TApplication::Restore()
{
    if (!IsMinimized())
        return;
    m_mainForm->showNormal();
    m_mainForm->raise();
    m_mainForm->activateWindow();
}

bool TApplication::IsMinimized() const
{
    return m_mainForm && m_mainForm->isMinimized();
}

void TApplication::ShowException(const std::exception& error)
{
    MessageBoxRequest request;
    request.caption = Title();
    request.text = std::string(error.what()) + ".";
    request.icon = MessageIcon::Error;
    request.buttons = {MessageButton::OK};
    request.defaultButton = MessageButton::OK;
    request.escapeButton = MessageButton::OK;
    dialogs().messageBox(request);
}

void TApplication::HandleException()
{
    ReportException(std::current_exception());
}

void TApplication::ReportException(const std::exception_ptr& error)
{
    // Nothing to report (HandleException called outside a catch block).
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& escaped) {
        ShowException(escaped);
    } catch (...) {
        ShowException(std::runtime_error("An unknown error occurred"));
    }
}

} // namespace quelton
