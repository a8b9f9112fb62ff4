// A sound device over libpulse, loaded at the first Open. One playback stream carries the whole
// ringing: the sound's frames come from its feed, which reads the file on a thread of its own,
// and what to write, where each play-through ends, where to resume and where "Kill Alarm" ends
// the sound are the ringing's SoundLoop's to say; which play request each end answers, and when
// a finish must be over, its PlayThroughLedger's; how much a request writes, when a new stream
// plays, which ends the server's timing has reached and whether the sound is heard, the stream
// pump's; when the server is tried again, the ReconnectSchedule's; and what a ringing heard
// nothing of does, its silence watch's. This file keeps the server's side: the
// connection and its reconnection, the stream, its callbacks, the timers that watch a ringing
// not heard yet and the main loop's lock. The main loop's thread posts what happens to the GUI
// thread's event queue.
#include "platform/audio/PulseAudioOutput.h"

#include "core/KillAlarm.h"
#include "core/PlayThroughLedger.h"
#include "core/ReconnectSchedule.h"
#include "core/SilenceWatch.h"
#include "core/SoundLoop.h"
#include "core/StreamPump.h"
#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/PulseConnection.h"
#include "platform/audio/PulseMainloop.h"
#include "platform/audio/PulseTimer.h"
#include "platform/audio/PulseWakeup.h"
#include "platform/audio/SoundFeed.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelton {

namespace {

// The latency the stream asks for, its own buffer and the sink's together. An alarm needs no low
// latency: the loop is seamless and its ends are told from the stream's timing whatever the
// latency, so the server is left free to run at long buffers that wake the machine little.
constexpr pa_usec_t kBufferUsec = 2 * PA_USEC_PER_SEC;
// What the server waits to hold before it plays again after the sound came too slowly: a slow
// disk is heard in pieces of this length rather than not at all.
constexpr pa_usec_t kPrebufferUsec = 250 * PA_USEC_PER_MSEC;
// How long a new stream waits, from its first write, to hold its first play-through or its
// whole buffer before it plays what it holds: a local file fills it within milliseconds, a slow
// one is heard in pieces.
constexpr pa_usec_t kStartHoldUsec = 300 * PA_USEC_PER_MSEC;
// How long Open itself waits for the server: a server that refuses is known by then.
constexpr pa_usec_t kOpenWaitUsec = 25 * PA_USEC_PER_MSEC;
// How long one connection attempt may take before the server counts as not answering.
constexpr pa_usec_t kConnectDeadlineUsec = 1500 * PA_USEC_PER_MSEC;
// How long a silence check put off by a slow file waits: as long as a reconnection attempt.
constexpr pa_usec_t kRetryIntervalUsec = ReconnectSchedule::kIntervalUsec;
// A stream that has played nothing this long after it was made is taken for one that cannot
// play, and the connection is made again without shared memory.
constexpr pa_usec_t kStreamStartUsec = 2 * PA_USEC_PER_SEC;
// A ringing that has been heard nothing of this long after it began is reported, once.
constexpr pa_usec_t kSilenceReportUsec = 3 * PA_USEC_PER_SEC;
// A check of the silence whose stream went before the server answered is made again this soon.
constexpr pa_usec_t kRecheckUsec = 100 * PA_USEC_PER_MSEC;
constexpr pa_usec_t toUsec(std::chrono::milliseconds time)
{
    return static_cast<pa_usec_t>(time.count()) * PA_USEC_PER_MSEC;
}
// Frames written at a time.
constexpr std::size_t kBlockFrames = 4096;

class PulseOutput final : public AudioOutput, private streamPump::Pipe {
public:
    PulseOutput(std::unique_ptr<SoundFeed> feed, FailureHandler onFailed)
        : m_feed(std::move(feed)), m_onFailed(std::move(onFailed))
    {
        try {
            open();
        } catch (...) {
            // The feed's thread holds the wake-up: it lets go of it before anything goes, and
            // what the loop's thread uses goes with the lock held, as in the destructor.
            close();
            throw;
        }
    }

    ~PulseOutput() override { close(); }

