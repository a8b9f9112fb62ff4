// The recorder: parec writes raw samples to a pipe; each chunk's arrival time bounds when its
// samples were played, and the earliest bound places the whole recording on the steady clock.
#include "support/PulseRecording.h"

#include "support/ChildProcess.h"
#include "support/RunUntil.h"
#include "support/ZeroCrossings.h"

#include <QSocketNotifier>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quelton::testing {

namespace {

// An empty variable counts as unset, so callers get either a non-empty string or null.
const char* environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

std::string PulseRecording::unavailableReason()
{
    // The variables are checked before any program is run, and the first one missing is named.
    // Passing this loop also means the lookup of PULSE_SERVER in the last message cannot give
    // null.
    for (const char* name : {"QUELTON_PULSE_DIR", "QUELTON_PULSE_SINK", "QUELTON_PULSE_PIDFILE", "QUELTON_PULSE_START", "PULSE_SERVER"})
        if (!environment(name))
            return std::string("no private sound server (ctest, or scripts/lib/pulse.sh run, starts one): ") + name + " is not set";
    const std::string pactl = findProgram("pactl");
    if (pactl.empty())
        return "pactl is not installed";
    if (findProgram("parec").empty())
        return "parec is not installed";
    if (!runForOutput({pactl, "info"}, std::chrono::seconds(5)))
        return "the private sound server does not answer at " + std::string(environment("PULSE_SERVER"));
    return {};
}

PulseRecording::PulseRecording(int latencyMs, const std::string& sink) : m_parec(std::make_unique<ChildProcess>())
{
    // With no sink named, QUELTON_PULSE_SINK must be set, because a std::string cannot be built
    // from null; an empty unavailableReason() establishes that.
    const std::string monitor = (sink.empty() ? std::string(environment("QUELTON_PULSE_SINK")) : sink) + ".monitor";
    ChildOptions parec;
    parec.args = {findProgram("parec"), "--device=" + monitor, "--raw", "--format=s16le",
                  "--rate=" + std::to_string(kSampleRate), "--channels=1",
                  "--latency-msec=" + std::to_string(latencyMs)};
    parec.pipeOutput = true;
    // After a failed start there is no notifier, so no samples come and both waits run out their
    // time and return false.
    if (const std::string error = m_parec->start(parec); !error.empty()) {
        std::fprintf(stderr, "PulseRecording: parec did not start: %s\n", error.c_str());
        return;
    }
    // takeOutput() runs from the event loop, so the recording grows only while the test lets that
    // loop run.
    m_output = std::make_unique<QSocketNotifier>(m_parec->output(), QSocketNotifier::Read);
    connect(m_output.get(), &QSocketNotifier::activated, this, &PulseRecording::takeOutput);
}

PulseRecording::~PulseRecording()
{
    // The notifier watches the child's output descriptor, so it goes before the child is stopped.
    m_output.reset();
    m_parec->stop();
}

bool PulseRecording::waitUntilStreaming(int timeoutMs)
{
    return runUntil([this] { return m_haveOrigin; }, timeoutMs);
}

bool PulseRecording::waitUntilRecorded(SteadyTime until, int timeoutMs)
{
    // m_origin means nothing before the first chunk, hence the flag first. The origin is never
    // later than a chunk's arrival less the recorded length, so the recording's estimated end
    // never runs ahead of the latest arrival.
    return runUntil([this, until] { return m_haveOrigin && steadyTimeAt(recordedMs()) >= until; }, timeoutMs);
}

bool PulseRecording::isRecording() const
{
    return m_parec->running();
}

double PulseRecording::recordedMs() const
{
    return 1000.0 * static_cast<double>(m_samples.size()) / kSampleRate;
}

void PulseRecording::takeOutput()
{
    // One arrival time serves everything this call reads.
    const SteadyTime arrived = std::chrono::steady_clock::now();
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(m_parec->output(), buffer, sizeof buffer);
        if (got > 0) {
            m_pending.append(buffer, static_cast<qsizetype>(got));
            continue;
        }
        // At the end of the output (parec has ended) there is nothing more to wait for.
        if (got == 0 || (errno != EAGAIN && errno != EINTR))
            m_output->setEnabled(false);
        // Only an interrupted read is tried again. EAGAIN means the pipe is drained for now: the
        // loop ends with the notifier still enabled, and later data calls this again. That relies
        // on the descriptor being non-blocking.
        if (got == 0 || errno != EINTR)
            break;
    }
    // A read can end in the middle of a sample: of 5 pending bytes, 4 become two samples and the
    // last waits in m_pending for its other half.
    const auto whole = static_cast<std::size_t>(m_pending.size()) / sizeof(std::int16_t);
    if (whole == 0)
        return;
    const std::size_t first = m_samples.size();
    m_samples.resize(first + whole);
    std::memcpy(m_samples.data() + first, m_pending.constData(), whole * sizeof(std::int16_t));
    m_pending.remove(0, static_cast<qsizetype>(whole * sizeof(std::int16_t)));

