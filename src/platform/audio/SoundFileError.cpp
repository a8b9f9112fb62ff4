// Composes the sound file's error texts.
#include "platform/audio/SoundFileError.h"

namespace quelton {

std::string soundFileErrorText(const std::string& path, const std::string& reason)
{
    std::string trimmed = reason;
    // A reason such as "System error. \n" loses its closing characters one by one, in whatever
    // order they stand; one made only of them ends up empty.
    while (!trimmed.empty() && (trimmed.back() == '.' || trimmed.back() == ' ' || trimmed.back() == '\n'))
        trimmed.pop_back();
    if (trimmed.empty())
        trimmed = "Unknown error code";
    return "Cannot play the sound file " + path + ": " + trimmed;
}

} // namespace quelton
