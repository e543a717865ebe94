// The HBE enhancer: window programming from gain and thresholds, the
// output fields that enable each direction and plane with its ESP gain
// select, and the debug views that isolate one of them (forcing HEE on for
// the horizontal ones).
#include "hwaccess/hfw/enh/hfw_hbe.h"

#include <cstdarg>
#include <initializer_list>

#include "hwaccess/hfw/enh/hfw_dr.h"
#include "hwaccess/hfw/enh/hfw_hee.h"

// One flag per direction, raised in HfwHBE_Init and tested by check() and apply_map(). Only
// entries 0 and 1 are reached here, because a direction above 1 is refused before the index is
// used.
uint32_t g_HBE_INIT[8];
// What the caller asked for, by direction and plane. A debug view may blank the output fields, so
// this copy is what lets apply_map rebuild the normal view afterwards.
uint32_t g_HBE_ENABLES[2][2];
// The select value that goes into the output field while a plane is shown. It is kept apart from
// the enable because the hardware field carries both at once.
uint8_t g_HBE_ESP_SELECT[2][2];
// Thresholds t0 to t3. The fourth has no register field of its own and reaches the hardware only
// through the falling slope, so this is the one place it can be read back from.
uint16_t g_HBE_WINDOW[2][2][4];
uint16_t g_HBE_GAINS[2][2];
// Rising slope at [0], falling slope at [1], as last computed by program_window or set directly by
// the slope setter.
int32_t g_HBE_SLOPES[2][2][2];
// The last map requested, stored even when it could not be applied. HfwHBE_SetEnables applies it
// again on each call.
uint32_t g_HBE_DEBUG_MAP;
// HEE's enables and harmonics as they stood before a horizontal debug view changed them. The
// contents count only while its saved member is set.
HFW_HBE_HEE_SAVE g_HBE_HEE_SAVE;
uint32_t g_HBE_PRINTING;