    bool start(std::size_t fromFrame, StoppedHandler onStopped) override
    {
        MainloopLock lock(m_mainloop);
        m_onStopped = std::move(onStopped);
        const bool flowing = m_stream != nullptr && !m_writingDone;
        switch (m_ledger.start(flowing, fromFrame)) {
        case PlayThroughLedger::Start::EndedAlready:
            report(PlayStop{});
            return true;
        case PlayThroughLedger::Start::Continues:
            return true;
        case PlayThroughLedger::Start::Begins:
            break;
        }
        if (!std::exchange(m_silenceWatched, true))
            m_silenceTimer->arm(kSilenceReportUsec);
        m_finishTimer->disarm();
        m_resumeFrame = fromFrame;
        if (!m_spec)
            return true; // the stream is made once the file's format is known
        if (m_connection && m_connection->state() == PulseConnection::State::Ready) {
            if (!createStream()) {
                m_ledger.abandon();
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
        const pa_usec_t limitUsec = toUsec(limit);
        const pa_usec_t now = pulse().rtclock_now();
        if (!m_ledger.finish(now, limitUsec, toUsec(killAlarm::kFinishGrace)))
            return;
        if (m_stream == nullptr) {
            // Nothing is heard (the server is away, or the file's format is still unknown), so
            // the play-through ends now.
            m_retryTimer->disarm();
            if (m_ledger.takeRequest())
                report(PlayStop{});
            return;
        }
        m_finishTimer->arm(*m_ledger.finishDeadline() - now);
        checkPassEnds();
        if (!m_ledger.wanted() || m_writingDone)
            return; // over already, or ending at its end
        const std::uint64_t overwrite =
            m_loop->cut(m_lastPlayedFrame, usecToFrames(limitUsec), usecToFrames(toUsec(killAlarm::kFade)));
        m_writeOver = overwrite > 0;
        // A stream not yet playing has no writable size; its first request brings the rest.
        fill(streamPump::bytesAfterCut(overwrite, frameBytes(), writableBytes()));
    }

    void stop() override
    {
        MainloopLock lock(m_mainloop);
        m_ledger.stop();
        m_onStopped = {};
        m_retryTimer->disarm();
        m_finishTimer->disarm();
        releaseStream();
    }

private:
    // With the loop's thread started: the timers, the wake-up and the first connection attempt.
    // Throws EMCIDeviceError when the sound's format cannot be played.
    void open()
    {
        std::string failure;
        {
            MainloopLock lock(m_mainloop);
            m_retryTimer = std::make_unique<PulseTimer>(m_mainloop, [this] { reconnect(); });
            m_streamStartTimer =
                std::make_unique<PulseTimer>(m_mainloop, [this] { checkWithFreshTiming(TimingCheck::StreamStart); });
            m_silenceTimer = std::make_unique<PulseTimer>(m_mainloop, [this] { checkWithFreshTiming(TimingCheck::Silence); });
            m_passEndTimer = std::make_unique<PulseTimer>(m_mainloop, [this] { checkPassEnds(); });
            m_finishTimer = std::make_unique<PulseTimer>(m_mainloop, [this] { finishNow(); });
            m_startHoldTimer = std::make_unique<PulseTimer>(m_mainloop, [this] { uncork(); });
            m_wakeup = std::make_unique<PulseWakeup>(m_mainloop, [this] { feedChanged(); });
            // Set before the format is asked for, so that a format that comes in between wakes.
            m_feed->setWakeup([wakeup = m_wakeup.get()] { wakeup->wake(); });
            if (const auto format = m_feed->format())
                failure = takeFormat(*format);
            if (failure.empty()) {
                m_opening = true;
                connectNow();
                waitBriefly();
                if (m_connection->state() == PulseConnection::State::Failed && m_connection->answered()) {
                    // Most often the shared pool could not be mapped: once more without it.
                    m_sharedMemory = false;
                    connectNow();
                    waitBriefly();
                }
                m_opening = false;
                if (m_connection->state() == PulseConnection::State::Failed)
                    serverAway();
            }
        }
        if (!failure.empty())
            throw EMCIDeviceError(failure);
    }

    // Ends everything the loop's thread uses, then the thread.
    void close() noexcept
    {
        // The feed's thread may wake the loop until here, never after.
        m_feed->setWakeup({});
        {
            MainloopLock lock(m_mainloop);
            releaseAll();
        }
        m_mainloop.stop();
    }

    std::size_t frameBytes() const { return pulse().frame_size(&*m_spec); }
    std::uint64_t usecToFrames(pa_usec_t usec) const { return pulse().usec_to_bytes(usec, &*m_spec) / frameBytes(); }
    pa_usec_t framesToUsec(std::uint64_t frames) const { return pulse().bytes_to_usec(frames * frameBytes(), &*m_spec); }

    // With the lock held: the stream's format from the file's; the reason when it cannot play.
    std::string takeFormat(const SoundFeed::Format& format)
    {
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_FLOAT32NE;
        spec.rate = static_cast<std::uint32_t>(format.sampleRate);
        spec.channels = static_cast<std::uint8_t>(std::clamp(format.channels, 0, 255));
        if (format.channels > static_cast<int>(PA_CHANNELS_MAX) || !pulse().sample_spec_valid(&spec))
            return "The sound's format cannot be played";
        m_spec = spec;
        m_haveChannelMap =
            pulse().channel_map_init_auto(&m_channelMap, spec.channels, PA_CHANNEL_MAP_WAVEEX) != nullptr;
        m_soundLength = format.lengthFrames;
        m_block.assign(kBlockFrames * spec.channels, 0.0f);
        return {};
    }

    // Loop thread: the feed has the file's format now, or frames a write waited for.
    void feedChanged()
    {
        if (!m_spec) {
            const auto format = m_feed->format();
            if (!format)
                return;
            const std::string failure = takeFormat(*format);
            if (!failure.empty()) {
                reportFailure(failure);
                return;
            }
            if (m_ledger.wanted() && m_stream == nullptr && m_connection && m_connection->state() == PulseConnection::State::Ready
                && !createStream())
                streamFailed();
            return;
        }
        if (m_stream == nullptr || pulse().stream_get_state(m_stream) != PA_STREAM_READY)
            return;
        if (const std::optional<std::size_t> writable = writableBytes())
            fill(*writable);
    }

    // What the stream asks for now; nothing from one that is not playing yet.
    std::optional<std::size_t> writableBytes() const
    {
        const std::size_t writable = pulse().stream_writable_size(m_stream);
        if (writable == static_cast<std::size_t>(-1))
            return std::nullopt;
        return writable;
    }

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
        m_reconnectSchedule.attemptMade(pulse().rtclock_now());
        m_connection = std::make_unique<PulseConnection>(m_mainloop, kConnectDeadlineUsec, m_sharedMemory,
                                                         [this] { connectionChanged(); });
        if (m_connection->state() == PulseConnection::State::Failed)
            connectionFailed();
    }

    // Loop thread: the attempt became ready, or the connection failed or was lost.
    void connectionChanged()
    {
        pulse().threaded_mainloop_signal(m_mainloop.get(), 0);
        if (m_connection->state() == PulseConnection::State::Ready) {
            m_everReady = true;
            if (m_ledger.wanted() && m_spec && m_stream == nullptr && !m_opening && !createStream())
                streamFailed();
        } else if (m_connection->state() == PulseConnection::State::Failed) {
            connectionFailed();
        }
    }

    void connectionFailed()
    {
        if (m_opening)
            return; // the constructor tells it
        if (!m_everReady && m_connection->answered() && m_sharedMemory) {
            // The server took the connection and it failed before it was ready: most often the
            // shared pool could not be mapped (a limit on the address space). Once more without
            // it.
            m_sharedMemory = false;
            scheduleReconnect();
            return;
        }
        if (!m_everReady) {
            serverAway();
            return;
        }
        // A server that was there and went away is waited for quietly.
        rememberResumeFrame();
        scheduleReconnect();
    }

    // No server has answered this device yet: the user is told once, and it is waited for as
    // one that went away, so that the sound comes when the server does (a laptop that wakes
    // rings before its sound server is back).
    void serverAway()
    {
        reportProblem("No audio output is available (" + m_connection->reason() + ")", true);
        scheduleReconnect();
    }

    // The next attempt, a second after the last one at the earliest; it starts over from a
    // fresh connection, so it is made by the timer rather than within a callback of the old one.
    void scheduleReconnect()
    {
        if (!m_ledger.wanted())
            return;
        m_retryTimer->arm(m_reconnectSchedule.waitFrom(pulse().rtclock_now()));
    }

    // Loop thread, from the retry timer.
    void reconnect()
    {
        releaseStream();
        m_connection.reset();
        if (m_ledger.wanted())
            connectNow();
    }

    // The stream is lost: the sound goes on where it was heard last, as far as it had been
    // written, when the stream is made again.
    void rememberResumeFrame()
    {
        if (m_stream == nullptr || !m_loop)
            return;
        const pa_usec_t since = m_lastPlayedUsec != 0 ? pulse().rtclock_now() - m_lastPlayedUsec : 0;
        m_resumeFrame = m_loop->resumeFrame(m_lastPlayedFrame, usecToFrames(since));
    }

    bool createStream()
    {
        releaseStream();
        // A stream made again plays the sound as long as the last one found it to be.
        m_loop.emplace(m_loop ? m_loop->lengthFrames() : m_soundLength, m_resumeFrame);
        // A stream made again during its last play-through ends with that play-through, cut and
        // faded where the first stream would have been.
        if (const std::optional<std::uint64_t> limitLeft = m_ledger.finishLimitLeft(pulse().rtclock_now()))
            m_loop->cut(0, usecToFrames(*limitLeft), usecToFrames(toUsec(killAlarm::kFade)));
        m_writeOver = false;
        m_writingDone = false;
        m_lastPlayedFrame = 0;
        m_lastPlayedUsec = 0;
        if (!m_heard && m_sharedMemory)
            m_streamStartTimer->arm(kStreamStartUsec);

        m_stream = pulse().stream_new(m_connection->context(), "Alarm sound", &*m_spec,
                                      m_haveChannelMap ? &m_channelMap : nullptr);
        if (m_stream == nullptr)
            return false;
        pulse().stream_set_state_callback(m_stream, &PulseOutput::streamStateChanged, this);
        pulse().stream_set_write_callback(m_stream, &PulseOutput::writeRequested, this);
        pa_buffer_attr buffer;
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(pulse().usec_to_bytes(kBufferUsec, &*m_spec));
        buffer.prebuf = static_cast<std::uint32_t>(pulse().usec_to_bytes(kPrebufferUsec, &*m_spec));
        buffer.minreq = static_cast<std::uint32_t>(-1);
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        // The buffer is the whole latency, the stream's and the sink's together: a sink that runs
        // at the stream's full length besides renders the stream's whole buffer at once, and the
        // first frames of a new stream are then lost.
        // It starts corked, and plays once it holds its first play-through or its whole buffer:
        // started on a part of it, it would underrun at once, and the server skips sound then.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE
                                                          | PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED);
        m_corked = true;
        m_startHoldArmed = false;
        if (pulse().stream_connect_playback(m_stream, nullptr, &buffer, flags, nullptr, nullptr) < 0) {
            releaseStream();
            return false;
        }
        return true;
    }

