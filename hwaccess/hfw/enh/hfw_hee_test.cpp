// Harmonic edge enhancement as the overlay engine's HEE commands and tune
// proxies call it: coefficients, the gain and low clip behind the plane
// enables, the edge and HF transfer shapes and the debug view, against the
// chip model's registers and the firmware event log.
#include "hwaccess/hfw/enh/hfw_hee.h"

#include <functional>

#include "hwaccess/hfw/enh/hfw_enh_testing.h"

namespace {

using hfwtest::Enhancement;

// Shorthands for HBE's direction argument. HEE's own calls take no direction.
constexpr uint32_t H = HFW_DIR_HORIZONTAL;
constexpr uint32_t V = HFW_DIR_VERTICAL;

// Fixture whose helpers read and set through the public calls rather than the globals, so a test
// sees what the driver would answer. The helpers are static because they need only the base
// class's static device.
class Hee : public Enhancement {
 protected:
  // Reads a plane's five harmonics through debug entry 2104. The last one is unsigned in the
  // interface and is cast so that all five fit one vector and compare in a single expectation.
  static std::vector<int16_t> harmonics(uint32_t plane) {
    int16_t h[4] = {};
    uint16_t h4 = 0;
    EXPECT_EQ(HFW_HEE_DEBUG_2104(dev(), HFW_VE_0, plane, &h[0], &h[1], &h[2], &h[3], &h4), HFW_OK);
    return {h[0], h[1], h[2], h[3], static_cast<int16_t>(h4)};
  }
  // Returns HBE's four selects in the order H P1, H P23, V P1, V P23. That is the order of
  // g_HEE_SAVED_ESP, so both can be compared with the same list. The 0xEE start value exposes a
  // getter that answers OK without storing anything.
  static std::vector<uint8_t> esp_selects() {
    std::vector<uint8_t> out;
    for (uint32_t dir : {H, V}) {
      for (uint32_t plane : {P1, P23}) {
        uint8_t s = 0xEE;
        EXPECT_EQ(HfwHBE_TuningGetESPGainSelect(dev(), HFW_VE_0, dir, plane, &s), HFW_OK);
        out.push_back(s);
      }
    }
    return out;
  }
  // Takes its arguments in the order esp_selects returns them. A failed ASSERT leaves only this
  // helper, and the calling test carries on.
  static void set_esp(uint8_t hp1, uint8_t hp23, uint8_t vp1, uint8_t vp23) {
    ASSERT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, H, P1, hp1), HFW_OK);
    ASSERT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, H, P23, hp23), HFW_OK);
    ASSERT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, V, P1, vp1), HFW_OK);
    ASSERT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, V, P23, vp23), HFW_OK);
  }
};

