/*
 * Puts what findProgram gives for pactl ahead of the caller's arguments, runs it and trims
 * trailing whitespace, so blank output becomes an empty string, distinct from no result.
 */
#include "support/Pactl.h"

#include "support/ChildProcess.h"

#include <cctype>
#include <chrono>

namespace quelton::testing {

std::optional<std::string> pactl(std::vector<std::string> arguments)
{
    using namespace std::chrono_literals;
    arguments.insert(arguments.begin(), findProgram("pactl"));
    std::optional<std::string> output = runForOutput(arguments, 5s);
    while (output && !output->empty() && std::isspace(static_cast<unsigned char>(output->back())))
        output->pop_back();
    return output;
}

} // namespace quelton::testing
