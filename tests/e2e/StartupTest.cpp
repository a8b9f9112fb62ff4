// The built clock's start-up as a person meets it: the first run in an empty folder, a font
// chosen there that survives a restart, and damaged or locked settings files, each ending in a
// usable window after the messages the program promises.
#include "e2e/ClockScenario.h"
#include "e2e/Waiting.h"

#include <gmock/gmock.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

namespace quelton::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const char* const WallClock = "2026-12-18 14:58:50";
// What the clock shows in its first seconds, in the C locale's 24-hour style.
const std::regex EarlyTime("14:5[89]:[0-9]{2}");

std::string FontQuestion(const std::string& appDir, const char* problem, const char* offer)
{
    return "The font file \"" + appDir + "font.#\" is " + problem + " " + offer;
}

std::string SoundFileMessage(const std::string& path)
{
    return "There is a problem with the file " + path +
           ". Please select a sound file from the FILE/ALARM SOUND menu item.";
}

// The settings of a clock used before: the default sound, a reminder, and DejaVu Sans 20 bold.
std::string ReadySettings(const std::string& appDir)
{
    return appDir + "alarm.wav\r\nSwitch off stove \r\n~\r\n";
}
const std::string ReadyFont = FontRecordBytes("DejaVu Sans", 20, 1, 0x000000c0);

// The height of digits in a DejaVu face at a size in points, on a screen of 96 pixels an inch.
double DigitHeight(int points)
{
    constexpr double DigitHeightPerEm = 0.729;
    return points * 96.0 / 72.0 * DigitHeightPerEm;
}

class Startup : public ClockScenario {
protected:
    // The main window opened usable: at its locked bounds, nothing else showing, the clock
    // running at the faked time, no alarm set.
    void ExpectUsableMainWindow()
    {
        SCOPED_TRACE("the main window opens usable");
        const AccessibleWindow window = WaitForMainWindowWhere(
            [](const AccessibleWindow& w) { return TimeLabel(w).has_value(); },
            "the clock shows the time");
        EXPECT_THAT(ShowingCaptions(), ElementsAre("Quelton"));
        EXPECT_TRUE(std::regex_match(TimeLabel(window)->name, EarlyTime)) << TimeLabel(window)->name;
        EXPECT_TRUE(window.showing("label", "Alarm is not set")) << window.describe();
        EXPECT_FALSE(window.showing("panel", "Set Alarm")) << window.describe();
        const std::uint32_t x = MainXWindow();
        EXPECT_TRUE(waitUntil(StepTimeout, [&] { return Probe->outerRect(x) == LockedBounds; },
                              Probe.get()))
            << "outer bounds " << Probe->outerRect(x).x() << "," << Probe->outerRect(x).y() << " "
            << Probe->outerRect(x).width() << "x" << Probe->outerRect(x).height();
    }

    // The clock's digits are as tall as those of the font at that size, and clearly not as tall
    // as at another size that might show instead.
    void ExpectClockDigitsOf(int points, int notPoints)
    {
        const AccessibleWindow window = WaitForMainWindowWhere(
            [](const AccessibleWindow& w) { return TimeLabel(w).has_value(); },
            "the clock shows the time");
        const int ink = InkHeight(TimeLabel(window)->extents);
        EXPECT_NEAR(ink, DigitHeight(points), DigitHeight(points) * 0.15)
            << "digits " << ink << " px high";
        EXPECT_GT(std::abs(ink - DigitHeight(notPoints)), DigitHeight(points) * 0.15);
    }

    // Set Font: the name typed into the chooser's font field, the size into its size field.
    void ChooseFont(const std::string& name, int size)
    {
        const AccessibleWindow chooser = WaitForWindow("Font");
        for (const auto& [role, text] : {std::pair<std::string, std::string>{"combo box", name},
                                         {"spin button", std::to_string(size)}}) {
            const AccessibleNode* field = nullptr;
            for (const AccessibleNode& node : chooser.nodes()) {
                if (node.showing && node.role == role && !field)
                    field = &node;
            }
            ASSERT_NE(field, nullptr) << "no " << role << " in the chooser:\n" << chooser.describe();
            Click(*field);
            Key("ctrl+a");
            Type(text);
            Key("Tab");
        }
        const auto ok = WaitForWindow("Font").showing("push button", "OK");
        ASSERT_TRUE(ok) << chooser.describe();
        Click(*ok);
        WaitUntilGone("Font");
    }
};

struct FirstRunCase {
    const char* name;
    bool soundBeside;
};

