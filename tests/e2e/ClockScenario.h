// The fixture of the end-to-end scenarios: the built clock copied into a fresh folder and
// started on a private desktop at a chosen wall-clock time, then used only as a person would:
// windows found by their captions, texts read from the accessibility bus, clicks and keys
// through xdotool, bounds from the X server, files read back from the folder.
#pragma once

#include "e2e/AccessibleDesktop.h"
#include "e2e/DesktopSession.h"
#include "e2e/Waiting.h"
#include "support/ChildProcess.h"
#include "x11/XProbe.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <chrono>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quelton::testing {

// The window's bounds whenever its size has changed: its place, 200 wide, the design's height.
inline const QRect LockedBounds(255, 140, 200, 193);

// One 40-byte font record as the font file holds it: the name's length and characters (the
// rest of its 32 bytes zero), the size in points, the style bits, a reserved zero byte and the
// colour, little-endian.
std::string FontRecordBytes(const std::string& name, int size, int style, std::uint32_t colour);
// The colour value of the system's window-text colour.
constexpr std::uint32_t WindowTextColour = 0x80000008;

// A message box as the person sees it.
struct ShownMessage {
    std::string caption;
    std::string text;
    std::vector<std::string> buttons;
};

class ClockScenario : public ::testing::Test {
protected:
    void TearDown() override;

    // The desktop, then the program's folder with the built program, its help and about pages
    // and, when asked, the default sound beside it.
    void StartDesktop(DesktopSession::Options options = {});
    void InstallProgram(bool withDefaultSound);

    // The program's folder, and its files.
    std::filesystem::path AppFolder() const { return Desktop->folder() / "app"; }
    // The folder as the program composes its file names, with the trailing separator.
    std::string AppDir() const { return AppFolder().string() + "/"; }
    void WriteAppFile(const std::string& name, const std::string& bytes) const;
    // Settings of an earlier run (the default sound, a reminder and DejaVu Sans 20 pt), so that
    // no question comes before the window.
    void WriteSettingsOfAnEarlierRun() const;
    // A desktop with the program installed and those settings, the program started on the fake
    // clock at `moment` and its main window shown.
    void StartClockFromAnEarlierRun(const std::string& moment);
    std::string ReadAppFile(const std::string& name) const;

    // Starts the program from its folder with the wall clock at that moment
    // ("2026-12-18 14:58:50"), running on from there.
    void StartProgram(const std::string& wallClock);
    // Moves the running program's wall clock on to that moment, once it is armed for a time
    // still ahead, so that the scenario does not wait out real seconds it is not about; returns
    // once the clock shows it. A moment not ahead of the clock leaves it as it is.
    void MoveClockTo(const std::string& wallClock);
    // Starts the program as a desktop's launcher does: the command of the entry's Exec line,
    // from the desktop's folder, with the wall clock at that moment.
    void StartProgramFromEntry(const std::filesystem::path& entry, const std::string& wallClock);
    // Starts one more run of the program from its folder into `process`, as StartProgram does.
    void StartAnotherRun(ChildProcess& process, const std::string& wallClock, const std::string& log);
    // File > Exit, and the program ends by itself.
    void ExitProgram();

    // Waits for a message box of the program with this caption and reads it.
    ShownMessage WaitForMessage(const std::string& caption,
                                std::chrono::milliseconds timeout = StepTimeout);
    // Answers the message box with this caption by clicking the button, once it shows.
    void Answer(const std::string& caption, const std::string& button);
    // Every window of the program that shows, by caption: none other than the main window.
    std::vector<std::string> ShowingCaptions();

    // The main window once it shows: its controls, and its X window.
    AccessibleWindow WaitForMainWindow();
    AccessibleWindow MainWindowNow();
    std::uint32_t MainXWindow();
    // The main window's controls once they satisfy the condition; fails the test otherwise.
    AccessibleWindow WaitForMainWindowWhere(const std::function<bool(const AccessibleWindow&)>& condition,
                                            const std::string& expectation);
    // Waits until the clock's time has changed twice, shown or minimised: the program's event
    // loop has then run for a second and more, through everything it had to do before.
    void WaitForTwoTicks();
    // The time label of the main window, the label that reads as a time.
    static std::optional<AccessibleNode> TimeLabel(const AccessibleWindow& window);

    // A dialog of the program once it shows with this caption; and until it has gone.
    AccessibleWindow WaitForWindow(const std::string& caption);
    void WaitUntilGone(const std::string& caption);

    // The alarm message dialog (the second window captioned "Quelton") once it shows; and
    // until it has gone.
    AccessibleWindow WaitForMessageDialog();
    void WaitUntilMessageDialogGone();

    // A person's actions.
    void Click(const AccessibleNode& control);
    void Click(QPoint screenPoint);
    void Key(const std::string& keys);
    // The key pressed this many times, as quickly as a held key repeats.
    void KeyRepeated(const std::string& key, int times);
    void Type(const std::string& text);
    void Drag(QPoint from, QPoint to);
    // Opens the menu of the main window's menu bar and chooses the item.
    void ChooseFromMenu(const std::string& menu, const std::string& item);
    // Opens the menu of the main window's menu bar.
    void OpenMenu(const std::string& menu);
    // Chooses the item of the popup menu that shows.
    void ChooseFromPopup(const std::string& item);
    // The item of the popup menu that shows, once it has its place on the screen.
    AccessibleNode WaitForPopupItem(const std::string& item);

    // The height in pixels of the text's ink in the rectangle on the screen now: the first
    // block of rows that differ clearly from the background.
    int InkHeight(const QRect& screenRect);

    std::string Describe();

    // What a scenario changes in the program's environment, after the desktop's own: variables
    // set (replacing the desktop's), names removed, and the platform plugin (xcb unless said;
    // empty: none named, the program chooses).
    std::vector<std::string> ProgramEnvironment;
    std::vector<std::string> ProgramUnset;
    // Libraries preloaded into the program after libfaketime (full paths).
    std::vector<std::string> ProgramPreload;
    std::string ProgramPlatform = "xcb";

    std::unique_ptr<DesktopSession> Desktop;
    std::unique_ptr<XProbe> Probe;
    std::unique_ptr<AccessibleDesktop> Screen;
    ChildProcess Program;

private:
    void StartProgramWith(const std::vector<std::string>& args, const std::string& workingDirectory,
                          const std::string& wallClock);
    ChildOptions ProgramOptions(const std::vector<std::string>& args, const std::string& workingDirectory,
                                const std::string& wallClock, const std::filesystem::path& clockFile) const;
    // The labels of the program's main windows that read as a time, together.
    std::string ClockTexts();
    // The file libfaketime reads the program's wall clock from, and where that clock stood when
    // it was last set (seconds of the day's date, taken as UTC) and when on the steady clock.
    std::filesystem::path m_clockFile;
    std::time_t m_clockSetTo = 0;
    std::chrono::steady_clock::time_point m_clockSetAt;
    void RunXdotool(const std::vector<std::string>& arguments);
    std::uint32_t m_mainWindow = 0;
};

} // namespace quelton::testing
