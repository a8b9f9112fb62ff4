// The media player through the real audio output into the test's private null sink, recorded from
// the sink's monitor: a sound looped by re-playing on each notice, as a ringing does, with the
// server at low and at large latency; files that lie about their length or hold float samples;
// a sound server that goes away and comes back, or stops answering, during such a loop.
#include "platform/application/Application.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/PulseAudioOutput.h"
#include "platform/base/ErrorBoundary.h"
#include "support/DesktopSink.h"
#include "support/Pactl.h"
#include "support/PulseRecording.h"
#include "support/RunUntil.h"
#include "support/Sanitizers.h"
#include "support/ScriptedDialogs.h"
#include "support/SoundServerProcess.h"
#include "support/TestFiles.h"
#include "support/ToneWave.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>
#include <string>

namespace quelton {
namespace {

using namespace std::chrono_literals;
using testing::DesktopSink;
using testing::pactl;
using testing::PulseRecording;
using testing::runUntil;
using testing::SoundStretch;
using testing::SteadyTime;

constexpr int kToneMs = 300;
const testing::ToneWave kTone{660.0, kToneMs, 44100, 1, 0.5};
// The most silence the loop may leave between two play-throughs.
constexpr double kMostGapMs = 50.0;

double soundedMs(const std::vector<SoundStretch>& stretches)
{
    return std::accumulate(stretches.begin(), stretches.end(), 0.0,
                           [](double sum, const SoundStretch& s) { return sum + s.lengthMs(); });
}

// The silences between stretches of sound, in milliseconds.
std::vector<double> gapsMs(const std::vector<SoundStretch>& stretches)
{
    std::vector<double> gaps;
    for (std::size_t i = 1; i < stretches.size(); ++i)
        gaps.push_back(stretches[i].startMs - stretches[i - 1].endMs);
    return gaps;
}

std::string describe(const std::vector<double>& gaps)
{
    std::string text;
    for (const double gap : gaps)
        text += (text.empty() ? "" : " ") + std::to_string(gap);
    return text.empty() ? "none measurable (< 0.2 ms)" : text;
}

// What the server says of the default sink's latency now, for the figures.
std::string sinkLatency()
{
    const std::string sink = pactl({"get-default-sink"}).value_or("");
    const std::string sinks = pactl({"list", "sinks"}).value_or("");
    bool isDefault = false;
    std::istringstream lines(sinks);
    for (std::string line; std::getline(lines, line);) {
        line.erase(0, line.find_first_not_of(" \t"));
        if (line.rfind("Name: ", 0) == 0)
            isDefault = line.substr(6) == sink;
        else if (isDefault && line.rfind("Latency: ", 0) == 0)
            return sink + ": " + line;
    }
    return "unknown";
}

// The name of the sink of a desktop's kind that the large-latency loop plays on.
constexpr const char* kDesktopSinkName = "quelton_desktop";

// A player that loops its sound while `looping` holds: every notice plays again, and the first
// notice after looping stops closes the device, as the ringing does.
class LoopingPlayer {
public:
    explicit LoopingPlayer(const std::string& path)
    {
        player.SetFileName(path);
        player.OnNotify = [this] {
            ++notices;
            if (looping) {
                player.Play();
            } else {
                player.Close();
                closedAt = std::chrono::steady_clock::now();
            }
        };
    }

    void start(bool keepLooping = true)
    {
        looping = keepLooping;
        player.Open();
        playedAt = std::chrono::steady_clock::now();
        player.Play();
    }

    // As "Kill Alarm" does: the play-through under way is the last.
    void kill(std::chrono::milliseconds limit = 3000ms)
    {
        looping = false;
        killedAt = std::chrono::steady_clock::now();
        player.EndPlayThroughWithin(limit);
    }

    TMediaPlayer player;
    bool looping = false;
    int notices = 0;
    SteadyTime playedAt;
    SteadyTime killedAt;
    SteadyTime closedAt;
};

class RealSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = PulseRecording::unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        wavePath = (folder.path() / "tone.wav").string();
        testing::writeToneWave(wavePath, kTone);
    }

    const AudioOutputOverride systemSound{openPulseAudioOutput};

    testing::TemporaryFolder folder;
    std::string wavePath;
};

