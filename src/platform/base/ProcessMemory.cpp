// The heap's settings and trimming, through glibc's malloc where the program runs on it.
#include "platform/base/ProcessMemory.h"

// Any header of the C library tells whether it is glibc.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quelton {

void configureHeap() noexcept
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    // Setting the threshold also keeps the C library from raising it as large blocks are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void returnFreedMemory() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quelton