    void releaseStream()
    {
        // Called on the way out of a constructor that failed too, before every timer was made.
        if (m_passEndTimer)
            m_passEndTimer->disarm();
        if (m_streamStartTimer)
            m_streamStartTimer->disarm();
        if (m_startHoldTimer)
            m_startHoldTimer->disarm();
        m_corked = false;
        if (m_stream == nullptr)
            return;
        pulse().stream_set_state_callback(m_stream, nullptr, nullptr);
        pulse().stream_set_write_callback(m_stream, nullptr, nullptr);
        // A timing update under way goes with the stream, unanswered: the silence is looked at
        // again shortly, with the next stream or none (a new stream checks its own start).
        const std::vector<TimingCheck> pending = std::exchange(m_pendingChecks, {});
        pulse().stream_disconnect(m_stream);
        pulse().stream_unref(m_stream);
        m_stream = nullptr;
        if (m_silenceTimer && std::find(pending.begin(), pending.end(), TimingCheck::Silence) != pending.end())
            m_silenceTimer->arm(kRecheckUsec);
    }

    void releaseAll()
    {
        releaseStream();
        m_connection.reset();
        m_retryTimer.reset();
        m_startHoldTimer.reset();
        m_streamStartTimer.reset();
        m_silenceTimer.reset();
        m_passEndTimer.reset();
        m_finishTimer.reset();
        m_wakeup.reset();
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
        if (!m_everPlayed && m_connection && m_connection->state() == PulseConnection::State::Ready && m_sharedMemory) {
            retryWithoutSharedMemory();
            return;
        }
        if (!m_everPlayed && m_connection && m_connection->state() == PulseConnection::State::Ready) {
            // The server is there but will not play this sound: trying again would not help.
            reportFailure(std::string("The sound server cannot play it (")
                          + pulse().strerror(pulse().context_errno(m_connection->context())) + ")");
            return;
        }
        // Most likely the server is going away; the stream comes back with the connection.
        rememberResumeFrame();
        scheduleReconnect();
    }

