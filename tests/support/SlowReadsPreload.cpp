// A library preloaded into the program under test (LD_PRELOAD, beside libfaketime) that makes
// every read of one file slow, as a network home folder or a disk spinning up makes it:
// read(), pread() and pread64() of a descriptor open on a file whose name (the last part of its
// path) is $QUELTON_SLOW_FILE take $QUELTON_SLOW_READ_MS milliseconds longer, then read as
// usual. Every other call goes straight to the next library's function. The program reads the
// sound file with pread() (libsndfile reads it through the program's virtual I/O), and other
// files with read().
#include "support/DescriptorName.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Set once, while the library loads, before the program has threads; read only from then on.
// Plain data, so that a read made before the constructor runs finds the slowing off.
char g_fileName[NAME_MAX + 1];
long g_delayMs = 0;

__attribute__((constructor)) void readSettings()
{
    const char* name = std::getenv("QUELTON_SLOW_FILE");
    const char* delay = std::getenv("QUELTON_SLOW_READ_MS");
    if (name == nullptr || *name == '\0' || std::strlen(name) > NAME_MAX || delay == nullptr)
        return;
    const long ms = std::strtol(delay, nullptr, 10);
    if (ms <= 0)
        return;
    std::strcpy(g_fileName, name);
    g_delayMs = ms;
}

bool isSlowFile(int fd)
{
    return g_delayMs != 0 && quelton::testing::isOpenOnFileNamed(fd, g_fileName);
}

// Waits out the delay on the monotonic clock, however often a signal interrupts the wait. The
// clock and the wait are asked of the kernel itself: libfaketime, preloaded beside this library,
// stands in front of the C library's clock functions and refuses a wait until a given time.
// The caller's errno is left as it was.
void delayRead(int fd)
{
    const int savedErrno = errno;
    if (isSlowFile(fd)) {
        timespec until{};
        ::syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &until);
        until.tv_sec += g_delayMs / 1000;
        until.tv_nsec += (g_delayMs % 1000) * 1000000L;
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        while (::syscall(SYS_clock_nanosleep, CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0 && errno == EINTR) {
        }
    }
    errno = savedErrno;
}

template <typename Function>
Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t count)
{
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = next<Read>("read");
    delayRead(fd);
    return real(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    using Pread = ssize_t (*)(int, void*, size_t, off_t);
    static const Pread real = next<Pread>("pread");
    delayRead(fd);
    return real(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset)
{
    using Pread = ssize_t (*)(int, void*, size_t, off64_t);
    static const Pread real = next<Pread>("pread64");
    delayRead(fd);
    return real(fd, buffer, count, offset);
}

} // extern "C"
