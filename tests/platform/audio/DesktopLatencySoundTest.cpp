// The ringing's sound through the program's own player and the real audio output, on a sink
// that runs at a desktop's latency: its only listener, the recorder, asks for two seconds, so
// the server picks the long buffer it uses when the clock plays alone. The sound's samples tell
// their own position, so the recording shows which frame of the sound was heard when.
#include "core/KillAlarm.h"
#include "platform/application/Application.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/PulseAudioOutput.h"
#include "platform/base/ErrorBoundary.h"
#include "support/DesktopSink.h"
#include "support/Pactl.h"
#include "support/PositionWave.h"
#include "support/PulseRecording.h"
#include "support/RunUntil.h"
#include "support/Sanitizers.h"
#include "support/ScriptedDialogs.h"
#include "support/SoundServerProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace quelton {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSink;
using testing::HeardRun;
using testing::pactl;
using testing::PositionWave;
using testing::PulseRecording;
using testing::runUntil;
using testing::SteadyTime;

constexpr int kRate = PulseRecording::kSampleRate;
constexpr int kListenerLatencyMs = 2000;

std::uint64_t framesOf(std::chrono::milliseconds length)
{
    return static_cast<std::uint64_t>(length.count()) * kRate / 1000;
}

double msOf(std::size_t samples)
{
    return 1000.0 * static_cast<double>(samples) / kRate;
}

// The name of the sink of a desktop's kind that the suite's ringing plays on.
constexpr const char* kDesktopSinkName = "quelton_desktop_latency";

// The player as the ringing drives it: every notice plays again while `looping` holds; the first
// notice after that closes the device.
class RingingPlayer {
public:
    explicit RingingPlayer(const std::string& path)
    {
        player.SetFileName(path);
        player.OnNotify = [this] {
            ++notices;
            if (looping)
                player.Play();
            else
                player.Close();
        };
    }

    void start()
    {
        looping = true;
        player.Open();
        player.Play();
    }

    void kill(std::chrono::milliseconds limit)
    {
        looping = false;
        player.EndPlayThroughWithin(limit);
    }

    TMediaPlayer player;
    bool looping = false;
    int notices = 0;
};

class DesktopLatencySound : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = PulseRecording::unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        sink.emplace(kDesktopSinkName);
        ASSERT_TRUE(sink->isDefault()) << "no sink of the desktop's kind";
        recording.emplace(kListenerLatencyMs, sink->name());
        ASSERT_TRUE(recording->waitUntilStreaming(10000)) << "parec delivers nothing";
    }

    std::string writeWave(const PositionWave& positions)
    {
        wave = positions;
        const std::string path = (folder.path() / "positions.wav").string();
        testing::writePositionWave(path, wave);
        return path;
    }

    // Runs until this many samples have been heard since the first sound; false after timeoutMs.
    bool hearFor(std::size_t samples, int timeoutMs)
    {
        return runUntil([&] {
            const auto runs = testing::heardRuns(recording->samples(), wave);
            return !runs.empty() && recording->samples().size() - runs.front().firstSample > samples;
        }, timeoutMs);
    }

    const AudioOutputOverride systemSound{openPulseAudioOutput};
    testing::TemporaryFolder folder;
    std::optional<DesktopSink> sink;
    std::optional<PulseRecording> recording;
    PositionWave wave;
};

class EveryFrameHeard : public DesktopLatencySound, public ::testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(EveryFrameHeard, OnceAndInOrderFromTheFirst)
{
    RingingPlayer ringing(writeWave(PositionWave{framesOf(GetParam()), 0, kRate}));
    ringing.start();
    // Two play-throughs and a bit, across two seams.
    const std::size_t judged = 2 * wave.length() + framesOf(300ms);
    ASSERT_TRUE(hearFor(judged, 30000)) << "the loop was not heard for long enough";
    ringing.player.Close();

