// The media player over a decoded sound and one audio output: it keeps the playing position and
// the play request under way, and turns the end of each request into a queued notice.
#include "platform/audio/MediaPlayer.h"

#include "platform/audio/AudioOutput.h"
#include "platform/audio/SoundFileDecoder.h"
#include "platform/base/ErrorBoundary.h"

#include <QMetaObject>

#include <cstdlib>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quelton {

namespace {

// A device's decoded sound, the sound library's handles and the connection to the sound server
// are the largest passing allocations the program makes. The allocator keeps the pages they
// used, and with small blocks made meanwhile among them, every ringing would leave the heap a
// step larger. Handing the free pages back when a device closes keeps the program's memory
// where it was before the ringing.
void returnFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace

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
    auto sound = std::make_shared<const DecodedSound>(decodeSoundFile(m_fileName));
    m_output = openAudioOutput(sound);
    m_sound = std::move(sound);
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
    // A sound without samples would end as soon as it starts, and a handler that plays again at
    // each notice would spin; it counts as a play that cannot start: no sound, no notice.
    if (m_sound->frameCount() == 0)
        return;
    if (m_position >= m_sound->frameCount())
        m_position = 0;
    const std::uint64_t device = m_device;
    m_playing = m_output->start(m_position, [this, device](std::optional<std::size_t> stoppedAtFrame) {
        playStopped(device, stoppedAtFrame);
    });
}

void TMediaPlayer::Close()
{
    if (!m_output)
        return;
    m_output.reset();
    m_sound.reset();
    m_playing = false;
    m_position = 0;
    ++m_device;
    returnFreedMemory();
}

void TMediaPlayer::playStopped(std::uint64_t device, std::optional<std::size_t> stoppedAtFrame)
{
    if (device != m_device || !m_playing)
        return;
    m_playing = false;
    // A play-through that never got going is a failure to start: no notice follows it.
    if (!stoppedAtFrame)
        return;
    m_position = *stoppedAtFrame;
    postNotice();
}

void TMediaPlayer::postNotice()
{
    // Queued even when the request ends inside a call of ours, so the handler never runs
    // within Play; a notice still queued when its device closes is dropped with the device.
    const std::uint64_t device = m_device;
    QMetaObject::invokeMethod(
        this,
        [this, device] {
            if (device == m_device && OnNotify)
                runGuarded(OnNotify);
        },
        Qt::QueuedConnection);
}

} // namespace quelton
