// The capture scaler's golden: a coefficient record of 173 words (opcode 74)
// whose taps exceed every field's width and change sign, and the data words
// its phases must give, written out once from the packing of the scaler's
// coefficient registers (taps 0-3 into the first word at bits 0, 6, 14 and
// 22, taps 4-6 into the second at 0, 10 and 19, taps 7-9 into the third at
// 0, 8 and 16, each tap cut to its 6, 7, 8, 9, 10, 9, 9, 8, 7 or 6 bits;
// taps 2 and 7 are the low byte of their 16-bit slot). The record is also
// what the chip library sends for these filters (`HwlVc_SetScalerRatioCoeff`).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "hwaccess/hkd/testing/event_tap.h"

namespace vctest {

inline constexpr uint32_t kScalerRatio = 0x0FEDCBA9;    // 25 bits taken
inline constexpr uint32_t kScalerOutputWidth = 0x2ABC;  // 13 bits taken
// The increment and width registers before the load: their other bits stay.
inline constexpr uint32_t kScalerIncrementBefore = 0xF000000F;
inline constexpr uint32_t kScalerWidthBefore = 0xFFFFFFFF;
inline constexpr uint32_t kScalerIncrementAfter = 0xFEDCBA9F;
inline constexpr uint32_t kScalerWidthAfter = 0xFFFFEABC;

// Tap t of phase p of set s (0 luma, 1 chroma), in -1024..1023.
constexpr int16_t scaler_tap(uint32_t s, uint32_t p, uint32_t t) {
  return static_cast<int16_t>(static_cast<int32_t>(((s * 17 + p) * 7919 + t * 104729) % 2048) - 1024);
}

// One set as the chip library's filter block: 17 phases of 10 taps.
inline std::vector<int16_t> scaler_block(uint32_t s) {
  std::vector<int16_t> b;
  for (uint32_t p = 0; p < 17; ++p) {
    for (uint32_t t = 0; t < 10; ++t) b.push_back(scaler_tap(s, p, t));
  }
  return b;
}

// The record: ratio, a word not used, output width, then the two sets.
inline std::vector<uint32_t> scaler_record() {
  std::vector<uint32_t> w(173, 0);
  w[0] = kScalerRatio;
  w[1] = 0x5A5A5A5A;
  w[2] = kScalerOutputWidth;
  for (uint32_t s = 0; s < 2; ++s) {
    const std::vector<int16_t> b = scaler_block(s);
    std::memcpy(&w[3 + 85 * s], b.data(), 2 * b.size());
  }
  return w;
}

// The three data words of each phase, set 0 then set 1.
inline constexpr uint32_t kScalerGolden[34][3] = {
    {0x52CC8640, 0x04B5F464, 0x002148AF},  // set 0 phase 0
    {0x0E88422F, 0x0C29B353, 0x0010379E},  // set 0 phase 1
    {0x4A441DDE, 0x03A56E42, 0x003F268D},  // set 0 phase 2
    {0x063FD98D, 0x0B192931, 0x002E157C},  // set 0 phase 3
    {0x41FB957C, 0x0294E420, 0x001D046B},  // set 0 phase 4
    {0x7DB7512B, 0x0A08A30F, 0x000C735A},  // set 0 phase 5
    {0x39730CDA, 0x01845DFE, 0x003B6249},  // set 0 phase 6
    {0x752EC889, 0x08F818ED, 0x002A5138},  // set 0 phase 7
    {0x30EA8478, 0x0073D7DC, 0x00194027},  // set 0 phase 8
    {0x6CA64027, 0x07EF92CB, 0x00082F16},  // set 0 phase 9
    {0x28621BD6, 0x0F634DBA, 0x00371E05},  // set 0 phase 10
    {0x641DD785, 0x06DF08A9, 0x00260DF4},  // set 0 phase 11
    {0x1FD99374, 0x0E52C798, 0x00157CE3},  // set 0 phase 12
    {0x5B954F23, 0x05CE8287, 0x00046BD2},  // set 0 phase 13
    {0x17510AD2, 0x0D423D76, 0x00335AC1},  // set 0 phase 14
    {0x530CC681, 0x04BDF865, 0x002249B0},  // set 0 phase 15
    {0x0EC88270, 0x0C31B754, 0x0011389F},  // set 0 phase 16
    {0x4A845E1F, 0x03AD7243, 0x0000278E},  // set 1 phase 0
    {0x064019CE, 0x0B212D32, 0x002F167D},  // set 1 phase 1
    {0x423BD5BD, 0x029CE821, 0x001E056C},  // set 1 phase 2
    {0x7DF7916C, 0x0A10A710, 0x000D745B},  // set 1 phase 3
    {0x39B34D1B, 0x018C61FF, 0x003C634A},  // set 1 phase 4
    {0x756F08CA, 0x09001CEE, 0x002B5239},  // set 1 phase 5
    {0x312AC4B9, 0x007BDBDD, 0x001A4128},  // set 1 phase 6
    {0x6CE68068, 0x07F796CC, 0x00093017},  // set 1 phase 7
    {0x28A25C17, 0x0F6B51BB, 0x00381F06},  // set 1 phase 8
    {0x645E17C6, 0x06E70CAA, 0x00270EF5},  // set 1 phase 9
    {0x2019D3B5, 0x0E5ACB99, 0x00167DE4},  // set 1 phase 10
    {0x5BD58F64, 0x05D68688, 0x00056CD3},  // set 1 phase 11
    {0x17914B13, 0x0D4A4177, 0x00345BC2},  // set 1 phase 12
    {0x534D06C2, 0x04C5FC66, 0x00234AB1},  // set 1 phase 13
    {0x0F08C2B1, 0x0C39BB55, 0x001239A0},  // set 1 phase 14
    {0x4AC49E60, 0x03B57644, 0x0001288F},  // set 1 phase 15
    {0x06805A0F, 0x0B293133, 0x0030177E},  // set 1 phase 16
};

// A register write of the load, as the firmware's event log holds it.
struct ScalerWrite {
  uint32_t offset;
  uint32_t value;
  bool operator==(const ScalerWrite& o) const { return offset == o.offset && value == o.value; }
};

struct ScalerRegisters {
  uint32_t control, increment, width, mode, access, data[3];
};
inline constexpr ScalerRegisters kScalerRegs[2] = {{0x3C60, 0x3CA0, 0x3CA4, 0x3CA8, 0x3CB0, {0x3CB4, 0x3CB8, 0x3CBC}},
                                                   {0x3DF0, 0x3E30, 0x3E34, 0x3E38, 0x3E40, {0x3E44, 0x3E48, 0x3E4C}}};

// The whole load's writes in order: width, increment, mode, then each
// phase's access word and its three data words, the access closed.
inline std::vector<ScalerWrite> scaler_expected_log(uint32_t c, uint32_t mode) {
  const ScalerRegisters& r = kScalerRegs[c];
  std::vector<ScalerWrite> w = {
      {r.width, kScalerWidthAfter}, {r.increment, kScalerIncrementAfter}, {r.mode, mode}, {r.access, 2}};
  for (uint32_t s = 0; s < 2; ++s) {
    for (uint32_t p = 0; p < 17; ++p) {
      w.push_back({r.access, p << 8 | 2u | s << 16});
      for (uint32_t k = 0; k < 3; ++k) w.push_back({r.data[k], kScalerGolden[17 * s + p][k]});
    }
  }
  w.push_back({r.access, 0});
  return w;
}

// The scaler register writes of a channel in the event log (hkdtest's event tap).
inline std::vector<ScalerWrite> scaler_logged(uint32_t c) {
  std::vector<ScalerWrite> out;
  const uint32_t first = c ? 0x3DF0 : 0x3C60, last = c ? 0x3E4C : 0x3CBC;
  for (const hkdtest::Event& e : hkdtest::event_tap_register_writes(first, last)) out.push_back({e.id, e.value});
  return out;
}

}  // namespace vctest