namespace {

using Dev = tag_HKD_DEVICE_INFO;

constexpr uint32_t H = HFW_DIR_HORIZONTAL;
constexpr uint32_t V = HFW_DIR_VERTICAL;

// One buffer shared by all HBE_Print_Format calls, so each call overwrites the text of the one
// before.
char g_hbe_print_buffer[HFW_PRINT_BUFFER_BYTES];

// Window registers A, B, C, D and the first phase-boost register, by
// direction and plane.
constexpr uint32_t kWindow[2][2][4] = {{{0x6790, 0x6794, 0x6798, 0x679C}, {0x67A0, 0x67A4, 0x67A8, 0x67AC}},
                                       {{0x62AC, 0x62B0, 0x62B4, 0x62B8}, {0x62BC, 0x62C0, 0x62C4, 0x62C8}}};
// Each base starts a run of five consecutive registers. The two planes of a direction lie 0x14
// bytes apart, so plane 0's fifth register (0x67C0) is followed directly by plane 1's first
// (0x67C4).
constexpr uint32_t kPhaseBoost[2][2] = {{0x67B0, 0x67C4}, {0x6284, 0x6298}};

// A bit field: register offset, lowest bit, and number of bits.
struct Field {
  uint32_t reg, shift, width;
};
// The two-bit field that is both enable and ESP gain select: 0 turns the plane off, 1 to 3 turn it
// on with that select. Horizontal uses bits 6-7 and 20-21 of its control register, vertical bits
// 4-5 and 6-7 of its own.
Field output_field(uint32_t d, uint32_t p) {
  return d == H ? Field{HFW_HBE_H_CONTROL, p ? 20u : 6u, 2} : Field{HFW_HBE_V_CONTROL, p ? 6u : 4u, 2};
}
// The single bit that switches the gain window on for a plane. The horizontal planes repeat their
// layout 16 bits apart (1 and 17), while the vertical ones are neighbours (1 and 2).
Field window_enable_field(uint32_t d, uint32_t p) {
  return d == H ? Field{HFW_HBE_H_CONTROL, p ? 17u : 1u, 1} : Field{HFW_HBE_V_CONTROL, p ? 2u : 1u, 1};
}
void write(Dev* dev, Field f, uint32_t value) { hfw_reg_write_field(dev, f.reg, f.shift, f.width, value); }
uint32_t read(Dev* dev, Field f) { return hfw_reg_read_field(dev, f.reg, f.shift, f.width); }

// Guards the second index of the [2][2] tables; callers must test it before touching g_HBE_GAINS,
// g_HBE_WINDOW or kWindow.
bool bad_plane(uint32_t plane) { return plane > 1; }

// Engine, direction (both message fields), then the initialised flags.
int check(HFW_VE_NAME engine, uint32_t direction) {
  // The range test has to come first, since the next line indexes g_HBE_INIT with the direction.
  if (engine != HFW_VE_0 || direction > 1) return HFW_OUT_OF_RANGE;
  // Both the blend stage and this direction must be initialised. The other direction may still be
  // down, which is enough for the tuning calls but not for apply_map.
  if (!g_EE_Init || !g_HBE_INIT[direction]) return HFW_NOT_INITIALISED;
  return HFW_OK;
}

// The gain rises from 0 at t0 to G at t1, holds to t2 and falls to 0 at t3.
void program_window(Dev* dev, uint32_t d, uint32_t p) {
  // Slopes are fixed point with 9 fraction bits, hence the factor 512. With gain 511 and window
  // {0, 100, 100, 511}, g512 is 261632, the rise is 261632 / 100 = 2616 and the fall is 261632 /
  // -411 = -636, both truncated toward zero.
  const int64_t g512 = static_cast<int64_t>(g_HBE_GAINS[d][p]) * 512;
  const uint16_t* t = g_HBE_WINDOW[d][p];
  // Equal thresholds mean a vertical edge with no ramp; slope 0 stands for it and avoids dividing
  // by zero.
  const int32_t rise = t[1] == t[0] ? 0 : static_cast<int32_t>(g512 / (static_cast<int64_t>(t[1]) - t[0]));
  // The divisor is t2 - t3, negative for an ascending window, so the falling slope comes out
  // negative.
  const int32_t fall = t[2] == t[3] ? 0 : static_cast<int32_t>(g512 / (static_cast<int64_t>(t[2]) - t[3]));
  g_HBE_SLOPES[d][p][0] = rise;
  g_HBE_SLOPES[d][p][1] = fall;
  const uint32_t* r = kWindow[d][p];
  // Register A holds t0 and t1, B holds t2 and the gain, C the rise and D the fall. Gain and
  // thresholds both feed the slopes, so a change to any of them has to rewrite the whole set.
  hfw_reg_write_field(dev, r[0], 0, 9, t[0]);
  hfw_reg_write_field(dev, r[0], 16, 9, t[1]);
  hfw_reg_write_field(dev, r[1], 0, 9, t[2]);
  hfw_reg_write_field(dev, r[1], 16, 9, g_HBE_GAINS[d][p]);
  hfw_reg_write_field(dev, r[2], 0, 18, static_cast<uint32_t>(rise));
  // A negative slope goes in as 18-bit two's complement: -636 becomes 0x3FD84, which the slope
  // getter sign-extends back.
  hfw_reg_write_field(dev, r[3], 0, 18, static_cast<uint32_t>(fall));
}

void set_slots_from_enables(Dev* dev, HFW_VE_NAME engine, uint32_t d) {
  // Any nonzero enable is passed on as 1. This tells the blend stage which slots HBE uses and does
  // not touch HBE's own output fields.
  for (uint32_t p : {P1, P23}) privEESetBlendEnable(dev, engine, HFW_EE_LIB_HBE, d, p, g_HBE_ENABLES[d][p] ? 1 : 0);
}

// The value the normal view puts in an output field: the stored select when the plane is enabled,
// otherwise 0, which is off.
uint8_t shown_output(uint32_t d, uint32_t p) { return g_HBE_ENABLES[d][p] ? g_HBE_ESP_SELECT[d][p] : 0; }

// The direction and plane a debug view shows (maps 2 to 9).
void view_of(uint32_t map, uint32_t* d, uint32_t* p) {
  // Maps 2 to 5 and 6 to 9 walk through the same four targets in the same order, so map and map +
  // 4 show the same one. The caller must have ruled out 0, 1 and values above 9, because the
  // default branch takes whatever is left as vertical P23. The switch in
  // HfwHBE_TuningSetESPGainSelect repeats this mapping and must be kept in step.
  switch (map) {
    case 2:
    case 6:
      *d = H;
      *p = P1;
      break;
    case 3:
    case 7:
      *d = V;
      *p = P1;
      break;
    case 4:
    case 8:
      *d = H;
      *p = P23;
      break;
    default:
      *d = V;
      *p = P23;
      break;
  }
}

void save_hee_and_force_it_on(Dev* dev) {
  HFW_HBE_HEE_SAVE& s = g_HBE_HEE_SAVE;
  // Both planes are read before either is changed, so the copy holds the settings from before the
  // view. The caller must have restored any earlier save first, or the forced values would be
  // recorded as the original ones.
  for (uint32_t p : {P1, P23}) {
    HfwHEE_GetEnableByPlane(dev, HFW_VE_0, p, &s.enables[p]);
    int16_t* h = s.harmonics[p];
    HfwHEE_TuningGetHarmonics(dev, HFW_VE_0, p, &h[0], &h[1], &h[2], &h[3], &s.h4[p]);
  }
  // Harmonics are zeroed before HEE is switched on, so it does not come on with the old harmonics
  // still in place.
  for (uint32_t p : {P1, P23}) HfwHEE_TuningSetHarmonics(dev, HFW_VE_0, p, 0, 0, 0, 0, 0);
  for (uint32_t p : {P1, P23}) HfwHEE_SetEnableByPlane(dev, HFW_VE_0, p, 1);
}

void restore_hee(Dev* dev) {
  HFW_HBE_HEE_SAVE& s = g_HBE_HEE_SAVE;
  // Puts back the copy whatever has happened since. HEE enables or harmonics changed by someone
  // else while a horizontal view was up are overwritten here.
  for (uint32_t p : {P1, P23}) HfwHEE_SetEnableByPlane(dev, HFW_VE_0, p, s.enables[p]);
  for (uint32_t p : {P1, P23}) {
    const int16_t* h = s.harmonics[p];
    HfwHEE_TuningSetHarmonics(dev, HFW_VE_0, p, h[0], h[1], h[2], h[3], s.h4[p]);
  }
  // Marks the copy as used, so the next apply_map does not write it a second time over newer HEE
  // settings.
  s.saved = 0;
}

// Applies a debug map: the normal view first, then the one direction and
// plane a view shows.
int apply_map(Dev* dev, HFW_VE_NAME engine, uint32_t map) {
  // Unlike check(), this needs both directions initialised, because a map rewrites the outputs of
  // both. While only one is up it returns here with nothing written.
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!g_EE_Init || !g_HBE_INIT[H] || !g_HBE_INIT[V]) return HFW_NOT_INITIALISED;
  // Must come before anything that could save again. Going from map 2 straight to map 4 first
  // returns HEE to the caller's settings, and only then does the new view save them.
  if (g_HBE_HEE_SAVE.saved) restore_hee(dev);
  for (uint32_t bit : {20u, 22u, 27u, 28u}) hfw_reg_write_field(dev, HFW_EE_BLEND_REG, bit, 1, 0);
  hfw_reg_write_field(dev, HFW_HBE_H_CONTROL, 3, 1, 0);
  hfw_reg_write_field(dev, HFW_HBE_V_CLAMP, 3, 1, 0);
  hfw_reg_write_field(dev, HFW_HBE_H_CONTROL, 19, 1, 0);
  hfw_reg_write_field(dev, HFW_HBE_V_CLAMP, 19, 1, 0);
  // The blend slots follow the enables of both directions in every map; the views below isolate a
  // plane through the output fields and do not touch the slots again.
  set_slots_from_enables(dev, engine, H);
  set_slots_from_enables(dev, engine, V);
  // Clears the blend register's bit 21 too, so a caller who wants that display must set it after
  // choosing a map, and again after HfwHBE_SetEnables.
  HfwHBE_DbgSetShowHespP1viaP23(dev, engine, 0);
  _SetHEEDebugMap(dev, 0);
  // From here the hardware shows the normal view: each enabled plane with its stored select, the
  // others 0.
  for (uint32_t d : {H, V}) {
    for (uint32_t p : {P1, P23}) write(dev, output_field(d, p), shown_output(d, p));
  }
  // The range is tested only after the normal view is in place. Map 0 or 10 therefore still ends
  // any earlier view and restores HEE, and then reports the error.
  if (map == 0 || map > 9) return HFW_OUT_OF_RANGE;
  if (map == 1) return HFW_OK;

