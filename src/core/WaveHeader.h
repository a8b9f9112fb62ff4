// The header a decoder is shown in front of the sound data: the container, its ds64 chunk for
// RF64, the format chunk and the fact chunk where the file has one, then the data chunk's own
// header, with every size made to fit what follows. Nothing else of the file reaches it.
#pragma once

#include "core/WaveChunkWalk.h"

#include <string>

namespace quelton {

// The bytes that go before the layout's dataSize bytes of sound data.
std::string composeWaveHeader(const WaveLayout& layout);

} // namespace quelton
