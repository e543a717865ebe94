#include "tvapp/tuning/dtt_console.h"

#include <cstdarg>
#include <cstdio>

int dtt_console(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  const int n = std::vprintf(format, ap);
  va_end(ap);
  return n;
}
