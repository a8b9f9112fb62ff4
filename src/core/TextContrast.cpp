// Contrast by relative luminance: each sRGB channel is made linear again before the channels
// are weighed by how bright the eye sees them.
#include "core/TextContrast.h"

#include <algorithm>
#include <cmath>

namespace quelton {

namespace {

double Linear(int channel)
{
    const double value = std::clamp(channel, 0, 255) / 255.0;
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

} // namespace

double RelativeLuminance(Rgb colour)
{
    return 0.2126 * Linear(colour.red) + 0.7152 * Linear(colour.green) + 0.0722 * Linear(colour.blue);
}

double ContrastRatio(Rgb first, Rgb second)
{
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace quelton