// Pins the values initialisation leaves in both planes. Changing a default coefficient table or a
// default bit means changing the numbers here.
TEST_F(Hee, InitialisationLoadsTheDefaults) {
  init_all();
  for (uint32_t plane : {P1, P23}) {
    SCOPED_TRACE(plane);
    EXPECT_EQ(harmonics(plane), (std::vector<int16_t>{-4, 246, 183, 0, 8}));
    // These arrays start without values, so the reads below use ASSERT: a failed read ends the
    // test before the arrays are compared.
    int16_t a[3], s[8], c[8];
    ASSERT_EQ(HFW_HEE_DEBUG_2115(dev(), HFW_VE_0, plane, a), HFW_OK);
    ASSERT_EQ(HFW_HEE_DEBUG_2113(dev(), HFW_VE_0, plane, s), HFW_OK);
    ASSERT_EQ(HFW_HEE_DEBUG_2114(dev(), HFW_VE_0, plane, c), HFW_OK);
    // Both planes are held against the P1 table, so the P23 defaults must read back with the same
    // three values.
    EXPECT_EQ(std::vector<int16_t>(a, a + 3), std::vector<int16_t>(g_HEEA21_P1_HAmpl, g_HEEA21_P1_HAmpl + 3));
    EXPECT_EQ(std::vector<int16_t>(s, s + 8), (std::vector<int16_t>{3, -14, -75, -136, -112, 22, 184, 256}));
    EXPECT_EQ(std::vector<int16_t>(c, c + 8), (std::vector<int16_t>{-11, -39, -44, 27, 149, 223, 166, 0}));
    int16_t slope = 0;
    uint16_t offset = 0;
    ASSERT_EQ(HfwHEE_GetHFAmplValues(dev(), HFW_VE_0, plane, &slope, &offset), HFW_OK);
    EXPECT_EQ(slope, -819);
    EXPECT_EQ(offset, 95);
    // Both start values differ from the expected 255 and 0, so a getter that stores nothing fails.
    uint8_t gain = 0;
    uint16_t clip = 9;
    ASSERT_EQ(HfwHEE_GetGain(dev(), HFW_VE_0, plane, &gain), HFW_OK);
    ASSERT_EQ(HfwHEE_TuningGetLowClip(dev(), HFW_VE_0, plane, &clip), HFW_OK);
    EXPECT_EQ(gain, 255);
    EXPECT_EQ(clip, 0);
  }
  // The getters above answer 255 from the stored gain while the register still holds 0. Stored
  // value and register agree only once the plane is enabled.
  EXPECT_EQ(reg(HFW_HEE_GAIN_CLIP_REG), 0u) << "the planes are off, so gain and clip fields stay 0";
  uint16_t taps = 9;
  uint32_t sin_en = 0, cos_en = 0, g_en = 0;
  ASSERT_EQ(HFW_HEE_DEBUG_2108(dev(), HFW_VE_0, &taps), HFW_OK);
  ASSERT_EQ(HFW_HEE_DEBUG_2117(dev(), HFW_VE_0, &sin_en), HFW_OK);
  ASSERT_EQ(HFW_HEE_DEBUG_2119(dev(), HFW_VE_0, &cos_en), HFW_OK);
  ASSERT_EQ(HFW_HEE_DEBUG_2121(dev(), HFW_VE_0, &g_en), HFW_OK);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(sin_en, 1u);
  EXPECT_EQ(cos_en, 1u);
  EXPECT_EQ(g_en, 1u);
  for (uint32_t bit : {15u, 19u, 23u}) EXPECT_EQ(bits(0x6200, bit, 1), 0u) << bit;
  for (uint32_t bit : {24u, 25u}) EXPECT_EQ(bits(0x6200, bit, 1), 1u) << bit;
  for (uint32_t bit : {16u, 17u}) EXPECT_EQ(bits(HFW_EE_BLEND_REG, bit, 1), 0u) << bit;
}

// Converts harmonics to an edge shape and back. The expected numbers fit h0 = e0 - e1 + e2 - e3,
// h1 = 4(e1 - 3e2 + 6e3), h2 = 16(e2 - 5e3) and h3 = 64e3. The fifth harmonic takes no part and
// stays 8.
TEST_F(Hee, EdgeShapeAndHarmonics) {
  init_all();
  int16_t shape[4] = {};
  // From the defaults -4, 246, 183, 0 the integer steps give e3 = 0, e2 = 183 / 16 = 11, e1 = 246
  // / 4 + 3 x 11 = 61 + 33 = 94 and e0 = -4 + 94 - 11 = 79.
  ASSERT_EQ(HfwHEE_TuningGetEdgeShape(dev(), HFW_VE_0, P1, shape), HFW_OK);
  EXPECT_EQ(std::vector<int16_t>(shape, shape + 4), (std::vector<int16_t>{79, 94, 11, 0}));
  restart_log();
  ASSERT_EQ(HfwHEE_TuningSetEdgeShape(dev(), HFW_VE_0, P1, shape), HFW_OK);
  // The divisions dropped remainders, so writing the same shape back does not restore the
  // defaults: h1 becomes 4 x (94 - 33) = 244 instead of 246, and h2 becomes 16 x 11 = 176 instead
  // of 183.
  EXPECT_EQ(harmonics(P1), (std::vector<int16_t>{-4, 244, 176, 0, 8}));
  const auto log = writes();
  ASSERT_EQ(log.size(), 3u) << "h0 with h1, h2 with h3, then h4";
  EXPECT_EQ(log[0].id, 0x6240u);
  EXPECT_EQ(log[0].value, 0x00F403FCu);  // h0 -4 in 10 bits, h1 244
  EXPECT_EQ(log[1].id, 0x6248u);
  // h2 sits in the lower half and h3, here 0, in the upper half.
  EXPECT_EQ(log[1].value, 176u);
  EXPECT_EQ(log[2].id, 0x6250u);
  EXPECT_EQ(log[2].value, 0x00080008u) << "P23's h4 in the upper half is kept";
  // Another shape goes there and back.
  const int16_t other[4] = {10, -5, 3, 2};
  ASSERT_EQ(HFW_HEE_DEBUG_2122(dev(), HFW_VE_0, P23, other), HFW_OK);
  // Worked through: h0 = 10 + 5 + 3 - 2 = 16, h1 = 4 x (-5 - 9 + 12) = -8, h2 = 16 x (3 - 10) =
  // -112 and h3 = 64 x 2 = 128. Each divides evenly on the way back, so this shape returns
  // unchanged.
  EXPECT_EQ(harmonics(P23), (std::vector<int16_t>{16, -8, -112, 128, 8}));
  ASSERT_EQ(HFW_HEE_DEBUG_2123(dev(), HFW_VE_0, P23, shape), HFW_OK);
  EXPECT_EQ(std::vector<int16_t>(shape, shape + 4), std::vector<int16_t>(other, other + 4));
}

