// A sound device over libpulse, loaded at the first Open: a threaded main loop and a context per
// device, and one playback stream per play-through that is drained at its end, so the end is
// reported when the server has played the last sample. The main loop's thread posts the end to
// the GUI thread's event queue.
#include "platform/audio/PulseAudioOutput.h"

#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/detail/PulseFunctions.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

namespace quelton {

namespace {

// Room in the server for this much sound, so a busy machine does not starve it into gaps.
constexpr pa_usec_t kBufferUsec = 250 * PA_USEC_PER_MSEC;
// How long Open waits for the server before it gives up.
constexpr pa_usec_t kConnectTimeoutUsec = 5 * PA_USEC_PER_SEC;

// Holds the main loop's lock for a scope, from a thread other than the main loop's own.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* mainloop) : m_mainloop(mainloop)
    {
        pulse().threaded_mainloop_lock(m_mainloop);
    }
    ~MainloopLock() { pulse().threaded_mainloop_unlock(m_mainloop); }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* m_mainloop;
};

[[noreturn]] void throwNoOutput(const char* reason)
{
    throw EMCIDeviceError(std::string("No audio output is available (") + reason + ")");
}

// One connection to the sound server: the main loop thread and its context, connected and
// ready once constructed. Everything is torn down in the destructor, the loop's thread last.
class PulseConnection {
public:
    PulseConnection()
    {
        try {
            connect();
        } catch (...) {
            tearDown();
            throw;
        }
    }

    ~PulseConnection() { tearDown(); }

    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_threaded_mainloop* mainloop() const { return m_mainloop; }
    pa_context* context() const { return m_context; }
    bool isReady() const { return pulse().context_get_state(m_context) == PA_CONTEXT_READY; }

private:
    void connect()
    {
        m_mainloop = pulse().threaded_mainloop_new();
        if (m_mainloop == nullptr)
            throwNoOutput("the sound library cannot start");
        m_context = pulse().context_new(pulse().threaded_mainloop_get_api(m_mainloop), "Quelton");
        if (m_context == nullptr)
            throwNoOutput("the sound library cannot start");
        pulse().context_set_state_callback(m_context, &PulseConnection::signalChange, m_mainloop);
        if (pulse().context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            throwNoOutput(pulse().strerror(pulse().context_errno(m_context)));
        if (pulse().threaded_mainloop_start(m_mainloop) < 0)
            throwNoOutput("the sound library cannot start");
        m_running = true;

        MainloopLock lock(m_mainloop);
        waitUntilReady();
        requireDefaultSink();
    }

    void tearDown() noexcept
    {
        if (m_context != nullptr) {
            if (m_running) {
                MainloopLock lock(m_mainloop);
                disconnect();
            } else {
                disconnect();
            }
        }
        if (m_running)
            pulse().threaded_mainloop_stop(m_mainloop);
        if (m_mainloop != nullptr)
            pulse().threaded_mainloop_free(m_mainloop);
        m_running = false;
        m_mainloop = nullptr;
    }

    static void signalChange(pa_context*, void* mainloop)
    {
        pulse().threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(mainloop), 0);
    }

    struct Waiting {
        pa_threaded_mainloop* mainloop;
        bool timedOut = false;
        bool haveSink = false;
        bool answered = false;
    };

    // With the lock held: waits for the context to be ready, to fail, or for the time to run out.
    void waitUntilReady()
    {
        Waiting waiting{m_mainloop};
        pa_time_event* timeout = pulse().context_rttime_new(
            m_context, pulse().rtclock_now() + kConnectTimeoutUsec,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
                auto* w = static_cast<Waiting*>(data);
                w->timedOut = true;
                pulse().threaded_mainloop_signal(w->mainloop, 0);
            },
            &waiting);
        pa_context_state_t state = pulse().context_get_state(m_context);
        while (PA_CONTEXT_IS_GOOD(state) && state != PA_CONTEXT_READY && !waiting.timedOut) {
            pulse().threaded_mainloop_wait(m_mainloop);
            state = pulse().context_get_state(m_context);
        }
        if (timeout != nullptr)
            pulse().threaded_mainloop_get_api(m_mainloop)->time_free(timeout);
        if (state != PA_CONTEXT_READY)
            throwNoOutput(waiting.timedOut ? "the sound server does not answer"
                                           : pulse().strerror(pulse().context_errno(m_context)));
    }

