// A watch on the chip library's heap for the middleware's tests: the test
// binaries link VyrCore_MemAlloc and VyrCore_MemFree through wrappers
// (link-time wrapping, see tvapp/TMW/CMakeLists.txt) that keep the set of
// blocks handed out and not yet returned, so that a test can tell whether
// a particular block was freed.
#pragma once

#include <cstddef>

namespace acetest {

// True while the block is allocated and not yet freed.
bool heap_live(const void* block);
// Blocks allocated and not yet freed, by any thread.
size_t heap_live_count();

}  // namespace acetest
