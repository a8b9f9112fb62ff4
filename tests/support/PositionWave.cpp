// Position waves: frame f holds a value that a multiplication modulo a prime spreads over the
// 16-bit range, leaving zero out.
#include "support/PositionWave.h"

#include <sndfile.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace quelton::testing {

namespace {

constexpr std::uint64_t kStep = 7919;
// kStep * kInverseStep = 1 modulo kPositionCycle.
constexpr std::uint64_t inverseStep()
{
    // Tried one by one at compile time. As 65521 is prime and does not divide the step, an inverse
    // exists; the 0 below would stop the build at the assertion.
    for (std::uint64_t candidate = 1; candidate < kPositionCycle; ++candidate)
        if (candidate * kStep % kPositionCycle == 1)
            return candidate;
    return 0;
}
constexpr std::uint64_t kInverseStep = inverseStep();
static_assert(kInverseStep != 0);

} // namespace

std::int16_t positionSample(std::uint64_t frame)
{
    // The frame is reduced before multiplying, so the product cannot overflow. Frame 5 spreads to
    // 39595 and becomes -25940; frame 9 spreads from 71271 to 5750 and becomes 5751.
    const auto spread = static_cast<std::int64_t>(frame % kPositionCycle * kStep % kPositionCycle);
    // [0, 32767) maps to [1, 32767], the rest to [-32768, -15]: zero is left for silence.
    return static_cast<std::int16_t>(spread < 32767 ? spread + 1 : spread - 65535);
}

std::optional<std::uint64_t> positionOf(std::int16_t sample)
{
    if (sample == 0)
        return std::nullopt;
    // Undoes the two shifts of positionSample: 5751 gives 5750 again, and -25940 gives 39595,
    // which the inverse step turns back into frame 5.
    const std::int64_t spread = sample > 0 ? sample - 1 : sample + 65535;
    // The samples -14 to -1 would land on 65521 to 65534, beyond the cycle, and stand for no
    // frame.
    if (spread >= static_cast<std::int64_t>(kPositionCycle))
        return std::nullopt;
    return static_cast<std::uint64_t>(spread) * kInverseStep % kPositionCycle;
}

void writePositionWave(const std::string& path, const PositionWave& wave)
{
    SF_INFO info{};
    info.samplerate = wave.sampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    const std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_WRITE, &info), sf_close);
    if (!file)
        throw std::runtime_error("cannot write " + path + ": " + sf_strerror(nullptr));
    constexpr std::uint64_t block = 8192;
    std::vector<short> samples(block);
    for (std::uint64_t at = 0; at < wave.length(); at += block) {
        const std::uint64_t count = std::min(block, wave.length() - at);
        // Past the position frames the file holds zeros, which positionOf reads as silence.
        for (std::uint64_t i = 0; i < count; ++i)
            samples[i] = at + i < wave.frames ? positionSample(at + i) : 0;
        if (sf_writef_short(file.get(), samples.data(), static_cast<sf_count_t>(count)) != static_cast<sf_count_t>(count))
            throw std::runtime_error("cannot write " + path);
    }
}

// Each sample either continues the current run, ends it as silence, or begins a new one. Hearing
// frames 7, 8, 8, 9 gives two runs, 7 to 8 and 8 to 9, so a repeated or skipped frame shows as a
// break.
std::vector<HeardRun> heardRuns(const std::vector<std::int16_t>& recorded, const PositionWave& wave)
{
    std::vector<HeardRun> runs;
    bool inRun = false;
    std::uint64_t frame = 0; // the sound frame of the last sample of the run under way
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        const std::optional<std::uint64_t> position = positionOf(recorded[i]);
        if (!position) {
            inRun = false;
            continue;
        }
        // The modulo joins the loop's seam: in a wave of 44100 frames without silence, 44099 is
        // followed by 0.
        const std::uint64_t expected = (frame + 1) % wave.length();
        // The expected frame is counted in full and compared modulo the cycle, so a run in a
        // longer wave goes on from 65520 to 65521, whose sample reads as 0. An expected frame in
        // the silent part never matches.
        if (inRun && expected < wave.frames && expected % kPositionCycle == *position) {
            frame = expected;
            ++runs.back().samples;
            continue;
        }
        runs.push_back(HeardRun{i, *position, 1});
        frame = *position;
        inRun = true;
    }
    return runs;
}

// Runs of two samples from frames 7 and 8 read "0@7+2 2@8+2". When some are left out, the total
// number of runs is added at the end.
std::string describe(const std::vector<HeardRun>& runs, std::size_t most)
{
    std::string text;
    for (std::size_t i = 0; i < runs.size() && i < most; ++i)
        text += (i == 0 ? "" : " ") + std::to_string(runs[i].firstSample) + "@" + std::to_string(runs[i].firstFrame) + "+"
                + std::to_string(runs[i].samples);
    if (runs.size() > most)
        text += " ... (" + std::to_string(runs.size()) + " runs)";
    return text.empty() ? "nothing heard" : text;
}

} // namespace quelton::testing
