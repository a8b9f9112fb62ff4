// The person's side of the scenarios. A step that cannot be carried out (a window that never
// shows, a button that is not there) ends the scenario with what the screen showed instead.
#include "e2e/ClockScenario.h"

#include "e2e/DesktopEntry.h"
#include "e2e/Waiting.h"

#include <QColor>

#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace quelton::testing {

namespace {

// "2026-12-18 14:58:50" as seconds, the date and time taken as UTC: only differences count.
std::time_t WallClockSeconds(const std::string& wallClock)
{
    // Zeroed because get_time fills just the fields its format names; the rest would otherwise
    // hold garbage when timegm reads them.
    std::tm moment{};
    std::istringstream text(wallClock);
    text >> std::get_time(&moment, "%Y-%m-%d %H:%M:%S");
    if (text.fail())
        throw std::invalid_argument("not a wall clock moment: " + wallClock);
    // No time zone or summer time enters the sum, so 14:58:50 and 15:00:00 of one day lie exactly
    // 70 seconds apart on every machine.
    return ::timegm(&moment);
}

// libfaketime's file for a clock that starts at the moment; a new moment in it starts the
// clock again from there. Replaced whole, so that the program never reads half of it.
void WriteClockFile(const std::filesystem::path& file, const std::string& wallClock)
{
    // The new file stands beside the old one, so the rename stays within one file system and swaps
    // the two in a single step.
    const std::filesystem::path written = file.string() + ".new";
    // The "@" makes libfaketime treat the moment as a start that runs on; without it the program's
    // clock would stand still there.
    writeBytes(written, "@" + wallClock + "\n");
    std::filesystem::rename(written, file);
}

const char* const Application = "quelton";
// The main window and the alarm message dialog share this caption, so a search by it has to be
// narrowed further: a menu bar marks the main window, the prompt label below marks the dialog.
const char* const MainCaption = "Quelton";
const char* const MessageDialogPrompt = "Enter alarm text.  Eg. \"Switch off stove\"";

// Throws instead of using a fatal gtest assertion, which can only leave a void function: the
// helpers here return values, and some fail from inside a polling lambda. GoogleTest reports the
// exception as the test's failure.
[[noreturn]] void Fail(const std::string& what)
{
    throw std::runtime_error(what);
}

// Looks at every node, showing or not, so a window can be recognised by its menu bar even while
// that bar is not on the screen.
bool hasRole(const AccessibleWindow& window, const std::string& role)
{
    for (const AccessibleNode& node : window.nodes()) {
        if (node.role == role)
            return true;
    }
    return false;
}

bool isMessageDialog(const AccessibleWindow& window)
{
    return window.showing("label", MessageDialogPrompt).has_value();
}

QPoint centre(const QRect& r)
{
    return QPoint(r.x() + r.width() / 2, r.y() + r.height() / 2);
}

} // namespace

std::string FontRecordBytes(const std::string& name, int size, int style, std::uint32_t colour)
{
    // Starting from 40 zero bytes pads the name and leaves byte 35 at zero. The name may have at
    // most 31 characters, since bytes 1 to 31 hold it and the size begins at byte 32; "DejaVu
    // Sans" puts 11 in byte 0 and fills bytes 1 to 11.
    std::string record(40, '\0');
    record[0] = static_cast<char>(name.size());
    record.replace(1, name.size(), name);
    // Low byte first: a size of 20 is written as 20, 0 and a size of 300 as 44, 1.
    record[32] = static_cast<char>(size & 0xff);
    record[33] = static_cast<char>((size >> 8) & 0xff);
    record[34] = static_cast<char>(style);
    // The lowest byte goes first here too, so WindowTextColour, 0x80000008, becomes 08 00 00 80 in
    // bytes 36 to 39.
    for (int i = 0; i < 4; ++i)
        record[36 + i] = static_cast<char>((colour >> (8 * i)) & 0xff);
    return record;
}

void ClockScenario::TearDown()
{
    const bool failed = HasFailure();
    // The program is stopped before its log is read, so that the log printed below is complete,
    // and while the desktop it runs on still exists.
    Program.stop();
    // Desktop is null when the scenario failed before StartDesktop, and then there is no folder to
    // read a log from.
    if (failed && Desktop) {
        std::cerr << "--- quelton.log:\n" << readBytes(Desktop->folder() / "quelton.log");
        std::cerr << Desktop->logs();
    }
    // The two readers of the desktop go before the desktop itself, so that neither outlives the
    // display and bus it is connected to.
    Screen.reset();
    Probe.reset();
    Desktop.reset();
}

