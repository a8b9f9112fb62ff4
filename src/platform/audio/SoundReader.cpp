// The streamed sound file: our own non-blocking descriptor checked with fstat and by the wave
// container's first bytes, then libsndfile reading through it (loaded at the first Open).
#include "platform/audio/SoundReader.h"

#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/detail/SndfileFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quelton {

namespace {

[[noreturn]] void throwSndfileError(SNDFILE* file)
{
    const char* text = sndfile().strerror(file);
    throw EMCIDeviceError(text != nullptr && *text != '\0' ? text : "Unknown error code");
}

// Whether the file starts as a wave container does: "RIFF" (or big-endian "RIFX", or "RF64"
// for files past 4 GB), a size, then "WAVE". Read with pread, so libsndfile starts at offset 0.
bool startsAsWave(int fd)
{
    std::array<char, 12> head{};
    ssize_t got = 0;
    do {
        got = ::pread(fd, head.data(), head.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
        throw EMCIDeviceError(std::strerror(errno));
    if (got != static_cast<ssize_t>(head.size()))
        return false;
    const auto is = [&head](std::size_t at, const char* tag) { return std::memcmp(head.data() + at, tag, 4) == 0; };
    return (is(0, "RIFF") || is(0, "RIFX") || is(0, "RF64")) && is(8, "WAVE");
}

bool isWaveFormat(int format)
{
    const int container = format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64;
}

} // namespace

SoundReader::Descriptor::~Descriptor()
{
    if (fd >= 0)
        ::close(fd);
}

void SoundReader::SndfileCloser::operator()(sf_private_tag* file) const noexcept
{
    sndfile().close(file);
}

std::unique_ptr<SoundReader> SoundReader::open(const std::string& path)
{
    auto descriptor = std::make_unique<Descriptor>(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (descriptor->fd < 0)
        throw EMCIDeviceError(std::strerror(errno));
    struct stat status {};
    if (::fstat(descriptor->fd, &status) != 0)
        throw EMCIDeviceError(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw EMCIDeviceError("it is not a regular file");
    if (!startsAsWave(descriptor->fd))
        throw EMCIDeviceError("it is not a wave file");

    const SndfileFunctions& sf = sndfile();
    SF_INFO info{};
    SNDFILE* opened = sf.open_fd(descriptor->fd, SFM_READ, &info, SF_FALSE);
    if (opened == nullptr)
        throwSndfileError(nullptr);
    const std::uint64_t claimed = info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
    std::unique_ptr<SoundReader> reader(
        new SoundReader(std::move(descriptor), opened, info.samplerate, info.channels, claimed, status.st_size));
    if (!isWaveFormat(info.format))
        throw EMCIDeviceError("it is not a wave file");
    if (info.channels <= 0 || info.samplerate <= 0)
        throw EMCIDeviceError("The sound file has no playable audio format");
    return reader;
}

SoundReader::SoundReader(std::unique_ptr<Descriptor> descriptor, sf_private_tag* file, int sampleRate, int channels,
                         std::uint64_t claimedFrames, std::int64_t openedBytes)
    : m_descriptor(std::move(descriptor)), m_file(file), m_sampleRate(sampleRate), m_channels(channels),
      m_claimedFrames(claimedFrames), m_openedBytes(openedBytes)
{
}

SoundReader::~SoundReader() = default;

std::size_t SoundReader::read(float* out, std::size_t frames)
{
    const sf_count_t read = sndfile().readf_float(m_file.get(), out, static_cast<sf_count_t>(frames));
    m_failed = read <= 0 && sndfile().error(m_file.get()) != SF_ERR_NO_ERROR;
    if (read <= 0)
        return 0;
    m_position += static_cast<std::uint64_t>(read);
    return static_cast<std::size_t>(read);
}

std::string SoundReader::failure() const
{
    if (!m_failed)
        return {};
    const char* text = sndfile().strerror(m_file.get());
    return text != nullptr && *text != '\0' ? text : "Unknown error code";
}

bool SoundReader::isCutShort() const
{
    struct stat status {};
    return ::fstat(m_descriptor->fd, &status) == 0 && status.st_size < m_openedBytes;
}

bool SoundReader::seek(std::uint64_t frame)
{
    if (sndfile().seek(m_file.get(), static_cast<sf_count_t>(frame), SEEK_SET) < 0)
        return false;
    m_position = frame;
    m_failed = false;
    return true;
}

} // namespace quelton
