// Which file a descriptor is open on, by name, for the stand-ins of read() that slow or fail one
// file's reads. No allocation, so that it can run inside any read of the process.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

namespace quelton::testing {

// Whether the descriptor is open on a file whose name (the last part of its path) is `fileName`.
inline bool isOpenOnFileNamed(int fd, const char* fileName)
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[PATH_MAX];
    const ssize_t length = ::readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    path[length] = '\0';
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash != nullptr ? slash + 1 : path, fileName) == 0;
}

} // namespace quelton::testing
