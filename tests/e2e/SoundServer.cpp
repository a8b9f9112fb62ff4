// PulseAudio for the scenarios: the daemon with only the modules a null sink needs, and parec
// recording the sink's monitor as raw samples into a file that the test reads as it grows.
#include "e2e/SoundServer.h"

#include "support/ZeroCrossings.h"

#include "e2e/Waiting.h"
#include "support/TestFiles.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace quelton::testing {

namespace {

// Also the name that clients and recordings get through m_sink. It can be fixed because each
// private daemon listens on a socket in its own folder.
const char* const PrivateSink = "quelton_e2e";

// An unset variable and an empty one both come back as an empty string, so start() treats them
// alike.
std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}


// Whether a client could connect to the socket now.
bool accepts(const std::string& socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the array holds keeps the zero from the initialisation as the
    // terminator.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // A socket file alone is not enough: connect succeeds only while a process listens on it.
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

} // namespace

// Ends a private daemon with the scenario; the run's own daemon is not a child of this object and
// keeps running.
SoundServer::~SoundServer()
{
    m_daemon.stop();
}

std::string SoundServer::start(const std::filesystem::path& folder)
{
    m_folder = folder / "pulse";
    std::filesystem::create_directories(m_folder / "runtime");
    std::filesystem::create_directories(m_folder / "home");
    // Programs of another user reach the socket through the folder.
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
    // Written before the choice of server, since clientEnvironment() names this file in both
    // cases. Without autospawn, a client that finds no server fails instead of starting one
    // itself.
    std::ofstream(m_folder / "client.conf") << "autospawn = no\n";

    const std::string runServer = environmentValue("PULSE_SERVER");
    const std::string runSink = environmentValue("QUELTON_PULSE_SINK");
    // Both variables are needed: with only one of them set, a private daemon is started.
    if (!runServer.empty() && !runSink.empty()) {
        m_address = runServer;
        m_sink = runSink;
        return {};
    }

    const std::string socket = (m_folder / "native").string();
    m_address = "unix:" + socket;
    m_sink = PrivateSink;
    // No idle exit, so the daemon stays up while no client is connected, as between two runs of a
    // program.
    std::ofstream(m_folder / "daemon.conf")
        << "exit-idle-time = -1\nrealtime-scheduling = no\nhigh-priority = no\n"
           "flat-volumes = no\n";
    ChildOptions daemon;
    // Staying in the foreground keeps the daemon the very process that m_daemon watches and stops.
    // "-n" skips the default script, so only the two modules named here load. Anonymous access
    // admits programs of another user, who have no cookie of this one.
    daemon.args = {QUELTON_PULSEAUDIO, "--daemonize=no", "-n", "--exit-idle-time=-1",
                   "--use-pid-file=no", "--log-target=stderr",
                   "--load=module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                   "--load=module-null-sink sink_name=" + m_sink + " rate=44100 channels=2"};
    const std::string home = (m_folder / "home").string();
    daemon.environment = {"HOME=" + home, "XDG_CONFIG_HOME=" + home,
                          "PULSE_RUNTIME_PATH=" + (m_folder / "runtime").string(),
                          "PULSE_STATE_PATH=" + (m_folder / "runtime").string(),
                          "PULSE_CONFIG=" + (m_folder / "daemon.conf").string()};
    // PULSE_SERVER can still be set here, when the run named a server but no sink.
    daemon.unset = {"PULSE_SERVER", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
    daemon.log = (m_folder / "daemon.log").string();
    if (std::string error = m_daemon.start(daemon); !error.empty())
        return "pulseaudio did not start: " + error;
    const bool ready = waitUntil(StartTimeout, [&] {
        return accepts(socket) || !m_daemon.running();
    });
    // The wait also ends when the daemon dies, so its result alone does not prove an answer.
    if (!ready || !m_daemon.running())
        return "pulseaudio does not answer: " + log();
    return {};
}

std::vector<std::string> SoundServer::clientEnvironment() const
{
    return {"PULSE_SERVER=" + m_address, "PULSE_SINK=" + m_sink,
            "PULSE_CLIENTCONFIG=" + (m_folder / "client.conf").string()};
}

std::string SoundServer::log() const
{
    return readBytes(m_folder / "daemon.log");
}

SinkRecording::~SinkRecording()
{
    stop();
}

std::string SinkRecording::start(const SoundServer& server, const std::filesystem::path& file)
{
    m_file = file;
    ChildOptions recorder;
    // PulseAudio names a sink's monitor after the sink, here "quelton_e2e.monitor" for a private
    // server. Raw output has no header, so sample n starts at byte 2n of the file, which samples()
    // relies on.
    recorder.args = {QUELTON_PAREC, "--server=" + server.address(),
                     "--device=" + server.sink() + ".monitor", "--format=s16le",
                     "--rate=" + std::to_string(Rate), "--channels=1", "--latency-msec=20",
                     "--raw", file.string()};
    recorder.environment = server.clientEnvironment();
    recorder.log = file.string() + ".log";
    if (std::string error = m_recorder.start(recorder); !error.empty())
        return "parec did not start: " + error;
    // The monitor sends digital silence from the start: data in the file means it records.
    const bool recording = waitUntil(StartTimeout, [&] {
        std::error_code ignored;
        return std::filesystem::file_size(m_file, ignored) > 0 || !m_recorder.running();
    });
    if (!recording || !m_recorder.running())
        return "parec does not record: " + log();
    return {};
}

void SinkRecording::stop()
{
    m_recorder.stop();
}

// Reads only what was added since the last call. With 3 samples and 1 odd byte held, reading
// starts at byte 7; 4 new bytes make 5, which give 2 samples and leave 1 byte for next time. The
// returned vector grows on later calls: indexes stay valid, iterators may not.
const std::vector<std::int16_t>& SinkRecording::samples()
{
    std::ifstream in(m_file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(m_samples.size() * 2 + m_partial.size()));
    std::string bytes = m_partial +
        std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t whole = bytes.size() / 2;
    const std::size_t before = m_samples.size();
    m_samples.resize(before + whole);
    // Copies the bytes as they are, which fits s16le on a little-endian machine.
    std::memcpy(m_samples.data() + before, bytes.data(), whole * 2);
    m_partial = bytes.substr(whole * 2);
    return m_samples;
}

std::string SinkRecording::log() const
{
    return readBytes(m_file.string() + ".log");
}

// With a bridge of 3, heard samples at 10, 12 and 20 give the runs 10 to 12 and 20 to 20. A start
// beyond the end gives no runs.
std::vector<SoundRun> heardRuns(const std::vector<std::int16_t>& samples, std::size_t from,
                                std::size_t bridge)
{
    std::vector<SoundRun> runs;
    for (std::size_t i = from; i < samples.size(); ++i) {
        // Widened to int first, so that -32768 has an absolute value.
        if (std::abs(static_cast<int>(samples[i])) < HeardLevel)
            continue;
        if (!runs.empty() && i - runs.back().last <= bridge)
            runs.back().last = i;
        else
            runs.push_back(SoundRun{i, i});
    }
    return runs;
}

double crossingFrequency(const std::vector<std::int16_t>& samples, std::size_t first,
                         std::size_t last)
{
    // Supplies the recording's rate, so positions from heardRuns() can be passed on unchanged.
    return crossingFrequency(samples, first, last, SinkRecording::Rate);
}

} // namespace quelton::testing
