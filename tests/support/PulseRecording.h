// Records what the test's private sound server plays into its null sink (parec on the sink's
// monitor) and finds the stretches of sound in it, placed on the steady clock.
#pragma once

#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace quelton::testing {

class ChildProcess;

using SteadyTime = std::chrono::steady_clock::time_point;

// A stretch of the recording that holds sound, in milliseconds from the recording's first sample.
struct SoundStretch {
    double startMs = 0;
    double endMs = 0;
    double lengthMs() const { return endMs - startMs; }
};

class PulseRecording : public QObject {
    Q_OBJECT
public:
    static constexpr int kSampleRate = 44100;

    // Why the test's private sound server cannot be used here, or empty when it can:
    // scripts/lib/pulse.sh starts it (for each test process, or once for a run of test.sh) and
    // says where it lives, and nothing else is ever recorded.
    static std::string unavailableReason();

    // Starts recording the monitor of the server's null sink (or of the named sink), mono 16-bit,
    // asking the server for this latency. A small one makes the whole server run at low
    // latency; a large one lets it run at the latency of an ordinary desktop where nothing asks
    // for less.
    explicit PulseRecording(int latencyMs = 2, const std::string& sink = {});
    // Stops the recorder.
    ~PulseRecording() override;

    // Runs the event loop until the first samples have come; false after timeoutMs.
    bool waitUntilStreaming(int timeoutMs);
    // Runs the event loop until the recording reaches the given steady time; false after timeoutMs.
    bool waitUntilRecorded(SteadyTime until, int timeoutMs);
    // Whether the recorder is still running (it ends when the sound server goes).
    bool isRecording() const;

    double recordedMs() const;
    // The samples recorded so far, mono at kSampleRate.
    const std::vector<std::int16_t>& samples() const { return m_samples; }
    // Stretches where the sound rises above the threshold (of full scale), with quieter runs
    // shorter than mergeMs inside them joined up. The defaults suit a steady tone of a few
    // hundred hertz at a fair level, whose zero crossings stay below the threshold for under a
    // sample, so that a gap of a fifth of a millisecond between two play-throughs still shows.
    std::vector<SoundStretch> soundStretches(double threshold = 0.002, double mergeMs = 0.2) const;

    // The loudest sample between the two points of the recording, as a share of full scale.
    double peakLevel(double fromMs, double toMs) const;
    // The pitch of the tone between the two points, in hertz.
    double frequency(double fromMs, double toMs) const;

    // The steady time at which the sink played the recording's sample at this many milliseconds,
    // and back: estimated from when the samples came in, to within the recorder's latency.
    SteadyTime steadyTimeAt(double recordingMs) const;
    double recordingMsAt(SteadyTime time) const;

private:
    void takeOutput();

    // parec is forked and executed directly, not through QProcess, so that a thread sanitizer
    // sees every lock the test's threads take around the start.
    std::unique_ptr<ChildProcess> m_parec;
    std::unique_ptr<QSocketNotifier> m_output;
    std::vector<std::int16_t> m_samples;
    QByteArray m_pending;
    bool m_haveOrigin = false;
    SteadyTime m_origin; // the steady time of sample 0
};

} // namespace quelton::testing