    // With the lock held: a server without a default sink has nothing to play on.
    void requireDefaultSink()
    {
        Waiting waiting{m_mainloop};
        pa_operation* query = pulse().context_get_server_info(
            m_context,
            [](pa_context*, const pa_server_info* info, void* data) {
                auto* w = static_cast<Waiting*>(data);
                w->haveSink = info != nullptr && info->default_sink_name != nullptr && *info->default_sink_name != '\0';
                w->answered = true;
                pulse().threaded_mainloop_signal(w->mainloop, 0);
            },
            &waiting);
        if (query == nullptr)
            throwNoOutput(pulse().strerror(pulse().context_errno(m_context)));
        while (!waiting.answered && pulse().operation_get_state(query) == PA_OPERATION_RUNNING && isReady())
            pulse().threaded_mainloop_wait(m_mainloop);
        pulse().operation_unref(query);
        if (!waiting.answered)
            throwNoOutput(pulse().strerror(pulse().context_errno(m_context)));
        if (!waiting.haveSink)
            throwNoOutput("the sound server has no output device");
    }

    void disconnect()
    {
        pulse().context_set_state_callback(m_context, nullptr, nullptr);
        pulse().context_disconnect(m_context);
        pulse().context_unref(m_context);
        m_context = nullptr;
    }

    pa_threaded_mainloop* m_mainloop = nullptr;
    pa_context* m_context = nullptr;
    bool m_running = false;
};

class PulseOutput final : public AudioOutput {
public:
    explicit PulseOutput(std::shared_ptr<const DecodedSound> sound) : m_sound(std::move(sound))
    {
        m_spec.format = PA_SAMPLE_S16LE;
        m_spec.rate = static_cast<std::uint32_t>(m_sound->sampleRate);
        m_spec.channels = static_cast<std::uint8_t>(std::clamp(m_sound->channels, 0, 255));
        if (m_sound->channels > static_cast<int>(PA_CHANNELS_MAX) || !pulse().sample_spec_valid(&m_spec))
            throw EMCIDeviceError("The sound's format cannot be played");
        m_haveChannelMap =
            pulse().channel_map_init_auto(&m_channelMap, m_spec.channels, PA_CHANNEL_MAP_WAVEEX) != nullptr;
    }

    ~PulseOutput() override
    {
        MainloopLock lock(m_connection.mainloop());
        releaseStream();
    }