void ClockScenario::StartDesktop(DesktopSession::Options options)
{
    // Stored before it is started, so that when the start fails TearDown still finds the desktop
    // and prints its logs.
    Desktop = std::make_unique<DesktopSession>();
    if (const std::string error = Desktop->start(options); !error.empty())
        Fail(error);
    // The test reads the screen of its own desktop only.
    ::setenv("DISPLAY", Desktop->display().c_str(), 1);
    // Each entry is split at its first "=", so a value may contain more of them: "A=b=c" sets A to
    // "b=c".
    for (const std::string& variable : Desktop->environment()) {
        const auto equals = variable.find('=');
        ::setenv(variable.substr(0, equals).c_str(), variable.substr(equals + 1).c_str(), 1);
    }
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    // The probe and the reader below are made after the variables are set, because neither is told
    // which display or bus to use.
    Probe = std::make_unique<XProbe>();
    if (!Probe->connected())
        Fail("cannot connect to " + Desktop->display());
    Screen = std::make_unique<AccessibleDesktop>();
}

// Needs StartDesktop first, which makes the folder that the program's own folder is created in. It
// works once for each desktop: copy_file throws when the target is already there.
void ClockScenario::InstallProgram(bool withDefaultSound)
{
    namespace fs = std::filesystem;
    const fs::path built = QUELTON_BIN_DIR;
    fs::create_directory(AppFolder());
    fs::copy_file(built / "quelton", AppFolder() / "quelton");
    for (const auto& entry : fs::directory_iterator(built)) {
        const std::string name = entry.path().filename().string();
        // Takes "about.txt" and each text file whose name begins with "help"; other text files in
        // the build folder stay behind.
        const bool page = entry.path().extension() == ".txt" &&
                          (name.rfind("help", 0) == 0 || name == "about.txt");
        if (page)
            fs::copy_file(entry.path(), AppFolder() / name);
    }
    if (withDefaultSound)
        fs::copy_file(built / "alarm.wav", AppFolder() / "alarm.wav");
    // The test creates these files, but ProgramOptions runs the program as the desktop's user, so
    // the files and then the folder are handed over to that user. This has to follow the copying,
    // since it covers what is in the folder at this moment.
    for (const auto& entry : fs::directory_iterator(AppFolder()))
        Desktop->giveToUser(entry.path());
    Desktop->giveToUser(AppFolder());
}

void ClockScenario::WriteAppFile(const std::string& name, const std::string& bytes) const
{
    writeBytes(AppFolder() / name, bytes);
    // Handed over after each write, because InstallProgram's handover covers just the files that
    // were there then.
    Desktop->giveToUser(AppFolder() / name);
}

void ClockScenario::WriteSettingsOfAnEarlierRun() const
{
    // Three lines with CR LF ends: the sound's full path, the reminder with its trailing space,
    // and a line holding a tilde.
    WriteAppFile("alarm.ini", AppDir() + "alarm.wav\r\nSwitch off stove \r\n~\r\n");
    WriteAppFile("font.#", FontRecordBytes("DejaVu Sans", 20, 0, WindowTextColour));
}

void ClockScenario::StartClockFromAnEarlierRun(const std::string& moment)
{
    // The order matters: the desktop provides the folder, the installation makes the program's
    // folder in it, and the settings must lie there before the program starts, or it would begin
    // with a question instead of its window.
    StartDesktop();
    InstallProgram(true);
    WriteSettingsOfAnEarlierRun();
    StartProgram(moment);
    WaitForMainWindow();
}

std::string ClockScenario::ReadAppFile(const std::string& name) const
{
    return readBytes(AppFolder() / name);
}

void ClockScenario::StartProgram(const std::string& wallClock)
{
    StartProgramWith({(AppFolder() / "quelton").string()}, AppFolder().string(), wallClock);
}

void ClockScenario::StartProgramFromEntry(const std::filesystem::path& entry,
                                          const std::string& wallClock)
{
    // The arguments come from the entry alone; the program's folder is not added, so an entry that
    // names a wrong path makes the start fail here as it would for a person.
    const std::vector<std::string> command = ExecArguments(readBytes(entry));
    if (command.empty())
        Fail("no Exec line in " + entry.string());
    StartProgramWith(command, Desktop->folder().string(), wallClock);
}