    using TimingCheck = silenceWatch::Check;

    // Loop thread, from a timer: the check is made on the server's own word of what the stream
    // has played, not on a timing update that may be a second old.
    void checkWithFreshTiming(TimingCheck check)
    {
        if (m_heard || !m_ledger.wanted())
            return;
        if (m_stream != nullptr && pulse().stream_get_state(m_stream) == PA_STREAM_READY) {
            m_pendingChecks.push_back(check);
            if (m_pendingChecks.size() == 1) {
                if (pa_operation* update = pulse().stream_update_timing_info(m_stream, &PulseOutput::timingUpdated, this)) {
                    pulse().operation_unref(update);
                    return;
                }
            } else {
                return; // told with the update under way
            }
            m_pendingChecks.clear();
        }
        decide(check);
    }

    static void timingUpdated(pa_stream*, int, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        self->checkPassEnds();
        for (const TimingCheck check : std::exchange(self->m_pendingChecks, {}))
            self->decide(check);
    }

    void decide(TimingCheck check)
    {
        switch (silenceWatch::verdict(check, {m_heard, m_ledger.wanted(), m_spec.has_value(), m_feedBehind, m_sharedMemory})) {
        case silenceWatch::Verdict::None:
            break;
        case silenceWatch::Verdict::LookAgainLater:
            // The sound file is slow to come, which its feed tells of when it fails.
            m_silenceTimer->arm(kRetryIntervalUsec);
            break;
        case silenceWatch::Verdict::RetryWithoutSharedMemory:
            retryWithoutSharedMemory();
            break;
        case silenceWatch::Verdict::ReportSilence:
            reportSilence();
            break;
        }
    }

