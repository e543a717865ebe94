// What the descrambler's two source files share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/transport/ca/hwl_ca.h"

#define CA_PRINT(...) Hwl_DebugPrint(HWL_CA, 3, __VA_ARGS__)

namespace ca {

// A key context as the instance's open leaves it: free, key type 1.
void free_key_context(CaKeyContext* c, uint32_t slot);

// A cipher word: algorithm code, mode (1..3), M2 key number, keys A, B, C
// (CW slots), the flag, and bit 31 for a cipher that is off.
uint32_t cipher_word(uint32_t code, bool off, uint32_t mode, uint32_t m2, const uint32_t key[3], uint32_t flag);
// Keys A, B, C of a cipher word (less 32 when 32 or more) and its flag.
void decode_keys(uint32_t word, uint32_t key[3], uint32_t* flag);

bool lock(uint32_t mutex);
void unlock(uint32_t mutex);

// One kind of slot handle of the process context, for the handle checks.
struct SlotKind {
  const char* who;   // the check's name in its messages
  const char* what;  // "PID filter", "CW", "IV"
  size_t offset;     // of the handles in CaProcessContext
  uint32_t count;
  const char* null_text = nullptr;  // the message for a null handle, when not the usual one
};
struct Owner {
  HwlProcessContext* owner;
  CaHandle* handle;
  CaProcessContext* process;
  CaSystemContext* system;
  uint32_t index;
  uint32_t chip;
  uint32_t device;
};
int check_slot_handle(HWL_HANDLE h, const SlotKind& kind, Owner* out);

// The slot an open of `name` takes: the process's handle of that name, else
// its first free one; -1 when none is free.
struct Slot {
  int index;
};
inline Slot choose_slot(const CaHandle* handles, uint32_t n, uint32_t name) {
  for (uint32_t i = 0; i < n; ++i) {
    if (handles[i].name == name) return {static_cast<int>(i)};
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (handles[i].name == kCaFree) return {static_cast<int>(i)};
  }
  return {-1};
}

// One more open of a slot handle (and of the instance, by the caller).
inline void take_handle(CaHandle* h, uint32_t name, HwlProcessContext* owner) {
  if (h->ref_count == 0) *h = {name, 1, kCaTypeWord, owner};
  else ++h->ref_count;
}
// One open fewer of a slot handle and of the instance; a handle whose
// count reaches 0 is free and no longer names its owner.
inline void drop_handle(CaProcessContext* p, CaHandle* h) {
  if (p->open_count) --p->open_count;
  if (h->ref_count && --h->ref_count == 0) {
    h->name = kCaFree;
    h->owner = nullptr;
  }
}

}  // namespace ca
