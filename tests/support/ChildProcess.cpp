// Children of the test: forked with everything prepared beforehand, so that the child only
// calls what is safe between fork and exec, and killed with the test if the test dies first.
#include "support/ChildProcess.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace quelton::testing {

namespace {

using Clock = std::chrono::steady_clock;

// How long a program asked to end may take before it is killed.
constexpr std::chrono::seconds StopGrace{5};

constexpr uid_t Nobody = 65534;

// An entry without '=' is returned whole, because find then gives npos; "PATH=/bin" gives "PATH".
std::string nameOf(const std::string& variable)
{
    return variable.substr(0, variable.find('='));
}

// Copies the test's environment except for names that the options set or unset, then appends the
// set ones. With HOME=/a inherited and HOME=/b wanted, the child sees only HOME=/b. A name that is
// both set and unset ends up set, since the appended entries are not filtered.
std::vector<std::string> childEnvironment(const ChildOptions& options)
{
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        const std::string name = nameOf(variable);
        bool dropped = false;
        for (const std::string& wanted : options.environment)
            dropped = dropped || nameOf(wanted) == name;
        for (const std::string& removed : options.unset)
            dropped = dropped || removed == name;
        if (!dropped)
            result.push_back(variable);
    }
    result.insert(result.end(), options.environment.begin(), options.environment.end());
    return result;
}

// Waits for the child to change state, woken by its end rather than by polling its status;
// the status once it has ended.
std::optional<int> awaitExit(pid_t pid, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    // Called by number through syscall(); a negative result selects the sleeping fallback below.
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    for (;;) {
        int status = 0;
        // The status is looked at before the deadline, so even a zero timeout reaps a child that
        // has already ended.
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so its real status is unknown and
        // -1 stands in for it. Callers see an ended child rather than a timeout.
        if (ended == pid || (ended < 0 && errno == ECHILD)) {
            if (pidFd >= 0)
                ::close(pidFd);
            return ended == pid ? std::optional<int>(status) : std::optional<int>(-1);
        }
        // Rounds down to whole milliseconds, so a remainder of 0.4 ms counts as none and ends the
        // wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        if (pidFd >= 0) {
            // The descriptor turns readable when the process ends; the next turn of the loop then
            // reaps it with waitpid.
            pollfd ready{pidFd, POLLIN, 0};
            ::poll(&ready, 1, static_cast<int>(left.count()));
        } else {
            // Kernels without process descriptors: look again shortly.
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
        }
    }
    if (pidFd >= 0)
        ::close(pidFd);
    return std::nullopt;
}

