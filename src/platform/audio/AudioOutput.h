// The seam between the media player and the sound output: the player opens the file and keeps
// the playing position, an output takes the file's frames from its feed as it plays them. The
// program plays through the system's audio service; tests install an output of their own for
// their lifetime.
#pragma once

#include "platform/audio/SoundFeed.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace quelton {

// How a play-through stopped, as the output tells the player.
struct PlayStop {
    enum class Kind {
        PlayedToEnd,  // its last sample has been heard (or it was cut at the end it was given)
        BrokenOff,    // the output stopped at `frame`
        NeverStarted, // it never got going
    };
    Kind kind = Kind::PlayedToEnd;
    std::size_t frame = 0;
};

// One open sound device over one sound file. Created, used and destroyed in the GUI thread.
class AudioOutput {
public:
    // Called once in the GUI thread, through its event queue, when a play-through stops.
    using StoppedHandler = std::function<void(PlayStop stop)>;
    // Called in the GUI thread, through its event queue, when the device cannot play after it
    // was opened; the reason alone. `waiting` says that the device stays open and tries again
    // (the sound server is away, and the sound comes once it is back); otherwise the device is
    // unusable.
    using FailureHandler = std::function<void(const std::string& reason, bool waiting)>;

    // Destroying an output stops it at once and closes the device; no handler is called then.
    virtual ~AudioOutput() = default;

    // Starts playing from the given frame to the end and returns at once. Played to the end, the
    // sound goes straight on from its start, so that a start from frame 0 right after that end
    // carries on without a gap; it is stopped by stop(), finishWithin() or destruction. False
    // when playing cannot start; the handler is then never called. Not called while a
    // play-through runs.
    virtual bool start(std::size_t fromFrame, StoppedHandler onStopped) = 0;

    // The play-through under way is the last: nothing follows its end, and when it would go on
    // longer than `limit` from now it is cut then, fading out over its last moments. Its handler
    // is called as usual once it has been heard, and `limit` from now at the latest, however
    // slowly its sound arrives.
    virtual void finishWithin(std::chrono::milliseconds limit) = 0;

    // Silences the output at once (a play-through ended and none was asked for after it).
    virtual void stop() = 0;
};

// Opens an output for the sound, or throws EMCIDeviceError with the reason why not.
using AudioOutputFactory =
    std::function<std::unique_ptr<AudioOutput>(std::unique_ptr<SoundFeed>, AudioOutput::FailureHandler)>;

// Sets the system's output, the one in force when no override is installed. The program sets it
// at start-up; until then opening an output fails with EMCIDeviceError.
void setSystemAudioOutput(AudioOutputFactory factory);

// Opens an output through the factory in force: the system's, unless an override is installed.
std::unique_ptr<AudioOutput> openAudioOutput(std::unique_ptr<SoundFeed> sound, AudioOutput::FailureHandler onFailed);

// Installs another factory for its own lifetime (tests), and puts back the previous one after.
class AudioOutputOverride {
public:
    explicit AudioOutputOverride(AudioOutputFactory factory);
    ~AudioOutputOverride();

    AudioOutputOverride(const AudioOutputOverride&) = delete;
    AudioOutputOverride& operator=(const AudioOutputOverride&) = delete;

private:
    AudioOutputFactory m_previous;
};

} // namespace quelton
