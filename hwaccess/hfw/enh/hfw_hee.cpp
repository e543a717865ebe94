// Harmonic edge enhancement: coefficient registers by plane, the gain and
// low clip that follow the plane enables, the two shape conversions and the
// debug view that holds HBE's ESP gain selects at 0 while it is on.
#include "hwaccess/hfw/enh/hfw_hee.h"

#include <cstdarg>
#include <initializer_list>

#include "hwaccess/hfw/enh/hfw_dr.h"
#include "hwaccess/hfw/enh/hfw_hbe.h"

// These records hold what was asked for by plane, while the registers hold what is in effect.
// Enable, gain and low clip can therefore be set in any order: the setters store the value first
// and put 0 in the register as long as the plane is off. The enable is kept as the caller passed
// it, and a non-zero value counts as on.
uint32_t g_HEE_ENABLES[2];
// Survives while a plane is off, so that switching it on again brings back its last gain without a
// new SetGain call.
uint8_t g_HEE_GAINS[2];
uint8_t g_HEE_LOW_CLIPS[2];
// Holds the filter values at the full 16 bits the caller gave. The getters read the registers
// instead, where the fields are narrower, so the two can differ.
HFW_HEE_FILTER g_HEE_FILTERS[2];
// The last map requested. HfwHEE_SetDebugMap compares it with the new one so that asking for the
// same map twice does not save or restore the ESP selects twice.
uint32_t g_HEE_DEBUG_MAP;
// HBE's four ESP selects during debug map 1, in the order H P1, H P23, V P1, V P23.
uint8_t g_HEE_SAVED_ESP[4];
uint32_t g_HEE_PRINTING;

// The third value, 32, would not fit a signed 6-bit field, which ends at 31. That is why the third
// field in kHfAmpl is unsigned.
const int16_t g_HEEA21_P1_HAmpl[3] = {0, -16, 32};
const int16_t g_HEEA21_P23_HAmpl[3] = {0, -16, 32};
// The order of the eight values matches kSin, whose widths differ by position: the first two must
// fit 8 signed bits, and the last two must not be negative.
const int16_t g_HEEA21_P1_HSin[8] = {3, -14, -75, -136, -112, 22, 184, 256};
const int16_t g_HEEA21_P23_HSin[8] = {3, -14, -75, -136, -112, 22, 184, 256};
// The last value goes into a 2-bit unsigned field, so it has to stay within 0 to 3.
const int16_t g_HEEA21_P1_HCos[8] = {-11, -39, -44, 27, 149, 223, 166, 0};
const int16_t g_HEEA21_P23_HCos[8] = {-11, -39, -44, 27, 149, 223, 166, 0};

