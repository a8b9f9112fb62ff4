// Writes the test tones: whole milliseconds of a sine, the same sample on every channel.
#include "support/ToneWave.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace quelton::testing {

namespace {

struct SndfileCloser {
    // Runs when the unique_ptr goes out of scope, also when a failed write throws.
    void operator()(SNDFILE* file) const noexcept { sf_close(file); }
};

} // namespace

int toneFrames(const ToneWave& tone)
{
    // Multiplied as long long because 44100 Hz times 60000 ms already overflows a 32-bit int. The
    // division drops a partial frame: 11025 Hz for 50 ms gives 551, not 551.25.
    return static_cast<int>(static_cast<long long>(tone.sampleRate) * tone.milliseconds / 1000);
}

void writeToneWave(const std::string& path, const ToneWave& tone)
{
    SF_INFO info{};
    info.samplerate = tone.sampleRate;
    info.channels = tone.channels;
    info.format = SF_FORMAT_WAV | (tone.floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));

    // Written a second at a time, so that long tones take little memory.
    const int frames = toneFrames(tone);
    const auto channels = static_cast<std::size_t>(tone.channels);
    std::vector<double> samples(static_cast<std::size_t>(tone.sampleRate) * channels);
    double phase = 0.0; // carried on at a change of pitch, so that the wave has no jump there
    // The last block may be short: 2.5 seconds at 44100 Hz go out as 44100, 44100 and 22050
    // frames.
    for (int first = 0; first < frames; first += tone.sampleRate) {
        const int count = std::min(tone.sampleRate, frames - first);
        for (int i = 0; i < count; ++i) {
            const int frame = first + i;
            const double value = tone.peak * std::sin(phase);
            const bool secondHalf = tone.secondHalfFrequency > 0.0 && frame >= frames / 2;
            // The sample was taken before this step, so the tone starts at zero. With 13230
            // frames, the second pitch sets the steps from frame 6615 on.
            phase += 2.0 * std::numbers::pi * (secondHalf ? tone.secondHalfFrequency : tone.frequency) / tone.sampleRate;
            for (std::size_t channel = 0; channel < channels; ++channel)
                samples[static_cast<std::size_t>(i) * channels + channel] = value;
        }
        // Counts frames, not samples, so the channel count does not enter into it.
        if (sf_writef_double(file.get(), samples.data(), count) != count)
            throw std::runtime_error("cannot write " + path + ": " + sf_strerror(file.get()));
    }
}

void claimSampleBytes(const std::string& path, std::uint32_t dataBytes)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Reads through the stream's buffer, which leaves the stream's own state unset at the end, so
    // the check below still sees a failed open and the later writes work.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::size_t data = bytes.find("data");
    if (!file || bytes.compare(0, 4, "RIFF") != 0 || data == std::string::npos)
        throw std::runtime_error(path + " is not a wave file of ours");
    const auto put = [&file](std::size_t at, std::uint32_t value) {
        // Lowest byte first, as RIFF stores its numbers: 1000 becomes e8 03 00 00.
        const char le[4] = {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                            static_cast<char>(value >> 24)};
        file.seekp(static_cast<std::streamoff>(at));
        file.write(le, 4);
    };
    // With "data" at offset 36 and 1000 bytes claimed, this stores 1036, for a file of 1044 bytes.
    put(4, static_cast<std::uint32_t>(data) + dataBytes); // RIFF size: the file less its first 8 bytes
    put(data + 4, dataBytes);
    if (!file.flush())
        throw std::runtime_error("cannot rewrite " + path);
}

} // namespace quelton::testing
