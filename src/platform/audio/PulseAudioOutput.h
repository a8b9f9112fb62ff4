// The audio output the program plays through: the system's sound server (PulseAudio, or
// PipeWire serving its protocol), over a main loop and connection of each device's own.
#pragma once

#include "platform/audio/AudioOutput.h"

#include <memory>

namespace quelton {

// Opens a device for the sound. Waits for the sound server only a few hundredths of a second:
// one that refuses, or is not ready within a second and a half, is reported once through
// `onFailed` as waited for, and is tried again at most once a second while a play-through is
// wanted; its sound starts with a play-through once it answers. A server that goes away after
// it was ready is reconnected the same way, quietly.
std::unique_ptr<AudioOutput> openPulseAudioOutput(std::unique_ptr<SoundFeed> sound,
                                                  AudioOutput::FailureHandler onFailed);

} // namespace quelton
