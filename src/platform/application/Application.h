// The application object: title, forms it owns, minimise/restore/terminate, and the default
// exception report that every escaped error ends in.
#pragma once

#include "platform/base/ErrorBoundary.h"

#include <QIcon>
#include <QObject>

#include <exception>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace quelton {

class TForm;

// What the program hands the platform at start-up: the things that belong to the program.
struct StartupFacts {
    QIcon windowIcon;           // every window's icon; none when null
    std::string designFontName; // the font the design was drawn in, mapped when not installed
};

class TApplication : public QObject {
    Q_OBJECT
public:
    // Needs a QApplication to exist already. Sets the global Application and, for its lifetime,
    // makes its default exception report the one every escaped error ends in.
    TApplication();
    ~TApplication() override; // frees the owned forms, newest first

    // The executable's file name without its folder, cut at its first period, with every
    // character after the first in lower case ("QUELTON.EXE" -> "Quelton").
    static std::string TitleFromExeName(const std::string& exeName);

    // Platform start-up: reads the system's time settings into the core, sets up the style and
    // fonts, and gives every window the program's icon.
    void Initialize(const StartupFacts& facts);

    // Creates a form owned by the application: constructs it, stores it in `ref`, then builds
    // its design and runs its OnCreate (TForm::Construct). The first form becomes the main form.
    template <class Form>
    void CreateForm(Form*& ref)
    {
        auto form = std::make_unique<Form>();
        ref = form.get();
        adoptForm(std::move(form));
        ref->Construct();
    }

    // Runs the message loop until Terminate; the program's exit code is then 0.
    int Run();
    // Requests the end of the message loop with exit code 0.
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // Minimises the whole application (its main window hides, bounds kept) until Restore or the
    // user brings it back; nothing when already minimised.
    void Minimize();
    // When minimised: shows the main window again where it was and makes it active.
    // Otherwise nothing (a covered window stays covered).
    void Restore();
    bool IsMinimized() const;

    // Full path of the running executable. Tests point it elsewhere with SetExeName.
    std::string ExeName() const { return m_exeName; }
    void SetExeName(const std::string& exeName) { m_exeName = exeName; }
    std::string Title() const { return TitleFromExeName(m_exeName); }

    TForm* MainForm() const { return m_mainForm; }

    // The default exception report: a modal box with the title as caption, the message
    // followed by ".", the stop icon and one "OK".
    void ShowException(const std::exception& error);
    // Reports the exception currently being handled (call from inside a catch block).
    void HandleException();
    // Reports the given exception: its message when it is a std::exception, else a generic text.
    void ReportException(const std::exception_ptr& error);

private:
    void adoptForm(std::unique_ptr<TForm> form);

    std::string m_exeName;
    std::vector<std::unique_ptr<TForm>> m_forms;
    TForm* m_mainForm = nullptr;
    bool m_terminated = false;
    ScopedExceptionReporter m_reporter{[this](const std::exception_ptr& error) { ReportException(error); }};
};

// The one application object of the program; null before it exists.
extern TApplication* Application;

} // namespace quelton
