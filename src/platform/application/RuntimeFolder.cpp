// Finding the user's own runtime folder, and addresses of sockets in it.
#include "platform/application/RuntimeFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quelton {

namespace {

// Names after the first that another user may have taken before this user's first start.
constexpr int SpareNames = 9;

// Why the open folder may not be used; empty when it is the user's alone.
std::string whyNotOwn(int fd, const std::string& path)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return path + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode))
        return path + " is not a folder";
    if (st.st_uid != ::geteuid())
        return path + " belongs to another user";
    if ((st.st_mode & 077) != 0)
        return path + " is open to other users";
    return {};
}

// The folder at `path`, open, when it is the user's own; otherwise `why` says what it is.
UniqueFd openOwnFolder(const std::string& path, bool followLink, std::string& why)
{
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW);
    UniqueFd fd(::open(path.c_str(), flags));
    if (!fd) {
        why = path + (errno == ELOOP || errno == ENOTDIR ? std::string(" is not a folder")
                                                         : ": " + std::string(std::strerror(errno)));
        return {};
    }
    why = whyNotOwn(fd.get(), path);
    return why.empty() ? std::move(fd) : UniqueFd();
}

void addProblem(std::string& problems, const std::string& problem)
{
    problems += (problems.empty() ? "" : "; ") + problem;
}

} // namespace

RuntimeFolder RuntimeFolder::find()
{
    const char* temporary = std::getenv("TMPDIR");
    return find(std::getenv("XDG_RUNTIME_DIR"), temporary && *temporary ? temporary : "/tmp");
}

RuntimeFolder RuntimeFolder::find(const char* runtimeDir, const std::string& temporaryFolder)
{
    RuntimeFolder folder;
    std::string why;
    if (runtimeDir && *runtimeDir) {
        // The session made it; a link to it is the session's own doing.
        folder.m_fd = openOwnFolder(runtimeDir, true, why);
        if (folder.m_fd) {
            folder.m_path = runtimeDir;
            return folder;
        }
        addProblem(folder.m_problem, "the runtime folder " + why);
    }
    // In the temporary folder anyone may make names: a link or someone else's folder is never
    // taken for the user's.
    const std::string base = temporaryFolder + (temporaryFolder.ends_with('/') ? "" : "/")
                             + "quelton-" + std::to_string(::geteuid());
    const auto nameOf = [&base](int spare) {
        return spare == 0 ? base : base + "." + std::to_string(spare);
    };
    // A folder of the user's own that is there already comes first, so that a later start finds
    // the folder of a clock that had to pass a name over, even if that name has since gone.
    for (int spare = 0; spare <= SpareNames; ++spare) {
        if (UniqueFd fd = openOwnFolder(nameOf(spare), false, why)) {
            folder.m_fd = std::move(fd);
            folder.m_path = nameOf(spare);
            return folder;
        }
    }
    for (int spare = 0; spare <= SpareNames; ++spare) {
        const std::string path = nameOf(spare);
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            addProblem(folder.m_problem, "cannot make " + path + ": " + std::strerror(errno));
            return folder;
        }
        folder.m_fd = openOwnFolder(path, false, why);
        if (folder.m_fd) {
            folder.m_path = path;
            return folder;
        }
        addProblem(folder.m_problem, why);
    }
    return folder;
}

std::optional<sockaddr_un> RuntimeFolder::socketAddress(const std::string& name) const
{
    if (!isValid() || name.empty())
        return std::nullopt;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string path = m_path + "/" + name;
    if (path.size() >= sizeof(address.sun_path))
        path = "/proc/self/fd/" + std::to_string(m_fd.get()) + "/" + name;
    if (path.size() >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

} // namespace quelton
