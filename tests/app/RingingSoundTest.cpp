// A ringing heard through the real audio output, recorded from the test's private null sink: the
// tone loops while "Kill Alarm" stands and falls silent after the play-through under way, also
// when that is twenty seconds more of a thirty-second sound.
#include "app/AlarmFixture.h"

#include "platform/audio/AudioOutput.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/PulseAudioOutput.h"
#include "support/PulseRecording.h"
#include "support/RunUntil.h"
#include "support/ToneWave.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace quelton::testing {
namespace {

// The length of one play-through, from which the first test derives its waits and limits: 300 * 5
// / 2 waits for 750 ms of recording, 2 * 300 * 0.9 demands at least 540 ms of sound, and 0.1 * 300
// allows an error of 30 ms.
constexpr int ToneMs = 300;
const ToneWave Tone{660.0, ToneMs, 44100, 1, 0.5};

// Adds up the stretches alone, so the silence between them does not count; an empty list gives 0.
double SoundedMs(const std::vector<SoundStretch>& stretches)
{
    // The start value has to be a double: std::accumulate takes the type of its sum from it, and
    // an int 0 would drop the fraction after each stretch.
    return std::accumulate(stretches.begin(), stretches.end(), 0.0,
                           [](double sum, const SoundStretch& s) { return sum + s.lengthMs(); });
}

class RingingSound : public AlarmFixture {
protected:
    void SetUp() override
    {
        // Asked before the base set-up, as GTEST_SKIP returns from SetUp: where recording is
        // impossible no program is started and the test body does not run.
        const std::string reason = PulseRecording::unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
        AlarmFixture::SetUp();
    }

    // A member rather than a local of SetUp, so that it lasts from the fixture's construction
    // until after the test body.
    const AudioOutputOverride systemSound{openPulseAudioOutput};
};

TEST_F(RingingSound, LoopsWhileKillAlarmStandsAndEndsAfterThePlayThroughUnderWay)
{
    StartAt(14, 59, 30);
    writeToneWave(Dir + "alarm.wav", Tone);
    ArmNextMinute();
    // The recording has to be streaming before the tick, or the first samples of the ringing would
    // be missing from the sums below.
    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000)) << "parec delivers nothing";

    Form1->Timer1->Trigger();
    // Taken once the tick has returned, so the latency printed at the end leaves out the time
    // spent inside the tick.
    const SteadyTime rangAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(Form1->Button3->isVisible());
    ASSERT_TRUE(Form1->MediaPlayer1->IsOpen());
    // Two and a half play-throughs while "Kill Alarm" stands.
    ASSERT_TRUE(recording.waitUntilRecorded(rangAt + std::chrono::milliseconds(ToneMs * 5 / 2), 10000));
    ASSERT_TRUE(Form1->Button3->isVisible());
    const double heardWhileRinging = SoundedMs(recording.soundStretches());

    Form1->Button3->click();
    const SteadyTime killedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(runUntil([] { return !Form1->MediaPlayer1->IsOpen(); }, 5000))
        << "the device never closed";
    const SteadyTime closedAt = std::chrono::steady_clock::now();
    // Two more tone lengths, 600 ms, are recorded after the closing, so that a stray further
    // play-through would be heard and the 450 ms of silence demanded below have room.
    ASSERT_TRUE(recording.waitUntilRecorded(closedAt + std::chrono::milliseconds(2 * ToneMs), 5000));

    const std::vector<SoundStretch> stretches = recording.soundStretches();
    ASSERT_FALSE(stretches.empty()) << "nothing was heard";
    const double sounded = SoundedMs(stretches);
    // The 750 ms waited for leave 210 ms over the 540 ms demanded, which covers the delay before
    // the first sample.
    EXPECT_GE(heardWhileRinging, 2 * ToneMs * 0.9) << "at least two play-throughs while ringing";
    // A whole number of play-throughs shows that none was cut: 910 ms rounds to 3 and is 10 ms
    // off, which passes, while 750 ms also rounds to 3 but is 150 ms off and fails.
    const double wholePlayThroughs = std::round(sounded / ToneMs);
    EXPECT_NEAR(sounded, wholePlayThroughs * ToneMs, 0.1 * ToneMs)
        << "the last play-through is heard whole, none after it";
    const double lastSoundMs = stretches.back().endMs;
    // The click can fall anywhere in a play-through, so the sound may last one full tone longer,
    // plus 100 ms for the delay on the way to the sink.
    EXPECT_LT(lastSoundMs, recording.recordingMsAt(killedAt) + ToneMs + 100.0)
        << "the sound went on past the play-through under way";
    EXPECT_GT(recording.recordedMs() - lastSoundMs, 1.5 * ToneMs) << "silence after it";
    std::printf("[ figures  ] ringing tick to first sample at the sink: %.1f ms; heard %.0f ms "
                "(%.0f play-throughs), %.0f ms of it before Kill Alarm\n",
                stretches.front().startMs - recording.recordingMsAt(rangAt), sounded,
                wholePlayThroughs, heardWhileRinging);
}