// Checks the line through (X0, low clip) and (X1, gain). The slope is kept in units of 1/128 and
// the offset is where the line meets input 0.
TEST_F(Hee, TransferShapeGivesGainClipSlopeAndOffset) {
  init_all();
  // The plane has to be on, or the gain and clip fields checked at the end would hold 0 instead of
  // 200 and 10.
  ASSERT_EQ(HfwHEE_SetEnableByPlane(dev(), HFW_VE_0, P1, 1), HFW_OK);
  const uint16_t shape[4] = {10, 200, 50, 10};
  ASSERT_EQ(HFW_HEE_DEBUG_2112(dev(), HFW_VE_0, P1, shape), HFW_OK);
  uint8_t gain = 0;
  uint16_t clip = 0, offset = 0;
  int16_t slope = 0;
  ASSERT_EQ(HfwHEE_GetGain(dev(), HFW_VE_0, P1, &gain), HFW_OK);
  ASSERT_EQ(HfwHEE_TuningGetLowClip(dev(), HFW_VE_0, P1, &clip), HFW_OK);
  ASSERT_EQ(HfwHEE_GetHFAmplValues(dev(), HFW_VE_0, P1, &slope, &offset), HFW_OK);
  EXPECT_EQ(gain, 200);
  EXPECT_EQ(clip, 10);
  // (200 - 10) x 128 / (50 - 10) = 24320 / 40 = 608.
  EXPECT_EQ(slope, 608);
  // 608 x 10 / 128 is 47 after truncation, and 10 - 47 = -37. The field has no sign, so the getter
  // answers 256 - 37 = 219.
  EXPECT_EQ(offset, 219) << "the offset -37 in its 8-bit field";
  EXPECT_EQ(bits(0x6268, 16, 8), 219u);
  EXPECT_EQ(bits(0x6268, 0, 14), 608u);
  EXPECT_EQ(bits(HFW_HEE_GAIN_CLIP_REG, 8, 8), 200u);
  EXPECT_EQ(bits(HFW_HEE_GAIN_CLIP_REG, 0, 8), 10u);
  // A falling line: signed inputs, truncation toward zero.
  const uint16_t falling[4] = {0, 100, static_cast<uint16_t>(-30), 20};
  // X1 travels as 0xFFE2 and must be read as -30. Taken as 65506, the slope would truncate to 0.
  // P23 is still disabled here, yet its slope and offset are written: only gain and clip depend on
  // the enable.
  ASSERT_EQ(HfwHEE_TuningSetHFXferShape(dev(), HFW_VE_0, P23, falling), HFW_OK);
  ASSERT_EQ(HfwHEE_GetHFAmplValues(dev(), HFW_VE_0, P23, &slope, &offset), HFW_OK);
  EXPECT_EQ(slope, -256);                               // 100 x 128 / -50
  EXPECT_EQ(offset, static_cast<uint16_t>(40 & 0xFF));  // 0 - (-256 x 20) / 128
}

