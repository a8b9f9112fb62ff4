// How well a text colour reads on a background: the contrast ratio of the two colours by their
// relative luminance, from 1 (the same) to 21 (black on white).
#pragma once

namespace quelton {

// A colour of the screen, 8 bits a channel in sRGB.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

// The least contrast at which normal-sized text reads for most people, poor sight included.
inline constexpr double ReadableContrast = 4.5;

// The relative luminance of the colour, 0 (black) to 1 (white).
double RelativeLuminance(Rgb colour);

// (lighter + 0.05) / (darker + 0.05) of the two luminances; the order does not matter.
double ContrastRatio(Rgb first, Rgb second);

} // namespace quelton