TEST_F(RealSound, LoopHoldsTheToneAndEndsAfterThePlayThroughUnderWay)
{
    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000)) << "parec delivers nothing";

    LoopingPlayer loop(wavePath);
    loop.start();
    // Three play-throughs end while looping; the fourth is the one under way when it stops.
    ASSERT_TRUE(runUntil([&] { return loop.notices >= 3; }, 10000)) << "notices: " << loop.notices;
    loop.looping = false;
    ASSERT_TRUE(runUntil([&] { return !loop.player.IsOpen(); }, 5000)) << "the last play-through never ended";
    EXPECT_EQ(loop.notices, 4);
    // Long enough after the close to hear a play-through that should not be there.
    ASSERT_TRUE(recording.waitUntilRecorded(loop.closedAt + 2 * std::chrono::milliseconds(kToneMs), 5000));

    const auto stretches = recording.soundStretches();
    ASSERT_FALSE(stretches.empty()) << "nothing was heard";
    EXPECT_NEAR(soundedMs(stretches), 4 * kToneMs, 0.1 * kToneMs) << "four whole play-throughs, no more";
    const double lastSoundMs = stretches.back().endMs;
    EXPECT_LT(lastSoundMs, recording.recordingMsAt(loop.closedAt) + 100.0)
        << "sound goes on after the device closed";
    EXPECT_GT(recording.recordedMs() - lastSoundMs, 1.5 * kToneMs) << "silence after the last play-through";

    const double delayMs = stretches.front().startMs - recording.recordingMsAt(loop.playedAt);
    const std::vector<double> gaps = gapsMs(stretches);
    for (const double gap : gaps)
        EXPECT_LE(gap, kMostGapMs) << "silence between two play-throughs";
    std::printf("[ figures  ] low latency (%s): Play to first sample at the sink: %.1f ms; stretches of "
                "sound: %zu; gaps between play-throughs (ms): %s\n",
                sinkLatency().c_str(), delayMs, stretches.size(), describe(gaps).c_str());
    RecordProperty("PlayToFirstSampleMs", std::to_string(delayMs));
    RecordProperty("GapsMs", describe(gaps));
}

TEST_F(RealSound, LoopHasNoGapWhenTheServerRunsAtALargeLatency)
{
    // Nothing but this recorder and the clock on a sink like a desktop's, and the recorder asks
    // for two seconds: the sink runs at the latency of an ordinary desktop.
    const DesktopSink sink(kDesktopSinkName);
    ASSERT_TRUE(sink.isDefault()) << "no sink of the desktop's kind";
    PulseRecording recording(2000, sink.name());
    ASSERT_TRUE(recording.waitUntilStreaming(10000)) << "parec delivers nothing";
    constexpr int toneMs = 600;
    const std::string path = (folder.path() / "chime.wav").string();
    testing::writeToneWave(path, testing::ToneWave{660.0, toneMs, 44100, 2, 0.5});

    LoopingPlayer loop(path);
    loop.start();
    // Five play-throughs heard. Only the loop is judged: what "Kill Alarm" then writes over is
    // taken back by the sink's rewind, which a recording of its monitor cannot follow.
    constexpr double heardMs = 5 * toneMs;
    ASSERT_TRUE(runUntil([&] {
        const auto heard = recording.soundStretches();
        return !heard.empty() && recording.recordedMs() - heard.front().startMs > heardMs + 100.0;
    }, 20000)) << "the loop was not heard for " << heardMs << " ms";
    const std::string latency = sinkLatency();
    EXPECT_GE(loop.notices, 4) << "a notice for each play-through heard";
    loop.kill();
    ASSERT_TRUE(runUntil([&] { return !loop.player.IsOpen(); }, 10000)) << "the last play-through never ended";

    std::vector<SoundStretch> stretches = recording.soundStretches();
    const double loopEndMs = stretches.front().startMs + heardMs;
    std::erase_if(stretches, [&](const SoundStretch& s) { return s.startMs >= loopEndMs; });
    stretches.back().endMs = std::min(stretches.back().endMs, loopEndMs);
    const std::vector<double> gaps = gapsMs(stretches);
    for (const double gap : gaps)
        EXPECT_LE(gap, kMostGapMs) << "silence between two play-throughs";
    EXPECT_NEAR(soundedMs(stretches), heardMs, kMostGapMs) << "the loop held its sound";
    // What was written ahead of the cut is written over with silence; the device closes once the
    // last sound has been played, without waiting for that silence (two seconds here).
    const double quietBeforeCloseMs =
        recording.recordingMsAt(loop.closedAt) - recording.soundStretches().back().endMs;
    EXPECT_LT(quietBeforeCloseMs, 1500.0) << "the device stayed open over the silence after its sound";
    std::printf("[ figures  ] large latency (%s): %.0f ms of the loop heard in %zu stretch(es); gaps "
                "between play-throughs (ms): %s\n",
                latency.c_str(), soundedMs(stretches), stretches.size(), describe(gaps).c_str());
    RecordProperty("LargeLatencyGapsMs", describe(gaps));
}

