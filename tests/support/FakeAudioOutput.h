// A deterministic audio output for tests: nothing is heard, and every play-through ends only when
// the test says so. It installs itself as the program's audio output for its lifetime, and lets
// Open wait for the file's verdict as long as a loaded machine may need.
#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/audio/MediaPlayer.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quelton::testing {

class FakeAudioOutput {
public:
    FakeAudioOutput();
    ~FakeAudioOutput();

    FakeAudioOutput(const FakeAudioOutput&) = delete;
    FakeAudioOutput& operator=(const FakeAudioOutput&) = delete;

    // Whether a device plays a play-through now.
    bool IsPlaying() const;
    // Devices opened and not yet closed.
    int OpenDevices() const;
    // Devices opened, play-throughs started and outputs silenced by stop(), since this fake was
    // installed.
    int Opens() const { return m_opens; }
    int Plays() const { return m_plays; }
    int Stops() const { return m_stops; }
    // The frame the last play-through started from, and the frame count of the last sound opened.
    std::size_t LastStartFrame() const { return m_lastStartFrame; }
    std::size_t LastSoundFrames() const { return m_lastSoundFrames; }
    // The limit of the last finishWithin, if any came since this fake was installed.
    std::optional<std::chrono::milliseconds> LastFinishLimit() const { return m_lastFinishLimit; }

    // Ends the play-through under way at the sound's end, as if its last sample was heard.
    void FinishPlayThrough();
    // Ends the play-through under way at the given frame, as an output that broke off.
    void BreakOff(std::size_t atFrame);
    // Ends the play-through under way as one that never got going (its stream failed to start).
    void NeverStarted();
    // The next open fails with an EMCIDeviceError of this text.
    void FailNextOpen(std::string text);
    // The next start of a play-through does not start.
    void FailNextStart();
    // The open device turns out to be unusable, for this reason, as a server that never answers;
    // or, `waiting`, it cannot play yet and tries again, as with a server that is away.
    void FailOpenDevice(const std::string& reason, bool waiting = false);

    class Device;

private:
    friend class Device;
    std::unique_ptr<AudioOutput> open(std::unique_ptr<SoundFeed> sound, AudioOutput::FailureHandler onFailed);
    Device& playingDevice();

    std::vector<Device*> m_devices;
    std::optional<std::string> m_nextOpenError;
    bool m_failNextStart = false;
    int m_opens = 0;
    int m_plays = 0;
    int m_stops = 0;
    std::size_t m_lastStartFrame = 0;
    std::size_t m_lastSoundFrames = 0;
    std::optional<std::chrono::milliseconds> m_lastFinishLimit;
    MediaPlayerOpenWait m_openWait;
    AudioOutputOverride m_override;
};

} // namespace quelton::testing
