// The recorder: parec writes raw samples to a pipe; each chunk's arrival time bounds when its
// samples were played, and the earliest bound places the whole recording on the steady clock.
#include "support/PulseRecording.h"

#include "support/RunUntil.h"
#include "support/ZeroCrossings.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quelton::testing {

namespace {

const char* environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

} // namespace

std::string PulseRecording::unavailableReason()
{
    for (const char* name : {"QUELTON_PULSE_DIR", "QUELTON_PULSE_SINK", "QUELTON_PULSE_PIDFILE", "QUELTON_PULSE_START", "PULSE_SERVER"})
        if (!environment(name))
            return std::string("no private sound server for this run (./test.sh starts one): ") + name + " is not set";
    QProcess info;
    info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
    if (!info.waitForFinished(5000) || info.exitStatus() != QProcess::NormalExit || info.exitCode() != 0)
        return "the run's sound server does not answer at " + std::string(environment("PULSE_SERVER"));
    return {};
}

PulseRecording::PulseRecording(int latencyMs, const std::string& sink) : m_parec(new QProcess(this))
{
    const QString monitor = QString::fromLocal8Bit(sink.empty() ? environment("QUELTON_PULSE_SINK") : sink.c_str())
        + QStringLiteral(".monitor");
    connect(m_parec, &QProcess::readyReadStandardOutput, this, &PulseRecording::takeOutput);
    m_parec->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_parec->start(QStringLiteral("parec"),
                   {QStringLiteral("--device=") + monitor, QStringLiteral("--raw"),
                    QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kSampleRate),
                    QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=%1").arg(latencyMs)});
}

PulseRecording::~PulseRecording()
{
    if (m_parec->state() != QProcess::NotRunning) {
        m_parec->kill();
        m_parec->waitForFinished(5000);
    }
}

bool PulseRecording::waitUntilStreaming(int timeoutMs)
{
    return runUntil([this] { return m_haveOrigin; }, timeoutMs);
}

bool PulseRecording::waitUntilRecorded(SteadyTime until, int timeoutMs)
{
    return runUntil([this, until] { return m_haveOrigin && steadyTimeAt(recordedMs()) >= until; }, timeoutMs);
}

bool PulseRecording::isRecording() const
{
    return m_parec->state() == QProcess::Running;
}

double PulseRecording::recordedMs() const
{
    return 1000.0 * static_cast<double>(m_samples.size()) / kSampleRate;
}

void PulseRecording::takeOutput()
{
    const SteadyTime arrived = std::chrono::steady_clock::now();
    m_pending += m_parec->readAllStandardOutput();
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
    const SteadyTime origin = arrived - sinceStart;
    if (!m_haveOrigin || origin < m_origin)
        m_origin = origin;
    m_haveOrigin = true;
}

std::vector<SoundStretch> PulseRecording::soundStretches(double threshold, double mergeMs) const
{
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
    if (inSound)
        stretches.push_back({toMs(start), toMs(lastLoud + 1)});
    return stretches;
}

double PulseRecording::peakLevel(double fromMs, double toMs) const
{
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
    const auto toSample = [](double ms) { return static_cast<std::size_t>(std::max(0.0, ms) * kSampleRate / 1000.0); };
    return crossingFrequency(m_samples, toSample(fromMs), toSample(toMs), kSampleRate);
}

SteadyTime PulseRecording::steadyTimeAt(double recordingMs) const
{
    return m_origin + std::chrono::duration_cast<SteadyTime::duration>(std::chrono::duration<double, std::milli>(recordingMs));
}

double PulseRecording::recordingMsAt(SteadyTime time) const
{
    return std::chrono::duration<double, std::milli>(time - m_origin).count();
}

} // namespace quelton::testing
