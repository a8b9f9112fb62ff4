// The read() and pread() that shape one file's reads and hand every other read to the C library.
#include "support/ReadShaping.h"

#include "support/DescriptorName.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>

namespace quelton::testing {

namespace {

struct Shape {
    std::string fileName;
    std::chrono::milliseconds delay{0};
    // Negative never fails a read; 0 fails the first one.
    long readsBeforeFailing = -1;
};

// While this is false, a read touches neither the mutex nor g_shape.
std::atomic<bool> g_active{false};
std::atomic<long> g_reads{0};
std::mutex g_mutex;
Shape g_shape;

// Whether the descriptor is open on the shaped file; its shape if so.
bool shapedFile(int fd, Shape& shape)
{
    // The lock covers the name check because the pointer passed points into g_shape. The check
    // must not call read() itself: that would come back here and lock the mutex twice.
    std::lock_guard lock(g_mutex);
    if (!isOpenOnFileNamed(fd, g_shape.fileName.c_str()))
        return false;
    shape = g_shape;
    return true;
}

// False when the read is to fail.
bool shapeRead(int fd)
{
    Shape shape;
    if (!g_active.load() || !shapedFile(fd, shape))
        return true;
    // Each read takes its own number before the wait, which is outside the lock, so threads wait
    // side by side. With readsBeforeFailing at 2, reads 1 and 2 go through and read 3 fails, after
    // the same delay.
    const long count = ++g_reads;
    std::this_thread::sleep_for(shape.delay);
    if (shape.readsBeforeFailing >= 0 && count > shape.readsBeforeFailing) {
        errno = EIO;
        return false;
    }
    return true;
}

template <typename Function>
Function next(const char* name)
{
    // RTLD_NEXT searches past this executable; finding its own function would recurse without end.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

ReadShaping::ReadShaping(std::string fileName, std::chrono::milliseconds delay, long readsBeforeFailing)
{
    {
        std::lock_guard lock(g_mutex);
        g_shape = Shape{std::move(fileName), delay, readsBeforeFailing};
    }
    g_reads = 0;
    // Switched on last, so a read that sees true finds the new shape and a count started from
    // zero.
    g_active = true;
}

ReadShaping::~ReadShaping()
{
    // The count stays, so reads() still answers until the next ReadShaping resets it.
    g_active = false;
}

long ReadShaping::reads()
{
    return g_reads.load();
}

} // namespace quelton::testing

extern "C" {

ssize_t read(int fd, void* buffer, size_t count)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = quelton::testing::next<Read>("read");
    if (!quelton::testing::shapeRead(fd))
        return -1;
    return real(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    static const Pread real = quelton::testing::next<Pread>("pread");
    if (!quelton::testing::shapeRead(fd))
        return -1;
    return real(fd, buffer, count, offset);
}

// Callers bound to this name do not pass through pread(), so it needs its own front.
ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    using Pread = ssize_t (*)(int, void*, size_t, off64_t);
    static const Pread real = quelton::testing::next<Pread>("pread64");
    if (!quelton::testing::shapeRead(fd))
        return -1;
    return real(fd, buffer, count, offset);
}

} // extern "C"
