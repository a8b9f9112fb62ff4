// The media player over one audio output: it keeps the playing position and the play request
// under way, turns the end of each request into a queued notice, and names the file in every
// error it raises.
#include "platform/audio/MediaPlayer.h"

#include "platform/audio/AudioOutput.h"
#include "platform/audio/SoundFileError.h"
#include "platform/audio/SoundFeed.h"
#include "platform/base/ErrorBoundary.h"
#include "platform/base/ProcessMemory.h"

#include <QMetaObject>

#include <utility>

namespace quelton {

namespace {

std::chrono::milliseconds& openWait()
{
    static std::chrono::milliseconds wait = MediaPlayerOpenWait::kDefault;
    return wait;
}

} // namespace

MediaPlayerOpenWait::MediaPlayerOpenWait(std::chrono::milliseconds wait) : m_previous(std::exchange(openWait(), wait)) {}

MediaPlayerOpenWait::~MediaPlayerOpenWait()
{
    openWait() = m_previous;
}

std::chrono::milliseconds MediaPlayerOpenWait::current()
{
    return openWait();
}

TMediaPlayer::TMediaPlayer(QObject* parent) : QObject(parent) {}

TMediaPlayer::~TMediaPlayer()
{
    Close();
}

void TMediaPlayer::SetFileName(const std::string& fileName)
{
    m_fileName = fileName;
}

void TMediaPlayer::Open()
{
    Close();
    const std::uint64_t device = m_device;
    try {
        // Told on the reader's thread; handled in an event of the player's, which a closed
        // device's number turns away.
        auto feed = std::make_unique<SoundFeed>(m_fileName, [this, device](bool opening, const std::string& reason) {
            QMetaObject::invokeMethod(
                this, [this, device, opening, reason] { soundFileFailed(device, opening, reason); },
                Qt::QueuedConnection);
        });
        feed->waitUntilOpen(MediaPlayerOpenWait::current());
        // Told from the output's own event; the device goes in an event of the player's, so
        // that the output is not destroyed from within its own call.
        m_output = openAudioOutput(std::move(feed), [this, device](const std::string& reason, bool waiting) {
            QMetaObject::invokeMethod(
                this, [this, device, reason, waiting] { outputFailed(device, reason, waiting); }, Qt::QueuedConnection);
        });
    } catch (const EMCIDeviceError& error) {
        throw EMCIDeviceError(soundFileErrorText(m_fileName, error.what()));
    }
    m_position = 0;
}

void TMediaPlayer::Play()
{
    if (!m_output)
        throw EMCIDeviceError("No MCI device open");
    if (m_playing) {
        // The play-through under way goes on for the new request; the old one ends here.
        postNotice();
        return;
    }
    const std::uint64_t device = m_device;
    m_playing = m_output->start(m_position, [this, device](PlayStop stop) { playStopped(device, stop); });
}

void TMediaPlayer::EndPlayThroughWithin(std::chrono::milliseconds limit)
{
    if (m_output)
        m_output->finishWithin(limit);
}

void TMediaPlayer::Close()
{
    if (!m_output)
        return;
    m_output.reset();
    m_playing = false;
    m_position = 0;
    ++m_device;
    // The sound library's handles, the file's frames and the connection to the sound server are
    // the largest passing allocations the program makes; their pages go back to the system here,
    // so that the program's memory is where it was before the ringing.
    returnFreedMemory();
}

void TMediaPlayer::playStopped(std::uint64_t device, PlayStop stop)
{
    if (device != m_device || !m_playing)
        return;
    m_playing = false;
    // A play-through that never got going is a failure to start: no notice follows it.
    if (stop.kind == PlayStop::Kind::NeverStarted)
        return;
    // After the end, the next Play starts over; after a break-off, it goes on where it stopped.
    m_position = stop.kind == PlayStop::Kind::BrokenOff ? stop.frame : 0;
    postNotice();
}

void TMediaPlayer::outputFailed(std::uint64_t device, const std::string& reason, bool waiting)
{
    if (device != m_device)
        return;
    // Reached from the event queue, like a notice: the user is told, as when Open itself fails.
    // A device that waits for its sound server stays open, so that the sound comes when the
    // server does; any other is gone.
    if (!waiting)
        Close();
    const std::string text = soundFileErrorText(m_fileName, reason);
    runGuarded([&text] { throw EMCIDeviceError(text); });
}

void TMediaPlayer::soundFileFailed(std::uint64_t device, bool opening, const std::string& reason)
{
    if (device != m_device)
        return;
    // A file that could not be opened leaves nothing to play; one that failed while playing
    // goes on with what was read of it, and the user hears why it sounds cut.
    if (opening)
        Close();
    const std::string text = soundFileErrorText(m_fileName, reason);
    runGuarded([&text] { throw EMCIDeviceError(text); });
}

void TMediaPlayer::postNotice()
{
    // Queued even when the request ends inside a call of ours, so the handler never runs
    // within Play; a notice still queued when its device closes is dropped with the device.
    const std::uint64_t device = m_device;
    QMetaObject::invokeMethod(
        this,
        [this, device] {
            if (device != m_device)
                return;
            if (OnNotify)
                runGuarded(OnNotify);
            // The output goes on into the next play-through so that a loop has no gap; when
            // the handler asked for none, it falls silent here.
            if (device == m_device && m_output && !m_playing)
                m_output->stop();
        },
        Qt::QueuedConnection);
}

} // namespace quelton
