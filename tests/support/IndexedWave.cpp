// Indexed wave files, written with libsndfile a block at a time.
#include "support/IndexedWave.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quelton::testing {

namespace {

// Frame 5 of channel 0 gives 39595, which as a signed value is -25941; channel 1 lies 101 further
// on. A product that wraps at 64 bits does no harm, since 65536 divides the wrap.
std::int16_t indexedValue(std::uint64_t frame, int channel)
{
    // 7919 is prime to 65536, so 65536 frames in a row never repeat a value.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((frame * 7919 + static_cast<std::uint64_t>(channel) * 101) % 65536));
}

} // namespace

float indexedSample(std::uint64_t frame, int channel)
{
    // Dividing by 32768 takes -32768 to exactly -1 and keeps 32767 just below 1.
    return static_cast<float>(indexedValue(frame, channel)) / 32768.0f;
}

void writeIndexedWave(const std::string& path, std::uint64_t frames, int channels)
{
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    // The deleter closes the file on each way out, including the throw after a short write.
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_WRITE, &info), sf_close);
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    constexpr std::uint64_t block = 8192;
    std::vector<short> samples(block * static_cast<std::size_t>(channels));
    for (std::uint64_t at = 0; at < frames; at += block) {
        // The last block may be shorter: 10000 frames are written as 8192 and then 1808.
        const std::uint64_t count = std::min(block, frames - at);
        for (std::uint64_t i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = indexedValue(at + i, c);
        if (sf_writef_short(file.get(), samples.data(), static_cast<sf_count_t>(count)) != static_cast<sf_count_t>(count))
            throw std::runtime_error("cannot write " + path);
    }
}

} // namespace quelton::testing
