// The blend stage shared by the enhancement libraries and the de-ringing
// filter. Every field is its own logged read-modify-write, in the order the
// operations give.
#include "hwaccess/hfw/enh/hfw_dr.h"

#include <cstdarg>
#include <initializer_list>

// Programs two video-path stages through register fields and keeps in globals the state the
// registers do not hold. HfwEE_Init has to run first and HfwDR_Init second, because the other
// de-ringing operations pass through check(), which refuses them until both flags are set. An
// operation turns plane and direction into an index, the index into a Field, and hands that to
// write() or read(). Pass enables take a second path as well: privEESetBlendEnable records them in
// g_EE_BLENDS, and privEESetBlends derives the shared blend bits from all ten slots of the engine.
uint32_t g_EE_Init;
HFW_EE_BLEND g_EE_BLENDS[HFW_EE_ENGINES];

// HfwDR_Init sets this before it writes its defaults, since the setters it calls go through
// check().
uint32_t g_DR_INIT;
// The gain last accepted by HfwDR_SetGain, at full value. The Tuning setters leave it alone, so it
// can differ from the registers: after HfwDR_Init it is 0 while the gain field holds -800.
int16_t g_DR_GAINS[HFW_DR_INDICES];
// Holds the flag as passed; DR_Print_Format formats its text whatever the value.
uint32_t g_DR_PRINTING;

// Rows by gain / 64: {BS 1, BS 2, BS 3, gain, offset}.
const int16_t g_VE_DR_LUT_P1H[4][5] = {{0, 0, 0, 0, 0}, {4, 4, 3, 16, 0}, {4, 4, 3, 16, 0}, {4, 4, 3, 16, 0}};
// The four tables are separate objects although their rows agree, because gain_table() hands out
// one per index. A change to this one affects P1 vertical and no other pass.
const int16_t g_VE_DR_LUT_P1V[4][5] = {{0, 0, 0, 0, 0}, {4, 4, 3, 16, 0}, {4, 4, 3, 16, 0}, {4, 4, 3, 16, 0}};
const int16_t g_VE_DR_LUT_P23H[4][5] = {{0, 0, 0, 0, 0}, {4, 4, 3, 16, 0}, {4, 4, 3, 16, 0}, {4, 4, 3, 16, 0}};
const int16_t g_VE_DR_LUT_P23V[4][5] = {{0, 0, 0, 0, 0}, {4, 4, 3, 16, 0}, {4, 4, 3, 16, 0}, {4, 4, 3, 16, 0}};

