// The system audio output (being written): until it lands, there is no output to play on.
#include "platform/SystemAudioOutput.h"

#include "platform/MCIDeviceError.h"

namespace quelton {

std::unique_ptr<AudioOutput> openSystemAudioOutput(std::shared_ptr<const DecodedSound>)
{
    throw EMCIDeviceError("No audio output device is available");
}

} // namespace quelton
