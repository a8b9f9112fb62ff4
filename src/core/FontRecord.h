// The 40-byte font record of the font file, and the rule that names that file.
#pragma once

#include "core/FontDescription.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quelton {

// The most bytes of a font name the record holds.
constexpr std::size_t MaxFontNameLength = 31;

// The start of the text of at most maxBytes bytes that ends at a whole UTF-8 character: a
// character cut by the limit, or already left incomplete at the end, is dropped whole. Bytes
// that are not UTF-8 at all are kept as they are.
std::string_view WholeCharacterPrefix(std::string_view text, std::size_t maxBytes);

// True when a stored name fills the record's name field so far that it may be the start of a
// longer name cut by fillFrom (which ends a cut before a character of up to four bytes).
bool MayBeCutFontName(std::string_view storedName);

// Layout (little-endian): 0 name length (0..31), 1..31 name bytes, 32..33 size in points,
// 34 style bits, 35 reserved (never set by the program), 36..39 colour.
class FontFileRecord {
public:
    static constexpr std::size_t Size = 40;
    using Bytes = std::array<std::uint8_t, Size>;

    Bytes& bytes() { return m_bytes; }
    const Bytes& bytes() const { return m_bytes; }

    // Sets the name from bytes 0..31 (unchanged when the length byte is 0, at most 31
    // characters), then size, style (bits 0..3) and colour.
    void applyTo(FontDescription& font) const;
    // Writes name length and at most 31 name bytes, cut at a whole UTF-8 character (the rest of
    // the name field untouched), the size cut to 16 bits, the colour, and the style with bits
    // 4..7 clear. Byte 35 is kept.
    void fillFrom(const FontDescription& font);

private:
    Bytes m_bytes{};
};

// The font file's name parts after normalisation.
struct FontFileNameParts {
    std::string filename;     // cut before its first "."; "font" when blank after trimming
    std::string path;         // an existing folder ending in the separator, else executableDir
    std::string fontFileName; // path + filename + ".#"
};

// Normalises the base name and folder of the font file and composes its full name.
// executableDir is the folder of the running executable, with its trailing separator.
FontFileNameParts BuildFontFileName(const std::string& filename, const std::string& path,
                                    const std::string& executableDir);

} // namespace quelton
