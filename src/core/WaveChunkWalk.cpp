// The chunk walk: one pass over the chunk headers, every size checked before it is used.
#include "core/WaveChunkWalk.h"

#include <algorithm>
#include <utility>

namespace quelton {

namespace {

std::uint64_t readNumber(std::string_view bytes, std::size_t at, std::size_t width, bool bigEndian)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + (bigEndian ? i : width - 1 - i)]);
        value = (value << 8) | byte;
    }
    return value;
}

WaveWalk refused(std::string reason)
{
    return WaveWalk{std::nullopt, std::move(reason)};
}

const char* containerName(WaveContainer container)
{
    switch (container) {
    case WaveContainer::Rifx:
        return "RIFX";
    case WaveContainer::Rf64:
        return "RF64";
    case WaveContainer::Riff:
        break;
    }
    return "RIFF";
}

// The chunk's name as the user may read it: its four characters, or their codes where they are
// not printable.
std::string chunkName(std::string_view tag)
{
    std::string name = "\"";
    for (const char c : tag) {
        if (c >= 0x20 && c < 0x7f) {
            name += c;
        } else {
            static const char digits[] = "0123456789abcdef";
            const auto byte = static_cast<std::uint8_t>(c);
            name += "\\x";
            name += digits[byte >> 4];
            name += digits[byte & 0xf];
        }
    }
    return name + "\"";
}

class Walk {
public:
    Walk(const WaveByteReader& readAt, std::uint64_t fileSize) : m_readAt(readAt), m_fileSize(fileSize) {}

    WaveWalk run()
    {
        const std::string head = m_readAt(0, 12);
        if (head.size() < 12 || head.compare(8, 4, "WAVE") != 0)
            return refused("it is not a wave file");
        const std::string_view tag = std::string_view(head).substr(0, 4);
        if (tag == "RIFF")
            m_layout.container = WaveContainer::Riff;
        else if (tag == "RIFX")
            m_layout.container = WaveContainer::Rifx;
        else if (tag == "RF64")
            m_layout.container = WaveContainer::Rf64;
        else
            return refused("it is not a wave file");
        m_bigEndian = m_layout.container == WaveContainer::Rifx;

        std::uint64_t containerSize = readNumber(head, 4, 4, m_bigEndian);
        std::uint64_t next = 12;
        if (m_layout.container == WaveContainer::Rf64) {
            // Its sizes past 4 GB are in the ds64 chunk, which comes first.
            const std::string ds64 = m_readAt(12, 8 + 28);
            if (ds64.size() < 8 || ds64.compare(0, 4, "ds64") != 0)
                return refused("its RF64 header has no ds64 chunk");
            const std::uint64_t size = readNumber(ds64, 4, 4, false);
            if (size < 24 || ds64.size() < 8 + 24)
                return refused("its ds64 chunk is too short");
            if (containerSize == 0xFFFFFFFF)
                containerSize = readNumber(ds64, 8, 8, false);
            m_dataSize64 = readNumber(ds64, 16, 8, false);
            m_layout.sampleCount = readNumber(ds64, 24, 8, false);
            next = 12 + 8 + size + (size & 1);
        }
        // A container longer than the file is one cut short: it holds what the file holds. One
        // too short to hold even the wave's name is a size its writer never filled in (a
        // recorder writing to a pipe leaves 0), and the file's length stands for it, as the
        // decoder itself takes it.
        const bool sizeLeftUnfilled = containerSize < 4;
        m_containerEnd = containerSize >= m_fileSize || sizeLeftUnfilled ? m_fileSize
                                                                         : std::min(m_fileSize, 8 + containerSize);
        if (next > m_containerEnd)
            return refused(std::string("its ds64 chunk runs past the end of the ") + pastWhat(next));
        return walkChunks(next);
    }

private:
    // What a chunk ending at `end` runs past: the file, or the container inside it.
    std::string pastWhat(std::uint64_t end) const
    {
        return end > m_fileSize ? "file" : std::string(containerName(m_layout.container)) + " chunk";
    }

    WaveWalk walkChunks(std::uint64_t at)
    {
        for (std::size_t walked = 0; at + 8 <= m_containerEnd; ++walked) {
            if (walked == kMostWaveChunks)
                return refused("it holds more than " + std::to_string(kMostWaveChunks) + " chunks before its sound data");
            const std::string header = m_readAt(at, 8);
            if (header.size() < 8)
                return refused("it was cut short while it was read");
            const std::string_view tag = std::string_view(header).substr(0, 4);
            std::uint64_t size = readNumber(header, 4, 4, m_bigEndian);
            const std::uint64_t body = at + 8;
            if (m_bigEndian && tag != "data" && body + size > m_containerEnd) {
                // libsndfile writes the cue and smpl chunks of a RIFX in little-endian order; a
                // size that fits read so is taken so.
                const std::uint64_t littleEndian = readNumber(header, 4, 4, false);
                if (body + littleEndian <= m_containerEnd)
                    size = littleEndian;
            }
            if (tag == "data") {
                if (m_layout.format.empty())
                    return refused("its sound data comes before its format chunk");
                if (m_layout.container == WaveContainer::Rf64 && size == 0xFFFFFFFF)
                    size = m_dataSize64;
                // Sound data past the end is a recording cut short: the samples there are played.
                // The data's own size counts, bounded by the file only: a container whose size was
                // left short (a recorder that wrote its header before the sound) still plays all
                // of its sound, as it does with the decoder alone.
                m_layout.dataOffset = body;
                m_layout.dataSize = std::min(size, m_fileSize - body);
                return WaveWalk{std::move(m_layout), {}};
            }
            if (body + size > m_containerEnd)
                return refused("its chunk " + chunkName(tag) + " runs past the end of the " + pastWhat(body + size));
            if (tag == "fmt ") {
                if (!m_layout.format.empty())
                    return refused("it has two format chunks");
                if (size < 16)
                    return refused("its format chunk is too short");
                if (size > kLongestWaveHeaderChunk)
                    return refused("its format chunk is too long");
                m_layout.format = m_readAt(body, static_cast<std::size_t>(size));
                if (m_layout.format.size() < size)
                    return refused("it was cut short while it was read");
            } else if (tag == "fact" && !m_layout.fact) {
                if (size < 4 || size > kLongestWaveHeaderChunk)
                    return refused("its fact chunk has a size of " + std::to_string(size) + " bytes");
                m_layout.fact = m_readAt(body, static_cast<std::size_t>(size));
                if (m_layout.fact->size() < size)
                    return refused("it was cut short while it was read");
            }
            // Chunks of an odd size are followed by a byte of padding.
            at = body + size + (size & 1);
        }
        return refused(m_layout.format.empty() ? "it has no format chunk" : "it has no sound data");
    }

    const WaveByteReader& m_readAt;
    const std::uint64_t m_fileSize;
    WaveLayout m_layout;
    bool m_bigEndian = false;
    std::uint64_t m_containerEnd = 0;
    std::uint64_t m_dataSize64 = 0;
};

} // namespace

WaveWalk walkWaveChunks(const WaveByteReader& readAt, std::uint64_t fileSize)
{
    return Walk(readAt, fileSize).run();
}

WaveByteReader waveBytesReader(std::string_view bytes)
{
    return [bytes](std::uint64_t offset, std::size_t length) {
        if (offset >= bytes.size())
            return std::string();
        return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
    };
}

} // namespace quelton