    // The server answers but the stream cannot play: most often the shared pool cannot be
    // mapped (a limit on the address space). The connection is made once more without it.
    void retryWithoutSharedMemory()
    {
        m_sharedMemory = false;
        releaseStream();
        scheduleReconnect();
    }

    // Nothing has been heard since the ringing began.
    void reportSilence()
    {
        if (!m_connection || m_connection->state() != PulseConnection::State::Ready) {
            const std::string why = m_connection && !m_connection->reason().empty() ? m_connection->reason()
                                                                                     : "the sound server does not answer";
            reportProblem("No audio output is available (" + why + ")", true);
            return;
        }
        reportProblem("The sound server does not play it (nothing has been heard 3 seconds after the ringing began)", true);
    }

    // Loop thread: the server asks for data.
    static void writeRequested(pa_stream*, std::size_t bytes, void* data)
    {
        static_cast<PulseOutput*>(data)->fill(bytes);
    }

    // With the lock held: writes about this many bytes, as the loop says, of what the feed holds;
    // whatever it does not hold yet is written when its wake-up comes.
    void fill(std::size_t bytes)
    {
        if (!streamPump::fill(*m_loop, streamPump::framesFor(bytes, frameBytes()), m_block.data(), kBlockFrames,
                              static_cast<std::size_t>(m_spec->channels), m_writingDone, *this))
            return;
        if (m_corked)
            uncorkWhenHeld();
        checkPassEnds();
    }

