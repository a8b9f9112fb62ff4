// Sound file decoding over libsndfile, loaded at the first decode: the handle lives in a
// unique_ptr, its errors become EMCIDeviceError with libsndfile's text.
#include "platform/audio/SoundFileDecoder.h"

#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/detail/SndfileFunctions.h"

#include <memory>

namespace quelton {

namespace {

struct SndfileCloser {
    void operator()(SNDFILE* file) const noexcept { sndfile().close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileCloser>;

// libsndfile's text for the last error on this handle, or for the failed open without one.
[[noreturn]] void throwSndfileError(SNDFILE* file)
{
    const char* text = sndfile().strerror(file);
    throw EMCIDeviceError(text != nullptr && *text != '\0' ? text : "Unknown error code");
}

} // namespace

DecodedSound decodeSoundFile(const std::string& path)
{
    const SndfileFunctions& sf = sndfile();
    SF_INFO info{};
    SndfileHandle file(sf.open(path.c_str(), SFM_READ, &info));
    if (!file)
        throwSndfileError(nullptr);
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0)
        throw EMCIDeviceError("The sound file has no playable audio format");

    DecodedSound sound;
    sound.sampleRate = info.samplerate;
    sound.channels = info.channels;
    sound.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf.readf_short(file.get(), sound.samples.data(), info.frames);
    if (read < 0 || (read < info.frames && sf.error(file.get()) != SF_ERR_NO_ERROR))
        throwSndfileError(file.get());
    // A file shorter than its header claims plays what it holds.
    sound.samples.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(info.channels));
    return sound;
}

} // namespace quelton
