// The audio output the program plays through: the system's sound server (PulseAudio, or
// PipeWire serving its protocol), over a main loop and connection of each device's own.
#pragma once

#include "platform/audio/AudioOutput.h"

#include <memory>

namespace quelton {

// Opens a device for the sound. Waits for the sound server only a few hundredths of a second:
// one that refuses at once throws EMCIDeviceError with a clear text here, one that is slow to
// answer goes on connecting behind the caller's back and, should it not be ready within a
// second and a half, is reported through `onFailed`. Once it has been ready, a server that goes
// away is reconnected quietly, at most once a second, while a play-through is wanted.
std::unique_ptr<AudioOutput> openPulseAudioOutput(std::unique_ptr<SoundFeed> sound,
                                                  AudioOutput::FailureHandler onFailed);

} // namespace quelton
