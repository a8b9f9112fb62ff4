// Tests of one ringing's stream arithmetic: the wrap from the sound's end to its start for short,
// block-sized and hours-long sounds, the ends of play-throughs told from played positions, the
// resume position after the stream is made again, and where "Kill Alarm" ends the sound.
#include "core/SoundLoop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quelton {
namespace {

using Kind = SoundLoop::Span::Kind;

constexpr std::uint64_t kThreeHours = 3ull * 3600 * 44100;
const std::uint64_t kLengths[] = {1, 2000, 4095, 4096, 4097, kThreeHours};

// Writes `total` frames in requests of `request` frames, as a server asking for that much at a
// time would have them, and checks each written frame against the sound's frame it must be.
void expectWrites(SoundLoop& loop, std::uint64_t total, std::uint64_t request, std::uint64_t length,
                  std::uint64_t startFrame)
{
    std::uint64_t expected = startFrame;
    std::uint64_t written = 0;
    while (written < total) {
        std::uint64_t asked = std::min(request, total - written);
        while (asked > 0) {
            const SoundLoop::Span span = loop.next(asked);
            ASSERT_EQ(span.kind, Kind::Sound);
            ASSERT_GT(span.frames, 0u);
            ASSERT_EQ(span.soundFrame, expected) << "at stream frame " << loop.writeFrame();
            ASSERT_LE(span.soundFrame + span.frames, length) << "a span runs past the sound's end";
            loop.advance(span.frames);
            expected = (span.soundFrame + span.frames) % length;
            asked -= span.frames;
            written += span.frames;
        }
    }
    EXPECT_EQ(loop.writeFrame(), total);
}

TEST(SoundLoop, WritesTheSoundOverAndOverWrappingExactlyAtItsEnd)
{
    for (const std::uint64_t length : kLengths) {
        for (const std::uint64_t request : {std::uint64_t{1}, std::uint64_t{1000}, std::uint64_t{4096}}) {
            SCOPED_TRACE("length " + std::to_string(length) + ", requests of " + std::to_string(request));
            // An hours-long sound is started close to its end, so that its wrap is reached.
            const std::uint64_t start = length > 100000 ? length - 3000 : 0;
            SoundLoop loop(length, start);
            expectWrites(loop, std::min<std::uint64_t>(3 * length + 7, 12000), request, length, start);
        }
    }
}

TEST(SoundLoop, APlayThroughEndsWhenItsLastFrameHasBeenPlayed)
{
    for (const std::uint64_t length : kLengths) {
        for (const std::uint64_t start : {std::uint64_t{0}, length / 2}) {
            SCOPED_TRACE("length " + std::to_string(length) + ", from frame " + std::to_string(start));
            SoundLoop loop(length, start);
            const std::uint64_t firstEnd = length - start;
            EXPECT_EQ(loop.nextEndAfter(0), firstEnd);
            EXPECT_EQ(loop.takeEndedPasses(firstEnd - 1), 0u) << "its last frame is still to be heard";
            EXPECT_EQ(loop.takeEndedPasses(firstEnd), 1u);
            EXPECT_EQ(loop.takeEndedPasses(firstEnd), 0u) << "an end is told once";
            EXPECT_EQ(loop.nextEndAfter(firstEnd), firstEnd + length);
            // Played positions reported seldom: every end in between is counted.
            EXPECT_EQ(loop.takeEndedPasses(firstEnd + 3 * length), 3u);
            EXPECT_EQ(loop.takeEndedPasses(firstEnd + 3 * length - 1), 0u) << "a position reported late";
        }
    }
}

TEST(SoundLoop, AStreamMadeAgainResumesAtTheFramePlayingWhenTheOldOneWent)
{
    struct Case {
        const char* name;
        std::uint64_t length;
        std::uint64_t start;
        std::uint64_t played;
        std::uint64_t resume;
    };
    const Case cases[] = {
        {"first pass from the start", 4097, 0, 1234, 1234},
        {"first pass resumed itself", 4097, 1000, 1234, 2234},
        {"last frame of the first pass", 4097, 1000, 3096, 4096},
        {"first frame of the second pass", 4097, 1000, 3097, 0},
        {"a later pass", 4097, 1000, 3097 + 2 * 4097 + 5, 5},
        {"one-frame sound", 1, 0, 99, 0},
        {"hours-long sound, later pass", kThreeHours, 7, kThreeHours + 11, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundLoop loop(c.length, c.start);
        EXPECT_EQ(loop.soundFrameAt(c.played), c.resume);
        loop.advance(c.played + 100);
        EXPECT_EQ(loop.resumeFrame(c.played, 0), c.resume);
    }
}

TEST(SoundLoop, AResumeCountsWhatWasPlayedSinceTheLastReportAsFarAsItWasWritten)
{
    SoundLoop loop(4097, 1000);
    loop.advance(5000);
    EXPECT_EQ(loop.resumeFrame(2000, 500), 3500u) << "played on since the server last said";
    EXPECT_EQ(loop.resumeFrame(2000, 1097), 0u) << "on into the next play-through";
    EXPECT_EQ(loop.resumeFrame(4000, 100000), loop.soundFrameAt(5000)) << "a starved stream played no further than written";
}

// Writes until the loop is done and returns the frames written, sound and silence apart, with
// the gains the fade gave the first and the last sound frame written in it.
struct Tail {
    std::uint64_t soundFrames = 0;
    std::uint64_t silenceFrames = 0;
    std::vector<float> fadeGains;
};

Tail writeToTheEnd(SoundLoop& loop)
{
    Tail tail;
    for (int guard = 0; guard < 1000000; ++guard) {
        const SoundLoop::Span span = loop.next(4096);
        if (span.kind == Kind::Done)
            return tail;
        if (span.kind == Kind::Silence) {
            tail.silenceFrames += span.frames;
        } else {
            tail.soundFrames += span.frames;
            for (std::uint64_t i = 0; i < span.frames; ++i) {
                const float gain = loop.gainAt(loop.writeFrame() + i);
                if (gain < 1.0f)
                    tail.fadeGains.push_back(gain);
            }
        }
        loop.advance(span.frames);
    }
    ADD_FAILURE() << "the loop never came to an end";
    return tail;
}

TEST(SoundLoop, KillAlarmLetsThePlayThroughUnderWayEndUnlessItWouldOutlastTheBound)
{
    constexpr std::uint64_t rate = 1000; // frames a second, so that frames read as milliseconds
    constexpr std::uint64_t bound = 30 * rate;
    constexpr std::uint64_t fade = 200;
    struct Case {
        const char* name;
        std::uint64_t length;
        std::uint64_t played; // where the press finds the stream
        std::uint64_t written;
        std::uint64_t cutAt;
        bool fades;
    };
    const Case cases[] = {
        // The design's own example: a 30-second sound, "Kill Alarm" 10 s in: 20 s more.
        {"30 s sound, press at 10 s", 30 * rate, 10 * rate, 12 * rate, 30 * rate, false},
        {"press early in a pass", 5000, 1, 2000, 5000, false},
        {"press late in a pass", 5000, 4999, 5000, 5000, false},
        {"press in a later pass", 5000, 2 * 5000 + 2500, 2 * 5000 + 4000, 3 * 5000, false},
        {"pass ending exactly at the bound", 40 * rate, 10 * rate, 12 * rate, 40 * rate, false},
        {"long sound: cut at the bound", 3600 * rate, 10 * rate, 12 * rate, 40 * rate, true},
        {"hours-long sound late in a pass", kThreeHours, kThreeHours - 31 * rate, kThreeHours - 29 * rate,
         kThreeHours - rate, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoundLoop loop(c.length, 0);
        expectWrites(loop, c.written, 4096, c.length, 0);
        EXPECT_EQ(loop.cut(c.played, bound, fade), 0u) << "the cut lies ahead of what was written";
        EXPECT_EQ(loop.nextEndAfter(c.played), c.cutAt);
        const Tail tail = writeToTheEnd(loop);
        EXPECT_EQ(c.written + tail.soundFrames, c.cutAt) << "sound up to the cut, nothing after it";
        EXPECT_EQ(tail.silenceFrames, 0u);
        if (c.fades) {
            ASSERT_EQ(tail.fadeGains.size(), fade - 1) << "its last 200 ms fade out";
            EXPECT_FLOAT_EQ(loop.gainAt(c.cutAt - fade), 1.0f) << "the fade's first value";
            EXPECT_FLOAT_EQ(tail.fadeGains.back(), 1.0f / fade) << "the fade's last value";
        } else {
            EXPECT_TRUE(tail.fadeGains.empty()) << "a play-through that ends by itself is not faded";
        }
        EXPECT_FALSE(loop.isOver(c.cutAt - 1));
        EXPECT_TRUE(loop.isOver(c.cutAt));
        EXPECT_EQ(loop.nextEndAfter(c.cutAt), std::nullopt);
    }
}

TEST(SoundLoop, ACutBehindTheWritePositionSilencesWhatWasWrittenBeyondIt)
{
    // The server holds the next play-through's start already when "Kill Alarm" comes.
    SoundLoop loop(2000, 0);
    expectWrites(loop, 2600, 4096, 2000, 0);
    EXPECT_EQ(loop.cut(1500, 30000, 200), 600u) << "written past the end";
    EXPECT_EQ(loop.writeFrame(), 2000u) << "the next writes go over the next play-through";
    const Tail tail = writeToTheEnd(loop);
    EXPECT_EQ(tail.soundFrames, 0u);
    EXPECT_EQ(tail.silenceFrames, 600u);
    EXPECT_EQ(loop.takeEndedPasses(2000), 1u);
    EXPECT_TRUE(loop.isOver(2000));
}

TEST(SoundLoop, ABoundShorterThanWhatIsWrittenFadesFromTheWritePosition)
{
    SoundLoop loop(100000, 0);
    expectWrites(loop, 3000, 4096, 100000, 0);
    loop.cut(1000, 500, 200);
    EXPECT_EQ(loop.nextEndAfter(1000), 3200u) << "sound already handed over is heard as it was written";
    const Tail tail = writeToTheEnd(loop);
    EXPECT_EQ(tail.soundFrames, 200u);
    EXPECT_EQ(tail.fadeGains.size(), 199u);
}

TEST(SoundLoop, ASoundThatEndsEarlyLoopsWhatItHolds)
{
    // Believed 10000 frames long, the sound ends at its 3000th frame: that play-through ends
    // there, and the later ones are 3000 frames long.
    SoundLoop loop(10000, 0);
    expectWrites(loop, 3000, 1000, 10000, 0);
    loop.soundEndsHere(3000);
    EXPECT_EQ(loop.lengthFrames(), 3000u);
    SoundLoop::Span span = loop.next(5000);
    EXPECT_EQ(span.soundFrame, 0u);
    EXPECT_EQ(span.frames, 3000u);
    loop.advance(span.frames);
    span = loop.next(100);
    EXPECT_EQ(span.soundFrame, 0u) << "the second pass wraps at the new length";

    EXPECT_EQ(loop.soundFrameAt(2999), 2999u);
    EXPECT_EQ(loop.soundFrameAt(3000 + 10), 10u);
    EXPECT_EQ(loop.takeEndedPasses(2999), 0u);
    EXPECT_EQ(loop.takeEndedPasses(3000), 1u);
    EXPECT_EQ(loop.nextEndAfter(3000), 6000u);
    EXPECT_EQ(loop.takeEndedPasses(6000 + 3000 * 4), 5u);
    EXPECT_EQ(loop.soundFrameAt(6000 + 3000 * 4 + 1), 1u);
}

TEST(SoundLoop, ASoundThatEndsEarlyAfterTheCutIsOverWhereItStops)
{
    SoundLoop loop(10000, 0);
    expectWrites(loop, 3000, 1000, 10000, 0);
    loop.cut(2000, 30000, 200);
    loop.soundEndsHere(3000);
    EXPECT_EQ(loop.next(100).kind, Kind::Done);
    EXPECT_EQ(loop.nextEndAfter(2500), 3000u);
    EXPECT_EQ(loop.takeEndedPasses(3000), 1u);
    EXPECT_TRUE(loop.isOver(3000));
}

} // namespace
} // namespace quelton