void ClockScenario::StartProgramWith(const std::vector<std::string>& args,
                                     const std::string& workingDirectory,
                                     const std::string& wallClock)
{
    // Forgets the X window of an earlier run, so that MainXWindow searches again for the new
    // process.
    m_mainWindow = 0;
    m_clockFile = Desktop->folder() / "clock.faketime";
    // This pair, the moment set and the steady time it was set at, is what MoveClockTo works out
    // the program's present time from. A malformed moment throws here, before anything is started.
    m_clockSetTo = WallClockSeconds(wallClock);
    m_clockSetAt = std::chrono::steady_clock::now();
    // ProgramOptions also writes the clock file, so the file exists by the time the program and
    // libfaketime start.
    if (const std::string error = Program.start(ProgramOptions(args, workingDirectory, wallClock, m_clockFile));
        !error.empty())
        Fail(error);
}

void ClockScenario::MoveClockTo(const std::string& wallClock)
{
    const std::time_t target = WallClockSeconds(wallClock);
    // The program's clock is not asked for its time; it is reckoned as the last moment set plus
    // the whole real seconds passed since.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_clockSetAt);
    // The extra second covers the fraction cut off above. With the clock set to 14:58:50 and 5.4
    // seconds gone, the reckoning is 14:58:55, so a target of 14:58:56 leaves the clock alone and
    // 14:58:57 moves it. This keeps the clock from being turned back.
    if (target <= m_clockSetTo + elapsed.count() + 1)
        return;
    WriteClockFile(m_clockFile, wallClock);
    m_clockSetTo = target;
    m_clockSetAt = std::chrono::steady_clock::now();
    // The clock reads the file at most a second late, and shows the moment at its next tick.
    const std::string shown = wallClock.substr(wallClock.find(' ') + 1, 7);
    // The last digit of the seconds is left out, because the clock runs on while it is polled: for
    // 15:00:00 the text looked for is "15:00:0", which each time up to 15:00:09 satisfies.
    if (!waitUntil(StepTimeout, [&] { return ClockTexts().find(shown) != std::string::npos; }))
        Fail("the clock was not moved to " + wallClock + "; it shows " + ClockTexts());
}

void ClockScenario::StartAnotherRun(ChildProcess& process, const std::string& wallClock,
                                    const std::string& log)
{
    // The extra run gets a clock file named after its log, so MoveClockTo, which writes
    // m_clockFile, leaves this run's clock alone.
    ChildOptions options = ProgramOptions({(AppFolder() / "quelton").string()}, AppFolder().string(), wallClock,
                                          Desktop->folder() / (log + ".faketime"));
    // Replaces the shared "quelton.log" that ProgramOptions fills in, so that the two runs do not
    // mix their output.
    options.log = (Desktop->folder() / log).string();
    if (const std::string error = process.start(options); !error.empty())
        Fail(error);
}