// Equal inputs have no slope: the old division by X1 - X0 divided by zero.
TEST_F(Hee, ATransferShapeWithEqualInputsIsRefusedAndChangesNothing) {
  init_all();
  ASSERT_EQ(HfwHEE_SetEnableByPlane(dev(), HFW_VE_0, P1, 1), HFW_OK);
  restart_log();
  // Taken after the enable, whose own writes would otherwise count as a change.
  const std::vector<uint32_t> before = registers();
  const uint16_t equal[4] = {10, 200, 40, 40};
  EXPECT_EQ(HfwHEE_TuningSetHFXferShape(dev(), HFW_VE_0, P1, equal), HFW_OUT_OF_RANGE);
  // 0xFFFF is -1 as a signed input. Two equal negative inputs are refused just like two positive
  // ones, here through the debug entry.
  const uint16_t equal_negative[4] = {0, 1, 0xFFFF, 0xFFFF};
  EXPECT_EQ(HFW_HEE_DEBUG_2112(dev(), HFW_VE_0, P23, equal_negative), HFW_OUT_OF_RANGE);
  EXPECT_EQ(registers(), before);
  EXPECT_TRUE(writes().empty());
  // The refusal has to come before the gain and clip are stored. Otherwise the registers could
  // look untouched while the next enable wrote the new 200.
  uint8_t gain = 0;
  ASSERT_EQ(HfwHEE_GetGain(dev(), HFW_VE_0, P1, &gain), HFW_OK);
  EXPECT_EQ(gain, 255) << "the stored gain is kept";
  EXPECT_EQ(HfwHEE_TuningSetHFXferShape(dev(), HFW_VE_0, P1, nullptr), HFW_NULL_POINTER);
}

TEST_F(Hee, GainAndClipFollowThePlaneEnable) {
  init_all();
  fill_registers();
  // The upper half holds P23's gain and clip. It is remembered to show that P1's writes change
  // only the lower half.
  const uint32_t others = reg(HFW_HEE_GAIN_CLIP_REG) & 0xFFFF0000u;
  // Setting gain or clip on a disabled plane updates the stored value but writes 0 to the field.
  ASSERT_EQ(HfwHEE_SetGain(dev(), HFW_VE_0, P1, 77), HFW_OK);
  ASSERT_EQ(HFW_HEE_DEBUG_2101(dev(), HFW_VE_0, P1, 0x1234), HFW_OK);  // the low 8 bits
  EXPECT_EQ(bits(HFW_HEE_GAIN_CLIP_REG, 8, 8), 0u) << "disabled: the field holds 0";
  EXPECT_EQ(bits(HFW_HEE_GAIN_CLIP_REG, 0, 8), 0u);
  uint16_t clip = 0;
  ASSERT_EQ(HFW_HEE_DEBUG_2102(dev(), HFW_VE_0, P1, &clip), HFW_OK);
  EXPECT_EQ(clip, 0x34);
  restart_log();
  // Enabling brings out the values stored while the plane was off, so callers may set gain and
  // clip before or after the enable.
  ASSERT_EQ(HfwHEE_SetEnableByPlane(dev(), HFW_VE_0, P1, 1), HFW_OK);
  EXPECT_EQ(bits(HFW_HEE_GAIN_CLIP_REG, 8, 8), 77u);
  EXPECT_EQ(bits(HFW_HEE_GAIN_CLIP_REG, 0, 8), 0x34u);
  EXPECT_EQ(reg(HFW_HEE_GAIN_CLIP_REG) & 0xFFFF0000u, others) << "P23's half is kept";
  EXPECT_EQ(written_offsets(), (std::vector<uint32_t>{HFW_HEE_GAIN_CLIP_REG, HFW_EE_BLEND_REG}))
      << "gain and clip in one write, then the blend";
  // Slot 4 of the plane's blend record is the one the HEE enable sets.
  EXPECT_EQ(g_EE_BLENDS[0].slot[4], 1u);
  // With the plane on, a new gain reaches the register at once.
  ASSERT_EQ(HfwHEE_SetGain(dev(), HFW_VE_0, P1, 78), HFW_OK);
  EXPECT_EQ(bits(HFW_HEE_GAIN_CLIP_REG, 8, 8), 78u);
  const uint32_t off[2] = {0, 0};
  ASSERT_EQ(HfwHEE_SetEnables(dev(), HFW_VE_0, off), HFW_OK);
  EXPECT_EQ(reg(HFW_HEE_GAIN_CLIP_REG) & 0xFFFFu, 0u);
  uint32_t en[2] = {9, 9};
  ASSERT_EQ(HfwHEE_GetEnables(dev(), HFW_VE_0, en), HFW_OK);
  EXPECT_EQ(en[0], 0u);
  EXPECT_EQ(en[1], 0u);
}

