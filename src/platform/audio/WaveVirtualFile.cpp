// The decoder's view of the wave: header from memory, data from memory or the file.
#include "platform/audio/WaveVirtualFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace quelton {

namespace {

// One read of the data range brings this much, about a second and a half of CD-quality sound:
// the memory stays the same whatever the file, and a slow folder costs one wait per stretch.
constexpr std::size_t kReadAheadBytes = 256 * 1024;

} // namespace

WaveVirtualFile::WaveVirtualFile(UniqueFd file, std::string firstBlock, std::string header, std::uint64_t dataOffset,
                                 std::uint64_t dataSize)
    : m_file(std::move(file)), m_firstBlock(std::move(firstBlock)), m_header(std::move(header)),
      m_dataOffset(dataOffset), m_dataSize(dataSize)
{
}

std::int64_t WaveVirtualFile::seek(std::int64_t offset, int whence)
{
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(m_position);
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(length());
    else if (whence != SEEK_SET)
        return -1;
    // Checked before adding, so the position never goes below zero: from position 100 an offset of
    // -100 lands on 0 and -101 is refused. A place past the end is accepted, and read() then
    // returns 0 there.
    if (offset < -base)
        return -1;
    m_position = static_cast<std::uint64_t>(base + offset);
    return static_cast<std::int64_t>(m_position);
}

std::size_t WaveVirtualFile::read(void* out, std::size_t count)
{
    char* to = static_cast<char*>(out);
    std::size_t copied = 0;
    // Each pass copies from one source only, so a request that crosses from the header into the
    // data, or from one stretch to the next, takes several passes.
    while (copied < count && m_position < length()) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(count - copied, length() - m_position));
        std::size_t got = 0;
        if (m_position < m_header.size()) {
            got = std::min(wanted, m_header.size() - static_cast<std::size_t>(m_position));
            std::memcpy(to + copied, m_header.data() + m_position, got);
        } else {
            // Positions past the header map onto the data range: with a 44-byte header and data at
            // file offset 100, position 50 reads file offset 106.
            got = copyData(m_dataOffset + (m_position - m_header.size()), to + copied, wanted);
        }
        if (got == 0)
            break;
        copied += got;
        m_position += got;
    }
    return copied;
}

std::size_t WaveVirtualFile::copyData(std::uint64_t offset, char* out, std::size_t count)
{
    if (offset < m_firstBlock.size()) {
        const std::size_t got = std::min(count, m_firstBlock.size() - static_cast<std::size_t>(offset));
        std::memcpy(out, m_firstBlock.data() + offset, got);
        return got;
    }
    // With nothing held this range is empty, so after readAfresh() or a failed read the next call
    // goes to the file again.
    if (offset < m_aheadAt || offset >= m_aheadAt + m_aheadHeld) {
        const std::uint64_t dataEnd = m_dataOffset + m_dataSize;
        // The subtraction cannot wrap, because read() asks only for positions below length(),
        // which keeps the offset below dataEnd.
        const auto stretch = static_cast<std::size_t>(std::min<std::uint64_t>(kReadAheadBytes, dataEnd - offset));
        m_ahead.resize(kReadAheadBytes);
        ssize_t got = 0;
        do {
            got = ::pread(m_file.get(), m_ahead.data(), stretch, static_cast<off_t>(offset));
        } while (got < 0 && errno == EINTR);
        m_aheadAt = offset;
        m_aheadHeld = got > 0 ? static_cast<std::size_t>(got) : 0;
        // Reaching the end of the file early returns 0 bytes without setting an error, so only a
        // failed pread() shows in readError().
        if (got < 0)
            m_readError = errno;
        if (m_aheadHeld == 0)
            return 0;
    }
    const auto from = static_cast<std::size_t>(offset - m_aheadAt);
    // May be less than asked: with 1000 bytes held and 900 already passed, a request for 400 gets
    // 100, and read() calls again for the rest.
    const std::size_t got = std::min(count, m_aheadHeld - from);
    std::memcpy(out, m_ahead.data() + from, got);
    return got;
}

} // namespace quelton
