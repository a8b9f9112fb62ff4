// One fuzzed input taken as the alarm's sound file: the chunk walk over its bytes, and the
// header composed for the decoder walked back to the same layout; then the sound reader over
// the bytes as a file, opened, read a while, sought back to the start and read again, as a
// ringing that loops does. Any refusal is a fine outcome; a crash, a memory error, a composed
// header that says otherwise than the file, or an input that never returns is a finding.
#include "core/WaveChunkWalk.h"
#include "core/WaveHeader.h"
#include "platform/audio/SoundReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace {

// A file in memory that each input overwrites, reached by a path as the chosen sound is.
class InputFile {
public:
    InputFile() : m_fd(::memfd_create("fuzzed.wav", MFD_CLOEXEC)), m_path("/proc/self/fd/" + std::to_string(m_fd)) {}
    ~InputFile() { ::close(m_fd); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False when the bytes could not be written.
    bool hold(const std::uint8_t* data, std::size_t size)
    {
        if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0)
            return false;
        std::size_t written = 0;
        while (written < size) {
            const ssize_t n = ::pwrite(m_fd, data + written, size - written, static_cast<off_t>(written));
            if (n <= 0)
                return false;
            written += static_cast<std::size_t>(n);
        }
        return true;
    }
    const std::string& path() const { return m_path; }

private:
    int m_fd;
    std::string m_path;
};

void play(const std::string& path)
{
    const std::unique_ptr<quelton::SoundReader> reader = quelton::SoundReader::open(path);
    constexpr std::size_t kFrames = 1024;
    std::vector<float> block(kFrames * static_cast<std::size_t>(reader->channels()));
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 16 && reader->read(block.data(), kFrames) > 0; ++i) {
        }
        (void)reader->failure();
        if (!reader->seek(0))
            break;
    }
}

// The decoder must be shown what the walk found: the composed header, walked, gives it back.
void checkComposedHeader(const quelton::WaveLayout& layout)
{
    const std::string header = quelton::composeWaveHeader(layout);
    const quelton::WaveWalk again =
        quelton::walkWaveChunks(quelton::waveBytesReader(header), header.size() + layout.dataSize);
    if (!again.layout || again.layout->container != layout.container || again.layout->format != layout.format
        || again.layout->fact != layout.fact || again.layout->dataOffset != header.size()
        || again.layout->dataSize != layout.dataSize
        || (layout.container == quelton::WaveContainer::Rf64 && again.layout->sampleCount != layout.sampleCount))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const quelton::WaveWalk walk = quelton::walkWaveChunks(quelton::waveBytesReader(bytes), bytes.size());
    if (walk.layout)
        checkComposedHeader(*walk.layout);

    static InputFile file;
    if (!file.hold(data, size))
        return 0;
    try {
        play(file.path());
    } catch (const std::exception&) {
        // A refused file: what the user would be told.
    }
    return 0;
}
