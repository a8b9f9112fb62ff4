// The heap's settings, checked against what glibc's malloc reports: a large block freed does not
// turn the next large blocks into heap memory, which a trim could hand back only once nothing
// on the heap's far side holds it.
#include "platform/base/ProcessMemory.h"
#include "support/Sanitizers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quelton {
namespace {

#if defined(__GLIBC__)

// Where the blocks are put, so that the compiler cannot leave out their allocation.
void* volatile Kept = nullptr;

TEST(ProcessMemory, LargeBlocksComeFromTheSystemEvenAfterALargerOneWasFreed)
{
    if (testing::UnderAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer's allocator stands in for the C library's heap";
    configureHeap();
    // Freed, a mapped block of a megabyte would raise the C library's own threshold to its size.
    void* large = std::malloc(1024 * 1024);
    ASSERT_NE(large, nullptr);
    std::memset(large, 1, 1024 * 1024);
    Kept = large;
    std::free(Kept);

    const auto mappedBefore = mallinfo2().hblks;
    void* next = std::malloc(512 * 1024);
    ASSERT_NE(next, nullptr);
    Kept = next;
    EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1) << "the next large block came from the heap";
    std::free(Kept);
}

#endif

} // namespace
} // namespace quelton
