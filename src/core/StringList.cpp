// The string list behind "alarm.ini" and the help pages: line splitting, and whole-file load
// and atomic save with the list's own error texts.
#include "core/StringList.h"

#include "core/Errors.h"
#include "core/RecordFile.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <utility>

namespace quelton {

namespace {

// Holds a text as a vector of lines and converts between the two forms. Loading gathers the whole
// file as bytes and passes it to setText, which cuts it into lines; saving joins the lines through
// text() and hands the result to a RecordFile as one single record. Loading touches the lines only
// in its last step, so a failed read leaves them as they were.
const char* const IndexOutOfBounds = "List index out of bounds";

// unique_ptr calls the deleter only for a non-null pointer, so a failed fopen needs no check here.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

} // namespace

StringList::StringList(std::initializer_list<std::string> lines)
    : m_lines(lines)
{
}

const std::string& StringList::strings(int index) const
{
    // The negative test must come before the cast below: -1 as size_t would be a huge index, and
    // operator[] does not check it.
    if (index < 0 || index >= count())
        throw EStringListError(IndexOutOfBounds);
    return m_lines[static_cast<std::size_t>(index)];
}

void StringList::put(int index, const std::string& text)
{
    if (index < 0 || index >= count())
        throw EStringListError(IndexOutOfBounds);
    m_lines[static_cast<std::size_t>(index)] = text;
}

void StringList::add(const std::string& text)
{
    m_lines.push_back(text);
}

void StringList::clear()
{
    m_lines.clear();
}

void StringList::extendTo(int lineCount)
{
    if (lineCount > count())
        m_lines.resize(static_cast<std::size_t>(lineCount));
}

void StringList::setText(const std::string& text)
{
    std::string_view rest(text);
    if (const auto nul = rest.find('\0'); nul != std::string_view::npos)
        rest = rest.substr(0, nul);

    // Built aside and moved in at the end, because text may be one of this list's own lines, which
    // rest still views during the loop.
    std::vector<std::string> lines;
    while (!rest.empty()) {
        const auto end = rest.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            lines.emplace_back(rest);
            break;
        }
        lines.emplace_back(rest.substr(0, end));
        // "A\r\nB" has end = 1 and drops three bytes, leaving "B"; "A\n\rB" gives "A", an empty
        // line and "B".
        const bool crLf = rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n';
        rest.remove_prefix(end + (crLf ? 2 : 1));
    }
    m_lines = std::move(lines);
}

std::string StringList::text() const
{
    std::string result;
    for (const auto& line : m_lines) {
        result += line;
        result += "\r\n";
    }
    return result;
}

std::string StringList::asOneLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte != '\r' && byte != '\n') {
            line += byte;
            continue;
        }
        line += ' ';
        if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            ++at;
    }
    return line;
}

void StringList::loadFromFile(const std::string& fileName)
{
    FilePtr file(std::fopen(fileName.c_str(), "rb"));
    struct stat st {};
    // On Linux fopen can open a directory for reading, hence the S_ISDIR test.
    if (!file || ::fstat(::fileno(file.get()), &st) != 0 || S_ISDIR(st.st_mode))
        throw EFOpenError("Cannot open file " + fileName);

    std::string content;
    // Read at the size the file has, so that a large file is not copied over and over as the
    // text grows.
    if (st.st_size > 0)
        content.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        content.append(buffer, got);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
    if (std::ferror(file.get()))
        throw EStreamError("Stream read error");
    setText(content);
}

void StringList::saveToFile(const std::string& fileName) const
{
    const std::string bytes = text();
    RecordFile file(bytes.size());
    try {
        file.create(fileName);
    } catch (const EInOutError&) {
        throw EFCreateError("Cannot create file " + fileName);
    }
    try {
        // An empty list skips the write, yet close() still puts an empty file in place.
        if (!bytes.empty())
            file.write(bytes.data());
        // Must be called explicitly, since the destructor drops whatever was not closed.
        file.close();
    } catch (const EInOutError&) {
        throw EWriteError("Stream write error");
    }
}

} // namespace quelton
