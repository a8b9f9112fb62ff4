// The fake audio output: devices that record what they are asked and stop when the test says.
#include "support/FakeAudioOutput.h"

#include "platform/audio/MCIDeviceError.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quelton::testing {

class FakeAudioOutput::Device : public AudioOutput {
public:
    Device(FakeAudioOutput& owner, std::shared_ptr<const DecodedSound> sound)
        : m_owner(owner), m_sound(std::move(sound))
    {
        m_owner.m_devices.push_back(this);
    }

    ~Device() override { std::erase(m_owner.m_devices, this); }

    bool start(std::size_t fromFrame, StoppedHandler onStopped) override
    {
        if (m_onStopped)
            throw std::logic_error("a play-through was started while another one runs");
        if (std::exchange(m_owner.m_failNextStart, false))
            return false;
        ++m_owner.m_plays;
        m_owner.m_lastStartFrame = fromFrame;
        m_onStopped = std::move(onStopped);
        return true;
    }

    bool isPlaying() const { return static_cast<bool>(m_onStopped); }

    void stopAt(std::optional<std::size_t> frame)
    {
        // The handler may start the next play-through, so it is taken out first.
        auto handler = std::exchange(m_onStopped, {});
        handler(frame);
    }

    std::size_t frameCount() const { return m_sound->frameCount(); }

private:
    FakeAudioOutput& m_owner;
    std::shared_ptr<const DecodedSound> m_sound;
    StoppedHandler m_onStopped;
};

FakeAudioOutput::FakeAudioOutput()
    : m_override([this](std::shared_ptr<const DecodedSound> sound) { return open(std::move(sound)); })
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
    Device& device = playingDevice();
    device.stopAt(device.frameCount());
}

void FakeAudioOutput::BreakOff(std::size_t atFrame)
{
    playingDevice().stopAt(atFrame);
}

void FakeAudioOutput::NeverStarted()
{
    playingDevice().stopAt(std::nullopt);
}

void FakeAudioOutput::FailNextOpen(std::string text)
{
    m_nextOpenError = std::move(text);
}

void FakeAudioOutput::FailNextStart()
{
    m_failNextStart = true;
}

std::unique_ptr<AudioOutput> FakeAudioOutput::open(std::shared_ptr<const DecodedSound> sound)
{
    if (m_nextOpenError)
        throw EMCIDeviceError(*std::exchange(m_nextOpenError, std::nullopt));
    ++m_opens;
    m_lastSoundFrames = sound->frameCount();
    return std::make_unique<Device>(*this, std::move(sound));
}

FakeAudioOutput::Device& FakeAudioOutput::playingDevice()
{
    const auto playing = std::find_if(m_devices.begin(), m_devices.end(), [](const Device* d) { return d->isPlaying(); });
    if (playing == m_devices.end())
        throw std::logic_error("no play-through is under way");
    return **playing;
}

} // namespace quelton::testing