    const std::vector<HeardRun> runs = testing::heardRuns(recording->samples(), wave);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().firstFrame, 0u) << "the ringing did not start at the sound's first frame: "
                                           << testing::describe(runs);
    EXPECT_GE(runs.front().samples, judged) << "a frame was skipped or silence fell: " << testing::describe(runs);
    std::printf("[ figures  ] %lld ms sound at a %d ms listener: %s\n", static_cast<long long>(GetParam().count()),
                kListenerLatencyMs, testing::describe(runs, 6).c_str());
}

INSTANTIATE_TEST_SUITE_P(DesktopLatency, EveryFrameHeard, ::testing::Values(1000ms, 4000ms),
                         [](const ::testing::TestParamInfo<std::chrono::milliseconds>& length) {
                             return std::to_string(length.param.count()) + "ms";
                         });

TEST_F(DesktopLatencySound, OnsetsOfASoundWithASilentTailAreSpacedByItsLengthFromTheFirst)
{
    // 0.4 s of sound, then 0.2 s of silence.
    RingingPlayer ringing(writeWave(PositionWave{framesOf(400ms), framesOf(200ms), kRate}));
    ringing.start();
    ASSERT_TRUE(hearFor(5 * wave.length() + framesOf(100ms), 30000)) << "the loop was not heard for long enough";
    ringing.player.Close();

    const std::vector<HeardRun> runs = testing::heardRuns(recording->samples(), wave);
    ASSERT_GE(runs.size(), 6u) << testing::describe(runs);
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE("play-through " + std::to_string(i + 1) + " of " + testing::describe(runs));
        EXPECT_EQ(runs[i].firstFrame, 0u);
        if (i + 1 < 6) {
            EXPECT_EQ(runs[i].samples, wave.frames);
        }
        if (i > 0) {
            EXPECT_EQ(runs[i].firstSample - runs[i - 1].firstSample, wave.length())
                << "onsets " << msOf(runs[i].firstSample - runs[i - 1].firstSample) << " ms apart";
        }
    }
}

TEST_F(DesktopLatencySound, KillAlarmTenSecondsIntoAThirtySecondSoundLetsItPlayTwentySecondsMore)
{
    RingingPlayer ringing(writeWave(PositionWave{framesOf(30000ms), 0, kRate}));
    ringing.start();
    ASSERT_TRUE(hearFor(framesOf(10000ms), 20000)) << "the sound was not heard for ten seconds";
    const SteadyTime killedAt = std::chrono::steady_clock::now();
    ringing.kill(30000ms);
    ASSERT_TRUE(runUntil([&] { return !ringing.player.IsOpen(); }, 30000)) << "the device never closed";
    ASSERT_TRUE(recording->waitUntilRecorded(std::chrono::steady_clock::now() + 500ms, 10000));

    const std::vector<HeardRun> runs = testing::heardRuns(recording->samples(), wave);
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.size(), 1u) << "one whole play-through, nothing after it: " << testing::describe(runs);
    EXPECT_EQ(runs.front().firstFrame, 0u) << testing::describe(runs);
    EXPECT_EQ(runs.front().samples, wave.frames) << "heard to its last frame: " << testing::describe(runs);
    const double startMs = msOf(runs.front().firstSample);
    const double endMs = msOf(runs.back().firstSample + runs.back().samples);
    const double killedMs = recording->recordingMsAt(killedAt);
    EXPECT_NEAR(endMs - killedMs, 30000.0 - (killedMs - startMs), 300.0) << "the play-through under way runs to its end";
    std::printf("[ figures  ] Kill Alarm %.0f ms into a 30 s sound at a %d ms listener; it went on for %.0f ms\n",
                killedMs - startMs, kListenerLatencyMs, endMs - killedMs);
}

// Runs the event loop until the steady clock reaches `until`.
bool runUntilTime(SteadyTime until)
{
    return runUntil([until] { return std::chrono::steady_clock::now() >= until; },
                    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count()) + 5000);
}

