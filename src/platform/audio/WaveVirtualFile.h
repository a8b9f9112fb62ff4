// The wave file as the decoder reads it through its virtual I/O: the header composed for it,
// then the sound data, served from the file's first block while it lasts and then from the
// file's data range in large reads, so that a slow folder costs few reads however small the
// decoder's own are. Reads go through pread() on our own descriptor.
#pragma once

#include "core/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quelton {

class WaveVirtualFile {
public:
    // `firstBlock` holds the file's bytes from offset 0; the data is `dataSize` bytes of the file
    // from `dataOffset`.
    WaveVirtualFile(UniqueFd file, std::string firstBlock, std::string header, std::uint64_t dataOffset,
                    std::uint64_t dataSize);

    WaveVirtualFile(const WaveVirtualFile&) = delete;
    WaveVirtualFile& operator=(const WaveVirtualFile&) = delete;

    std::uint64_t length() const { return m_header.size() + m_dataSize; }
    std::uint64_t position() const { return m_position; }
    // Moves as lseek does; -1 for a place before the start.
    std::int64_t seek(std::int64_t offset, int whence);
    // Up to `count` bytes from the position; fewer at the end, or where the file cannot be read,
    // which readError() then tells.
    std::size_t read(void* out, std::size_t count);

    // The errno of the last failed read of the file since readAfresh(); 0 when none failed.
    int readError() const { return m_readError; }
    // Forgets the last failure and what was read ahead, so that the data is read from the file
    // again and a file cut short since is noticed; the first block stays.
    void readAfresh()
    {
        m_readError = 0;
        m_aheadHeld = 0;
    }
    int descriptor() const { return m_file.get(); }

private:
    // Copies what the first block or the read-ahead holds of the file from `offset`, reading the
    // next stretch of the data range when neither does; returns the bytes copied, 0 on failure.
    std::size_t copyData(std::uint64_t offset, char* out, std::size_t count);

    UniqueFd m_file;
    std::string m_firstBlock;
    std::string m_header;
    std::uint64_t m_dataOffset;
    std::uint64_t m_dataSize;
    std::vector<char> m_ahead;
    std::uint64_t m_aheadAt = 0; // the file offset of m_ahead's first byte
    std::size_t m_aheadHeld = 0;
    std::uint64_t m_position = 0;
    int m_readError = 0;
};

} // namespace quelton