  // All four outputs go dark, so that at most the one chosen below is lit.
  for (uint32_t d : {H, V}) {
    for (uint32_t p : {P1, P23}) write(dev, output_field(d, p), 0);
  }
  uint32_t d = H, p = P1;
  view_of(map, &d, &p);
  // A view does not override the caller's enable: if the chosen plane is disabled, its output
  // stays 0 and the marker bits below stay clear.
  const uint32_t enable = g_HBE_ENABLES[d][p];
  // Horizontal views rely on HEE being on, so its state is saved and forced. Vertical views leave
  // HEE's settings alone and use bit 22 of the blend register instead.
  if (d == H) {
    save_hee_and_force_it_on(dev);
    if (enable) _SetHEEDebugMap(dev, 1);
    // Set even when the plane is disabled, because HEE has been changed either way and the next
    // apply_map has to undo it.
    g_HBE_HEE_SAVE.saved = 1;
  } else {
    hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 22, 1, enable & 1u);
  }
  if (enable) write(dev, output_field(d, p), g_HBE_ESP_SELECT[d][p]);
  // Maps 6 to 9 are maps 2 to 5 plus one extra bit: 6 and 8 have one per plane in the horizontal
  // control register, while 7 and 9 share bit 28 of the blend register. The reset steps above
  // clear these bits again at the next map.
  if (map == 6) hfw_reg_write_field(dev, HFW_HBE_H_CONTROL, 3, 1, enable & 1u);
  if (map == 8) hfw_reg_write_field(dev, HFW_HBE_H_CONTROL, 19, 1, enable & 1u);
  if (map == 7 || map == 9) hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 28, 1, enable & 1u);
  return HFW_OK;
}

}  // namespace

