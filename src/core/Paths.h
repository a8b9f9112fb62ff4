// File name helpers. The core's file I/O is POSIX only (file descriptors, '/' as the one folder
// separator, permissions and links as POSIX has them); the program builds for no other system.
#pragma once

#include <string>

namespace quelton {

constexpr char PathDelim = '/';

// The path up to and including its last separator; empty when none.
std::string ExtractFilePath(const std::string& fileName);

// The part from the last period on, period included; empty when the last period comes
// before the last separator, or when there is none.
std::string ExtractFileExt(const std::string& fileName);

// True only for an existing regular file (not a folder, pipe or device).
bool FileExists(const std::string& fileName);

// True only for an existing folder.
bool DirectoryExists(const std::string& path);

} // namespace quelton
