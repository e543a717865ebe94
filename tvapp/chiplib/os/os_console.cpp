#include "tvapp/chiplib/os/os_console.h"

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