class FirstRun : public Startup, public ::testing::WithParamInterface<FirstRunCase> {};

TEST_P(FirstRun, AsksForTheFontThenTellsOfAMissingSoundAndWritesTheDefaults)
{
    StartDesktop();
    InstallProgram(GetParam().soundBeside);
    StartProgram(WallClock);

    const ShownMessage font = WaitForMessage("Information");
    EXPECT_EQ(font.text, FontQuestion(AppDir(), "not found.", "Create the file now?"));
    EXPECT_THAT(font.buttons, ElementsAre("Yes", "No"));
    EXPECT_FALSE(MainWindowNow().exists()) << "the window shows before the question";
    Answer("Information", "No");

    if (!GetParam().soundBeside) {
        const ShownMessage sound = WaitForMessage("Information");
        EXPECT_EQ(sound.text, SoundFileMessage(AppDir() + "alarm.wav"));
        EXPECT_THAT(sound.buttons, ElementsAre("OK"));
        EXPECT_FALSE(MainWindowNow().exists()) << "the window shows before the message";
        Answer("Information", "OK");
    }

    ExpectUsableMainWindow();
    EXPECT_EQ(ReadAppFile("alarm.ini"), AppDir() + "alarm.wav\r\n\r\n~\r\n");
    EXPECT_FALSE(std::filesystem::exists(AppFolder() / "font.#"))
        << "no font file after \"No\"";
}

void PrintTo(const FirstRunCase& c, std::ostream* out)
{
    *out << c.name;
}

INSTANTIATE_TEST_SUITE_P(Folders, FirstRun,
                         ::testing::Values(FirstRunCase{"WithoutSound", false},
                                           FirstRunCase{"BesideTheDefaultSound", true}),
                         [](const auto& named) { return std::string(named.param.name); });

TEST_F(Startup, InstalledForTheDesktopItStartsFromItsEntryAndKeepsItsSettingsBesideItself)
{
    namespace fs = std::filesystem;
    StartDesktop();
    // A home whose path needs quoting and escaping in the entry's Exec line.
    const fs::path home = Desktop->folder() / "home of a$b 100%";
    fs::create_directory(home);
    Desktop->giveToUser(home);

    ChildProcess installer;
    ChildOptions install;
    install.args = {"/bin/bash", QUELTON_SOURCE_DIR "/scripts/install-desktop.sh", "--from",
                    QUELTON_BIN_DIR};
    install.environment = {"HOME=" + home.string()};
    install.unset = {"XDG_DATA_HOME"};
    install.user = Desktop->user();
    install.log = (Desktop->folder() / "install.log").string();
    ASSERT_EQ(installer.start(install), "");
    ASSERT_TRUE(installer.waitForExit(StepTimeout));
    ASSERT_TRUE(installer.exitStatus() && WIFEXITED(*installer.exitStatus()) &&
                WEXITSTATUS(*installer.exitStatus()) == 0)
        << readBytes(Desktop->folder() / "install.log");

    const fs::path installed = home / ".local/share/quelton";
    StartProgramFromEntry(home / ".local/share/applications/quelton.desktop", WallClock);

    // A first run in the installed folder: the font question names the file beside the
    // installed program, whose default sound is there, so no sound message follows.
    const std::string installedDir = installed.string() + "/";
    const ShownMessage font = WaitForMessage("Information");
    EXPECT_EQ(font.text, FontQuestion(installedDir, "not found.", "Create the file now?"));
    Answer("Information", "No");
    ExpectUsableMainWindow();
    EXPECT_EQ(readBytes(installed / "alarm.ini"), installedDir + "alarm.wav\r\n\r\n~\r\n");
}

TEST_F(Startup, AFontChosenWithSetFontIsStoredAndShownAtMost22PointsAlsoAfterARestart)
{
    StartDesktop();
    InstallProgram(true);
    StartProgram(WallClock);
    Answer("Information", "No");
    WaitForMainWindow();

    ChooseFromMenu("File", "Set Font");
    ASSERT_NO_FATAL_FAILURE(ChooseFont("DejaVu Serif", 36));

    // The chooser started from the clock's default font: only name and size changed.
    const std::string stored = FontRecordBytes("DejaVu Serif", 36, 0, WindowTextColour);
    EXPECT_EQ(ReadAppFile("font.#"), stored);
    ExpectClockDigitsOf(22, 36);

    ExitProgram();
    StartProgram("2026-12-18 14:59:20");
    WaitForMainWindow();
    EXPECT_THAT(ShowingCaptions(), ElementsAre("Quelton")) << "no question at the restart";
    ExpectClockDigitsOf(22, 36);
    EXPECT_EQ(ReadAppFile("font.#"), stored) << "reading never writes";
}

