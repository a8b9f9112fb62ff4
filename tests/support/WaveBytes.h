// Building blocks of wave files written byte by byte in tests: numbers in either byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quelton::testing {

// `value` in `width` bytes, little-endian unless asked otherwise.
inline std::string waveNumber(std::uint64_t value, std::size_t width, bool bigEndian = false)
{
    std::string bytes;
    for (std::size_t i = 0; i < width; ++i)
        bytes += static_cast<char>((value >> (8 * (bigEndian ? width - 1 - i : i))) & 0xff);
    return bytes;
}

} // namespace quelton::testing
