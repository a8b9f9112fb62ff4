// The Exec line of a desktop entry, read as a launcher reads it.
#include "e2e/DesktopEntry.h"

#include <sstream>
#include <string_view>

namespace quelton::testing {

namespace {

// The Exec value as the key file stores it, or empty.
std::string RawExecValue(const std::string& entryText)
{
    std::istringstream lines(entryText);
    std::string line;
    bool inMainGroup = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (inMainGroup && line.rfind("Exec=", 0) == 0)
            return line.substr(5);
    }
    return {};
}

// The key file's escapes of a string value: \s, \n, \t, \r and \\.
std::string UnescapeStringValue(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's': out += ' '; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: out += '\\'; out += next; break;
        }
    }
    return out;
}

// "%%" is a percent sign; any other field code stands for what the launcher passes: nothing.
std::string ExpandFieldCodes(const std::string& argument)
{
    std::string out;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (argument[i] == '%' && i + 1 < argument.size()) {
            if (argument[++i] == '%')
                out += '%';
            continue;
        }
        out += argument[i];
    }
    return out;
}

} // namespace

std::vector<std::string> ExecArguments(const std::string& entryText)
{
    const std::string command = UnescapeStringValue(RawExecValue(entryText));
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    auto finish = [&] {
        if (inArgument) {
            const std::string expanded = ExpandFieldCodes(current);
            // An argument that was a field code alone disappears.
            if (!expanded.empty() || current.empty())
                arguments.push_back(expanded);
        }
        current.clear();
        inArgument = false;
    };
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < command.size() &&
                       std::string_view("\"`$\\").find(command[i + 1]) != std::string_view::npos) {
                current += command[++i];
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t') {
            finish();
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    finish();
    return arguments;
}

} // namespace quelton::testing
