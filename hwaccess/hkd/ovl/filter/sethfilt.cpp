// The horizontal polyphase filters of the video overlay scalers: the
// ten-tap and six-tap tables for a ratio, a sharpness or a loaded set, and
// their coefficient-register writers.
#include "hwaccess/hkd/ovl/filter/sethfilt.h"

#include <algorithm>
#include <cstring>

#include "hwaccess/hfw/enh/hfw_dr.h"
#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/lld/lld_regs.h"
#include "hwaccess/uapi/vyr_chip_ids.h"

#include "hwaccess/hkd/ovl/filter/sethfilt_tables.inc"

// clang-format off
// The sharpness rows by sharpness index (35 x sharpness / 99, at most 34).
const uint8_t kSharpnessLumaRow[35] = {
    16, 16, 15, 13, 14, 1, 0, 18, 6, 2, 8, 3, 8, 4, 2, 4, 5, 9, 0, 7, 5, 5, 3, 0, 8, 7, 6, 2, 4, 8, 8, 8, 8, 5, 5};
// The values are rows of kSharpnessRows. The planes have separate maps: sharpness 10 gives index
// 3, which is row 13 for luma and row 10 for chroma.
const uint8_t kSharpnessChromaRow[35] = {
    20, 20, 21, 10, 11, 6, 8, 17, 2, 19, 5, 3, 5, 4, 19, 4, 8, 9, 0, 5, 8, 8, 3, 8, 5, 5, 2, 5, 4, 5, 5, 5, 5, 8, 8};
// clang-format on

namespace {

constexpr char kFile[] = "hkd/ovl/sethfilt";
// Reports and leaves the decision to the caller: some callers return after it, others carry on
// with a default.
void fail(int line, const char* text) { hki_assert(HKD_PRINT_ASSERT, kFile, line, text); }

// Compares the low 16 bits alone, so whatever the upper half of the word holds does not matter.
bool table_b_chip(uint32_t device_word) {
  const uint16_t id = static_cast<uint16_t>(device_word & 0xFFFFu);
  return id == vyr::kDeviceM433 || id == vyr::kDeviceM423;
}
// These two targets take 17 phases; the other ten-tap targets take 9.
bool wide_target(uint32_t target) { return target == HFILT_OV0_32_Y || target == HFILT_OV0_32_UV; }
bool ov0_target(uint32_t target) { return target == HFILT_OV0_Y || target == HFILT_OV0_UV || wide_target(target); }
// Turns destination over source in percent into an increment of 1/4096: 200 gives 2048, 50 gives
// 8192. A percentage of 0 counts as 1:1, which also avoids the division by zero.
uint32_t ratio_of(const HorzFilterParams* f) { return f->RatioPercent ? 409600 / f->RatioPercent : 4096; }

// One register: the fields {tap value, low bit, width} replace their bits.
struct Field {
  int32_t value;
  uint32_t low, width;
};
// One read and one write whatever the number of fields; bits outside the fields keep their value.
// A negative tap is cut to its field's two's complement, so -7 in 8 bits is stored as 0xF9.
void write_fields(tag_HKD_DEVICE_INFO* info, uint32_t offset, std::initializer_list<Field> fields) {
  uint32_t v = lld_rd32(info->regbase, offset);
  for (const Field& f : fields) {
    // A shift by 32 would be undefined, hence the separate full mask.
    const uint32_t mask = (f.width >= 32 ? 0xFFFFFFFFu : (1u << f.width) - 1) << f.low;
    v = (v & ~mask) | ((static_cast<uint32_t>(f.value) << f.low) & mask);
  }
  lld_wr32(info->regbase, offset, v);
  hkd_log_RegWriteEvent(info, offset, v);
}
// Points the coefficient registers at one phase of one plane. It has to come before the tap writes
// of that phase, which carry no phase number themselves.
void select_phase(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t phase_bits, uint32_t phase, uint32_t plane) {
  write_fields(info, offset, {{static_cast<int32_t>(phase), 8, phase_bits}, {static_cast<int32_t>(plane), 16, 1}});
}

// With at least `count` rows available the rows are copied one to one. With 9 rows for 17 phases,
// phase 16 lands on row 8, so both ends of the set are kept.
void copy_rows(HorzFilterParams* f, const int16_t (*rows)[VCOEF_COLUMNS], uint32_t available, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) {
    // A 9-phase row set on a 17-phase table: phase i repeats row i / 2.
    const uint32_t from = available < count ? i * (available - 1) / (count - 1) : i;
    for (uint32_t t = 0; t < HFILT_TAPS; ++t) f->TenTapCoef[i][t] = rows[from][t];
  }
}

}  // namespace

