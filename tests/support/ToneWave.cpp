// Writes the test tones: whole milliseconds of a sine, the same sample on every channel.
#include "support/ToneWave.h"

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace quelton::testing {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const noexcept { sf_close(file); }
};

} // namespace

int toneFrames(const ToneWave& tone)
{
    return static_cast<int>(static_cast<long long>(tone.sampleRate) * tone.milliseconds / 1000);
}

void writeToneWave(const std::string& path, const ToneWave& tone)
{
    SF_INFO info{};
    info.samplerate = tone.sampleRate;
    info.channels = tone.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));

    const int frames = toneFrames(tone);
    std::vector<short> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(tone.channels));
    for (int frame = 0; frame < frames; ++frame) {
        const double value = tone.peak * std::sin(2.0 * std::numbers::pi * tone.frequency * frame / tone.sampleRate);
        for (int channel = 0; channel < tone.channels; ++channel)
            samples[static_cast<std::size_t>(frame * tone.channels + channel)] = static_cast<short>(std::lround(value * 32767.0));
    }
    if (sf_writef_short(file.get(), samples.data(), frames) != frames)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(file.get()));
}

} // namespace quelton::testing