TEST_F(RealSound, AFileShorterThanItsHeaderClaimsLoopsWhatItHolds)
{
    // The header claims about two gigabytes of samples; the file holds 300 ms of them.
    testing::claimSampleBytes(wavePath, 0x7FFF0000u);
    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000));
    LoopingPlayer loop(wavePath);
    loop.start();
    ASSERT_TRUE(runUntil([&] { return loop.notices >= 3; }, 10000)) << "notices: " << loop.notices;
    loop.kill();
    ASSERT_TRUE(runUntil([&] { return !loop.player.IsOpen(); }, 5000));
    ASSERT_TRUE(recording.waitUntilRecorded(loop.closedAt + 300ms, 5000));
    const auto stretches = recording.soundStretches();
    EXPECT_NEAR(soundedMs(stretches), loop.notices * kToneMs, 0.1 * kToneMs) << "what the file holds, once a play-through";
    for (const double gap : gapsMs(stretches))
        EXPECT_LE(gap, kMostGapMs);
}

TEST_F(RealSound, AFloatWaveIsHeardAtItsLevel)
{
    testing::ToneWave tone = kTone;
    tone.floatSamples = true;
    testing::writeToneWave(wavePath, tone);
    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000));
    LoopingPlayer loop(wavePath);
    loop.start(false);
    ASSERT_TRUE(runUntil([&] { return !loop.player.IsOpen(); }, 5000)) << "the play-through never ended";
    ASSERT_TRUE(recording.waitUntilRecorded(loop.closedAt + 100ms, 5000));
    const double peak = recording.peakLevel(0, recording.recordedMs());
    EXPECT_NEAR(peak, tone.peak, 0.05) << "the float samples are heard at their own level";
    EXPECT_NEAR(soundedMs(recording.soundStretches()), kToneMs, 0.1 * kToneMs);
    std::printf("[ figures  ] float wave of peak %.2f heard at peak %.3f\n", tone.peak, peak);
}

// The resident memory of this process, in kilobytes.
long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

TEST_F(RealSound, MemoryWhileRingingDoesNotGrowWithTheFilesLength)
{
    if (testing::UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer keeps freed memory back, which the resident memory counts";
    namespace fs = std::filesystem;
    // A second of tone; three hours of sound (a second of tone, then silence held sparsely on
    // disk); and a file whose header claims two gigabytes that it does not hold.
    const std::string second = (folder.path() / "second.wav").string();
    testing::writeToneWave(second, testing::ToneWave{660.0, 1000, 44100, 2, 0.5});
    const std::string hours = (folder.path() / "hours.wav").string();
    testing::writeToneWave(hours, testing::ToneWave{660.0, 1000, 44100, 1, 0.5});
    constexpr std::uint32_t threeHoursBytes = 3u * 3600u * 44100u * 2u;
    const auto header = fs::file_size(hours) - 44100u * 2u;
    testing::claimSampleBytes(hours, threeHoursBytes);
    fs::resize_file(hours, header + threeHoursBytes);
    const std::string lying = (folder.path() / "lying.wav").string();
    testing::writeToneWave(lying, testing::ToneWave{660.0, 1000, 44100, 2, 0.5});
    testing::claimSampleBytes(lying, 0x7FFF0000u);

    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000));
    const auto ringFor = [&](const std::string& path) {
        LoopingPlayer loop(path);
        loop.start();
        EXPECT_TRUE(recording.waitUntilRecorded(loop.playedAt + 1500ms, 10000));
        const long rss = residentKilobytes();
        loop.player.Close();
        return rss;
    };
    ringFor(second); // the first ringing loads the libraries and sets up the server's buffers
    const long secondRss = ringFor(second);
    const long hoursRss = ringFor(hours);
    const long lyingRss = ringFor(lying);
    EXPECT_LT(hoursRss - secondRss, 2048) << "kB more for three hours of sound than for a second";
    EXPECT_LT(lyingRss - secondRss, 2048) << "kB more for a header that lies";
    std::printf("[ figures  ] resident memory while ringing: 1 s wave %ld kB, 3-hour wave (%.0f MB) %ld kB, "
                "wave claiming 2 GB %ld kB\n",
                secondRss, static_cast<double>(fs::file_size(hours)) / 1e6, hoursRss, lyingRss);
}

