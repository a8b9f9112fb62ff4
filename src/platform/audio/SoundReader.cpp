// The streamed sound file: our own non-blocking descriptor checked with fstat, libsndfile reading
// through it (loaded at the first Open), and the first block kept from the check.
#include "platform/audio/SoundReader.h"

#include "platform/audio/MCIDeviceError.h"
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

// Frames read by Open to find out that the file holds samples at all.
constexpr std::size_t kFirstBlockFrames = 4096;

// With a null handle libsndfile gives the text of the last failed open, which left no handle to
// ask.
[[noreturn]] void throwSndfileError(SNDFILE* file)
{
    const char* text = sndfile().strerror(file);
    throw EMCIDeviceError(text != nullptr && *text != '\0' ? text : "Unknown error code");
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
    const SndfileFunctions& sf = sndfile();
    // Owned from the start, so each throw below closes the descriptor.
    auto descriptor = std::make_unique<Descriptor>(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (descriptor->fd < 0)
        throw EMCIDeviceError(std::strerror(errno));
    struct stat status {};
    // The check runs on the open descriptor, not the path, so the file examined is the one that is
    // read even if the path is replaced meanwhile.
    if (::fstat(descriptor->fd, &status) != 0)
        throw EMCIDeviceError(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        throw EMCIDeviceError("it is not a regular file");

    SF_INFO info{};
    // SF_FALSE keeps libsndfile from closing the descriptor with its handle; Descriptor alone does
    // that, and closing it twice could hit a number already reused.
    SNDFILE* opened = sf.open_fd(descriptor->fd, SFM_READ, &info, SF_FALSE);
    if (opened == nullptr)
        throwSndfileError(nullptr);
    std::unique_ptr<SoundReader> reader(new SoundReader(std::move(descriptor), opened, info.samplerate, info.channels));
    // Must come before the resize below, where a negative channel count would turn into a huge
    // size. Stereo gives 4096 * 2 = 8192 floats.
    if (info.channels <= 0 || info.samplerate <= 0)
        throw EMCIDeviceError("The sound file has no playable audio format");

    reader->m_firstBlock.resize(kFirstBlockFrames * static_cast<std::size_t>(info.channels));
    const sf_count_t read = sf.readf_float(opened, reader->m_firstBlock.data(), kFirstBlockFrames);
    if (read < 0)
        throwSndfileError(opened);
    // Zero frames can mean a failed read or an empty file; only the handle's error state tells
    // them apart.
    if (read == 0) {
        if (sf.error(opened) != SF_ERR_NO_ERROR)
            throwSndfileError(opened);
        throw EMCIDeviceError("it holds no samples");
    }
    reader->m_firstBlockFrames = static_cast<std::size_t>(read);
    return reader;
}

SoundReader::SoundReader(std::unique_ptr<Descriptor> descriptor, sf_private_tag* file, int sampleRate, int channels)
    : m_descriptor(std::move(descriptor)), m_file(file), m_sampleRate(sampleRate), m_channels(channels)
{
}

SoundReader::~SoundReader() = default;

// One call never mixes the kept block with the file, so it may return fewer frames than asked
// while more follow. With 4096 kept and 3000 asked each time, the calls give 3000, then 1096, and
// the third reads the file.
std::size_t SoundReader::read(float* out, std::size_t frames)
{
    const auto channels = static_cast<std::size_t>(m_channels);
    if (m_firstBlockTaken < m_firstBlockFrames) {
        const std::size_t count = std::min(frames, m_firstBlockFrames - m_firstBlockTaken);
        std::copy_n(m_firstBlock.data() + m_firstBlockTaken * channels, count * channels, out);
        m_firstBlockTaken += count;
        m_position += count;
        // Swapping with an empty vector frees the memory, which clear() would keep.
        if (m_firstBlockTaken == m_firstBlockFrames)
            std::vector<float>().swap(m_firstBlock);
        return count;
    }
    // The read in open left libsndfile just past the first block, so reading on needs no seek.
    const sf_count_t read = sndfile().readf_float(m_file.get(), out, static_cast<sf_count_t>(frames));
    if (read <= 0)
        return 0;
    m_position += static_cast<std::size_t>(read);
    return static_cast<std::size_t>(read);
}

bool SoundReader::seek(std::size_t frame)
{
    // Seeking to 0 right after open returns here and keeps the first block for the next read.
    if (frame == m_position)
        return true;
    // The first block is only good while reading on from the start.
    m_firstBlockTaken = m_firstBlockFrames;
    std::vector<float>().swap(m_firstBlock);
    if (sndfile().seek(m_file.get(), static_cast<sf_count_t>(frame), SEEK_SET) < 0)
        return false;
    m_position = frame;
    return true;
}

} // namespace quelton