namespace {

using Dev = tag_HKD_DEVICE_INFO;

// One buffer for all HEE messages: each formatted text replaces the one before.
char g_hee_print_buffer[HFW_PRINT_BUFFER_BYTES];

// Describes where a value lives in a register. is_signed matters when reading only, because a
// write stores the low bits of either kind in the same way.
struct Field {
  uint32_t reg, shift, width;
  bool is_signed;
};

// clang-format off
constexpr Field kHarmonics[2][5] = {
    {{0x6240, 0, 10, true}, {0x6240, 16, 10, true}, {0x6248, 0, 10, true}, {0x6248, 16, 10, false},
     {0x6250, 0, 10, false}},
    {{0x6244, 0, 10, true}, {0x6244, 16, 10, true}, {0x624C, 0, 10, true}, {0x624C, 16, 10, false},
     {0x6250, 16, 10, false}}};
// clang-format on
// clang-format off
constexpr Field kSin[2][8] = {
    {{0x6208, 0, 8, true}, {0x6208, 8, 8, true}, {0x6208, 16, 10, true}, {0x6210, 0, 10, true},
     {0x6210, 16, 10, true}, {0x6218, 0, 10, true}, {0x6218, 16, 10, false}, {0x6220, 0, 10, false}},
    {{0x620C, 0, 8, true}, {0x620C, 8, 8, true}, {0x620C, 16, 10, true}, {0x6214, 0, 10, true},
     {0x6214, 16, 10, true}, {0x621C, 0, 10, true}, {0x621C, 16, 10, false}, {0x6220, 16, 10, false}}};
// clang-format on
// clang-format off
constexpr Field kCos[2][8] = {
    {{0x6224, 0, 8, true}, {0x6224, 8, 8, true}, {0x6224, 16, 10, true}, {0x622C, 0, 10, true},
     {0x622C, 16, 10, true}, {0x6234, 0, 11, true}, {0x6234, 16, 10, false}, {0x623C, 0, 2, false}},
    {{0x6228, 0, 8, true}, {0x6228, 8, 8, true}, {0x6228, 16, 10, true}, {0x6230, 0, 10, true},
     {0x6230, 16, 10, true}, {0x6238, 0, 11, true}, {0x6238, 16, 10, false}, {0x623C, 16, 2, false}}};
// clang-format on
constexpr Field kHfAmpl[2][3] = {{{0x6270, 0, 6, true}, {0x6270, 8, 6, true}, {0x6270, 16, 6, false}},
                                 {{0x6274, 0, 6, true}, {0x6274, 8, 6, true}, {0x6274, 16, 6, false}}};
// Slope and offset of a plane share one register, so both change in a single write.
constexpr Field kSlopeOffset[2][2] = {{{0x6268, 0, 14, true}, {0x6268, 16, 8, false}},
                                      {{0x626C, 0, 14, true}, {0x626C, 16, 8, false}}};

// Writes fields in order; neighbouring fields of one register are composed
// into one write that keeps the register's other bits.
void write_fields(Dev* dev, const Field* f, const uint16_t* values, uint32_t n) {
  // The outer loop has no step of its own. The inner loop takes at least one field for the
  // register it was started with, so i moves on and the loop ends.
  for (uint32_t i = 0; i < n;) {
    const uint32_t reg = f[i].reg;
    uint32_t v = hfw_reg_read(dev, reg);
    // Groups neighbours only, so the tables must list the fields of a register next to each other.
    // The five harmonics of a plane, for instance, take three writes: two fields, two fields and
    // one.
    for (; i < n && f[i].reg == reg; ++i) {
      const uint32_t mask = hfw_field_mask(f[i].shift, f[i].width);
      // The shift binds tighter than the mask, so bits beyond the field width are cut off and
      // cannot spill into a neighbour. For -4 in a 10-bit field at bit 16, 0xFFFC becomes
      // 0xFFFC0000 and then 0x03FC0000.
      v = (v & ~mask) | (static_cast<uint32_t>(values[i]) << f[i].shift & mask);
    }
    hfw_reg_write(dev, reg, v);
  }
}
// Turns signed values into their 16-bit patterns and hands them to the unsigned form, whose mask
// keeps the low bits. The buffer limits n to 8, the length of the longest table.
void write_fields(Dev* dev, const Field* f, const int16_t* values, uint32_t n) {
  uint16_t raw[8];
  for (uint32_t i = 0; i < n; ++i) raw[i] = static_cast<uint16_t>(values[i]);
  write_fields(dev, f, raw, n);
}

// Undoes the cut made on writing. In a signed 10-bit field 0x3FC comes back as -4, while the same
// bits in an unsigned field read as 1020.
int32_t read_field(Dev* dev, const Field& f) {
  const uint32_t raw = hfw_reg_read_field(dev, f.reg, f.shift, f.width);
  return f.is_signed ? hfw_sign_extend(raw, f.width) : static_cast<int32_t>(raw);
}
void read_fields(Dev* dev, const Field* f, int16_t* values, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) values[i] = static_cast<int16_t>(read_field(dev, f[i]));
}

// Callers test the result as a condition, which relies on HFW_OK being 0. The engine and plane
// checks share one code, so a caller cannot tell which of them failed.
int check(HFW_VE_NAME engine, uint32_t plane) { return engine != HFW_VE_0 || plane > 1 ? HFW_OUT_OF_RANGE : HFW_OK; }

// One register holds four bytes. From bit 0 up they are P1 clip, P1 gain, P23 clip and P23 gain,
// so a write for one plane has to preserve the half of the other.
uint32_t gain_shift(uint32_t plane) { return plane ? 24 : 8; }
uint32_t clip_shift(uint32_t plane) { return plane ? 16 : 0; }

// Returns the coefficients as 32-bit values, which leaves room for the sums and products in
// HfwHEE_TuningGetEdgeShape.
void read_harmonics(Dev* dev, uint32_t plane, int32_t h[5]) {
  for (uint32_t k = 0; k < 5; ++k) h[k] = read_field(dev, kHarmonics[plane][k]);
}

}  // namespace

