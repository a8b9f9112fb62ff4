// Run-time loading through the dynamic loader; its failures become EMCIDeviceError with its reason.
#include "platform/audio/detail/SoundLibrary.h"

#include "platform/audio/MCIDeviceError.h"

#include <dlfcn.h>

#include <utility>

namespace quelton {

SoundLibrary SoundLibrary::load(const std::string& soname)
{
    void* handle = dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        throw EMCIDeviceError("The sound library " + soname + " cannot be loaded ("
                              + (reason != nullptr ? reason : "no reason given") + ")");
    }
    return SoundLibrary(soname, handle);
}

SoundLibrary::SoundLibrary(std::string soname, void* handle) : m_soname(std::move(soname)), m_handle(handle) {}

void* SoundLibrary::address(const char* name) const
{
    dlerror(); // clears an earlier failure, so the text read below is this lookup's
    void* function = dlsym(m_handle, name);
    if (function == nullptr) {
        const char* reason = dlerror();
        throw EMCIDeviceError("The sound library " + m_soname + " cannot be used ("
                              + (reason != nullptr ? std::string(reason) : std::string(name) + " is null") + ")");
    }
    return function;
}

} // namespace quelton
