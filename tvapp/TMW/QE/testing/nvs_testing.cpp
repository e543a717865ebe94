// The wrappers behind nvs_testing.h.
#include "tvapp/TMW/QE/testing/nvs_testing.h"

#include <mutex>

#include "platform/testing/standin.h"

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

VYR_STANDIN(int32_t, Ace_NvmWriteBuffer, (uint32_t offset, const void* buffer, uint32_t length)) {
  {
    Log& l = log();
    std::lock_guard<std::mutex> g(l.lock);
    // Logged before the failure check, so a write that is made to fail still shows up in writes().
    l.writes.push_back({offset, length});
    // After fail_writes(5, 2) the next two writes answer 5 without reaching the real function, and
    // the third goes through.
    if (l.fail_count) {
      --l.fail_count;
      return l.fail_result;
    }
  }
  // The lock is released by now, so the real write does not hold up other threads' logging.
  return VYR_REAL(Ace_NvmWriteBuffer)(offset, buffer, length);
}

VYR_STANDIN(int32_t, Ace_NvmFlush, ()) {
  {
    Log& l = log();
    std::lock_guard<std::mutex> g(l.lock);
    ++l.flushes;
  }
  return VYR_REAL(Ace_NvmFlush)();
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
  // fail_result may keep its old value, as it is read only while fail_count is non-zero.
  log().fail_count = 0;
}

void fail_writes(int32_t result, uint32_t count) {
  std::lock_guard<std::mutex> g(log().lock);
  log().fail_result = result;
  log().fail_count = count;
}

}  // namespace nvstest
