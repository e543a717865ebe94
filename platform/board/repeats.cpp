// Console lines a flood repeats (see repeats.h).
#include "platform/board/repeats.h"

#include <cstdio>

#include "platform/board/board_clock.h"

namespace board {
namespace {

constexpr uint64_t kCountEveryNs = 1000000000ull;  // at most one count line a second

}  // namespace

void repeats_text(uint64_t count, const char* kind, char* out, unsigned size) {
  // The count with a comma between each group of three digits.
  char digits[32];
  char grouped[48];
  const int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(count));
  int at = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) grouped[at++] = ',';
    grouped[at++] = digits[i];
  }
  grouped[at] = '\0';
  if (kind) {
    std::snprintf(out, size, "... %s more like it (%s)", grouped, kind);
  } else {
    std::snprintf(out, size, "... %s more like it", grouped);
  }
}

bool repeats_let(Repeats* repeats, void (*say)(const char* text)) {
  const uint64_t now = monotonic_ns();
  uint64_t count = 0;
  bool print = false;
  {
    std::lock_guard<std::mutex> hold(repeats->lock);
    if (repeats->printed == 0 || now - repeats->second_ns >= kCountEveryNs) {
      count = repeats->counted;
      repeats->counted = 0;
      repeats->second_ns = now;
      repeats->printed = 0;
    }
    print = repeats->printed < kRepeatsBurst;
    if (print) {
      ++repeats->printed;
    } else {
      ++repeats->counted;
    }
  }
  if (count > 0 && say) {
    char text[160];
    repeats_text(count, repeats->kind, text, sizeof text);
    say(text);
  }
  return print;
}

void repeats_reset(Repeats* repeats) {
  std::lock_guard<std::mutex> hold(repeats->lock);
  repeats->second_ns = 0;
  repeats->printed = 0;
  repeats->counted = 0;
}

}  // namespace board
