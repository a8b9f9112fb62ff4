// The pitch of a steady tone in a recording, from how often its samples change sign.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelton::testing {

// The frequency of the tone between the two samples, at this sample rate; 0 when the range is
// empty or runs past the samples.
inline double crossingFrequency(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t last,
                                int sampleRate)
{
    if (last <= first || last >= samples.size())
        return 0.0;
    int crossings = 0;
    for (std::size_t i = first + 1; i <= last; ++i) {
        if ((samples[i - 1] < 0) != (samples[i] < 0))
            ++crossings;
    }
    const double seconds = static_cast<double>(last - first) / sampleRate;
    return crossings / 2.0 / seconds;
}

} // namespace quelton::testing
