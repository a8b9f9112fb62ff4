// A Wayland compositor for one scenario: weston on its headless backend, its socket in the
// session's runtime folder, and on request Xwayland beside it for X clients.
#pragma once

#include "support/ChildProcess.h"

#include <filesystem>
#include <string>

namespace quelton::testing {

class WestonSession {
public:
    WestonSession() = default;
    ~WestonSession(); // stops weston, which ends its own clients and Xwayland
    WestonSession(const WestonSession&) = delete;
    WestonSession& operator=(const WestonSession&) = delete;

    // Starts weston with its socket in the runtime folder; with `xwayland`, also waits until
    // its X server listens. An empty string on success, otherwise what went wrong.
    std::string start(const std::filesystem::path& runtimeFolder,
                      const std::filesystem::path& logFolder, bool xwayland);

    // WAYLAND_DISPLAY for the compositor's clients (a name in the runtime folder).
    static constexpr const char* socketName = "quelton-wayland";
    // Xwayland's display (":3"), once started with it.
    const std::string& xDisplay() const { return m_xDisplay; }
    std::string log() const;

private:
    ChildProcess m_weston;
    std::filesystem::path m_log;
    std::string m_xDisplay;
};

} // namespace quelton::testing
