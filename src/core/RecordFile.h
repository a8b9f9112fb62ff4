// Fixed-size record I/O on one file, with the I/O error codes the program reports.
#pragma once

#include "core/Errors.h"
#include "core/UniqueFd.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quelton {

// Maps an operating-system error number onto the IoError codes (unmapped numbers pass through;
// EIO has its own codes, since its number would read as "File access denied").
int ioErrorFromErrno(int errnoValue, bool creating);

// One file open for record I/O. Opening, writing and closing raise EInOutError; a read that
// fails leaves its code pending until takeIoResult().
//
// A file created for writing is normally written to a temporary file beside the target and
// renamed over it only by a successful close(). Where the folder forbids new files but the
// target itself is a writable file, the target is rewritten in place instead: the records are
// kept in memory and written over the file by close(), so that errors of the write show there;
// close() first reserves the new length on disk, and a disk too full for it leaves the old file
// as it was. Either way a RecordFile destroyed without close() leaves the old file as it was.
class RecordFile {
public:
    explicit RecordFile(std::size_t recordSize);
    ~RecordFile();
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;

    // Opens an existing file for reading only.
    void openForReading(const std::string& fileName);
    // Starts replacing (or creating) the file; a link is followed to the file it names, which is
    // replaced and the link kept. A target that is read-only or not a regular file (a device, a
    // pipe, a folder) fails with "File access denied", as does a folder where no file can be
    // created and none is replaced. Temporary files that an earlier save killed midway left in
    // the target's folder are removed.
    void create(const std::string& fileName);

    // Reads one record into `record` (recordSize bytes). A short file leaves code 100 pending;
    // the bytes that could be read are already in `record`, the rest is untouched.
    void read(void* record);
    // Writes one record; EInOutError when not every byte can be written.
    void write(const void* record);
    // Closes the file: a created file is flushed to disk and takes the target's place.
    void close();

    // The pending error code of the last read (0 for none), cleared by the call.
    int takeIoResult();

    bool isOpen() const;

private:
    enum class Mode : std::uint8_t { Closed, Reading, Replacing, InPlace };

    void closeReplacing();
    void closeInPlace();
    void discard() noexcept;

    std::size_t m_recordSize;
    UniqueFd m_fd;
    Mode m_mode = Mode::Closed;
    int m_pending = 0;
    std::string m_target;
    std::string m_temporary;   // Replacing: the file renamed over the target at close
    std::string m_inPlaceData; // InPlace: what close writes over the target
};

} // namespace quelton
