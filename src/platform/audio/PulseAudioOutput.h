// The audio output the program plays through: the system's sound server (PulseAudio, or
// PipeWire serving its protocol), reached over a connection of its own for every device opened.
#pragma once

#include "platform/audio/AudioOutput.h"

#include <memory>

namespace quelton {

// Connects to the sound server and checks that it has an output to play on, waiting at most a
// few seconds; throws EMCIDeviceError with a clear text when there is none. A server that was
// restarted since an earlier device is reached again, as each device has its own connection.
std::unique_ptr<AudioOutput> openPulseAudioOutput(std::shared_ptr<const DecodedSound> sound);

} // namespace quelton
