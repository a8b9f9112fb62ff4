// File name helpers: folder and extension of a path, and existence tests.
#include "core/Paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace quelton {

std::string ExtractFilePath(const std::string& fileName)
{
    const std::size_t last = fileName.rfind(PathDelim);
    return last == std::string::npos ? std::string() : fileName.substr(0, last + 1);
}

std::string ExtractFileExt(const std::string& fileName)
{
    constexpr char SeparatorOrPeriod[] = {PathDelim, '.', '\0'};
    const std::size_t last = fileName.find_last_of(SeparatorOrPeriod);
    if (last == std::string::npos || fileName[last] != '.')
        return std::string();
    return fileName.substr(last);
}

bool FileExists(const std::string& fileName)
{
    // Asked of the name as it is: a path object would copy a name read from a file twice over,
    // however long it is. Only regular files: a pipe or a device in the program's folder would
    // block or never end when read.
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace quelton
