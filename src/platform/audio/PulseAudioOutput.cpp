// A sound device over libpulse, loaded at the first Open. One playback stream carries the whole
// ringing: the file is read a block at a time as the server asks for more and, at its end, read
// again from the start, so one play-through follows the other without a gap whatever latency
// the server runs at. The end of each play-through is told from the stream's timing, when its
// last sample has been played; the stream is drained only after the last one. The main loop's
// thread posts what happens to the GUI thread's event queue.
#include "platform/audio/PulseAudioOutput.h"

#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/PulseConnection.h"
#include "platform/audio/PulseMainloop.h"
#include "platform/audio/PulseTimer.h"
#include "platform/audio/SoundReader.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelton {

namespace {

// What the stream asks the server to hold. An alarm needs no low latency: the loop is seamless
// and its ends are told from the stream's timing whatever the latency, so the server is left
// free to run at the long buffers that wake the machine least.
constexpr pa_usec_t kBufferUsec = 2 * PA_USEC_PER_SEC;
// How long Open itself waits for the server: a server that refuses is known by then.
constexpr pa_usec_t kOpenWaitUsec = 25 * PA_USEC_PER_MSEC;
// How long one connection attempt may take before the server counts as not answering.
constexpr pa_usec_t kConnectDeadlineUsec = 1500 * PA_USEC_PER_MSEC;
// Reconnection attempts come no closer together than this.
constexpr pa_usec_t kRetryIntervalUsec = PA_USEC_PER_SEC;
// A play-through that is cut fades out over this much of its end.
constexpr pa_usec_t kFadeUsec = 200 * PA_USEC_PER_MSEC;
// Frames read from the file at a time.
constexpr std::size_t kBlockFrames = 4096;
constexpr std::uint64_t kNoCut = std::numeric_limits<std::uint64_t>::max();

class PulseOutput final : public AudioOutput {
public:
    PulseOutput(std::unique_ptr<SoundReader> reader, FailureHandler onFailed)
        : m_reader(std::move(reader)), m_onFailed(std::move(onFailed))
    {
        m_spec.format = PA_SAMPLE_FLOAT32NE;
        m_spec.rate = static_cast<std::uint32_t>(m_reader->sampleRate());
        m_spec.channels = static_cast<std::uint8_t>(std::clamp(m_reader->channels(), 0, 255));
        if (m_reader->channels() > static_cast<int>(PA_CHANNELS_MAX) || !pulse().sample_spec_valid(&m_spec))
            throw EMCIDeviceError("The sound's format cannot be played");
        m_haveChannelMap =
            pulse().channel_map_init_auto(&m_channelMap, m_spec.channels, PA_CHANNEL_MAP_WAVEEX) != nullptr;
        m_block.resize(kBlockFrames * m_spec.channels);
        m_silence.resize(kBlockFrames * m_spec.channels, 0.0f);

        std::string failure;
        {
            MainloopLock lock(m_mainloop);
            m_retryTimer = std::make_unique<PulseTimer>(m_mainloop, [this] { reconnect(); });
            m_passEndTimer = std::make_unique<PulseTimer>(m_mainloop, [this] { checkPassEnds(); });
            m_opening = true;
            connectNow();
            waitBriefly();
            m_opening = false;
            if (m_connection->state() == PulseConnection::State::Failed) {
                failure = m_connection->reason();
                releaseAll();
            }
        }
        if (!failure.empty()) {
            m_mainloop.stop();
            throw EMCIDeviceError("No audio output is available (" + failure + ")");
        }
    }

    ~PulseOutput() override
    {
        {
            MainloopLock lock(m_mainloop);
            releaseAll();
        }
        m_mainloop.stop();
    }

    bool start(std::size_t fromFrame, StoppedHandler onStopped) override
    {
        MainloopLock lock(m_mainloop);
        m_onStopped = std::move(onStopped);
        ++m_playThrough;
        if (isFlowing() && fromFrame == 0) {
            // The sound went on from its start at the end of the last play-through: this request
            // is the play-through under way, or one that has already been heard.
            if (m_unclaimedEnds > 0) {
                --m_unclaimedEnds;
                report(PlayStop{});
            } else {
                m_requestOpen = true;
            }
            return true;
        }
        m_unclaimedEnds = 0;
        m_finishing = false;
        m_wanted = true;
        m_requestOpen = true;
        m_resumeFrame = fromFrame;
        if (m_connection && m_connection->state() == PulseConnection::State::Ready) {
            if (!createStream()) {
                m_wanted = m_requestOpen = false;
                m_onStopped = {};
                return false;
            }
        } else if (!m_connection || m_connection->state() == PulseConnection::State::Failed) {
            scheduleReconnect();
        }
        return true;
    }

