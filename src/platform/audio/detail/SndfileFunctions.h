// The libsndfile functions the sound reader calls, reached through the library loaded at the
// first Open, so a clock that never rings never maps it.
#pragma once

#include <sndfile.h>

#include <string>

// Every function of the table, named as libsndfile names them without its "sf_" prefix. The one
// list both declares the members and resolves them, so none can be declared and left unresolved.
#define QUELTON_SNDFILE_FUNCTIONS(X) \
    X(open_virtual) \
    X(close) \
    X(error) \
    X(strerror) \
    X(readf_float) \
    X(seek)

namespace quelton {

// Each type is the header's own, so a function whose signature differs from the one called
// cannot compile.
struct SndfileFunctions {
#define QUELTON_DECLARE_SNDFILE_FUNCTION(name) decltype(&sf_##name) name = nullptr;
    QUELTON_SNDFILE_FUNCTIONS(QUELTON_DECLARE_SNDFILE_FUNCTION)
#undef QUELTON_DECLARE_SNDFILE_FUNCTION
};

// Loads the library by this soname and resolves every function of the table. Throws
// EMCIDeviceError naming the library when it cannot be loaded or lacks one of them.
SndfileFunctions loadSndfileFunctions(const std::string& soname);

// The process's table over "libsndfile.so.1", loaded at the first call and kept for the later
// ones. Throws as loadSndfileFunctions does; a call after a failure tries again.
const SndfileFunctions& sndfile();

} // namespace quelton