    // With the lock held, after a write to a stream that has not started: it starts as its
    // pump says, or once it has waited kStartHoldUsec.
    void uncorkWhenHeld()
    {
        const pa_buffer_attr* buffer = pulse().stream_get_buffer_attr(m_stream);
        const std::uint64_t bufferFrames = buffer != nullptr ? buffer->tlength / frameBytes() : usecToFrames(kBufferUsec);
        switch (streamPump::startStep(m_loop->writeFrame(), bufferFrames, m_loop->nextEndAfter(0), m_writingDone,
                                      m_startHoldArmed)) {
        case streamPump::StartStep::Play:
            uncork();
            break;
        case streamPump::StartStep::CountWait:
            m_startHoldArmed = true;
            m_startHoldTimer->arm(kStartHoldUsec);
            break;
        case streamPump::StartStep::Wait:
            break;
        }
    }

    void uncork()
    {
        m_startHoldTimer->disarm();
        if (!std::exchange(m_corked, false) || m_stream == nullptr)
            return;
        if (pa_operation* operation = pulse().stream_cork(m_stream, 0, nullptr, nullptr))
            pulse().operation_unref(operation);
    }

    Fetched fetch(std::uint64_t soundFrame, float* out, std::size_t frames) override
    {
        const Fetched fetched = m_feed->fetch(soundFrame, out, frames);
        m_feedBehind = fetched.status == Fetched::Status::Waiting;
        return fetched;
    }

    bool write(const float* samples, std::size_t frames) override
    {
        if (frames == 0)
            return true;
        const pa_seek_mode_t mode = m_writeOver ? PA_SEEK_ABSOLUTE : PA_SEEK_RELATIVE;
        const auto offset = m_writeOver ? static_cast<std::int64_t>(m_loop->writeFrame() * frameBytes()) : 0;
        // Without a free callback the library copies the bytes.
        if (pulse().stream_write(m_stream, samples, frames * frameBytes(), nullptr, offset, mode) < 0)
            return false;
        m_writeOver = false;
        return true;
    }

    // The last play-through has been written whole: the drain tells when it has been heard, if
    // the stream's timing has not told it first.
    void endWriting() override
    {
        m_writingDone = true;
        if (pa_operation* drain = pulse().stream_drain(m_stream, &PulseOutput::drained, this))
            pulse().operation_unref(drain);
    }

    static void drained(pa_stream*, int success, void* data)
    {
        auto* self = static_cast<PulseOutput*>(data);
        if (success && self->m_ledger.wanted())
            self->lastPassEnded();
    }

    void lastPassEnded()
    {
        m_passEndTimer->disarm();
        m_finishTimer->disarm();
        if (m_ledger.lastPassEnded())
            report(PlayStop{});
    }

    // Loop thread, from the finish timer: a cut that the stream has not played by now, because
    // the sound came too slowly, is not waited for.
    void finishNow()
    {
        if (!m_ledger.wanted())
            return;
        releaseStream();
        lastPassEnded();
    }

    // With the lock held: every play-through whose last frame has been played is told, and the
    // timer is set for the next end.
    void checkPassEnds()
    {
        if (m_stream == nullptr || pulse().stream_get_state(m_stream) != PA_STREAM_READY)
            return;
        pa_usec_t playedUsec = 0;
        if (pulse().stream_get_time(m_stream, &playedUsec) < 0) {
            m_passEndTimer->arm(20 * PA_USEC_PER_MSEC); // no timing yet
            return;
        }
        m_lastPlayedFrame = usecToFrames(playedUsec);
        if (!m_heard && isHeard(playedUsec)) {
            m_heard = true;
            m_streamStartTimer->disarm();
            m_silenceTimer->disarm();
        }
        m_lastPlayedUsec = pulse().rtclock_now();
        const streamPump::PassEnds ends = streamPump::passEndsAt(*m_loop, m_lastPlayedFrame, m_ledger.wanted());
        for (std::uint64_t ended = ends.ended; ended > 0; --ended)
            passEnded();
        if (ends.over) {
            lastPassEnded();
            return;
        }
        if (ends.framesToNextEnd)
            m_passEndTimer->arm(std::max<pa_usec_t>(framesToUsec(*ends.framesToNextEnd), 1000));
        else
            m_passEndTimer->disarm(); // the next end is told once it has been written
    }

    // The server's word on whether the stream's sound reaches the device now.
    bool isHeard(pa_usec_t playedUsec) const
    {
        const pa_timing_info* timing = pulse().stream_get_timing_info(m_stream);
        return streamPump::isHeard({playedUsec, timing != nullptr, timing != nullptr && timing->playing != 0,
                                    pulse().stream_is_suspended(m_stream) != 0});
    }

