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

class TMediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit TMediaPlayer(QObject* parent = nullptr);
    // Closes an open device.
    ~TMediaPlayer() override;

    // The file that the next Open opens.
    void SetFileName(const std::string& fileName);
    const std::string& FileName() const { return m_fileName; }

    // Closes an open device first (without a notice), then opens FileName, reads its first
    // block and opens a sound device for it, ready to play from the start. Throws
    // EMCIDeviceError naming the file on failure, a file without samples included. A sound
    // server that is slow to answer does not hold Open up: should it never answer, the error
    // is reported through the default exception report a moment later and the device closes.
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
    void outputFailed(std::uint64_t device, const std::string& reason);
    void postNotice();

    std::string m_fileName;
    std::unique_ptr<AudioOutput> m_output;
    // Counts the devices opened, so that what a closed device still had under way is dropped.
    std::uint64_t m_device = 0;
    std::size_t m_position = 0;
    bool m_playing = false;
};

} // namespace quelton
