// Console lines a flood repeats (a refused frame, each byte of a port): the
// first few of a kind in a second are printed, the ones after them counted,
// and the count goes out as one line ("... 10,000 more like it") when the
// next second begins, so that a flood of 2 million frames costs the console
// some lines a second, not a line a frame. Each kind of line keeps its own
// Repeats (a static of the place that prints it); any thread may use it.
#pragma once

#include <cstdint>
#include <mutex>

namespace board {

// The lines of a kind printed in a second before the rest are counted: a
// person who sends a few bad frames by hand still sees each of them.
inline constexpr uint32_t kRepeatsBurst = 16;

struct Repeats {
  const char* kind = nullptr;  // named in the count line: "... 12 more like it (Not a header)"
  std::mutex lock;
  uint64_t second_ns = 0;  // when the second of the lines printed began
  uint32_t printed = 0;    // lines printed in that second
  uint64_t counted = 0;    // lines held back since
};

// Whether the caller prints its line now. The first line of a new second
// first hands the count of those held back in the last one to `say` as a
// line's text ("... N more like it (kind)", no line end), which prints it
// through the caller's console function.
bool repeats_let(Repeats* repeats, void (*say)(const char* text));
// Forgets what was printed and counted (a new start of the program).
void repeats_reset(Repeats* repeats);

// "... 10,000 more like it" of a count, and " (kind)" when one is named.
void repeats_text(uint64_t count, const char* kind, char* out, unsigned size);

}  // namespace board