// Builds the environment in layers: the desktop's variables, then those the scenarios rely on,
// then the scenario's own changes, which come last so that they win. It also writes the clock
// file, so it belongs right before a start.
ChildOptions ClockScenario::ProgramOptions(const std::vector<std::string>& args,
                                           const std::string& workingDirectory,
                                           const std::string& wallClock,
                                           const std::filesystem::path& clockFile) const
{
    ChildOptions program;
    program.args = args;
    program.workingDirectory = workingDirectory;
    program.environment = Desktop->environment();
    // Qt reads its widgets out to the accessibility bus; the clock speaks the C locale's 24-hour
    // time style whatever the machine's; libfaketime moves the wall clock only, so that timers
    // and waits keep running on the real monotonic clock.
    for (const char* variable :
         {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1", "QT_ACCESSIBILITY=1",
          "LC_ALL=C.UTF-8", "FAKETIME_DONT_FAKE_MONOTONIC=1"})
        program.environment.emplace_back(variable);
    // The loader splits this list at spaces, so no library path in it may contain one. libfaketime
    // comes first, ahead of the scenario's own libraries.
    std::string preload = "LD_PRELOAD=" QUELTON_FAKETIME_LIBRARY;
    for (const std::string& library : ProgramPreload)
        preload += " " + library;
    program.environment.push_back(preload);
    // The clock runs on from that moment; read from a file, so that the scenario can move it.
    WriteClockFile(clockFile, wallClock);
    program.environment.push_back("FAKETIME_TIMESTAMP_FILE=" + clockFile.string());
    // Makes libfaketime look at the file again after one second instead of its default ten;
    // MoveClockTo counts on the change being picked up soon.
    program.environment.emplace_back("FAKETIME_CACHE_DURATION=1");
    program.unset = Desktop->unsetVariables();
    // With no platform named, the variable is removed as well, so that a value inherited from the
    // test's own environment does not decide for the program.
    if (!ProgramPlatform.empty())
        program.environment.push_back("QT_QPA_PLATFORM=" + ProgramPlatform);
    else
        program.unset.emplace_back("QT_QPA_PLATFORM");
    // Takes a name out of both lists, so that no variable is set and unset at once or set twice.
    const auto drop = [&](const std::string& name) {
        std::erase_if(program.environment, [&](const std::string& variable) {
            // The "=" is part of the comparison so that whole names match: dropping LANG leaves
            // LANGUAGE=en in place.
            return variable.compare(0, name.size() + 1, name + "=") == 0;
        });
        std::erase(program.unset, name);
    };
    // A name given twice keeps its last value. An entry replaces the whole variable, so an
    // LD_PRELOAD here would also take away libfaketime; ProgramPreload is the way to add a
    // library.
    for (const std::string& variable : ProgramEnvironment) {
        drop(variable.substr(0, variable.find('=')));
        program.environment.push_back(variable);
    }
    // Runs after the settings above, so a name that is both set and removed by the scenario ends
    // up removed.
    for (const std::string& name : ProgramUnset) {
        drop(name);
        program.unset.push_back(name);
    }
    program.user = Desktop->user();
    program.log = (Desktop->folder() / "quelton.log").string();
    return program;
}

void ClockScenario::ExitProgram()
{
    ChooseFromMenu("File", "Exit");
    if (!Program.waitForExit(StepTimeout))
        Fail("the program did not end after File > Exit");
    const std::optional<int> status = Program.exitStatus();
    // Three cases fail: no status is known, a signal ended the program, or it returned a code
    // other than 0.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        Fail("the program did not end normally after File > Exit");
}

ShownMessage ClockScenario::WaitForMessage(const std::string& caption,
                                           std::chrono::milliseconds timeout)
{
    ShownMessage shown;
    const bool appeared = waitUntil(
        timeout,
        [&] {
            // Checked at every poll, so that a crash is reported at once and as such, not as a
            // missing message after the full timeout.
            if (!Program.running())
                Fail("the program ended while a message \"" + caption + "\" was awaited");
            for (const AccessibleWindow& window : Screen->windows(Application, caption)) {
                // Message boxes may be captioned "Quelton" too, so the main window and the alarm
                // message dialog have to be passed over.
                if (hasRole(window, "menu bar") || isMessageDialog(window))
                    continue;
                // Begun afresh for each window, so that texts and buttons of one looked at earlier
                // do not mix into the result.
                shown = ShownMessage{caption, {}, {}};
                for (const AccessibleNode& node : window.nodes()) {
                    if (!node.showing)
                        continue;
                    // The first showing label with a name is taken as the message's text; later
                    // labels are ignored.
                    if (node.role == "label" && !node.name.empty() && shown.text.empty())
                        shown.text = node.name;
                    if (node.role == "push button")
                        shown.buttons.push_back(node.name);
                }
                // A window without buttons does not count as a message yet: it may still be
                // filling in, and the next poll reads it again.
                if (!shown.buttons.empty())
                    return true;
            }
            return false;
        },
        Probe.get());
    if (!appeared)
        Fail("no message \"" + caption + "\" appeared; " + Describe());
    return shown;
}

void ClockScenario::Answer(const std::string& caption, const std::string& button)
{
    // Serves both to find the button and to see that it has gone. It goes by caption and button
    // name, not by window, so a second message alike in both counts as the same one.
    const auto findButton = [&]() -> std::optional<AccessibleNode> {
        for (const AccessibleWindow& window : Screen->windows(Application, caption)) {
            if (const auto control = window.showing("push button", button))
                return control;
        }
        return std::nullopt;
    };
    std::optional<AccessibleNode> control;
    if (!waitUntil(StepTimeout, [&] { return (control = findButton()).has_value(); }, Probe.get()))
        Fail("no message \"" + caption + "\" with a button \"" + button + "\"; " + Describe());
    // A message that the window manager places after the accessibility bus first shows it can
    // take a click at its old place; the button is then clicked again where it now stands.
    const auto deadline = std::chrono::steady_clock::now() + StepTimeout;
    constexpr std::chrono::milliseconds ClickAgainAfter{2000};
    while (control) {
        Click(*control);
        // Each poll stores what it finds in control. When the wait runs out, control therefore
        // holds the button's latest place, and the next round clicks there.
        if (waitUntil(ClickAgainAfter, [&] { return !(control = findButton()); }, Probe.get()))
            return;
        // Tested after a click and its wait, so the button is clicked at least once; the deadline
        // bounds the repeats, not the first try.
        if (std::chrono::steady_clock::now() >= deadline)
            Fail("the message \"" + caption + "\" stayed after \"" + button + "\"");
    }
}