namespace {

using Dev = tag_HKD_DEVICE_INFO;

// One buffer for all calls of DR_Print_Format, so each call replaces the text of the call before.
char g_dr_print_buffer[HFW_PRINT_BUFFER_BYTES];

// ---- Blend stage ---------------------------------------------------------------------------------------

// Slot numbers (1 to 10) by index 2 x plane + direction.
constexpr uint32_t kHbeSlot[4] = {1, 3, 2, 4};
// HEE works on horizontal passes alone, so indices 1 and 3 map to no slot and privEESetBlendEnable
// stores nothing for them.
constexpr uint32_t kHeeSlot[4] = {5, 0, 6, 0};  // 0: the index has no HEE slot
// Slots run by direction first and indices by plane first, hence the crossing: index 1 (P1
// vertical) is slot 9 and index 2 (P23 horizontal) is slot 8.
constexpr uint32_t kDrSlot[4] = {7, 9, 8, 10};
// These slots are combined into bit 0 of the blend register. The list must agree with the three
// tables above: a horizontal slot left out would no longer hold the blend on.
constexpr uint32_t kHorizontalSlots[] = {1, 2, 5, 6, 7, 8};
constexpr uint32_t kVerticalSlots[] = {3, 4, 9, 10};

// The result stays within 0 to 3, so it can index the four-entry tables unchecked. Plane 1 with
// direction 0 gives 2; plane 2 with direction 1 falls back to 0, not to the vertical pass of some
// plane.
uint32_t blend_index(uint32_t plane, uint32_t direction) {
  return plane > 1 || direction > 1 ? 0 : 2 * plane + direction;
}

// ---- De-ringing registers, by index (0 P1 H, 1 P1 V, 2 P23 H, 3 P23 V) ------------------------------

struct Field {
  // A bit range in one register: shift is its lowest bit, so {0x6770, 16, 9} means bits 16 to 24.
  uint32_t reg, shift, width;
};

// Horizontal passes: three registers each.
constexpr uint32_t kHorizontalRegs[2][3] = {{0x6750, 0x6754, 0x6758}, {0x675C, 0x6760, 0x6764}};
// A vertical pass packs its enable, its taps and its three BS values into one register per plane,
// where a horizontal pass spreads them over three.
constexpr uint32_t kVerticalReg[2] = {0x6720, 0x6724};

// For horizontal passes `which` picks the register, for vertical ones the shift. Index 2 with
// which 1 is 0x6760 bits 0-2; index 3 with which 1 is 0x6724 bits 12-14.
Field bs_field(uint32_t index, uint32_t which) {  // which 0..2: BS value 1..3
  if (index % 2 == 0) return {kHorizontalRegs[index / 2][which], 0, 3};
  // The values run from high bits to low. The defaults 4, 4, 3 give 0x00404030, and with the taps
  // 0x000F0F03 the register reads 0x004F4F33.
  constexpr uint32_t kShift[3] = {20, 12, 4};
  return {kVerticalReg[index / 2], kShift[which], 3};
}
// The horizontal enable sits in the first of the pass's three registers, so index 2 uses 0x675C
// bit 29 and index 3 uses 0x6724 bit 24.
Field enable_field(uint32_t index) {
  return index % 2 == 0 ? Field{kHorizontalRegs[index / 2][0], 29, 1} : Field{kVerticalReg[index / 2], 24, 1};
}
// Gain and offset share a register with the same layout for all four indices. Gain -800 is 0x3CE0
// in 14 bits and offset 400 is 0x190, which together read 0x01903CE0.
constexpr uint32_t kGainOffsetReg[4] = {0x6770, 0x6728, 0x6778, 0x672C};
Field gain_field(uint32_t index) { return {kGainOffsetReg[index], 0, 14}; }
Field offset_field(uint32_t index) { return {kGainOffsetReg[index], 16, 9}; }
constexpr uint32_t kBlendReg[4] = {0x6768, 0x6738, 0x676C, 0x673C};
Field blend_gain_field(uint32_t index) { return {kBlendReg[index], 0, 6}; }
// The horizontal offset follows directly on the six gain bits, while the vertical one starts at
// bit 16.
Field blend_offset_field(uint32_t index) { return {kBlendReg[index], index % 2 == 0 ? 6u : 16u, 10}; }
constexpr uint32_t kClampReg[4] = {0x6774, 0x6730, 0x677C, 0x6734};
// The two directions mirror each other: high is the upper half for horizontal and the lower half
// for vertical. The defaults 511 and 0 therefore read 0x01FF0000 in one and 0x000001FF in the
// other.
Field high_clamp_field(uint32_t index) { return {kClampReg[index], index % 2 == 0 ? 16u : 0u, 9}; }
Field low_clamp_field(uint32_t index) { return {kClampReg[index], index % 2 == 0 ? 0u : 16u, 9}; }

// Values wider than the field lose their upper bits, so a BS value of 9 lands in its three bits as
// 1.
void write(Dev* dev, Field f, uint32_t value) { hfw_reg_write_field(dev, f.reg, f.shift, f.width, value); }
uint32_t read(Dev* dev, Field f) { return hfw_reg_read_field(dev, f.reg, f.shift, f.width); }

// Returns a pointer to rows of five, so one subscript picks the row and a second the column. Index
// 0 is served by the default case.
const int16_t (*gain_table(uint32_t index))[5] {
  switch (index) {
    case 1: return g_VE_DR_LUT_P1V;
    case 2: return g_VE_DR_LUT_P23H;
    case 3: return g_VE_DR_LUT_P23V;
    default: return g_VE_DR_LUT_P1H;
  }
}

// The checks every operation but the initialisation makes.
int check(HFW_VE_NAME engine) {
  if (!g_EE_Init) return HFW_NOT_INITIALISED;
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!g_DR_INIT) return HFW_NOT_INITIALISED;
  return HFW_OK;
}

