// The sound file read on a thread of its own, ahead of the stream that plays it, so that no
// thread anybody waits for ever waits for the disk: the GUI thread and the sound server's thread
// only copy frames that are already in memory. The first stretch of the sound stays in memory
// for the whole ringing; a sound that fits in it is read once, and a file that fails or is cut
// short while it rings goes on looping what is held of it.
#pragma once

#include "core/StreamPump.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quelton {

class SoundFeed {
public:
    struct Format {
        int sampleRate = 0;
        int channels = 0;
        std::uint64_t lengthFrames = 0; // as the header claims; the file may turn out shorter
    };

    // Called on the reader's thread, at most once, when the file cannot be opened after
    // waitUntilOpen stopped waiting (`opening` true), or when it fails or is cut short while it
    // plays; the reason alone, the caller names the file.
    using ProblemHandler = std::function<void(bool opening, const std::string& reason)>;

    // Starts reading the file. Throws EMCIDeviceError when no thread can be started.
    SoundFeed(std::string path, ProblemHandler onProblem);
    // Calls no handler from here on; the reader's thread ends on its own once its read under way
    // returns, so this never waits for the disk.
    ~SoundFeed();

    SoundFeed(const SoundFeed&) = delete;
    SoundFeed& operator=(const SoundFeed&) = delete;

    // Waits at most `limit` for the file to be opened and its first samples read. The format
    // when they were; nothing when it is still under way (the problem handler then tells of a
    // failure). Throws EMCIDeviceError with the reason when the file cannot be played.
    std::optional<Format> waitUntilOpen(std::chrono::milliseconds limit);
    // The format once the file has been opened.
    std::optional<Format> format() const;

    // Called on the reader's thread, with the feed's lock held, whenever the format becomes
    // known or a fetch that found nothing could now find something. It must not block.
    void setWakeup(std::function<void()> wakeup);

    // Frames copied; none yet, the wake-up telling when to ask again; or the sound's end.
    using Fetched = streamPump::Pipe::Fetched;
    // Copies up to `frames` frames of the sound from its frame `soundFrame` into `out`, which
    // holds frames * channels values, from what is in memory; never waits for the disk.
    Fetched fetch(std::uint64_t soundFrame, float* out, std::size_t frames);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace quelton