// Loads the default coefficients and filters, then the gain, clip and control bits. The results of
// the inner calls are dropped because they can refuse only a wrong engine or plane, and both are
// known to be right here. The plane enables are left as they are.
int HfwHEE_Init(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  hfw_reg_write_field(dev, HFW_HEE_CONTROL, 24, 1, 1);
  hfw_reg_write_field(dev, HFW_HEE_CONTROL, 25, 1, 1);
  hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 16, 1, 0);
  hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 17, 1, 0);
  // P1 and P23 start with the same coefficients. HfwHEE_TuningGetEdgeShape turns them into the
  // shape {79, 94, 11, 0}.
  for (uint32_t p : {P1, P23}) HfwHEE_TuningSetHarmonics(dev, engine, p, -4, 246, 183, 0, 8);
  // The three pointer tables are indexed by plane, so P1 has to come first in each.
  const int16_t* ampl[2] = {g_HEEA21_P1_HAmpl, g_HEEA21_P23_HAmpl};
  const int16_t* sines[2] = {g_HEEA21_P1_HSin, g_HEEA21_P23_HSin};
  const int16_t* cosines[2] = {g_HEEA21_P1_HCos, g_HEEA21_P23_HCos};
  // Fills the records before the registers are written from them, so both start from the same
  // tables. The tables themselves are constant and are not changed by later tuning.
  for (uint32_t p : {P1, P23}) {
    for (uint32_t k = 0; k < 3; ++k) g_HEE_FILTERS[p].hf_ampl[k] = ampl[p][k];
    for (uint32_t k = 0; k < 8; ++k) g_HEE_FILTERS[p].sin[k] = sines[p][k];
    for (uint32_t k = 0; k < 8; ++k) g_HEE_FILTERS[p].cos[k] = cosines[p][k];
  }
  for (uint32_t p : {P1, P23}) {
    write_fields(dev, kHfAmpl[p], g_HEE_FILTERS[p].hf_ampl, 3);
    write_fields(dev, kSin[p], g_HEE_FILTERS[p].sin, 8);
    write_fields(dev, kCos[p], g_HEE_FILTERS[p].cos, 8);
  }
  for (uint32_t p : {P1, P23}) HfwHEE_SetHFAmplValues(dev, engine, p, -819, 95);
  for (uint32_t p : {P1, P23}) {
    // Recorded as 255, but the register receives it only for a plane that is on. For a plane that
    // is off, the value takes effect with the next enable.
    HfwHEE_SetGain(dev, engine, p, 255);
    HfwHEE_TuningSetLowClip(dev, engine, p, 0);
  }
  // These are the bits directly above the three scaled-enable bits 14, 18 and 22, which are set
  // further down.
  for (uint32_t bit : {15u, 19u, 23u}) hfw_reg_write_field(dev, HFW_HEE_CONTROL, bit, 1, 0);
  HfwHEE_TuningSetHFAmplTapsEnable(dev, engine, 5);
  HfwHEE_TuningSetSinHScaledEn(dev, engine, 1);
  HfwHEE_TuningSetCosHScaledEn(dev, engine, 1);
  HfwHEE_TuningSetGHScaledEn(dev, engine, 1);
  // The last write to this field decides its value, so the taps field is 0 when initialisation
  // ends.
  HfwHEE_TuningSetHFAmplTapsEnable(dev, engine, 0);
  return HFW_OK;
}

