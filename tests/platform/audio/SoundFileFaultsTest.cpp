// A sound file that reads slowly, fails, or is cut short while it rings, played through the real
// audio output into the test's null sink: the event loop never stalls, "Kill Alarm" and Exit keep
// their time, a slow file is heard after its first read, and a failure is told once while the
// sound goes on with what was read.
#include "platform/application/Application.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/PulseAudioOutput.h"
#include "platform/base/ErrorBoundary.h"
#include "support/PulseRecording.h"
#include "support/ReadShaping.h"
#include "support/RunUntil.h"
#include "support/ScriptedDialogs.h"
#include "support/TestFiles.h"
#include "support/ToneWave.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace quelton {
namespace {

using namespace std::chrono_literals;
using testing::PulseRecording;
using testing::ReadShaping;
using testing::runUntil;
using testing::SteadyTime;
using Ms = std::chrono::duration<double, std::milli>;

SteadyTime now()
{
    return std::chrono::steady_clock::now();
}

// The longest time between two ticks of a 10 ms timer: the longest the event loop stalled.
class StallWatch {
public:
    StallWatch()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const SteadyTime tick = now();
            m_longest = std::max(m_longest, Ms(tick - m_last));
            m_last = tick;
        });
        m_ticker.start(10);
    }
    Ms longest() const { return m_longest; }

private:
    QTimer m_ticker;
    SteadyTime m_last = now();
    Ms m_longest{0};
};

// A player that rings as the clock does: every notice plays again until it is killed, and the
// notice after that closes the device.
class Ringing {
public:
    explicit Ringing(const std::string& path)
    {
        player->SetFileName(path);
        player->OnNotify = [this] {
            if (looping)
                player->Play();
            else
                player->Close();
        };
    }
    void start()
    {
        looping = true;
        runGuarded([this] {
            player->Open();
            player->Play();
        });
    }
    void kill(std::chrono::milliseconds limit)
    {
        looping = false;
        player->EndPlayThroughWithin(limit);
    }

    std::unique_ptr<TMediaPlayer> player = std::make_unique<TMediaPlayer>();
    bool looping = false;
};

class SoundFileFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string reason = PulseRecording::unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }

    std::string write(const std::string& name, int milliseconds)
    {
        const std::string path = (folder.path() / name).string();
        testing::writeToneWave(path, testing::ToneWave{660.0, milliseconds, 44100, 1, 0.5});
        return path;
    }

    // Whether the sink sounded throughout the stretch of the recording.
    static bool soundedThroughout(const PulseRecording& recording, double fromMs, double toMs)
    {
        double sounded = 0;
        for (const testing::SoundStretch& s : recording.soundStretches())
            sounded += std::max(0.0, std::min(s.endMs, toMs) - std::max(s.startMs, fromMs));
        return sounded > 0.95 * (toMs - fromMs);
    }

    const AudioOutputOverride systemSound{openPulseAudioOutput};
    testing::ScriptedDialogs dialogs;
    TApplication app;
    testing::TemporaryFolder folder;
};

TEST_F(SoundFileFaults, ASlowFileNeverHoldsUpTheWindowKillAlarmOrExit)
{
    struct Case {
        std::chrono::milliseconds perRead;
        long readsBeforeKill;
    };
    // The reads come a first block and then 256 KiB at a time: a minute of the tone is 21 of them.
    for (const Case c : {Case{2000ms, 3}, Case{200ms, 10}}) {
        SCOPED_TRACE(std::to_string(c.perRead.count()) + " ms a read");
        const std::string path = write("slow.wav", 60000);
        const ReadShaping slow("slow.wav", c.perRead);
        const StallWatch stalls;
        Ringing ringing(path);
        ringing.start();
        ASSERT_TRUE(runUntil([&] { return ReadShaping::reads() >= c.readsBeforeKill; }, 30000));

        constexpr auto limit = 2000ms;
        const SteadyTime killedAt = now();
        ringing.kill(limit);
        ASSERT_TRUE(runUntil([&] { return !ringing.player->IsOpen(); }, 10000)) << "the sound never ended";
        const Ms killTook = now() - killedAt;

        // The next ringing, then the player freed as Exit frees it, with a read under way.
        ringing.start();
        ASSERT_TRUE(runUntil([&] { return ReadShaping::reads() >= c.readsBeforeKill + 1; }, 10000));
        const SteadyTime exitAt = now();
        ringing.player.reset();
        const Ms exitTook = now() - exitAt;

        EXPECT_LT(stalls.longest().count(), 100.0) << "the event loop stalled";
        EXPECT_LE(killTook.count(), static_cast<double>(limit.count()) + 1000.0) << "Kill Alarm outlasted its bound";
        EXPECT_LT(exitTook.count(), 1000.0) << "freeing the player waited for the disk";
        EXPECT_TRUE(dialogs.messages().empty()) << "a slow file is no failure: " << dialogs.messages().front().text;
        std::printf("[ figures  ] %lld ms a read: longest stall of the event loop %.1f ms; sound ended %.0f ms "
                    "after a finish within %lld ms; the player freed in %.1f ms\n",
                    static_cast<long long>(c.perRead.count()), stalls.longest().count(), killTook.count(),
                    static_cast<long long>(limit.count()), exitTook.count());
    }
}