std::vector<std::string> ClockScenario::ShowingCaptions()
{
    return Screen->windowCaptions(Application);
}

// Looks once, without waiting, and returns an empty window when there is none; callers have to ask
// exists() first.
AccessibleWindow ClockScenario::MainWindowNow()
{
    for (AccessibleWindow& window : Screen->windows(Application, MainCaption)) {
        if (hasRole(window, "menu bar"))
            return window;
    }
    return AccessibleWindow();
}

AccessibleWindow ClockScenario::WaitForMainWindow()
{
    return WaitForMainWindowWhere([](const AccessibleWindow&) { return true; },
                                  "the main window shows");
}

AccessibleWindow ClockScenario::WaitForMainWindowWhere(
    const std::function<bool(const AccessibleWindow&)>& condition, const std::string& expectation)
{
    AccessibleWindow window;
    const bool shown = waitUntil(
        StepTimeout,
        [&] {
            if (!Program.running())
                Fail("the program ended while waiting until " + expectation);
            // Read anew at each poll, since the condition is about the controls as they are now.
            // The condition is called just for a window that exists, and the window returned is
            // the one that met it.
            window = MainWindowNow();
            return window.exists() && condition(window);
        },
        Probe.get());
    if (!shown)
        Fail("not seen: " + expectation + "; " + Describe());
    return window;
}

std::uint32_t ClockScenario::MainXWindow()
{
    // Once found, the window is kept until the next StartProgramWith, so later calls stay with it
    // even when the alarm message dialog has joined the list.
    if (m_mainWindow != 0)
        return m_mainWindow;
    // The main window is the program's first window with the caption; the alarm message
    // dialog, captioned alike, gets its window only when first shown.
    const bool found = waitUntil(
        StepTimeout,
        [&] {
            for (const std::uint32_t window : Probe->managedWindows()) {
                // The process is compared as well as the caption, because a run begun by
                // StartAnotherRun may have a window captioned the same.
                if (Probe->processId(window) == static_cast<std::uint32_t>(Program.pid()) &&
                    Probe->caption(window) == MainCaption) {
                    m_mainWindow = window;
                    return true;
                }
            }
            return false;
        },
        Probe.get());
    if (!found)
        Fail("the window manager manages no window \"Quelton\" of the program");
    return m_mainWindow;
}

namespace {

// Used with regex_match, so the whole label must have this shape: "15:00:00" and "9:05:00 PM"
// match, "at 15:00:00" does not. The shape alone is checked, not the range of the numbers.
const std::regex TimeText("[0-9]{1,2}:[0-9]{2}:[0-9]{2}( ?[AP]M)?");

} // namespace

std::optional<AccessibleNode> ClockScenario::TimeLabel(const AccessibleWindow& window)
{
    // Returns the first match in the window's order; when the alarm's time shows ahead of the
    // clock's, that is the one returned.
    for (const AccessibleNode& node : window.nodes()) {
        if (node.showing && node.role == "label" && std::regex_match(node.name, TimeText))
            return node;
    }
    return std::nullopt;
}

std::string ClockScenario::ClockTexts()
{
    // Every label that reads as a time, together: the alarm's time may stand before the clock's.
    std::string times;
    // Goes through allWindows and does not ask whether a label is showing, so that the time can
    // still be read while the window is minimised. Each text is followed by a space, and the
    // result is empty when there is no time to read.
    for (const AccessibleWindow& window : Screen->allWindows(Application)) {
        if (!hasRole(window, "menu bar"))
            continue;
        for (const AccessibleNode& node : window.nodes()) {
            if (node.role == "label" && std::regex_match(node.name, TimeText))
                times += node.name + " ";
        }
    }
    return times;
}

