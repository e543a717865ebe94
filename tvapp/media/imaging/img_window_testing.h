// The stream manager's media window as the imaging engine's tests and its
// benchmark see it: AVSM_GetVideoMemory and AVSM_AlignVideoBuffer are
// answered by stand-ins (img_window_testing.cpp) with a real buffer of the
// test's chosen size, 4096-byte aligned and guarded on both sides, whose
// start stands for the base of video memory. Size 0 answers no video memory.
#pragma once

#include <cstdint>

namespace imgtest {

// The next AVSM_GetVideoMemory gives a window of this many bytes (32 MB at
// first); a window of another size is made anew at once, so window_base()
// and window_size() describe it before the engine asks for it.
void window_set_size(uint32_t bytes);
uint8_t* window_base();  // null before the first window
uint32_t window_size();
// The guard bytes on both sides of the window are as they were written.
bool window_guards_intact();
// Calls of AVSM_GetVideoMemory so far.
int window_requests();

}  // namespace imgtest