TEST_F(DesktopLatencySound, AfterTheServerIsKilledAndStartedAgainTheSoundComesWithTheNewStreamFromWhereItWasHeard)
{
    RingingPlayer ringing(writeWave(PositionWave{framesOf(8000ms), 0, kRate}));
    ringing.start();
    ASSERT_TRUE(hearFor(framesOf(3000ms), 20000)) << "the sound was not heard";
    const SteadyTime killedAt = std::chrono::steady_clock::now();
    const testing::SoundServerComesBack serverComesBack;
    ASSERT_TRUE(testing::killSoundServer(5000)) << "the sound server did not stop";
    // Where the sound was when the server went, from the recording's own clock.
    const std::vector<HeardRun> before = testing::heardRuns(recording->samples(), wave);
    ASSERT_EQ(before.size(), 1u) << testing::describe(before);
    // The sound was heard at least to the last frame recorded, and at most to the frame that the
    // recording's clock places at the kill (it runs late by up to the recorder's latency).
    const double heardAtLeastMs = msOf(before.front().samples);
    const double heardAtKillMs = recording->recordingMsAt(killedAt) - msOf(before.front().firstSample);
    recording.reset();
    sink.reset();

    ASSERT_TRUE(testing::startSoundServer(10000)) << "the sound server did not start again";
    PulseRecording after(kListenerLatencyMs);
    ASSERT_TRUE(after.waitUntilStreaming(10000)) << "parec delivers nothing";
    ASSERT_TRUE(runUntil([] { return !pactl({"list", "short", "sink-inputs"}).value_or("").empty(); }, 5000))
        << "no stream came with the server";
    const SteadyTime streamAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(runUntil([&] {
        const auto runs = testing::heardRuns(after.samples(), wave);
        return !runs.empty() && after.samples().size() - runs.front().firstSample > framesOf(500ms);
    }, 10000)) << "the sound did not come back";
    ringing.player.Close();

    const std::vector<HeardRun> runs = testing::heardRuns(after.samples(), wave);
    const double backAfterMs = msOf(runs.front().firstSample) - after.recordingMsAt(streamAt);
    // The frame it resumed at, told modulo the cycle of positions: the one nearest the kill.
    const double cycleMs = msOf(testing::kPositionCycle);
    double resumedAtMs = msOf(runs.front().firstFrame);
    while (resumedAtMs + cycleMs / 2 < heardAtKillMs)
        resumedAtMs += cycleMs;
    EXPECT_LT(backAfterMs, 500.0) << "the sound came late after its new stream";
    // The server's word of what was played and the monitor's recording of it part by up to a
    // tenth of a second or so at this latency.
    EXPECT_GE(resumedAtMs, heardAtLeastMs - 150.0) << "the sound came back from before where it was heard";
    EXPECT_LE(resumedAtMs, heardAtKillMs + 300.0) << "the sound came back from past where it was heard";
    std::printf("[ figures  ] killed between %.0f and %.0f ms into the sound; back %.0f ms after the new stream, "
                "from %.0f ms into it\n",
                heardAtLeastMs, heardAtKillMs, backAfterMs, resumedAtMs);
}

// The mean loudness of the recording between two sample positions.
double meanLevel(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += std::abs(static_cast<double>(samples[i]));
    return to > from ? sum / static_cast<double>(to - from) / 32768.0 : 0.0;
}