TEST_F(RingingSound, KillAlarmTenSecondsIntoAThirtySecondSoundLetsItPlayTwentySecondsMore)
{
    StartAt(14, 59, 30);
    constexpr double SoundMs = 30000.0;
    const ToneWave longTone{660.0, static_cast<int>(SoundMs), 44100, 1, 0.5};
    writeToneWave(Dir + "alarm.wav", longTone);
    ArmNextMinute();
    PulseRecording recording;
    ASSERT_TRUE(recording.waitUntilStreaming(5000)) << "parec delivers nothing";

    Form1->Timer1->Trigger();
    // The ten seconds count from the first sample heard, not from the tick, so a slow start of the
    // device does not shorten them. The check for an empty list comes first because front() needs
    // an element.
    ASSERT_TRUE(runUntil([&] {
        const auto heard = recording.soundStretches();
        return !heard.empty() && recording.recordedMs() - heard.front().startMs >= 10000.0;
    }, 20000)) << "the sound was not heard for ten seconds";
    Form1->Button3->click();
    const SteadyTime killedAt = std::chrono::steady_clock::now();
    EXPECT_FALSE(Form1->Button3->isVisible()) << "the button goes at once";
    ASSERT_TRUE(runUntil([] { return !Form1->MediaPlayer1->IsOpen(); }, 30000)) << "the device never closed";
    ASSERT_TRUE(recording.waitUntilRecorded(std::chrono::steady_clock::now() + std::chrono::milliseconds(500), 5000));

    const std::vector<SoundStretch> stretches = recording.soundStretches();
    ASSERT_FALSE(stretches.empty()) << "nothing was heard";
    const double endMs = stretches.back().endMs;
    const double soundedAfterMs = endMs - recording.recordingMsAt(killedAt);
    const double heardBeforeMs = recording.recordingMsAt(killedAt) - stretches.front().startMs;
    // The total alone would miss a wrong split around the click, so the next check compares the
    // rest: a click 10050 ms after the first sample expects 19950 ms more, give or take 300.
    EXPECT_NEAR(SoundedMs(stretches), SoundMs, 100.0) << "one whole play-through, nothing after it";
    EXPECT_NEAR(soundedAfterMs, SoundMs - heardBeforeMs, 300.0) << "the play-through under way runs to its end";
    // It ends by itself, at full level: no fade.
    EXPECT_NEAR(recording.peakLevel(endMs - 40.0, endMs), longTone.peak, 0.05);
    std::printf("[ figures  ] Kill Alarm %.0f ms into a 30 s sound; it went on for %.0f ms, then silence\n",
                heardBeforeMs, soundedAfterMs);
}

} // namespace
} // namespace quelton::testing
