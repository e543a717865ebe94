// The colour-management interface: switching, reading, writing and
// resetting the settings, and loading the register image into the block.
#include "tvapp/chiplib/ic/ic_cm.h"

#include <array>

#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/hwl_context.h"

namespace {

// Keeps the colour-management settings in the shared firmware block and copies their computed
// register image into chip 0. A set or reset stores a control record and recomputes the affected
// image words at once, but the mapped registers change only when HfwIccm_ApplyNewSettings walks
// kRegisterMap, which is built at compile time, and merges in each field. HfwIccm_Enable stands
// apart: it switches the block through its own register and loads nothing. The public functions
// run a check function first, directly or through the one they forward to, so the state pointer is
// known to be non-null afterwards.
constexpr int kChip = 0;  // the colour-management block is chip 0's

// ---- The register map of the image ------------------------------------------------------------

// One field of a register: image word, first bit, width.
struct Field {
  // Index into the words of one image. The blue stretch and the regions number their words
  // separately, so word 4 is a different value in each.
  uint8_t word;
  uint8_t shift;
  uint8_t width;
};
struct Register {
  uint32_t offset;
  bool blue_stretch;  // image words of the blue stretch, else of the region
  // Entries of `field` in use; the load loop does not visit the rest, which stay zero.
  uint8_t count;
  Field field[4];
};

constexpr Register pair(uint32_t offset, uint8_t word, bool blue = false) {
  return {offset, blue, 2, {{word, 0, 10}, {static_cast<uint8_t>(word + 1), 16, 10}}};
}
constexpr Register slopes(uint32_t offset, uint8_t word, bool blue = false) {
  return {offset, blue, 2, {{word, 0, 16}, {static_cast<uint8_t>(word + 1), 16, 16}}};
}
constexpr Register single(uint32_t offset, uint8_t word, uint8_t width) {
  return {offset, false, 1, {{word, 0, width}}};
}

using RegisterMap = std::array<Register, kIccmLoadedRegs>;

// Entries go in ascending register order, the blue stretch first, then 22 for each region.
// HfwIccm_ApplyNewSettings derives the region from an entry's position, so the order matters as
// much as the offsets.
constexpr RegisterMap make_register_map() {
  RegisterMap map = {};
  int n = 0;
  const uint32_t bs = kIccmBlueStretchReg;
  map[n++] = {bs, true, 4, {{0, 0, 10}, {1, 16, 10}, {2, 28, 1}, {3, 29, 1}}};
  map[n++] = pair(bs + 0x04, 4, true);
  map[n++] = pair(bs + 0x08, 6, true);
  map[n++] = slopes(bs + 0x0C, 8, true);
  map[n++] = pair(bs + 0x10, 10, true);
  map[n++] = pair(bs + 0x14, 12, true);
  map[n++] = slopes(bs + 0x18, 14, true);
  for (uint32_t k = 0; k < kIccmRegions; ++k) {
    const uint32_t b = kIccmRegionReg0 + kIccmRegionStride * k;
    map[n++] = {b, false, 4, {{0, 0, 3}, {1, 4, 3}, {2, 8, 3}, {3, 12, 3}}};
    map[n++] = {b + 0x04, false, 2, {{4, 0, 15}, {5, 16, 13}}};
    map[n++] = single(b + 0x08, 6, 12);
    map[n++] = pair(b + 0x0C, 7);
    map[n++] = single(b + 0x10, 9, 10);
    // Rotation below and above the centre hue, then the magnitude, mirror
    // angle and luma windows: two pairs and the slopes each, a gain after
    // the rotation windows.
    uint8_t w = 10;
    // Register r and image word w advance together. Group 0 takes words 10 to 15 from B+0x14 and
    // its gain, word 16, at B+0x20, so group 1 starts at word 17 and B+0x24. The last group ends
    // at word 41 and B+0x54, the last register within the 0x58 stride.
    uint32_t r = b + 0x14;
    for (int group = 0; group < 5; ++group) {
      map[n++] = pair(r, w);
      map[n++] = pair(r + 4, static_cast<uint8_t>(w + 2));
      map[n++] = slopes(r + 8, static_cast<uint8_t>(w + 4));
      r += 12;
      w = static_cast<uint8_t>(w + 6);
      if (group < 2) {
        map[n++] = single(r, w, 8);
        r += 4;
        w = static_cast<uint8_t>(w + 1);
      }
    }
  }
  return map;
}

constexpr RegisterMap kRegisterMap = make_register_map();

// An entry left unfilled has offset 0 and fails the comparison too, so a map that is too short
// does not compile.
constexpr bool ascending_and_complete(const RegisterMap& map) {
  for (int i = 0; i < kIccmLoadedRegs; ++i)
    if (map[i].offset != kIccmBlueStretchReg + 4u * static_cast<uint32_t>(i)) return false;
  return true;
}
static_assert(ascending_and_complete(kRegisterMap), "the image covers 0x6504 to 0x667C, one register after another");

// Shifting a 32-bit value by 32 is undefined in C++, hence the separate case for a full-width
// field. Width 10 at bit 16 gives 0x03FF0000.
constexpr uint32_t field_mask(const Field& f) {
  return (f.width == 32 ? 0xFFFFFFFFu : (1u << f.width) - 1u) << f.shift;
}

// ---- Argument checks ----------------------------------------------------------------------------

IccmState* state_of(const HwlChipInfo* context) {
  // Colour management owns the start of the firmware block (hwl_firmware.h
  // places its state at offset 0).
  return context && context->firmware ? static_cast<IccmState*>(context->firmware) : nullptr;
}

// Once this returns HFW_ICCM_OK, a caller can dereference state_of(context) without another test.
int check(const HwlChipInfo* context, uint32_t instance) {
  if (!state_of(context)) return HFW_ICCM_NULL_POINTER;
  if (instance != 0) return HFW_ICCM_BAD_INSTANCE;
  return HFW_ICCM_OK;
}

int check(const HwlChipInfo* context, uint32_t instance, uint32_t region) {
  if (int r = check(context, instance); r != HFW_ICCM_OK) return r;
  if (region >= kIccmRegions) return HFW_ICCM_BAD_REGION;
  return HFW_ICCM_OK;
}

int check(const HwlChipInfo* context, uint32_t instance, uint32_t region, const void* data) {
  if (int r = check(context, instance, region); r != HFW_ICCM_OK) return r;
  return data ? HFW_ICCM_OK : HFW_ICCM_NULL_POINTER;
}

int check_data(const HwlChipInfo* context, uint32_t instance, const void* data) {
  if (int r = check(context, instance); r != HFW_ICCM_OK) return r;
  return data ? HFW_ICCM_OK : HFW_ICCM_NULL_POINTER;
}

}  // namespace

