// The sound server a scenario's program plays into: the run's own PulseAudio daemon when the
// test script started one, otherwise a private one for the scenario; either way a null sink,
// whose monitor a recording reads back as a person would hear it.
#pragma once

#include "support/ChildProcess.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quelton::testing {

class SoundServer {
public:
    SoundServer() = default;
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Uses the run's daemon (PULSE_SERVER and QUELTON_PULSE_SINK set) or starts a private one
    // in the folder; an empty string once it answers, otherwise what went wrong.
    std::string start(const std::filesystem::path& folder);

    // How a client reaches the server ("unix:/path"), and the sink it plays into by default.
    const std::string& address() const { return m_address; }
    const std::string& sink() const { return m_sink; }
    std::vector<std::string> clientEnvironment() const;
    std::string log() const;

private:
    ChildProcess m_daemon; // only for a private server
    std::filesystem::path m_folder;
    std::string m_address;
    std::string m_sink;
};

// What reaches the sink from the moment the recording starts: 16-bit mono samples at a fixed
// rate, read back as the recorder writes them.
class SinkRecording {
public:
    static constexpr int Rate = 44100;

    SinkRecording() = default;
    ~SinkRecording();
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    // Starts recording the sink's monitor into the file; waits until the recorder has joined
    // the server. An empty string on success, otherwise what went wrong.
    std::string start(const SoundServer& server, const std::filesystem::path& file);
    void stop();

    // Every sample recorded so far, read on from where the last look ended.
    const std::vector<std::int16_t>& samples();
    std::string log() const;

private:
    ChildProcess m_recorder;
    std::filesystem::path m_file;
    std::vector<std::int16_t> m_samples;
    std::string m_partial; // a sample's first byte, when the recorder had written only that
};

// Seconds of recording, as a number of samples.
constexpr std::size_t Samples(double seconds)
{
    return static_cast<std::size_t>(seconds * SinkRecording::Rate);
}

// Loudness of recorded sound: a sample counts as heard above this level (about -40 dBFS,
// far above the null sink's digital silence and below any tone a scenario plays).
constexpr int HeardLevel = 330;

// Runs of heard sound, each from its first to its last heard sample, with gaps shorter than
// `bridge` samples inside one run.
struct SoundRun {
    std::size_t first = 0;
    std::size_t last = 0;
};
std::vector<SoundRun> heardRuns(const std::vector<std::int16_t>& samples, std::size_t from,
                                std::size_t bridge);
// The dominant frequency of a stretch of samples, by its zero crossings, in hertz.
double crossingFrequency(const std::vector<std::int16_t>& samples, std::size_t first,
                         std::size_t last);

} // namespace quelton::testing