// Brings one direction to its starting state, mostly through the public setters. Those check the
// initialised flags, so the blend stage must be initialised before this is called. The setters'
// results are not examined.
int HfwHBE_Init(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t /*unused*/) {
  if (engine != HFW_VE_0 || direction > 1) return HFW_OUT_OF_RANGE;
  const uint32_t d = direction;
  g_HBE_ESP_SELECT[d][P1] = 3;
  g_HBE_ESP_SELECT[d][P23] = 3;
  // Raised before the setters below run, since each of them would otherwise return
  // HFW_NOT_INITIALISED.
  g_HBE_INIT[d] = 1;
  // Both directions have their pair of bits in the vertical control register: 24 and 25 for
  // horizontal, 9 and 10 for vertical.
  const uint32_t init_bits[2] = {d == H ? 24u : 9u, d == H ? 25u : 10u};
  for (uint32_t bit : init_bits) hfw_reg_write_field(dev, HFW_HBE_V_CONTROL, bit, 1, 1);
  const uint32_t off[2] = {0, 0};
  HfwHBE_SetEnables(dev, engine, d, off);
  const uint8_t zeros[HFW_HBE_PHASE_BOOSTS] = {};
  for (uint32_t p : {P1, P23}) HfwHBE_TuningSetPhaseBoost(dev, engine, d, p, zeros);
  for (uint32_t p : {P1, P23}) HfwHBE_TuningSetAddWideBeforeBlendEn(dev, engine, d, p, 0);
  for (uint32_t p : {P1, P23}) HfwHBE_TuningSetHpassAmpGainWinEn(dev, engine, d, p, 0);
  if (d == H) {
    for (uint32_t p : {P1, P23}) HfwHBE_TuningSetHorizontalHpassPickNearestEn(dev, engine, p, 0);
    for (uint32_t p : {P1, P23}) HfwHBE_TuningSetHorizontalHpassScaledEn(dev, engine, p, 0);
    // 127 is the largest value the 7-bit limit field can hold.
    for (uint32_t p : {P1, P23}) HfwHBE_TuningSetHorizontalEnhanceLimit(dev, engine, p, 127);
  } else {
    for (uint32_t p : {P1, P23}) HfwHBE_TuningSetVerticalAltPhaseGain(dev, engine, p, 0);
    HfwHBE_TuningSetVerticalHpassPickNearestEn(dev, engine, 0);
    HfwHBE_TuningSetVerticalHpassScaledEn(dev, engine, 0);
    for (uint32_t p : {P1, P23}) HfwHBE_TuningSetClamp(dev, engine, d, p, 127);
  }
  // Rises over 0 to 100, has no flat part because t1 equals t2, and falls to 0 at 511.
  const uint16_t window[4] = {0, 100, 100, 511};
  for (uint32_t p : {P1, P23}) HfwHBE_TuningSetHpassAmpWinThreshEx(dev, engine, d, p, window);
  // The threshold call above programmed the window with whatever gain was stored. This second
  // pass, with full 9-bit gain, leaves the final slopes of 2616 and -636.
  for (uint32_t p : {P1, P23}) HfwHBE_SetGain(dev, engine, d, p, 511);
  // For the first direction initialised after load this only records map 1, as apply_map refuses
  // until the other one is up. The second direction's initialisation then applies it to both.
  HfwHBE_DbgSetDebugMap(dev, engine, 1);
  return HFW_OK;
}

// Stores the enables, then replays the current debug map, so a view stays in force and shows the
// new state. In a view that hides this plane, the change becomes visible once the map returns to
// normal.
int HfwHBE_SetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, const uint32_t enables[2]) {
  if (int r = check(engine, direction)) return r;
  if (!enables) return HFW_NULL_POINTER;
  g_HBE_ENABLES[direction][P1] = enables[0];
  g_HBE_ENABLES[direction][P23] = enables[1];
  // The result is ignored on purpose of order: it fails while the other direction is
  // uninitialised, and map 0, the value at load, reports out of range after applying the normal
  // view.
  apply_map(dev, engine, g_HBE_DEBUG_MAP);
  // Needed when apply_map returned early because the other direction is not up; this direction's
  // blend slots would otherwise keep their old state.
  set_slots_from_enables(dev, engine, direction);
  return HFW_OK;
}

int HfwHBE_GetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t enables[2]) {
  if (int r = check(engine, direction)) return r;
  if (!enables) return HFW_NULL_POINTER;
  // Reads the output fields, not the stored request. An enabled plane with the default select
  // gives 3 whatever nonzero value was passed in, and a plane hidden by a debug view gives 0.
  for (uint32_t p : {P1, P23}) enables[p] = read(dev, output_field(direction, p));
  return HFW_OK;
}

// The gain scales both slopes, so the whole window is reprogrammed. Slopes set by hand through
// HfwHBE_TuningSetHpassAmpGainWinSlopes are replaced.
int HfwHBE_SetGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint16_t gain) {
  if (int r = check(engine, direction)) return r;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  g_HBE_GAINS[direction][plane] = gain;
  program_window(dev, direction, plane);
  return HFW_OK;
}

// Comes from the 9-bit register field beside t2, so the result lies between 0 and 511.
int HfwHBE_GetGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint16_t* gain) {
  if (int r = check(engine, direction)) return r;
  if (!gain) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  *gain = static_cast<uint16_t>(hfw_reg_read_field(dev, kWindow[direction][plane][1], 16, 9));
  return HFW_OK;
}

