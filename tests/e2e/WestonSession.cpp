// The scenario's compositor: weston on the headless backend with no configuration of the
// machine's, at a fixed output size; Xwayland starts when the first X client connects.
#include "e2e/WestonSession.h"

#include "e2e/Waiting.h"
#include "support/TestFiles.h"

#include <regex>

namespace quelton::testing {

// Runs weston as a child process, waits until clients can connect to it, and stops it on
// destruction. The log path is settled before the start because the readiness check reads that
// file for the X display. After a failed start, the returned text carries both logs, which log()
// joins.
WestonSession::~WestonSession()
{
    m_weston.stop();
}

std::string WestonSession::start(const std::filesystem::path& runtimeFolder,
                                 const std::filesystem::path& logFolder, bool xwayland)
{
    m_log = logFolder / "weston.log";
    ChildOptions weston;
    weston.args = {QUELTON_WESTON, "--backend=headless-backend.so", "--no-config",
                   std::string("--socket=") + socketName, "--width=1024", "--height=768",
                   "--idle-time=0", "--log=" + m_log.string()};
    if (xwayland)
        weston.args.emplace_back("--xwayland");
    weston.environment = {"XDG_RUNTIME_DIR=" + runtimeFolder.string()};
    weston.unset = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"};
    weston.log = (logFolder / "weston.out").string();
    if (std::string error = m_weston.start(weston); !error.empty())
        return "weston did not start: " + error;

    const std::filesystem::path socket = runtimeFolder / socketName;
    const std::regex listening("xserver listening on display (:[0-9]+)");
    const bool ready = waitUntil(StartTimeout, [&] {
        // A weston that has exited ends the wait at once instead of using up StartTimeout; the
        // check after the wait tells this case from readiness.
        if (!m_weston.running())
            return true;
        if (!std::filesystem::exists(socket))
            return false;
        if (!xwayland)
            return true;
        std::smatch found;
        // The log is read afresh at each look, since weston is still writing it. A line ending in
        // "display :3" stores ":3", colon included, ready for use as DISPLAY.
        const std::string text = readBytes(m_log);
        if (!std::regex_search(text, found, listening))
            return false;
        m_xDisplay = found[1];
        return true;
    });
    if (!ready || !m_weston.running())
        return "weston is not ready: " + log();
    return {};
}

std::string WestonSession::log() const
{
    return readBytes(m_log) + readBytes(m_log.parent_path() / "weston.out");
}

} // namespace quelton::testing
