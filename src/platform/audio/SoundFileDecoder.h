// Reads a whole sound file into memory with libsndfile, so playing never waits for the disk.
#pragma once

#include "platform/audio/DecodedSound.h"

#include <string>

namespace quelton {

// The file's samples as 16-bit PCM at its own rate and channel count. Throws EMCIDeviceError
// with libsndfile's own text when the file cannot be opened or read.
DecodedSound decodeSoundFile(const std::string& path);

} // namespace quelton