// The tap window of nine bits at `p` for a kernel width.
uint32_t tap_window(uint32_t p, uint32_t width) {
  // The steps add up, so a wider kernel contains the narrower ones. With p = 0 the windows are
  // 0x01C, 0x03E from width 8, 0x07F from 10 and 0x1FF from 12; the last step adds its two bits at
  // the top end.
  uint32_t bits = 0x7u << (p + 2);
  if (width >= 8) bits |= 1u << (p + 1) | 1u << (p + 5);
  if (width >= 10) bits |= 1u << p | 1u << (p + 6);
  if (width >= 12) bits |= 1u << (p + 7) | 1u << (p + 8);
  return bits;
}

}  // namespace

// ---- Blend stage -----------------------------------------------------------------------------------------

int HfwEE_Init(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine) {
  // The range test comes before the record is indexed.
  if (engine >= HFW_EE_ENGINES) return HFW_OUT_OF_RANGE;
  // Clearing the slots before the refresh is what turns both blend bits off.
  for (uint32_t& s : g_EE_BLENDS[engine].slot) s = 0;
  privEESetBlends(dev, engine);
  // One flag serves all engines, so initialising any of the four satisfies the EE test in check().
  g_EE_Init = 1;
  return HFW_OK;
}

// Direction comes before plane here, the reverse of the HfwDR operations and of blend_index. For
// DR, direction 1 and plane 0 give index 1, slot 9, stored in slot[8].
int privEESetBlendEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t library, uint32_t direction,
                         uint32_t plane, uint32_t value) {
  if (engine >= HFW_EE_ENGINES) return HFW_OK;
  const uint32_t index = blend_index(plane, direction);
  uint32_t slot = 0;
  if (library == HFW_EE_LIB_HBE) slot = kHbeSlot[index];
  else if (library == HFW_EE_LIB_HEE) slot = kHeeSlot[index];
  else if (library == HFW_EE_LIB_DR) slot = kDrSlot[index];
  // Slot 0 stands for an unknown library or a vertical HEE request. Without this test, slot - 1
  // would wrap around and index far outside the record. The value is stored whole, not cut to bit
  // 0.
  if (slot) g_EE_BLENDS[engine].slot[slot - 1] = value;
  return privEESetBlends(dev, engine);
}

// Derives the bits afresh from the slots, so turning one library off cannot switch off a blend
// that another still needs.
int privEESetBlends(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine) {
  if (engine >= HFW_EE_ENGINES) return HFW_OK;
  const HFW_EE_BLEND& b = g_EE_BLENDS[engine];
  uint32_t h = 0, v = 0;
  for (uint32_t s : kHorizontalSlots) h |= b.slot[s - 1];
  for (uint32_t s : kVerticalSlots) v |= b.slot[s - 1];
  const uint32_t old = hfw_reg_read(dev, HFW_EE_BLEND_REG);
  // Slots are combined whole and cut to bit 0 here, so a slot holding 2 adds nothing. With h = 1,
  // v = 0 and an old value of 0x5A00FF00 the register becomes 0x5A000001.
  hfw_reg_write(dev, HFW_EE_BLEND_REG, (old & 0xFFFF0000u) | (h & 1u) | (v & 1u) << 8);
  return HFW_OK;
}

// This word does not follow g_DR_INIT: it still reads 0 after HfwDR_Init has run.
uint32_t privfw_GetDRInit(HFW_VE_NAME engine) { return engine < HFW_EE_ENGINES ? g_EE_BLENDS[engine].reserved : 0; }

// ---- De-ringing ------------------------------------------------------------------------------------------