// Feeds values at and beyond the ends of the fields. Each must be cut to its own width, read back
// with the right sign, and leave the neighbouring bits alone.
TEST_F(Hee, CoefficientsAreCutToTheirFieldsAndOtherBitsKept) {
  init_all();
  fill_registers();
  const std::vector<uint32_t> before = registers();
  // The entries given as 0x7FFF are wider than their fields, and what they read back as shows how
  // each field treats the sign.
  const int16_t sin[8] = {-128, 127, -512, 511, -1, 0x7FFF, 1023, 0x7FFF};
  restart_log();
  ASSERT_EQ(HFW_HEE_DEBUG_2109(dev(), HFW_VE_0, P23, sin), HFW_OK);
  EXPECT_EQ(written_offsets(), (std::vector<uint32_t>{0x620C, 0x6214, 0x621C, 0x6220}));
  int16_t back[8] = {};
  ASSERT_EQ(HfwHEE_TuningGetSinFilter(dev(), HFW_VE_0, P23, back), HFW_OK);
  // s5 keeps only ones and is sign-extended to -1, while s7 keeps ten ones and is read unsigned as
  // 1023.
  EXPECT_EQ(std::vector<int16_t>(back, back + 8), (std::vector<int16_t>{-128, 127, -512, 511, -1, -1, 1023, 1023}));
  EXPECT_EQ(g_HEE_FILTERS[P23].sin[5], 0x7FFF) << "the record keeps the value as given";
  // The snapshot is indexed in 32-bit words from kEnhFirst, hence the division by 4. This register
  // holds s7 of both planes, so P23's write must preserve the lower half.
  EXPECT_EQ(reg(0x6220) & 0xFFFFu, before[(0x6220 - hfwtest::kEnhFirst) / 4] & 0xFFFFu) << "P1's s7 kept";
  const int16_t cos[8] = {1, 2, 3, 4, 5, -1024, 6, 7};
  ASSERT_EQ(HFW_HEE_DEBUG_2110(dev(), HFW_VE_0, P1, cos), HFW_OK);
  ASSERT_EQ(HfwHEE_TuningGetCosFilter(dev(), HFW_VE_0, P1, back), HFW_OK);
  EXPECT_EQ(std::vector<int16_t>(back, back + 8), (std::vector<int16_t>{1, 2, 3, 4, 5, -1024, 6, 3}))
      << "c5 has 11 bits, c7 two";
  const int16_t ampl[3] = {-32, 31, 100};
  ASSERT_EQ(HFW_HEE_DEBUG_2111(dev(), HFW_VE_0, P23, ampl), HFW_OK);
  ASSERT_EQ(HfwHEE_TuningGetHFAMPLFilter(dev(), HFW_VE_0, P23, back), HFW_OK);
  // -32 and 31 are the ends of a signed 6-bit field. The third value is read unsigned: 100 is
  // 0x64, whose low six bits are 0x24, or 36.
  EXPECT_EQ(std::vector<int16_t>(back, back + 3), (std::vector<int16_t>{-32, 31, 36}));
  // The mask covers the bits outside the three 6-bit fields, which start at bits 0, 8 and 16.
  EXPECT_EQ(reg(0x6274) & 0xFFC0C0C0u, before[(0x6274 - hfwtest::kEnhFirst) / 4] & 0xFFC0C0C0u);
  // The debug entry takes 32-bit arguments and only the low bits count: 0x10200 leaves 0x200,
  // which is -512 in ten signed bits, and 0x10005 leaves 5.
  ASSERT_EQ(HFW_HEE_DEBUG_2103(dev(), HFW_VE_0, P23, 0x10200, 0xFFFF, 7, 0x3FF, 0x10005), HFW_OK);
  EXPECT_EQ(harmonics(P23), (std::vector<int16_t>{-512, -1, 7, 1023, 5}));
  ASSERT_EQ(HFW_HEE_DEBUG_2107(dev(), HFW_VE_0, 0xF), HFW_OK);
  EXPECT_EQ(bits(0x6200, 28, 3), 7u);
  // Only bit 0 of the value is used, so 2 clears the enable instead of counting as true.
  ASSERT_EQ(HFW_HEE_DEBUG_2116(dev(), HFW_VE_0, 2), HFW_OK);
  EXPECT_EQ(bits(0x6200, 14, 1), 0u);
  ASSERT_EQ(HFW_HEE_DEBUG_2118(dev(), HFW_VE_0, 1), HFW_OK);
  EXPECT_EQ(bits(0x6200, 18, 1), 1u);
  ASSERT_EQ(HFW_HEE_DEBUG_2120(dev(), HFW_VE_0, 0), HFW_OK);
  EXPECT_EQ(bits(0x6200, 22, 1), 0u);
  // -8192 is the lowest 14-bit signed slope, and 0x1FF loses its ninth bit to become 0xFF.
  ASSERT_EQ(HfwHEE_SetHFAmplValues(dev(), HFW_VE_0, P23, -8192, 0x1FF), HFW_OK);
  int16_t slope = 0;
  uint16_t offset = 0;
  ASSERT_EQ(HfwHEE_GetHFAmplValues(dev(), HFW_VE_0, P23, &slope, &offset), HFW_OK);
  EXPECT_EQ(slope, -8192);
  EXPECT_EQ(offset, 0xFF);
}

