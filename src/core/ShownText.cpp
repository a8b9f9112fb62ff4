// Cutting texts from the files to the length the program shows.
#include "core/ShownText.h"

namespace quelton {

namespace {

constexpr std::size_t MaxContinuationBytes = 3;

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The length in bytes of the first `count` characters, or the whole length when there are
// fewer.
std::size_t byteLengthOf(const std::string& text, std::size_t count)
{
    std::size_t at = 0;
    for (std::size_t character = 0; character < count && at < text.size(); ++character) {
        const bool lead = !isContinuationByte(text[at]);
        ++at;
        if (!lead)
            continue;
        for (std::size_t n = 0; n < MaxContinuationBytes && at < text.size(); ++n) {
            if (!isContinuationByte(text[at]))
                break;
            ++at;
        }
    }
    return at;
}

} // namespace

std::string leadingCharacters(const std::string& text, std::size_t count)
{
    return text.substr(0, byteLengthOf(text, count));
}

std::string shownText(const std::string& text, std::size_t limit)
{
    const std::size_t length = byteLengthOf(text, limit);
    if (length == text.size())
        return text;
    return text.substr(0, length) + "...";
}

} // namespace quelton