// Finds direct children by comparing the parent field of each numeric folder in /proc with this
// process's id. Children that have ended but are not yet reaped are listed too, which lets
// endOrphans() reap them.
std::vector<pid_t> childrenOfThisProcess()
{
    std::vector<pid_t> children;
    const std::string self = std::to_string(::getpid());
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return children;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string_view name = entry->d_name;
        if (name.empty() || name.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        // A process may vanish between the listing and this open; the line then stays empty, no
        // parenthesis is found and the entry is skipped.
        std::ifstream stat("/proc/" + std::string(name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (command) state ppid ...": the command may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::string state;
        std::string parent;
        // Starting after the last ')' keeps the fields aligned: "42 (a) b) S 17" leaves " S 17",
        // so the parent is 17.
        std::istringstream fields(line.substr(close + 1));
        fields >> state >> parent;
        if (parent == self)
            children.push_back(static_cast<pid_t>(std::stol(std::string(name))));
    }
    ::closedir(proc);
    return children;
}

} // namespace

ChildProcess::~ChildProcess()
{
    stop();
    closeOutput();
}

void ChildProcess::closeOutput()
{
    if (m_output >= 0)
        ::close(m_output);
    m_output = -1;
}

std::string ChildProcess::start(const ChildOptions& options)
{
    if (options.args.empty())
        return "no program to start";
    // argv and envp only borrow the strings' storage, so options.args and the local environment
    // must stay unchanged until the exec.
    std::vector<char*> argv;
    for (const std::string& arg : options.args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::vector<std::string> environment = childEnvironment(options);
    std::vector<char*> envp;
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    const std::string log = options.log.empty() ? std::string("/dev/null") : options.log;
    const char* const folder =
        options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();

    // Forgets the previous run's status and pipe, so that neither can be taken for the new
    // child's.
    m_status.reset();
    closeOutput();
    // Both ends close on exec: the child's copy of the writing end becomes its standard output.
    int pipeEnds[2] = {-1, -1};
    if (options.pipeOutput && ::pipe2(pipeEnds, O_CLOEXEC) != 0)
        return std::string("cannot make a pipe: ") + std::strerror(errno);
    // Standard error stays the test's own only when output is piped and no log is named.
    const bool errorToLog = !options.pipeOutput || !options.log.empty();
    // Taken before the fork, so that the child can compare it with its actual parent.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid < 0) {
        const std::string error = std::string("cannot fork: ") + std::strerror(errno);
        if (options.pipeOutput) {
            ::close(pipeEnds[0]);
            ::close(pipeEnds[1]);
        }
        return error;
    }
    if (m_pid > 0) {
        // The parent must drop its copy of the writing end, or reading would never reach end of
        // file after the child is gone.
        if (options.pipeOutput) {
            ::close(pipeEnds[1]);
            ::fcntl(pipeEnds[0], F_SETFL, ::fcntl(pipeEnds[0], F_GETFL) | O_NONBLOCK);
            m_output = pipeEnds[0];
        }
        return {};
    }

    // The child: it must not outlive the test, however the test ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test died before the prctl above, no death signal will come; a changed parent id
    // reveals that, and the child leaves by itself.
    if (::getppid() != parent)
        ::_exit(127);
    const int input = ::open("/dev/null", O_RDONLY);
    // Opened before the change of folder and user, so a relative log path counts from the test's
    // folder and is opened with the test's rights.
    const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (input < 0 || output < 0)
        ::_exit(127);
    ::dup2(input, STDIN_FILENO);
    ::dup2(options.pipeOutput ? pipeEnds[1] : output, STDOUT_FILENO);
    if (errorToLog)
        ::dup2(output, STDERR_FILENO);
    // Clears close-on-exec, so this one descriptor survives the exec.
    if (options.inheritedFd >= 0)
        ::fcntl(options.inheritedFd, F_SETFD, 0);
    if (folder && ::chdir(folder) != 0)
        ::_exit(127);
    // The order matters: groups and group id are changed while the process still has the right to
    // do so, and the user id last, since setuid gives that right up. Exit code 126 marks a failure
    // here, 127 the other failures before the program runs.
    if (options.user && *options.user != ::geteuid()) {
        const gid_t group = *options.user == Nobody ? Nobody : static_cast<gid_t>(*options.user);
        if (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(*options.user) != 0)
            ::_exit(126);
        // A change of user clears the death signal.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
}

bool ChildProcess::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
    if (ended == 0)
        return true;
    // Once reaped, the id may be reused by the system, so it is dropped along with storing the
    // status.
    m_status = ended == m_pid ? status : -1;
    m_pid = -1;
    return false;
}

bool ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    if (m_pid <= 0)
        return true;
    const std::optional<int> status = awaitExit(m_pid, timeout);
    if (!status)
        return false;
    m_status = status;
    m_pid = -1;
    return true;
}

// running() comes first because it reaps a child that has already ended, so no signal goes to a
// stale id.
void ChildProcess::stop()
{
    if (!running())
        return;
    ::kill(m_pid, SIGTERM);
    if (waitForExit(StopGrace))
        return;
    ::kill(m_pid, SIGKILL);
    waitForExit(StopGrace);
}

void adoptOrphans()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void endOrphans()
{
    // The list is taken once; every orphan is signalled before the first wait, so that they shut
    // down side by side instead of one after another.
    const std::vector<pid_t> orphans = childrenOfThisProcess();
    for (const pid_t orphan : orphans)
        ::kill(orphan, SIGTERM);
    for (const pid_t orphan : orphans) {
        if (!awaitExit(orphan, StopGrace)) {
            ::kill(orphan, SIGKILL);
            awaitExit(orphan, StopGrace);
        }
    }
}

std::optional<std::string> runForOutput(const std::vector<std::string>& args,
                                        std::chrono::milliseconds timeout)
{
    // Each early return below destroys this object, which stops the child and closes the pipe.
    ChildProcess child;
    ChildOptions options;
    options.args = args;
    options.pipeOutput = true;
    if (!child.start(options).empty())
        return std::nullopt;
    const Clock::time_point deadline = Clock::now() + timeout;
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(child.output(), buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0)
            break; // the child and everything it started have closed their output
        if (errno == EINTR)
            continue;
        // Reached when the pipe is empty for now (EAGAIN) or the read failed; only the first, with
        // time left, goes on to wait.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (errno != EAGAIN || left.count() <= 0)
            return std::nullopt; // the child is stopped with the object
        pollfd readable{child.output(), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(left.count()));
    }
    // End of file does not prove that the child has ended, so the rest of the same deadline is
    // spent waiting for it, at least one look when nothing is left.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (!child.waitForExit(std::max(left, std::chrono::milliseconds(0))))
        return std::nullopt;
    const std::optional<int> status = child.exitStatus();
    // An unknown status of -1 also fails here, as WIFEXITED is false for it.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return std::nullopt;
    return output;
}

std::string findProgram(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        // An empty PATH element means the current folder: "/bin::/usr/bin" tries /bin, then ".",
        // then /usr/bin.
        const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

uid_t ordinaryUser()
{
    return ::geteuid() == 0 ? Nobody : ::geteuid();
}

} // namespace quelton::testing
