// The wrappers behind nvs_testing.h.
#include "tvapp/TMW/QE/nvs_testing.h"

#include <mutex>

// Wraps the write and flush of the non-volatile store at link time, so that a test can list the
// writes, count the flushes and make writes fail. Both wrappers note the call in one locked log
// and then go on to the real function, except for a write that is due to fail.
extern "C" int32_t __real__Z18Ace_NvmWriteBufferjPKvj(uint32_t offset, const void* buffer, uint32_t length);
extern "C" int32_t __real__Z12Ace_NvmFlushv();

namespace {

struct Log {
  std::mutex lock;
  std::vector<nvstest::Write> writes;
  uint32_t flushes = 0;
  int32_t fail_result = 0;
  uint32_t fail_count = 0;
};

Log& log() {
  static Log* l = new Log;  // lives as long as the process
  return *l;
}

}  // namespace

extern "C" int32_t __wrap__Z18Ace_NvmWriteBufferjPKvj(uint32_t offset, const void* buffer, uint32_t length) {
  {
    Log& l = log();
    std::lock_guard<std::mutex> g(l.lock);
    l.writes.push_back({offset, length});
    // A failing write is logged but never reaches the store. After fail_writes(5, 2) the next two
    // writes return 5 and the third goes through, because the count has run down to 0.
    if (l.fail_count) {
      --l.fail_count;
      return l.fail_result;
    }
  }
  return __real__Z18Ace_NvmWriteBufferjPKvj(offset, buffer, length);
}

extern "C" int32_t __wrap__Z12Ace_NvmFlushv() {
  {
    Log& l = log();
    std::lock_guard<std::mutex> g(l.lock);
    ++l.flushes;
  }
  return __real__Z12Ace_NvmFlushv();
}

namespace nvstest {

std::vector<Write> writes() {
  std::lock_guard<std::mutex> g(log().lock);
  return log().writes;
}

uint32_t flushes() {
  std::lock_guard<std::mutex> g(log().lock);
  return log().flushes;
}

void clear() {
  std::lock_guard<std::mutex> g(log().lock);
  log().writes.clear();
  log().flushes = 0;
  log().fail_count = 0;
}

void fail_writes(int32_t result, uint32_t count) {
  std::lock_guard<std::mutex> g(log().lock);
  log().fail_result = result;
  log().fail_count = count;
}

}  // namespace nvstest
