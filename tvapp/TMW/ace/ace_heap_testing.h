// A watch on the chip library's heap for the middleware's tests: the test
// binaries link stand-ins of VyrCore_MemAlloc and VyrCore_MemFree
// (ace_heap_testing.cpp) that keep the set of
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
