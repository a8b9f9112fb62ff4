// File name helpers over this platform's directory separator.
#pragma once

#include <string>

namespace quelton {

#ifdef _WIN32
constexpr char PathDelim = '\\';
#else
constexpr char PathDelim = '/';
#endif

// The path up to and including its last separator (or drive colon on Windows); empty when none.
std::string ExtractFilePath(const std::string& fileName);

// The part from the last period on, period included; empty when the last period comes
// before the last separator, or when there is none.
std::string ExtractFileExt(const std::string& fileName);

// True only for an existing regular file (not a folder, pipe or device).
bool FileExists(const std::string& fileName);

// True only for an existing folder.
bool DirectoryExists(const std::string& path);

} // namespace quelton
