/*
 * Keeps section filters in one fixed array and matches sections passed to deliver() against them,
 * calling the callbacks on the caller's own thread. The DMX_ entries below change the array, and
 * one mutex guards it on both sides. A filter takes sections once it has been allocated, given a
 * callback and started. The generation number ties a delivered message to one allocation of its
 * entry, so a message left over from a freed filter can be told apart.
 */
#include "fuzz/dmx_standin.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/DMX/dmx_internal.h"

namespace dmxstandin {
namespace {

struct Filter {
  DmxTidFilter tid;  // the record the engine holds a pointer to
  uint32_t pid;
  uint8_t table_id;
};

std::mutex g_lock;
Filter g_filters[DMX_TID_FILTERS];

// Compares addresses only and never reads through f, so a null or foreign pointer simply gives
// nullptr. Callers hold g_lock and call this before they touch the filter's fields.
Filter* own(DmxTidFilter* f) {
  for (Filter& x : g_filters) {
    if (&x.tid == f) return &x;
  }
  return nullptr;
}

// The section filter's bytes, as the processor compares them: a masked bit
// must be equal outside the not-match bits, and when any not-match bits are
// set one of them at least must differ. Bytes past a short section's end
// are not compared.
bool passes(const DmxTidFilter& f, const uint8_t* s, uint32_t length) {
  bool any_not_match = false, differs = false;
  // Byte 0, the table id, is left out because deliver compares it itself.
  for (uint32_t k = 1; k < 8 && k < length; ++k) {
    const uint8_t mask = f.mask[k];
    const uint8_t not_match = f.notMatch[k] & mask;
    if (((s[k] ^ f.match[k]) & mask & ~not_match) != 0) return false;
    if (not_match) {
      any_not_match = true;
      // With mask 0x3E, match 0x04 and not-match 0x3E, a byte of 0x04 differs nowhere and fails,
      // while 0x06 differs in bit 0x02 and passes. One differing bit in any of the bytes is enough
      // for the whole filter.
      if ((s[k] ^ f.match[k]) & not_match) differs = true;
    }
  }
  return !any_not_match || differs;
}

}  // namespace

uint32_t deliver(uint32_t pid, uint32_t kind, const uint8_t* section, uint32_t length) {
  // section[0] is read below, so an empty section must leave here.
  if (length == 0) return 0;
  // Who takes it is decided first; the callbacks run without the lock, as
  // the demultiplexer calls its subscribers (they start and stop filters).
  struct Taker {
    DmxTidFilter* tid;
    DmxSectionCallback callback;
    uint32_t cookie;
    uint32_t generation;
  };
  std::vector<Taker> takers;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    for (Filter& f : g_filters) {
      if (!f.tid.allocated || f.tid.stopped || !f.tid.callback) continue;
      if (f.pid != pid || f.table_id != section[0] || !passes(f.tid, section, length)) continue;
      // Copied under the lock, so a callback that stops, frees or reuses a filter does not disturb
      // this list. A filter stopped by an earlier callback is still called in this round, with the
      // generation it had here.
      takers.push_back({&f.tid, f.tid.callback, f.tid.cookie, f.tid.generation});
    }
  }
  for (const Taker& t : takers) {
    // Each taker gets its own block, freed as soon as its callback returns, so a callback that
    // needs the bytes later must copy them.
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(length));
    std::memcpy(copy, section, length);
    DmxSectionMessage m{length, t.cookie, t.generation, copy, kind};
    t.callback(kHandle, t.tid, &m);
    std::free(copy);
  }
  return static_cast<uint32_t>(takers.size());
}

uint32_t allocated() {
  std::lock_guard<std::mutex> hold(g_lock);
  uint32_t n = 0;
  for (const Filter& f : g_filters) n += f.tid.allocated ? 1 : 0;
  return n;
}

}  // namespace dmxstandin

using dmxstandin::g_filters;
using dmxstandin::g_lock;
using dmxstandin::own;

