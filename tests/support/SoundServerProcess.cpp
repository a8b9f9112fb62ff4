/*
 * Finds, kills and restarts the sound server through two environment variables, one naming its pid
 * file and one holding its start command. Both waits go through runUntil, and the destructor falls
 * back on the start when pactl gets no answer.
 */
#include "support/SoundServerProcess.h"

#include "support/ChildProcess.h"
#include "support/Pactl.h"
#include "support/RunUntil.h"

#include <QObject>
#include <QSocketNotifier>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>

namespace quelton::testing {

pid_t soundServerPid()
{
    const char* pidFile = std::getenv("QUELTON_PULSE_PIDFILE");
    if (pidFile == nullptr)
        return 0;
    std::ifstream file(pidFile);
    long pid = 0;
    // A missing or empty file leaves pid at its initial 0.
    file >> pid;
    return static_cast<pid_t>(pid);
}

bool killSoundServer(int timeoutMs)
{
    const pid_t pid = soundServerPid();
    // Opened before the kill, so that the descriptor stays bound to this process even if its pid
    // is reused. A pid of 0 must not reach kill, which would signal the caller's own process
    // group.
    const int pidfd = pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1;
    if (pidfd < 0 || ::kill(pid, SIGKILL) != 0) {
        if (pidfd >= 0)
            ::close(pidfd);
        return false;
    }
    bool gone = false;
    QSocketNotifier exited(pidfd, QSocketNotifier::Read);
    QObject::connect(&exited, &QSocketNotifier::activated, [&gone] { gone = true; });
    const bool ok = runUntil([&gone] { return gone; }, timeoutMs);
    ::close(pidfd);
    return ok;
}

bool startSoundServer(int timeoutMs)
{
    const char* startCommand = std::getenv("QUELTON_PULSE_START");
    if (startCommand == nullptr)
        return false;
    ChildProcess start;
    ChildOptions command;
    command.args = {"/bin/sh", "-c", startCommand};
    command.pipeOutput = true; // what it says on standard error shows with the test's
    if (!start.start(command).empty())
        return false;
    const bool finished = runUntil([&start] { return !start.running(); }, timeoutMs);
    const std::optional<int> status = start.exitStatus();
    // WEXITSTATUS means something only after WIFEXITED, so death by a signal counts as failure
    // too.
    return finished && status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

SoundServerComesBack::~SoundServerComesBack()
{
    if (!pactl({"info"}).has_value())
        startSoundServer(10000);
}

} // namespace quelton::testing
