// Composes the decoder's header in the container's own byte order.
#include "core/WaveHeader.h"

#include <algorithm>
#include <cstdint>

namespace quelton {

namespace {

class HeaderWriter {
public:
    explicit HeaderWriter(bool bigEndian) : m_bigEndian(bigEndian) {}

    void tag(const char* name) { m_bytes.append(name, 4); }
    void number(std::uint64_t value, std::size_t width)
    {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (m_bigEndian ? width - 1 - i : i);
            m_bytes += static_cast<char>((value >> shift) & 0xff);
        }
    }
    // A chunk with its body and, for an odd size, the byte of padding after it.
    void chunk(const char* name, const std::string& body)
    {
        tag(name);
        number(body.size(), 4);
        m_bytes += body;
        if (body.size() % 2 != 0)
            m_bytes += '\0';
    }
    std::string& bytes() { return m_bytes; }

private:
    bool m_bigEndian;
    std::string m_bytes;
};

constexpr std::uint64_t kUnknown32 = 0xFFFFFFFF;
constexpr std::size_t kDs64Size = 28;

} // namespace

std::string composeWaveHeader(const WaveLayout& layout)
{
    const bool rf64 = layout.container == WaveContainer::Rf64;
    HeaderWriter out(layout.container == WaveContainer::Rifx);
    out.tag(rf64 ? "RF64" : layout.container == WaveContainer::Rifx ? "RIFX" : "RIFF");
    out.number(0, 4); // the container's size, set once the header is complete
    out.tag("WAVE");
    std::size_t ds64SizesAt = 0;
    if (rf64) {
        out.tag("ds64");
        out.number(kDs64Size, 4);
        ds64SizesAt = out.bytes().size();
        out.number(0, 8); // the container's size, set below
        out.number(layout.dataSize, 8);
        out.number(layout.sampleCount, 8);
        out.number(0, 4); // no table of other chunks' sizes
    }
    out.chunk("fmt ", layout.format);
    if (layout.fact)
        out.chunk("fact", *layout.fact);
    out.tag("data");
    out.number(rf64 ? kUnknown32 : std::min(layout.dataSize, kUnknown32), 4);

    std::string& bytes = out.bytes();
    const std::uint64_t containerSize = bytes.size() - 8 + layout.dataSize;
    HeaderWriter size(layout.container == WaveContainer::Rifx);
    size.number(rf64 ? kUnknown32 : std::min(containerSize, kUnknown32), 4);
    bytes.replace(4, 4, size.bytes());
    if (rf64) {
        HeaderWriter size64(false);
        size64.number(containerSize, 8);
        bytes.replace(ds64SizesAt, 8, size64.bytes());
    }
    return bytes;
}

} // namespace quelton
