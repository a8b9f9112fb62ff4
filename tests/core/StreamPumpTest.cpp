// Tests of what the output decides about the stream that plays a ringing: how much a request of
// the server's writes, when a new stream starts playing, which play-through ends the server's
// timing has reached and when the next is looked for, and whether the sound is heard. Each rule
// is a table of cases.
#include "core/StreamPump.h"

#include "core/SoundLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelton {
namespace {

using streamPump::PassEnds;
using streamPump::StartStep;

// Stereo float frames, as the output writes them.
constexpr std::size_t kFrameBytes = 8;

struct FillCase {
    const char* name;
    std::size_t bytes;
    std::uint64_t frames;
};

// The division rounds down: 10 * 8 + 5 = 85 bytes give 10 frames, and 7 bytes give none, so a part
// of a frame is never counted as one to write.
const FillCase kFillCases[] = {
    {"nothing asked", 0, 0},
    {"less than a frame", kFrameBytes - 1, 0},
    {"one frame", kFrameBytes, 1},
    {"a part frame past whole ones is left for the next request", 10 * kFrameBytes + 5, 10},
    {"a block's worth", 4096 * kFrameBytes, 4096},
};

TEST(StreamPump, ARequestWritesTheWholeFramesItHolds)
{
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streamPump::framesFor(c.bytes, kFrameBytes), c.frames);
    }
    // Three bytes to a frame shows that the size comes from the argument and is not taken to be
    // the 8 bytes of a stereo float frame: 9 / 3 = 3.
    EXPECT_EQ(streamPump::framesFor(9, 3), 3u) << "a frame of another size";
}

// The units differ: `overwrite` counts frames, while `writable` and `bytes` count bytes. An empty
// `writable` is a stream that is not playing yet, which is a different case from a playing one
// that asks for 0 bytes.
struct CutFillCase {
    const char* name;
    std::uint64_t overwrite;
    std::optional<std::size_t> writable;
    std::size_t bytes;
};

// The two parts are added, not the larger one taken: 100 frames past the cut and 64 bytes asked
// for make 100 * 8 + 64 = 864 bytes. With no `writable` the second part counts as nothing.
const CutFillCase kCutFillCases[] = {
    {"nothing past the cut, nothing asked", 0, 0, 0},
    {"a stream not playing yet writes only what lies past the cut", 100, std::nullopt, 100 * kFrameBytes},
    {"nothing past the cut: what the stream asks for", 0, 64, 64},
    {"what lies past the cut and what the stream asks for", 100, 64, 100 * kFrameBytes + 64},
};

TEST(StreamPump, AfterACutItWritesOverWhatLiesPastItAndWhatIsAskedFor)
{
    for (const CutFillCase& c : kCutFillCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streamPump::bytesAfterCut(c.overwrite, kFrameBytes, c.writable), c.bytes);
    }
}

// `held`, `buffer` and `firstEnd` are all frames, so they can be compared directly. `waitCounted`
// tells whether an earlier step already started the wait; it chooses between CountWait and Wait
// and has no say in when the stream plays.
struct StartCase {
    const char* name;
    std::uint64_t held;
    std::uint64_t buffer;
    std::optional<std::uint64_t> firstEnd;
    bool writingDone;
    bool waitCounted;
    StartStep step;
};

// The stream plays once `held` reaches the smaller of `buffer` and `firstEnd`: 500 is enough with
// an end at 500 and a buffer of 1000, while an end at 5000 leaves the buffer to decide, so 999
// waits and 1000 plays. Without an end only the buffer counts. `writingDone` overrides both
// limits, since no more frames will come: 10 held frames play, and so do none. Short of the limit,
// CountWait comes only when something is held and the wait is not counted yet.
const StartCase kStartCases[] = {
    {"nothing held: it waits, and the wait is not counted yet", 0, 1000, 500, false, false, StartStep::Wait},
    {"a first write short of both: the wait starts", 1, 1000, 500, false, false, StartStep::CountWait},
    {"more written: the wait counted already goes on", 499, 1000, 500, false, true, StartStep::Wait},
    {"the first play-through held to its end", 500, 1000, 500, false, true, StartStep::Play},
    {"the first play-through held, on the first write", 600, 1000, 500, false, false, StartStep::Play},
    {"the whole buffer held, the play-through longer", 1000, 1000, 5000, false, true, StartStep::Play},
    {"just short of the buffer", 999, 1000, 5000, false, true, StartStep::Wait},
    {"no end ahead (the loop goes on past any buffer): the buffer decides", 999, 1000, std::nullopt, false, false,
     StartStep::CountWait},
    {"no end ahead, the buffer held", 1000, 1000, std::nullopt, false, false, StartStep::Play},
    {"the last play-through written whole, however short", 10, 1000, 500, true, true, StartStep::Play},
    {"written whole with nothing held", 0, 1000, 500, true, false, StartStep::Play},
};