int HfwDR_Init(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t /*unused*/) {
  // Two of the three tests of check() are repeated here, because the third one asks for the flag
  // this function is about to set.
  if (!g_EE_Init) return HFW_NOT_INITIALISED;
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  g_DR_INIT = 1;
  // The passes go off before anything else is reprogrammed. i % 2 is the direction and i / 2 the
  // plane; privEESetBlendEnable wants them in that order, the setters below the other way round.
  for (uint32_t i = 0; i < HFW_DR_INDICES; ++i) {
    write(dev, enable_field(i), 0);
    privEESetBlendEnable(dev, engine, HFW_EE_LIB_DR, i % 2, i / 2, 0);
  }
  HfwDR_DbgSetDebugMap(dev, engine, 1);
  // Mask 7 selects all three registers, and width 6 lies below 8, so each window gets the
  // three-tap pattern 0x01C.
  HfwDR_TuningSetHFilterKernelWidth(dev, engine, P1, 7, 6);
  HfwDR_TuningSetHFilterKernelWidth(dev, engine, P23, 7, 6);
  HfwDR_TuningSetVFilterKernelWidth(dev, engine, P1, 7);
  HfwDR_TuningSetVFilterKernelWidth(dev, engine, P23, 7);
  // Must come before the BS and gain defaults below. Gain 0 selects the row of zeros, which would
  // otherwise overwrite 4, 4, 3 and -800, 400.
  for (uint32_t i = 0; i < HFW_DR_INDICES; ++i) HfwDR_SetGain(dev, engine, i / 2, i % 2, 0);
  const uint16_t bs[3] = {4, 4, 3};
  for (uint32_t i = 0; i < HFW_DR_INDICES; ++i) HfwDR_TuningSetBSValues(dev, engine, i / 2, i % 2, bs);
  for (uint32_t i = 0; i < HFW_DR_INDICES; ++i) HfwDR_TuningSetBlendGainAndOffset(dev, engine, i / 2, i % 2, 32, 0);
  for (uint32_t i = 0; i < HFW_DR_INDICES; ++i) HfwDR_TuningSetGainAndOffset(dev, engine, i / 2, i % 2, -800, 400);
  // 511 is the largest value nine bits can hold, so these clamps span the whole range of the
  // fields.
  for (uint32_t i = 0; i < HFW_DR_INDICES; ++i) HfwDR_TuningSetHighAndLowClamps(dev, engine, i / 2, i % 2, 511, 0);
  return HFW_OK;
}

int HfwDR_SetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, const uint32_t enables[4]) {
  if (int r = check(engine)) return r;
  if (!enables) return HFW_NULL_POINTER;
  // Both horizontal passes come before both vertical ones, and each pass bit is written before its
  // blend refresh, making eight logged writes per call.
  for (uint32_t i : {0u, 2u, 1u, 3u}) {
    // The hardware gets bit 0 while the slot below keeps the value as passed. An enable of 2
    // therefore leaves the pass off and adds nothing to the blend either.
    write(dev, enable_field(i), enables[i] & 1u);
    privEESetBlendEnable(dev, engine, HFW_EE_LIB_DR, i % 2, i / 2, enables[i]);
  }
  return HFW_OK;
}

int HfwDR_GetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t enables[4]) {
  if (int r = check(engine)) return r;
  if (!enables) return HFW_NULL_POINTER;
  // Reads the pass bits from the hardware and not the slots, so each answer is 0 or 1 even where
  // the slot holds 2.
  for (uint32_t i = 0; i < HFW_DR_INDICES; ++i) enables[i] = read(dev, enable_field(i));
  return HFW_OK;
}

int HfwDR_SetGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction, int16_t gain) {
  if (int r = check(engine)) return r;
  if (gain < 0) return HFW_OUT_OF_RANGE;  // the table has no row below 0
  const uint32_t i = blend_index(plane, direction);
  // Stored before the clamp in the next line, so HfwDR_GetGain gives back 1000 for 1000 although
  // row 3 was used.
  g_DR_GAINS[i] = gain;
  // Gains from 256 up are treated as 255, which keeps the row at 3 or below: 63 gives row 0, 64
  // gives row 1, 32767 gives row 3.
  const int16_t* row = gain_table(i)[(gain < 256 ? gain : 255) / 64];
  for (uint32_t k = 0; k < 3; ++k) write(dev, bs_field(i, k), static_cast<uint16_t>(row[k]));
  write(dev, gain_field(i), static_cast<uint16_t>(row[3]));
  write(dev, offset_field(i), static_cast<uint16_t>(row[4]));
  return HFW_OK;
}

