/*
 * Runs a 16-bit CRC register over bytes through a table built at compile time. Update exposes the
 * raw register so that a block can be fed in pieces, Calc seeds and complements it, and Check
 * carries it on through the stored sequence.
 */
#include "tvapp/BCM/nvm/bcm_fcs16.h"

#include <array>

#include "tvapp/BCM/bcm.h"

namespace {

constexpr std::array<uint16_t, 256> make_table() {
  std::array<uint16_t, 256> t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t v = b;
    // Eight shifts, low bit first: 1 becomes 0x8408, then 0x4204, 0x2102, 0x1081, 0x8C48, 0x4624,
    // 0x2312 and 0x1189.
    for (int i = 0; i < 8; ++i) v = (v & 1) ? (v >> 1) ^ 0x8408 : v >> 1;
    t[b] = static_cast<uint16_t>(v);
  }
  return t;
}

constexpr std::array<uint16_t, 256> kFcsTable = make_table();
// The first and last entries of the table as published with the PPP framing.
static_assert(kFcsTable[0] == 0x0000 && kFcsTable[1] == 0x1189 && kFcsTable[2] == 0x2312 && kFcsTable[255] == 0x0f78);

uint16_t step(uint16_t fcs, uint8_t byte) { return static_cast<uint16_t>((fcs >> 8) ^ kFcsTable[(fcs ^ byte) & 0xFF]); }

}  // namespace

uint16_t bcm_fcs16_Update(uint16_t fcs, const void* data, uint32_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < length; ++i) fcs = step(fcs, p[i]);
  return fcs;
}

uint16_t bcm_fcs16_Calc(const void* data, uint32_t length) {
  return static_cast<uint16_t>(bcm_fcs16_Update(kFcs16Init, data, length) ^ 0xFFFF);
}

int32_t bcm_fcs16_Check(const void* data, uint32_t length, uint16_t stored) {
  // Undoes Calc's complement, since the stored bytes must continue the raw register.
  uint16_t fcs = static_cast<uint16_t>(bcm_fcs16_Calc(data, length) ^ 0xFFFF);
  fcs = step(fcs, static_cast<uint8_t>(stored & 0xFF));
  fcs = step(fcs, static_cast<uint8_t>(stored >> 8));
  return fcs == kFcs16Good ? BCM_SUCCESS : BCM_ERR_CHECKSUM;
}
