// Shared set-up of the main window's suites: a fresh program folder and application object per
// test, scripted dialogs, the files the clock reads, and the window started as the program does.
#pragma once

#include "app/ProgramState.h"
#include "app/mytime1.h"
#include "app/sfontdlg.h"
#include "core/FontDescription.h"
#include "core/FontRecord.h"
#include "platform/application/Application.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace quelton::testing {

// The font the ready font file holds.
inline const FontDescription ReadyFont{"DejaVu Sans", 12, FontStyle::Italic, 0x00204080};

class Form1Fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = m_folder.withSeparator();
        NewApplication();
    }

    void TearDown() override { m_application.reset(); }

    // A new run of the program in the same folder: nothing survives but the files.
    void NewApplication()
    {
        m_application.reset();
        ResetProgramState();
        m_application = std::make_unique<TApplication>();
        Application->SetExeName(Dir + "quelton");
    }

    // Creates the main window as the entry point does (design, start-up, shown) and lets the
    // window system's events of its showing arrive, as the message loop would.
    TForm1& Start()
    {
        Application->CreateForm(Form1);
        QApplication::processEvents();
        return *Form1;
    }

    void WriteFile(const std::string& name, const std::string& bytes) const
    {
        writeBytes(m_folder / name, bytes);
    }

    std::string ReadFile(const std::string& name) const { return readBytes(m_folder / name); }

    void WriteFontFile(const FontDescription& font) const
    {
        FontFileRecord record;
        record.fillFrom(font);
        const auto& bytes = record.bytes();
        WriteFile("font.#", std::string(bytes.begin(), bytes.end()));
    }

    // The stored font size of the font file (bytes 32 and 33, little-endian).
    int StoredFontSize() const
    {
        const std::string bytes = ReadFile("font.#");
        if (bytes.size() < 40)
            return -1;
        return static_cast<unsigned char>(bytes[32]) | static_cast<unsigned char>(bytes[33]) << 8;
    }

    // A font file, a sound file and an alarm.ini naming it: the start-up asks nothing.
    void WriteReadyFiles(const std::string& reminderLine = "Switch off stove ") const
    {
        WriteFontFile(ReadyFont);
        WriteFile("alarm.wav", "RIFF");
        WriteFile("alarm.ini", Dir + "alarm.wav\r\n" + reminderLine + "\r\n~\r\n");
    }

    // Everyone may enter the folder, so an unprivileged child can run the program in it.
    void OpenFolderToEveryone() const { ASSERT_EQ(::chmod(Dir.c_str(), 0777), 0); }

    template <class T>
    T* Find(const char* name) const
    {
        T* found = Form1 ? Form1->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Text of the recorded message boxes, each as "caption|text".
    std::vector<std::string> ShownMessages() const
    {
        std::vector<std::string> shown;
        for (const MessageBoxRequest& request : Dialogs.messages())
            shown.push_back(request.caption + "|" + request.text);
        return shown;
    }

    ScriptedDialogs Dialogs;
    std::string Dir; // the program's folder, with its trailing separator

private:
    TemporaryFolder m_folder{"quelton-form"};
    std::unique_ptr<TApplication> m_application;
};

// The sound-file message for the given path, as "caption|text".
inline std::string SoundFileMessage(const std::string& path)
{
    return "Information|There is a problem with the file " + path +
           ". Please select a sound file from the FILE/ALARM SOUND menu item.";
}

// A left (or other) click as the window system delivers it: press and release at the point.
inline void Click(QWidget* widget, const QPoint& point, Qt::MouseButton button = Qt::LeftButton)
{
    const QPointF local(point);
    const QPointF global(widget->mapToGlobal(point));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace quelton::testing