TEST_F(SoundFileFaults, AFileOnAFolderThatAnswersEachReadInTwoSecondsIsHeardAfterOneRead)
{
    const std::string path = write("distant.wav", 20000);
    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000));
    const ReadShaping distant("distant.wav", 2000ms);
    Ringing ringing(path);
    const SteadyTime rang = now();
    ringing.start();
    long readsBeforeSound = -1;
    ASSERT_TRUE(runUntil(
        [&] {
            if (recording.soundStretches().empty())
                return false;
            readsBeforeSound = ReadShaping::reads();
            return true;
        },
        60000))
        << "nothing was heard";
    const Ms heardAfter = recording.steadyTimeAt(recording.soundStretches().front().startMs) - rang;
    // The header and the first of the sound come in the file's first block; the read after it
    // may have started by the time its sound is heard.
    EXPECT_LE(readsBeforeSound, 2);
    EXPECT_LT(heardAfter.count(), 8000.0) << "a ringing heard that late is a ringing missed";
    std::printf("[ figures  ] 2000 ms a read: first heard %.0f ms after the ringing, after %ld read(s) of the file\n",
                heardAfter.count(), readsBeforeSound);
    ringing.kill(2000ms);
    ASSERT_TRUE(runUntil([&] { return !ringing.player->IsOpen(); }, 10000)) << "the sound never ended";
}

TEST_F(SoundFileFaults, AFileThatFailsOrIsCutShortWhileRingingIsToldOnceAndStaysAudible)
{
    struct Case {
        const char* name;
        long readsBeforeFailing; // negative: the file is cut short instead
    };
    // The first block and two reads of 256 KiB hold the first 6.5 s of the tone.
    for (const Case c : {Case{"read error", 3}, Case{"cut short", -1}}) {
        SCOPED_TRACE(c.name);
        const std::string path = write("failing.wav", 20000);
        const ReadShaping failing("failing.wav", 0ms, c.readsBeforeFailing);
        PulseRecording recording;
        ASSERT_TRUE(recording.waitUntilStreaming(5000));
        const std::size_t messagesBefore = dialogs.messages().size();
        dialogs.answerMessage(MessageButton::OK);
        Ringing ringing(path);
        ringing.start();
        ASSERT_TRUE(recording.waitUntilRecorded(now() + 1000ms, 5000));
        if (c.readsBeforeFailing < 0)
            std::filesystem::resize_file(path, 0);
        ASSERT_TRUE(runUntil([&] { return dialogs.messages().size() > messagesBefore; }, 20000)) << "nothing was said";
        const SteadyTime toldAt = now();
        // Three seconds more of ringing: it goes on with what was read.
        ASSERT_TRUE(recording.waitUntilRecorded(toldAt + 3000ms, 10000));
        ringing.kill(30000ms);
        ASSERT_TRUE(runUntil([&] { return !ringing.player->IsOpen(); }, 40000));

        ASSERT_EQ(dialogs.messages().size(), messagesBefore + 1) << "told once";
        EXPECT_THAT(dialogs.messages().back().text, ::testing::StartsWith("Cannot play the sound file " + path + ": "));
        if (c.readsBeforeFailing < 0) {
            EXPECT_EQ(dialogs.messages().back().text, "Cannot play the sound file " + path + ": the file was cut short.");
        }
        const double toldMs = recording.recordingMsAt(toldAt);
        EXPECT_TRUE(soundedThroughout(recording, toldMs, toldMs + 3000.0)) << "the sink fell silent after the failure";
        std::printf("[ figures  ] %s: told \"%s\"; the sink sounded on for the 3 s recorded after it\n", c.name,
                    dialogs.messages().back().text.c_str());
    }
}

} // namespace
} // namespace quelton
