// A null sink on the test's sound server, made the default for its lifetime, that keeps what a
// desktop's sink allows: rewinds, and a latency of up to two seconds (the server's own sink is
// held to 50 ms). On its end the run's own sink is the default again and the sink is unloaded.
#pragma once

#include <string>

namespace quelton::testing {

class DesktopSink {
public:
    // Loads the sink under this name (module-null-sink at 44.1 kHz, two channels).
    explicit DesktopSink(std::string name);
    ~DesktopSink();
    DesktopSink(const DesktopSink&) = delete;
    DesktopSink& operator=(const DesktopSink&) = delete;

    const std::string& name() const { return m_name; }
    // Whether it was loaded and made the default.
    bool isDefault() const { return m_default; }

private:
    std::string m_name;
    std::string m_module;
    bool m_default = false;
};

} // namespace quelton::testing