int HfwHBE_TuningSetPhaseBoost(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                               const uint8_t values[HFW_HBE_PHASE_BOOSTS]) {
  if (int r = check(engine, direction)) return r;
  if (!values) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  // Values 0-15 four to a register (5 bits at 8 x (k mod 4)), 16 alone in
  // the fifth; each register composed and written once.
  const uint32_t base = kPhaseBoost[direction][plane];
  for (uint32_t r = 0; r < 5; ++r) {
    const uint32_t reg = base + 4 * r;
    // Starts from the current contents so the bits between the 5-bit fields survive.
    uint32_t v = hfw_reg_read(dev, reg);
    // Value 6, for example, falls in r = 1 at bits 16 to 20. In the last round only k = 16 passes
    // the second bound.
    for (uint32_t k = 4 * r; k < 4 * r + 4 && k < HFW_HBE_PHASE_BOOSTS; ++k) {
      const uint32_t shift = k == 16 ? 0 : 8 * (k % 4);
      // The shift binds tighter than the mask, so each value is placed first and then cut to 5
      // bits: 33 is stored as 1 and cannot spill into its neighbour.
      v = (v & ~hfw_field_mask(shift, 5)) | (static_cast<uint32_t>(values[k]) << shift & hfw_field_mask(shift, 5));
    }
    hfw_reg_write(dev, reg, v);
  }
  return HFW_OK;
}

int HfwHBE_TuningGetPhaseBoost(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                               uint8_t values[HFW_HBE_PHASE_BOOSTS]) {
  if (int r = check(engine, direction)) return r;
  if (!values) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  const uint32_t base = kPhaseBoost[direction][plane];
  for (uint32_t k = 0; k < HFW_HBE_PHASE_BOOSTS; ++k) {
    const uint32_t shift = k == 16 ? 0 : 8 * (k % 4);
    // The inverse of the setter's layout: value 6 is read from base + 4 at bit 16, value 16 from
    // base + 16 at bit 0.
    values[k] = static_cast<uint8_t>(hfw_reg_read_field(dev, base + 4 * (k / 4), shift, 5));
  }
  return HFW_OK;
}

// The three-threshold form fixes t3 at 511, the top of the 9-bit range, so the gain falls off over
// everything above t2. It replaces a t3 set earlier through the four-threshold form.
int HfwHBE_TuningSetHpassAmpWinThresh(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                      const uint16_t thresholds[3]) {
  if (int r = check(engine, direction)) return r;
  if (!thresholds) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  uint16_t* t = g_HBE_WINDOW[direction][plane];
  t[0] = thresholds[0];
  t[1] = thresholds[1];
  t[2] = thresholds[2];
  t[3] = 511;
  program_window(dev, direction, plane);
  return HFW_OK;
}

int HfwHBE_TuningSetHpassAmpWinThreshEx(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction,
                                        uint32_t plane, const uint16_t thresholds[4]) {
  if (int r = check(engine, direction)) return r;
  if (!thresholds) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  // Copied first, since program_window reads the thresholds from this table and not from the
  // argument.
  for (uint32_t k = 0; k < 4; ++k) g_HBE_WINDOW[direction][plane][k] = thresholds[k];
  program_window(dev, direction, plane);
  return HFW_OK;
}

int HfwHBE_TuningGetHpassAmpWinThresh(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                      uint16_t thresholds[4]) {
  if (int r = check(engine, direction)) return r;
  if (!thresholds) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  const uint32_t* r = kWindow[direction][plane];
  thresholds[0] = static_cast<uint16_t>(hfw_reg_read_field(dev, r[0], 0, 9));
  thresholds[1] = static_cast<uint16_t>(hfw_reg_read_field(dev, r[0], 16, 9));
  thresholds[2] = static_cast<uint16_t>(hfw_reg_read_field(dev, r[1], 0, 9));
  // No register holds t3, so it comes from the stored window, while the first three are what the
  // hardware holds.
  thresholds[3] = g_HBE_WINDOW[direction][plane][3];
  return HFW_OK;
}

// Overrides the computed slopes without changing thresholds or gain. It lasts until the next gain
// or threshold call, which computes both slopes again.
int HfwHBE_TuningSetHpassAmpGainWinSlopes(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction,
                                          uint32_t plane, const int32_t slopes[2]) {
  if (int r = check(engine, direction)) return r;
  if (!slopes) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  hfw_reg_write_field(dev, kWindow[direction][plane][2], 0, 18, static_cast<uint32_t>(slopes[0]));
  hfw_reg_write_field(dev, kWindow[direction][plane][3], 0, 18, static_cast<uint32_t>(slopes[1]));
  g_HBE_SLOPES[direction][plane][0] = slopes[0];
  g_HBE_SLOPES[direction][plane][1] = slopes[1];
  return HFW_OK;
}

int HfwHBE_TuningGetHpassAmpGainWinSlopes(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction,
                                          uint32_t plane, int32_t slopes[2]) {
  if (int r = check(engine, direction)) return r;
  if (!slopes) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  // Widens the 18-bit field to a signed value: 0x3FD84 reads back as -636, where a plain read
  // would give 261508.
  slopes[0] = hfw_sign_extend(hfw_reg_read_field(dev, kWindow[direction][plane][2], 0, 18), 18);
  slopes[1] = hfw_sign_extend(hfw_reg_read_field(dev, kWindow[direction][plane][3], 0, 18), 18);
  return HFW_OK;
}