    void finishWithin(std::chrono::milliseconds limit) override
    {
        MainloopLock lock(m_mainloop);
        if (!m_wanted || m_finishing)
            return;
        m_finishing = true;
        if (m_stream == nullptr) {
            // Waiting for the server to come back: nothing is heard, so the play-through ends now.
            m_wanted = false;
            m_retryTimer->disarm();
            if (std::exchange(m_requestOpen, false))
                report(PlayStop{});
            return;
        }
        if (m_writingDone)
            return; // already ending at its end
        checkPassEnds();
        const Pass& current = m_passes.front();
        const std::uint64_t played = std::max(playedByte().value_or(current.startByte), current.startByte);
        const auto limitUsec = static_cast<pa_usec_t>(limit.count()) * PA_USEC_PER_MSEC;
        std::uint64_t cut = played + pulse().usec_to_bytes(limitUsec, &m_spec);
        const bool atItsEnd = current.endByte && *current.endByte <= cut;
        if (atItsEnd)
            cut = *current.endByte;
        const std::uint64_t fade = atItsEnd ? 0 : std::min<std::uint64_t>(pulse().usec_to_bytes(kFadeUsec, &m_spec), cut - played);
        const std::uint64_t rewriteFrom = cut - fade;
        if (m_writeByte > rewriteFrom) {
            // Already written past the point from which it must sound otherwise: written again
            // from there, and silence over the rest.
            const std::size_t frame = current.startFrame + static_cast<std::size_t>((rewriteFrom - current.startByte) / frameBytes());
            m_silenceUntil = m_writeByte;
            m_writeByte = rewriteFrom;
            m_seekAbsolute = true;
            m_passes.resize(1);
            if (!atItsEnd)
                m_passes.front().endByte.reset();
            if (!m_reader->seek(frame))
                cut = rewriteFrom;
        }
        m_cutByte = cut;
        m_fadeStartByte = rewriteFrom;
        const std::size_t overwrite = m_silenceUntil > m_writeByte ? static_cast<std::size_t>(m_silenceUntil - m_writeByte) : 0;
        // A stream not yet playing has no writable size; its first request brings the rest.
        const std::size_t writable = pulse().stream_writable_size(m_stream);
        fill(overwrite + (writable == static_cast<std::size_t>(-1) ? 0 : writable));
    }

    void stop() override
    {
        MainloopLock lock(m_mainloop);
        ++m_playThrough;
        m_onStopped = {};
        m_wanted = m_requestOpen = m_finishing = false;
        m_unclaimedEnds = 0;
        m_retryTimer->disarm();
        releaseStream();
    }

private:
    // A stretch of the stream that plays the file once, from startFrame to its end.
    struct Pass {
        std::uint64_t startByte = 0;
        std::size_t startFrame = 0;
        std::optional<std::uint64_t> endByte; // known once the file's end has been written
    };

    std::size_t frameBytes() const { return pulse().frame_size(&m_spec); }
    bool isFlowing() const { return m_wanted && m_stream != nullptr && !m_writingDone && !m_finishing; }

    // With the lock held, in the constructor: returns once the first attempt is decided, or
    // after a few hundredths of a second, whichever comes first.
    void waitBriefly()
    {
        bool expired = false;
        PulseTimer deadline(m_mainloop, [this, &expired] {
            expired = true;
            pulse().threaded_mainloop_signal(m_mainloop.get(), 0);
        });
        deadline.arm(kOpenWaitUsec);
        while (!expired && m_connection->state() == PulseConnection::State::Connecting)
            pulse().threaded_mainloop_wait(m_mainloop.get());
    }

    void connectNow()
    {
        m_lastAttemptUsec = pulse().rtclock_now();
        m_connection = std::make_unique<PulseConnection>(m_mainloop, kConnectDeadlineUsec, [this] { connectionChanged(); });
        if (m_connection->state() == PulseConnection::State::Failed)
            connectionFailed();
    }

