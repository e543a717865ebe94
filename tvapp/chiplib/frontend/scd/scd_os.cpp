// The framework's OS adapter: kernel semaphores and threads of the chip
// library's OS layer, and the message reporter.
#include "tvapp/chiplib/frontend/scd/scd_os.h"

#include <cstdarg>
#include <cstdio>

#include <atomic>

#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// The OS layer's lock time-outs count kernel ticks of 10 ms: 100 of the
// framework's units.
constexpr uint32_t kUnitsPerTick = 100;

// clang-format off
constexpr uint32_t kPriorityCodes[] = {
    VYRCORE_PRIO_CREATOR, VYRCORE_PRIO_1, VYRCORE_PRIO_20, VYRCORE_PRIO_40,
    VYRCORE_PRIO_70,      VYRCORE_PRIO_90, VYRCORE_PRIO_99,
};
// clang-format on
constexpr uint32_t kLevels = sizeof kPriorityCodes / sizeof kPriorityCodes[0];

std::atomic<void (*)(const char*)> g_sink{nullptr};

}  // namespace

uint32_t scd_os_mutex_create(uint32_t key, uint32_t initial, uint32_t* lock) {
  if (initial > 1 || !lock) return 1;
  uint32_t id = VyrCore_SemCreate(key, 1);
  *lock = id;
  return id == 0 ? 1 : 0;
}

uint32_t scd_os_mutex_lock(uint32_t lock, uint32_t timeout) {
  int32_t ticks = timeout == 0 ? -1 : static_cast<int32_t>((timeout + kUnitsPerTick - 1) / kUnitsPerTick);
  return VyrCore_SemLock(lock, ticks) == 0 ? 0 : 1;
}

uint32_t scd_os_mutex_unlock(uint32_t lock) { return VyrCore_SemUnlock(lock) == 0 ? 0 : 1; }
uint32_t scd_os_mutex_delete(uint32_t lock) { return VyrCore_SemDelete(lock) == 0 ? 0 : 1; }

uint32_t scd_os_task_create(ScdTaskEntry entry, void* argument, uint32_t level, void** thread) {
  if (level >= kLevels || !entry || !thread) return 1;
  VyrCore_TaskId id = VyrCore_TaskCreate(entry, argument, kPriorityCodes[level]);
  *thread = id;
  return id ? 0 : 1;
}

uint32_t scd_os_task_set_priority(void* thread, uint32_t level) {
  if (level >= kLevels) return 1;
  return VyrCore_TaskSetPriority(thread, kPriorityCodes[level]) == 0 ? 0 : 1;
}

uint32_t scd_os_task_delete(void* thread) { return VyrCore_TaskDelete(thread) == 0 ? 0 : 1; }

uint32_t scdReportError(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (void (*sink)(const char*) = g_sink.load()) {
    sink(text);
  } else {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
  return 0;
}

void scdHostSetReportSink(void (*sink)(const char* text)) { g_sink = sink; }