TEST(StreamPump, ANewStreamPlaysOnceItHoldsItsFirstPlayThroughOrItsBuffer)
{
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streamPump::startStep(c.held, c.buffer, c.firstEnd, c.writingDone, c.waitCounted), c.step);
    }
}

// Writes up to `frames` frames of the loop, as the output does, silence or sound.
void write(SoundLoop& loop, std::uint64_t frames)
{
    // One span may cover less than was asked, so the loop asks again for the rest. Each span must
    // be advanced over before the next call, or the same frames would be handed out again. Done
    // ends it early, with frames left over.
    while (frames > 0) {
        const SoundLoop::Span span = loop.next(frames);
        if (span.kind == SoundLoop::Span::Kind::Done)
            return;
        loop.advance(span.frames);
        frames -= span.frames;
    }
}

// A sound whose frame f holds f + 1 in each channel, of which the feed holds the first
// `available` frames, `realLength` long whatever its header said; its stream takes writes until
// the `failingWrite`th.
constexpr std::size_t kNoFailure = 0;
// In frames, not samples. It is smaller than most requests in the table, so a fill of 250 frames
// has to go out in several writes.
constexpr std::size_t kBlock = 64;

// Plays both sides of the pump: the feed that sound is fetched from and the stream it is written
// to. It makes its samples from the frame number, so what arrives in `written` shows which frame
// of the sound each sample came from.
class FakePipe final : public streamPump::Pipe {
public:
    FakePipe(std::uint64_t available, std::uint64_t realLength, std::size_t failingWrite)
        : m_available(available), m_realLength(realLength), m_failingWrite(failingWrite)
    {
    }

    // A frame at or past the real end gives Ended along with the real length, even if the feed
    // does not hold that far. Otherwise a frame the feed lacks gives Waiting. With 120 of 300
    // frames available, a fetch of 64 at frame 64 gives 56 frames, and one at frame 120 gives
    // Waiting.
    Fetched fetch(std::uint64_t soundFrame, float* out, std::size_t frames) override
    {
        // More than the block would be copied past its end: it is noted, and the block kept.
        largestFetch = std::max(largestFetch, frames);
        frames = std::min(frames, kBlock);
        if (soundFrame >= m_realLength)
            return {Fetched::Status::Ended, 0, m_realLength};
        if (soundFrame >= m_available)
            return {Fetched::Status::Waiting, 0, 0};
        // Both checks above have passed, so `soundFrame` is below the smaller of the two lengths
        // and the unsigned subtraction cannot wrap.
        const std::size_t count = static_cast<std::size_t>(
            std::min<std::uint64_t>(frames, std::min(m_realLength, m_available) - soundFrame));
        // `i` counts samples, so `i / kChannels` is the frame within the block: a fetch at frame
        // 99 writes 100 into both channels. The added 1 keeps 0 out of the sound, so a part of the
        // zeroed block that was never filled cannot pass for frame 0.
        for (std::size_t i = 0; i < count * kChannels; ++i)
            out[i] = static_cast<float>(soundFrame + i / kChannels + 1);
        return {Fetched::Status::Frames, count, 0};
    }

    bool write(const float* samples, std::size_t frames) override
    {
        // Writes are counted from 1, so `kNoFailure`, being 0, matches none of them. A refused
        // write is counted but leaves nothing in `pieces` or `written`.
        if (++m_writes == m_failingWrite)
            return false;
        pieces.push_back(frames);
        written.insert(written.end(), samples, samples + frames * kChannels);
        return true;
    }

    void endWriting() override { ended = true; }

    static constexpr std::size_t kChannels = 2;
    std::vector<float> written;
    std::vector<std::size_t> pieces;
    bool ended = false;
    std::size_t largestFetch = 0;

private:
    std::uint64_t m_available;
    std::uint64_t m_realLength;
    std::size_t m_failingWrite;
    std::size_t m_writes = 0;
};


