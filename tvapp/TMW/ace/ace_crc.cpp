/*
 * Computes and checks the middleware's two checksums. The CRC-16 calls hand the bytes to board
 * control's shared core, and the check runs the stored value through the same register instead of
 * comparing results. CRC-32 uses its own table, built at compile time and spot-checked by a
 * static_assert.
 */
#include "tvapp/TMW/ace/ace_crc.h"

#include <array>

#include "tvapp/BCM/nvm/bcm_fcs16.h"
#include "tvapp/TMW/ace/ace_types.h"

namespace {

constexpr std::array<uint32_t, 256> make_crc32_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t b = 0; b < 256; ++b) {
    uint32_t v = b;
    for (int i = 0; i < 8; ++i) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
    t[b] = v;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kCrc32Table = make_crc32_table();
static_assert(kCrc32Table[1] == 0x77073096u && kCrc32Table[255] == 0x2D02EF8Du);

}  // namespace

uint16_t Ace_Crc16(const void* data, uint32_t length) { return bcm_fcs16_Calc(data, length); }

int32_t Ace_CheckCrc16(const void* data, uint32_t length, uint32_t stored) {
  uint16_t r = bcm_fcs16_Update(kFcs16Init, data, length);
  const uint8_t tail[2] = {static_cast<uint8_t>(stored & 0xFF), static_cast<uint8_t>((stored >> 8) & 0xFF)};
  r = bcm_fcs16_Update(r, tail, 2);
  return r == kFcs16Good ? ACE_OK : ACE_ERROR_CRC;
}

uint32_t Ace_Crc32(const void* data, uint32_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t r = 0;
  // From a register of 0, leading zero bytes change nothing, so blocks of zeros give 0xFFFFFFFF at
  // any length.
  for (uint32_t i = 0; i < length; ++i) r = (r >> 8) ^ kCrc32Table[(r ^ p[i]) & 0xFF];
  return r ^ 0xFFFFFFFFu;
}
