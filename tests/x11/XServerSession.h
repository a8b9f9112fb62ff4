// A private X server with a window manager for the suites that need real ones: Xvfb on a free
// display with openbox managing it, both stopped (and never left behind) when the session ends.
#pragma once

#include "support/ChildProcess.h"

#include <string>

namespace quelton::testing {

class XServerSession {
public:
    XServerSession() = default;
    ~XServerSession(); // stops openbox, then the X server
    XServerSession(const XServerSession&) = delete;
    XServerSession& operator=(const XServerSession&) = delete;

    // Starts Xvfb, waits until it accepts clients, starts openbox and waits until it manages
    // the screen. Returns an empty string on success, otherwise what went wrong.
    std::string start(const std::string& xvfb, const std::string& openbox,
                      const std::string& workFolder);

    // The display name, ":N", once started.
    const std::string& display() const { return m_display; }

    // Ends openbox, then the X server, and waits for both; nothing when not running.
    void stop();

private:
    ChildProcess m_xvfb;
    ChildProcess m_openbox;
    std::string m_display;
};

} // namespace quelton::testing
