// The seam between the media player and the sound output: the player decodes a file and keeps the
// playing position, an output plays the decoded samples. The program plays through the system's
// audio service; tests install an output of their own for their lifetime.
#pragma once

#include "platform/audio/DecodedSound.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace quelton {

// One open sound device over one decoded sound. Created, used and destroyed in the GUI thread.
class AudioOutput {
public:
    // Called once in the GUI thread, through its event queue, when a play-through stops: with
    // the sound's frame count once its last sample has been heard, with an earlier frame when
    // the output broke off, with none when the play-through never got going.
    using StoppedHandler = std::function<void(std::optional<std::size_t> stoppedAtFrame)>;

    // Destroying an output stops it at once and closes the device; no handler is called then.
    virtual ~AudioOutput() = default;

    // Starts playing from the given frame to the end and returns at once. False when playing
    // cannot start; the handler is then never called. Not called while a play-through runs.
    virtual bool start(std::size_t fromFrame, StoppedHandler onStopped) = 0;
};

// Opens an output for the sound, or throws EMCIDeviceError with a text that says why not.
using AudioOutputFactory = std::function<std::unique_ptr<AudioOutput>(std::shared_ptr<const DecodedSound>)>;

// Sets the system's output, the one in force when no override is installed. The program sets it
// at start-up; until then opening an output fails with EMCIDeviceError.
void setSystemAudioOutput(AudioOutputFactory factory);

// Opens an output through the factory in force: the system's, unless an override is installed.
std::unique_ptr<AudioOutput> openAudioOutput(std::shared_ptr<const DecodedSound> sound);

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
