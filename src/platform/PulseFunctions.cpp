// Resolves libpulse's functions by their names in the library loaded at run time.
#include "platform/PulseFunctions.h"

#include "platform/SoundLibrary.h"

namespace quelton {

// Fills a table of function pointers from a library opened by soname, one lookup per member, and
// keeps one such table for the whole process, built on first use.
PulseFunctions loadPulseFunctions(const std::string& soname)
{
    const SoundLibrary library = SoundLibrary::load(soname);
    PulseFunctions pa;
// One name gives both the member and the symbol, so they cannot drift apart: frame_size fills
// pa.frame_size from "pa_frame_size". A member added to the struct needs a line here too, or it
// stays null and calling it is undefined.
#define QUELTON_RESOLVE(name) library.resolve(pa.name, "pa_" #name)
    QUELTON_RESOLVE(threaded_mainloop_new);
    QUELTON_RESOLVE(threaded_mainloop_free);
    QUELTON_RESOLVE(threaded_mainloop_start);
    QUELTON_RESOLVE(threaded_mainloop_stop);
    QUELTON_RESOLVE(threaded_mainloop_lock);
    QUELTON_RESOLVE(threaded_mainloop_unlock);
    QUELTON_RESOLVE(threaded_mainloop_wait);
    QUELTON_RESOLVE(threaded_mainloop_signal);
    QUELTON_RESOLVE(threaded_mainloop_get_api);

    QUELTON_RESOLVE(context_new);
    QUELTON_RESOLVE(context_unref);
    QUELTON_RESOLVE(context_connect);
    QUELTON_RESOLVE(context_disconnect);
    QUELTON_RESOLVE(context_set_state_callback);
    QUELTON_RESOLVE(context_get_state);
    QUELTON_RESOLVE(context_errno);
    QUELTON_RESOLVE(context_rttime_new);
    QUELTON_RESOLVE(context_get_server_info);

    QUELTON_RESOLVE(operation_get_state);
    QUELTON_RESOLVE(operation_unref);

    QUELTON_RESOLVE(stream_new);
    QUELTON_RESOLVE(stream_unref);
    QUELTON_RESOLVE(stream_connect_playback);
    QUELTON_RESOLVE(stream_disconnect);
    QUELTON_RESOLVE(stream_set_state_callback);
    QUELTON_RESOLVE(stream_set_write_callback);
    QUELTON_RESOLVE(stream_get_state);
    QUELTON_RESOLVE(stream_write);
    QUELTON_RESOLVE(stream_drain);
    QUELTON_RESOLVE(stream_get_time);

    QUELTON_RESOLVE(strerror);
    QUELTON_RESOLVE(rtclock_now);
    QUELTON_RESOLVE(sample_spec_valid);
    QUELTON_RESOLVE(channel_map_init_auto);
    QUELTON_RESOLVE(frame_size);
    QUELTON_RESOLVE(usec_to_bytes);
#undef QUELTON_RESOLVE
    // Reached only when no lookup has thrown, so a caller never receives a half-filled table.
    return pa;
}

const PulseFunctions& pulse()
{
    // C++ runs this initialiser once even when threads race to it; if it throws, the static stays
    // uninitialised, which is why the next call loads again.
    static const PulseFunctions functions = loadPulseFunctions("libpulse.so.0");
    return functions;
}

} // namespace quelton
