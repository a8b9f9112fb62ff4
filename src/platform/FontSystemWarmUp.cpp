// fontconfig parses its configuration files and maps its caches once per process, in FcInit;
// the font database Qt fills later finds them ready.
#include "platform/FontSystemWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace quelton {

FontSystemWarmUp::FontSystemWarmUp() noexcept
{
    try {
        m_reader = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: the first font Qt loads reads the configuration instead.
    }
}

FontSystemWarmUp::~FontSystemWarmUp()
{
    Wait();
}

void FontSystemWarmUp::Wait() noexcept
{
    if (m_reader.joinable())
        m_reader.join();
}

} // namespace quelton
