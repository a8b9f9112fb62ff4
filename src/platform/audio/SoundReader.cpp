// The streamed sound file: our own non-blocking descriptor checked with fstat, its first block
// read at once and its chunk list walked there, then libsndfile (loaded at the first Open)
// reading our composed header and the sound data through its virtual I/O.
#include "platform/audio/SoundReader.h"

#include "core/UniqueFd.h"
#include "core/WaveChunkWalk.h"
#include "core/WaveHeader.h"
#include "platform/audio/MCIDeviceError.h"
#include "platform/audio/WaveVirtualFile.h"
#include "platform/audio/detail/SndfileFunctions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quelton {

namespace {

// The file's first block, read at once: it holds the header of any wave in practice and the
// first of its sound, so that a slow folder costs one read before the first sound.
constexpr std::size_t kFirstBlockBytes = 64 * 1024;

// With a null handle libsndfile gives the text of the last failed open, which left no handle to
// ask.
[[noreturn]] void throwSndfileError(SNDFILE* file)
{
    const char* text = sndfile().strerror(file);
    throw EMCIDeviceError(text != nullptr && *text != '\0' ? text : "Unknown error code");
}

// Up to `length` bytes from `offset`, fewer only at the end of the file.
std::string readAt(int fd, std::uint64_t offset, std::size_t length)
{
    std::string bytes(length, '\0');
    std::size_t held = 0;
    while (held < length) {
        const ssize_t got = ::pread(fd, bytes.data() + held, length - held, static_cast<off_t>(offset + held));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw EMCIDeviceError(std::strerror(errno));
        if (got == 0)
            break;
        held += static_cast<std::size_t>(got);
    }
    bytes.resize(held);
    return bytes;
}

bool isWaveFormat(int format)
{
    const int container = format & SF_FORMAT_TYPEMASK;
    return container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX || container == SF_FORMAT_RF64;
}

WaveVirtualFile& source(void* userData)
{
    return *static_cast<WaveVirtualFile*>(userData);
}

// libsndfile's virtual I/O over the composed file; it never writes.
SF_VIRTUAL_IO g_virtualIo = {
    [](void* userData) -> sf_count_t { return static_cast<sf_count_t>(source(userData).length()); },
    [](sf_count_t offset, int whence, void* userData) -> sf_count_t { return source(userData).seek(offset, whence); },
    [](void* out, sf_count_t count, void* userData) -> sf_count_t {
        return count <= 0 ? 0 : static_cast<sf_count_t>(source(userData).read(out, static_cast<std::size_t>(count)));
    },
    [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
    [](void* userData) -> sf_count_t { return static_cast<sf_count_t>(source(userData).position()); },
};

} // namespace

void SoundReader::SndfileCloser::operator()(sf_private_tag* file) const noexcept
{
    sndfile().close(file);
}

std::unique_ptr<SoundReader> SoundReader::open(const std::string& path)
{
    UniqueFd descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!descriptor)
        throw EMCIDeviceError(std::strerror(errno));
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0)
        throw EMCIDeviceError(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw EMCIDeviceError("it is not a regular file");

    const int fd = descriptor.get();
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    std::string firstBlock = readAt(fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(kFirstBlockBytes, fileSize)));
    const WaveByteReader fromBlock = waveBytesReader(firstBlock);
    const WaveWalk walk = walkWaveChunks(
        [&](std::uint64_t offset, std::size_t length) {
            // What lies in the first block, or past a file that it holds whole, comes from memory;
            // the rest (rare: a header past its first 64 KiB) is read where it lies.
            const bool inBlock = offset + length <= firstBlock.size() || firstBlock.size() == fileSize;
            return inBlock ? fromBlock(offset, length) : readAt(fd, offset, length);
        },
        fileSize);
    if (!walk.layout)
        throw EMCIDeviceError(walk.refusal);
    const WaveLayout& layout = *walk.layout;

    const SndfileFunctions& sf = sndfile();
    auto composed = std::make_unique<WaveVirtualFile>(std::move(descriptor), std::move(firstBlock),
                                                      composeWaveHeader(layout), layout.dataOffset, layout.dataSize);
    SF_INFO info{};
    SNDFILE* opened = sf.open_virtual(&g_virtualIo, SFM_READ, &info, composed.get());
    if (opened == nullptr)
        throwSndfileError(nullptr);
    const std::uint64_t claimed = info.frames > 0 ? static_cast<std::uint64_t>(info.frames) : 0;
    std::unique_ptr<SoundReader> reader(
        new SoundReader(std::move(composed), opened, info.samplerate, info.channels, claimed, status.st_size));
    if (!isWaveFormat(info.format))
        throw EMCIDeviceError("it is not a wave file");
    if (info.channels <= 0 || info.samplerate <= 0)
        throw EMCIDeviceError("The sound file has no playable audio format");
    return reader;
}

SoundReader::SoundReader(std::unique_ptr<WaveVirtualFile> source, sf_private_tag* file, int sampleRate, int channels,
                         std::uint64_t claimedFrames, std::int64_t openedBytes)
    : m_source(std::move(source)), m_file(file), m_sampleRate(sampleRate), m_channels(channels),
      m_claimedFrames(claimedFrames), m_openedBytes(openedBytes)
{
}

SoundReader::~SoundReader() = default;

std::size_t SoundReader::read(float* out, std::size_t frames)
{
    const sf_count_t read = sndfile().readf_float(m_file.get(), out, static_cast<sf_count_t>(frames));
    m_failed = read <= 0 && (m_source->readError() != 0 || sndfile().error(m_file.get()) != SF_ERR_NO_ERROR);
    if (read <= 0)
        return 0;
    m_position += static_cast<std::uint64_t>(read);
    return static_cast<std::size_t>(read);
}

std::string SoundReader::failure() const
{
    if (!m_failed)
        return {};
    // A read of the file that failed is the cause; libsndfile saw only a short read.
    if (m_source->readError() != 0)
        return std::strerror(m_source->readError());
    const char* text = sndfile().strerror(m_file.get());
    return text != nullptr && *text != '\0' ? text : "Unknown error code";
}

bool SoundReader::isCutShort() const
{
    struct stat status {};
    return ::fstat(m_source->descriptor(), &status) == 0 && status.st_size < m_openedBytes;
}

bool SoundReader::seek(std::uint64_t frame)
{
    m_source->readAfresh();
    if (sndfile().seek(m_file.get(), static_cast<sf_count_t>(frame), SEEK_SET) < 0)
        return false;
    m_position = frame;
    m_failed = false;
    return true;
}

} // namespace quelton