// Answers from g_DR_GAINS without reading a register, so it does not show what
// HfwDR_TuningSetGainAndOffset has written since.
int HfwDR_GetGain(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t plane, uint32_t direction, int16_t* gain) {
  if (int r = check(engine)) return r;
  if (!gain) return HFW_NULL_POINTER;
  *gain = g_DR_GAINS[blend_index(plane, direction)];
  return HFW_OK;
}

int HfwDR_TuningSetBSValues(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                            const uint16_t values[3]) {
  if (int r = check(engine)) return r;
  if (!values) return HFW_NULL_POINTER;
  const uint32_t i = blend_index(plane, direction);
  // The next HfwDR_SetGain for the same index replaces these values with its table row.
  for (uint32_t k = 0; k < 3; ++k) write(dev, bs_field(i, k), values[k]);
  return HFW_OK;
}

int HfwDR_TuningGetBSValues(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                            uint16_t values[3]) {
  if (int r = check(engine)) return r;
  if (!values) return HFW_NULL_POINTER;
  const uint32_t i = blend_index(plane, direction);
  for (uint32_t k = 0; k < 3; ++k) values[k] = static_cast<uint16_t>(read(dev, bs_field(i, k)));
  return HFW_OK;
}

int HfwDR_TuningSetGainAndOffset(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                 int16_t gain, uint16_t offset) {
  if (int r = check(engine)) return r;
  const uint32_t i = blend_index(plane, direction);
  // The 16-bit pattern is cut to 14 bits, so the range that survives is -8192 to 8191; 8192 reads
  // back as -8192.
  write(dev, gain_field(i), static_cast<uint16_t>(gain));
  write(dev, offset_field(i), offset);
  return HFW_OK;
}

int HfwDR_TuningGetGainAndOffset(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                 int16_t* gain, uint16_t* offset) {
  if (int r = check(engine)) return r;
  if (!gain || !offset) return HFW_NULL_POINTER;
  const uint32_t i = blend_index(plane, direction);
  *gain = static_cast<int16_t>(hfw_sign_extend(read(dev, gain_field(i)), 14));
  *offset = static_cast<uint16_t>(read(dev, offset_field(i)));
  return HFW_OK;
}

int HfwDR_TuningSetBlendGainAndOffset(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                      int16_t gain, uint16_t offset) {
  if (int r = check(engine)) return r;
  const uint32_t i = blend_index(plane, direction);
  // Only six bits are kept and the getter does not extend a sign, so -1 reads back as 63.
  write(dev, blend_gain_field(i), static_cast<uint16_t>(gain));
  write(dev, blend_offset_field(i), offset);
  return HFW_OK;
}

int HfwDR_TuningGetBlendGainAndOffset(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                      int16_t* gain, uint16_t* offset) {
  if (int r = check(engine)) return r;
  if (!gain || !offset) return HFW_NULL_POINTER;
  const uint32_t i = blend_index(plane, direction);
  *gain = static_cast<int16_t>(read(dev, blend_gain_field(i)));
  *offset = static_cast<uint16_t>(read(dev, blend_offset_field(i)));
  return HFW_OK;
}

int HfwDR_TuningSetHighAndLowClamps(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                    uint16_t high, uint16_t low) {
  if (int r = check(engine)) return r;
  const uint32_t i = blend_index(plane, direction);
  // Each clamp is a write of its own, high first, so the register briefly holds the new high with
  // the old low.
  write(dev, high_clamp_field(i), high);
  write(dev, low_clamp_field(i), low);
  return HFW_OK;
}

int HfwDR_TuningGetHighAndLowClamps(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                    uint16_t* high, uint16_t* low) {
  if (int r = check(engine)) return r;
  if (!high || !low) return HFW_NULL_POINTER;
  const uint32_t i = blend_index(plane, direction);
  *high = static_cast<uint16_t>(read(dev, high_clamp_field(i)));
  *low = static_cast<uint16_t>(read(dev, low_clamp_field(i)));
  return HFW_OK;
}

