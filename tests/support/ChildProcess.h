// A program the test starts and owns: its arguments, environment, folder and user chosen
// before the start, its output in a log file, and its end by its own process id, never left
// behind however the test ends.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quelton::testing {

struct ChildOptions {
    std::vector<std::string> args;        // args[0] is the program's full path
    std::vector<std::string> environment; // "NAME=value" set or replaced in the child
    std::vector<std::string> unset;       // names removed from the child's environment
    std::string workingDirectory;         // empty: the test's own
    std::string log;                      // standard output and error; /dev/null when empty
    std::optional<uid_t> user;            // runs as this user (and its group) when set
    int inheritedFd = -1;                 // a descriptor the child keeps (for -displayfd etc.)
    // Standard output into a pipe that the test reads (ChildProcess::output()); standard error
    // then goes to the log, or stays the test's own when there is none.
    bool pipeOutput = false;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess(); // stop()
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program; an empty string on success, otherwise what went wrong.
    std::string start(const ChildOptions& options);

    pid_t pid() const { return m_pid; }
    // The reading end of the child's standard output when it goes into a pipe, non-blocking;
    // -1 otherwise. Open until the next start or the object's end, so that what the child wrote
    // before it ended can still be read.
    int output() const { return m_output; }
    // Whether it still runs; an ended child is reaped, so its number is never signalled again.
    bool running();
    // Waits until it ends by itself; false when it still runs at the timeout.
    bool waitForExit(std::chrono::milliseconds timeout);
    // Its exit status as waitpid reported it, once it has ended.
    std::optional<int> exitStatus() const { return m_status; }

    // Asks it to end (SIGTERM), waits a bounded time, then kills it (SIGKILL); reaps it.
    void stop();

private:
    void closeOutput();

    pid_t m_pid = -1;
    std::optional<int> m_status;
    int m_output = -1;
};

// Runs the program to its end and gives what it wrote to standard output, or nothing when it
// could not start, failed, or ran longer than the timeout (it is stopped then).
std::optional<std::string> runForOutput(const std::vector<std::string>& args,
                                        std::chrono::milliseconds timeout);
// The full path of a program found on PATH, or an empty string.
std::string findProgram(const std::string& name);

// Makes the test process the parent of every orphan among its descendants (the programs that
// its children start and leave behind), so that endOrphans() can find and end them.
void adoptOrphans();
// Ends, by their ids, the children the test process still has once it has stopped all it
// started itself, that is the orphans it adopted: SIGTERM, a bounded wait, then SIGKILL; all
// are reaped.
void endOrphans();

// The user that stands for "a person without special rights": nobody when the test runs as
// root (which ignores file permissions), otherwise the test's own user.
uid_t ordinaryUser();

} // namespace quelton::testing
