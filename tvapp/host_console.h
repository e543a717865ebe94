// The host program's own console lines (the set's layers have theirs): "tvapp: " and the text, written whole to the
// standard output, so that another thread's line never falls between the two.
#pragma once

#include <cstdarg>
#include <cstdio>

__attribute__((format(printf, 1, 2))) inline int host_console(const char* format, ...) {
  va_list args;
  va_start(args, format);
  flockfile(stdout);
  const int prefix = std::fputs("tvapp: ", stdout) < 0 ? -1 : 7;
  const int text = std::vprintf(format, args);
  funlockfile(stdout);
  va_end(args);
  return prefix < 0 || text < 0 ? -1 : prefix + text;
}
