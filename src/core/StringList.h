// An ordered list of byte strings with the line rules of the program's text files.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace quelton {

class StringList {
public:
    StringList() = default;
    StringList(std::initializer_list<std::string> lines);

    int count() const { return static_cast<int>(m_lines.size()); }
    const std::vector<std::string>& lines() const { return m_lines; }

    // Line i; EStringListError "List index out of bounds" when there is no line i.
    const std::string& strings(int index) const;
    // Replaces line i; the count does not change. EStringListError when there is no line i
    // (the list is then unchanged).
    void put(int index, const std::string& text);
    void add(const std::string& text);
    void clear();
    // Grows the list with empty lines until it has at least `lineCount` lines.
    void extendTo(int lineCount);

    // Splits one text into lines: a line ends at CR, LF or CR LF (LF CR is two ends);
    // a NUL byte ends the text; a last line without an end still counts; an end at the very
    // end adds no empty line; an empty text gives no lines.
    void setText(const std::string& text);
    // Every line followed by CR LF.
    std::string text() const;

    // The text as one line of the list: each line end (CR, LF or CR LF, as setText reads them)
    // becomes one space, so that a text with line breaks pasted into it is stored as one line and
    // read back as the same one line. Every other byte stays as it is.
    static std::string asOneLine(const std::string& text);

    // Replaces all lines by the file's lines; EFOpenError "Cannot open file %s" when the file
    // cannot be opened (the list is then unchanged).
    void loadFromFile(const std::string& fileName);
    // Writes text() atomically: into a temporary file in the same folder, flushed, then renamed
    // over the target, so a failed save leaves the previous file as it was. A folder that
    // forbids new files gets a writable target rewritten in place instead (see RecordFile).
    // EFCreateError "Cannot create file %s" when it cannot be created, EWriteError
    // "Stream write error" when not every byte could be written.
    void saveToFile(const std::string& fileName) const;

    bool operator==(const StringList&) const = default;

private:
    std::vector<std::string> m_lines;
};

} // namespace quelton