int HfwHBE_TuningSetHpassAmpGainWinEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                      uint32_t value) {
  if (int r = check(engine, direction)) return r;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  write(dev, window_enable_field(direction, plane), value & 1u);
  return HFW_OK;
}

int HfwHBE_TuningGetHpassAmpGainWinEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                      uint32_t* value) {
  if (int r = check(engine, direction)) return r;
  if (!value) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  *value = read(dev, window_enable_field(direction, plane));
  return HFW_OK;
}

int HfwHBE_TuningSetAddWideBeforeBlendEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction,
                                         uint32_t plane, uint32_t value) {
  if (int r = check(engine, direction)) return r;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  // Four neighbouring bits, two per direction: direction 0 uses 16 and 17, direction 1 uses 18 and
  // 19.
  hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 16 + 2 * direction + plane, 1, value & 1u);
  return HFW_OK;
}

int HfwHBE_TuningGetAddWideBeforeBlendEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction,
                                         uint32_t plane, uint32_t* value) {
  if (int r = check(engine, direction)) return r;
  if (!value) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  *value = hfw_reg_read_field(dev, HFW_EE_BLEND_REG, 16 + 2 * direction + plane, 1);
  return HFW_OK;
}

// Keeps the select for later views and writes the register at once only if the current map shows
// this plane. Under map 2, a new vertical select waits in g_HBE_ESP_SELECT until a map that shows
// it is applied.
int HfwHBE_TuningSetESPGainSelect(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                  uint8_t select) {
  if (int r = check(engine, direction)) return r;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  g_HBE_ESP_SELECT[direction][plane] = select;
  bool shows = false;
  // Must name the same direction and plane per map as view_of. Map 1 shows all of them; with 0 or
  // a value above 9 only the stored copy changes.
  switch (g_HBE_DEBUG_MAP) {
    case 1: shows = true; break;
    case 2:
    case 6: shows = direction == H && plane == P1; break;
    case 3:
    case 7: shows = direction == V && plane == P1; break;
    case 4:
    case 8: shows = direction == H && plane == P23; break;
    case 5:
    case 9: shows = direction == V && plane == P23; break;
    default: break;
  }
  if (shows) write(dev, output_field(direction, plane), select & 3u);
  return HFW_OK;
}

// Returns the stored select rather than the register, so it is the same whether or not a debug
// view hides the plane.
int HfwHBE_TuningGetESPGainSelect(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                  uint8_t* select) {
  if (int r = check(engine, direction)) return r;
  if (!select) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  *select = g_HBE_ESP_SELECT[direction][plane];
  return HFW_OK;
}

int HfwHBE_TuningSetAlpha(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint8_t alpha) {
  if (int r = check(engine, direction)) return r;
  // One 7-bit alpha per direction, shared by both planes: bits 1 to 7 for horizontal and 9 to 15
  // for vertical.
  hfw_reg_write_field(dev, HFW_EE_BLEND_REG, direction == H ? 1 : 9, 7, alpha);
  return HFW_OK;
}

int HfwHBE_TuningGetAlpha(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint8_t* alpha) {
  if (int r = check(engine, direction)) return r;
  if (!alpha) return HFW_NULL_POINTER;
  *alpha = static_cast<uint8_t>(hfw_reg_read_field(dev, HFW_EE_BLEND_REG, direction == H ? 1 : 9, 7));
  return HFW_OK;
}

int HfwHBE_TuningSetClamp(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                          uint8_t value) {
  if (int r = check(engine, direction)) return r;
  // The clamp exists for the vertical direction only. A horizontal request is out of range, though
  // check() comes first and reports an uninitialised direction before that.
  if (direction != V || bad_plane(plane)) return HFW_OUT_OF_RANGE;
  hfw_reg_write_field(dev, HFW_HBE_V_CLAMP, plane ? 16 : 0, 7, value);
  return HFW_OK;
}

int HfwHBE_TuningGetClamp(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                          uint8_t* value) {
  if (int r = check(engine, direction)) return r;
  if (!value) return HFW_NULL_POINTER;
  if (direction != V || bad_plane(plane)) return HFW_OUT_OF_RANGE;
  *value = static_cast<uint8_t>(hfw_reg_read_field(dev, HFW_HBE_V_CLAMP, plane ? 16 : 0, 7));
  return HFW_OK;
}

int HfwHBE_TuningSetVerticalAltPhaseGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t value) {
  // There is no direction argument; the call depends on the vertical direction being initialised,
  // whatever the state of the horizontal one.
  if (int r = check(engine, V)) return r;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  hfw_reg_write_field(dev, HFW_HBE_V_ALT_PHASE_GAIN, plane ? 16 : 0, 6, value);
  return HFW_OK;
}

int HfwHBE_TuningGetVerticalAltPhaseGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t* value) {
  if (int r = check(engine, V)) return r;
  if (!value) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  *value = static_cast<uint8_t>(hfw_reg_read_field(dev, HFW_HBE_V_ALT_PHASE_GAIN, plane ? 16 : 0, 6));
  return HFW_OK;
}

int HfwHBE_TuningSetVerticalHpassPickNearestEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  if (int r = check(engine, V)) return r;
  // One bit serves both vertical planes, whereas the horizontal counterpart has a bit for each.
  hfw_reg_write_field(dev, HFW_HBE_V_CONTROL, 3, 1, value & 1u);
  return HFW_OK;
}