// `length` is what the header says and is given to the loop, while `realLength` is where the pipe
// reports the end. `asked` and `done` are frames.
struct FillScript {
    const char* name;
    std::uint64_t length;
    std::uint64_t startFrame;
    std::uint64_t available;
    std::uint64_t realLength;
    std::size_t failingWrite;
    bool cut;         // the play-through under way is made the last, before anything is written
    bool writingDone; // the last play-through was written whole before
    std::uint64_t asked;
    bool answer;        // what fill says
    std::uint64_t done; // the frames written
    bool ended;         // the end of the writing was told
};

// Only a refused write makes the answer false; a feed that has run dry, a finished last
// play-through and writing already done all answer true with fewer frames than asked. With 80 real
// frames under a header of 100, 200 frames are 80 + 80 + 40. A last play-through from frame 30 of
// 100 writes 70 and tells the end.
const FillScript kFillScripts[] = {
    {"a request is written whole, wrapping at the sound's end", 100, 0, 1000, 100, kNoFailure, false, false, 250,
     true, 250, false},
    {"a play-through from a later frame wraps to the start", 100, 30, 1000, 100, kNoFailure, false, false, 100, true,
     100, false},
    {"a short sound wraps within one block", 10, 0, 1000, 10, kNoFailure, false, false, 35, true, 35, false},
    {"the feed holds only part of it: the writing stops there", 300, 0, 120, 300, kNoFailure, false, false, 250,
     true, 120, false},
    {"the feed holds nothing yet: nothing is written", 100, 0, 0, 100, kNoFailure, false, false, 250, true, 0, false},
    {"the sound turns out shorter than its header: it wraps where it ends", 100, 0, 1000, 80, kNoFailure, false,
     false, 200, true, 200, false},
    {"a write the stream refuses stops the fill and says so", 100, 0, 1000, 100, 2, false, false, 250, false, kBlock,
     false},
    {"nothing is written once the writing is done", 100, 0, 1000, 100, kNoFailure, false, true, 250, true, 0, false},
    {"the last play-through written whole ends the writing", 100, 0, 1000, 100, kNoFailure, true, false, 250, true,
     100, true},
    {"the last play-through from a later frame", 100, 30, 1000, 100, kNoFailure, true, false, 250, true, 70, true},
};

TEST(StreamPump, ARequestWritesTheLoopAsFarAsItsSoundIsThere)
{
    for (const FillScript& script : kFillScripts) {
        SCOPED_TRACE(script.name);
        SoundLoop loop(script.length, script.startFrame);
        // The cut has to come before the fill, while the loop is still in its first play-through.
        // Its limit lies far past that play-through's end, so the sound's own end is what stops
        // the writing.
        if (script.cut)
            loop.cut(0, 1000000, 10);
        FakePipe pipe(script.available, script.realLength, script.failingWrite);
        std::vector<float> block(kBlock * FakePipe::kChannels);
        EXPECT_EQ(streamPump::fill(loop, script.asked, block.data(), kBlock, FakePipe::kChannels, script.writingDone,
                                   pipe),
                  script.answer);
        EXPECT_EQ(pipe.ended, script.ended);
        // `done` counts frames and `written` holds samples, two to a frame. A mismatch leaves the
        // whole test here, so the scripts after this one do not run.
        ASSERT_EQ(pipe.written.size(), script.done * FakePipe::kChannels);
        EXPECT_EQ(loop.writeFrame(), script.done) << "the loop moves on by what was written";
        EXPECT_LE(pipe.largestFetch, kBlock) << "more asked of the feed than the block holds";
        for (const std::size_t piece : pipe.pieces)
            EXPECT_LE(piece, kBlock) << "a piece longer than the block";
        // Follows the frame that each written sample should come from, beginning at the start
        // frame and not at 0.
        std::uint64_t frame = script.startFrame;
        for (std::size_t i = 0; i < pipe.written.size(); ++i) {
            ASSERT_EQ(pipe.written[i], static_cast<float>(frame + 1)) << "at sample " << i;
            // The frame moves on only after its last channel, because `&&` skips the increment for
            // the first one. It wraps at the real length, so a header that is too long must not
            // show in what was written.
            if (i % FakePipe::kChannels == FakePipe::kChannels - 1 && ++frame == script.realLength)
                frame = 0;
        }
    }
}

// What the server reports and what should come of it; `streamPump::Timing`, used further down, is
// another type. `ended` counts only the ends not told by an earlier timing, and `over` stands for
// the last end, which `ended` leaves out.
struct Timing {
    std::uint64_t played;
    bool wanted;
    std::uint64_t ended;
    bool over;
    std::optional<std::uint64_t> framesToNextEnd;
};

