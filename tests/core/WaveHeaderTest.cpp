// The header composed for the decoder: byte for byte for each container, and walked back to the
// layout it was composed from.
#include "core/WaveHeader.h"

#include "support/WaveBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quelton {
namespace {

using namespace std::string_literals;

using testing::waveNumber;

TEST(WaveHeader, HoldsOnlyTheContainerFormatFactAndDataWithSizesThatFit)
{
    // A format chunk of an odd size, as some codecs write it, gets its byte of padding.
    const std::string format = std::string(18, 'f') + "x";
    struct Case {
        const char* name;
        WaveLayout layout;
        std::string expected;
    };
    const Case cases[] = {
        {"RIFF",
         WaveLayout{WaveContainer::Riff, format, std::nullopt, 0, 1000, 7},
         "RIFF"s + waveNumber(4 + 28 + 8 + 7, 4) + "WAVE" + "fmt " + waveNumber(19, 4) + format + '\0' + "data" + waveNumber(7, 4)},
        {"RIFF with fact",
         WaveLayout{WaveContainer::Riff, format, "\x40\x01\x00\x00"s, 0, 1000, 100},
         "RIFF"s + waveNumber(4 + 28 + 12 + 8 + 100, 4) + "WAVE" + "fmt " + waveNumber(19, 4) + format + '\0' + "fact"
             + waveNumber(4, 4) + "\x40\x01\x00\x00"s + "data" + waveNumber(100, 4)},
        {"RIFX, big-endian",
         WaveLayout{WaveContainer::Rifx, format, std::nullopt, 0, 1000, 7},
         "RIFX"s + waveNumber(4 + 28 + 8 + 7, 4, true) + "WAVE" + "fmt " + waveNumber(19, 4, true) + format + '\0' + "data"
             + waveNumber(7, 4, true)},
        {"RF64, its sizes in ds64",
         WaveLayout{WaveContainer::Rf64, format, std::nullopt, 5'000'000'000, 1000, 10'000'000'000},
         "RF64"s + waveNumber(0xFFFFFFFF, 4) + "WAVE" + "ds64" + waveNumber(28, 4) + waveNumber(4 + 36 + 28 + 8 + 10'000'000'000, 8)
             + waveNumber(10'000'000'000, 8) + waveNumber(5'000'000'000, 8) + waveNumber(0, 4) + "fmt " + waveNumber(19, 4) + format
             + '\0' + "data" + waveNumber(0xFFFFFFFF, 4)},
        {"the longest RIFF", WaveLayout{WaveContainer::Riff, format, std::nullopt, 0, 1000, 0xFFFFFFFF - 4 - 28 - 8},
         "RIFF"s + waveNumber(0xFFFFFFFF, 4) + "WAVE" + "fmt " + waveNumber(19, 4) + format + '\0' + "data"
             + waveNumber(0xFFFFFFFF - 4 - 28 - 8, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string header = composeWaveHeader(c.layout);
        EXPECT_EQ(header, c.expected);

        // Walked back with as much data behind it as fits in a test, it gives the same layout.
        const std::string data(static_cast<std::size_t>(std::min<std::uint64_t>(c.layout.dataSize, 100)), 'd');
        const std::string file = header + data;
        const WaveWalk walk = walkWaveChunks(waveBytesReader(file), header.size() + c.layout.dataSize);
        ASSERT_TRUE(walk.layout) << walk.refusal;
        EXPECT_EQ(walk.layout->container, c.layout.container);
        EXPECT_EQ(walk.layout->format, c.layout.format);
        EXPECT_EQ(walk.layout->fact, c.layout.fact);
        EXPECT_EQ(walk.layout->sampleCount, c.layout.sampleCount);
        EXPECT_EQ(walk.layout->dataOffset, header.size());
        EXPECT_EQ(walk.layout->dataSize, c.layout.dataSize);
    }
}

} // namespace
} // namespace quelton
