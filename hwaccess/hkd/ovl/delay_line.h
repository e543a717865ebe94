// The field delay line: a numbered line owns a pool of fixed-size buffers
// (its elements) and an ordered row of slots, slot 0 the newest entry and
// slot k the entry of k shifts ago. An element is free again as soon as no
// slot names it, so a buffer still read as a delayed field is never handed
// out for a new one. The line stores pointers only, never touches the
// buffers and takes no lock: every caller runs in the overlay's interrupt
// paths or in the message parser with local interrupts off.
//
// The overlay engine numbers its lines per overlay n: the source line n
// (5 field descriptors), the display line n + 3 (8 display outputs) and the
// command-list line n + 6 (8 one-word command lists).
#pragma once

#include <cstdint>

inline constexpr uint32_t DL_LINES = 20;
inline constexpr uint32_t DL_MAX_ELEMENTS = 100;  // a pool holds at most 99

struct dl_line {
  void* element[DL_MAX_ELEMENTS];  // the pool: entries 0 .. num_elements - 1
  void* slot[DL_MAX_ELEMENTS];     // slot 0 newest; null empty
  uint32_t num_elements;
  uint32_t num_slots;  // the depth
};

// The table of lines, zero at module load (every line of depth 0).
extern dl_line g_dl_lines[DL_LINES];

// Line numbers run from 0 to 19; the callers keep them in range.
// 0, or 12 (with an assertion, the line unchanged) for 100 or more elements.
uint32_t dl_init(uint32_t line, void* base, uint32_t count, uint32_t stride);
uint32_t dl_reset(uint32_t line);
// The lowest-numbered free element taken into slot 0; null when slot 0 is
// taken already or every element is held.
void* dl_get_free(uint32_t line);
uint32_t dl_ref();
// 0, or 6 (with an assertion) for a null element.
uint32_t dl_deref(uint32_t line, void* element);
uint32_t dl_deref_to_end(uint32_t line, void* element);
uint32_t dl_shift(uint32_t line);
// The oldest slot; null for a line of depth 0.
void* dl_get(uint32_t line);
// Slot k; null (with an assertion) when k is not below the depth.
void* dl_get_delayed(uint32_t line, uint32_t delay);
// The destination line becomes a copy of the source line whose pointers
// are moved from the old pool block to the new one.
uint32_t dl_replace(uint32_t destination, uint32_t source, void* new_base, void* old_base);
void dl_debug(uint32_t line);
