/*
 * Loads a null sink into the sound server and makes it the default while the object lives; the
 * destructor first points the default at the run's sink, then unloads the module.
 */
#include "support/DesktopSink.h"

#include "support/Pactl.h"

#include <cstdlib>
#include <utility>

namespace quelton::testing {

DesktopSink::DesktopSink(std::string name) : m_name(std::move(name))
{
    // An empty id means the load failed; the default is then left alone here.
    m_module = pactl({"load-module", "module-null-sink", "sink_name=" + m_name, "rate=44100", "channels=2"})
                   .value_or("");
    if (!m_module.empty())
        m_default = pactl({"set-default-sink", m_name}).has_value();
}

DesktopSink::~DesktopSink()
{
    // The run's own sink, as scripts/lib/pulse.sh names it for the test.
    const char* runSink = std::getenv("QUELTON_PULSE_SINK");
    pactl({"set-default-sink", runSink != nullptr ? runSink : ""});
    if (!m_module.empty())
        pactl({"unload-module", m_module});
}

} // namespace quelton::testing