int HfwDR_TuningSetVFilterKernelWidth(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t mask) {
  if (int r = check(engine)) return r;
  // A plane above 1 means P23 here, whereas blend_index would send it to P1 horizontal.
  const uint32_t reg = kVerticalReg[plane == 0 ? 0 : 1];
  // Sub-filters 1 and 2 have four tap bits each and the third has two. All of them together are
  // 0x000F0F03, which overlaps none of the BS fields in this register.
  constexpr uint32_t kTaps[3] = {0xFu << 16, 0xFu << 8, 0x3u};
  for (uint32_t k = 0; k < 3; ++k) {
    if (mask & (1u << k)) hfw_reg_set_bits(dev, reg, kTaps[k], true);
  }
  return HFW_OK;
}

int HfwDR_TuningSetHFilterKernelWidth(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t mask,
                                      uint32_t width) {
  if (int r = check(engine)) return r;
  // An unknown plane would index past kHorizontalRegs. It is answered with HFW_OK, so the caller
  // gets no sign that nothing was written.
  if (plane > 1) return HFW_OK;
  for (uint32_t k = 0; k < 3; ++k) {
    if (!(mask & (1u << k))) continue;
    const uint32_t reg = kHorizontalRegs[plane][k];
    uint32_t clear = hfw_field_mask(3, 9), set = tap_window(3, width);
    // The first two registers carry a second window at bits 16 to 24. In the third those bits are
    // left as they were.
    if (k < 2) {
      clear |= hfw_field_mask(16, 9);
      set |= tap_window(16, width);
    }
    // Both windows change in a single write, and the BS value, the enable at bit 29 and bit 30
    // survive it.
    hfw_reg_write(dev, reg, (hfw_reg_read(dev, reg) & ~clear) | set);
  }
  return HFW_OK;
}

int HfwDR_TuningSetHorzEightTapEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t enable) {
  if (int r = check(engine)) return r;
  // Bit 30 sits beside the pass enable in the same register. A plane above 1 selects P23, as in
  // the vertical kernel setter.
  hfw_reg_write_field(dev, kHorizontalRegs[plane == 0 ? 0 : 1][0], 30, 1, enable & 1u);
  return HFW_OK;
}

int HfwDR_TuningGetHorzEightTapEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t* enable) {
  if (int r = check(engine)) return r;
  if (!enable) return HFW_NULL_POINTER;
  *enable = hfw_reg_read_field(dev, kHorizontalRegs[plane == 0 ? 0 : 1][0], 30, 1);
  return HFW_OK;
}

int HfwDR_TuningGetHorzAccumulators(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* acc1, uint32_t* acc2,
                                    uint32_t* acc3) {
  if (int r = check(engine)) return r;
  // All three pointers are tested before the first result is stored, so a null one leaves the
  // other outputs untouched.
  if (!acc1 || !acc2 || !acc3) return HFW_NULL_POINTER;
  *acc1 = hfw_reg_read_field(dev, HFW_DR_ACCUMULATOR_1, 0, 30);
  *acc2 = hfw_reg_read_field(dev, HFW_DR_ACCUMULATOR_2, 0, 30);
  *acc3 = hfw_reg_read_field(dev, HFW_DR_ACCUMULATOR_3, 0, 30);
  return HFW_OK;
}

int HfwDR_DbgSetDebugMap(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t map) {
  if (int r = check(engine)) return r;
  // Both view bits are cleared first, so a new map cannot combine with the one before and an
  // unknown map ends in the normal view.
  hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 24, 1, 0);
  hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 25, 1, 0);
  switch (map) {
    case 1: break;
    case 2:
    case 4: hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 24, 1, 1); break;
    case 3:
    case 5: hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 25, 1, 1); break;
    // Leaves before the refresh, so the low half of the register stays as it was.
    default: return HFW_OUT_OF_RANGE;
  }
  privEESetBlends(dev, engine);
  return HFW_OK;
}

