// The factory in force for audio outputs: the system's, as the program set it, or one a test
// installed.
#include "platform/audio/AudioOutput.h"

#include "platform/audio/MCIDeviceError.h"

#include <utility>

namespace quelton {

namespace {

AudioOutputFactory& systemFactory()
{
    static AudioOutputFactory factory;
    return factory;
}

AudioOutputFactory& installedFactory()
{
    static AudioOutputFactory factory;
    return factory;
}

} // namespace

void setSystemAudioOutput(AudioOutputFactory factory)
{
    systemFactory() = std::move(factory);
}

std::unique_ptr<AudioOutput> openAudioOutput(std::unique_ptr<SoundFeed> sound, AudioOutput::FailureHandler onFailed)
{
    const AudioOutputFactory& factory = installedFactory() ? installedFactory() : systemFactory();
    if (!factory)
        throw EMCIDeviceError("No sound output is set up");
    return factory(std::move(sound), std::move(onFailed));
}

AudioOutputOverride::AudioOutputOverride(AudioOutputFactory factory)
    : m_previous(std::exchange(installedFactory(), std::move(factory)))
{
}

AudioOutputOverride::~AudioOutputOverride()
{
    installedFactory() = std::move(m_previous);
}

} // namespace quelton