int HfwHBE_TuningGetVerticalHpassPickNearestEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value) {
  if (int r = check(engine, V)) return r;
  if (!value) return HFW_NULL_POINTER;
  *value = hfw_reg_read_field(dev, HFW_HBE_V_CONTROL, 3, 1);
  return HFW_OK;
}

int HfwHBE_TuningSetVerticalHpassScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  if (int r = check(engine, V)) return r;
  hfw_reg_write_field(dev, HFW_HBE_V_CONTROL, 0, 1, value & 1u);
  return HFW_OK;
}

int HfwHBE_TuningGetVerticalHpassScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value) {
  if (int r = check(engine, V)) return r;
  if (!value) return HFW_NULL_POINTER;
  *value = hfw_reg_read_field(dev, HFW_HBE_V_CONTROL, 0, 1);
  return HFW_OK;
}

int HfwHBE_TuningSetHorizontalHpassPickNearestEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                                 uint32_t value) {
  if (int r = check(engine, H)) return r;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  // Plane 1 repeats plane 0's control bits 16 higher, here 2 and 18; the scaled enable follows the
  // same scheme with 0 and 16.
  hfw_reg_write_field(dev, HFW_HBE_H_CONTROL, plane ? 18 : 2, 1, value & 1u);
  return HFW_OK;
}

int HfwHBE_TuningGetHorizontalHpassPickNearestEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                                 uint32_t* value) {
  if (int r = check(engine, H)) return r;
  if (!value) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  *value = hfw_reg_read_field(dev, HFW_HBE_H_CONTROL, plane ? 18 : 2, 1);
  return HFW_OK;
}

int HfwHBE_TuningSetHorizontalHpassScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                            uint32_t value) {
  if (int r = check(engine, H)) return r;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  hfw_reg_write_field(dev, HFW_HBE_H_CONTROL, plane ? 16 : 0, 1, value & 1u);
  return HFW_OK;
}

int HfwHBE_TuningGetHorizontalHpassScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                            uint32_t* value) {
  if (int r = check(engine, H)) return r;
  if (!value) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  *value = hfw_reg_read_field(dev, HFW_HBE_H_CONTROL, plane ? 16 : 0, 1);
  return HFW_OK;
}

int HfwHBE_TuningSetHorizontalEnhanceLimit(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                           uint8_t limit) {
  if (int r = check(engine, H)) return r;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  // The limits sit in bits 8 to 14 and 24 to 30, clear of the two-bit output fields in the same
  // register.
  hfw_reg_write_field(dev, HFW_HBE_H_CONTROL, plane ? 24 : 8, 7, limit);
  return HFW_OK;
}

int HfwHBE_TuningGetHorizontalEnhanceLimit(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                           uint8_t* limit) {
  if (int r = check(engine, H)) return r;
  if (!limit) return HFW_NULL_POINTER;
  if (bad_plane(plane)) return HFW_OUT_OF_RANGE;
  *limit = static_cast<uint8_t>(hfw_reg_read_field(dev, HFW_HBE_H_CONTROL, plane ? 24 : 8, 7));
  return HFW_OK;
}

int HfwHBE_DbgSetDebugMap(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t map) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  // Recorded before it is checked, so a map that fails here is still the one HfwHBE_SetEnables
  // replays later.
  g_HBE_DEBUG_MAP = map;
  return apply_map(dev, engine, map);
}

// Tests only the engine, not the initialised flags. The bit does not outlast the next successful
// pass through apply_map, which clears it.
int HfwHBE_DbgSetShowHespP1viaP23(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 21, 1, value & 1u);
  return HFW_OK;
}

int HfwHBE_DbgSetPrintEnable(uint32_t flag) {
  g_HBE_PRINTING = flag;
  return HFW_OK;
}

// Formats without looking at g_HBE_PRINTING, so the caller decides whether to print. The text must
// be used before the next call reuses the buffer.
char* HBE_Print_Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char* out = hfw_print_vformat(g_hbe_print_buffer, fmt, ap);
  va_end(ap);
  return out;
}

// ---- Numbered debug entry points ---------------------------------------------------------------------------