VYR_STANDIN(int, DMX_AllocateSectionFilter,
            (uint32_t handle, uint32_t pipe, uint32_t pid, uint32_t table_id, DmxTidFilter** filter)) {
  if (handle != dmxstandin::kHandle) return DMX_ERROR_BAD_HANDLE;
  if (!filter) return ACE_ERROR_NULL_POINTER;
  std::lock_guard<std::mutex> hold(g_lock);
  for (auto& f : g_filters) {
    if (f.tid.allocated) continue;
    // Saved before the entry is cleared, since the count must go on across reuse: a fresh entry
    // becomes 1 when allocated, 2 when freed and 3 when allocated again.
    const uint32_t generation = f.tid.generation + 1;
    f = {};
    // Recorded only; deliver does not compare the pipe.
    f.tid.pipe = pipe;
    f.tid.allocated = 1;
    // A new filter takes nothing until DMX_StartSectionFilter, which leaves time to set its
    // callback and bytes.
    f.tid.stopped = 1;
    f.tid.generation = generation;
    f.tid.mask[0] = 0xFF;
    f.tid.match[0] = static_cast<uint8_t>(table_id);
    f.pid = pid & 0xFFFF;
    f.table_id = static_cast<uint8_t>(table_id);
    *filter = &f.tid;
    return 0;
  }
  return DMX_ERROR_NO_FILTER;
}

VYR_STANDIN(int, DMX_SetSectionFilterCallback,
            (uint32_t, DmxTidFilter* filter, DmxSectionCallback callback, uint32_t cookie)) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!own(filter) || !filter->allocated) return DMX_ERROR_NOT_ALLOCATED;
  filter->callback = callback;
  filter->cookie = cookie;
  return 0;
}

VYR_STANDIN(int, DMX_SetSectionFilter,
            (uint32_t, DmxTidFilter* filter, const uint8_t* mask, uint8_t* match, uint8_t* not_match)) {
  if (!mask || !match || !not_match) return ACE_ERROR_NULL_POINTER;
  std::lock_guard<std::mutex> hold(g_lock);
  if (!own(filter) || !filter->allocated) return DMX_ERROR_NOT_ALLOCATED;
  for (int b = 0; b < 7; ++b) {
    // The caller's own match and not_match arrays are changed here: bits outside the mask are
    // cleared in place.
    match[b] &= mask[b];
    not_match[b] &= mask[b];
  }
  // The caller's seven bytes stand for section bytes 1 to 7; byte 0 keeps the table id set at
  // allocation.
  std::memcpy(filter->mask + 1, mask, 7);
  std::memcpy(filter->match + 1, match, 7);
  std::memcpy(filter->notMatch + 1, not_match, 7);
  return 0;
}

VYR_STANDIN(int, DMX_StartSectionFilter, (uint32_t, DmxTidFilter* filter)) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!own(filter) || !filter->allocated) return DMX_ERROR_NOT_ALLOCATED;
  filter->stopped = 0;
  return 0;
}

VYR_STANDIN(int, DMX_StopSectionFilter, (uint32_t, DmxTidFilter* filter)) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!own(filter) || !filter->allocated) return DMX_ERROR_NOT_ALLOCATED;
  filter->stopped = 1;
  return 0;
}

VYR_STANDIN(int, DMX_FreeSectionFilter, (uint32_t, DmxTidFilter* filter)) {
  std::lock_guard<std::mutex> hold(g_lock);
  if (!own(filter)) return DMX_ERROR_NOT_ALLOCATED;
  // Raised before the allocated test, so even a repeated free, which answers an error, moves the
  // generation on.
  ++filter->generation;
  if (!filter->allocated) return DMX_ERROR_NOT_ALLOCATED;
  filter->allocated = 0;
  filter->stopped = 1;
  return 0;
}

VYR_STANDIN(int, DMX_IsSectionFilterCurrent, (uint32_t, DmxTidFilter* filter, uint32_t generation, uint32_t* current)) {
  // Cleared first, so a foreign filter or an old generation reads as not current; the return value
  // is 0 in either case.
  if (current) *current = 0;
  std::lock_guard<std::mutex> hold(g_lock);
  if (current && own(filter) && filter->generation == generation) *current = 1;
  return 0;
}

// Scrambling detection and input settings: accepted, nothing behind them.
VYR_STANDIN(int, DMX_InitTSScramblingDetection, (uint32_t)) {
  return 0;
}
VYR_STANDIN(int, DMX_StopTSScramblingDetection, (uint32_t)) { return 0; }
VYR_STANDIN(int, DMX_TermTSScramblingDetection, (uint32_t)) { return 0; }
VYR_STANDIN(int, DMX_StartTSScramblingDetection,
            (uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, DmxScrambleCallback, uint32_t)) {
  return 0;
}
VYR_STANDIN(int, DMX_SetInputSettings, (uint32_t, const uint32_t*)) { return 0; }