// Fills TenTapCoef for the current FilterTarget and writes no register. The first source that
// applies wins: fixed mode 1 or 2, test pattern, sharpness row, loaded sets, built-in table.
void SetupTenTapVidFilter(tag_HKD_DEVICE_INFO* info, HorzFilterParams* f) {
  const uint32_t target = f->FilterTarget;
  if (target < HFILT_OV0_Y || target > HFILT_OV0_32_UV) fail(__LINE__, "Unsupported filter type for this function");
  const uint32_t count = wide_target(target) ? 17 : 9;
  const uint32_t mode = f->FilterMode;
  // The fixed modes and the test pattern set one or two taps a phase and rely on the rest being
  // zero, as do the rows past `count`.
  std::memset(f->TenTapCoef, 0, sizeof f->TenTapCoef);
  if (mode == 1) {
    // 512 is the full weight, so the output is the sample under tap 4 at whatever phase.
    for (uint32_t i = 0; i < count; ++i) f->TenTapCoef[i][4] = 512;
    return;
  }
  if (mode == 2) {
    // A linear blend of taps 4 and 5 that sums to 512. The phases cover half a sample: with 9 of
    // them, phase 8 gives 512 - 256 = 256 on either tap.
    const int32_t p = wide_target(target) ? 32 : 16;
    for (uint32_t i = 0; i < count; ++i) {
      f->TenTapCoef[i][4] = static_cast<int16_t>(512 - static_cast<int32_t>(i) * 512 / p);
      f->TenTapCoef[i][5] = static_cast<int16_t>(static_cast<int32_t>(i) * 512 / p);
    }
    return;
  }
  if (mode & HFILT_TEST_PATTERN) {
    // The tap is in bits 12-15 and its value in bits 0-11: low bits 0x4200 put 512 into tap 4.
    const uint32_t tap = (mode >> 12) & 0xF;
    const uint32_t value = mode & 0xFFF;
    // Exclusive limits. Those of taps 0-3 and 6-9 match the field widths of the overlay 1 and 2
    // registers taken as signed: tap 0 has 6 bits there, which end at 31.
    static constexpr uint32_t kLimit[HFILT_TAPS] = {32, 64, 128, 256, 513, 513, 256, 128, 64, 32};
    if (tap > 9) {
      fail(__LINE__, "TEN TAP Coefficient is index is out of range < 9");
    } else if (value > 512 || value >= kLimit[tap]) {
      fail(__LINE__, "TEN TAP Coefficient is out of range");
    }
    if (tap <= 9) {  // no tap past the row
      for (uint32_t i = 0; i < count; ++i) f->TenTapCoef[i][tap] = static_cast<int16_t>(value);
    }
    return;
  }
  const bool luma = (target & 1) == 0;
  // A reference, so the cut to 99 below is stored back into the request.
  int32_t& sharpness = luma ? f->SharpnessY : f->SharpnessUV;
  if (sharpness > 0) {
    if (sharpness > 99) sharpness = 99;
    // 99 gives 35, one past the last index, hence the limit; 98 gives 34 by itself.
    const uint32_t index = std::min<uint32_t>(35 * static_cast<uint32_t>(sharpness) / 99, 34);
    const uint8_t row = (luma ? kSharpnessLumaRow : kSharpnessChromaRow)[index];
    copy_rows(f, kSharpnessRows[row], 9, count);
    return;
  }
  const uint32_t ratio = ratio_of(f);
  const VideoCoefSet* set = nullptr;
  // Loaded sets come first. If there are none, or the search returns null, the built-in tables are
  // searched.
  if (f->LoadedTenTapSets) set = PickVideoCoefSet({ratio, f->LoadedSetCount, f->LoadedTenTapSets});
  if (!set) {
    const VideoCoefSet* table = wide_target(target) && table_b_chip(info->chip_id) ? kTenTap32Phase
                                : f->bPlainUnityFilter                             ? kTenTapPlain
                                                                                   : kTenTapSharpened;
    set = PickVideoCoefSet({ratio, -1, table});
  }
  // Keeps `set` valid for the copy below even when the built-in search returns nothing.
  if (!set) set = &kTenTapSharpened[0];
  // The built-in 16-phase sets hold 9 rows; the others as many as the target.
  copy_rows(f, set->coef, set->kind == kTenTapSharpened[0].kind ? 9 : count, count);
}

