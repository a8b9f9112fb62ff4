// The libsndfile functions the decoder calls, reached through the library loaded at the first
// decode, so a clock that never rings never maps it.
#pragma once

#include <sndfile.h>

#include <string>

namespace quelton {

// Named as libsndfile names them, without its "sf_" prefix. Each type is the header's own, so
// a function whose signature differs from the one called cannot compile.
struct SndfileFunctions {
    decltype(&sf_open) open = nullptr;
    decltype(&sf_close) close = nullptr;
    decltype(&sf_error) error = nullptr;
    decltype(&sf_strerror) strerror = nullptr;
    decltype(&sf_readf_short) readf_short = nullptr;
};

// Loads the library by this soname and resolves every function of the table. Throws
// EMCIDeviceError naming the library when it cannot be loaded or lacks one of them.
SndfileFunctions loadSndfileFunctions(const std::string& soname);

// The process's table over "libsndfile.so.1", loaded at the first call and kept for the later
// ones. Throws as loadSndfileFunctions does; a call after a failure tries again.
const SndfileFunctions& sndfile();

} // namespace quelton
