// The run's private sound server as a process the real-sound suites stop and start again: found
// by its pid file, killed as a crash would, started with the run's own start command.
#pragma once

#include "support/RunUntil.h"

#include <QObject>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

namespace quelton::testing {

inline pid_t soundServerPid()
{
    const char* pidFile = std::getenv("QUELTON_PULSE_PIDFILE");
    if (pidFile == nullptr)
        return 0;
    std::ifstream file(pidFile);
    long pid = 0;
    file >> pid;
    return static_cast<pid_t>(pid);
}

// Kills the process and runs the event loop until it is gone (its pidfd becomes readable then).
inline bool killSoundServer(int timeoutMs)
{
    const pid_t pid = soundServerPid();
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

// Runs the run's start command for the sound server, which returns once the server answers.
inline bool startSoundServer(int timeoutMs)
{
    QProcess start;
    start.setProcessChannelMode(QProcess::ForwardedChannels);
    start.startCommand(QString::fromLocal8Bit(std::getenv("QUELTON_PULSE_START")));
    const bool finished = runUntil([&start] { return start.state() == QProcess::NotRunning; }, timeoutMs);
    return finished && start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0;
}

// Starts the run's sound server again when the scope ends, if a test that stopped it failed
// before it started it itself, so that the suites after it find a server.
class SoundServerComesBack {
public:
    SoundServerComesBack() = default;
    ~SoundServerComesBack()
    {
        QProcess info;
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        const bool answers = info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
        if (!answers)
            startSoundServer(10000);
    }
    SoundServerComesBack(const SoundServerComesBack&) = delete;
    SoundServerComesBack& operator=(const SoundServerComesBack&) = delete;
};

} // namespace quelton::testing
