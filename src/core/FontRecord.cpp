// The 40-byte font record codec and the normalisation of the font file's name.
#include "core/FontRecord.h"

#include "core/Paths.h"
#include "core/StringUtils.h"

#include <algorithm>

namespace quelton {

namespace {

// Byte positions shared by applyTo and fillFrom; both must use the same ones, or files already
// saved would read back wrongly. The name field ends at byte 31, directly before the size.
constexpr std::size_t NameLengthOffset = 0;
constexpr std::size_t NameOffset = 1;
constexpr std::size_t SizeOffset = 32;
constexpr std::size_t StyleOffset = 34;
constexpr std::size_t ColorOffset = 36;

constexpr std::size_t MaxUtf8SequenceLength = 4;

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// How many bytes the UTF-8 sequence this byte begins has; 0 for a byte that begins none.
std::size_t sequenceLength(char byte)
{
    const auto bits = static_cast<unsigned char>(byte);
    if (bits < 0x80)
        return 1;
    if ((bits & 0xE0) == 0xC0)
        return 2;
    if ((bits & 0xF0) == 0xE0)
        return 3;
    if ((bits & 0xF8) == 0xF0)
        return 4;
    // Continuation bytes and 0xF8 and above land here; 0 never exceeds the bytes present, so
    // WholeCharacterPrefix keeps them.
    return 0;
}

} // namespace

std::string_view WholeCharacterPrefix(std::string_view text, std::size_t maxBytes)
{
    const std::size_t end = std::min(text.size(), maxBytes);
    // Steps back over at most three continuation bytes to reach the byte that may begin the last
    // character. With 30 ASCII bytes followed by C3 A9 and a limit of 31, lead ends on C3 at index
    // 30: it needs two bytes, one is there, so 30 bytes remain.
    std::size_t lead = end;
    while (lead > 0 && end - lead < MaxUtf8SequenceLength - 1 && isContinuationByte(text[lead - 1]))
        --lead;
    // Empty text, or nothing but continuation bytes: there is no lead byte to measure.
    if (lead == 0)
        return text.substr(0, end);
    --lead;
    // Only a sequence that plainly lacks its last bytes is dropped; anything else is not ours to judge.
    return sequenceLength(text[lead]) > end - lead ? text.substr(0, lead) : text.substr(0, end);
}

bool MayBeCutFontName(std::string_view storedName)
{
    // Dropping a cut four-byte character loses up to three bytes that would have fitted, so
    // lengths 28 to 31 qualify.
    return storedName.size() + (MaxUtf8SequenceLength - 1) >= MaxFontNameLength
        && storedName.size() <= MaxFontNameLength;
}

void FontFileRecord::applyTo(FontDescription& font) const
{
    // The length byte comes from the file and may be anything up to 255; the limit stops the name
    // from running into the size bytes.
    const std::size_t length = std::min<std::size_t>(m_bytes[NameLengthOffset], MaxFontNameLength);
    if (length > 0)
        font.name.assign(reinterpret_cast<const char*>(m_bytes.data() + NameOffset), length);
    font.size = m_bytes[SizeOffset] | (m_bytes[SizeOffset + 1] << 8);
    font.style = static_cast<std::uint8_t>(m_bytes[StyleOffset] & FontStyle::All);
    // Widened to unsigned before shifting, because a top byte of 0x80, as in clWindowText, would
    // otherwise reach the sign bit of an int.
    const std::uint32_t color = static_cast<std::uint32_t>(m_bytes[ColorOffset])
        | static_cast<std::uint32_t>(m_bytes[ColorOffset + 1]) << 8
        | static_cast<std::uint32_t>(m_bytes[ColorOffset + 2]) << 16
        | static_cast<std::uint32_t>(m_bytes[ColorOffset + 3]) << 24;
    font.color = static_cast<TColor>(color);
}

void FontFileRecord::fillFrom(const FontDescription& font)
{
    // Cutting first keeps the length byte within 31 and the copy clear of the size field.
    const std::string_view name = WholeCharacterPrefix(font.name, MaxFontNameLength);
    m_bytes[NameLengthOffset] = static_cast<std::uint8_t>(name.size());
    std::copy(name.begin(), name.end(), m_bytes.begin() + NameOffset);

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
    // Without a period, find gives npos and the whole name stays; ".font" becomes empty and falls
    // back to "font" below.
    parts.filename = filename.substr(0, filename.find('.'));
    // Trimming serves the blank test only; other names keep their surrounding spaces.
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
