// Files for tests: a private temporary folder, whole-file reads and writes, and the steps a forked
// child takes to make file operations fail for real: running without root's rights so that
// permissions apply, or with a file size limit so that a write cannot complete.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace quelton::testing {

// A fresh folder under the system's temporary folder, only the owner's (as mkdtemp makes it),
// removed with everything in it when the object goes.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "quelton")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "cannot make a folder " + pattern);
        m_path = pattern;
    }

    ~TemporaryFolder()
    {
        // A test may have made folders read-only, which would stop their entries' removal.
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::recursive_directory_iterator entry(m_path, ignored);
        for (; !ignored && entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored)) {
            std::error_code statusError;
            const auto type = entry->symlink_status(statusError).type();
            if (statusError || type == std::filesystem::file_type::symlink)
                continue; // a link's mode is the target's, which may lie outside the folder
            const auto restore = type == std::filesystem::file_type::directory
                ? std::filesystem::perms::owner_all
                : std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
            std::error_code permissionError;
            std::filesystem::permissions(entry->path(), restore, std::filesystem::perm_options::add,
                                         permissionError);
        }
        std::filesystem::remove_all(m_path, ignored);
    }

    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The folder, without a trailing separator.
    const std::filesystem::path& path() const { return m_path; }
    // The folder with its trailing separator, as the program composes its file names.
    std::string withSeparator() const { return m_path.string() + '/'; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// The whole file as bytes; empty when it cannot be read.
inline std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Creates or replaces the file with exactly these bytes.
inline void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// Makes `folder` with one file in it that everyone may write, then takes every write permission
// off the folder: no file can be created, removed or renamed there (root aside), while the file
// itself may still be rewritten. Returns the file's path.
inline std::filesystem::path writableFileInLockedFolder(const std::filesystem::path& folder,
                                                        const std::string& name,
                                                        const std::string& bytes)
{
    std::filesystem::create_directory(folder);
    const auto file = folder / name;
    writeBytes(file, bytes);
    std::filesystem::permissions(file, std::filesystem::perms(0666));
    std::filesystem::permissions(folder, std::filesystem::perms(0555));
    return file;
}

// The names in the folder, sorted.
inline std::vector<std::string> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A name that leads to something other than a regular file: a link to a pipe, to a folder, or
// (where the test may make one) to a character device like /dev/null, all inside the test's
// folder so that a save that wrongly replaces one harms nothing outside it.
struct LinkToNonRegularFile {
    std::string kind;
    std::filesystem::path target;
    std::filesystem::file_type type;
};

// Makes each such target in `folder` (named "<kind>") and returns them; the caller links to them.
inline std::vector<LinkToNonRegularFile> nonRegularTargets(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::vector<LinkToNonRegularFile> targets;
    if (::mkfifo((folder / "pipe").c_str(), 0666) == 0)
        targets.push_back({"pipe", folder / "pipe", fs::file_type::fifo});
    fs::create_directory(folder / "folder");
    targets.push_back({"folder", folder / "folder", fs::file_type::directory});
    if (::mknod((folder / "device").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
        targets.push_back({"device", folder / "device", fs::file_type::character});
    return targets;
}

// Sets the file's (or link's own) last change that many seconds into the past.
inline void ageBy(const std::filesystem::path& file, int seconds)
{
    timespec times[2] = {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, file.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot age " + file.string());
}

// In a forked child: root ignores file permissions, so become "nobody" (with no other groups).
inline void dropPrivilegesIfRoot()
{
    if (::geteuid() != 0)
        return;
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
        std::fputs("cannot drop privileges\n", stderr);
        std::_Exit(3);
    }
}

// Ends a forked child: status 0 when ok, otherwise 1 with the detail on its error output.
[[noreturn]] inline void finishChild(bool ok, const std::string& detail)
{
    if (!ok)
        std::fputs((detail + "\n").c_str(), stderr);
    std::_Exit(ok ? 0 : 1);
}

// In a forked child: writes beyond `bytes` into any file fail (EFBIG) instead of ending the
// process with SIGXFSZ.
inline void limitFileSize(rlim_t bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        finishChild(false, "cannot limit the file size");
}

} // namespace quelton::testing
