// Fixed-size record I/O over POSIX file descriptors. Replacing a file goes through a temporary
// file beside it, so a failed save leaves the old file whole; only where the folder forbids new
// files is a writable file rewritten in place, after its room on disk has been reserved.
#include "core/RecordFile.h"

#include "core/Errors.h"
#include "core/FileSpace.h"
#include "core/Paths.h"
#include "core/SaveTemporaries.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace quelton {

namespace {

// Enough for any sane chain of links; longer chains are loops.
constexpr int MaxSymlinkDepth = 40;

// Follows a symlink chain to the file it finally names, so a replace updates that file and
// keeps the link. Dangling links resolve to their (missing) target, which is then created.
std::string resolveLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < MaxSymlinkDepth; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
        const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (length < 0 || static_cast<std::size_t>(length) >= buffer.size())
            return current;
        const std::string link(buffer.data(), static_cast<std::size_t>(length));
        const bool absolute = !link.empty() && link.front() == PathDelim;
        current = absolute ? link : ExtractFilePath(current) + link;
    }
    return current;
}

// Writes every byte from the descriptor's position on; 0 when done, else the errno value
// (ENOSPC for a write that makes no progress).
int writeAll(int fd, const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t written = 0;
    while (written < count) {
        const ssize_t n = ::write(fd, bytes + written, count - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

[[noreturn]] void raiseFromErrno(int errnoValue, bool creating)
{
    throw EInOutError(ioErrorFromErrno(errnoValue, creating));
}

} // namespace

int ioErrorFromErrno(int errnoValue, bool creating)
{
    switch (errnoValue) {
    case 0:
        return IoError::None;
    case ENOENT:
        return creating ? IoError::InvalidFilename : IoError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return IoError::InvalidFilename;
    case EMFILE:
    case ENFILE:
        return IoError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
        return IoError::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return IoError::DiskFull;
    case EIO:
        return creating ? IoError::WriteFault : IoError::ReadFault;
    default:
        return errnoValue;
    }
}

RecordFile::RecordFile(std::size_t recordSize)
    : m_recordSize(recordSize)
{
}

RecordFile::~RecordFile()
{
    discard();
}

bool RecordFile::isOpen() const
{
    return m_fd.isValid();
}

void RecordFile::openForReading(const std::string& fileName)
{
    discard();
    UniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd)
        raiseFromErrno(errno, false);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0)
        raiseFromErrno(errno, false);
    if (S_ISDIR(st.st_mode))
        raiseFromErrno(EISDIR, false);
    m_fd = std::move(fd);
    m_mode = Mode::Reading;
    m_pending = IoError::None;
    m_target = fileName;
}