// Only bit 0 of `enable` counts: 1 and 3 switch the block on, 0 and 2 switch it off.
int HfwIccm_Enable(const HwlChipInfo* context, uint32_t instance, uint32_t enable) {
  if (int r = check(context, instance); r != HFW_ICCM_OK) return r;
  const uint32_t old = VyrCore_ReadReg32(kChip, kIccmEnableReg);
  VyrCore_WriteReg32(kChip, kIccmEnableReg, (old & ~1u) | (enable & 1u));
  return HFW_ICCM_OK;
}

int HfwIccm_IsEnabled(const HwlChipInfo* context, uint32_t instance, int* enabled) {
  if (int r = check_data(context, instance, enabled); r != HFW_ICCM_OK) return r;
  *enabled = static_cast<int>(VyrCore_ReadReg32(kChip, kIccmEnableReg) & 1u);
  return HFW_ICCM_OK;
}

// Answers the stored settings, which can be ahead of the registers until the next
// HfwIccm_ApplyNewSettings.
int HfwIccm_GetBarCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region, IccmBarCntl* out) {
  if (int r = check(context, instance, region, out); r != HFW_ICCM_OK) return r;
  *out = state_of(context)->bar[region];
  return HFW_ICCM_OK;
}

// Replaces the whole bar record, so a caller that wants to change one value reads the record first
// with HfwIccm_GetBarCntl.
int HfwIccm_SetBarCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region, const IccmBarCntl* in) {
  if (int r = check(context, instance, region, in); r != HFW_ICCM_OK) return r;
  // The context is const but the state behind its firmware pointer is not, which is what lets a
  // set change it.
  IccmState* s = state_of(context);
  s->bar[region] = *in;
  HfwIccm_ComputeRegion(s, region);
  return HFW_ICCM_OK;
}

