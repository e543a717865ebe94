// Empty steps for the chip-library services that are not built yet (see
// os_pending.h).
#include "tvapp/chiplib/os/os_pending.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<void (*)(const char*)> g_console_sink{nullptr};
}  // namespace

int VyrCore_DebugPrint(const char* format, ...) {
  char buffer[256];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
  va_end(ap);
  if (void (*sink)(const char*) = g_console_sink.load()) sink(buffer);
  return n < 0 ? 0 : (n < static_cast<int>(sizeof buffer) ? n : static_cast<int>(sizeof buffer) - 1);
}

void VyrCore_HostSetConsoleSink(void (*sink)(const char* text)) { g_console_sink.store(sink); }

// Until the memory services exist, no named block can be had, so the OS
// layer does not start.
void* VyrCore_MemSharedAlloc(const char*, uint32_t, int* existed) {
  if (existed) *existed = 0;
  return nullptr;
}
int VyrCore_MemSharedFree(const char*, void*) { return 2; }

int Os_PhysMemPoolCreate() { return 1; }
int Os_PhysMemPoolDestroy() { return 1; }

int Os_QueueServiceInit() { return 1; }
int Os_QueueServiceEnd() { return 1; }
int Os_TimersInit() { return 1; }
int Os_TimersEnd() { return 1; }

void VyrCore_VideoMemDump(int) {}
