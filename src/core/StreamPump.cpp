/*
 * Moves the frames of one SoundLoop into a stream and reads the server's timing back against them.
 * fill asks the loop for a span, gets its frames from the pipe or makes silence, writes them and
 * only then advances the loop; passEndsAt takes the ended play-throughs from that same loop. The
 * other functions work from their arguments alone.
 */
#include "core/StreamPump.h"

#include <algorithm>

namespace quelton::streamPump {

std::uint64_t framesFor(std::size_t bytes, std::size_t frameBytes)
{
    return bytes / frameBytes;
}

std::size_t bytesAfterCut(std::uint64_t overwriteFrames, std::size_t frameBytes, std::optional<std::size_t> writable)
{
    return static_cast<std::size_t>(overwriteFrames) * frameBytes + writable.value_or(0);
}

StartStep startStep(std::uint64_t held, std::uint64_t bufferFrames, std::optional<std::uint64_t> firstEnd,
                    bool writingDone, bool waitCounted)
{
    if (writingDone || held >= bufferFrames || (firstEnd && held >= *firstEnd))
        return StartStep::Play;
    if (held > 0 && !waitCounted)
        return StartStep::CountWait;
    return StartStep::Wait;
}

bool fill(SoundLoop& loop, std::uint64_t frames, float* block, std::size_t blockFrames, std::size_t channels,
          bool writingDone, Pipe& pipe)
{
    while (!writingDone && frames > 0) {
        const SoundLoop::Span span = loop.next(std::min<std::uint64_t>(frames, blockFrames));
        std::size_t count = static_cast<std::size_t>(span.frames);
        if (span.kind == SoundLoop::Span::Kind::Done) {
            pipe.endWriting();
            break;
        }
        if (span.kind == SoundLoop::Span::Kind::Silence) {
            std::fill_n(block, count * channels, 0.0f);
        } else {
            const Pipe::Fetched fetched = pipe.fetch(span.soundFrame, block, count);
            if (fetched.status == Pipe::Fetched::Status::Waiting)
                break;
            if (fetched.status == Pipe::Fetched::Status::Ended) {
                // The loop's layout has changed, so next is asked again: it gives the sound's
                // start, or Done when the loop was already cut.
                loop.soundEndsHere(fetched.lengthFrames);
                continue;
            }
            count = fetched.frames;
            // The fade needs the block's own stream position, so it runs before advance moves the
            // write position.
            loop.fade(block, count, channels, loop.writeFrame());
        }
        if (!pipe.write(block, count))
            return false;
        loop.advance(count);
        frames -= count;
    }
    return true;
}

PassEnds passEndsAt(SoundLoop& loop, std::uint64_t played, bool wanted)
{
    PassEnds ends;
    ends.ended = loop.takeEndedPasses(played);
    // Without `wanted`, the last end stays in `ended` and `over` stays false.
    if (wanted && loop.isOver(played)) {
        // The sound is over at its cut: the last of the ends is the last play-through's, and the
        // silence written after it, over what had been written ahead, is not waited for.
        if (ends.ended > 0)
            --ends.ended;
        ends.over = true;
        return ends;
    }
    const std::optional<std::uint64_t> next = loop.nextEndAfter(played);
    // An end exactly at the write position counts as written: played 900, end 1000 and write
    // position 1000 give 100, write position 999 gives none.
    if (next && *next <= loop.writeFrame())
        ends.framesToNextEnd = *next - played;
    return ends;
}

bool isHeard(const Timing& timing)
{
    return timing.playedUsec > 0 && timing.known && timing.playing && !timing.suspended;
}

} // namespace quelton::streamPump