int HfwIccm_GetWinCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region, IccmWinCntl* out) {
  if (int r = check(context, instance, region, out); r != HFW_ICCM_OK) return r;
  *out = state_of(context)->win[region];
  return HFW_ICCM_OK;
}

int HfwIccm_SetWinCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region, const IccmWinCntl* in) {
  if (int r = check(context, instance, region, in); r != HFW_ICCM_OK) return r;
  IccmState* s = state_of(context);
  s->win[region] = *in;
  // A region has one image for both records, so a window change recomputes the bar's words as
  // well.
  HfwIccm_ComputeRegion(s, region);
  return HFW_ICCM_OK;
}

int HfwIccm_ResetBarCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region) {
  if (int r = check(context, instance, region); r != HFW_ICCM_OK) return r;
  HfwIccm_DefaultRegion(state_of(context), region);
  return HFW_ICCM_OK;
}

int HfwIccm_ResetWinCntl(const HwlChipInfo* context, uint32_t instance, uint32_t region) {
  return HfwIccm_ResetBarCntl(context, instance, region);
}

int HfwIccm_GetBlueStretch(const HwlChipInfo* context, uint32_t instance, IccmBlueStretch* out) {
  if (int r = check_data(context, instance, out); r != HFW_ICCM_OK) return r;
  *out = state_of(context)->blueStretch;
  return HFW_ICCM_OK;
}

int HfwIccm_SetBlueStretch(const HwlChipInfo* context, uint32_t instance, const IccmBlueStretch* in) {
  if (int r = check_data(context, instance, in); r != HFW_ICCM_OK) return r;
  IccmState* s = state_of(context);
  s->blueStretch = *in;
  HfwIccm_ComputeBlueStretch(s);
  return HFW_ICCM_OK;
}

int HfwIccm_ResetBlueStretch(const HwlChipInfo* context, uint32_t instance) {
  if (int r = check(context, instance); r != HFW_ICCM_OK) return r;
  HfwIccm_DefaultBlueStretch(state_of(context));
  return HFW_ICCM_OK;
}

int HfwIccm_ApplyNewSettings(const HwlChipInfo* context, uint32_t instance) {
  if (int r = check(context, instance); r != HFW_ICCM_OK) return r;
  const IccmState* s = state_of(context);
  for (int i = 0; i < kIccmLoadedRegs; ++i) {
    const Register& reg = kRegisterMap[i];
    // Entries 0 to 6 are the blue stretch. Entry 29, for example, gives (29 - 7) / 22 = 1, and its
    // offset 0x6578 is the first register of region 1.
    const uint32_t region = reg.blue_stretch ? 0 : static_cast<uint32_t>(i - kIccmBlueStretchRegs) / kIccmRegionRegs;
    const uint32_t* image = reg.blue_stretch ? s->blueStretchImage.word : s->regionImage[region].word;
    uint32_t v = VyrCore_ReadReg32(kChip, reg.offset);
    for (int f = 0; f < reg.count; ++f) {
      const Field& field = reg.field[f];
      // The mask also cuts a word that is wider than its field: 0xFFFFFFFF in a 10-bit field at
      // bit 16 sets bits 16 to 25 and leaves the neighbouring field alone.
      const uint32_t mask = field_mask(field);
      v = (v & ~mask) | ((image[field.word] << field.shift) & mask);
    }
    VyrCore_WriteReg32(kChip, reg.offset, v);
  }
  return HFW_ICCM_OK;
}
