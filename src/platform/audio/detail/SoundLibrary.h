// A sound library (the sound reader's, the sound server's) loaded at its first use rather than at
// start-up, for the rest of the process, and the addresses of its functions by name.
#pragma once

#include <bit>
#include <string>

namespace quelton {

// Never unloaded: a sound library leaves threads and handlers behind that would point into
// unmapped code, and each is loaded once per process, so there is nothing worth releasing.
class SoundLibrary {
public:
    // Loads the library by its versioned soname, binding all its symbols now and keeping them out
    // of the process's global scope. Throws EMCIDeviceError naming the library with the dynamic
    // loader's reason when it cannot be loaded.
    static SoundLibrary load(const std::string& soname);

    // Sets the pointer to the named function. Throws EMCIDeviceError naming the library with the
    // loader's reason when the library has no such function.
    template <typename FunctionPointer>
    void resolve(FunctionPointer& function, const char* name) const
    {
        function = std::bit_cast<FunctionPointer>(address(name));
    }

    const std::string& soname() const { return m_soname; }

private:
    SoundLibrary(std::string soname, void* handle);
    void* address(const char* name) const;

    std::string m_soname;
    void* m_handle;
};

} // namespace quelton