// Serves the overlay 0 targets and leaves SixTapCoef alone for others. Sharpness and the test
// pattern have no effect here; apart from modes 1 and 2 the taps come from a set.
void SetupSixTapVidFilter(tag_HKD_DEVICE_INFO*, HorzFilterParams* f) {
  if (!ov0_target(f->FilterTarget)) return;
  std::memset(f->SixTapCoef, 0, sizeof f->SixTapCoef);
  if (f->FilterMode == 1 || f->FilterMode == 2) {
    for (int32_t i = 0; i < static_cast<int32_t>(HFILT_SIX_PHASES); ++i) {
      // Mode 2 blends taps 2 and 3 in steps of 16: phase 8 gives 384 and 128.
      f->SixTapCoef[i][2] = static_cast<int16_t>(f->FilterMode == 1 ? 512 : 512 - 16 * i);
      if (f->FilterMode == 2) f->SixTapCoef[i][3] = static_cast<int16_t>(16 * i);
    }
    return;
  }
  const VideoCoefSet* set = nullptr;
  if (f->LoadedSixTapSets) set = PickVideoCoefSet({ratio_of(f), f->LoadedSetCount, f->LoadedSixTapSets});
  // The built-in choice does not depend on the ratio: it is the first set of the plane's table.
  if (!set) set = (f->FilterTarget & 1) ? &kSixTapChroma[0] : &kSixTapLuma[0];
  for (uint32_t i = 0; i < VCOEF_ROWS; ++i) {
    for (uint32_t t = 0; t < HFILT_SIX_TAPS; ++t) f->SixTapCoef[i][t] = set->coef[i][t];
  }
}

// Widens nine phases to HFILT_PHASES in place and renames the target to match. It does nothing if
// the request already has that target or the new one is not a 17-phase target, so a repeated call
// does not resample twice.
void FilterChangeSize_FilterDesc(HorzFilterParams* f, uint32_t target) {
  if (f->FilterTarget == target || !wide_target(target)) return;
  int16_t nine[9 * HFILT_TAPS];
  // Source and result share TenTapCoef, so the nine rows are copied out before the resampler
  // overwrites them.
  std::memcpy(nine, f->TenTapCoef, sizeof nine);
  const HfwVE_Filter from = {9, HFILT_TAPS, 1, 9 * HFILT_TAPS, nine};
  HfwVE_Filter to = {HFILT_PHASES, HFILT_TAPS, 1, HFILT_PHASES * HFILT_TAPS, &f->TenTapCoef[0][0]};
  HfwVE_FilterChangeSize(&from, &to);
  f->FilterTarget = target;
}

