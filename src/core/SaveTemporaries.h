// The temporary files a save writes beside the file it replaces: their one name pattern, making
// one, and clearing away those that a save killed midway left behind.
#pragma once

#include "core/UniqueFd.h"

#include <string>

namespace quelton {

// Opens a new, exclusive file named ".quelton-XXXXXXXXXX.tmp" in `folder` (which ends in its
// separator, or is empty for the current folder); the kernel applies the umask to 0666 as for
// any newly created file. Sets `name` on success; on failure errno tells why.
UniqueFd openSaveTemporary(const std::string& folder, std::string& name);

// Removes from `folder` the regular files of that name pattern whose last change is more than
// a minute old, apart from `keep`: what a save that never finished left. A younger one may
// belong to a save under way. Names of any other pattern, and links, stay. Best effort: a file
// that cannot be removed is left.
void removeLeftoverSaveTemporaries(const std::string& folder, const std::string& keep);

} // namespace quelton
