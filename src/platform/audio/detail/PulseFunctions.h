// The libpulse functions the audio output calls, reached through the library loaded at the first
// output Open, so a clock that never rings never maps it or its dependencies.
#pragma once

#include <pulse/pulseaudio.h>

#include <string>

// Every function of the table, named as libpulse names them without its "pa_" prefix. The one
// list both declares the members and resolves them, so none can be declared and left unresolved.
#define QUELTON_PULSE_FUNCTIONS(X) \
    X(threaded_mainloop_new) \
    X(threaded_mainloop_free) \
    X(threaded_mainloop_start) \
    X(threaded_mainloop_stop) \
    X(threaded_mainloop_lock) \
    X(threaded_mainloop_unlock) \
    X(threaded_mainloop_wait) \
    X(threaded_mainloop_signal) \
    X(threaded_mainloop_get_api) \
    \
    X(context_new_with_proplist) \
    X(context_unref) \
    X(context_connect) \
    X(context_disconnect) \
    X(context_set_state_callback) \
    X(context_get_state) \
    X(context_errno) \
    X(context_get_server_info) \
    \
    X(operation_cancel) \
    X(operation_unref) \
    \
    X(stream_new) \
    X(stream_unref) \
    X(stream_connect_playback) \
    X(stream_disconnect) \
    X(stream_set_state_callback) \
    X(stream_set_write_callback) \
    X(stream_get_state) \
    X(stream_write) \
    X(stream_drain) \
    X(stream_get_time) \
    X(stream_writable_size) \
    X(stream_get_timing_info) \
    X(stream_is_suspended) \
    X(stream_update_timing_info) \
    X(stream_cork) \
    X(stream_get_buffer_attr) \
    \
    X(proplist_new) \
    X(proplist_sets) \
    X(proplist_free) \
    \
    X(strerror) \
    X(rtclock_now) \
    X(sample_spec_valid) \
    X(channel_map_init_auto) \
    X(frame_size) \
    X(usec_to_bytes) \
    X(bytes_to_usec) \
    X(gettimeofday) \
    X(timeval_add)

namespace quelton {

// Each type is the header's own, so a function whose signature differs from the one called
// cannot compile.
struct PulseFunctions {
#define QUELTON_DECLARE_PULSE_FUNCTION(name) decltype(&pa_##name) name = nullptr;
    QUELTON_PULSE_FUNCTIONS(QUELTON_DECLARE_PULSE_FUNCTION)
#undef QUELTON_DECLARE_PULSE_FUNCTION
};

// Loads the library by this soname and resolves every function of the table. Throws
// EMCIDeviceError naming the library when it cannot be loaded or lacks one of them.
PulseFunctions loadPulseFunctions(const std::string& soname);

// The process's table over "libpulse.so.0", loaded at the first call and kept for the later
// ones. Throws as loadPulseFunctions does; a call after a failure tries again.
const PulseFunctions& pulse();

} // namespace quelton
