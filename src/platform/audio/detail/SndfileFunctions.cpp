// Resolves libsndfile's functions by their names in the library loaded at run time.
#include "platform/audio/detail/SndfileFunctions.h"

#include "platform/audio/detail/SoundLibrary.h"

namespace quelton {

SndfileFunctions loadSndfileFunctions(const std::string& soname)
{
    const SoundLibrary library = SoundLibrary::load(soname);
    SndfileFunctions sf;
#define QUELTON_RESOLVE(name) library.resolve(sf.name, "sf_" #name);
    QUELTON_SNDFILE_FUNCTIONS(QUELTON_RESOLVE)
#undef QUELTON_RESOLVE
    return sf;
}

const SndfileFunctions& sndfile()
{
    static const SndfileFunctions functions = loadSndfileFunctions("libsndfile.so.1");
    return functions;
}

} // namespace quelton
