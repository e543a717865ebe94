#include "tvapp/BCM/base/bcm_dbg.h"

#include <cstdarg>
#include <cstdio>

uint32_t g_bcmDbg = BCM_DBG_ALWAYS | BCM_DBG_WARN;

void bcm_dbg_Print(uint32_t mask, const char* format, ...) {
  if ((g_bcmDbg & mask) == 0) return;
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  // One write per line, so that lines of several threads do not mix.
  std::printf("@$ BCM:%s $@\n", text);
  std::fflush(stdout);
}

void bcm_dbg_Raw(const char* format, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  std::fputs(text, stdout);
  std::fflush(stdout);
}
