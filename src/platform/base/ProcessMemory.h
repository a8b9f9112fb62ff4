// How the program's heap behaves over many ringings: each ringing starts threads of its own (the
// sound server's loop, the sound file's reader) and ends them again, and the memory they used
// is handed back when the sound device closes, so that a clock that rings every day stays the
// size it was.
#pragma once

namespace quelton {

// Called once, first thing in main, before any thread starts. Every thread allocates from the one
// heap, and a large block (a sound's frames, the sound library's buffers) always comes straight
// from the system and goes straight back when it is freed. With the C library's defaults a
// thread may get a heap of its own that outlives it, and after the first large block is freed
// the later ones come from the heap, where what a finishing thread frees after the trim stays:
// the program grew by some 200 kB at its second ringing and again every so many ringings.
void configureHeap() noexcept;

// Hands the heap's free pages back to the system.
void returnFreedMemory() noexcept;

} // namespace quelton
