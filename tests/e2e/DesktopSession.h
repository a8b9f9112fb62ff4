// A private desktop for one scenario: an X server with a window manager, a session bus with the
// accessibility bus on it, and on request a sound server with a null sink; what a program needs
// to run on it as a given user, and the end of every process it started, by its id.
#pragma once

#include "support/ChildProcess.h"
#include "support/TestFiles.h"
#include "x11/XServerSession.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quelton::testing {

class SoundServer;

class DesktopSession {
public:
    struct Options {
        bool sound = false;
        uid_t user = 0; // the user the program runs as
    };

    DesktopSession();
    ~DesktopSession(); // stops everything it started, the X server last
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    // Starts the desktop; an empty string on success, otherwise what went wrong.
    std::string start(const Options& options);

    // The session's own folder (logs, the buses, the user's home and runtime folders).
    const std::filesystem::path& folder() const { return m_folder.path(); }
    uid_t user() const { return m_user; }
    const std::string& display() const { return m_x.display(); }
    // The environment of a program of the session's user, and the names it must not inherit.
    std::vector<std::string> environment() const;
    std::vector<std::string> unsetVariables() const;
    // Set once started with sound.
    SoundServer* sound() const { return m_sound.get(); }

    // The logs of the session's programs, for a failure's message.
    std::string logs() const;

    // Hands a file or folder made by the test to the session's user.
    void giveToUser(const std::filesystem::path& path) const;

private:
    std::string startSessionBus();
    std::string startAccessibilityBus();

    TemporaryFolder m_folder;
    XServerSession m_x;
    ChildProcess m_sessionBus;
    ChildProcess m_accessibilityBus;
    std::unique_ptr<SoundServer> m_sound;
    std::string m_sessionBusAddress;
    uid_t m_user = 0;
};

} // namespace quelton::testing