// Sends the taps that SetupTenTapVidFilter left in TenTapCoef to the registers of the target's
// overlay. On the 17-phase chips it may change both the taps and FilterTarget of the request.
void WriteTenTapVidFilter(tag_HKD_DEVICE_INFO* info, HorzFilterParams* f) {
  if (f->FilterTarget < HFILT_OV0_Y || f->FilterTarget > HFILT_OV0_32_UV) {
    fail(__LINE__, "Unsupported filter type for this function");
    return;
  }
  const bool wide_chip = table_b_chip(info->chip_id);
  if (wide_chip && (f->FilterTarget == HFILT_OV0_Y || f->FilterTarget == HFILT_OV0_UV)) {
    // Relies on the numbering of the targets: the 17-phase target is 6 above its 9-phase one. As 6
    // is even, the plane in bit 0 is kept.
    FilterChangeSize_FilterDesc(f, f->FilterTarget + 6);
  }
  const uint32_t target = f->FilterTarget;
  const uint32_t plane = target & 1;
  const uint32_t phases = wide_target(target) ? 17 : 9;
  // Lives until the function returns and so spans the loops below, where a phase selection and the
  // tap writes after it belong together.
  const IntsOff off;
  if (ov0_target(target)) {
    for (uint32_t i = 0; i < phases; ++i) {
      const int16_t* c = f->TenTapCoef[i];
      select_phase(info, 0x1270, 5, i, plane);
      write_fields(info, 0x11F0, {{c[0], 0, 8}, {c[1], 8, 9}, {c[2], 20, 9}});
      // The two centre taps have 11 bits because a full weight of 512 does not fit in 10 signed
      // bits, which end at 511.
      write_fields(info, 0x11F4, {{c[3], 0, 10}, {c[4], 16, 11}});
      write_fields(info, 0x11F8, {{c[5], 0, 11}, {c[6], 16, 10}});
      write_fields(info, 0x11FC, {{c[7], 0, 9}, {c[8], 12, 9}, {c[9], 24, 8}});
    }
    if (wide_chip && wide_target(target)) {
      // The kernel's width for the de-ringing filter of the plane.
      uint32_t low = 5, high = 5;
      for (uint32_t i = 0; i < 17; ++i) {
        for (uint32_t t = 0; t < HFILT_TAPS; ++t) {
          // A tap counts towards the width if it is non-zero in at least one phase.
          if (f->TenTapCoef[i][t] == 0) continue;
          low = std::min(low, t);
          high = std::max(high, t);
        }
      }
      uint32_t width = high - low + 1;
      // The width is passed on as an even number: non-zero taps 1 to 9 span 9 and are given as 10.
      // With mode 1, tap 4 alone and the start value 5 give 2.
      if (width & 1) ++width;
      HFW_DERING_DEBUG_2106(info, HFW_VE_0, plane, 7, width);
    }
    return;
  }
  const bool ov1 = target == HFILT_OV1_Y || target == HFILT_OV1_UV;
  if (!ov1 && static_cast<uint16_t>(info->chip_id & 0xFFFFu) != vyr::kDevice4865) return;  // OV2 on 0x4865 only
  const uint32_t select = ov1 ? 0x1A70 : 0x1670;
  const uint32_t base = ov1 ? 0x1A94 : 0x1694;
  for (uint32_t i = 0; i < phases; ++i) {
    const int16_t* c = f->TenTapCoef[i];
    // Four phase bits are enough here, as these targets have phases 0 to 8; overlay 0 needs five
    // for phase 16.
    select_phase(info, select, 4, i, plane);
    write_fields(info, base, {{c[0], 0, 6}, {c[1], 6, 7}, {c[2], 14, 8}, {c[3], 22, 9}});
    // The centre taps are stored in quarters to fit their narrower fields: 512 becomes 128, and
    // 509 becomes 127 as the remainder is dropped.
    write_fields(info, base + 4, {{c[4] / 4, 0, 8}, {c[5] / 4, 8, 7}, {c[6], 16, 9}});
    write_fields(info, base + 8, {{c[7], 0, 8}, {c[8], 8, 7}, {c[9], 16, 6}});
  }
}

// Shares the phase selector 0x1270 with the ten-tap writer but has its own tap registers, so a
// phase must be selected again here. All 17 rows are written whatever the overlay 0 target.
void WriteSixTapVidFilter(tag_HKD_DEVICE_INFO* info, HorzFilterParams* f) {
  if (!ov0_target(f->FilterTarget)) return;
  const uint32_t plane = f->FilterTarget & 1;
  const IntsOff off;
  for (uint32_t i = 0; i < VCOEF_ROWS; ++i) {
    const int16_t* c = f->SixTapCoef[i];
    select_phase(info, 0x1270, 5, i, plane);
    write_fields(info, 0x6700, {{c[0], 0, 9}, {c[1], 16, 10}});
    write_fields(info, 0x6704, {{c[2], 0, 11}, {c[3], 16, 11}});
    write_fields(info, 0x6708, {{c[4], 0, 10}, {c[5], 16, 9}});
  }
}

// ---- The overlay set-up's horizontal filters ----------------------------------------

