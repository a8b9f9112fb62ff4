// The audio output the program plays through: the system's audio service.
#pragma once

#include "platform/AudioOutput.h"

#include <memory>

namespace quelton {

// Opens a stream on the system's default sound output for the sound; throws EMCIDeviceError
// with a clear text when there is no audio output to play on.
std::unique_ptr<AudioOutput> openSystemAudioOutput(std::shared_ptr<const DecodedSound> sound);

} // namespace quelton
