// Reading a desktop entry as a desktop's launcher does: the command its Exec line starts.
#pragma once

#include <string>
#include <vector>

namespace quelton::testing {

// The arguments of the Exec key of the entry's [Desktop Entry] group, the program first: the
// key file's string escapes undone, then split at blanks outside double quotes (inside them a
// backslash escapes ", `, $ and itself), "%%" read as "%" and the field codes (%f, %U ...)
// dropped, as a launcher that passes no files does. Empty when the entry has no Exec line.
std::vector<std::string> ExecArguments(const std::string& entryText);

} // namespace quelton::testing
