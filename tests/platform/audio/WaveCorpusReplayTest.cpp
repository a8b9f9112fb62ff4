// The fuzzer's corpus replayed through its own target in the ordinary build: every seed (a wave
// of each variant the clock plays) and every input that once hung the decoder returns within a
// second, neither crashing nor left running. Each input runs in a child of its own, which the
// test ends when its second is up.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace quelton {
namespace {

constexpr int kSecondMs = 1000;

std::vector<std::filesystem::path> inputsIn(const char* folder)
{
    std::vector<std::filesystem::path> inputs;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUELTON_FUZZ_CORPUS) / folder))
        if (entry.is_regular_file())
            inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// Runs the input in a child; empty when it returned within the second, else what happened.
std::string replay(const std::filesystem::path& input)
{
    std::ifstream in(input, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.eof() && !in)
        return "cannot be read";
    const pid_t child = ::fork();
    if (child < 0)
        return "cannot fork";
    if (child == 0) {
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ::_exit(0);
    }
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
    pollfd ended{pidFd, POLLIN, 0};
    const bool returned = pidFd >= 0 && ::poll(&ended, 1, kSecondMs) == 1;
    if (pidFd >= 0)
        ::close(pidFd);
    if (!returned)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!returned)
        return "still running after a second";
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    return {};
}

TEST(WaveCorpusReplay, EveryInputReturnsWithinASecond)
{
    for (const char* folder : {"seeds", "hangs"}) {
        const std::vector<std::filesystem::path> inputs = inputsIn(folder);
        EXPECT_FALSE(inputs.empty()) << "no inputs in " << folder;
        for (const std::filesystem::path& input : inputs) {
            SCOPED_TRACE(input.string());
            EXPECT_EQ(replay(input), "");
        }
    }
}

} // namespace
} // namespace quelton
