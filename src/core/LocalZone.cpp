// Following a change of the system's time zone. The C library reads its zone once and keeps it:
// localtime_r never looks again, and tzset looks again only when TZ is unset (it then compares
// /etc/localtime with what it read) or when TZ's text has changed, so a zone file replaced under
// an unchanged TZ would never be read. This unit notices the change itself and makes the C
// library read the zone anew.
//
// The clock must never wait on the zone file. tzset opens the file it is given with a plain
// blocking open, and would wait for ever on a FIFO put in the zone file's place (or on a device
// that never answers); checking the file first and then letting tzset open it by name leaves
// the file free to change in between. So the C library is never given the zone file's name:
// the file is opened here without blocking, checked to be a regular file, and TZ then names the
// open descriptor (/proc/self/fd/N), which tzset can only reopen as that same regular file. The
// descriptor stays open, so any later tzset, ours or a library's, finds the same zone.
#include "core/LocalZone.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quelton {

namespace {

// What tells one version of the zone file from another; a missing file is a version too.
struct ZoneFileVersion {
    int missing = 0; // why the file could not be looked at (errno), 0 when it could
    mode_t type = 0;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;
    std::optional<std::string> tz; // the TZ the program asked for, so that a change of it is followed too

    bool operator==(const ZoneFileVersion&) const = default;
};

// An open descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
};

// The zone file the C library reads for this TZ (the rules glibc applies to TZ's text): an empty
// TZ means UTC's file, a leading ':' is dropped, a relative name is looked up under TZDIR. An
// empty result names no file (TZ was ":"). A TZ that is a rule rather than a file name ("JST-9")
// names a file that does not exist.
std::string zoneFileFor(const std::optional<std::string>& tz)
{
    if (!tz)
        return "/etc/localtime";
    std::string name = tz->empty() ? std::string("Universal") : *tz;
    if (name.front() == ':')
        name.erase(0, 1);
    if (name.empty() || name.front() == '/')
        return name;
    const char* folder = std::getenv("TZDIR");
    return std::string(folder && *folder ? folder : "/usr/share/zoneinfo") + "/" + name;
}

long long nanoseconds(const timespec& at)
{
    return static_cast<long long>(at.tv_sec) * 1000000000LL + at.tv_nsec;
}

ZoneFileVersion versionOf(const std::string& file, const std::optional<std::string>& tz)
{
    ZoneFileVersion version;
    version.tz = tz;
    struct stat st {};
    if (file.empty()) {
        version.missing = ENOENT;
        return version;
    }
    if (::stat(file.c_str(), &st) != 0) {
        version.missing = errno;
        return version;
    }
    version.type = st.st_mode & S_IFMT;
    version.device = st.st_dev;
    version.inode = st.st_ino;
    version.size = st.st_size;
    version.modifiedNs = nanoseconds(st.st_mtim);
    version.changedNs = nanoseconds(st.st_ctim);
    return version;
}

// The zone the C library reads when the zone file cannot be used and no zone was read before:
// UTC, as the C library itself falls back to for a zone file it cannot read.
constexpr const char* FallbackZone = "UTC0";

std::string descriptorPath(const Descriptor& fd)
{
    return "/proc/self/fd/" + std::to_string(fd.get());
}

class ZoneFollower {
public:
    void follow()
    {
        const std::optional<std::string> asked = askedZone();
        const std::string file = zoneFileFor(asked);
        ZoneFileVersion now = versionOf(file, asked);
        if (m_read && now == m_known)
            return;
        // The first call reloads as well: something may have read the zone before the file changed.
        load(file, asked, now);
        m_known = std::move(now);
        m_read = true;
    }

private:
    // The TZ the program asked for: what TZ holds, unless it holds the zone put there here, which
    // stands for the TZ it replaced.
    std::optional<std::string> askedZone()
    {
        const char* tz = std::getenv("TZ");
        if (!(tz != nullptr && m_inUse && *m_inUse == tz))
            m_asked = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
        return m_asked;
    }

    void load(const std::string& file, const std::optional<std::string>& asked, const ZoneFileVersion& version)
    {
        if (version.missing == ENOENT || version.missing == ENOTDIR) {
            loadWithoutFile(file, asked);
            return;
        }
        if (version.missing != 0) {
            refuse(file, std::string("cannot be read: ") + std::strerror(version.missing));
            return;
        }
        if (version.type != S_IFREG) {
            refuse(file, "is not a regular file");
            return;
        }
        // Opened without blocking and looked at again through the descriptor: the file may have
        // been swapped since the look above.
        Descriptor opened(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!opened.valid()) {
            refuse(file, std::string("cannot be read: ") + std::strerror(errno));
            return;
        }
        struct stat st {};
        if (::fstat(opened.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            refuse(file, "is not a regular file");
            return;
        }
        // The zone file in use keeps one descriptor number for the life of the program.
        if (!m_zoneFile.valid())
            m_zoneFile = std::move(opened);
        else if (::dup3(opened.get(), m_zoneFile.get(), O_CLOEXEC) < 0) {
            refuse(file, std::string("cannot be read: ") + std::strerror(errno));
            return;
        }
        // Without /proc (a bare chroot) the descriptor has no name: the file's own name is then
        // the one way to the zone, checked as it is.
        const std::string path = descriptorPath(m_zoneFile);
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || named.st_ino != st.st_ino || named.st_dev != st.st_dev) {
            give(file);
            return;
        }
        give(path);
    }

    // No zone file: a rule such as "JST-9" is the C library's to read, and a missing zone file
    // means UTC to it. A file name is not handed on, so that a FIFO made under it since cannot
    // hold the C library.
    void loadWithoutFile(const std::string& file, const std::optional<std::string>& asked)
    {
        const bool mayBeRule = asked && !asked->empty() && asked->front() != ':' && asked->front() != '/';
        give(file.empty() || mayBeRule ? *asked : std::string(FallbackZone));
    }

    // Keeps the zone in use and says why, once for each version of the zone file refused. A TZ
    // the program has just set to this file is put back to the zone in use, so that no later
    // tzset opens the file.
    void refuse(const std::string& file, const std::string& reason)
    {
        std::fprintf(stderr, "quelton: the time zone file %s %s; the clock keeps the time zone it has\n",
                     file.c_str(), reason.c_str());
        const std::string keep = m_inUse.value_or(FallbackZone);
        const char* tz = std::getenv("TZ");
        if (tz == nullptr || keep != tz)
            give(keep);
    }

    // Makes the C library read `zone` now. TZ is first set to a rule, so that tzset forgets the
    // file it read last (it skips a file of the same identity and time, even one rewritten) and
    // takes `zone` for a new one. setenv on a name that exists only swaps one pointer of the
    // environment (glibc keeps every value it has set), so a thread reading the environment
    // meanwhile sees one value or another.
    void give(const std::string& zone)
    {
        ::setenv("TZ", FallbackZone, 1);
        ::tzset();
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
        m_inUse = zone;
    }

    ZoneFileVersion m_known;
    bool m_read = false;
    // The TZ the program asked for, and the zone put in TZ in its place.
    std::optional<std::string> m_asked;
    std::optional<std::string> m_inUse;
    // The zone file in use, which TZ names by its descriptor. A new zone file takes the same
    // number (dup3), so that TZ's text stays the same for the whole run: code that keeps TZ and
    // puts it back later still names the zone file in use, not whatever took a number since.
    Descriptor m_zoneFile;
};

} // namespace

void FollowLocalZone()
{
    static std::mutex guard;
    static ZoneFollower follower;
    const std::lock_guard<std::mutex> lock(guard);
    follower.follow();
}

} // namespace quelton
