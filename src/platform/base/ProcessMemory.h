// How the program's heap behaves over many ringings: each ringing starts threads of its own (the
// sound server's loop, the sound file's reader) and ends them again, and the memory they used
// is handed back when the sound device closes, so that a clock that rings every day stays the
// size it was.
#pragma once

namespace quelton {

// Called once, first thing in main: every thread allocates from the one heap. With the C
// library's default, a thread may get a heap of its own, which outlives it and which its
// successors do not always reuse, so the program grew by a heap every so many ringings.
void useOneHeapForAllThreads() noexcept;

// Hands the heap's free pages back to the system.
void returnFreedMemory() noexcept;

} // namespace quelton
