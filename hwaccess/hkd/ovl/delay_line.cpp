/*
 * Keeps a table of delay lines, each a pool of buffer pointers and a row of slots. After dl_init,
 * dl_shift ages the entries and empties slot 0, and dl_get_free then fills it with an element
 * found in no slot. There is no reference count: clearing the slots that name an element is what
 * releases it.
 */
#include "hwaccess/hkd/ovl/delay_line.h"

#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"

dl_line g_dl_lines[DL_LINES];

namespace {

constexpr char kFile[] = "hkd/ovl/delay_line";
constexpr uint32_t kDebugLevel = 0x20002000;

dl_line& L(uint32_t line) { return g_dl_lines[line % DL_LINES]; }

bool held(const dl_line& l, const void* element) {
  for (uint32_t s = 0; s < l.num_slots; ++s) {
    if (l.slot[s] == element) return true;
  }
  return false;
}

}  // namespace

uint32_t dl_init(uint32_t line, void* base, uint32_t count, uint32_t stride) {
  if (count >= DL_MAX_ELEMENTS) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "dl_init exceeded max number of allowed elements");
    return 12;
  }
  dl_line& l = L(line);
  std::memset(&l, 0, sizeof l);
  auto* at = static_cast<uint8_t*>(base);
  for (uint32_t i = 0; i < count; ++i) {
    l.element[i] = at + static_cast<uintptr_t>(i) * stride;
    ++l.num_elements;
  }
  // With as many slots as elements, an empty slot 0 leaves at least one element unheld for
  // dl_get_free.
  l.num_slots = l.num_elements;
  return 0;
}

// The counts stay while the pointers go null. A null element matches an empty slot in held(), so
// dl_get_free answers null until dl_init runs again.
uint32_t dl_reset(uint32_t line) {
  dl_line& l = L(line);
  for (uint32_t s = 0; s < l.num_slots && s < DL_MAX_ELEMENTS; ++s) l.slot[s] = nullptr;
  for (uint32_t e = 0; e < l.num_elements && e < DL_MAX_ELEMENTS; ++e) l.element[e] = nullptr;
  return 0;
}

void* dl_get_free(uint32_t line) {
  dl_line& l = L(line);
  if (l.num_slots == 0 || l.slot[0]) return nullptr;
  for (uint32_t e = 0; e < l.num_elements; ++e) {
    if (!held(l, l.element[e])) {
      l.slot[0] = l.element[e];
      return l.element[e];
    }
  }
  return nullptr;
}

uint32_t dl_ref() { return 0; }

uint32_t dl_deref(uint32_t line, void* element) {
  if (!element) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "dl_deref null pointer");
    return 6;
  }
  dl_line& l = L(line);
  for (uint32_t s = 0; s < l.num_slots; ++s) {
    if (l.slot[s] == element) l.slot[s] = nullptr;
  }
  return 0;
}

uint32_t dl_deref_to_end(uint32_t line, void* element) {
  if (!element) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "dl_deref_to_end null pointer");
    return 6;
  }
  dl_line& l = L(line);
  bool found = false;
  for (uint32_t s = 0; s < l.num_slots; ++s) {
    if (l.slot[s] == element) found = true;
    // Empties the matching slot and every older one; an element found in no slot clears nothing
    // and still answers 0.
    if (found) l.slot[s] = nullptr;
  }
  return 0;
}

uint32_t dl_shift(uint32_t line) {
  dl_line& l = L(line);
  // Runs from the oldest end so that no entry is overwritten before it is copied: at depth 4,
  // slots 3, 2, 1 take 2, 1, 0 and the old slot 3 drops out.
  for (uint32_t s = l.num_slots; s-- > 1;) l.slot[s] = l.slot[s - 1];
  l.slot[0] = nullptr;
  return 0;
}

void* dl_get(uint32_t line) {
  const dl_line& l = L(line);
  return l.num_slots ? l.slot[l.num_slots - 1] : nullptr;
}

void* dl_get_delayed(uint32_t line, uint32_t delay) {
  const dl_line& l = L(line);
  if (delay >= l.num_slots) {
    hki_assert(HKD_PRINT_ASSERT, kFile, __LINE__, "dl_get_delayed exceeded number of elements");
    return nullptr;
  }
  return l.slot[delay];
}

uint32_t dl_replace(uint32_t destination, uint32_t source, void* new_base, void* old_base) {
  dl_line& d = L(destination);
  if (&d != &L(source)) d = L(source);
  auto move = [&](void*& p) {
    if (p) p = static_cast<uint8_t*>(new_base) + (static_cast<uint8_t*>(p) - static_cast<uint8_t*>(old_base));
  };
  for (void*& p : d.element) move(p);
  // The slots must move with the pool because held() compares addresses. A pointer 128 bytes into
  // the old block ends 128 bytes into the new one.
  for (void*& p : d.slot) move(p);
  return 0;
}

void dl_debug(uint32_t line) {
  const dl_line& l = L(line);
  for (uint32_t s = 0; s < l.num_slots; ++s) {
    hki_printf(kDebugLevel, " DlSlot = %ld Element = 0x%x [%s]\n", static_cast<long>(s),
               static_cast<unsigned>(reinterpret_cast<uintptr_t>(l.slot[s])), l.slot[s] ? "A" : "NA");
  }
}
