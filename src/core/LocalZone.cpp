// Following a change of the system's time zone. The C library reads its zone once and keeps it:
// localtime_r never looks again, and tzset looks again only when TZ is unset (it then compares
// /etc/localtime with what it read) or when TZ's text has changed, so a zone file replaced under
// an unchanged TZ would never be read. This unit notices the change itself and makes the C
// library read the zone anew.
#include "core/LocalZone.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

namespace quelton {

namespace {

// What tells one version of the zone file from another; a missing file is a version too.
struct ZoneFileVersion {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedNs = 0;
    long long changedNs = 0;
    std::optional<std::string> tz; // TZ's own text, so that a change of TZ itself is followed too

    bool operator==(const ZoneFileVersion&) const = default;
};

// The zone file the C library reads for this TZ (the rules glibc applies to TZ's text). A TZ
// that is a rule rather than a file name ("JST-9") names a file that does not exist, whose
// version then never changes.
std::string zoneFileFor(const char* tz)
{
    if (tz == nullptr)
        return "/etc/localtime";
    std::string name(tz);
    if (!name.empty() && name.front() == ':')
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

ZoneFileVersion currentVersion()
{
    const char* tz = std::getenv("TZ");
    ZoneFileVersion version;
    if (tz != nullptr)
        version.tz = tz;
    const std::string file = zoneFileFor(tz);
    struct stat st {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0)
        return version;
    version.exists = true;
    version.device = st.st_dev;
    version.inode = st.st_ino;
    version.size = st.st_size;
    version.modifiedNs = nanoseconds(st.st_mtim);
    version.changedNs = nanoseconds(st.st_ctim);
    return version;
}

// Makes the C library read the zone again. With TZ unset, tzset compares /etc/localtime itself.
// With TZ set, its text is changed and put back, which tzset takes for a new zone each time.
// setenv on a name that exists only swaps one pointer of the environment (glibc keeps every
// value it has set), so a thread reading the environment meanwhile sees one value or the other.
void reloadZone()
{
    const char* tz = std::getenv("TZ");
    if (tz != nullptr) {
        const std::string value(tz);
        ::setenv("TZ", "UTC0", 1);
        ::tzset();
        ::setenv("TZ", value.c_str(), 1);
    }
    ::tzset();
}

} // namespace

void FollowLocalZone()
{
    static std::mutex guard;
    static ZoneFileVersion known;
    static bool read = false;
    ZoneFileVersion now = currentVersion();
    const std::lock_guard<std::mutex> lock(guard);
    if (read && now == known)
        return;
    // The first call reloads as well: something may have read the zone before the file changed.
    reloadZone();
    known = std::move(now);
    read = true;
}

} // namespace quelton
