// The settings file's writes and flushes as the engine's tests see them:
// the test binaries link stand-ins of Ace_NvmWriteBuffer and Ace_NvmFlush
// (nvs_testing.cpp) that log each call and can make the next ones fail.
#pragma once

#include <cstdint>
#include <vector>

namespace nvstest {

struct Write {
  uint32_t offset;
  uint32_t length;
};

// The writes and the number of flushes since the last clear.
std::vector<Write> writes();
uint32_t flushes();
void clear();
// The next `count` writes answer `result` without writing.
void fail_writes(int32_t result, uint32_t count = 1);

}  // namespace nvstest
