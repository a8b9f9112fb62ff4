// The libpulse functions the audio output calls, reached through the library loaded at the first
// output Open, so a clock that never rings never maps it or its dependencies.
#pragma once

#include <pulse/pulseaudio.h>

#include <string>

namespace quelton {

// Named as libpulse names them, without its "pa_" prefix. Each type is the header's own, so a
// function whose signature differs from the one called cannot compile.
struct PulseFunctions {
    decltype(&pa_threaded_mainloop_new) threaded_mainloop_new = nullptr;
    decltype(&pa_threaded_mainloop_free) threaded_mainloop_free = nullptr;
    decltype(&pa_threaded_mainloop_start) threaded_mainloop_start = nullptr;
    decltype(&pa_threaded_mainloop_stop) threaded_mainloop_stop = nullptr;
    decltype(&pa_threaded_mainloop_lock) threaded_mainloop_lock = nullptr;
    decltype(&pa_threaded_mainloop_unlock) threaded_mainloop_unlock = nullptr;
    decltype(&pa_threaded_mainloop_wait) threaded_mainloop_wait = nullptr;
    decltype(&pa_threaded_mainloop_signal) threaded_mainloop_signal = nullptr;
    decltype(&pa_threaded_mainloop_get_api) threaded_mainloop_get_api = nullptr;

    decltype(&pa_context_new) context_new = nullptr;
    decltype(&pa_context_unref) context_unref = nullptr;
    decltype(&pa_context_connect) context_connect = nullptr;
    decltype(&pa_context_disconnect) context_disconnect = nullptr;
    decltype(&pa_context_set_state_callback) context_set_state_callback = nullptr;
    decltype(&pa_context_get_state) context_get_state = nullptr;
    decltype(&pa_context_errno) context_errno = nullptr;
    decltype(&pa_context_rttime_new) context_rttime_new = nullptr;
    decltype(&pa_context_get_server_info) context_get_server_info = nullptr;

    decltype(&pa_operation_get_state) operation_get_state = nullptr;
    decltype(&pa_operation_unref) operation_unref = nullptr;

    decltype(&pa_stream_new) stream_new = nullptr;
    decltype(&pa_stream_unref) stream_unref = nullptr;
    decltype(&pa_stream_connect_playback) stream_connect_playback = nullptr;
    decltype(&pa_stream_disconnect) stream_disconnect = nullptr;
    decltype(&pa_stream_set_state_callback) stream_set_state_callback = nullptr;
    decltype(&pa_stream_set_write_callback) stream_set_write_callback = nullptr;
    decltype(&pa_stream_get_state) stream_get_state = nullptr;
    decltype(&pa_stream_write) stream_write = nullptr;
    decltype(&pa_stream_drain) stream_drain = nullptr;
    decltype(&pa_stream_get_time) stream_get_time = nullptr;

    decltype(&pa_strerror) strerror = nullptr;
    decltype(&pa_rtclock_now) rtclock_now = nullptr;
    decltype(&pa_sample_spec_valid) sample_spec_valid = nullptr;
    decltype(&pa_channel_map_init_auto) channel_map_init_auto = nullptr;
    decltype(&pa_frame_size) frame_size = nullptr;
    decltype(&pa_usec_to_bytes) usec_to_bytes = nullptr;
};

// Loads the library by this soname and resolves every function of the table. Throws
// EMCIDeviceError naming the library when it cannot be loaded or lacks one of them.
PulseFunctions loadPulseFunctions(const std::string& soname);

// The process's table over "libpulse.so.0", loaded at the first call and kept for the later
// ones. Throws as loadPulseFunctions does; a call after a failure tries again.
const PulseFunctions& pulse();

} // namespace quelton
