// A deterministic audio output for tests: nothing is heard, and every play-through ends only when
// the test says so. It installs itself as the program's audio output for its lifetime.
#pragma once

#include "platform/audio/AudioOutput.h"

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
    // Devices opened, and play-throughs started, since this fake was installed.
    int Opens() const { return m_opens; }
    int Plays() const { return m_plays; }
    // The frame the last play-through started from, and the frame count of the last sound opened.
    std::size_t LastStartFrame() const { return m_lastStartFrame; }
    std::size_t LastSoundFrames() const { return m_lastSoundFrames; }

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

    class Device;

private:
    friend class Device;
    std::unique_ptr<AudioOutput> open(std::shared_ptr<const DecodedSound> sound);
    Device& playingDevice();

    std::vector<Device*> m_devices;
    std::optional<std::string> m_nextOpenError;
    bool m_failNextStart = false;
    int m_opens = 0;
    int m_plays = 0;
    std::size_t m_lastStartFrame = 0;
    std::size_t m_lastSoundFrames = 0;
    AudioOutputOverride m_override;
};

} // namespace quelton::testing
