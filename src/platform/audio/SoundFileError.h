// The text of every error about the alarm's sound file as the user reads it: it names the file,
// and it never ends in a full stop of its own, since the default report adds one.
#pragma once

#include <string>

namespace quelton {

// "Cannot play the sound file <path>: <reason>", with the reason's own closing full stops and
// spaces left out (libsndfile ends its texts in one).
std::string soundFileErrorText(const std::string& path, const std::string& reason);

} // namespace quelton