// One clock per folder: a second start from the folder of a minimised clock brings that clock
// back and ends at once, asking nothing and touching no file; once the first clock is killed,
// the next start runs.
TEST_F(Startup, ASecondStartFromTheFolderShowsTheRunningClockAndEndsTouchingNothing)
{
    namespace fs = std::filesystem;
    StartDesktop();
    InstallProgram(true);
    WriteAppFile("alarm.ini", ReadySettings(AppDir()));
    WriteAppFile("font.#", ReadyFont);
    StartProgram(WallClock);
    WaitForMainWindow();
    const std::uint32_t window = MainXWindow();
    ChooseFromMenu("File", "Minimize");
    ASSERT_TRUE(waitUntil(StepTimeout,
                          [&] { return Probe->isIconic(window) && !Probe->isViewable(window); },
                          Probe.get()))
        << "File > Minimize did not minimise the window";

    std::vector<std::pair<std::string, fs::file_time_type>> before;
    for (const auto& entry : fs::directory_iterator(AppFolder()))
        before.emplace_back(entry.path().filename().string(), fs::last_write_time(entry.path()));
    std::sort(before.begin(), before.end());

    ChildProcess second;
    StartAnotherRun(second, "2026-12-18 14:59:10", "second.log");
    ASSERT_TRUE(second.waitForExit(StepTimeout)) << "the second start did not end";
    ASSERT_TRUE(second.exitStatus() && WIFEXITED(*second.exitStatus()));
    EXPECT_EQ(WEXITSTATUS(*second.exitStatus()), 0);

    EXPECT_TRUE(waitUntil(StepTimeout,
                          [&] { return Probe->isViewable(window) && !Probe->isIconic(window); },
                          Probe.get()))
        << "the running clock was not brought back";
    EXPECT_THAT(ShowingCaptions(), ElementsAre("Quelton")) << "the second start asked something";
    std::vector<std::pair<std::string, fs::file_time_type>> after;
    for (const auto& entry : fs::directory_iterator(AppFolder()))
        after.emplace_back(entry.path().filename().string(), fs::last_write_time(entry.path()));
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "the second start touched the folder";
    EXPECT_EQ(ReadAppFile("alarm.ini"), ReadySettings(AppDir()));
    EXPECT_EQ(ReadAppFile("font.#"), ReadyFont);

    ASSERT_EQ(::kill(Program.pid(), SIGKILL), 0);
    ASSERT_TRUE(Program.waitForExit(StepTimeout));
    StartProgram(WallClock);
    ExpectUsableMainWindow();
    WaitForTwoTicks();
}

// The program's memory now and at its peak, in MiB, as the system counts its resident pages.
std::pair<double, double> ResidentMemory(pid_t pid)
{
    std::istringstream status(readBytes("/proc/" + std::to_string(pid) + "/status"));
    double now = 0;
    double peak = 0;
    for (std::string line; std::getline(status, line);) {
        std::istringstream fields(line);
        std::string name;
        double kib = 0;
        fields >> name >> kib;
        if (name == "VmRSS:")
            now = kib / 1024;
        if (name == "VmHWM:")
            peak = kib / 1024;
    }
    return {now, peak};
}

// A line of 50 MB in either place of alarm.ini: the window is up and the clock runs within two
// seconds, in less than 200 MB, with the message and the label showing the line's start only.
struct GiantLineCase {
    const char* name;
    bool inSoundLine;
};

void PrintTo(const GiantLineCase& c, std::ostream* out)
{
    *out << c.name;
}

class GiantLine : public Startup, public ::testing::WithParamInterface<GiantLineCase> {};

