// The walk of a wave file's chunk list: the container's header, then chunk by chunk, every size
// checked against the file and against the container that holds it, until the format and the
// sound data are found. Nothing but the chunks a decoder needs is read; LIST and every other
// chunk is stepped over unparsed, so a damaged one can neither mislead nor stall the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quelton {

enum class WaveContainer {
    Riff, // little-endian
    Rifx, // big-endian
    Rf64, // little-endian, sizes past 4 GB held in its ds64 chunk
};

// Where the parts a decoder needs lie in the file.
struct WaveLayout {
    WaveContainer container = WaveContainer::Riff;
    std::string format;              // the body of the "fmt " chunk
    std::optional<std::string> fact; // the body of the first "fact" chunk, where there is one
    std::uint64_t sampleCount = 0;   // RF64 only: the sample count its ds64 chunk gives
    std::uint64_t dataOffset = 0;    // the file offset of the first byte of sound data
    std::uint64_t dataSize = 0;      // the bytes of sound data the file holds
};

// The walk's outcome: the layout, or why the file cannot be played (a reason in words, to follow
// "Cannot play the sound file PATH: ").
struct WaveWalk {
    std::optional<WaveLayout> layout;
    std::string refusal;
};

// Up to `length` bytes of the file from `offset`; fewer only where the file ends. May throw.
using WaveByteReader = std::function<std::string(std::uint64_t offset, std::size_t length)>;

// The longest "fmt " or "fact" chunk taken; no real one comes near it.
constexpr std::size_t kLongestWaveHeaderChunk = 64 * 1024;
// The most chunks stepped over before the sound data; real files hold a handful.
constexpr std::size_t kMostWaveChunks = 1024;

// Walks the chunk list of a file of `fileSize` bytes read through `readAt`. A sound data chunk
// longer than the file (a recording cut short) keeps the bytes that are there; any other chunk
// that runs past the file or its container is refused.
WaveWalk walkWaveChunks(const WaveByteReader& readAt, std::uint64_t fileSize);

// A reader over bytes in memory.
WaveByteReader waveBytesReader(std::string_view bytes);

} // namespace quelton
