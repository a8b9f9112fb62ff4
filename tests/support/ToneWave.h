// Wave files for sound tests: a steady sine tone of a given length, written with libsndfile.
#pragma once

#include <string>

namespace quelton::testing {

struct ToneWave {
    double frequency = 440.0;
    int milliseconds = 300;
    int sampleRate = 44100;
    int channels = 1;
    double peak = 0.5; // of full scale
};

// Writes the tone as 16-bit PCM WAV to path; throws std::runtime_error when it cannot.
void writeToneWave(const std::string& path, const ToneWave& tone);

// The number of frames writeToneWave writes for the tone.
int toneFrames(const ToneWave& tone);

} // namespace quelton::testing