    // Loop thread: the attempt became ready, or the connection failed or was lost.
    void connectionChanged()
    {
        pulse().threaded_mainloop_signal(m_mainloop.get(), 0);
        if (m_connection->state() == PulseConnection::State::Ready) {
            m_everReady = true;
            if (m_wanted && m_stream == nullptr && !m_opening && !createStream())
                streamFailed();
        } else if (m_connection->state() == PulseConnection::State::Failed) {
            connectionFailed();
        }
    }

    void connectionFailed()
    {
        if (m_opening)
            return; // the constructor reports it
        if (!m_everReady) {
            reportFailure("No audio output is available (" + m_connection->reason() + ")");
            return;
        }
        // A server that was there and went away is waited for quietly.
        if (m_stream != nullptr)
            m_resumeFrame = frameAt(m_lastPlayedByte);
        scheduleReconnect();
    }

    // The next attempt, a second after the last one at the earliest; it starts over from a
    // fresh connection, so it is made by the timer rather than within a callback of the old one.
    void scheduleReconnect()
    {
        if (!m_wanted)
            return;
        const pa_usec_t now = pulse().rtclock_now();
        const pa_usec_t due = m_lastAttemptUsec + kRetryIntervalUsec;
        m_retryTimer->arm(m_lastAttemptUsec != 0 && due > now ? due - now : 0);
    }

    // Loop thread, from the retry timer.
    void reconnect()
    {
        releaseStream();
        m_connection.reset();
        if (m_wanted)
            connectNow();
    }

