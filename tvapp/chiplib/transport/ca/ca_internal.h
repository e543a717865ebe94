// What the descrambler's two source files share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/transport/ca/hwl_ca.h"

#define CA_PRINT(...) Hwl_DebugPrint(HWL_CA, 3, __VA_ARGS__)

namespace ca {

// A key context as the instance's open leaves it: free, key type 1.
void free_key_context(CaKeyContext* c, uint32_t slot);

}  // namespace ca

// A cipher word, the layout of a PID filter's descrambler and scrambler
// words and of the pipes' default words: bits 0-2 the algorithm code, bits
// 4-5 the mode code (mode - 1), bits 8-9 the M2 system key number, keys A,
// B and C (CW slots) in bits 12-17, 18-23 and 24-29, bit 30 the setting's
// flag, bit 31 a cipher that is off.
struct CaCipherWord {
  uint32_t word;
  constexpr uint32_t code() const { return word & 7u; }
  constexpr uint32_t mode_code() const { return (word >> 4) & 3u; }
  constexpr uint32_t m2() const { return (word >> 8) & 3u; }
  constexpr uint32_t key(uint32_t k) const { return (word >> (12 + 6 * k)) & 0x3Fu; }
  constexpr uint32_t flag() const { return (word >> 30) & 1u; }
  constexpr bool off() const { return (word >> 31) != 0; }
};
static_assert(sizeof(CaCipherWord) == 4);

namespace ca {

// A cipher word: algorithm code, mode (1..3), M2 key number, keys A, B, C
// (CW slots), the flag, and bit 31 for a cipher that is off.
CaCipherWord cipher_word(uint32_t code, bool off, uint32_t mode, uint32_t m2, const uint32_t key[3], uint32_t flag);
// Keys A, B, C of a cipher word (less 32 when 32 or more) and its flag.
void decode_keys(CaCipherWord word, uint32_t key[3], uint32_t* flag);
// A key table entry's control word: the key type's code, keys that are
// table slots (else internal keys), keys A, B and C, and the load bit.
constexpr CaKeyControlWord key_control_word(uint32_t type_code, bool slots, const uint32_t key[3], bool load) {
  uint32_t w = (type_code & 7u) | (slots ? 8u : 0u);
  w |= (key[0] & 0x3Fu) << 8 | (key[1] & 0x3Fu) << 16 | (key[2] & 0x3Fu) << 24;
  if (load) w |= 1u << 31;
  return CaKeyControlWord{w};
}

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
