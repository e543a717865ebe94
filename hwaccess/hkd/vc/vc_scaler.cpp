// The capture scaler's coefficients (opcode 74): each channel's horizontal
// polyphase scaler in front of the capture writer takes its increment,
// output width, mode and two sets of 17 phases of ten taps.
#include <cstring>

#include "hwaccess/hkd/vc/hki_vc.h"

namespace {

constexpr uint32_t kControl[2] = {0x3C60, 0x3DF0};
constexpr uint32_t kIncrement[2] = {0x3CA0, 0x3E30};
constexpr uint32_t kWidth[2] = {0x3CA4, 0x3E34};
constexpr uint32_t kMode[2] = {0x3CA8, 0x3E38};
constexpr uint32_t kAccess[2] = {0x3CB0, 0x3E40};
constexpr uint32_t kData[2][3] = {{0x3CB4, 0x3CB8, 0x3CBC}, {0x3E44, 0x3E48, 0x3E4C}};

constexpr uint32_t kPhases = 17;
constexpr uint32_t kPhaseWords = 5;
constexpr uint32_t kSetWords = kPhases * kPhaseWords;
constexpr uint32_t kFirstSet = 3;
static_assert(kFirstSet + 2 * kSetWords == VC_SCALER_RECORD_WORDS);

// The bits each tap uses, and where its field lies in the 20-byte phase
// entry (16-bit fields, taps 2 and 7 a byte followed by a padding byte).
constexpr uint32_t kTapBits[10] = {6, 7, 8, 9, 10, 9, 9, 8, 7, 6};
constexpr uint32_t kTapOffset[10] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 18};
constexpr bool kTapIsByte[10] = {false, false, true, false, false, false, false, true, false, false};

uint32_t tap(const uint8_t* entry, uint32_t t) {
  uint32_t v = entry[kTapOffset[t]];
  if (!kTapIsByte[t]) v |= static_cast<uint32_t>(entry[kTapOffset[t] + 1]) << 8;
  return v & ((1u << kTapBits[t]) - 1);
}

}  // namespace

uint32_t vcHki_set_ScalerCoefficients(tag_HKD_DEVICE_INFO* info, uint32_t channel, const uint32_t* record,
                                      uint32_t words) {
  if (!info || channel >= HKD_CAPTURES || !record || words < VC_SCALER_RECORD_WORDS) {
    hki_printf(VC_ERROR, "VC_HKI_SET_SCALER_COEFFICIENTS: VC %ld, %ld words refused\n", static_cast<long>(channel),
               static_cast<long>(words));
    return VC_BAD;
  }
  VcChannel* ch = &g_hkd_vc.channel[channel];
  hki_printf(VC_TRACE, "OpCode VC_HKI_SET_SCALER_COEFFICIENTS VC %ld\n", static_cast<long>(channel));
  ch->scaler_on = (vc_rd(info, kControl[channel]) & 3u) != 0 ? 1u : 0u;
  vc_field(info, kWidth[channel], 0, 13, record[2]);
  ch->width = record[2];
  vc_field(info, kIncrement[channel], 4, 25, record[0]);
  vc_wr(info, kMode[channel], ch->source == 5 ? 0x05000500u : 0x06000600u);

  vc_wr(info, kAccess[channel], 2);
  for (uint32_t s = 0; s < 2; ++s) {
    for (uint32_t p = 0; p < kPhases; ++p) {
      uint8_t entry[4 * kPhaseWords];
      std::memcpy(entry, record + kFirstSet + s * kSetWords + p * kPhaseWords, sizeof entry);
      uint32_t t[10];
      for (uint32_t i = 0; i < 10; ++i) t[i] = tap(entry, i);
      vc_wr(info, kAccess[channel], p << 8 | 2u | s << 16);
      vc_wr(info, kData[channel][0], t[0] | t[1] << 6 | t[2] << 14 | t[3] << 22);
      vc_wr(info, kData[channel][1], t[4] | t[5] << 10 | t[6] << 19);
      vc_wr(info, kData[channel][2], t[7] | t[8] << 8 | t[9] << 16);
    }
  }
  vc_wr(info, kAccess[channel], 0);
  return 0;
}
