// The built clock's alarm as a person lives it, heard from the sound server's null sink: an
// alarm set a minute ahead brings the minimised window back, blinks the typed reminder, shows
// "Kill Alarm" and loops its sound until the play-through under way after "Kill Alarm"; the
// stored reminder rings in a new run; a chosen wave file is the one heard; and a sound that
// cannot be opened is reported while the ringing still shows.
#include "e2e/ClockScenario.h"
#include "e2e/SoundServer.h"
#include "e2e/Waiting.h"
#include "support/ToneWave.h"

#include <gmock/gmock.h>

#include <sndfile.h>

#include <chrono>
#include <sstream>

namespace quelton::testing {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;

// An alarm a minute ahead rings within a minute and a bit; generous for a loaded machine.
constexpr std::chrono::milliseconds RingingTimeout = 90s;


std::string SoundFileMessage(const std::string& path)
{
    return "There is a problem with the file " + path +
           ". Please select a sound file from the FILE/ALARM SOUND menu item.";
}

// A font record of an earlier run, so that no font question comes.
const std::string ReadyFont = FontRecordBytes("DejaVu Sans", 14, 0, WindowTextColour);

// How long one play-through of a wave file lasts, in samples of the recording's rate.
std::size_t PlayThrough(const std::filesystem::path& wave)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(wave.c_str(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read " + wave.string());
    sf_close(file);
    return static_cast<std::size_t>(static_cast<double>(info.frames) * SinkRecording::Rate /
                                    info.samplerate);
}

// The report of a file that is not a wave file: the file named, the reason, and one full stop.
std::string NotAWaveReport(const std::filesystem::path& file)
{
    return "Cannot play the sound file " + file.string() + ": it is not a wave file.";
}

class Alarm : public ClockScenario {
protected:
    // The recorder goes before the desktop and its sound server.
    void TearDown() override
    {
        Recording.stop();
        ClockScenario::TearDown();
    }

    void StartSoundDesktop()
    {
        DesktopSession::Options options;
        options.sound = true;
        options.user = ::geteuid();
        StartDesktop(options);
    }

    void WriteReadySettings(const std::string& soundPath, const std::string& storedReminder)
    {
        WriteAppFile("alarm.ini", soundPath + "\r\n" + storedReminder + "\r\n~\r\n");
        WriteAppFile("font.#", ReadyFont);
    }

    void StartRecording()
    {
        if (const std::string error = Recording.start(*Desktop->sound(),
                                                      Desktop->folder() / "sink.raw");
            !error.empty())
            FAIL() << error;
    }

    // Opens the panel from the popup of the time label and reads what it offers.
    void OpenThePanelFromThePopup()
    {
        const AccessibleWindow window = WaitForMainWindowWhere(
            [](const AccessibleWindow& w) { return TimeLabel(w).has_value(); },
            "the clock shows the time");
        Click(*TimeLabel(window));
        ChooseFromPopup("Set Alarm");
        WaitForMainWindowWhere(
            [](const AccessibleWindow& w) { return w.showing("push button", "Done").has_value(); },
            "the alarm panel shows");
    }

    // The panel's hour, minute and AM/PM as they show.
    std::vector<std::string> PanelFields()
    {
        const AccessibleWindow window = MainWindowNow();
        std::vector<std::string> fields = window.editTexts();
        for (const char* half : {"AM", "PM"}) {
            if (window.showingToggle(half))
                fields.emplace_back(half);
        }
        return fields;
    }

    // "Done", and the status the window shows then.
    void PressDone(const std::string& alarmTime)
    {
        const auto done = MainWindowNow().showing("push button", "Done");
        ASSERT_TRUE(done);
        Click(*done);
        WaitForMainWindowWhere(
            [&](const AccessibleWindow& w) {
                return w.showing("label", "Alarm is set for") && w.showing("label", alarmTime) &&
                       !w.showing("push button", "Done");
            },
            "the window says the alarm is set for " + alarmTime);
    }

    // File > Alarm Message, the reminder typed into the dialog and confirmed with "OK".
    void TypeReminder(const std::string& reminder)
    {
        ChooseFromMenu("File", "Alarm Message");
        WaitForMessageDialog();
        Type(reminder);
        AccessibleWindow dialog = WaitForMessageDialog();
        ASSERT_THAT(dialog.editTexts(), ElementsAre(reminder));
        const auto ok = dialog.showing("push button", "OK");
        ASSERT_TRUE(ok) << dialog.describe();
        Click(*ok);
        WaitUntilMessageDialogGone();
    }

    // The ringing has begun: "Kill Alarm" shows in the main window.
    void WaitForRinging()
    {
        const bool rang = waitUntil(
            RingingTimeout,
            [&] {
                return !Program.running() ||
                       MainWindowNow().showing("push button", "Kill Alarm").has_value();
            },
            Probe.get());
        if (!rang || !Program.running())
            ADD_FAILURE() << "the alarm did not ring; " << Describe();
    }

    // The reminder blinks: it shows and vanishes in turn, twice over.
    void ExpectBlinking(const std::string& reminder)
    {
        int changes = 0;
        bool shown = MainWindowNow().showing("label", reminder).has_value();
        const bool blinks = waitUntil(StepTimeout, [&] {
            const bool now = MainWindowNow().showing("label", reminder).has_value();
            if (now != shown) {
                ++changes;
                shown = now;
            }
            return changes >= 4;
        });
        EXPECT_TRUE(blinks) << "\"" << reminder << "\" does not blink (" << changes
                            << " changes seen); " << Describe();
    }

    // Waits until the recording holds heard sound that began at least `span` samples ago;
    // the start of the first heard sound.
    std::size_t WaitForSoundLasting(std::size_t span)
    {
        std::size_t first = 0;
        const bool heard = waitUntil(RingingTimeout, [&] {
            const std::vector<SoundRun> runs = heardRuns(Recording.samples(), 0, Samples(0.25));
            if (runs.empty())
                return false;
            first = runs.front().first;
            return runs.back().last >= first + span;
        });
        if (!heard)
            ADD_FAILURE() << "no sound lasting " << span << " samples reached the sink";
        return first;
    }

    // Waits until the sink has been silent for `quiet` samples; the last heard sample.
    std::size_t WaitForSilence(std::size_t from, std::size_t quiet)
    {
        std::size_t last = from;
        const bool silent = waitUntil(RingingTimeout, [&] {
            const std::vector<std::int16_t>& samples = Recording.samples();
            const std::vector<SoundRun> runs = heardRuns(samples, from, Samples(0.02));
            last = runs.empty() ? from : runs.back().last;
            return samples.size() >= last + quiet;
        });
        if (!silent)
            ADD_FAILURE() << "the sound did not stop";
        return last;
    }

    SinkRecording Recording;
};

TEST_F(Alarm, RingsAMinimisedClockWithTheTypedReminderAndLoopsUntilKilled)
{
    StartSoundDesktop();
    InstallProgram(true);
    StartProgram("2026-12-18 14:58:40");
    Answer("Information", "No"); // no font file yet: keep the default font
    WaitForMainWindow();

    TypeReminder("Switch off stove");
    EXPECT_EQ(ReadAppFile("alarm.ini"), AppDir() + "alarm.wav\r\nSwitch off stove \r\n~\r\n");

    OpenThePanelFromThePopup();
    EXPECT_THAT(PanelFields(), ElementsAre("02", "59", "PM"));
    ASSERT_NO_FATAL_FAILURE(PressDone("14:59:00"));
    EXPECT_THAT(ShowingCaptions(), ElementsAre("Quelton")) << "no sound warning";

    const std::uint32_t window = MainXWindow();
    const QRect place = Probe->outerRect(window);
    ChooseFromMenu("File", "Minimize");
    ASSERT_TRUE(waitUntil(StepTimeout,
                          [&] { return Probe->isIconic(window) && !Probe->isViewable(window); },
                          Probe.get()))
        << "File > Minimize did not minimise the window";
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    MoveClockTo("2026-12-18 14:58:56");

    // The ringing brings the window back where it was.
    EXPECT_TRUE(waitUntil(RingingTimeout,
                          [&] { return Probe->isViewable(window) && !Probe->isIconic(window); },
                          Probe.get()))
        << "the window did not come back";
    EXPECT_EQ(Probe->outerRect(window), place);
    WaitForRinging();
    ExpectBlinking("Switch off stove");

    // The tone reaches the sink and starts over at the end of each play-through: each
    // play-through is heard whole, its quiet last moments apart from the next one.
    const std::size_t playThrough = PlayThrough(AppFolder() / "alarm.wav");
    const std::size_t bridge = Samples(0.02);
    std::vector<SoundRun> plays;
    ASSERT_TRUE(waitUntil(RingingTimeout, [&] {
        plays = heardRuns(Recording.samples(), 0, bridge);
        return plays.size() >= 3 && Recording.samples().size() >= plays[2].first + Samples(0.1);
    })) << "the sound did not start over twice; " << plays.size() << " play-throughs heard";
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_NEAR(static_cast<double>(plays[i].first - plays[i - 1].first),
                    static_cast<double>(playThrough), static_cast<double>(Samples(0.5)))
            << "play-through " << i + 1 << " does not follow the one before";
    }

    // "Kill Alarm" early in the third play-through: that one is heard to its end, then nothing.
    const std::size_t killedAt = Recording.samples().size();
    const auto kill = MainWindowNow().showing("push button", "Kill Alarm");
    ASSERT_TRUE(kill) << Describe();
    Click(*kill);
    WaitForMainWindowWhere(
        [](const AccessibleWindow& w) {
            return !w.showing("push button", "Kill Alarm") && !w.showing("label", "Switch off stove");
        },
        "\"Kill Alarm\" and the reminder have gone");

    const std::size_t last = WaitForSilence(killedAt, 2 * playThrough);
    EXPECT_GT(last, killedAt + Samples(0.5)) << "the play-through under way was cut short";
    EXPECT_LE(last, plays[2].first + playThrough) << "the sound went on after its play-through";
    EXPECT_EQ(heardRuns(Recording.samples(), plays[2].first, bridge).size(), 1u)
        << "another play-through began after \"Kill Alarm\"";
}

// Late in the morning a noon alarm is set with the keys alone, once the panel is open: the
// minute's arrows stepped down to 00 (they keep the keyboard), Shift+Tab to the hour's arrows
// and Up to 12, Tab to the AM/PM key and Space for PM, Tab to "Done" and Space. As 12:00 AM
// it would ring at once; as 12:00 PM it rings at noon.
TEST_F(Alarm, ANoonAlarmSetFromTheKeyboardRingsAtNoon)
{
    StartSoundDesktop();
    InstallProgram(true);
    WriteReadySettings(AppDir() + "alarm.wav", "Lunch ");
    StartProgram("2026-12-18 11:58:50");
    WaitForMainWindow();
    ChooseFromMenu("File", "Set Alarm");
    WaitForMainWindowWhere(
        [](const AccessibleWindow& w) { return w.showing("push button", "Done").has_value(); },
        "the alarm panel shows");
    ASSERT_THAT(PanelFields(), ElementsAre("11", "59", "AM")) << Describe();

    const auto expectFields = [&](std::vector<std::string> fields) {
        EXPECT_TRUE(waitUntil(StepTimeout, [&] { return PanelFields() == fields; }))
            << ::testing::PrintToString(PanelFields()) << "; " << Describe();
    };
    KeyRepeated("Down", 59);
    expectFields({"11", "00", "AM"});
    Key("shift+Tab");
    Key("Up");
    expectFields({"12", "00", "AM"});
    Key("Tab");
    Key("Tab");
    Key("space");
    expectFields({"12", "00", "PM"});
    Key("Tab");
    Key("Tab");
    Key("space");
    WaitForMainWindowWhere(
        [](const AccessibleWindow& w) {
            return w.showing("label", "Alarm is set for") && w.showing("label", "12:00:00") &&
                   !w.showing("push button", "Done");
        },
        "the window says the alarm is set for 12:00:00");
    // An alarm whose time has passed rings at the next tick.
    WaitForTwoTicks();
    EXPECT_FALSE(MainWindowNow().showing("push button", "Kill Alarm")) << "it rang before its time";
    // A few seconds before noon, and still it waits for noon.
    MoveClockTo("2026-12-18 11:59:54");
    WaitForTwoTicks();
    EXPECT_FALSE(MainWindowNow().showing("push button", "Kill Alarm")) << "it rang before its time";

    WaitForRinging();
    // The labels that read as times, the running time and the alarm's: at noon, the running
    // time perhaps still a redraw behind.
    int times = 0;
    const AccessibleWindow ringing = MainWindowNow();
    for (const AccessibleNode& node : ringing.nodes()) {
        if (node.role != "label" || !node.showing || node.name.find(':') == std::string::npos)
            continue;
        ++times;
        EXPECT_TRUE(node.name.rfind("12:00:0", 0) == 0 || node.name == "11:59:59")
            << "rang with a label reading " << node.name;
    }
    EXPECT_EQ(times, 2) << Describe();
    ExpectBlinking("Lunch");
}

TEST_F(Alarm, TheStoredReminderRingsAfterARestartWithoutOpeningTheDialog)
{
    StartSoundDesktop();
    InstallProgram(true);
    WriteReadySettings(AppDir() + "alarm.wav", "");
    StartProgram("2026-12-18 09:28:10");
    WaitForMainWindow();
    TypeReminder("Feed the cat");
    ExitProgram();
    EXPECT_EQ(ReadAppFile("alarm.ini"), AppDir() + "alarm.wav\r\nFeed the cat \r\n~\r\n");

    StartProgram("2026-12-18 09:29:45");
    WaitForMainWindow();
    ChooseFromMenu("File", "Set Alarm");
    WaitForMainWindowWhere(
        [](const AccessibleWindow& w) { return w.showing("push button", "Done").has_value(); },
        "the alarm panel shows");
    EXPECT_THAT(PanelFields(), ElementsAre("09", "30", "AM"));
    ASSERT_NO_FATAL_FAILURE(PressDone("09:30:00"));
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    MoveClockTo("2026-12-18 09:29:56");

    WaitForRinging();
    ExpectBlinking("Feed the cat");
    WaitForSoundLasting(Samples(0.5));
    EXPECT_EQ(ReadAppFile("alarm.ini"), AppDir() + "alarm.wav\r\nFeed the cat \r\n~\r\n");
}

TEST_F(Alarm, TheSoundChooserRefusesAnMp3AndTheChosenWaveIsHeard)
{
    StartSoundDesktop();
    InstallProgram(false);
    WriteReadySettings(AppDir() + "alarm.wav", "Tea ");
    namespace fs = std::filesystem;
    const fs::path sounds = Desktop->folder() / "sounds";
    fs::create_directory(sounds);
    writeBytes(sounds / "bell.mp3", "ID3 not really music");
    ToneWave bell;
    bell.frequency = 1250.0;
    bell.milliseconds = 700;
    writeToneWave((sounds / "bell.WAV").string(), bell);
    const std::string settings = ReadAppFile("alarm.ini");

    StartProgram("2026-12-18 21:14:40");
    const ShownMessage missing = WaitForMessage("Information");
    EXPECT_EQ(missing.text, SoundFileMessage(AppDir() + "alarm.wav"));
    Answer("Information", "OK");
    WaitForMainWindow();

    const auto choose = [&](const fs::path& file) {
        ChooseFromMenu("File", "Alarm Sound");
        WaitForWindow("Select Sound File");
        // The file name field has the focus: the path typed there, confirmed with Enter.
        Type(file.string());
        Key("Return");
        WaitUntilGone("Select Sound File");
    };

    choose(sounds / "bell.mp3");
    const ShownMessage refused = WaitForMessage("Error");
    EXPECT_EQ(refused.text, "Only wave files suppoted - Defaulting to \"alarm.wav\"");
    EXPECT_THAT(refused.buttons, ElementsAre("OK"));
    Answer("Error", "OK");
    EXPECT_EQ(ReadAppFile("alarm.ini"), settings) << "a refused file is not stored";

    choose(sounds / "bell.WAV");
    EXPECT_TRUE(waitUntil(StepTimeout, [&] {
        return ReadAppFile("alarm.ini") == (sounds / "bell.WAV").string() + "\r\nTea \r\n~\r\n";
    })) << ReadAppFile("alarm.ini");

    ChooseFromMenu("File", "Set Alarm");
    WaitForMainWindowWhere(
        [](const AccessibleWindow& w) { return w.showing("push button", "Done").has_value(); },
        "the alarm panel shows");
    ASSERT_NO_FATAL_FAILURE(PressDone("21:15:00"));
    EXPECT_THAT(ShowingCaptions(), ElementsAre("Quelton")) << "no sound warning once chosen";
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    MoveClockTo("2026-12-18 21:14:56");

    WaitForRinging();
    const std::size_t first = WaitForSoundLasting(Samples(0.4));
    // Well inside the first play-through: the chosen tone, not any other sound.
    EXPECT_NEAR(crossingFrequency(Recording.samples(), first + Samples(0.1), first + Samples(0.4)),
                bell.frequency, 25.0);
}

TEST_F(Alarm, ASoundThatCannotBeOpenedIsReportedWhileTheRingingShows)
{
    StartSoundDesktop();
    InstallProgram(false);
    WriteAppFile("alarm.wav", "This is a letter, not a wave file.\n");
    WriteReadySettings(AppDir() + "alarm.wav", "Take the pills ");
    StartProgram("2026-12-18 07:44:45");
    WaitForMainWindow();
    EXPECT_THAT(ShowingCaptions(), ElementsAre("Quelton")) << "the file is there: no message";

    ChooseFromMenu("File", "Set Alarm");
    WaitForMainWindowWhere(
        [](const AccessibleWindow& w) { return w.showing("push button", "Done").has_value(); },
        "the alarm panel shows");
    ASSERT_NO_FATAL_FAILURE(PressDone("07:45:00"));
    ASSERT_NO_FATAL_FAILURE(StartRecording());
    MoveClockTo("2026-12-18 07:44:56");

    const ShownMessage report = WaitForMessage("quelton", RingingTimeout);
    EXPECT_EQ(report.text, NotAWaveReport(AppFolder() / "alarm.wav"));
    EXPECT_THAT(report.buttons, ElementsAre("OK"));
    // Behind the report the ringing goes on without a sound.
    WaitForRinging();
    ExpectBlinking("Take the pills");
    Answer("quelton", "OK");

    const auto kill = MainWindowNow().showing("push button", "Kill Alarm");
    ASSERT_TRUE(kill) << Describe();
    Click(*kill);
    WaitForMainWindowWhere(
        [](const AccessibleWindow& w) { return !w.showing("push button", "Kill Alarm"); },
        "\"Kill Alarm\" has gone");
    EXPECT_TRUE(heardRuns(Recording.samples(), 0, 0).empty()) << "something was heard";
}

} // namespace
} // namespace quelton::testing
