// What the output decides about the one stream that plays a ringing's loop, as the server asks
// for data and tells its timing: how much to write, when a new stream may start playing, which
// play-through ends the server's timing has reached and when the next one is due, and whether
// the sound is heard. Plain logic over the stream's frames, so that every case is reached without
// a sound server.
#pragma once

#include "core/SoundLoop.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quelton::streamPump {

// Whole frames in `bytes` of frames `frameBytes` long: what is written for a request of that size.
std::uint64_t framesFor(std::size_t bytes, std::size_t frameBytes);
// What is written after a cut: the `overwriteFrames` written past the cut again, and what the
// stream asks for besides (`writable`, none from a stream not yet playing: its first request
// brings the rest).
std::size_t bytesAfterCut(std::uint64_t overwriteFrames, std::size_t frameBytes, std::optional<std::size_t> writable);

// What a stream that has not started playing does after a write.
enum class StartStep {
    Wait,      // it waits for more, the wait counted already (or nothing held yet)
    CountWait, // it waits for more, and the wait starts now
    Play,      // it plays now
};
// A new stream plays once it holds its first play-through to the end (`firstEnd`, the loop's
// first end) or as much as its buffer takes, or once the last play-through has been written
// whole; started on less, it would underrun at once. Until then it waits, from its first write,
// a moment at most. `held`: the frames written; `waitCounted`: that wait was begun already.
StartStep startStep(std::uint64_t held, std::uint64_t bufferFrames, std::optional<std::uint64_t> firstEnd,
                    bool writingDone, bool waitCounted);

// Where the frames written come from and go to.
class Pipe {
public:
    struct Fetched {
        enum class Status {
            Frames,  // `frames` frames were copied
            Waiting, // none yet: they are asked for again once they come
            Ended,   // the sound ends before the frame asked for: it is `lengthFrames` long from now on
        };
        Status status = Status::Waiting;
        std::size_t frames = 0;
        std::uint64_t lengthFrames = 0;
    };
    // Up to `frames` frames of the sound from its frame `soundFrame`, into `out`.
    virtual Fetched fetch(std::uint64_t soundFrame, float* out, std::size_t frames) = 0;
    // Writes the frames to the stream; false when it cannot.
    virtual bool write(const float* samples, std::size_t frames) = 0;
    // The last play-through has been written whole: nothing more is written.
    virtual void endWriting() = 0;

protected:
    ~Pipe() = default;
};

// Writes about `frames` frames of the loop, in pieces of at most `blockFrames` through `block`
// (that many frames of `channels` samples): the sound from `pipe` faded as the loop says, or
// silence over what lies past a cut; the sound turning out shorter is taken on, and a sound
// that is not there yet stops the writing until it comes. Nothing is written once
// `writingDone` (or once the last play-through has been). False when a write failed.
bool fill(SoundLoop& loop, std::uint64_t frames, float* block, std::size_t blockFrames, std::size_t channels,
          bool writingDone, Pipe& pipe);

// What the server's word that the stream has played up to a frame means.
struct PassEnds {
    // Play-throughs heard to their end, to be told one by one.
    std::uint64_t ended = 0;
    // The last play-through is over besides (told after those): nothing more is waited for.
    bool over = false;
    // Frames from the played frame to the next end, when that end has been written: the stream
    // is looked at again then. None: the next end is looked for once it is written.
    std::optional<std::uint64_t> framesToNextEnd;
};
// Takes from `loop` the play-throughs that have ended by `played`. `wanted`: a play-through is
// still asked for, so that the end of the last one is told as such.
PassEnds passEndsAt(SoundLoop& loop, std::uint64_t played, bool wanted);

// The server's word on a stream that has played `playedUsec` of its sound.
struct Timing {
    std::uint64_t playedUsec = 0;
    bool known = false;     // the server has told the stream's timing
    bool playing = false;   // the stream passes its sound on to the device now
    bool suspended = false; // its sink is suspended: a played time is reported all the same
};
// Whether the sound is heard: the stream has played some of it and passes it on to a device
// that is not suspended.
bool isHeard(const Timing& timing);

} // namespace quelton::streamPump
