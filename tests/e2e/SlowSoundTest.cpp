// The built clock ringing a sound file whose every read is slow, as on a network home folder or
// a disk spinning up, heard from the sound server's null sink: the window answers at once
// throughout, the sound comes as the reads bring it, "Kill Alarm" ends it within the
// half minute a play-through may go on after it (and a second), Exit ends the program within a
// second, also while a read is under way, and no message says anything is wrong: a slow file is
// no failure.
#include "e2e/ClockScenario.h"
#include "e2e/PingWatch.h"
#include "e2e/SoundServer.h"
#include "e2e/Waiting.h"
#include "support/ToneWave.h"

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quelton::testing {
namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Ms = PingWatch::Ms;

// After "Kill Alarm" the play-through under way finishes, but one that would go on longer than
// half a minute is cut then; the sound may outlast that by a second.
constexpr double KillLimitSeconds = 30.0;
constexpr double KillSlackSeconds = 1.0;
// However slow its reads, the sound is heard within this many seconds of the ringing.
constexpr double FirstSoundBoundSeconds = 8.0;
// The sound: a minute of tone, far longer than any slow file lets be heard before the press.
constexpr int ToneMilliseconds = 60000;
// The longest the window may take to answer, and Exit to end the program.
constexpr Ms AnswerBound{100};
constexpr Ms ExitBound{1000};
// Pings come this often, faster than a person notices a pause.
constexpr std::chrono::milliseconds PingInterval{25};

// The alarm rings within a minute of arming; the first piece of a slow sound comes a number of
// reads later. Generous for a loaded machine: every wait ends as soon as its condition holds.
constexpr std::chrono::milliseconds RingingTimeout = 90s;
// Quiet stretches shorter than this inside one piece of sound are the tone's own.
constexpr std::size_t Bridge = Samples(0.05);

double Seconds(std::size_t samples)
{
    return static_cast<double>(samples) / SinkRecording::Rate;
}

class SlowSoundFile : public ClockScenario {
protected:
    // The watch and the recorder go before the desktop and its servers.
    void TearDown() override
    {
        Pings.reset();
        Recording.stop();
        ClockScenario::TearDown();
    }

    // The program with a minute of tone for its sound, every read of which takes `readMs`
    // longer, armed for the next minute, the sink recorded and the window pinged from then on.
    void ArmWithASlowSound(int readMs)
    {
        DesktopSession::Options options;
        options.sound = true;
        options.user = ::geteuid();
        StartDesktop(options);
        InstallProgram(false);
        ToneWave tone;
        tone.frequency = 660.0;
        tone.milliseconds = ToneMilliseconds;
        writeToneWave((AppFolder() / "slow.wav").string(), tone);
        Desktop->giveToUser(AppFolder() / "slow.wav");
        // Settings of an earlier run, so that no question comes before the window.
        WriteAppFile("alarm.ini", AppDir() + "slow.wav\r\nSlow disk \r\n~\r\n");
        WriteAppFile("font.#", FontRecordBytes("DejaVu Sans", 14, 0, WindowTextColour));
        ProgramPreload.emplace_back(QUELTON_SLOW_READS_LIBRARY);
        ProgramEnvironment.emplace_back("QUELTON_SLOW_FILE=slow.wav");
        ProgramEnvironment.push_back("QUELTON_SLOW_READ_MS=" + std::to_string(readMs));

        StartProgram("2026-12-18 14:58:45");
        WaitForMainWindow();
        ChooseFromMenu("File", "Set Alarm");
        const AccessibleWindow panel = WaitForMainWindowWhere(
            [](const AccessibleWindow& w) { return w.showing("push button", "Done").has_value(); },
            "the alarm panel shows");
        Click(*panel.showing("push button", "Done"));
        WaitForMainWindowWhere(
            [](const AccessibleWindow& w) {
                return w.showing("label", "Alarm is set for") && w.showing("label", "14:59:00");
            },
            "the window says the alarm is set for 14:59:00");

        if (const std::string error = Recording.start(*Desktop->sound(), Desktop->folder() / "sink.raw");
            !error.empty())
            FAIL() << error;
        Pings = std::make_unique<PingWatch>(MainXWindow(), PingInterval);
        ASSERT_EQ(Pings->error(), "");
        MoveClockTo("2026-12-18 14:58:56");
    }

    // Waits for the ringing; where the recording stood when "Kill Alarm" showed.
    std::size_t WaitForRinging()
    {
        const bool rang = waitUntil(
            RingingTimeout, [&] { return MainWindowNow().showing("push button", "Kill Alarm").has_value(); },
            Probe.get());
        if (!rang)
            ADD_FAILURE() << "the alarm did not ring; " << Describe();
        return Recording.samples().size();
    }

    // The pieces of sound heard so far, once they hold at least `seconds` of it (some sound for 0).
    std::vector<SoundRun> WaitForSound(double seconds)
    {
        std::vector<SoundRun> pieces;
        double heard = 0;
        const bool enough = waitUntil(RingingTimeout, [&] {
            pieces = heardRuns(Recording.samples(), 0, Bridge);
            heard = 0;
            for (const SoundRun& piece : pieces)
                heard += Seconds(piece.last - piece.first);
            return !pieces.empty() && heard >= seconds;
        });
        if (!enough)
            ADD_FAILURE() << heard << " s of sound heard in " << pieces.size() << " piece(s), not " << seconds << " s";
        return pieces;
    }

    // File > Exit, timed from the click on "Exit" until the program has ended, normally.
    Ms ExitTimed()
    {
        OpenMenu("File");
        const AccessibleNode exit = WaitForPopupItem("Exit");
        const Clock::time_point pressed = Clock::now();
        Click(exit);
        if (!Program.waitForExit(StepTimeout)) {
            ADD_FAILURE() << "the program did not end after File > Exit";
            return Clock::now() - pressed;
        }
        const Ms took = Clock::now() - pressed;
        const std::optional<int> status = Program.exitStatus();
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "the program did not end normally";
        return took;
    }

    // Once the program has ended: the window answered every ping promptly while it was there.
    PingWatch::Figures ExpectPromptAnswers()
    {
        const PingWatch::Figures answers = Pings->figures();
        EXPECT_LT(answers.longest, AnswerBound) << "the window did not answer for so long";
        EXPECT_GT(answers.answered, 100) << "too few pings answered to tell";
        EXPECT_TRUE(answers.windowGone) << "the pings never saw the window go";
        return answers;
    }

    SinkRecording Recording;
    std::unique_ptr<PingWatch> Pings;
};

struct SlowReads {
    int readMs;
};

void PrintTo(const SlowReads& reads, std::ostream* out)
{
    *out << reads.readMs << " ms a read";
}

class SlowSoundReads : public SlowSoundFile, public ::testing::WithParamInterface<SlowReads> {};

TEST_P(SlowSoundReads, TheWindowAnswersAtOnceKillAlarmEndsTheSoundInTimeAndExitIsPrompt)
{
    ASSERT_NO_FATAL_FAILURE(ArmWithASlowSound(GetParam().readMs));
    const std::size_t rangAt = WaitForRinging();
    // Three seconds of the sound, in as many pieces as the reads bring it, so that the quiet
    // between them is known.
    const std::vector<SoundRun> before = WaitForSound(3.0);
    ASSERT_FALSE(before.empty());
    // The first block of the file holds the header and the first of the sound: one read.
    const double firstSound = Seconds(before.front().first - rangAt);
    EXPECT_LT(firstSound, FirstSoundBoundSeconds) << "the first sound came that long after the ringing";
    std::size_t longestQuiet = 0;
    std::size_t heardBefore = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        heardBefore += before[i].last - before[i].first;
        if (i > 0)
            longestQuiet = std::max(longestQuiet, before[i].first - before[i - 1].last);
    }

    const auto kill = MainWindowNow().showing("push button", "Kill Alarm");
    ASSERT_TRUE(kill) << Describe();
    const std::size_t pressedAt = Recording.samples().size();
    Click(*kill);
    WaitForMainWindowWhere([](const AccessibleWindow& w) { return !w.showing("push button", "Kill Alarm"); },
                           "\"Kill Alarm\" has gone");
    // What is left of the play-through under way is more than half a minute even at full speed,
    // so the cut at half a minute is the rule here.
    const double playThroughLeft = ToneMilliseconds / 1000.0 - Seconds(heardBefore);
    const double soundBound = std::min(playThroughLeft, KillLimitSeconds) + KillSlackSeconds;

    // The sink is watched past the bound for longer than the longest quiet between pieces, so
    // that a piece still to come would be heard.
    const std::size_t watchedTo = pressedAt + Samples(soundBound) + longestQuiet + Samples(1.0);
    ASSERT_TRUE(waitUntil(RingingTimeout, [&] { return Recording.samples().size() >= watchedTo; }))
        << "the recording stopped";
    const std::vector<SoundRun> after = heardRuns(Recording.samples(), pressedAt, Bridge);
    const std::size_t lastHeard = after.empty() ? pressedAt : after.back().last;
    const double soundAfterPress = Seconds(lastHeard - pressedAt);
    EXPECT_LE(soundAfterPress, soundBound) << "the sound went on after \"Kill Alarm\"";
    EXPECT_GT(lastHeard, pressedAt + Samples(0.5)) << "the play-through under way was cut short at the press";
    EXPECT_THAT(ShowingCaptions(), ElementsAre("Quelton")) << "a slow file is no failure; " << Describe();

    const Ms exitTook = ExitTimed();
    EXPECT_LT(exitTook, ExitBound) << "Exit waited";
    const PingWatch::Figures answers = ExpectPromptAnswers();
    std::printf("[ figures  ] %d ms a read: the window answered %d of %d pings, the longest after %.1f ms; the "
                "first sound %.1f s after the ringing, then in pieces with up to %.1f s of quiet between them; "
                "sound for %.1f s after \"Kill Alarm\" (bound %.0f s); Exit ended the program in %.0f ms\n",
                GetParam().readMs, answers.answered, answers.sent, answers.longest.count(),
                firstSound, Seconds(longestQuiet), soundAfterPress, soundBound,
                exitTook.count());
}

