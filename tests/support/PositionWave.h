// Wave files at the sink's rate whose every sample tells which frame of the sound it is, even
// after a trip through the sound server and a recorder of its sink: no sample is zero, so
// silence shows as such, and 65521 frames in a row never repeat a value. A recording of one is
// read back as runs of frames that follow one another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelton::testing {

struct PositionWave {
    std::uint64_t frames = 44100;       // frames that tell their position
    std::uint64_t silentFrames = 0;     // frames of silence after them, in the same file
    int sampleRate = 44100;
    std::uint64_t length() const { return frames + silentFrames; }
};

// Writes the wave, mono 16-bit PCM; throws std::runtime_error when it cannot.
void writePositionWave(const std::string& path, const PositionWave& wave);

// The sample the wave holds at a frame among its first `frames`.
std::int16_t positionSample(std::uint64_t frame);
// The frame a recorded sample stands for, counted modulo kPositionCycle; nothing for silence or
// a value the wave never holds.
inline constexpr std::uint64_t kPositionCycle = 65521;
std::optional<std::uint64_t> positionOf(std::int16_t sample);

// A stretch of a recording in which the sound's frames follow one another, across the loop's
// seam too: `firstFrame` is the sound frame it starts with (modulo kPositionCycle).
struct HeardRun {
    std::size_t firstSample = 0;
    std::uint64_t firstFrame = 0;
    std::size_t samples = 0;
};

// The runs of the recording of a looped wave, in order.
std::vector<HeardRun> heardRuns(const std::vector<std::int16_t>& recorded, const PositionWave& wave);

// The runs as text, for a failure's message: "sample@frame+length ...", at most `most` of them.
std::string describe(const std::vector<HeardRun>& runs, std::size_t most = 12);

} // namespace quelton::testing