// Switches a plane by rewriting its gain and clip, with 0 for both when it goes off, and then
// tells the EE blend. It needs EE initialised and checks that first, so before EE is ready even a
// wrong plane is answered with HFW_NOT_INITIALISED.
int HfwHEE_SetEnableByPlane(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t enable) {
  if (!g_EE_Init) return HFW_NOT_INITIALISED;
  if (int r = check(engine, plane)) return r;
  // Must be stored, because SetGain and TuningSetLowClip look here to decide whether their value
  // may reach the register.
  g_HEE_ENABLES[plane] = enable;
  const uint32_t gain = enable ? g_HEE_GAINS[plane] : 0, clip = enable ? g_HEE_LOW_CLIPS[plane] : 0;
  // Covers the gain and clip bytes of this plane and nothing else. For P23 the mask is 0xFFFF0000,
  // so the half of P1 is carried over from the read.
  const uint32_t mask = hfw_field_mask(gain_shift(plane), 8) | hfw_field_mask(clip_shift(plane), 8);
  const uint32_t v = hfw_reg_read(dev, HFW_HEE_GAIN_CLIP_REG) & ~mask;
  // A single write, so gain and clip change together. With gain 255 and clip 0 on P23, the upper
  // half becomes 0xFF00.
  hfw_reg_write(dev, HFW_HEE_GAIN_CLIP_REG, v | gain << gain_shift(plane) | clip << clip_shift(plane));
  // HEE registers with the blend under the horizontal direction for both planes; it has no
  // vertical part here.
  privEESetBlendEnable(dev, engine, HFW_EE_LIB_HEE, HFW_DIR_HORIZONTAL, plane, enable);
  return HFW_OK;
}

// The first result may be dropped: both calls check the same engine and initialisation flag, and
// both planes are valid, so the second answer holds for the pair. Before EE is initialised neither
// plane is stored.
int HfwHEE_SetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, const uint32_t enables[2]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!enables) return HFW_NULL_POINTER;
  HfwHEE_SetEnableByPlane(dev, engine, P1, enables[0]);
  return HfwHEE_SetEnableByPlane(dev, engine, P23, enables[1]);
}

// Answers from the record, so it gives back the exact value that was set and works without EE
// being initialised. The plane is checked after the pointer, so a call with both wrong gets
// HFW_NULL_POINTER.
int HfwHEE_GetEnableByPlane(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t plane, uint32_t* enable) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!enable) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  *enable = g_HEE_ENABLES[plane];
  return HFW_OK;
}

int HfwHEE_GetEnables(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t enables[2]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!enables) return HFW_NULL_POINTER;
  enables[0] = g_HEE_ENABLES[P1];
  enables[1] = g_HEE_ENABLES[P23];
  return HFW_OK;
}

// Always records the gain, then writes it or 0 depending on the enable. Calling it for a plane
// that is off is valid and prepares the next enable.
int HfwHEE_SetGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t gain) {
  if (int r = check(engine, plane)) return r;
  g_HEE_GAINS[plane] = gain;
  hfw_reg_write_field(dev, HFW_HEE_GAIN_CLIP_REG, gain_shift(plane), 8, g_HEE_ENABLES[plane] ? gain : 0);
  return HFW_OK;
}

// Gives the recorded gain even while the plane is off and the register holds 0.
int HfwHEE_GetGain(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t plane, uint8_t* gain) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!gain) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  *gain = g_HEE_GAINS[plane];
  return HFW_OK;
}

// Works like the gain, but the 16-bit argument is cut to 8 bits before it is recorded: 0x1FF
// becomes 255 and 256 becomes 0. Values above 255 are not refused.
int HfwHEE_TuningSetLowClip(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint16_t clip) {
  if (int r = check(engine, plane)) return r;
  g_HEE_LOW_CLIPS[plane] = static_cast<uint8_t>(clip);
  hfw_reg_write_field(dev, HFW_HEE_GAIN_CLIP_REG, clip_shift(plane), 8,
                      g_HEE_ENABLES[plane] ? g_HEE_LOW_CLIPS[plane] : 0);
  return HFW_OK;
}

// Returns the value after the cut to 8 bits, so it never exceeds 255 and can differ from the
// argument of the setter.
int HfwHEE_TuningGetLowClip(tag_HKD_DEVICE_INFO* /*dev*/, HFW_VE_NAME engine, uint32_t plane, uint16_t* clip) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!clip) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  *clip = g_HEE_LOW_CLIPS[plane];
  return HFW_OK;
}

// The registers hold the only copy of these values. h0 to h2 have signed 10-bit fields, -512 to
// 511, and h3 and h4 unsigned ones, 0 to 1023. Wider values are cut without an error: 600 as h0
// reads back as 600 - 1024 = -424, and -1 as h3 as 1023.
int HfwHEE_TuningSetHarmonics(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t h0, int16_t h1,
                              int16_t h2, int16_t h3, uint16_t h4) {
  if (int r = check(engine, plane)) return r;
  const uint16_t v[5] = {static_cast<uint16_t>(h0), static_cast<uint16_t>(h1), static_cast<uint16_t>(h2),
                         static_cast<uint16_t>(h3), h4};
  write_fields(dev, kHarmonics[plane], v, 5);
  return HFW_OK;
}

