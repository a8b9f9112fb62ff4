// Room on disk for a rewrite: a reservation grows a shorter file with zeros and keeps its bytes;
// one that fails, even after the reserving call grew the file part way, leaves the file's length
// and every byte as they were; a length of zero or less reserves nothing.
#include "core/FileSpace.h"
#include "core/UniqueFd.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

namespace quelton {
namespace {

const std::string Content = "Switch off stove\r\n";

// How often the reserving call given to reserveFileLength was called in the current test.
int AllocatorCalls = 0;

// The emulation's way of failing: it has written some of the missing blocks past the end (here
// with bytes that are not zeros, so that any left behind show), then the disk is full.
int GrowsPartWayThenFull(int fd, off_t, off_t length)
{
    ++AllocatorCalls;
    const std::string written(static_cast<std::size_t>(length / 2), 'x');
    if (::pwrite(fd, written.data(), written.size(), static_cast<off_t>(Content.size())) < 0)
        return errno;
    return ENOSPC;
}

int FullAtOnce(int, off_t, off_t)
{
    ++AllocatorCalls;
    return EFBIG;
}

// Interrupted by a signal the first time, full the second.
int InterruptedThenFull(int fd, off_t offset, off_t length)
{
    if (AllocatorCalls > 0)
        return GrowsPartWayThenFull(fd, offset, length);
    ++AllocatorCalls;
    return EINTR;
}

class FileSpace : public ::testing::Test {
protected:
    void SetUp() override { OpenFreshFile(); }

    // The file with its content, open for the reservation, and no call counted yet.
    void OpenFreshFile()
    {
        AllocatorCalls = 0;
        testing::writeBytes(Path, Content);
        File = UniqueFd(::open(Path.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(File.isValid());
    }

    testing::TemporaryFolder Folder;
    const std::filesystem::path Path = Folder / "alarm.ini";
    UniqueFd File;
};

TEST_F(FileSpace, AFailedReservationLeavesTheFileAsItWas)
{
    const struct {
        const char* name;
        FileSpaceAllocator allocate;
        int error;
        int calls;
    } cases[] = {
        {"grown part way, then full", GrowsPartWayThenFull, ENOSPC, 1},
        {"refused at once", FullAtOnce, EFBIG, 1},
        {"interrupted, then grown part way and full", InterruptedThenFull, ENOSPC, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenFreshFile();

        EXPECT_EQ(reserveFileLength(File.get(), 4096, c.allocate), c.error);

        EXPECT_EQ(AllocatorCalls, c.calls);
        EXPECT_EQ(std::filesystem::file_size(Path), Content.size());
        EXPECT_EQ(testing::readBytes(Path), Content);
    }
}

TEST_F(FileSpace, ALengthOfZeroOrLessReservesNothing)
{
    for (const off_t length : {off_t{0}, off_t{-1}}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(reserveFileLength(File.get(), length, GrowsPartWayThenFull), 0);
        EXPECT_EQ(AllocatorCalls, 0) << "nothing is asked of the disk";
        EXPECT_EQ(reserveFileLength(File.get(), length), 0);
        EXPECT_EQ(testing::readBytes(Path), Content);
    }
}

// The real reservation: a shorter file grows to the length with zeros after its bytes; a longer
// one keeps its length.
TEST_F(FileSpace, GrowsAShorterFileWithZerosAndNeverShortensOne)
{
    ASSERT_EQ(reserveFileLength(File.get(), 64), 0);
    EXPECT_EQ(testing::readBytes(Path), Content + std::string(64 - Content.size(), '\0'));

    ASSERT_EQ(reserveFileLength(File.get(), 4), 0);
    EXPECT_EQ(std::filesystem::file_size(Path), 64u);
}

} // namespace
} // namespace quelton