    bool start(std::size_t fromFrame, StoppedHandler onStopped) override
    {
        MainloopLock lock(m_connection.mainloop());
        releaseStream();
        if (!m_connection.isReady())
            return false;
        m_stream = pulse().stream_new(m_connection.context(), "Alarm sound", &m_spec,
                                      m_haveChannelMap ? &m_channelMap : nullptr);
        if (m_stream == nullptr)
            return false;
        pulse().stream_set_state_callback(m_stream, &PulseOutput::streamStateChanged, this);
        pulse().stream_set_write_callback(m_stream, &PulseOutput::writeRequested, this);

        pa_buffer_attr buffer;
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(pulse().usec_to_bytes(kBufferUsec, &m_spec));
        buffer.prebuf = static_cast<std::uint32_t>(-1);
        buffer.minreq = static_cast<std::uint32_t>(-1);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
        m_startFrame = fromFrame;
        m_nextByte = std::min(totalBytes(), fromFrame * frameBytes());
        m_draining = false;
        m_started = false;
        m_reported = false;
        ++m_playThrough;
        if (pulse().stream_connect_playback(m_stream, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
            releaseStream();
            return false;
        }
        m_onStopped = std::move(onStopped);
        return true;
    }

private:
    std::size_t frameBytes() const { return pulse().frame_size(&m_spec); }
    std::size_t totalBytes() const { return m_sound->samples.size() * sizeof(std::int16_t); }

    // With the lock held: the stream of the last play-through goes, and tells nothing more.
    void releaseStream()
    {
        if (m_stream == nullptr)
            return;
        pulse().stream_set_state_callback(m_stream, nullptr, nullptr);
        pulse().stream_set_write_callback(m_stream, nullptr, nullptr);
        pulse().stream_disconnect(m_stream);
        pulse().stream_unref(m_stream);
        m_stream = nullptr;
        m_reported = true; // a drain still under way reports nothing either
    }

    // Main loop thread: the server asks for data.
    static void writeRequested(pa_stream* stream, std::size_t bytes, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        if (self->m_draining)
            return;
        const std::size_t count = std::min(bytes, self->totalBytes() - self->m_nextByte);
        if (count > 0) {
            // Without a free callback the server library copies the bytes.
            const auto* samples = reinterpret_cast<const char*>(self->m_sound->samples.data());
            if (pulse().stream_write(stream, samples + self->m_nextByte, count, nullptr, 0, PA_SEEK_RELATIVE)
                < 0)
                return;
            self->m_nextByte += count;
        }
        if (self->m_nextByte >= self->totalBytes()) {
            self->m_draining = true;
            if (pa_operation* drain = pulse().stream_drain(stream, &PulseOutput::drained, self))
                pulse().operation_unref(drain);
        }
    }

    // Main loop thread: the last sample has been played (or the drain was cut short).
    static void drained(pa_stream*, int success, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        self->report(success ? std::optional(self->m_sound->frameCount()) : std::optional(self->playedFrame()));
    }

    // Main loop thread: a stream that fails has broken off, or never got going.
    static void streamStateChanged(pa_stream* stream, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        const pa_stream_state_t state = pulse().stream_get_state(stream);
        if (state == PA_STREAM_READY)
            self->m_started = true;
        else if (!PA_STREAM_IS_GOOD(state))
            self->report(self->m_started ? std::optional(self->playedFrame()) : std::nullopt);
    }

    // Main loop thread: how far the play-through got, from the server's timing.
    std::size_t playedFrame() const
    {
        pa_usec_t played = 0;
        if (m_stream == nullptr || pulse().stream_get_time(m_stream, &played) < 0)
            return m_startFrame;
        const std::size_t frames = pulse().usec_to_bytes(played, &m_spec) / frameBytes();
        return std::min(m_sound->frameCount(), m_startFrame + frames);
    }

    // Main loop thread: hands the end of the play-through to the GUI thread, once.
    void report(std::optional<std::size_t> stoppedAtFrame)
    {
        if (m_reported)
            return;
        m_reported = true;
        const std::uint64_t playThrough = m_playThrough;
        QMetaObject::invokeMethod(
            &m_guiThread,
            [this, playThrough, stoppedAtFrame] {
                if (playThrough != m_playThrough || !m_onStopped)
                    return;
                std::exchange(m_onStopped, {})(stoppedAtFrame);
            },
            Qt::QueuedConnection);
    }

    std::shared_ptr<const DecodedSound> m_sound;
    pa_sample_spec m_spec{};
    pa_channel_map m_channelMap{};
    bool m_haveChannelMap = false;
    // Receives the ends posted from the main loop; it outlives the connection, so nothing is
    // posted to it once it goes, and what is still queued goes with it.
    QObject m_guiThread;
    PulseConnection m_connection;

    // Guarded by the main loop's lock.
    pa_stream* m_stream = nullptr;
    std::uint64_t m_playThrough = 0;
    std::size_t m_startFrame = 0;
    std::size_t m_nextByte = 0;
    bool m_draining = false;
    bool m_started = false;
    bool m_reported = false;

    // GUI thread only.
    StoppedHandler m_onStopped;
};

} // namespace

std::unique_ptr<AudioOutput> openPulseAudioOutput(std::shared_ptr<const DecodedSound> sound)
{
    pulse(); // the first Open loads the library; one that cannot load fails this Open
    return std::make_unique<PulseOutput>(std::move(sound));
}

} // namespace quelton