int HfwHEE_TuningGetHarmonics(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t* h0, int16_t* h1,
                              int16_t* h2, int16_t* h3, uint16_t* h4) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  // All five pointers are checked before the first read or store, so a refused call leaves no
  // partial result.
  if (!h0 || !h1 || !h2 || !h3 || !h4) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  int32_t h[5];
  read_harmonics(dev, plane, h);
  *h0 = static_cast<int16_t>(h[0]);
  *h1 = static_cast<int16_t>(h[1]);
  *h2 = static_cast<int16_t>(h[2]);
  *h3 = static_cast<int16_t>(h[3]);
  *h4 = static_cast<uint16_t>(h[4]);
  return HFW_OK;
}

int HfwHEE_TuningSetHFAMPLFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                 const int16_t values[3]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!values) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  // Recorded at full width. The register keeps 6 bits per value, so a first value of 40 is read
  // back by the getter as 40 - 64 = -24.
  for (uint32_t k = 0; k < 3; ++k) g_HEE_FILTERS[plane].hf_ampl[k] = values[k];
  write_fields(dev, kHfAmpl[plane], g_HEE_FILTERS[plane].hf_ampl, 3);
  return HFW_OK;
}

// Reads the registers and not g_HEE_FILTERS, so the caller sees the values that the hardware
// fields really hold.
int HfwHEE_TuningGetHFAMPLFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[3]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!values) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  read_fields(dev, kHfAmpl[plane], values, 3);
  return HFW_OK;
}

// The widths depend on the position: two values of 8 signed bits, four of 10 signed bits and two
// of 10 unsigned bits. The eight values go out in four register writes, so there is a short time
// in which the filter is partly old and partly new.
int HfwHEE_TuningSetSinFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[8]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!values) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  for (uint32_t k = 0; k < 8; ++k) g_HEE_FILTERS[plane].sin[k] = values[k];
  write_fields(dev, kSin[plane], g_HEE_FILTERS[plane].sin, 8);
  return HFW_OK;
}

int HfwHEE_TuningGetSinFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[8]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!values) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  read_fields(dev, kSin[plane], values, 8);
  return HFW_OK;
}

// The positions have the same layout as the sine filter except for two: the sixth value has 11
// signed bits and the last one just 2 unsigned bits. A last value of 5 would therefore be stored
// as 1.
int HfwHEE_TuningSetCosFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[8]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!values) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  for (uint32_t k = 0; k < 8; ++k) g_HEE_FILTERS[plane].cos[k] = values[k];
  write_fields(dev, kCos[plane], g_HEE_FILTERS[plane].cos, 8);
  return HFW_OK;
}

int HfwHEE_TuningGetCosFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[8]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!values) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  read_fields(dev, kCos[plane], values, 8);
  return HFW_OK;
}

// The slope has 14 signed bits and counts in 1/128 steps, as TuningSetHFXferShape computes it; the
// offset is cut to 8 bits. Unlike gain and clip, both are written whether or not the plane is on.
int HfwHEE_SetHFAmplValues(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t slope,
                           uint16_t offset) {
  if (int r = check(engine, plane)) return r;
  const uint16_t v[2] = {static_cast<uint16_t>(slope), offset};
  write_fields(dev, kSlopeOffset[plane], v, 2);
  return HFW_OK;
}

int HfwHEE_GetHFAmplValues(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t* slope,
                           uint16_t* offset) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!slope || !offset) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  *slope = static_cast<int16_t>(read_field(dev, kSlopeOffset[plane][0]));
  *offset = static_cast<uint16_t>(read_field(dev, kSlopeOffset[plane][1]));
  return HFW_OK;
}

