// Resolves libpulse's functions by their names in the library loaded at run time.
#include "platform/audio/detail/PulseFunctions.h"

#include "platform/audio/detail/SoundLibrary.h"

namespace quelton {

PulseFunctions loadPulseFunctions(const std::string& soname)
{
    const SoundLibrary library = SoundLibrary::load(soname);
    PulseFunctions pa;
#define QUELTON_RESOLVE(name) library.resolve(pa.name, "pa_" #name);
    QUELTON_PULSE_FUNCTIONS(QUELTON_RESOLVE)
#undef QUELTON_RESOLVE
    return pa;
}

const PulseFunctions& pulse()
{
    static const PulseFunctions functions = loadPulseFunctions("libpulse.so.0");
    return functions;
}

} // namespace quelton