    bool createStream()
    {
        releaseStream();
        if (!m_reader->seek(m_resumeFrame)) {
            m_resumeFrame = 0;
            if (!m_reader->seek(0))
                return false;
        }
        m_writeByte = 0;
        m_seekAbsolute = false;
        m_passes.assign(1, Pass{0, m_resumeFrame, std::nullopt});
        m_writingDone = false;
        m_cutByte = m_fadeStartByte = kNoCut;
        m_silenceUntil = 0;
        m_lastPlayedByte = 0;

        m_stream = pulse().stream_new(m_connection->context(), "Alarm sound", &m_spec,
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
        if (pulse().stream_connect_playback(m_stream, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
            releaseStream();
            return false;
        }
        return true;
    }

    void releaseStream()
    {
        m_passEndTimer->disarm();
        if (m_stream == nullptr)
            return;
        pulse().stream_set_state_callback(m_stream, nullptr, nullptr);
        pulse().stream_set_write_callback(m_stream, nullptr, nullptr);
        pulse().stream_disconnect(m_stream);
        pulse().stream_unref(m_stream);
        m_stream = nullptr;
        m_passes.clear();
    }

    void releaseAll()
    {
        releaseStream();
        m_connection.reset();
        m_retryTimer.reset();
        m_passEndTimer.reset();
    }

    // Loop thread.
    static void streamStateChanged(pa_stream* stream, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        const pa_stream_state_t state = pulse().stream_get_state(stream);
        if (state == PA_STREAM_READY)
            self->m_everPlayed = true;
        else if (!PA_STREAM_IS_GOOD(state))
            self->streamFailed();
    }

    void streamFailed()
    {
        if (!m_everPlayed && m_connection && m_connection->state() == PulseConnection::State::Ready) {
            // The server is there but will not play this sound: trying again would not help.
            reportFailure(std::string("The sound server cannot play it (")
                          + pulse().strerror(pulse().context_errno(m_connection->context())) + ")");
            return;
        }
        // Most likely the server is going away; the stream comes back with the connection.
        if (m_stream != nullptr)
            m_resumeFrame = frameAt(m_lastPlayedByte);
        scheduleReconnect();
    }

    // Loop thread: the server asks for data.
    static void writeRequested(pa_stream*, std::size_t bytes, void* data)
    {
        static_cast<PulseOutput*>(data)->fill(bytes);
    }

    // With the lock held: writes about this many bytes: the file as it goes on, from its start
    // again at its end, faded before a cut, silence after one over what was written before it.
    void fill(std::size_t bytes)
    {
        const std::size_t frame = frameBytes();
        while (!m_writingDone && bytes >= frame) {
            if (m_writeByte >= m_cutByte) {
                if (m_writeByte < m_silenceUntil) {
                    const std::size_t count = std::min({bytes, static_cast<std::size_t>(m_silenceUntil - m_writeByte),
                                                        m_silence.size() * sizeof(float)});
                    if (!write(m_silence.data(), count / frame * frame))
                        return;
                    bytes -= std::min(bytes, count);
                    continue;
                }
                endWriting();
                break;
            }
            std::size_t frames = std::min(bytes / frame, kBlockFrames);
            if (m_cutByte != kNoCut)
                frames = std::min(frames, static_cast<std::size_t>((m_cutByte - m_writeByte) / frame));
            const std::size_t read = m_reader->read(m_block.data(), frames);
            if (read == 0) {
                Pass& pass = m_passes.back();
                pass.endByte = m_writeByte;
                if (m_finishing) {
                    m_cutByte = m_writeByte;
                    continue;
                }
                // A file that yields nothing from its start cannot loop.
                if (pass.startByte == m_writeByte || !m_reader->seek(0)) {
                    endWriting();
                    break;
                }
                m_passes.push_back(Pass{m_writeByte, 0, std::nullopt});
                continue;
            }
            fadeOut(read);
            if (!write(m_block.data(), read * frame))
                return;
            bytes -= std::min(bytes, read * frame);
        }
        checkPassEnds();
    }

    // Scales the block just read down to silence over the stretch before the cut.
    void fadeOut(std::size_t frames)
    {
        if (m_cutByte == kNoCut || m_writeByte + frames * frameBytes() <= m_fadeStartByte)
            return;
        const double fadeFrames = static_cast<double>(m_cutByte - m_fadeStartByte) / static_cast<double>(frameBytes());
        const auto channels = static_cast<std::size_t>(m_spec.channels);
        for (std::size_t i = 0; i < frames; ++i) {
            const std::uint64_t at = m_writeByte + i * frameBytes();
            if (at < m_fadeStartByte)
                continue;
            const double left = static_cast<double>(m_cutByte - at) / static_cast<double>(frameBytes());
            const auto gain = static_cast<float>(std::clamp(left / std::max(fadeFrames, 1.0), 0.0, 1.0));
            for (std::size_t c = 0; c < channels; ++c)
                m_block[i * channels + c] *= gain;
        }
    }

    bool write(const float* samples, std::size_t bytes)
    {
        if (bytes == 0)
            return true;
        const pa_seek_mode_t mode = m_seekAbsolute ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE;
        const auto offset = m_seekAbsolute ? static_cast<std::int64_t>(m_writeByte) : 0;
        // Without a free callback the library copies the bytes.
        if (pulse().stream_write(m_stream, samples, bytes, nullptr, offset, mode) < 0)
            return false;
        m_seekAbsolute = false;
        m_writeByte += bytes;
        return true;
    }

    // The last play-through has been written whole: the drain tells when it has been heard.
    void endWriting()
    {
        m_writingDone = true;
        if (pa_operation* drain = pulse().stream_drain(m_stream, &PulseOutput::drained, this))
            pulse().operation_unref(drain);
    }

    static void drained(pa_stream*, int success, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        // A play-through cut short has been told at its cut already.
        if (!success || !self->m_wanted)
            return;
        self->lastPassEnded();
    }

    void lastPassEnded()
    {
        m_passes.clear();
        m_wanted = false;
        passEnded();
    }

    // With the lock held: every play-through whose last sample has been played is told, and the
    // timer is set for the next end.
    void checkPassEnds()
    {
        if (m_stream == nullptr || pulse().stream_get_state(m_stream) != PA_STREAM_READY)
            return;
        const std::optional<std::uint64_t> played = playedByte();
        if (!played) {
            m_passEndTimer->arm(20 * PA_USEC_PER_MSEC); // no timing yet
            return;
        }
        m_lastPlayedByte = *played;
        // A play-through cut short ends at its cut: the silence written after it, over what had
        // been written ahead, is not waited for, and the device can close as soon as it is quiet.
        if (m_wanted && m_writingDone && m_cutByte != kNoCut && m_silenceUntil > m_cutByte) {
            if (*played >= m_cutByte) {
                m_passEndTimer->disarm();
                lastPassEnded();
            } else {
                m_passEndTimer->arm(std::max<pa_usec_t>(pulse().bytes_to_usec(m_cutByte - *played, &m_spec), 1000));
            }
            return;
        }
        // The last pass of a stream that has been written whole is told by its drain.
        while (m_passes.size() > 1 && m_passes.front().endByte && *m_passes.front().endByte <= *played) {
            m_passes.pop_front();
            passEnded();
        }
        if (m_passes.size() > 1 && m_passes.front().endByte)
            m_passEndTimer->arm(std::max<pa_usec_t>(pulse().bytes_to_usec(*m_passes.front().endByte - *played, &m_spec), 1000));
        else
            m_passEndTimer->disarm();
    }

    // Where the server is playing now, as a byte of the stream.
    std::optional<std::uint64_t> playedByte() const
    {
        pa_usec_t played = 0;
        if (m_stream == nullptr || pulse().stream_get_time(m_stream, &played) < 0)
            return std::nullopt;
        return pulse().usec_to_bytes(played, &m_spec);
    }

    // The file's frame at a byte of the stream.
    std::size_t frameAt(std::uint64_t byte) const
    {
        for (const Pass& pass : m_passes) {
            if (!pass.endByte || byte < *pass.endByte)
                return pass.startFrame + static_cast<std::size_t>((std::max(byte, pass.startByte) - pass.startByte) / frameBytes());
        }
        return 0;
    }

    void passEnded()
    {
        if (std::exchange(m_requestOpen, false))
            report(PlayStop{});
        else
            ++m_unclaimedEnds;
    }

    // Hands the end of the play-through to the GUI thread.
    void report(PlayStop stop)
    {
        const std::uint64_t playThrough = m_playThrough;
        QMetaObject::invokeMethod(
            &m_guiThread,
            [this, playThrough, stop] {
                if (playThrough != m_playThrough || !m_onStopped)
                    return;
                std::exchange(m_onStopped, {})(stop);
            },
            Qt::QueuedConnection);
    }

    // Tells the GUI thread, once, that the device cannot play; it plays nothing from then on.
    void reportFailure(std::string reason)
    {
        m_wanted = m_requestOpen = false;
        m_retryTimer->disarm();
        if (std::exchange(m_failureReported, true))
            return;
        QMetaObject::invokeMethod(
            &m_guiThread,
            [this, reason = std::move(reason)] {
                if (m_onFailed)
                    m_onFailed(reason);
            },
            Qt::QueuedConnection);
    }

    // Receives what the loop's thread posts; it goes last, so nothing is posted to it once it is
    // gone, and what is still queued goes with it.
    QObject m_guiThread;
    std::unique_ptr<SoundReader> m_reader;
    FailureHandler m_onFailed; // GUI thread only
    pa_sample_spec m_spec{};
    pa_channel_map m_channelMap{};
    bool m_haveChannelMap = false;
    PulseMainloop m_mainloop;

    // Guarded by the main loop's lock from here on.
    std::unique_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulseTimer> m_retryTimer;
    std::unique_ptr<PulseTimer> m_passEndTimer;
    pa_stream* m_stream = nullptr;
    bool m_opening = false;
    bool m_everReady = false;
    bool m_everPlayed = false;
    bool m_failureReported = false;
    pa_usec_t m_lastAttemptUsec = 0;

    // A play-through is wanted (the sound should be heard), and one is asked for by the player.
    bool m_wanted = false;
    bool m_requestOpen = false;
    // Play-throughs heard to their end while none was asked for.
    int m_unclaimedEnds = 0;
    // Where the sound starts when the stream is made again.
    std::size_t m_resumeFrame = 0;

    std::vector<float> m_block;
    std::vector<float> m_silence;
    std::uint64_t m_writeByte = 0;
    bool m_seekAbsolute = false;
    std::deque<Pass> m_passes;
    bool m_writingDone = false;
    bool m_finishing = false;
    std::uint64_t m_cutByte = kNoCut;
    std::uint64_t m_fadeStartByte = kNoCut;
    std::uint64_t m_silenceUntil = 0;
    std::uint64_t m_lastPlayedByte = 0;

    // Changed by the GUI thread with the lock held; read by it without.
    std::uint64_t m_playThrough = 0;
    StoppedHandler m_onStopped; // GUI thread only
};

} // namespace

std::unique_ptr<AudioOutput> openPulseAudioOutput(std::unique_ptr<SoundReader> sound, AudioOutput::FailureHandler onFailed)
{
    pulse(); // the first Open loads the library; one that cannot load fails this Open
    return std::make_unique<PulseOutput>(std::move(sound), std::move(onFailed));
}

} // namespace quelton