TEST_F(DesktopLatencySound, AStreamMadeAgainAfterKillAlarmKeepsItsCutAndItsFade)
{
    RingingPlayer ringing(writeWave(PositionWave{framesOf(20000ms), 0, kRate}));
    ringing.start();
    ASSERT_TRUE(hearFor(framesOf(1000ms), 20000)) << "the sound was not heard";
    constexpr auto kLimit = 3000ms;
    const SteadyTime killedAt = std::chrono::steady_clock::now();
    ringing.kill(kLimit);
    const testing::SoundServerComesBack serverComesBack;
    ASSERT_TRUE(testing::killSoundServer(5000)) << "the sound server did not stop";
    recording.reset();
    sink.reset();
    ASSERT_TRUE(testing::startSoundServer(10000)) << "the sound server did not start again";
    PulseRecording after(kListenerLatencyMs);
    ASSERT_TRUE(after.waitUntilStreaming(10000)) << "parec delivers nothing";
    ASSERT_TRUE(runUntil([&] { return !ringing.player.IsOpen(); }, 10000)) << "the ringing did not end";
    ASSERT_TRUE(after.waitUntilRecorded(std::chrono::steady_clock::now() + 300ms, 5000));

    const std::vector<std::int16_t>& samples = after.samples();
    const auto last = std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t sample) { return sample != 0; });
    ASSERT_NE(last, samples.rend()) << "the sound did not come back before the limit";
    const std::size_t end = static_cast<std::size_t>(samples.rend() - last);
    const double endAfterKillMs = msOf(end) - after.recordingMsAt(killedAt);
    const std::size_t fade = framesOf(killAlarm::kFade);
    ASSERT_GT(end, 2 * fade) << "too little was heard to judge its end";
    const double before = meanLevel(samples, end - 2 * fade, end - fade);
    const double atTheEnd = meanLevel(samples, end - fade / 5, end);
    EXPECT_LT(endAfterKillMs, static_cast<double>(kLimit.count()) + 150.0) << "the sound went on past its limit";
    EXPECT_LT(atTheEnd, 0.4 * before) << "the sound stopped without its fade";
    std::printf("[ figures  ] Kill Alarm within 3 s, then the server killed and started again: sound ended %.0f ms "
                "after the press, its last %zu ms at %.2f of the level before the fade\n",
                endAfterKillMs, static_cast<std::size_t>(msOf(fade / 5)), atTheEnd / before);
}

// What the tests of a ringing against a server that is away or silent start from: the
// application with its message boxes answered OK, the real audio output, and a second of
// positions written to a wave file.
struct ServerTestScene {
    ServerTestScene()
    {
        dialogs.answerMessage(MessageButton::OK);
        testing::writePositionWave(path, wave);
    }

    testing::ScriptedDialogs dialogs;
    TApplication app;
    const AudioOutputOverride systemSound{openPulseAudioOutput};
    testing::TemporaryFolder folder;
    const PositionWave wave{framesOf(1000ms), 0, kRate};
    const std::string path = (folder.path() / "positions.wav").string();
};

TEST(DesktopLatencySoundServer, AwayAtTheMinuteAndUpThreeSecondsLaterIsToldOnceAndThenHeardFromTheStart)
{
    const std::string unavailable = PulseRecording::unavailableReason();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    const ServerTestScene scene;
    const testing::SoundServerComesBack serverComesBack;
    ASSERT_TRUE(testing::killSoundServer(5000)) << "the sound server did not stop";

    RingingPlayer ringing(scene.path);
    runGuarded([&ringing] { ringing.start(); });
    ASSERT_TRUE(runUntilTime(std::chrono::steady_clock::now() + 3000ms));
    ASSERT_EQ(scene.dialogs.messages().size(), 1u) << "told once while the server is away";
    EXPECT_EQ(scene.dialogs.messages().front().text,
              "Cannot play the sound file " + scene.path + ": No audio output is available (Connection refused).");
    ASSERT_TRUE(ringing.player.IsOpen()) << "the ringing waits for the server";

    ASSERT_TRUE(testing::startSoundServer(10000)) << "the sound server did not start again";
    const SteadyTime arrivedAt = std::chrono::steady_clock::now();
    PulseRecording recording(kListenerLatencyMs);
    ASSERT_TRUE(recording.waitUntilStreaming(10000)) << "parec delivers nothing";
    ASSERT_TRUE(runUntil([&] {
        const auto runs = testing::heardRuns(recording.samples(), scene.wave);
        return !runs.empty() && recording.samples().size() - runs.front().firstSample > framesOf(1500ms);
    }, 10000)) << "the sound did not come with the server";
    ringing.player.Close();

    const std::vector<HeardRun> runs = testing::heardRuns(recording.samples(), scene.wave);
    // When the first frame of the play-through heard first was played, told from where the
    // recording met it: a sound that came mid-way into the file would place it before the server.
    const HeardRun& first = runs.front();
    const double startedAfterMs =
        recording.recordingMsAt(arrivedAt) * -1.0 + msOf(first.firstSample) - msOf(first.firstFrame);
    EXPECT_GE(first.samples, framesOf(1200ms)) << "heard whole: " << testing::describe(runs);
    EXPECT_LT(startedAfterMs, 1000.0) << "the sound came late after the server";
    EXPECT_GT(startedAfterMs, -300.0) << "the sound did not start with a play-through: " << testing::describe(runs);
    EXPECT_EQ(scene.dialogs.messages().size(), 1u) << "told once in all";
    std::printf("[ figures  ] server away at the minute, up 3 s later: the play-through started %.0f ms after it "
                "answered\n", startedAfterMs);
}