TEST_F(Hee, TheDebugViewHoldsHbesSelectsAtZero) {
  init_all();
  // Saved selects that differ from one another reveal a restore that mixes up directions or
  // planes.
  set_esp(1, 2, 3, 0);
  ASSERT_EQ(HfwHEE_SetDebugMap(dev(), HFW_VE_0, 1), HFW_OK);
  uint32_t map = 0;
  ASSERT_EQ(HfwHEE_GetDebugMap(dev(), HFW_VE_0, &map), HFW_OK);
  EXPECT_EQ(map, 1u);
  EXPECT_EQ(esp_selects(), std::vector<uint8_t>(4, 0));
  // A second map 1 saves nothing again.
  ASSERT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, H, P1, 2), HFW_OK);
  ASSERT_EQ(HfwHEE_SetDebugMap(dev(), HFW_VE_0, 1), HFW_OK);
  // H P1 was set to 2 while the view was on. Had the second map 1 saved again, the record would
  // read 2, 0, 0, 0 and the caller's selects would be lost.
  EXPECT_EQ(std::vector<uint8_t>(g_HEE_SAVED_ESP, g_HEE_SAVED_ESP + 4), (std::vector<uint8_t>{1, 2, 3, 0}));
  ASSERT_EQ(HfwHEE_SetDebugMap(dev(), HFW_VE_0, 0), HFW_OK);
  EXPECT_EQ(esp_selects(), (std::vector<uint8_t>{1, 2, 3, 0}));
  ASSERT_EQ(HfwHEE_GetDebugMap(dev(), HFW_VE_0, &map), HFW_OK);
  EXPECT_EQ(map, 0u);
  // Map 2 clears the view and is stored; the next 0 restores the last save.
  ASSERT_EQ(HfwHEE_SetDebugMap(dev(), HFW_VE_0, 1), HFW_OK);
  // Changes the selects while the view is on, so that the checks below can tell a restore from
  // selects left alone.
  set_esp(3, 3, 3, 3);
  ASSERT_EQ(HfwHEE_SetDebugMap(dev(), HFW_VE_0, 2), HFW_OK);
  EXPECT_EQ(g_HEE_DEBUG_MAP, 2u);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 20, 1), 0u);
  EXPECT_EQ(esp_selects(), std::vector<uint8_t>(4, 3)) << "map 2 leaves the selects";
  ASSERT_EQ(HfwHEE_SetDebugMap(dev(), HFW_VE_0, 0), HFW_OK);
  EXPECT_EQ(esp_selects(), (std::vector<uint8_t>{1, 2, 3, 0}));
  EXPECT_EQ(_SetHEEDebugMap(dev(), 3), HFW_OUT_OF_RANGE);
  EXPECT_EQ(_SetHEEDebugMap(dev(), 1), HFW_OK);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 20, 1), 1u);
}