// Turns two points of a line into slope and offset. shape is {low, gain, x1, x0}: the line has the
// value low at x0 and gain at x1. For {10, 74, 8, 40} the slope is 64 * 128 / (8 - 40) = -256,
// which is -2 per step, and the offset is 10 + 256 * 40 / 128 = 90. The low value also becomes the
// clip and the gain value the HEE gain.
int HfwHEE_TuningSetHFXferShape(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const uint16_t shape[4]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!shape) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  const int32_t low = shape[0], gain = shape[1];
  // The two inputs arrive as unsigned words but are read as signed, so 0xFFFF means -1.
  const int32_t x1 = static_cast<int16_t>(shape[2]), x0 = static_cast<int16_t>(shape[3]);
  if (x1 == x0) return HFW_OUT_OF_RANGE;  // no line through two points at one input
  // Multiplies before dividing to keep seven fraction bits. The 32-bit product cannot overflow,
  // since gain - low stays within 16 bits plus a sign.
  const int16_t slope = static_cast<int16_t>((gain - low) * 128 / (x1 - x0));
  // Uses the slope after truncation, so rounding errors fall on the x1 end and the line stays
  // close to low at x0.
  const int16_t offset = static_cast<int16_t>(low - slope * x0 / 128);
  // Everything that can be refused has been checked by now, so the three calls change the plane as
  // a whole. The gain is cut to 8 bits here: 300 would become 44.
  if (int r = HfwHEE_SetGain(dev, engine, plane, static_cast<uint8_t>(gain))) return r;
  if (int r = HfwHEE_TuningSetLowClip(dev, engine, plane, static_cast<uint16_t>(low))) return r;
  return HfwHEE_SetHFAmplValues(dev, engine, plane, slope, static_cast<uint16_t>(offset));
}

// Turns the four shape values into polynomial-like sums of the harmonics registers, with h4 fixed
// at 8. The shape {79, 94, 11, 0} gives 79 - 94 + 11 = -4, 4 * 94 - 12 * 11 = 244, 16 * 11 = 176
// and 0. The 10-bit fields limit the input: e3 has to stay within 0 to 15, because 64 * 16 = 1024
// would be stored as 0.
int HfwHEE_TuningSetEdgeShape(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t shape[4]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!shape) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  const int32_t e0 = shape[0], e1 = shape[1], e2 = shape[2], e3 = shape[3];
  return HfwHEE_TuningSetHarmonics(dev, engine, plane, static_cast<int16_t>(e0 - e1 + e2 - e3),
                                   static_cast<int16_t>(4 * e1 - 12 * e2 + 24 * e3),
                                   static_cast<int16_t>(16 * (e2 - 5 * e3)), static_cast<int16_t>(64 * e3), 8);
}

// Solves the sums of TuningSetEdgeShape from the last value back to the first. A shape whose sums
// fit the fields comes back unchanged. Coefficients set directly may not divide evenly: h1 = 246
// and h2 = 183 from initialisation give 94 and 11, and setting that shape again writes 244 and
// 176.
int HfwHEE_TuningGetEdgeShape(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t shape[4]) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!shape) return HFW_NULL_POINTER;
  if (plane > 1) return HFW_OUT_OF_RANGE;
  int32_t h[5];
  read_harmonics(dev, plane, h);
  // h3 depends on e3 alone, so the solution has to start here. Each following line removes the
  // parts of the values already found.
  const int16_t e3 = static_cast<int16_t>(h[3] / 64);
  const int16_t e2 = static_cast<int16_t>((h[2] + 80 * e3) / 16);
  const int16_t e1 = static_cast<int16_t>((h[1] + 12 * e2 - 24 * e3) / 4);
  // Needs all three other values, since h0 is their alternating sum with e0.
  const int16_t e0 = static_cast<int16_t>(e3 + e1 + h[0] - e2);
  shape[0] = e0;
  shape[1] = e1;
  shape[2] = e2;
  shape[3] = e3;
  return HFW_OK;
}

int HfwHEE_TuningSetHFAmplTapsEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint16_t value) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  hfw_reg_write_field(dev, HFW_HEE_CONTROL, 28, 3, value);
  return HFW_OK;
}

int HfwHEE_TuningGetHFAmplTapsEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint16_t* value) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!value) return HFW_NULL_POINTER;
  *value = static_cast<uint16_t>(hfw_reg_read_field(dev, HFW_HEE_CONTROL, 28, 3));
  return HFW_OK;
}