int HFW_HBE_DEBUG_1101(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, const uint32_t* map) {
  // The map arrives by pointer here, so null has to be caught before the read; most entry points
  // below forward their arguments and return the called function's result unchanged.
  if (!map) return HFW_NULL_POINTER;
  return HfwHBE_DbgSetDebugMap(dev, engine, *map);
}
int HFW_HBE_DEBUG_1102(uint32_t flag) { return HfwHBE_DbgSetPrintEnable(flag); }
int HFW_HBE_DEBUG_1103(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return HfwHBE_DbgSetShowHespP1viaP23(dev, engine, value);
}
int HFW_HBE_DEBUG_2101(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       const uint8_t values[HFW_HBE_PHASE_BOOSTS]) {
  return HfwHBE_TuningSetPhaseBoost(dev, engine, direction, plane, values);
}
int HFW_HBE_DEBUG_2102(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint8_t values[HFW_HBE_PHASE_BOOSTS]) {
  return HfwHBE_TuningGetPhaseBoost(dev, engine, direction, plane, values);
}
int HFW_HBE_DEBUG_2103(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       const uint16_t thresholds[3]) {
  return HfwHBE_TuningSetHpassAmpWinThresh(dev, engine, direction, plane, thresholds);
}
int HFW_HBE_DEBUG_2104(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint16_t thresholds[4]) {
  return HfwHBE_TuningGetHpassAmpWinThresh(dev, engine, direction, plane, thresholds);
}
int HFW_HBE_DEBUG_2105(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       const uint16_t thresholds[4]) {
  return HfwHBE_TuningSetHpassAmpWinThreshEx(dev, engine, direction, plane, thresholds);
}
int HFW_HBE_DEBUG_2107(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t value) {
  // The cast keeps the low 8 bits before the setter sees the value, so 0x17F arrives as 0x7F.
  return HfwHBE_TuningSetClamp(dev, engine, direction, plane, static_cast<uint8_t>(value));
}
int HFW_HBE_DEBUG_2108(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint8_t* value) {
  return HfwHBE_TuningGetClamp(dev, engine, direction, plane, value);
}
int HFW_HBE_DEBUG_2109(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t value) {
  return HfwHBE_TuningSetVerticalAltPhaseGain(dev, engine, plane, static_cast<uint8_t>(value));
}
int HFW_HBE_DEBUG_2110(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t* value) {
  return HfwHBE_TuningGetVerticalAltPhaseGain(dev, engine, plane, value);
}
int HFW_HBE_DEBUG_2111(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t value) {
  return HfwHBE_TuningSetHpassAmpGainWinEn(dev, engine, direction, plane, value);
}
int HFW_HBE_DEBUG_2112(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t* value) {
  return HfwHBE_TuningGetHpassAmpGainWinEn(dev, engine, direction, plane, value);
}
int HFW_HBE_DEBUG_2113(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return HfwHBE_TuningSetVerticalHpassPickNearestEn(dev, engine, value);
}
int HFW_HBE_DEBUG_2114(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value) {
  return HfwHBE_TuningGetVerticalHpassPickNearestEn(dev, engine, value);
}
int HFW_HBE_DEBUG_2115(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t value) {
  return HfwHBE_TuningSetHorizontalHpassPickNearestEn(dev, engine, plane, value);
}
int HFW_HBE_DEBUG_2116(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t* value) {
  return HfwHBE_TuningGetHorizontalHpassPickNearestEn(dev, engine, plane, value);
}
int HFW_HBE_DEBUG_2117(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t select) {
  // Narrowed to 8 bits before it is stored: 259 becomes select 3.
  return HfwHBE_TuningSetESPGainSelect(dev, engine, direction, plane, static_cast<uint8_t>(select));
}
int HFW_HBE_DEBUG_2118(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint8_t* select) {
  return HfwHBE_TuningGetESPGainSelect(dev, engine, direction, plane, select);
}
int HFW_HBE_DEBUG_2119(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t value) {
  return HfwHBE_TuningSetAddWideBeforeBlendEn(dev, engine, direction, plane, value);
}
int HFW_HBE_DEBUG_2120(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t* value) {
  return HfwHBE_TuningGetAddWideBeforeBlendEn(dev, engine, direction, plane, value);
}
int HFW_HBE_DEBUG_2121(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       int32_t slopes[2]) {
  return HfwHBE_TuningGetHpassAmpGainWinSlopes(dev, engine, direction, plane, slopes);
}
int HFW_HBE_DEBUG_2122(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return HfwHBE_TuningSetVerticalHpassScaledEn(dev, engine, value);
}
int HFW_HBE_DEBUG_2123(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value) {
  return HfwHBE_TuningGetVerticalHpassScaledEn(dev, engine, value);
}
int HFW_HBE_DEBUG_2124(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t value) {
  return HfwHBE_TuningSetHorizontalHpassScaledEn(dev, engine, plane, value);
}
int HFW_HBE_DEBUG_2125(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t* value) {
  return HfwHBE_TuningGetHorizontalHpassScaledEn(dev, engine, plane, value);
}
int HFW_HBE_DEBUG_2126(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t alpha) {
  return HfwHBE_TuningSetAlpha(dev, engine, direction, static_cast<uint8_t>(alpha));
}
int HFW_HBE_DEBUG_2127(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint8_t* alpha) {
  return HfwHBE_TuningGetAlpha(dev, engine, direction, alpha);
}
int HFW_HBE_DEBUG_2128(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       const int32_t slopes[2]) {
  return HfwHBE_TuningSetHpassAmpGainWinSlopes(dev, engine, direction, plane, slopes);
}
int HFW_HBE_DEBUG_2129(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t limit) {
  return HfwHBE_TuningSetHorizontalEnhanceLimit(dev, engine, plane, static_cast<uint8_t>(limit));
}
int HFW_HBE_DEBUG_2130(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t* limit) {
  return HfwHBE_TuningGetHorizontalEnhanceLimit(dev, engine, plane, limit);
}