// Planes come from message fields: one outside 0 and 1 is refused before
// anything is stored or read.
TEST_F(Hee, PlanesOutsideTheRecordsAreRefused) {
  init_all();
  const std::vector<uint32_t> before = registers();
  const auto gains = std::vector<uint8_t>(g_HEE_GAINS, g_HEE_GAINS + 2);
  const uint8_t* filters = reinterpret_cast<const uint8_t*>(g_HEE_FILTERS);
  // The record is 19 int16_t in 38 bytes, so it has no padding and a byte comparison covers
  // exactly the coefficients.
  const std::vector<uint8_t> filters_before(filters, filters + sizeof g_HEE_FILTERS);
  const int16_t eight[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  const uint16_t shape[4] = {1, 2, 3, 4};
  const int16_t edge[4] = {1, 2, 3, 4};
  int16_t out8[8] = {};
  uint32_t en = 0xEE;
  uint8_t g = 0xEE;
  uint16_t clip = 0xEE;
  // 2 is the first plane past the records. 0xFFFFFFFF is -1 when taken as signed, which a signed
  // upper bound check would let through.
  for (uint32_t plane : {2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(plane);
    // EE is initialised here, so the result comes from the plane check and not from the earlier
    // initialisation check.
    EXPECT_EQ(HfwHEE_SetEnableByPlane(dev(), HFW_VE_0, plane, 1), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_GetEnableByPlane(dev(), HFW_VE_0, plane, &en), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_SetGain(dev(), HFW_VE_0, plane, 9), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_GetGain(dev(), HFW_VE_0, plane, &g), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_TuningSetLowClip(dev(), HFW_VE_0, plane, 9), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_TuningGetLowClip(dev(), HFW_VE_0, plane, &clip), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_TuningSetSinFilter(dev(), HFW_VE_0, plane, eight), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_TuningSetCosFilter(dev(), HFW_VE_0, plane, eight), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_TuningSetHFAMPLFilter(dev(), HFW_VE_0, plane, eight), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_TuningGetSinFilter(dev(), HFW_VE_0, plane, out8), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_TuningSetHarmonics(dev(), HFW_VE_0, plane, 1, 1, 1, 1, 1), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_SetHFAmplValues(dev(), HFW_VE_0, plane, 1, 1), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_TuningSetHFXferShape(dev(), HFW_VE_0, plane, shape), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHEE_TuningSetEdgeShape(dev(), HFW_VE_0, plane, edge), HFW_OUT_OF_RANGE);
  }
  EXPECT_EQ(std::vector<uint8_t>(g_HEE_GAINS, g_HEE_GAINS + 2), gains);
  EXPECT_EQ(std::vector<uint8_t>(filters, filters + sizeof g_HEE_FILTERS), filters_before);
  // The outputs still hold their start values, so a refused getter leaves the caller's variable
  // alone.
  EXPECT_EQ(en, 0xEEu);
  EXPECT_EQ(g, 0xEE);
  EXPECT_EQ(clip, 0xEE);
  EXPECT_EQ(registers(), before);
  EXPECT_TRUE(writes().empty());
}

// Runs without init_all, because the first checks depend on EE not being initialised yet.
TEST_F(Hee, ChecksComeInTheirOrder) {
  // The plane enable needs EE first, whatever the engine.
  EXPECT_EQ(HfwHEE_SetEnableByPlane(dev(), HFW_VE_1, P1, 1), HFW_NOT_INITIALISED);
  EXPECT_EQ(HfwHEE_SetEnableByPlane(dev(), HFW_VE_0, P1, 1), HFW_NOT_INITIALISED);
  // The other operations need nothing initialised.
  ASSERT_EQ(HfwHEE_SetGain(dev(), HFW_VE_0, P23, 9), HFW_OK);
  EXPECT_EQ(g_HEE_GAINS[P23], 9);
  // The log holds just the gain's write, so the two refused enables wrote nothing.
  EXPECT_EQ(written_offsets(), std::vector<uint32_t>{HFW_HEE_GAIN_CLIP_REG});
  restart_log();
  const std::vector<uint32_t> before = registers();
  int16_t i16 = 0;
  uint16_t u16 = 0;
  uint32_t u32 = 0;
  uint8_t u8 = 0;
  int16_t four[4], eight[8];
  // Each entry passes the refused engine with otherwise valid arguments, so the engine is the only
  // reason for the answer. The name identifies the entry that fails.
  const struct {
    const char* name;
    std::function<int()> call;
  } calls[] = {
      {"Init", [] { return HfwHEE_Init(dev(), HFW_VE_1); }},
      {"SetEnables",
       [] {
         const uint32_t e[2] = {1, 1};
         return HfwHEE_SetEnables(dev(), HFW_VE_1, e);
       }},
      {"GetEnables",
       [&] {
         uint32_t e[2];
         return HfwHEE_GetEnables(dev(), HFW_VE_1, e);
       }},
      {"SetGain", [] { return HfwHEE_SetGain(dev(), HFW_VE_1, P1, 1); }},
      {"GetGain", [&] { return HfwHEE_GetGain(dev(), HFW_VE_1, P1, &u8); }},
      {"SetLowClip", [] { return HfwHEE_TuningSetLowClip(dev(), HFW_VE_1, P1, 1); }},
      {"Harmonics", [] { return HfwHEE_TuningSetHarmonics(dev(), HFW_VE_1, P1, 1, 1, 1, 1, 1); }},
      {"GetHarmonics", [&] { return HfwHEE_TuningGetHarmonics(dev(), HFW_VE_1, P1, &i16, &i16, &i16, &i16, &u16); }},
      {"GetSin", [&] { return HfwHEE_TuningGetSinFilter(dev(), HFW_VE_1, P1, eight); }},
      {"SetHFAmpl", [] { return HfwHEE_SetHFAmplValues(dev(), HFW_VE_1, P1, 1, 1); }},
      {"GetEdge", [&] { return HfwHEE_TuningGetEdgeShape(dev(), HFW_VE_1, P1, four); }},
      {"Taps", [] { return HfwHEE_TuningSetHFAmplTapsEnable(dev(), HFW_VE_1, 1); }},
      {"SinEn", [] { return HfwHEE_TuningSetSinHScaledEn(dev(), HFW_VE_1, 1); }},
      {"GEn", [&] { return HfwHEE_TuningGetGHScaledEn(dev(), HFW_VE_1, &u32); }},
      {"SetDebugMap", [] { return HfwHEE_SetDebugMap(dev(), HFW_VE_1, 1); }},
      {"GetDebugMap", [&] { return HfwHEE_GetDebugMap(dev(), HFW_VE_1, &u32); }},
  };
  for (const auto& c : calls) EXPECT_EQ(c.call(), HFW_OUT_OF_RANGE) << c.name;
  // Null before plane.
  EXPECT_EQ(HfwHEE_GetGain(dev(), HFW_VE_0, 7, nullptr), HFW_NULL_POINTER);
  // One null among five outputs is enough to refuse the call, wherever it stands.
  EXPECT_EQ(HfwHEE_TuningGetHarmonics(dev(), HFW_VE_0, P1, &i16, &i16, nullptr, &i16, &u16), HFW_NULL_POINTER);
  EXPECT_EQ(HfwHEE_GetHFAmplValues(dev(), HFW_VE_0, P1, &i16, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwHEE_GetDebugMap(dev(), HFW_VE_0, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwHEE_TuningGetHFAmplTapsEnable(dev(), HFW_VE_0, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwHEE_TuningSetEdgeShape(dev(), HFW_VE_0, P1, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(registers(), before);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(HFW_HEE_DEBUG_1102(1), HFW_OK);
  EXPECT_EQ(g_HEE_PRINTING, 1u);
  EXPECT_EQ(registers(), before);
  EXPECT_STREQ(HEE_Print_Format("%s", "shape"), "shape");
}

}  // namespace