namespace {

// Looks at the lowest bit alone, so 2 switches the bit off. This differs from the plane enables,
// where a non-zero value means on.
int set_control_bit(Dev* dev, HFW_VE_NAME engine, uint32_t bit, uint32_t value) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  hfw_reg_write_field(dev, HFW_HEE_CONTROL, bit, 1, value & 1u);
  return HFW_OK;
}
// Reads the register on every call; these bits have no record in the driver.
int get_control_bit(Dev* dev, HFW_VE_NAME engine, uint32_t bit, uint32_t* value) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!value) return HFW_NULL_POINTER;
  *value = hfw_reg_read_field(dev, HFW_HEE_CONTROL, bit, 1);
  return HFW_OK;
}

}  // namespace

int HfwHEE_TuningSetSinHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return set_control_bit(dev, engine, 14, value);
}
int HfwHEE_TuningGetSinHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value) {
  return get_control_bit(dev, engine, 14, value);
}
int HfwHEE_TuningSetCosHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return set_control_bit(dev, engine, 18, value);
}
int HfwHEE_TuningGetCosHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value) {
  return get_control_bit(dev, engine, 18, value);
}
int HfwHEE_TuningSetGHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return set_control_bit(dev, engine, 22, value);
}
int HfwHEE_TuningGetGHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value) {
  return get_control_bit(dev, engine, 22, value);
}

// Clears the view bit first and sets it again for map 1 alone, so an unknown map leaves the view
// off while the result reports it.
int _SetHEEDebugMap(tag_HKD_DEVICE_INFO* dev, uint32_t map) {
  hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 20, 1, 0);
  if (map == 1) hfw_reg_write_field(dev, HFW_EE_BLEND_REG, 20, 1, 1);
  return map <= 1 ? HFW_OK : HFW_OUT_OF_RANGE;
}

// Switches the HEE debug view and holds HBE's selects at 0 while it is on. With selects 3, 2, 3
// and 1, map 1 saves these four and writes zeros, and map 0 writes 3, 2, 3 and 1 back.
int HfwHEE_SetDebugMap(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t map) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  // Comes before the comparison with the current map, so a repeated request still writes the bit.
  // HBE's debug views change the same bit, so it may no longer match the stored map.
  _SetHEEDebugMap(dev, map);
  // Without this return a second map 1 would read the zeros set by the first and save them over
  // the real selects.
  if (map == g_HEE_DEBUG_MAP) return HFW_OK;
  g_HEE_DEBUG_MAP = map;
  // Entry k of both tables names the direction and plane of saved slot k. Save and restore share
  // the tables, so the slots cannot get out of step.
  constexpr uint32_t kDir[4] = {HFW_DIR_HORIZONTAL, HFW_DIR_HORIZONTAL, HFW_DIR_VERTICAL, HFW_DIR_VERTICAL};
  constexpr uint32_t kPlane[4] = {P1, P23, P1, P23};
  if (map == 0) {
    for (uint32_t k = 0; k < 4; ++k) HfwHBE_TuningSetESPGainSelect(dev, engine, kDir[k], kPlane[k], g_HEE_SAVED_ESP[k]);
  } else if (map == 1) {
    // The selects have to be read before the next loop sets them to 0, since the saved copy is all
    // that map 0 has to restore from.
    for (uint32_t k = 0; k < 4; ++k)
      HfwHBE_TuningGetESPGainSelect(dev, engine, kDir[k], kPlane[k], &g_HEE_SAVED_ESP[k]);
    for (uint32_t k = 0; k < 4; ++k) HfwHBE_TuningSetESPGainSelect(dev, engine, kDir[k], kPlane[k], 0);
  }
  return HFW_OK;
}

// Reads the view bit itself and not g_HEE_DEBUG_MAP, so the answer is 0 or 1 and follows changes
// made to that bit elsewhere.
int HfwHEE_GetDebugMap(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* map) {
  if (engine != HFW_VE_0) return HFW_OUT_OF_RANGE;
  if (!map) return HFW_NULL_POINTER;
  *map = hfw_reg_read_field(dev, HFW_EE_BLEND_REG, 20, 1);
  return HFW_OK;
}

int HfwHEE_DbgSetPrintEnable(uint32_t flag) {
  g_HEE_PRINTING = flag;
  return HFW_OK;
}

// The returned pointer leads to the shared buffer, so a caller that needs the text after the next
// call has to copy it.
char* HEE_Print_Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char* out = hfw_print_vformat(g_hee_print_buffer, fmt, ap);
  va_end(ap);
  return out;
}

// ---- Numbered debug entry points ---------------------------------------------------------------------------

