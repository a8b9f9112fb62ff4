// A font as the program stores and shows it: name, size in points, style and colour.
#pragma once

#include <cstdint>
#include <string>

namespace quelton {

// A colour value: top byte 0 = 0x00BBGGRR; top byte 0x80 = a system colour index in the low byte.
using TColor = std::int32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);
constexpr TColor cl3DLight = static_cast<TColor>(0x80000016);

// Style bits as stored in the font file.
namespace FontStyle {
constexpr std::uint8_t Bold = 1 << 0;
constexpr std::uint8_t Italic = 1 << 1;
constexpr std::uint8_t Underline = 1 << 2;
constexpr std::uint8_t StrikeOut = 1 << 3;
constexpr std::uint8_t All = Bold | Italic | Underline | StrikeOut;
} // namespace FontStyle

struct FontDescription {
    std::string name = "MS Sans Serif";
    int size = 8; // points; 0 means the platform's default height
    std::uint8_t style = 0;
    TColor color = clWindowText;

    bool operator==(const FontDescription&) const = default;
};

} // namespace quelton
