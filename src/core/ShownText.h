// Texts from the program's files as a window shows them: cut to a length a person can read, so
// that a damaged or giant line never has to be laid out whole. The stored text stays as it is.
#pragma once

#include <cstddef>
#include <string>

namespace quelton {

// How many characters of a text from the files a message or label shows.
constexpr std::size_t ShownTextLimit = 300;

// The first `count` characters of a UTF-8 text, whole characters only. A character is a lead
// byte with at most three continuation bytes after it; a stray continuation byte counts as one
// character of its own, so that no run of bad bytes passes as a short text.
std::string leadingCharacters(const std::string& text, std::size_t count);

// The text as shown: unchanged up to `limit` characters, else its first `limit` characters
// followed by "...".
std::string shownText(const std::string& text, std::size_t limit = ShownTextLimit);

} // namespace quelton
