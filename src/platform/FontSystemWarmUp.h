// Reads the system's font configuration on a thread of its own while Qt starts, so that the
// first text a window measures does not wait for it.
#pragma once

#include <thread>

namespace quelton {

class FontSystemWarmUp {
public:
    // Starts reading; on a machine that cannot start a thread Qt reads it itself, later.
    FontSystemWarmUp() noexcept;
    // Waits for the reading to end.
    ~FontSystemWarmUp();
    FontSystemWarmUp(const FontSystemWarmUp&) = delete;
    FontSystemWarmUp& operator=(const FontSystemWarmUp&) = delete;

    // Waits for the reading to end; call it before the first font is used, so that Qt's own
    // reading does not start a second one beside it.
    void Wait() noexcept;

private:
    std::thread m_reader;
};

} // namespace quelton