const VideoCoefSet* OvlLoadedCoefSets(const ScalerFilterSlot* store, uint32_t key, VideoCoefSet* out,
                                      bool even_phases) {
  // Builds a searchable table in `out`, which needs room for the slot's entries and one end entry.
  // A null store or an unknown key gives null and leaves `out` untouched.
  if (store == nullptr) return nullptr;
  const uint32_t kind = FindFilterSetSlot(key);
  if (kind >= OVL_FILTER_KINDS) return nullptr;
  uint32_t n = 0;
  for (const ScalerFilterEntry& e : store[kind].entry) {
    // Id 0 marks an empty entry. Skipping it packs the used ones together, so the table has no
    // gaps before its end.
    if (e.id == 0) continue;
    VideoCoefSet& s = out[n++];
    s = {};
    s.kind = static_cast<int32_t>(e.key);
    // The entry's id becomes the set's key, the value the search compares with the ratio; the
    // entry's own key becomes the kind.
    s.key = static_cast<int32_t>(e.id);
    for (uint32_t p = 0; p < VCOEF_ROWS; ++p) {
      // Every second row turns 17 phases into 9: rows 0, 2 ... 16 become 0 to 8. The loop ends at
      // p = 9, and the rows after that stay zero.
      const uint32_t from = even_phases ? 2 * p : p;
      if (from >= VCOEF_ROWS) break;
      std::memcpy(s.coef[p], e.coef[from], sizeof s.coef[p]);
    }
  }
  out[n] = {};
  // The search with a count of -1 stops at this entry.
  out[n].key = VCOEF_END;
  // An empty slot gives null rather than a table with just an end entry, so the builders turn to
  // their built-in sets.
  return n ? out : nullptr;
}

namespace {

// The request and the loaded sets the set-up hands the builders: one
// set-up at a time.
HorzFilterParams g_horz_filter;
// Buffer 0 takes ten-tap sets and buffer 1 six-tap sets, so both can be in use at once. A later
// load overwrites its buffer, so a plane's tables must be built before the next plane's sets are
// loaded.
VideoCoefSet g_loaded_sets[2][OVL_FILTER_ENTRIES + 1];

const VideoCoefSet* loaded_sets(const ScalerFilterSlot* store, uint32_t key, uint32_t which, bool halve) {
  return OvlLoadedCoefSets(store, key, g_loaded_sets[which], halve);
}

// The loaded sets of a plane for the target: the ten-tap sets of the
// scaler's phase count, and on OV0's 32-phase scaler its six-tap sets.
void point_at_loaded_sets(const SetupOverlay_Params* params, uint32_t target, bool chroma) {
  HorzFilterParams& f = g_horz_filter;
  const uint32_t plane = chroma ? 0x10000 : 0;
  // The loaded tables carry their own end entry, so no count is needed.
  f.LoadedSetCount = -1;
  // The request is kept from luma to chroma, so the pointer is cleared for targets that load no
  // six-tap sets.
  f.LoadedSixTapSets = nullptr;
  if (wide_target(target)) {
    f.LoadedTenTapSets = loaded_sets(params->OvlScalerCoef, plane | 0x0A20, 0, false);
    f.LoadedSixTapSets = loaded_sets(params->OvlScalerCoef, (chroma ? 0x30000 : 0x20000) | 0x0620, 1, false);
  } else if (params->OverlayBlockNum == 0) {
    // OV0's store holds 17 phases whatever its scaler takes.
    f.LoadedTenTapSets = loaded_sets(params->OvlScalerCoef, plane | 0x0A20, 0, true);
  } else {
    f.LoadedTenTapSets = loaded_sets(params->OvlScalerCoef, plane | 0x0A10, 0, false);
  }
}

}  // namespace