void RecordFile::create(const std::string& fileName)
{
    discard();
    const std::string target = resolveLinks(fileName);

    struct stat existing {};
    const bool replacing = ::stat(target.c_str(), &existing) == 0;
    if (replacing) {
        // Only a regular file is replaced: a device, a pipe or a folder that the name (or the link
        // it is) leads to is never swapped for a file. A file without write permission is
        // read-only for everyone, root included.
        if (!S_ISREG(existing.st_mode) || (existing.st_mode & 0222) == 0)
            throw EInOutError(IoError::AccessDenied);
        if (::access(target.c_str(), W_OK) != 0)
            raiseFromErrno(errno, true);
    } else if (errno != ENOENT) {
        raiseFromErrno(errno, true);
    }

    const std::string folder = ExtractFilePath(target);
    std::string temporary;
    UniqueFd fd = openSaveTemporary(folder, temporary);
    if (!fd) {
        const int error = errno;
        // A folder that forbids new files may still hold a file we may write: rewrite that in
        // place rather than refuse the save (a regular file, as checked above).
        const bool folderForbidsNewFiles = error == EACCES || error == EPERM;
        if (!replacing || !folderForbidsNewFiles)
            raiseFromErrno(error, true);
        UniqueFd inPlace(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
        if (!inPlace)
            raiseFromErrno(errno, true);
        m_fd = std::move(inPlace);
        m_mode = Mode::InPlace;
        m_pending = IoError::None;
        m_target = target;
        return;
    }

    // The folder takes new files, so it also lets go of those an earlier save killed midway left.
    removeLeftoverSaveTemporaries(folder, temporary);

    m_fd = std::move(fd);
    m_mode = Mode::Replacing;
    m_pending = IoError::None;
    m_target = target;
    m_temporary = std::move(temporary);
    if (replacing) {
        // Best effort: only a privileged process may hand the file back to its owner, and
        // keeping our own ownership is what an ordinary rewrite gives as well.
        [[maybe_unused]] const int owned = ::fchown(m_fd.get(), existing.st_uid, existing.st_gid);
        if (::fchmod(m_fd.get(), existing.st_mode & 07777) != 0) {
            const int error = errno;
            discard();
            raiseFromErrno(error, true);
        }
    }
}

void RecordFile::read(void* record)
{
    if (!isOpen()) {
        m_pending = IoError::FileNotOpen;
        return;
    }
    std::vector<unsigned char> buffer(m_recordSize);
    std::size_t got = 0;
    int result = IoError::None;
    while (got < m_recordSize) {
        const ssize_t n = ::read(m_fd.get(), buffer.data() + got, m_recordSize - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result = ioErrorFromErrno(errno, false);
            break;
        }
        if (n == 0) {
            result = IoError::ReadBeyondEnd;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    if (got > 0)
        std::memcpy(record, buffer.data(), got);
    m_pending = result;
}

void RecordFile::write(const void* record)
{
    if (!isOpen())
        throw EInOutError(IoError::FileNotOpen);
    if (m_mode == Mode::Reading)
        throw EInOutError(IoError::FileNotOpenForOutput);
    if (m_mode == Mode::InPlace) {
        m_inPlaceData.append(static_cast<const char*>(record), m_recordSize);
        return;
    }
    if (const int error = writeAll(m_fd.get(), record, m_recordSize); error != 0) {
        discard();
        raiseFromErrno(error, true);
    }
}

void RecordFile::close()
{
    switch (m_mode) {
    case Mode::Closed:
        throw EInOutError(IoError::FileNotOpen);
    case Mode::Reading:
        discard();
        return;
    case Mode::Replacing:
        closeReplacing();
        return;
    case Mode::InPlace:
        closeInPlace();
        return;
    }
}

void RecordFile::closeReplacing()
{
    // Every byte must be on disk before the new file takes the old one's place.
    if (::fsync(m_fd.get()) != 0 || m_fd.close() != 0
        || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        discard();
        raiseFromErrno(error, true);
    }
    m_temporary.clear();
    // Make the rename itself durable; the file is already in place if this fails.
    const std::string folder = ExtractFilePath(m_target);
    const UniqueFd folderFd(
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd)
        ::fsync(folderFd.get());
    discard();
}

void RecordFile::closeInPlace()
{
    // A rewrite in place cannot be undone, so the room for all of it is reserved before the
    // first byte is overwritten: a full disk then leaves the old file whole.
    int error = reserveFileLength(m_fd.get(), static_cast<off_t>(m_inPlaceData.size()));
    if (error == 0)
        error = writeAll(m_fd.get(), m_inPlaceData.data(), m_inPlaceData.size());
    if (error == 0 && ::ftruncate(m_fd.get(), static_cast<off_t>(m_inPlaceData.size())) != 0)
        error = errno;
    if (error == 0 && (::fsync(m_fd.get()) != 0 || m_fd.close() != 0))
        error = errno;
    discard();
    if (error != 0)
        raiseFromErrno(error, true);
}

int RecordFile::takeIoResult()
{
    const int result = m_pending;
    m_pending = IoError::None;
    return result;
}

void RecordFile::discard() noexcept
{
    m_fd.reset();
    if (m_mode == Mode::Replacing && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_mode = Mode::Closed;
    m_target.clear();
    m_temporary.clear();
    m_inPlaceData.clear();
}

} // namespace quelton