TEST_F(RealSound, TheFirstOpenAfterTheSoundServerCameBackIsHeard)
{
    testing::ScriptedDialogs dialogs;
    TApplication app;
    dialogs.answerMessage(MessageButton::OK);
    LoopingPlayer loop(wavePath);
    {
        PulseRecording recording;
        ASSERT_TRUE(recording.waitUntilStreaming(5000));
        loop.start();
        ASSERT_TRUE(runUntil([&] { return loop.notices >= 1; }, 5000)) << "the loop never came round";
        ASSERT_GT(recording.soundStretches().size(), 0u) << "nothing heard before the server went";

        ASSERT_GT(testing::soundServerPid(), 0);
        ASSERT_TRUE(testing::killSoundServer(5000)) << "the sound server did not stop";
    }

    // While the server is away the program goes on: its timers tick and nothing blocks.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(100);
    ASSERT_TRUE(runUntil([&] { return ticks >= 10; }, 5000)) << "the event loop stalled: " << ticks << " ticks";
    // A ringing now cannot play the sound, says so, and waits for the server.
    loop.start();
    ASSERT_TRUE(runUntil([&] { return !dialogs.messages().empty(); }, 5000)) << "nothing was said";
    EXPECT_THAT(dialogs.messages().front().text,
                ::testing::StartsWith("Cannot play the sound file " + wavePath + ": No audio output is available ("));
    EXPECT_TRUE(loop.player.IsOpen());

    ASSERT_TRUE(testing::startSoundServer(10000)) << "the sound server did not start again";
    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000));
    const int noticesBefore = loop.notices;
    loop.start(false); // one play-through, then the device closes
    ASSERT_TRUE(runUntil([&] { return loop.notices > noticesBefore && !loop.player.IsOpen(); }, 5000))
        << "the play-through after the restart never ended";
    ASSERT_TRUE(recording.waitUntilRecorded(loop.closedAt + 100ms, 5000));
    EXPECT_NEAR(soundedMs(recording.soundStretches()), kToneMs, 0.1 * kToneMs) << "the sound is not heard again";
}

TEST_F(RealSound, TheSoundComesBackInTheSameRingingAfterTheServerRestarts)
{
    testing::ScriptedDialogs dialogs;
    TApplication app;
    LoopingPlayer loop(wavePath);
    {
        PulseRecording recording;
        ASSERT_TRUE(recording.waitUntilStreaming(5000));
        loop.start();
        ASSERT_TRUE(runUntil([&] { return loop.notices >= 1; }, 5000)) << "the loop never came round";
        ASSERT_TRUE(testing::killSoundServer(5000)) << "the sound server did not stop";
    }
    // The ringing stands while the server is away, and nobody is told of each attempt.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(100);
    ASSERT_TRUE(runUntil([&] { return ticks >= 25; }, 10000)) << "the event loop stalled: " << ticks << " ticks";
    EXPECT_TRUE(loop.player.IsOpen());

    ASSERT_TRUE(testing::startSoundServer(10000)) << "the sound server did not start again";
    const SteadyTime returnedAt = std::chrono::steady_clock::now();
    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000));
    ASSERT_TRUE(runUntil([&] { return !recording.soundStretches().empty(); }, 10000))
        << "the sound did not come back";
    const double backAfterMs = recording.recordingMsAt(returnedAt) * -1.0 + recording.soundStretches().front().startMs;
    const int noticesBack = loop.notices;
    ASSERT_TRUE(runUntil([&] { return loop.notices >= noticesBack + 2; }, 5000)) << "the loop did not go on";
    loop.kill();
    ASSERT_TRUE(runUntil([&] { return !loop.player.IsOpen(); }, 5000));
    EXPECT_TRUE(dialogs.messages().empty()) << "a message came: " << dialogs.messages().front().text;
    EXPECT_LT(backAfterMs, 4000.0) << "the sound came back only long after the server";
    std::printf("[ figures  ] sound heard again %.0f ms after the sound server answered again "
                "(the recorder joins it after that, so this is an upper bound)\n",
                backAfterMs);
}

