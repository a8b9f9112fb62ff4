// The factory in force for audio outputs: the system's sound server, or one a test installed.
#include "platform/AudioOutput.h"

#include "platform/PulseAudioOutput.h"

#include <utility>

namespace quelton {

namespace {

AudioOutputFactory& installedFactory()
{
    static AudioOutputFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<AudioOutput> openAudioOutput(std::shared_ptr<const DecodedSound> sound)
{
    const AudioOutputFactory& factory = installedFactory();
    return factory ? factory(std::move(sound)) : openPulseAudioOutput(std::move(sound));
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