// The run's sink suspended for the object's lifetime, as a user may suspend one: the server
// answers, a stream can be made, and nothing plays.
class SuspendedSink {
public:
    SuspendedSink()
    {
        const char* runSink = std::getenv("QUELTON_PULSE_SINK");
        m_sink = runSink != nullptr ? runSink : "";
        m_suspended = pactl({"suspend-sink", m_sink, "1"}).has_value();
    }
    ~SuspendedSink() { resume(); }
    SuspendedSink(const SuspendedSink&) = delete;
    SuspendedSink& operator=(const SuspendedSink&) = delete;

    bool suspended() const { return m_suspended; }
    void resume()
    {
        if (std::exchange(m_suspended, false))
            pactl({"suspend-sink", m_sink, "0"});
    }

private:
    std::string m_sink;
    bool m_suspended = false;
};

TEST(DesktopLatencySoundServer, ARingingHeardNothingOfThreeSecondsAfterItBeganIsToldOnceAndGoesOn)
{
    const std::string unavailable = PulseRecording::unavailableReason();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    const ServerTestScene scene;
    SuspendedSink sink;
    ASSERT_TRUE(sink.suspended()) << "the sink could not be suspended";

    RingingPlayer ringing(scene.path);
    const SteadyTime rangAt = std::chrono::steady_clock::now();
    runGuarded([&ringing] { ringing.start(); });
    ASSERT_TRUE(runUntil([&] { return !scene.dialogs.messages().empty(); }, 6000)) << "the silence was not told";
    const double toldAfterMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - rangAt).count();
    EXPECT_EQ(scene.dialogs.messages().front().text,
              "Cannot play the sound file " + scene.path
                  + ": The sound server does not play it (nothing has been heard 3 seconds after the ringing began).");
    EXPECT_GE(toldAfterMs, 2900.0) << "told before the ringing had its three seconds";
    ASSERT_TRUE(ringing.player.IsOpen()) << "the ringing goes on";

    // Once the sink plays again, the ringing is heard, and nothing more is said.
    sink.resume();
    PulseRecording recording(kListenerLatencyMs);
    ASSERT_TRUE(recording.waitUntilStreaming(10000)) << "parec delivers nothing";
    EXPECT_TRUE(runUntil([&] { return !testing::heardRuns(recording.samples(), scene.wave).empty(); }, 5000))
        << "the ringing was not heard once the sink played";
    ringing.player.Close();
    EXPECT_EQ(scene.dialogs.messages().size(), 1u) << "told once";
    std::printf("[ figures  ] a ringing on a suspended sink was told of after %.0f ms\n", toldAfterMs);
}

TEST(DesktopLatencySoundServer, UnderALimitOnItsAddressSpaceTheRingingIsHeardWithoutSharedMemory)
{
    const std::string unavailable = PulseRecording::unavailableReason();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    if (testing::UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow memory";
    // This suite's own test of every frame heard, run again in a process whose address space is
    // held to 300 MB: too little for the shared pools a connection maps, enough for one without.
    constexpr rlim_t kLimitBytes = 300ull * 1024 * 1024;
    QProcess child;
    child.setChildProcessModifier([] {
        const rlimit limit{kLimitBytes, kLimitBytes};
        ::setrlimit(RLIMIT_AS, &limit);
    });
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("/proc/self/exe"),
                {QStringLiteral("--gtest_filter=DesktopLatency/EveryFrameHeard.OnceAndInOrderFromTheFirst/1000ms")});
    ASSERT_TRUE(child.waitForFinished(60000)) << "the limited run did not end";
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[       OK ]"))) << output.toStdString();
}

} // namespace
} // namespace quelton