    void passEnded()
    {
        if (m_ledger.passEnded())
            report(PlayStop{});
    }

    // Hands the end of the play-through to the GUI thread.
    void report(PlayStop stop)
    {
        const std::uint64_t request = m_ledger.requestNumber();
        QMetaObject::invokeMethod(
            &m_guiThread,
            [this, request, stop] {
                if (request != m_ledger.requestNumber() || !m_onStopped)
                    return;
                std::exchange(m_onStopped, {})(stop);
            },
            Qt::QueuedConnection);
    }

    // Tells the GUI thread, once, that the device cannot play; it plays nothing from then on.
    void reportFailure(std::string reason)
    {
        m_ledger.abandon();
        m_retryTimer->disarm();
        reportProblem(std::move(reason), false);
    }

    // Tells the GUI thread why nothing is heard, once for the device's whole life: `waiting`
    // when it goes on trying.
    void reportProblem(std::string reason, bool waiting)
    {
        if (std::exchange(m_failureReported, true))
            return;
        QMetaObject::invokeMethod(
            &m_guiThread,
            [this, reason = std::move(reason), waiting] {
                if (m_onFailed)
                    m_onFailed(reason, waiting);
            },
            Qt::QueuedConnection);
    }

    // Receives what the loop's thread posts; it goes last, so nothing is posted to it once it is
    // gone, and what is still queued goes with it.
    QObject m_guiThread;
    std::unique_ptr<SoundFeed> m_feed;
    FailureHandler m_onFailed; // GUI thread only
    PulseMainloop m_mainloop;

    // Guarded by the main loop's lock from here on.
    std::optional<pa_sample_spec> m_spec; // known once the file's format is
    pa_channel_map m_channelMap{};
    bool m_haveChannelMap = false;
    std::uint64_t m_soundLength = 0; // as the file's header claims
    std::unique_ptr<PulseConnection> m_connection;
    std::unique_ptr<PulseTimer> m_retryTimer;
    std::unique_ptr<PulseTimer> m_passEndTimer;
    std::unique_ptr<PulseTimer> m_finishTimer;
    std::unique_ptr<PulseWakeup> m_wakeup;
    pa_stream* m_stream = nullptr;
    bool m_opening = false;
    bool m_everReady = false;
    bool m_everPlayed = false;
    bool m_failureReported = false;
    // Whether the next connection maps the shared pool, and whether any sound has been heard.
    bool m_sharedMemory = true;
    bool m_heard = false;
    bool m_silenceWatched = false;
    // The last write found the feed without the frames it wanted.
    bool m_feedBehind = false;
    std::unique_ptr<PulseTimer> m_streamStartTimer;
    std::unique_ptr<PulseTimer> m_silenceTimer;
    std::unique_ptr<PulseTimer> m_startHoldTimer;
    // The stream has not been let play yet, and how long it waits to is counted.
    bool m_corked = false;
    bool m_startHoldArmed = false;
    std::vector<TimingCheck> m_pendingChecks; // waiting for the timing update under way
    ReconnectSchedule m_reconnectSchedule;

    // The play requests against the play-throughs heard, and the finish. Its request number is
    // changed by the GUI thread with the lock held and read by it without.
    PlayThroughLedger m_ledger;
    // Where the sound starts when the stream is made again.
    std::uint64_t m_resumeFrame = 0;

    // The stream under way: its loop, what the server last said it has played, and whether the
    // next write goes over what was written before.
    std::optional<SoundLoop> m_loop;
    std::vector<float> m_block;
    bool m_writeOver = false;
    bool m_writingDone = false;
    std::uint64_t m_lastPlayedFrame = 0;
    pa_usec_t m_lastPlayedUsec = 0;

    StoppedHandler m_onStopped; // GUI thread only
};

} // namespace

std::unique_ptr<AudioOutput> openPulseAudioOutput(std::unique_ptr<SoundFeed> sound, AudioOutput::FailureHandler onFailed)
{
    pulse(); // the first Open loads the library; one that cannot load fails this Open
    return std::make_unique<PulseOutput>(std::move(sound), std::move(onFailed));
}

} // namespace quelton