int HfwDR_DbgSetShowRGB(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  if (int r = check(engine)) return r;
  // No refresh follows, so unlike a valid debug map this keeps the HBE alphas.
  hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 26, 1, value & 1u);
  return HFW_OK;
}

int HfwDR_DbgSetPrintEnable(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t flag) {
  if (int r = check(engine)) return r;
  g_DR_PRINTING = flag;
  return HFW_OK;
}

char* DR_Print_Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The result points into the shared buffer, so its text holds until the next call. Text too long
  // for the buffer is cut.
  char* out = hfw_print_vformat(g_dr_print_buffer, fmt, ap);
  va_end(ap);
  return out;
}

// ---- Numbered debug entry points ---------------------------------------------------------------------------

int HFW_DERING_DEBUG_1101(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, const uint32_t* map) {
  // This pointer is tested before check() runs, so a null map answers 1 even when nothing has been
  // initialised.
  if (!map) return HFW_NULL_POINTER;
  return HfwDR_DbgSetDebugMap(dev, engine, *map);
}
int HFW_DERING_DEBUG_1102(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t flag) {
  return HfwDR_DbgSetPrintEnable(dev, engine, flag);
}
int HFW_DERING_DEBUG_1103(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return HfwDR_DbgSetShowRGB(dev, engine, value);
}
int HFW_DERING_DEBUG_2101(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          const uint16_t values[3]) {
  return HfwDR_TuningSetBSValues(dev, engine, plane, direction, values);
}
int HFW_DERING_DEBUG_2102(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          uint16_t values[3]) {
  return HfwDR_TuningGetBSValues(dev, engine, plane, direction, values);
}
int HFW_DERING_DEBUG_2103(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          uint32_t gain, uint32_t offset) {
  // Narrowing keeps the low 16 bits: 0x1FFFF becomes gain -1 and 0x10005 becomes offset 5. The
  // field widths cut further after that.
  return HfwDR_TuningSetGainAndOffset(dev, engine, plane, direction, static_cast<int16_t>(gain),
                                      static_cast<uint16_t>(offset));
}
int HFW_DERING_DEBUG_2104(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          int16_t* gain, uint16_t* offset) {
  return HfwDR_TuningGetGainAndOffset(dev, engine, plane, direction, gain, offset);
}
int HFW_DERING_DEBUG_2105(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t mask) {
  return HfwDR_TuningSetVFilterKernelWidth(dev, engine, plane, mask);
}
int HFW_DERING_DEBUG_2106(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t mask, uint32_t width) {
  return HfwDR_TuningSetHFilterKernelWidth(dev, engine, plane, mask, width);
}
int HFW_DERING_DEBUG_2107(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          uint32_t gain, uint32_t offset) {
  return HfwDR_TuningSetBlendGainAndOffset(dev, engine, plane, direction, static_cast<int16_t>(gain),
                                           static_cast<uint16_t>(offset));
}
int HFW_DERING_DEBUG_2108(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          int16_t* gain, uint16_t* offset) {
  return HfwDR_TuningGetBlendGainAndOffset(dev, engine, plane, direction, gain, offset);
}
int HFW_DERING_DEBUG_2109(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          uint32_t high, uint32_t low) {
  return HfwDR_TuningSetHighAndLowClamps(dev, engine, plane, direction, static_cast<uint16_t>(high),
                                         static_cast<uint16_t>(low));
}
int HFW_DERING_DEBUG_2110(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          uint16_t* high, uint16_t* low) {
  return HfwDR_TuningGetHighAndLowClamps(dev, engine, plane, direction, high, low);
}
int HFW_DERING_DEBUG_2111(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t enable) {
  return HfwDR_TuningSetHorzEightTapEn(dev, engine, plane, enable);
}
int HFW_DERING_DEBUG_2112(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t* enable) {
  return HfwDR_TuningGetHorzEightTapEn(dev, engine, plane, enable);
}
int HFW_DERING_DEBUG_2113(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* acc1, uint32_t* acc2,
                          uint32_t* acc3) {
  return HfwDR_TuningGetHorzAccumulators(dev, engine, acc1, acc2, acc3);
}