// Two changes are needed because the first may come a moment after the call; just the stretch from
// the first to the second covers a whole tick. Polls that see the same text count nothing.
void ClockScenario::WaitForTwoTicks()
{
    std::string last = ClockTexts();
    int changes = 0;
    const bool ticked = waitUntil(StepTimeout, [&] {
        const std::string now = ClockTexts();
        if (now != last) {
            ++changes;
            last = now;
        }
        return changes >= 2;
    });
    if (!ticked)
        Fail("the clock does not run; " + Describe());
}

AccessibleWindow ClockScenario::WaitForWindow(const std::string& caption)
{
    AccessibleWindow found;
    const bool shown = waitUntil(
        StepTimeout,
        [&] {
            const std::vector<AccessibleWindow> windows = Screen->windows(Application, caption);
            if (windows.empty())
                return false;
            // When several windows carry the caption, the last one in the list is taken.
            found = windows.back();
            return true;
        },
        Probe.get());
    if (!shown)
        Fail("no window \"" + caption + "\" showed; " + Describe());
    return found;
}

void ClockScenario::WaitUntilGone(const std::string& caption)
{
    // Succeeds at once when no such window has shown yet, so a scenario should have seen the
    // window before it waits for it to go.
    if (!waitUntil(StepTimeout, [&] { return Screen->windows(Application, caption).empty(); },
                   Probe.get()))
        Fail("the window \"" + caption + "\" did not close; " + Describe());
}

AccessibleWindow ClockScenario::WaitForMessageDialog()
{
    AccessibleWindow dialog;
    const bool shown = waitUntil(
        StepTimeout,
        [&] {
            for (AccessibleWindow& window : Screen->windows(Application, MainCaption)) {
                if (isMessageDialog(window)) {
                    dialog = window;
                    return true;
                }
            }
            return false;
        },
        Probe.get());
    if (!shown)
        Fail("the alarm message dialog did not show; " + Describe());
    return dialog;
}

void ClockScenario::WaitUntilMessageDialogGone()
{
    const bool gone = waitUntil(
        StepTimeout,
        [&] {
            // WaitUntilGone would not do here: the main window has the same caption and stays, so
            // each window is checked for the prompt label instead.
            for (const AccessibleWindow& window : Screen->windows(Application, MainCaption)) {
                if (isMessageDialog(window))
                    return false;
            }
            return true;
        },
        Probe.get());
    if (!gone)
        Fail("the alarm message dialog stayed; " + Describe());
}

void ClockScenario::Click(const AccessibleNode& control)
{
    // Without this check the centre of an empty rectangle would be clicked, which is some
    // unrelated point of the screen.
    if (control.extents.isEmpty())
        Fail("\"" + control.name + "\" has no place on the screen");
    Click(centre(control.extents));
}

void ClockScenario::Click(QPoint screenPoint)
{
    // One xdotool run does both, and --sync holds the click back until the pointer has arrived.
    RunXdotool({"mousemove", "--sync", std::to_string(screenPoint.x()),
                std::to_string(screenPoint.y()), "click", "1"});
}

void ClockScenario::Key(const std::string& keys)
{
    RunXdotool({"key", "--clearmodifiers", keys});
}

void ClockScenario::KeyRepeated(const std::string& key, int times)
{
    // The 20 milliseconds between presses add up: 50 presses take about a second, and the whole
    // run has to end within StepTimeout, or RunXdotool fails.
    RunXdotool({"key", "--clearmodifiers", "--repeat", std::to_string(times), "--delay", "20", key});
}

void ClockScenario::Type(const std::string& text)
{
    RunXdotool({"type", "--clearmodifiers", "--delay", "30", text});
}

void ClockScenario::Drag(QPoint from, QPoint to)
{
    // The button stays down between the separate xdotool runs, because the X server holds its
    // state, until the mouseup at the end.
    RunXdotool({"mousemove", "--sync", std::to_string(from.x()), std::to_string(from.y()),
                "mousedown", "1"});
    // In steps, as a hand moves: the window manager follows motions, not jumps.
    constexpr int Steps = 8;
    for (int step = 1; step <= Steps; ++step) {
        // Multiplied before it is divided, so the eighth step lands exactly on the target: from x
        // 100 to 180 the pointer stops at 110, 120 and so on up to 180.
        const QPoint at = from + (to - from) * step / Steps;
        RunXdotool({"mousemove", "--sync", std::to_string(at.x()), std::to_string(at.y())});
    }
    RunXdotool({"mouseup", "1"});
}