struct PassEndsScript {
    const char* name;
    std::uint64_t length;
    std::uint64_t startFrame;
    std::uint64_t written;
    // A cut made with the stream played up to `cutAt` and a limit past the play-through's end.
    std::optional<std::uint64_t> cutAt;
    std::vector<Timing> timings;
};

// Ends are counted in frames played since the stream began. A 100-frame sound ends at 100, 200 and
// 300; from frame 30 it ends at 70 and then 170. With 250 written, a timing at 250 tells the end
// at 200 but gives no next one, as 300 is not written. A cut at 250 makes 300 the last end: a
// timing there tells 100 and 200 as ended and 300 as over. When nothing is wanted, that last end
// is counted in `ended` instead.
const PassEndsScript kPassEndsScripts[] = {
    {"each end is told once, and the next is looked for when it has been written",
     100, 0, 250, std::nullopt,
     {{50, true, 0, false, 50}, {99, true, 0, false, 1}, {100, true, 1, false, 100}, {100, true, 0, false, 100},
      {199, true, 0, false, 1}, {250, true, 1, false, std::nullopt}}},
    {"a play-through from a later frame ends at the sound's end", 100, 30, 250, std::nullopt,
     {{0, true, 0, false, 70}, {70, true, 1, false, 100}}},
    {"several ends reached at once are all told", 100, 0, 500, std::nullopt, {{420, true, 4, false, 80}}},
    {"the next end just written is looked for", 100, 0, 200, std::nullopt, {{150, true, 1, false, 50}}},
    {"the next end not written yet is not", 100, 0, 199, std::nullopt, {{150, true, 1, false, std::nullopt}}},
    {"after a cut, the last end is the sound's over", 100, 0, 250, 50,
     {{60, true, 0, false, 40}, {100, true, 0, true, std::nullopt}}},
    {"ends heard together with the last: the others are told, then the over", 100, 0, 350, 250,
     {{300, true, 2, true, std::nullopt}}},
    {"timing that comes past the cut: over all the same", 100, 0, 350, 250,
     {{320, true, 2, true, std::nullopt}}},
    {"nothing wanted any more: the end is an ordinary one", 100, 0, 250, 50,
     {{100, false, 1, false, std::nullopt}}},
};

TEST(StreamPump, TheServersTimingTellsThePlayThroughsEndedAndWhenTheNextIsDue)
{
    for (const PassEndsScript& script : kPassEndsScripts) {
        SCOPED_TRACE(script.name);
        SoundLoop loop(script.length, script.startFrame);
        // Written before the cut, so the stream can already hold frames past the last end: with
        // 250 written and a cut at 50, the sound is still over at 100.
        write(loop, script.written);
        if (script.cutAt)
            loop.cut(*script.cutAt, 1000000, 10);
        // All timings of a script go to the same loop, in order, because an end told once must not
        // be told again: a second timing at 100 gives 0 ends.
        for (std::size_t i = 0; i < script.timings.size(); ++i) {
            SCOPED_TRACE("timing " + std::to_string(i + 1));
            const Timing& timing = script.timings[i];
            const PassEnds ends = streamPump::passEndsAt(loop, timing.played, timing.wanted);
            EXPECT_EQ(ends.ended, timing.ended);
            EXPECT_EQ(ends.over, timing.over);
            EXPECT_EQ(ends.framesToNextEnd, timing.framesToNextEnd);
        }
    }
}

struct HeardCase {
    const char* name;
    streamPump::Timing timing;
    bool heard;
};

// All four conditions must hold together: at least one frame played, a timing received, sound
// passed on and the sink not suspended. Each case that is not heard breaks just one of them, so
// none can be dropped unnoticed.
const HeardCase kHeardCases[] = {
    {"played and passed on to the device", {1, true, true, false}, true},
    {"nothing played yet", {0, true, true, false}, false},
    {"no timing from the server yet", {5000, false, true, false}, false},
    {"played but not passed on now", {5000, true, false, false}, false},
    {"a suspended sink reports a played time all the same", {5000, true, true, true}, false},
};

TEST(StreamPump, TheSoundIsHeardWhenPlayedAndPassedOnToADeviceThatIsAwake)
{
    for (const HeardCase& c : kHeardCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(streamPump::isHeard(c.timing), c.heard);
    }
}

} // namespace
} // namespace quelton
