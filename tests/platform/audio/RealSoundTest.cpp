// The media player through the real audio output into the run's private null sink, recorded from
// the sink's monitor: a sound looped by re-playing on each notice, as a ringing does, and a
// sound server that goes away and comes back during such a loop.
#include "platform/audio/AudioOutput.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/PulseAudioOutput.h"
#include "support/PulseRecording.h"
#include "support/RunUntil.h"
#include "support/TestFiles.h"
#include "support/ToneWave.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QProcess>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>

namespace quelton {
namespace {

using namespace std::chrono_literals;
using testing::PulseRecording;
using testing::runUntil;
using testing::SoundStretch;
using testing::SteadyTime;

constexpr int kToneMs = 300;
const testing::ToneWave kTone{660.0, kToneMs, 44100, 1, 0.5};

double soundedMs(const std::vector<SoundStretch>& stretches)
{
    return std::accumulate(stretches.begin(), stretches.end(), 0.0,
                           [](double sum, const SoundStretch& s) { return sum + s.lengthMs(); });
}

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

    TMediaPlayer player;
    bool looping = false;
    int notices = 0;
    SteadyTime playedAt;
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
    std::string gaps;
    for (std::size_t i = 1; i < stretches.size(); ++i)
        gaps += (gaps.empty() ? "" : " ") + std::to_string(stretches[i].startMs - stretches[i - 1].endMs);
    std::printf("[ figures  ] Play to first sample at the sink: %.1f ms; stretches of sound: %zu; "
                "gaps between play-throughs (ms): %s\n",
                delayMs, stretches.size(), gaps.empty() ? "none measurable (< 0.2 ms)" : gaps.c_str());
    RecordProperty("PlayToFirstSampleMs", std::to_string(delayMs));
    RecordProperty("GapsMs", gaps);
}

// The pid in the run's pid file of the sound server.
pid_t soundServerPid()
{
    std::ifstream file(std::getenv("QUELTON_PULSE_PIDFILE"));
    long pid = 0;
    file >> pid;
    return static_cast<pid_t>(pid);
}

// Kills the process, as a crash would, and runs the event loop until it is gone (its pidfd
// becomes readable then).
bool stopProcess(pid_t pid, int timeoutMs)
{
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0 || ::kill(pid, SIGKILL) != 0)
        return false;
    bool gone = false;
    QSocketNotifier exited(pidfd, QSocketNotifier::Read);
    QObject::connect(&exited, &QSocketNotifier::activated, [&gone] { gone = true; });
    const bool ok = runUntil([&gone] { return gone; }, timeoutMs);
    ::close(pidfd);
    return ok;
}

// Runs the run's start command for the sound server and the event loop until it has finished.
bool startSoundServer(int timeoutMs)
{
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedChannels);
    start.startCommand(QString::fromLocal8Bit(std::getenv("QUELTON_PULSE_START")));
    const bool finished = runUntil([&start] { return start.state() == QProcess::NotRunning; }, timeoutMs);
    return finished && start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0;
}

TEST_F(RealSound, TheFirstOpenAfterTheSoundServerCameBackIsHeard)
{
    LoopingPlayer loop(wavePath);
    {
        PulseRecording recording;
        ASSERT_TRUE(recording.waitUntilStreaming(5000));
        loop.start();
        ASSERT_TRUE(runUntil([&] { return loop.notices >= 1; }, 5000)) << "the loop never came round";
        ASSERT_GT(recording.soundStretches().size(), 0u) << "nothing heard before the server went";

        const pid_t server = soundServerPid();
        ASSERT_GT(server, 0);
        ASSERT_TRUE(stopProcess(server, 5000)) << "the sound server did not stop";
    }

    // While the server is away the program goes on: its timers tick and nothing blocks.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(100);
    ASSERT_TRUE(runUntil([&] { return ticks >= 10; }, 5000)) << "the event loop stalled: " << ticks << " ticks";
    // A ringing now cannot open the sound, and says so.
    try {
        loop.start();
        ADD_FAILURE() << "Open succeeded without a sound server";
    } catch (const EMCIDeviceError& error) {
        EXPECT_THAT(error.what(), ::testing::StartsWith("No audio output is available ("));
    }
    EXPECT_FALSE(loop.player.IsOpen());

    ASSERT_TRUE(startSoundServer(10000)) << "the sound server did not start again";
    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000));
    const int noticesBefore = loop.notices;
    loop.start(false); // one play-through, then the device closes
    ASSERT_TRUE(runUntil([&] { return loop.notices > noticesBefore && !loop.player.IsOpen(); }, 5000))
        << "the play-through after the restart never ended";
    ASSERT_TRUE(recording.waitUntilRecorded(loop.closedAt + 100ms, 5000));
    EXPECT_NEAR(soundedMs(recording.soundStretches()), kToneMs, 0.1 * kToneMs) << "the sound is not heard again";
}

} // namespace
} // namespace quelton
