// The 40-byte font record codec and the normalisation of the font file's name.
#include "core/FontRecord.h"

#include "core/Paths.h"
#include "core/StringUtils.h"

#include <algorithm>

namespace quelton {

namespace {

constexpr std::size_t NameLengthOffset = 0;
constexpr std::size_t NameOffset = 1;
constexpr std::size_t MaxNameLength = 31;
constexpr std::size_t SizeOffset = 32;
constexpr std::size_t StyleOffset = 34;
constexpr std::size_t ColorOffset = 36;

} // namespace

void FontFileRecord::applyTo(FontDescription& font) const
{
    const std::size_t length = std::min<std::size_t>(m_bytes[NameLengthOffset], MaxNameLength);
    if (length > 0)
        font.name.assign(reinterpret_cast<const char*>(m_bytes.data() + NameOffset), length);
    font.size = m_bytes[SizeOffset] | (m_bytes[SizeOffset + 1] << 8);
    font.style = static_cast<std::uint8_t>(m_bytes[StyleOffset] & FontStyle::All);
    const std::uint32_t color = static_cast<std::uint32_t>(m_bytes[ColorOffset])
        | static_cast<std::uint32_t>(m_bytes[ColorOffset + 1]) << 8
        | static_cast<std::uint32_t>(m_bytes[ColorOffset + 2]) << 16
        | static_cast<std::uint32_t>(m_bytes[ColorOffset + 3]) << 24;
    font.color = static_cast<TColor>(color);
}

void FontFileRecord::fillFrom(const FontDescription& font)
{
    const std::size_t length = std::min(font.name.size(), MaxNameLength);
    m_bytes[NameLengthOffset] = static_cast<std::uint8_t>(length);
    std::copy_n(font.name.begin(), length, m_bytes.begin() + NameOffset);

    const auto size = static_cast<std::uint16_t>(font.size);
    m_bytes[SizeOffset] = static_cast<std::uint8_t>(size & 0xFF);
    m_bytes[SizeOffset + 1] = static_cast<std::uint8_t>(size >> 8);

    m_bytes[StyleOffset] = static_cast<std::uint8_t>(font.style & FontStyle::All);

    const auto color = static_cast<std::uint32_t>(font.color);
    for (std::size_t i = 0; i < 4; ++i)
        m_bytes[ColorOffset + i] = static_cast<std::uint8_t>(color >> (8 * i));
}

FontFileNameParts BuildFontFileName(const std::string& filename, const std::string& path,
                                    const std::string& executableDir)
{
    FontFileNameParts parts;
    parts.filename = filename.substr(0, filename.find('.'));
    if (Trim(parts.filename).empty())
        parts.filename = "font";

    if (!path.empty() && DirectoryExists(path)) {
        parts.path = path;
        if (parts.path.back() != PathDelim)
            parts.path += PathDelim;
    } else {
        parts.path = executableDir;
    }

    parts.fontFileName = parts.path + parts.filename + ".#";
    return parts;
}

} // namespace quelton
