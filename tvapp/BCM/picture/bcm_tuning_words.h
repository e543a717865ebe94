// Helpers of the parts that send tuning data: words of the DTT_av image and
// the tuning server's parameter call with a list of values or a run of
// image words.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "tvapp/BCM/settings/bcm_dtt.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/tuning/dtt_core.h"

namespace bcm_tuning {

// Word n of the picture and sound tuning data (0 past its end).
inline int32_t W(uint32_t n) { return bcm_dtt_AvWord(n); }

// The largest run of values one parameter call carries here.
inline constexpr uint32_t kMaxValues = 256;

// One parameter call with the listed values.
inline void send(HWL_HANDLE handle, uint32_t module, uint32_t index, uint32_t opcode,
                 std::initializer_list<int32_t> values) {
  uint32_t v[kMaxValues];
  uint32_t n = 0;
  for (int32_t x : values)
    if (n < kMaxValues) v[n++] = static_cast<uint32_t>(x);
  DTT_SetParameter(handle, module, index, opcode, n, n ? v : nullptr);
}

// One parameter call whose values are `count` image words from `first`.
inline void send_words(HWL_HANDLE handle, uint32_t module, uint32_t index, uint32_t opcode, uint32_t first,
                       uint32_t count) {
  uint32_t v[kMaxValues];
  if (count > kMaxValues) count = kMaxValues;
  for (uint32_t i = 0; i < count; ++i) v[i] = static_cast<uint32_t>(W(first + i));
  DTT_SetParameter(handle, module, index, opcode, count, v);
}

// Opcodes first_op, first_op + 1, ... each with one image word, from
// first_word on.
inline void send_each(HWL_HANDLE handle, uint32_t module, uint32_t index, uint32_t first_op, uint32_t first_word,
                      uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) send_words(handle, module, index, first_op + i, first_word + i, 1);
}

// An index into a per-class block: -1 and classes above 15 take `other`.
inline uint32_t class_index(int32_t input_class, uint32_t other) {
  return input_class < 0 || input_class > 15 ? other : static_cast<uint32_t>(input_class);
}

}  // namespace bcm_tuning