TEST_P(GiantLine, LeavesTheWindowUpAndUsableWithinTwoSecondsAndBelow200MB)
{
    using Clock = std::chrono::steady_clock;
    constexpr double MemoryBoundMiB = 200;
    constexpr std::chrono::milliseconds StartBound(2000);
    const std::string giant = "/" + std::string(50 * 1024 * 1024, 'g');
    StartDesktop();
    InstallProgram(true);
    WriteAppFile("font.#", ReadyFont);
    const std::string settings = GetParam().inSoundLine
        ? giant + "\r\nSwitch off stove \r\n~\r\n"
        : AppDir() + "alarm.wav\r\n" + giant + " \r\n~\r\n";
    WriteAppFile("alarm.ini", settings);

    const auto started = Clock::now();
    StartProgram(WallClock);
    if (GetParam().inSoundLine) {
        const ShownMessage sound = WaitForMessage("Information");
        const auto asked = Clock::now() - started;
        std::cout << "the sound message showed after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(asked).count() << " ms\n";
        EXPECT_LT(asked, StartBound);
        EXPECT_EQ(sound.text, SoundFileMessage("/" + std::string(299, 'g') + "..."));
        Answer("Information", "OK");
    } else {
        WaitForMainWindowWhere([](const AccessibleWindow& w) { return TimeLabel(w).has_value(); },
                               "the clock shows the time");
        const auto up = Clock::now() - started;
        std::cout << "the window was up after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(up).count() << " ms\n";
        EXPECT_LT(up, StartBound);
    }

    ExpectUsableMainWindow();
    WaitForTwoTicks();
    const auto [now, peak] = ResidentMemory(Program.pid());
    std::cout << "memory " << now << " MiB, at its peak " << peak << " MiB\n";
    EXPECT_LT(peak, MemoryBoundMiB);
    EXPECT_EQ(ReadAppFile("alarm.ini"), settings) << "the settings file is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Settings, GiantLine,
                         ::testing::Values(GiantLineCase{"SoundPath", true},
                                           GiantLineCase{"Reminder", false}),
                         [](const auto& named) { return std::string(named.param.name); });

// A damaged or locked settings file, what the program says about it, and the answer given.
struct DamagedCase {
    const char* name;
    std::function<void(const std::filesystem::path& app)> damage; // files already given to the user
    std::vector<ShownMessage> messages; // "{dir}" stands for the program's folder
    std::vector<std::string> answers;
    bool asOrdinaryUser = false; // so that file permissions apply even when run as root
};

void PrintTo(const DamagedCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string Expand(std::string text, const std::string& appDir)
{
    for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
        text.replace(at, 5, appDir);
    return text;
}

const DamagedCase DamagedCases[] = {
    {"EmptySettingsFile", [](const auto& app) { writeBytes(app / "alarm.ini", ""); },
     {{"quelton", "List index out of bounds.", {"OK"}},
      {"Information",
       "There is a problem with the file . Please select a sound file from the FILE/ALARM "
       "SOUND menu item.",
       {"OK"}}},
     {"OK", "OK"}},
    {"ShortFontFile", [](const auto& app) { writeBytes(app / "font.#", ReadyFont.substr(0, 10)); },
     {{"Information",
       "The font file \"{dir}font.#\" is corrupt. Recreate the file now?",
       {"Yes", "No"}}},
     {"No"}},
    {"ReadOnlyFontFile",
     [](const auto& app) { ::chmod((app / "font.#").c_str(), 0444); },
     {},
     {},
     true},
    {"UnreadableFontFile",
     [](const auto& app) { ::chmod((app / "font.#").c_str(), 0000); },
     {{"quelton", "File access denied.", {"OK"}}},
     {"OK"},
     true},
};

class DamagedFiles : public Startup, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedFiles, EndInAUsableWindowAfterThePromisedMessages)
{
    const DamagedCase& c = GetParam();
    DesktopSession::Options options;
    options.user = c.asOrdinaryUser ? ordinaryUser() : ::geteuid();
    StartDesktop(options);
    InstallProgram(true);
    WriteAppFile("alarm.ini", ReadySettings(AppDir()));
    WriteAppFile("font.#", ReadyFont);
    c.damage(AppFolder());
    const std::string settings = ReadAppFile("alarm.ini");
    const std::string font = ReadAppFile("font.#");

    StartProgram(WallClock);
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
        SCOPED_TRACE("message " + std::to_string(i + 1));
        const ShownMessage shown = WaitForMessage(c.messages[i].caption);
        EXPECT_EQ(shown.text, Expand(c.messages[i].text, AppDir()));
        EXPECT_EQ(shown.buttons, c.messages[i].buttons);
        EXPECT_FALSE(MainWindowNow().exists()) << "the window shows before the message";
        Answer(shown.caption, c.answers[i]);
    }

    ExpectUsableMainWindow();
    EXPECT_EQ(ReadAppFile("alarm.ini"), settings) << "the settings file is left as it was";
    EXPECT_EQ(ReadAppFile("font.#"), font) << "the font file is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedFiles, ::testing::ValuesIn(DamagedCases),
                         [](const auto& named) { return std::string(named.param.name); });

} // namespace
} // namespace quelton::testing
