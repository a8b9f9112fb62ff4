// Reserving room on disk for a file before it is written over, so that a full disk shows before
// a single byte of the old content is lost.
#pragma once

#include <sys/types.h>

namespace quelton {

// Makes sure the disk holds room for the first `length` bytes of the open file `fd`, growing the
// file to that length where it is shorter. 0 on success; otherwise the errno value (ENOSPC on a
// full disk), and the file is left as it was: its length and every byte of it. File systems
// without a native reservation get the C library's equivalent, which writes the missing blocks.
int reserveFileLength(int fd, off_t length);

// The call that reserves the room, in posix_fallocate's form: 0 or an errno value.
using FileSpaceAllocator = int (*)(int fd, off_t offset, off_t length);
// The same with the reserving call given, so that tests can make it fail part way.
int reserveFileLength(int fd, off_t length, FileSpaceAllocator allocate);

} // namespace quelton
