// Writes the default alarm sound: a soft two-note chime as 16-bit PCM mono WAV.
// Run by the build to put alarm.wav beside the program; usage: make_alarm_wav <output.wav>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace quelton {
namespace {

constexpr int kSampleRate = 44100;
constexpr double kDurationSeconds = 1.6;
constexpr double kPeakDbfs = -6.0;

// One struck note of the chime: when it starts, its pitch, and how long it rings.
struct Note {
    double startSeconds;
    double frequency;
    double decaySeconds;
};

// "Ding-dong": E5 then C5, a falling major third that is clear without being shrill.
constexpr Note kNotes[] = {
    {0.00, 659.255, 0.38},
    {0.45, 523.251, 0.42},
};

// Partials of each note (multiple of the pitch, relative level). Higher partials die away
// sooner, which gives the soft bell colour instead of a flat beep.
struct Partial {
    double ratio;
    double level;
};
constexpr Partial kPartials[] = {
    {1.0, 1.00},
    {2.0, 0.30},
    {3.0, 0.10},
    {4.2, 0.04},
};

constexpr double kAttackSeconds = 0.012;
constexpr double kFadeOutSeconds = 0.15;

// Raised-cosine ramp from 0 to 1 over [0, length]; smooth at both ends, so no click.
double ramp(double t, double length)
{
    if (t <= 0.0)
        return 0.0;
    if (t >= length)
        return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * t / length);
}

std::vector<double> renderChime()
{
    const auto frames = static_cast<std::size_t>(std::lround(kDurationSeconds * kSampleRate));
    std::vector<double> signal(frames, 0.0);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / kSampleRate;
        double value = 0.0;
        for (const Note& note : kNotes) {
            const double local = t - note.startSeconds;
            if (local <= 0.0)
                continue;
            const double attack = ramp(local, kAttackSeconds);
            for (const Partial& partial : kPartials) {
                const double decay = std::exp(-local * partial.ratio / note.decaySeconds);
                value += partial.level * attack * decay
                         * std::sin(2.0 * std::numbers::pi * note.frequency * partial.ratio * local);
            }
        }
        // The fade ends exactly on the last frame, so a looped alarm restarts from silence.
        const double remaining = static_cast<double>(frames - 1 - i) / kSampleRate;
        signal[i] = value * ramp(remaining, kFadeOutSeconds);
    }
    return signal;
}

std::vector<short> toPcm16(const std::vector<double>& signal)
{
    double peak = 0.0;
    for (double v : signal)
        peak = std::max(peak, std::abs(v));
    if (peak <= 0.0)
        throw std::runtime_error("the rendered chime is silent");
    const double scale = std::pow(10.0, kPeakDbfs / 20.0) * 32767.0 / peak;
    std::vector<short> pcm(signal.size());
    std::transform(signal.begin(), signal.end(), pcm.begin(),
                   [scale](double v) { return static_cast<short>(std::lround(v * scale)); });
    return pcm;
}

struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

void writeWav(const std::filesystem::path& path, const std::vector<short>& pcm)
{
    SF_INFO info{};
    info.samplerate = kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SndfileHandle file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file)
        throw std::runtime_error("cannot create " + path.string() + ": " + sf_strerror(nullptr));
    const auto count = static_cast<sf_count_t>(pcm.size());
    if (sf_write_short(file.get(), pcm.data(), count) != count)
        throw std::runtime_error("cannot write " + path.string() + ": " + sf_strerror(file.get()));
    // Closing writes the final header sizes, so its failure means a broken file.
    if (sf_close(file.release()) != 0)
        throw std::runtime_error("cannot finish " + path.string());
}

// Writes beside the target and renames over it, so a failed run never leaves a
// truncated alarm.wav that a later build would take as up to date.
void writeWavAtomically(const std::filesystem::path& target, const std::vector<short>& pcm)
{
    std::filesystem::path temporary = target;
    temporary += ".partial";
    try {
        writeWav(temporary, pcm);
        std::filesystem::rename(temporary, target);
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

} // namespace
} // namespace quelton

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.wav>\n", argc > 0 ? argv[0] : "make_alarm_wav");
        return 2;
    }
    try {
        quelton::writeWavAtomically(argv[1], quelton::toPcm16(quelton::renderChime()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_alarm_wav: %s\n", error.what());
        return 1;
    }
    return 0;
}