void ClockScenario::ChooseFromMenu(const std::string& menu, const std::string& item)
{
    OpenMenu(menu);
    ChooseFromPopup(item);
}

void ClockScenario::OpenMenu(const std::string& menu)
{
    // Waits for the window but looks for the menu once, so a missing menu fails at once with the
    // window's description.
    const AccessibleWindow window = WaitForMainWindow();
    const auto top = window.showing("menu item", menu);
    if (!top)
        Fail("no menu \"" + menu + "\" in the menu bar; " + window.describe());
    Click(*top);
}

void ClockScenario::ChooseFromPopup(const std::string& item)
{
    Click(WaitForPopupItem(item));
}

AccessibleNode ClockScenario::WaitForPopupItem(const std::string& item)
{
    std::optional<AccessibleNode> entry;
    const bool open = waitUntil(
        StepTimeout,
        [&] {
            entry = Screen->popupMenus(Application).showing("menu item", item);
            // An item can be listed before it is laid out; handing it over then would make Click
            // fail for want of a place.
            return entry.has_value() && !entry->extents.isEmpty();
        },
        Probe.get());
    if (!open)
        Fail("no menu item \"" + item + "\" showing; menus:\n" +
             Screen->popupMenus(Application).describe() + Describe());
    return *entry;
}

int ClockScenario::InkHeight(const QRect& screenRect)
{
    const std::uint32_t window = MainXWindow();
    const QImage image = Probe->grab(window);
    const QRect client = Probe->clientRect(window);
    // The image starts at the client area's corner, so screen coordinates are shifted by it: with
    // the client at (255, 140), a label at (265, 200) is looked for at (10, 60). Parts outside the
    // image are cut off, and if nothing remains the height is 0.
    const QRect area = screenRect.translated(-client.topLeft()).intersected(image.rect());
    if (area.isEmpty())
        return 0;
    // The background is what the label's corner shows; ink is what differs from it clearly.
    // The text is the first block of rows with ink: a neighbour's text below it is not.
    const QColor background = image.pixelColor(area.topLeft());
    const auto rowHasInk = [&](int y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const int difference = std::abs(pixel.red() - background.red()) +
                                   std::abs(pixel.green() - background.green()) +
                                   std::abs(pixel.blue() - background.blue());
            // The difference adds up three channels and can reach 765, black on white. The
            // threshold leaves out the pale edges of smoothed letters: a grey of 200 on white
            // differs by 165 and is not ink.
            if (difference > 240)
                return true;
        }
        return false;
    };
    // Skips the blank rows above, then counts to the next blank row. Ink in rows 12 to 25 gives
    // first = 12 and y = 26, so 14. Without ink both loops end just past the bottom and the result
    // is 0.
    int y = area.top();
    while (y <= area.bottom() && !rowHasInk(y))
        ++y;
    const int first = y;
    while (y <= area.bottom() && rowHasInk(y))
        ++y;
    return y - first;
}

// Reads the screen at the time of the call, after a wait has run out, so it can differ slightly
// from what the last poll saw.
std::string ClockScenario::Describe()
{
    std::ostringstream out;
    out << "windows showing:";
    for (const std::string& caption : ShowingCaptions()) {
        out << " \"" << caption << "\"";
    }
    out << "\n";
    for (const std::string& caption : ShowingCaptions()) {
        for (const AccessibleWindow& window : Screen->windows(Application, caption))
            out << "window \"" << caption << "\":\n" << window.describe();
    }
    return out.str();
}

void ClockScenario::RunXdotool(const std::vector<std::string>& arguments)
{
    ChildOptions xdotool;
    xdotool.args = {QUELTON_XDOTOOL};
    xdotool.args.insert(xdotool.args.end(), arguments.begin(), arguments.end());
    xdotool.log = (Desktop->folder() / "xdotool.log").string();
    ChildProcess run;
    if (const std::string error = run.start(xdotool); !error.empty())
        Fail(error);
    // The limit covers the whole run, including the delays between typed characters, so a very
    // long text needs to be typed in parts.
    if (!run.waitForExit(StepTimeout))
        Fail("xdotool did not finish");
    const std::optional<int> status = run.exitStatus();
    // A failed action ends the scenario here with xdotool's own output; otherwise the failure
    // would surface later as a window that does not appear.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        Fail("xdotool failed: " + readBytes(xdotool.log));
}

} // namespace quelton::testing
