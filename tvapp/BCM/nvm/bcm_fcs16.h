// The 16-bit frame check sequence of HDLC and PPP (CRC-16/X.25): the
// polynomial 0x1021 bit-reflected (0x8408), register started at 0xFFFF,
// the result complemented. A block followed by its sequence, low byte
// first, leaves the register at the good value 0xF0B8. Board records and
// the middleware's CRC-16 share this one core.
#pragma once

#include <cstdint>

inline constexpr uint16_t kFcs16Init = 0xFFFF;
inline constexpr uint16_t kFcs16Good = 0xF0B8;

// Runs the register over the bytes (no complement).
uint16_t bcm_fcs16_Update(uint16_t fcs, const void* data, uint32_t length);
// The check sequence of the bytes (already complemented).
uint16_t bcm_fcs16_Calc(const void* data, uint32_t length);
// 0 when the bytes followed by `stored` (low byte first) leave the good
// value, else 5.
int32_t bcm_fcs16_Check(const void* data, uint32_t length, uint16_t stored);
