/*
 * Turns a floating-point colour matrix into packed fixed-point words and writes converter sets and
 * limits to the graphics planes' registers. Sets are kept in a table in the shared frame block
 * beside each overlay's selected id, so storing and selecting may come in either order; the
 * registers are written once both agree on an id. Limits bypass the table and go straight to the
 * registers.
 */
#include "tvapp/chiplib/overlay/ovl_colcon.h"

#include <cmath>

#include "hwaccess/uapi/hwl_framex.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

// clang-format off
constexpr int kNotOnThisChip = 28;  // the video overlays' converters have no limits here
constexpr uint32_t kGraphicsCoeffRegs[2] = {0x1120, 0x6924};  // six consecutive words each
constexpr uint32_t kGraphicsLimitRegs[2][6] = {{0x1158, 0x115C, 0x116C, 0x1098, 0x109C, 0x10A0},
                                                {0x693C, 0x6940, 0x6944, 0x10A8, 0x10AC, 0x10B0}};
// clang-format on

// A float's integer part as a 32-bit value; values beyond the range (and
// NaN) saturate instead of being undefined.
int32_t truncate_saturated(float d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0f) return INT32_MAX;
  if (d <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(d);
}

}  // namespace

uint32_t Ovl_FloatToFixed(float x, uint32_t integer_bits, uint32_t fraction_bits) {
  // With 2 integer and 9 fraction bits, -1.5 scales to -768, becomes -768.5, truncates back to
  // -768 and is masked to 12 bits as 0xD00.
  float d = x * std::ldexp(1.0f, static_cast<int>(fraction_bits));
  d = d < 0.0f ? d - 0.5f : d + 0.5f;
  const uint32_t bits = integer_bits + fraction_bits + 1;
  // Shifting a 32-bit value by 32 is undefined, so full width gets its own mask.
  const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  return static_cast<uint32_t>(truncate_saturated(d)) & mask;
}

int Ovl_ColConMatrixToRegs(const float* matrix, uint32_t* words) {
  for (int r = 0; r < 3; ++r) {
    const float* row = matrix + 5 * r;
    words[2 * r] = Ovl_FloatToFixed(row[0], 2, 9) | Ovl_FloatToFixed(row[1], 2, 9) << 16;
    words[2 * r + 1] = Ovl_FloatToFixed(row[2], 2, 9) | Ovl_FloatToFixed(row[3], 10, 3) << 14;
  }
  return HWL_OK;
}

int OvlSetColConCoeff(HwlProcessContext* context, uint32_t name, const uint32_t* set) {
  if (name >= 3 && name <= 5) {
    Hwl_DebugPrint(HWL_OVL, 4, "OvlSetColConCoeff: Please note that this API is obsolete for Video Overlay.\n");
    return HWL_OK;
  }
  if (name != 1 && name != 2) return HWL_ERROR_NOT_SUPPORTED;
  const uint32_t id = set[0] & ~kOvlColConSelect;
  if (id < 1 || id > kOvlColConSetCount) return HWL_ERROR_BAD_PARAMETER;
  uint32_t* shared = context->frame->ovl_shared.word;
  uint32_t& selected = shared[kOvlRecordWords * (name - 1) + kOvlColConSelectedWord];
  uint32_t* table = shared + kOvlColConTableWord;
  if (set[0] & kOvlColConSelect) {
    selected = id;
  } else {
    for (uint32_t w = 0; w < kOvlColConSetWords; ++w) table[kOvlColConSetWords * (id - 1) + w] = set[w];
  }
  // Nothing may have been selected yet; then the set just stored waits in the table.
  if (selected < 1 || selected > kOvlColConSetCount) return HWL_OK;
  const uint32_t* chosen = table + kOvlColConSetWords * (selected - 1);
  // With set 2 selected, storing set 3 stops here, and so does selecting a set whose slot does not
  // hold its id yet.
  if (chosen[0] != id) return HWL_OK;
  for (uint32_t w = 0; w < 6; ++w) {
    VyrCore_WriteReg32(static_cast<int>(context->frame->chip), kGraphicsCoeffRegs[name - 1] + 4 * w, chosen[1 + w]);
  }
  return HWL_OK;
}

int OvlSetColConLimits(uint32_t chip, uint32_t name, const uint32_t* limits) {
  if (name == 3 || name == 4) return kNotOnThisChip;
  if (name != 1 && name != 2) return HWL_ERROR_NOT_SUPPORTED;
  for (uint32_t w = 0; w < 6; ++w)
    VyrCore_WriteReg32(static_cast<int>(chip), kGraphicsLimitRegs[name - 1][w], limits[w]);
  return HWL_OK;
}
