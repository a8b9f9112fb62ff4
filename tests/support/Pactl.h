// pactl against the test's own sound server, run through ChildProcess (fork and exec) rather than
// QProcess, so that ThreadSanitizer runs of the real-sound suites stay free of QProcess's false
// reports.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quelton::testing {

// Runs pactl with these arguments; its output without the line's end, or nothing when it fails
// or does not finish within five seconds.
std::optional<std::string> pactl(std::vector<std::string> arguments);

} // namespace quelton::testing
