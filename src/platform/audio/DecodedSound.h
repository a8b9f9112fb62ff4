// A sound read whole from its file, as the decoder gives it and an output plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelton {

// A whole decoded sound: interleaved signed 16-bit samples.
struct DecodedSound {
    int sampleRate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;

    std::size_t frameCount() const
    {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

} // namespace quelton
