// The run's private sound server as a process the real-sound suites stop and start again: found
// by its pid file, killed as a crash would, started with the run's own start command. Children
// are run through ChildProcess (fork and exec) rather than QProcess, so that ThreadSanitizer runs
// of these suites stay free of QProcess's false reports.
#pragma once

#include <sys/types.h>

namespace quelton::testing {

// The pid in the pid file of the test's sound server; 0 when there is none.
pid_t soundServerPid();

// Kills the server, as a crash would, and runs the event loop until it is gone (its pidfd
// becomes readable then); false when there was none to kill or it outlived the timeout.
bool killSoundServer(int timeoutMs);

// Runs the run's start command for the sound server, which returns once the server answers, and
// the event loop until it has finished; true when it finished in time and succeeded.
bool startSoundServer(int timeoutMs);

// Starts the run's sound server again when the scope ends, if a test that stopped it failed
// before it started it itself, so that the suites after it find a server.
class SoundServerComesBack {
public:
    SoundServerComesBack() = default;
    ~SoundServerComesBack();
    SoundServerComesBack(const SoundServerComesBack&) = delete;
    SoundServerComesBack& operator=(const SoundServerComesBack&) = delete;
};

} // namespace quelton::testing
