// Temporary files of the atomic saves: made under one name pattern, so that the leftovers of a
// killed save can be told from every other file and removed.
#include "core/SaveTemporaries.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace quelton {

namespace {

constexpr std::string_view Prefix = ".quelton-";
constexpr std::string_view Suffix = ".tmp";
constexpr std::string_view Digits = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t RandomLength = 10;

// How old a temporary file must be before it counts as left behind; a save takes milliseconds.
constexpr std::chrono::seconds LeftoverAge{60};

bool isSaveTemporaryName(std::string_view name)
{
    if (name.size() != Prefix.size() + RandomLength + Suffix.size() || !name.starts_with(Prefix)
        || !name.ends_with(Suffix))
        return false;
    const std::string_view random = name.substr(Prefix.size(), RandomLength);
    return random.find_first_not_of(Digits) == std::string_view::npos;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

} // namespace

UniqueFd openSaveTemporary(const std::string& folder, std::string& name)
{
    std::random_device seed;
    std::mt19937 generator(seed());
    std::uniform_int_distribution<std::size_t> pick(0, Digits.size() - 1);
    constexpr int Attempts = 100;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        std::string candidate = folder + std::string(Prefix);
        for (std::size_t i = 0; i < RandomLength; ++i)
            candidate += Digits[pick(generator)];
        candidate += Suffix;
        UniqueFd fd(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd) {
            name = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

void removeLeftoverSaveTemporaries(const std::string& folder, const std::string& keep)
{
    const std::unique_ptr<DIR, DirCloser> dir(
        ::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir.get());
    const auto oldest = std::chrono::system_clock::now() - LeftoverAge;
    // `keep` was made by openSaveTemporary in this folder: the folder followed by its name.
    const std::string_view kept = std::string_view(keep).substr(std::min(folder.size(), keep.size()));
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!isSaveTemporaryName(name) || name == kept)
            continue;
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        const auto changed = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
        if (changed < oldest)
            ::unlinkat(dirFd, entry->d_name, 0);
    }
}

} // namespace quelton
