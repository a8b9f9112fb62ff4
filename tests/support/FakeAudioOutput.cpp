// The fake audio output: devices that record what they are asked and stop when the test says.
#include "support/FakeAudioOutput.h"

#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/SoundFeed.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quelton::testing {

// One opened output. While it lives, its owner keeps a plain pointer to it and gathers the counts
// and last values, so the fake must outlive each device it hands out.
class FakeAudioOutput::Device : public AudioOutput {
public:
    Device(FakeAudioOutput& owner, FailureHandler onFailed) : m_owner(owner), m_onFailed(std::move(onFailed))
    {
        m_owner.m_devices.push_back(this);
    }

    // Takes itself out of the list, so that OpenDevices counts only living devices and no later
    // call reaches a destroyed one.
    ~Device() override { std::erase(m_owner.m_devices, this); }

    // A held handler is what marks the device as playing. A refused start drops the handler it was
    // given and leaves the play count and last start frame as they were.
    bool start(std::size_t fromFrame, StoppedHandler onStopped) override
    {
        if (m_onStopped)
            throw std::logic_error("a play-through was started while another one runs");
        // The flag is cleared as it is read, so a single start fails and the next one goes
        // through.
        if (std::exchange(m_owner.m_failNextStart, false))
            return false;
        ++m_owner.m_plays;
        m_owner.m_lastStartFrame = fromFrame;
        m_onStopped = std::move(onStopped);
        return true;
    }

    void finishWithin(std::chrono::milliseconds limit) override { m_owner.m_lastFinishLimit = limit; }

    // Drops the handler without calling it: a play-through silenced here reports no PlayStop. The
    // call is counted even when nothing was playing.
    void stop() override
    {
        ++m_owner.m_stops;
        m_onStopped = {};
    }

    bool isPlaying() const { return static_cast<bool>(m_onStopped); }

    void stopAs(PlayStop stop)
    {
        // The handler may start the next play-through, so it is taken out first.
        auto handler = std::exchange(m_onStopped, {});
        handler(stop);
    }

    void fail(const std::string& reason, bool waiting) { m_onFailed(reason, waiting); }

private:
    FakeAudioOutput& m_owner;
    FailureHandler m_onFailed;
    StoppedHandler m_onStopped;
};

// The override is the last member, so it is set up after the state that open() uses and is
// destroyed before it.
FakeAudioOutput::FakeAudioOutput()
    : m_openWait(std::chrono::seconds(10)),
      m_override([this](std::unique_ptr<SoundFeed> sound, AudioOutput::FailureHandler onFailed) {
          return open(std::move(sound), std::move(onFailed));
      })
{
}

FakeAudioOutput::~FakeAudioOutput() = default;

bool FakeAudioOutput::IsPlaying() const
{
    return std::any_of(m_devices.begin(), m_devices.end(), [](const Device* d) { return d->isPlaying(); });
}

int FakeAudioOutput::OpenDevices() const
{
    return static_cast<int>(m_devices.size());
}

void FakeAudioOutput::FinishPlayThrough()
{
    playingDevice().stopAs(PlayStop{PlayStop::Kind::PlayedToEnd, 0});
}

void FakeAudioOutput::BreakOff(std::size_t atFrame)
{
    playingDevice().stopAs(PlayStop{PlayStop::Kind::BrokenOff, atFrame});
}

void FakeAudioOutput::NeverStarted()
{
    playingDevice().stopAs(PlayStop{PlayStop::Kind::NeverStarted, 0});
}

void FakeAudioOutput::FailNextOpen(std::string text)
{
    m_nextOpenError = std::move(text);
}

void FakeAudioOutput::FailNextStart()
{
    m_failNextStart = true;
}

void FakeAudioOutput::FailOpenDevice(const std::string& reason, bool waiting)
{
    if (m_devices.empty())
        throw std::logic_error("no device is open");
    // With several devices open, the one opened last gets the failure. Its stop handler stays in
    // place, so a play-through under way still counts as playing.
    m_devices.back()->fail(reason, waiting);
}

// The sound itself is not kept: it is destroyed when this returns, and just its frame count stays,
// 0 when it has no format.
std::unique_ptr<AudioOutput> FakeAudioOutput::open(std::unique_ptr<SoundFeed> sound, AudioOutput::FailureHandler onFailed)
{
    // The pending text is taken out before the throw, so one open fails; it is not counted in
    // Opens and creates no device.
    if (m_nextOpenError)
        throw EMCIDeviceError(*std::exchange(m_nextOpenError, std::nullopt));
    ++m_opens;
    const auto format = sound->format();
    m_lastSoundFrames = format ? static_cast<std::size_t>(format->lengthFrames) : 0;
    return std::make_unique<Device>(*this, std::move(onFailed));
}

// The first device in opening order that holds a stop handler. It throws when none does, so a test
// ending a play-through that never began fails at once.
FakeAudioOutput::Device& FakeAudioOutput::playingDevice()
{
    const auto playing = std::find_if(m_devices.begin(), m_devices.end(), [](const Device* d) { return d->isPlaying(); });
    if (playing == m_devices.end())
        throw std::logic_error("no play-through is under way");
    return **playing;
}

} // namespace quelton::testing
