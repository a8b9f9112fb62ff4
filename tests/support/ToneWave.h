// Wave files for sound tests: a steady sine tone of a given length, written with libsndfile.
#pragma once

#include <cstdint>
#include <string>

namespace quelton::testing {

struct ToneWave {
    double frequency = 440.0;
    int milliseconds = 300;
    int sampleRate = 44100;
    int channels = 1;
    double peak = 0.5; // of full scale
    bool floatSamples = false; // 32-bit float samples instead of 16-bit PCM
    double secondHalfFrequency = 0.0; // when set, the tone's second half sounds at this pitch
};

// Writes the tone as a WAV file to path; throws std::runtime_error when it cannot.
void writeToneWave(const std::string& path, const ToneWave& tone);

// Rewrites the sizes in the header of a WAV file written by writeToneWave so that it claims
// to hold this many bytes of samples (and the file that much more), as a damaged or cut-off
// file does.
void claimSampleBytes(const std::string& path, std::uint32_t dataBytes);

// The number of frames writeToneWave writes for the tone.
int toneFrames(const ToneWave& tone);

} // namespace quelton::testing