INSTANTIATE_TEST_SUITE_P(EveryRead, SlowSoundReads, ::testing::Values(SlowReads{2000}, SlowReads{200}),
                         [](const ::testing::TestParamInfo<SlowReads>& param) {
                             return std::to_string(param.param.readMs) + "ms";
                         });

// Exit in the middle of the ringing, while the sound plays and a read of two seconds is under
// way: the program ends without waiting for it.
TEST_F(SlowSoundFile, ExitWhileItRingsEndsTheProgramWithoutWaitingForTheRead)
{
    constexpr int ReadMs = 2000;
    ASSERT_NO_FATAL_FAILURE(ArmWithASlowSound(ReadMs));
    WaitForRinging();
    const std::vector<SoundRun> heard = WaitForSound(0.0);
    ASSERT_FALSE(heard.empty());
    ASSERT_TRUE(MainWindowNow().showing("push button", "Kill Alarm")) << "it rings no more; " << Describe();
    EXPECT_THAT(ShowingCaptions(), ElementsAre("Quelton")) << "a slow file is no failure; " << Describe();

    const Ms exitTook = ExitTimed();
    EXPECT_LT(exitTook, ExitBound) << "Exit waited for the disk";
    const PingWatch::Figures answers = ExpectPromptAnswers();
    std::printf("[ figures  ] %d ms a read, Exit while ringing %.1f s after the first sound: the program ended "
                "in %.0f ms; the window answered %d of %d pings, the longest after %.1f ms\n",
                ReadMs, Seconds(Recording.samples().size() - heard.front().first), exitTook.count(),
                answers.answered, answers.sent, answers.longest.count());
}

} // namespace
} // namespace quelton::testing
