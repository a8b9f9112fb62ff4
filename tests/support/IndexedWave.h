// Wave files whose every sample tells where it stands: frame i of channel c holds a value that
// no nearby frame shares, so a test reading them back knows which frame it got.
#pragma once

#include <cstdint>
#include <string>

namespace quelton::testing {

// The sample of frame `frame`, channel `channel`, as read back scaled to [-1, 1).
float indexedSample(std::uint64_t frame, int channel = 0);

// Writes `frames` frames of 16-bit PCM at 8000 Hz; throws std::runtime_error when it cannot.
void writeIndexedWave(const std::string& path, std::uint64_t frames, int channels = 1);

} // namespace quelton::testing