int HFW_HEE_DEBUG_1102(uint32_t flag) { return HfwHEE_DbgSetPrintEnable(flag); }
// The clip is narrowed twice, here to 16 bits and in the setter to 8, so 0x1FF ends up as 255.
int HFW_HEE_DEBUG_2101(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t clip) {
  return HfwHEE_TuningSetLowClip(dev, engine, plane, static_cast<uint16_t>(clip));
}
int HFW_HEE_DEBUG_2102(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint16_t* clip) {
  return HfwHEE_TuningGetLowClip(dev, engine, plane, clip);
}
// The arguments are 32-bit words and the casts keep the low 16 bits, which preserves small
// negative values: 0xFFFFFFEC becomes -20.
int HFW_HEE_DEBUG_2103(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t h0, uint32_t h1,
                       uint32_t h2, uint32_t h3, uint32_t h4) {
  return HfwHEE_TuningSetHarmonics(dev, engine, plane, static_cast<int16_t>(h0), static_cast<int16_t>(h1),
                                   static_cast<int16_t>(h2), static_cast<int16_t>(h3), static_cast<uint16_t>(h4));
}
int HFW_HEE_DEBUG_2104(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t* h0, int16_t* h1,
                       int16_t* h2, int16_t* h3, uint16_t* h4) {
  return HfwHEE_TuningGetHarmonics(dev, engine, plane, h0, h1, h2, h3, h4);
}
// Drops the upper half of the word, so 0x10005 has the same effect as 5.
int HFW_HEE_DEBUG_2107(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return HfwHEE_TuningSetHFAmplTapsEnable(dev, engine, static_cast<uint16_t>(value));
}
int HFW_HEE_DEBUG_2108(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint16_t* value) {
  return HfwHEE_TuningGetHFAmplTapsEnable(dev, engine, value);
}
int HFW_HEE_DEBUG_2109(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[8]) {
  return HfwHEE_TuningSetSinFilter(dev, engine, plane, values);
}
int HFW_HEE_DEBUG_2110(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[8]) {
  return HfwHEE_TuningSetCosFilter(dev, engine, plane, values);
}
int HFW_HEE_DEBUG_2111(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[3]) {
  return HfwHEE_TuningSetHFAMPLFilter(dev, engine, plane, values);
}
// The order of the four words is low, gain, x1, x0. Equal third and fourth words are refused, and
// the plane keeps its gain, clip and line.
int HFW_HEE_DEBUG_2112(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const uint16_t shape[4]) {
  return HfwHEE_TuningSetHFXferShape(dev, engine, plane, shape);
}
int HFW_HEE_DEBUG_2113(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[8]) {
  return HfwHEE_TuningGetSinFilter(dev, engine, plane, values);
}
int HFW_HEE_DEBUG_2114(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[8]) {
  return HfwHEE_TuningGetCosFilter(dev, engine, plane, values);
}
int HFW_HEE_DEBUG_2115(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[3]) {
  return HfwHEE_TuningGetHFAMPLFilter(dev, engine, plane, values);
}
// Passes the whole word on; the setter uses its lowest bit.
int HFW_HEE_DEBUG_2116(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return HfwHEE_TuningSetSinHScaledEn(dev, engine, value);
}
int HFW_HEE_DEBUG_2117(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value) {
  return HfwHEE_TuningGetSinHScaledEn(dev, engine, value);
}
int HFW_HEE_DEBUG_2118(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return HfwHEE_TuningSetCosHScaledEn(dev, engine, value);
}
int HFW_HEE_DEBUG_2119(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value) {
  return HfwHEE_TuningGetCosHScaledEn(dev, engine, value);
}
int HFW_HEE_DEBUG_2120(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value) {
  return HfwHEE_TuningSetGHScaledEn(dev, engine, value);
}
int HFW_HEE_DEBUG_2121(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value) {
  return HfwHEE_TuningGetGHScaledEn(dev, engine, value);
}
// Replaces all five harmonics of the plane, so values set through entry point 2103 are lost.
int HFW_HEE_DEBUG_2122(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t shape[4]) {
  return HfwHEE_TuningSetEdgeShape(dev, engine, plane, shape);
}
int HFW_HEE_DEBUG_2123(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t shape[4]) {
  return HfwHEE_TuningGetEdgeShape(dev, engine, plane, shape);
}
