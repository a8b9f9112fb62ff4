// The heap's settings and trimming, through glibc's malloc where the program runs on it.
#include "platform/base/ProcessMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quelton {

void useOneHeapForAllThreads() noexcept
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void returnFreedMemory() noexcept
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace quelton
