// Slow or failing reads of one file, as a network folder or a dying disk gives them, for the
// suites that link this in: the executable's own read() and pread() stand in front of the C
// library's for every caller in the process, the sound library loaded at run time included.
// The executable must export its symbols (CMake's ENABLE_EXPORTS) for that library to see them.
#pragma once

#include <chrono>
#include <string>

namespace quelton::testing {

// Every read of a file whose name (the last part of its path) is `fileName` takes `delay`
// longer; after `readsBeforeFailing` such reads (none when negative), each one fails with EIO.
// Replaces what an earlier call set; for the object's lifetime.
class ReadShaping {
public:
    ReadShaping(std::string fileName, std::chrono::milliseconds delay, long readsBeforeFailing = -1);
    ~ReadShaping();
    ReadShaping(const ReadShaping&) = delete;
    ReadShaping& operator=(const ReadShaping&) = delete;

    // Reads of the file so far, failed ones included.
    static long reads();
};

} // namespace quelton::testing