// Works out the luma ratio, builds and writes the luma tables, then does the same for chroma with
// the same global request. The order matters: the chroma step overwrites the luma taps, so these
// must be in the registers first. An early return in the chroma step leaves the luma tables
// written.
void SetupHorzVideoFilter(tag_HKD_DEVICE_INFO* info, SetupOverlay_Params* params) {
  if (info == nullptr || params == nullptr || params->OverlayDescriptor == nullptr ||
      params->OverlayRegFields == nullptr) {
    return;
  }
  OverlayDescriptor& d = *params->OverlayDescriptor;
  const OverlayRegFields& r = *params->OverlayRegFields;
  const ModeInfo* mode = params->ModeInfo;
  // 1. The display's mode; nothing without the ten-tap mode.
  if (mode == nullptr) {
    fail(__LINE__, "Pointer to the ModeInfo structure is not valid.");
    return;
  }
  if (mode->uwFmultNumerator == 0) {
    fail(__LINE__, "SetupHorzVideoFilter: uwFmultNumerator = 0, div. by zero!!");
    return;
  }
  HorzFilterParams& f = g_horz_filter;
  // Drops the target, ratio and set pointers of the previous set-up before anything is filled in.
  f = {};
  if (d.HORZ_TEN_TAP_MODE == 0) return;

  // 2. Mode, sharpness and the built-in family.
  f.FilterMode = d.bIgnore10TapFilter ? 1 : d.HORZ_PICK_NEAREST;
  // -1 fails the builder's test for a sharpness above 0, so the taps then come from the sets.
  f.SharpnessY = d.bHCoefYSelected ? d.SelectedHCoefY : -1;
  f.SharpnessUV = d.bHCoefUVSelected ? d.SelectedHCoefUV : -1;
  f.bPlainUnityFilter = (mode->DisplayTypeMask & 0x1F406u) != 0 ? 1 : 0;

  // 3. The luma ratio.
  int32_t source = d.PHYSICAL_Src16 ? (d.PHYSICAL_Src16Right - d.PHYSICAL_Src16Left) / 65536
                                    : static_cast<int32_t>(d.PHYSICAL_SrcRight - d.PHYSICAL_SrcLeft);
  // Luma and chroma have separate pre-downscale flags, so chroma has to start from the undivided
  // width.
  const int32_t full_source = source;
  if (r.val_OV0_P1_PREDWNSC) source /= 2;
  // The destination's right edge is inclusive, hence the + 1: 0 to 1279 is 1280 wide. The source's
  // right edge is not.
  const uint32_t dest = d.bAnamorphicScaling ? d.Virt_Width : d.PHYSICAL_DestRight - d.PHYSICAL_DestLeft + 1;
  // The product is formed in 64 bits so that it cannot overflow. A width of 1280 at 2/1 gives 640;
  // the numerator was checked for 0 above.
  const uint32_t dest_clocks =
      static_cast<uint32_t>(static_cast<uint64_t>(dest) * mode->uwFmultDenominator / mode->uwFmultNumerator);
  // The default is written back to the caller's descriptor.
  if (d.HorzFuzzFactor == 0) d.HorzFuzzFactor = 100;
  // A source of 1 halved by the pre-downscale is 0 and also ends here, before the division and
  // before any register write.
  if (source <= 0) {  // a corrupt rectangle (right before left) counts as empty
    fail(__LINE__, "**** SetupHorzVideoFilter: SourceWidth is ZERO ****\n");
    return;
  }
  // Destination over source in percent, rounded down: 1280 clocks at factor 100 from 1920 samples
  // give 66, which ratio_of turns into 6206.
  f.RatioPercent = static_cast<uint32_t>(static_cast<int64_t>(dest_clocks) * d.HorzFuzzFactor / source);

  // 4. The luma tables.
  const bool wide_chip = table_b_chip(info->chip_id);
  uint32_t luma = 0, chroma = 0;
  switch (params->OverlayBlockNum) {
    case 0:
      luma = wide_chip ? HFILT_OV0_32_Y : HFILT_OV0_Y;
      chroma = wide_chip ? HFILT_OV0_32_UV : HFILT_OV0_UV;
      break;
    case 1:
      luma = HFILT_OV1_Y;
      chroma = HFILT_OV1_UV;
      break;
    case 2:
      luma = HFILT_OV2_Y;
      chroma = HFILT_OV2_UV;
      break;
    default: fail(__LINE__, "Unknown overlay block selected (it should be OV0, OV1 or OV2)!\n"); break;
  }
  // The target has to be set first: the builders and writers take the phase count, plane and
  // overlay from it.
  f.FilterTarget = luma;
  if (d.bLoadedHCoeffEnable) point_at_loaded_sets(params, luma, false);
  SetupTenTapVidFilter(info, &f);
  SetupSixTapVidFilter(info, &f);
  WriteTenTapVidFilter(info, &f);
  WriteSixTapVidFilter(info, &f);

  // 5. The chroma ratio.
  int32_t chroma_source = full_source;
  if (r.val_OV0_P23_PREDWNSC) chroma_source /= 2;
  uint32_t chroma_dest = dest_clocks;
  // Types in the first mask keep the full width even if they are in the second too. Types in the
  // second alone take half, so 1280 clocks become 640.
  if ((mode->DisplayTypeMask & 0x1F303u) == 0 && (mode->DisplayTypeMask & 0xCFCu) != 0) {
    chroma_dest = dest_clocks / 2;
  } else if ((mode->DisplayTypeMask & 0x1F303u) == 0) {
    fail(__LINE__, "Unknown display type\n");
  }
  bool computed = false;
  switch (d.SURFACE_FORMAT) {
    case 3:
    case 4:
    case 6: break;
    // These formats have half as many chroma samples in a line: a source of 1920 divides by 960,
    // so 1280 clocks at factor 100 give 133 percent. A source of 1 is taken as 2, which keeps the
    // divisor at 1.
    case 10:
    case 11:
    case 12:
    case 13:
    case 16: {
      // A chroma line of no width (or, from a corrupt rectangle, less) builds no table.
      const int32_t divisor = (chroma_source == 1 ? 2 : chroma_source) / 2;
      if (divisor <= 0) {
        fail(__LINE__, "**** SetupHorzVideoFilter: UV SourceWidth is ZERO ****\n");
        return;
      }
      f.RatioPercent = static_cast<uint32_t>(static_cast<int64_t>(chroma_dest) * d.HorzFuzzFactor / divisor);
      computed = true;
      break;
    }
    // Chroma is as wide as luma in this format, so the source is not halved.
    case 14: {
      const int32_t divisor = chroma_source == 1 ? 2 : chroma_source;
      if (divisor <= 0) {
        fail(__LINE__, "**** SetupHorzVideoFilter: YUV444 SourceWidth is ZERO ****\n");
        return;
      }
      f.RatioPercent = static_cast<uint32_t>(static_cast<int64_t>(chroma_dest) * d.HorzFuzzFactor / divisor);
      computed = true;
      break;
    }
    default: fail(__LINE__, "Image format not supported by hardware"); break;
  }

  // 6. The chroma tables (formats 3, 4 and 6: the luma tables again).
  f.FilterTarget = chroma;
  // Without a chroma ratio the request still holds the luma taps. The changed target alone makes
  // the writers send them to the chroma plane.
  if (computed) {
    if (d.bLoadedHCoeffEnable) point_at_loaded_sets(params, chroma, true);
    SetupTenTapVidFilter(info, &f);
    SetupSixTapVidFilter(info, &f);
  }
  WriteTenTapVidFilter(info, &f);
  WriteSixTapVidFilter(info, &f);
}

// The index returned is also the slot's place in the loaded store, so the order of the keys must
// match the store's: 0x00A10 is slot 14, 0x00A20 slot 24. An unknown key gives OVL_FILTER_KINDS,
// which a caller must check before indexing.
uint32_t FindFilterSetSlot(uint32_t key) {
  // clang-format off
  static constexpr uint32_t kKeys[OVL_FILTER_KINDS] = {
      0x00208, 0x00408, 0x00608, 0x00808, 0x00A08, 0x10208, 0x10408, 0x10608, 0x10808, 0x10A08,
      0x00210, 0x00410, 0x00610, 0x00810, 0x00A10, 0x10210, 0x10410, 0x10610, 0x10810, 0x10A10,
      0x00220, 0x00420, 0x00620, 0x00820, 0x00A20, 0x10220, 0x10420, 0x10620, 0x10820, 0x10A20,
      0x80408, 0x80420, 0x90420, 0x20620, 0x30620,
  };
  // clang-format on
  for (uint32_t i = 0; i < OVL_FILTER_KINDS; ++i) {
    if (kKeys[i] == key) return i;
  }
  return OVL_FILTER_KINDS;
}
