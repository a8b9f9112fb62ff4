// Fixed-size record I/O on one file, with the I/O error codes the program reports.
#pragma once

#include "Errors.h"

#include <cstddef>
#include <string>

namespace quelton {

// Maps an operating-system error number onto the IoError codes (unmapped numbers pass through;
// EIO has its own codes, since its number would read as "File access denied").
int ioErrorFromErrno(int errnoValue, bool creating);

// One file open for record I/O. Opening, writing and closing raise EInOutError; a read that
// fails leaves its code pending until takeIoResult(). A file created for writing is written to
// a temporary file beside the target and renamed over it only by a successful close(); a
// RecordFile destroyed without close() discards what was written and leaves the old file.
class RecordFile {
public:
    explicit RecordFile(std::size_t recordSize);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens an existing file for reading only.
    void openForReading(const std::string& fileName);
    // Starts replacing (or creating) the file. A target that is read-only fails with
    // "File access denied", as does a folder where no file can be created.
    void create(const std::string& fileName);

    // Reads one record into `record` (recordSize bytes). A short file leaves code 100 pending;
    // the bytes that could be read are already in `record`, the rest is untouched.
    void read(void* record);
    // Writes one record; EInOutError when not every byte can be written.
    void write(const void* record);
    // Closes the file: for a created file, flushes and renames it into place.
    void close();

    // The pending error code of the last read (0 for none), cleared by the call.
    int takeIoResult();

    bool isOpen() const;

private:
    void discard() noexcept;

    std::size_t m_recordSize;
    int m_fd = -1;
    bool m_writing = false;
    int m_pending = 0;
    std::string m_target;
    std::string m_temporary;
};

} // namespace quelton
