// Fixed-size record I/O over POSIX file descriptors. Replacing a file goes through a temporary
// file beside it, so a failed save never leaves a truncated or empty file behind.
#include "core/RecordFile.h"

#include "core/Errors.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quelton {

namespace {

// Codes of the run-time library for misuse of a file variable.
constexpr int FileNotOpen = 103;
constexpr int FileNotOpenForOutput = 105;

// Enough for any sane chain of links; longer chains are loops.
constexpr int MaxSymlinkDepth = 40;

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash + 1);
}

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
        current = (!link.empty() && link.front() == '/') ? link : folderOf(current) + link;
    }
    return current;
}

// Opens a new, exclusive file in `folder`; the kernel applies the umask to 0666 as for any
// newly created file (mkstemp would give 0600).
int openTemporary(const std::string& folder, std::string& name)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device seed;
    std::mt19937 generator(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(digits) - 2);
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::string candidate = folder + ".quelton-";
        for (int i = 0; i < 10; ++i)
            candidate += digits[pick(generator)];
        candidate += ".tmp";
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            name = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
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
    return m_fd >= 0;
}

void RecordFile::openForReading(const std::string& fileName)
{
    discard();
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        raiseFromErrno(errno, false);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        raiseFromErrno(error, false);
    }
    m_fd = fd;
    m_writing = false;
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
        // A file without write permission is read-only for everyone, root included.
        if (S_ISDIR(existing.st_mode) || (existing.st_mode & 0222) == 0)
            throw EInOutError(IoError::AccessDenied);
        if (::access(target.c_str(), W_OK) != 0)
            raiseFromErrno(errno, true);
    } else if (errno != ENOENT) {
        raiseFromErrno(errno, true);
    }

    std::string temporary;
    const int fd = openTemporary(folderOf(target), temporary);
    if (fd < 0)
        raiseFromErrno(errno, true);
    if (replacing) {
        // Best effort: only a privileged process may hand the file back to its owner, and
        // keeping our own ownership is what an ordinary rewrite gives as well.
        [[maybe_unused]] const int owned = ::fchown(fd, existing.st_uid, existing.st_gid);
        if (::fchmod(fd, existing.st_mode & 07777) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            raiseFromErrno(error, true);
        }
    }
    m_fd = fd;
    m_writing = true;
    m_pending = IoError::None;
    m_target = target;
    m_temporary = std::move(temporary);
}

void RecordFile::read(void* record)
{
    if (!isOpen()) {
        m_pending = FileNotOpen;
        return;
    }
    std::vector<unsigned char> buffer(m_recordSize);
    std::size_t got = 0;
    int result = IoError::None;
    while (got < m_recordSize) {
        const ssize_t n = ::read(m_fd, buffer.data() + got, m_recordSize - got);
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
        throw EInOutError(FileNotOpen);
    if (!m_writing)
        throw EInOutError(FileNotOpenForOutput);
    const auto* bytes = static_cast<const unsigned char*>(record);
    std::size_t written = 0;
    while (written < m_recordSize) {
        const ssize_t n = ::write(m_fd, bytes + written, m_recordSize - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            discard();
            raiseFromErrno(error, true);
        }
        written += static_cast<std::size_t>(n);
    }
}

void RecordFile::close()
{
    if (!isOpen())
        throw EInOutError(FileNotOpen);
    if (!m_writing) {
        ::close(m_fd);
        m_fd = -1;
        m_target.clear();
        return;
    }
    // Every byte must be on disk before the new file takes the old one's place.
    if (::fsync(m_fd) != 0) {
        const int error = errno;
        discard();
        raiseFromErrno(error, true);
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 || ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        const int error = errno;
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
        m_target.clear();
        m_writing = false;
        raiseFromErrno(error, true);
    }
    // Make the rename itself durable; the file is already in place if this fails.
    const std::string folder = folderOf(m_target);
    const int dirFd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    m_temporary.clear();
    m_target.clear();
    m_writing = false;
}

int RecordFile::takeIoResult()
{
    const int result = m_pending;
    m_pending = IoError::None;
    return result;
}

void RecordFile::discard() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_writing && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_writing = false;
    m_temporary.clear();
    m_target.clear();
}

} // namespace quelton
