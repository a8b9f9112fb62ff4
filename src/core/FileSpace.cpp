// Room on disk for an in-place rewrite.
#include "core/FileSpace.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quelton {

int reserveFileLength(int fd, off_t length)
{
    return reserveFileLength(fd, length, ::posix_fallocate);
}

int reserveFileLength(int fd, off_t length, FileSpaceAllocator allocate)
{
    if (length <= 0)
        return 0;
    struct stat before {};
    if (::fstat(fd, &before) != 0)
        return errno;
    int error = 0;
    do {
        error = allocate(fd, 0, length);
    } while (error == EINTR);
    // A reservation that failed part way may have grown the file (with zeros, or blocks the
    // emulation wrote): cut it back, so that it reads as before.
    if (error != 0) {
        [[maybe_unused]] const int restored = ::ftruncate(fd, before.st_size);
    }
    return error;
}

} // namespace quelton