    // The last sample of the chunk was played no later than it arrived.
    const auto sinceStart = std::chrono::duration_cast<SteadyTime::duration>(
        std::chrono::duration<double>(static_cast<double>(m_samples.size()) / kSampleRate));
    // With 4410 samples in all at time T, the origin is T - 100 ms. If the total reaches 8820 at T
    // + 130 ms, the bound is T - 70 ms and is ignored; at T + 90 ms it would be T - 110 ms and
    // replace the first.
    const SteadyTime origin = arrived - sinceStart;
    if (!m_haveOrigin || origin < m_origin)
        m_origin = origin;
    m_haveOrigin = true;
}

std::vector<SoundStretch> PulseRecording::soundStretches(double threshold, double mergeMs) const
{
    // The default 0.002 gives 65.5, cut to 65, so a sample counts as loud from a magnitude of 66.
    const int limit = static_cast<int>(threshold * 32767.0);
    const auto mergeSamples = static_cast<std::size_t>(mergeMs * kSampleRate / 1000.0);
    const auto toMs = [](std::size_t sample) { return 1000.0 * static_cast<double>(sample) / kSampleRate; };

    std::vector<SoundStretch> stretches;
    bool inSound = false;
    std::size_t start = 0;
    std::size_t lastLoud = 0;
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        if (std::abs(static_cast<int>(m_samples[i])) <= limit)
            continue;
        // The default 0.2 ms makes mergeSamples 8. After a loud sample at 100, one at 108
        // continues the stretch, while one at 109, with eight quiet samples between, starts a new
        // one.
        if (inSound && i - lastLoud > mergeSamples) {
            stretches.push_back({toMs(start), toMs(lastLoud + 1)});
            inSound = false;
        }
        if (!inSound) {
            start = i;
            inSound = true;
        }
        lastLoud = i;
    }
    // A stretch still open ends just after its last loud sample, leaving out the silence that
    // follows.
    if (inSound)
        stretches.push_back({toMs(start), toMs(lastLoud + 1)});
    return stretches;
}

double PulseRecording::peakLevel(double fromMs, double toMs) const
{
    // Both ends are held within the recording, and an empty or reversed range gives a peak of 0.
    const auto toSample = [this](double ms) {
        return std::min(m_samples.size(), static_cast<std::size_t>(std::max(0.0, ms) * kSampleRate / 1000.0));
    };
    int peak = 0;
    for (std::size_t i = toSample(fromMs); i < toSample(toMs); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(m_samples[i])));
    return peak / 32767.0;
}

double PulseRecording::frequency(double fromMs, double toMs) const
{
    // Negative times count as 0, since converting a negative double to an unsigned index is
    // undefined.
    const auto toSample = [](double ms) { return static_cast<std::size_t>(std::max(0.0, ms) * kSampleRate / 1000.0); };
    return crossingFrequency(m_samples, toSample(fromMs), toSample(toMs), kSampleRate);
}

SteadyTime PulseRecording::steadyTimeAt(double recordingMs) const
{
    // A result can move earlier as more chunks arrive, because takeOutput() may still lower
    // m_origin.
    return m_origin + std::chrono::duration_cast<SteadyTime::duration>(std::chrono::duration<double, std::milli>(recordingMs));
}

double PulseRecording::recordingMsAt(SteadyTime time) const
{
    // Negative for a time before sample 0.
    return std::chrono::duration<double, std::milli>(time - m_origin).count();
}

} // namespace quelton::testing