TEST_F(RealSound, AfterTheServerRestartsTheSoundResumesWhereItWasHeard)
{
    testing::ScriptedDialogs dialogs;
    TApplication app;
    // Two seconds of a low tone, then two seconds of a high one.
    const std::string path = (folder.path() / "halves.wav").string();
    testing::ToneWave halves{440.0, 4000, 44100, 1, 0.5};
    halves.secondHalfFrequency = 880.0;
    testing::writeToneWave(path, halves);
    LoopingPlayer loop(path);
    {
        PulseRecording recording;
        ASSERT_TRUE(recording.waitUntilStreaming(5000));
        loop.start();
        // The first notice comes as the second play-through starts to be heard; the server goes
        // 2.8 s into it, well inside its second half.
        ASSERT_TRUE(runUntil([&] { return loop.notices >= 1; }, 10000)) << "the loop never came round";
        const SteadyTime secondPass = std::chrono::steady_clock::now();
        ASSERT_TRUE(runUntil([&] { return std::chrono::steady_clock::now() >= secondPass + 2800ms; }, 5000));
        ASSERT_TRUE(testing::killSoundServer(5000)) << "the sound server did not stop";
    }
    ASSERT_TRUE(testing::startSoundServer(10000)) << "the sound server did not start again";
    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000));
    ASSERT_TRUE(runUntil([&] {
        const auto heard = recording.soundStretches();
        return !heard.empty() && recording.recordedMs() - heard.front().startMs > 400.0;
    }, 10000)) << "the sound did not come back";
    const double backMs = recording.soundStretches().front().startMs;
    const double pitch = recording.frequency(backMs + 50.0, backMs + 350.0);
    loop.kill();
    ASSERT_TRUE(runUntil([&] { return !loop.player.IsOpen(); }, 10000));
    EXPECT_NEAR(pitch, 880.0, 40.0) << "the sound came back from elsewhere than where it was heard";
    EXPECT_TRUE(dialogs.messages().empty());
    std::printf("[ figures  ] back after the server's restart at %.0f Hz (the second half is 880 Hz, the first 440 Hz)\n",
                pitch);
}

// Stops the process with SIGSTOP for its lifetime, and lets it go on after.
class StoppedProcess {
public:
    explicit StoppedProcess(pid_t pid) : m_pid(pid) { m_stopped = ::kill(pid, SIGSTOP) == 0; }
    ~StoppedProcess()
    {
        if (m_stopped)
            ::kill(m_pid, SIGCONT);
    }
    StoppedProcess(const StoppedProcess&) = delete;
    StoppedProcess& operator=(const StoppedProcess&) = delete;
    bool stopped() const { return m_stopped; }

private:
    pid_t m_pid;
    bool m_stopped = false;
};

TEST_F(RealSound, OpenWithAServerThatNeverAnswersKeepsTheEventLoopGoingAndSaysSo)
{
    testing::ScriptedDialogs dialogs;
    TApplication app;
    dialogs.answerMessage(MessageButton::OK);
    // The server's socket still accepts connections; it answers nothing.
    const StoppedProcess server(testing::soundServerPid());
    ASSERT_TRUE(server.stopped());

    // The longest time between two ticks of a 10 ms timer is the longest the event loop stalled.
    using Ms = std::chrono::duration<double, std::milli>;
    SteadyTime lastTick = std::chrono::steady_clock::now();
    Ms longestStall{0};
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const SteadyTime now = std::chrono::steady_clock::now();
        longestStall = std::max(longestStall, Ms(now - lastTick));
        lastTick = now;
    });
    ticker.start(10);
    ASSERT_TRUE(runUntil([&] { return longestStall > Ms(0); }, 1000));

    LoopingPlayer loop(wavePath);
    const SteadyTime openedAt = std::chrono::steady_clock::now();
    runGuarded([&loop] { loop.start(); });
    const Ms openTook = std::chrono::steady_clock::now() - openedAt;
    ASSERT_TRUE(runUntil([&] { return !dialogs.messages().empty(); }, 5000)) << "nothing was said";
    const Ms reportedAfter = std::chrono::steady_clock::now() - openedAt;
    ticker.stop();

    EXPECT_EQ(dialogs.messages().front().text,
              "Cannot play the sound file " + wavePath + ": No audio output is available (the sound server does not answer).");
    EXPECT_TRUE(loop.player.IsOpen()) << "the device waits for the server";
    EXPECT_LT(openTook.count(), 250.0) << "Open and Play held the GUI thread";
    EXPECT_LT(longestStall.count(), 250.0) << "the event loop stalled";
    EXPECT_LT(reportedAfter.count(), 3000.0) << "the message came late";
    std::printf("[ figures  ] server stopped with SIGSTOP: Open and Play took %.1f ms, longest stall of "
                "the event loop %.1f ms, message after %.0f ms\n",
                openTook.count(), longestStall.count(), reportedAfter.count());
}

} // namespace
} // namespace quelton
