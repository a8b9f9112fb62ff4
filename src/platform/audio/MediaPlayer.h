// The program's media player: opens a wave file on a sound device, plays it asynchronously and
// reports the end of each play request on the GUI thread.
#pragma once

#include "platform/audio/MCIDeviceError.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quelton {

class AudioOutput;
struct PlayStop;

// How long Open waits for the file's header and first samples before it goes on without them:
// long enough for a local disk, short enough that the window never seems to hang. Tests that
// need Open's verdict at once install a longer wait for their lifetime.
class MediaPlayerOpenWait {
public:
    static constexpr std::chrono::milliseconds kDefault{40};
    explicit MediaPlayerOpenWait(std::chrono::milliseconds wait);
    ~MediaPlayerOpenWait();
    MediaPlayerOpenWait(const MediaPlayerOpenWait&) = delete;
    MediaPlayerOpenWait& operator=(const MediaPlayerOpenWait&) = delete;

    static std::chrono::milliseconds current();

private:
    std::chrono::milliseconds m_previous;
};

class TMediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit TMediaPlayer(QObject* parent = nullptr);
    // Closes an open device.
    ~TMediaPlayer() override;

    // The file that the next Open opens.
    void SetFileName(const std::string& fileName);
    const std::string& FileName() const { return m_fileName; }

    // Closes an open device first (without a notice), then opens FileName on a reader thread
    // of its own and a sound device for it, ready to play from the start. Throws
    // EMCIDeviceError naming the file on failure, a file without samples or not a wave file
    // included. Neither a slow file nor a sound server slow to answer holds Open up for more
    // than a few hundredths of a second: a failure found after that is reported through the
    // default exception report a moment later, and the device closes. A sound server that is
    // away or does not answer is reported the same way, once, and the device stays open and
    // plays when the server comes. A file that fails or is
    // cut short while it plays is reported the same way, once, and goes on playing what was
    // read of it.
    void Open();
    // Plays from the current position, from the start when at the end, and returns at once; the
    // request ends with a notice. Throws EMCIDeviceError "No MCI device open" without a device.
    void Play();
    // The play-through under way is the last one: it ends at its end or `limit` from now,
    // whichever comes first, fading out when it is cut; its notice comes as usual. Does
    // nothing without a device.
    void EndPlayThroughWithin(std::chrono::milliseconds limit);
    // Closes an open device without a notice; does nothing when none is open.
    void Close();
    bool IsOpen() const { return m_output != nullptr; }

    // Called on the GUI thread, through its event queue and the error boundary, once for every
    // play request that ended: played to the end, broken off by the output, or replaced by a
    // later Play. A request ended by Close (or by Open) gets none.
    std::function<void()> OnNotify;

private:
    void playStopped(std::uint64_t device, PlayStop stop);
    void soundFileFailed(std::uint64_t device, bool opening, const std::string& reason);
    void outputFailed(std::uint64_t device, const std::string& reason, bool waiting);
    void postNotice();

    std::string m_fileName;
    std::unique_ptr<AudioOutput> m_output;
    // Counts the devices opened, so that what a closed device still had under way is dropped.
    std::uint64_t m_device = 0;
    std::size_t m_position = 0;
    bool m_playing = false;
};

} // namespace quelton
