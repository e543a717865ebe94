// The HBE enhancer as the overlay engine's HBE commands and proxies call
// it: window programming, output fields, ESP gain selects and the debug
// views with HEE forced on, against the chip model's registers and the
// firmware event log.
#include "hwaccess/hfw/enh/hfw_hbe.h"

#include <functional>

#include "hwaccess/hfw/enh/hfw_enh_testing.h"

namespace {

using hfwtest::Enhancement;

// Both constants also index the HBE records, as in g_HBE_ENABLES[H][P1], so they have to stay the
// indexes of the two directions.
constexpr uint32_t H = HFW_DIR_HORIZONTAL;
constexpr uint32_t V = HFW_DIR_VERTICAL;

// The helpers pair a call through the HBE or HEE interface with a direct look at the register
// fields, so a test can tell a value that is merely recorded from one that has reached the chip
// model.
class Hbe : public Enhancement {
 protected:
  // Returns void because ASSERT_EQ leaves its function with a plain return. A failed call
  // therefore ends this helper but not the test that called it, which goes on with the enables
  // unset.
  static void enables(uint32_t dir, uint32_t p1, uint32_t p23) {
    const uint32_t e[2] = {p1, p23};
    ASSERT_EQ(HfwHBE_SetEnables(dev(), HFW_VE_0, dir, e), HFW_OK);
  }
  // The output field of a direction and plane.
  static uint32_t output(uint32_t dir, uint32_t plane) {
    // Both horizontal fields sit in one register, at bits 6-7 and 20-21. The vertical ones sit
    // side by side in another, at bits 4-5 and 6-7.
    return dir == H ? bits(0x678C, plane ? 20 : 6, 2) : bits(0x6200, plane ? 6 : 4, 2);
  }
  // The expected vectors in the tests rely on this order: H P1, H P23, V P1, V P23. For example
  // {3, 0, 0, 3} means that H P1 and V P23 show select 3.
  static std::vector<uint32_t> outputs() { return {output(H, P1), output(H, P23), output(V, P1), output(V, P23)}; }
  // Puts the five coefficients in one vector so that a test can compare a whole plane at once. h4
  // is unsigned but comes from a 10-bit field, at most 1023, so the cast to int16_t loses nothing.
  // EXPECT_EQ is used because ASSERT_EQ does not compile in a function that returns a value.
  static std::vector<int16_t> harmonics(uint32_t plane) {
    int16_t h[4] = {};
    uint16_t h4 = 0;
    EXPECT_EQ(HfwHEE_TuningGetHarmonics(dev(), HFW_VE_0, plane, &h[0], &h[1], &h[2], &h[3], &h4), HFW_OK);
    return {h[0], h[1], h[2], h[3], static_cast<int16_t>(h4)};
  }
};

TEST_F(Hbe, InitialisationSetsTheWindowGainAndSelects) {
  init_all();
  for (uint32_t dir : {H, V}) {
    for (uint32_t plane : {P1, P23}) {
      SCOPED_TRACE(testing::Message() << "direction " << dir << " plane " << plane);
      uint16_t t[4] = {}, gain = 0;
      int32_t slopes[2] = {};
      uint8_t select = 0;
      ASSERT_EQ(HfwHBE_TuningGetHpassAmpWinThresh(dev(), HFW_VE_0, dir, plane, t), HFW_OK);
      // The first three values are the thresholds t0 to t2, and the last is t3, the point where
      // the falling side ends.
      EXPECT_EQ(std::vector<uint16_t>(t, t + 4), (std::vector<uint16_t>{0, 100, 100, 511}));
      ASSERT_EQ(HfwHBE_GetGain(dev(), HFW_VE_0, dir, plane, &gain), HFW_OK);
      EXPECT_EQ(gain, 511);
      ASSERT_EQ(HfwHBE_TuningGetHpassAmpGainWinSlopes(dev(), HFW_VE_0, dir, plane, slopes), HFW_OK);
      // The expected slopes fit gain * 512 / (t1 - t0) and -gain * 512 / (t3 - t2), truncated.
      // Here 511 * 512 / 100 = 2616.3 gives 2616, and -511 * 512 / 411 = -636.6 gives -636.
      EXPECT_EQ(slopes[0], 2616);
      EXPECT_EQ(slopes[1], -636);
      ASSERT_EQ(HfwHBE_TuningGetESPGainSelect(dev(), HFW_VE_0, dir, plane, &select), HFW_OK);
      // The select is already 3 although the output fields checked below are still 0: the stored
      // select and the shown output are two separate things until a plane is enabled.
      EXPECT_EQ(select, 3);
      uint8_t phase[HFW_HBE_PHASE_BOOSTS];
      ASSERT_EQ(HfwHBE_TuningGetPhaseBoost(dev(), HFW_VE_0, dir, plane, phase), HFW_OK);
      EXPECT_EQ(std::vector<uint8_t>(phase, phase + 17), std::vector<uint8_t>(17, 0));
    }
  }
  EXPECT_EQ(outputs(), std::vector<uint32_t>(4, 0)) << "all enables off";
  // Map 1 is the normal view, in which the output fields follow the enables and selects.
  EXPECT_EQ(g_HBE_DEBUG_MAP, 1u);
  for (uint32_t bit : {24u, 25u, 9u, 10u}) EXPECT_EQ(bits(0x6200, bit, 1), 1u) << bit;
  uint8_t limit = 0;
  ASSERT_EQ(HfwHBE_TuningGetHorizontalEnhanceLimit(dev(), HFW_VE_0, P23, &limit), HFW_OK);
  EXPECT_EQ(limit, 127);
}

TEST_F(Hbe, TheWindowSlopesFollowGainAndThresholds) {
  init_all();
  // Each case gives the gain and thresholds to program, the slopes they must lead to, and the gain
  // the register field gives back.
  const struct {
    uint16_t gain;
    uint16_t t[4];
    // Rise belongs to t0 and t1, fall to t2 and t3. Equal thresholds must give 0 and not a
    // division by zero. In the last case 51200 / (10 - 200) = -269.5 becomes -269, and -51200 /
    // (200 - 300) becomes 512.
    int32_t rise, fall;
    // Kept apart from gain because the field has 9 bits: 600 - 512 = 88. The slopes in that case
    // still come from the full 600, since 600 * 512 / 100 = 3072.
    uint32_t gain_field;
  } cases[] = {
      {511, {0, 100, 100, 511}, 2616, -636, 511},
      {600, {0, 100, 100, 511}, 3072, -747, 88},   // the field holds 600 cut to 9 bits
      {511, {50, 50, 100, 511}, 0, -636, 511},     // t1 = t0: no rise
      {100, {0, 10, 300, 300}, 5120, 0, 100},      // t2 = t3: no fall
      {100, {200, 10, 300, 200}, -269, 512, 100},  // thresholds out of order: signed, truncated toward zero
  };
  for (uint32_t dir : {H, V}) {
    for (uint32_t plane : {P1, P23}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << dir << plane << " gain " << c.gain << " t0 " << c.t[0]);
        // The thresholds must be in place before the gain call, which works out the slopes from
        // them. In the other order the slopes checked below would belong to the thresholds of the
        // previous case.
        ASSERT_EQ(HfwHBE_TuningSetHpassAmpWinThreshEx(dev(), HFW_VE_0, dir, plane, c.t), HFW_OK);
        // Drops the writes of the threshold call so that the count below covers SetGain alone.
        restart_log();
        ASSERT_EQ(HfwHBE_SetGain(dev(), HFW_VE_0, dir, plane, c.gain), HFW_OK);
        // A gain change writes the three thresholds again together with the gain and both slopes.
        // t3 is not among the six writes: it reaches the hardware through the fall slope.
        EXPECT_EQ(writes().size(), 6u) << "t0, t1, t2, gain, rise, fall";
        // The slopes are checked twice, first in the driver's record and then through the getter,
        // so a difference between the two would show.
        EXPECT_EQ(g_HBE_SLOPES[dir][plane][0], c.rise);
        EXPECT_EQ(g_HBE_SLOPES[dir][plane][1], c.fall);
        int32_t s[2] = {};
        ASSERT_EQ(HfwHBE_TuningGetHpassAmpGainWinSlopes(dev(), HFW_VE_0, dir, plane, s), HFW_OK);
        EXPECT_EQ(s[0], c.rise);
        EXPECT_EQ(s[1], c.fall);
        uint16_t g = 0;
        ASSERT_EQ(HfwHBE_GetGain(dev(), HFW_VE_0, dir, plane, &g), HFW_OK);
        EXPECT_EQ(g, c.gain_field);
      }
    }
  }
  // The three-threshold form sets t3 to 511.
  const uint16_t t3[3] = {10, 20, 30};
  // Uses the last direction and plane, so that a wrong offset for either index would show in the
  // register checks below.
  ASSERT_EQ(HfwHBE_TuningSetHpassAmpWinThresh(dev(), HFW_VE_0, V, P23, t3), HFW_OK);
  uint16_t back[4] = {};
  ASSERT_EQ(HfwHBE_TuningGetHpassAmpWinThresh(dev(), HFW_VE_0, V, P23, back), HFW_OK);
  EXPECT_EQ(std::vector<uint16_t>(back, back + 4), (std::vector<uint16_t>{10, 20, 30, 511}));
  // t0 and t1 share one register, at bits 0 and 16, and t2 has the next one.
  EXPECT_EQ(bits(0x62BC, 0, 9), 10u);
  EXPECT_EQ(bits(0x62BC, 16, 9), 20u);
  EXPECT_EQ(bits(0x62C0, 0, 9), 30u);
}

TEST_F(Hbe, EnablesShowThroughTheOutputFieldsAndTheBlend) {
  init_all();
  // One plane is on in each direction, and a different one, so a mix-up of direction or plane
  // would change the vector below.
  enables(H, 1, 0);
  enables(V, 0, 7);
  EXPECT_EQ(outputs(), (std::vector<uint32_t>{3, 0, 0, 3})) << "the ESP select of each enabled plane";
  // Bit 0 answers for the horizontal direction and bit 8 for the vertical one. One enabled plane
  // is enough to set the bit of its direction.
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 0, 1), 1u);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 8, 1), 1u);
  // Slots run H P1, H P23, V P1, V P23, so slot 3 is V P23. The 7 passed as its enable arrives
  // here as 1.
  EXPECT_EQ(g_EE_BLENDS[0].slot[3], 1u) << "a non-zero enable sets its slot to 1";
  uint32_t got[2] = {};
  ASSERT_EQ(HfwHBE_GetEnables(dev(), HFW_VE_0, V, got), HFW_OK);
  EXPECT_EQ(got[0], 0u);
  // The getter answers 3, the same value as the output field, and not the 7 that was passed in.
  // Callers may treat the result as zero or non-zero but not as the value they set.
  EXPECT_EQ(got[1], 3u);
  // ESP select 2 in the normal view shows at once, enabled plane or not.
  ASSERT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, H, P23, 2), HFW_OK);
  // H P23 was disabled above and its field was 0, yet the new select appears in it.
  EXPECT_EQ(output(H, P23), 2u);
  ASSERT_EQ(HFW_HBE_DEBUG_2117(dev(), HFW_VE_0, V, P1, 0x101), HFW_OK);  // narrowed to 8 bits: 1
  EXPECT_EQ(output(V, P1), 1u);
  uint8_t sel = 0;
  ASSERT_EQ(HFW_HBE_DEBUG_2118(dev(), HFW_VE_0, V, P1, &sel), HFW_OK);
  EXPECT_EQ(sel, 1);
  // Setting the enables again clears the fields of both planes that had shown a select while
  // disabled.
  enables(H, 0, 0);
  enables(V, 0, 0);
  EXPECT_EQ(outputs(), std::vector<uint32_t>(4, 0));
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 0, 1), 0u);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 8, 1), 0u);
}

// Covers the time between the two HfwHBE_Init calls, when one direction can already be enabled but
// the output fields cannot yet be worked out for both.
TEST_F(Hbe, EnablesBeforeTheOtherDirectionIsInitialisedAreKeptForLater) {
  // EE comes first, because the blend slots and the blend register checked below belong to it.
  ASSERT_EQ(HfwEE_Init(dev(), HFW_VE_0), HFW_OK);
  ASSERT_EQ(HfwHBE_Init(dev(), HFW_VE_0, H, 0), HFW_OK);
  enables(H, 1, 1);
  EXPECT_EQ(g_HBE_ENABLES[H][P1], 1u);
  EXPECT_EQ(g_EE_BLENDS[0].slot[0], 1u);
  EXPECT_EQ(g_EE_BLENDS[0].slot[1], 1u);
  // The blend bit follows the enable at once, unlike the output fields, which wait for the second
  // direction.
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 0, 1), 1u);
  EXPECT_EQ(output(H, P1), 0u) << "the map is applied only once both directions are initialised";
  EXPECT_EQ(output(H, P23), 0u);
  ASSERT_EQ(HfwHBE_Init(dev(), HFW_VE_0, V, 0), HFW_OK);
  // Initialising V applies the enables stored for H without a second SetEnables call, and leaves V
  // itself off.
  EXPECT_EQ(outputs(), (std::vector<uint32_t>{3, 3, 0, 0}));
}

TEST_F(Hbe, HorizontalDebugViewForcesHeeOnAndMapOneRestoresIt) {
  init_all();
  const uint32_t hee_on[2] = {1, 0};
  // P1 on and P23 off, so that forcing both on is a visible change and the restore has to bring
  // back two different values.
  ASSERT_EQ(HfwHEE_SetEnables(dev(), HFW_VE_0, hee_on), HFW_OK);
  // Gives P23 coefficients that differ from those of P1, so a restore that swapped the planes
  // would fail.
  ASSERT_EQ(HfwHEE_TuningSetHarmonics(dev(), HFW_VE_0, P23, 10, -20, 30, 40, 50), HFW_OK);
  const auto p1_before = harmonics(P1), p23_before = harmonics(P23);
  // V is on, so the zeros expected below show that the view hides the other direction and does not
  // merely reflect disabled planes.
  enables(V, 1, 1);
  // Map 2 shows H P1, which is disabled.
  ASSERT_EQ(HfwHBE_DbgSetDebugMap(dev(), HFW_VE_0, 2), HFW_OK);
  EXPECT_EQ(outputs(), std::vector<uint32_t>(4, 0)) << "no HBE output";
  uint32_t hee[2] = {};
  ASSERT_EQ(HfwHEE_GetEnables(dev(), HFW_VE_0, hee), HFW_OK);
  EXPECT_EQ(hee[0], 1u);
  EXPECT_EQ(hee[1], 1u) << "HEE forced on for both planes";
  // HEE is on in this view but all its coefficients are 0 for both planes.
  EXPECT_EQ(harmonics(P1), std::vector<int16_t>(5, 0));
  EXPECT_EQ(harmonics(P23), std::vector<int16_t>(5, 0));
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 20, 1), 0u) << "no HEE debug view for a disabled plane";
  // The flag marks that HEE's own enables and coefficients are being held for the return to map 1.
  // It has to be clear again after the restore.
  EXPECT_EQ(g_HBE_HEE_SAVE.saved, 1u);
  // Map 1 restores HEE's enables and coefficients.
  const uint32_t normal = 1;
  // The numbered entry point takes the map through a pointer, unlike HfwHBE_DbgSetDebugMap, which
  // takes it by value.
  ASSERT_EQ(HFW_HBE_DEBUG_1101(dev(), HFW_VE_0, &normal), HFW_OK);
  ASSERT_EQ(HfwHEE_GetEnables(dev(), HFW_VE_0, hee), HFW_OK);
  EXPECT_EQ(hee[0], 1u);
  EXPECT_EQ(hee[1], 0u);
  EXPECT_EQ(harmonics(P1), p1_before);
  EXPECT_EQ(harmonics(P23), p23_before);
  EXPECT_EQ(g_HBE_HEE_SAVE.saved, 0u);
  // The normal view is worked out again from the enables: both V planes return with select 3 and H
  // stays off.
  EXPECT_EQ(outputs(), (std::vector<uint32_t>{0, 0, 3, 3}));
}

TEST_F(Hbe, DebugViewsShowOneDirectionAndPlane) {
  init_all();
  enables(H, 1, 1);
  enables(V, 1, 1);
  // Gives H P23 a select of its own, so the 2 in the table can come from that plane alone.
  ASSERT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, H, P23, 2), HFW_OK);
  // Maps 2 to 5 show H P1, V P1, H P23 and V P23. Maps 6 to 9 show the same four in the same order
  // with one more bit set: bit 3 or 19 of the horizontal register for the H planes, bit 28 of the
  // blend register for the V planes.
  const struct {
    uint32_t map;
    std::vector<uint32_t> outputs;
    uint32_t hee_view, bit22, bit28, h_bit3, h_bit19;
  } cases[] = {
      {2, {3, 0, 0, 0}, 1, 0, 0, 0, 0}, {3, {0, 0, 3, 0}, 0, 1, 0, 0, 0}, {4, {0, 2, 0, 0}, 1, 0, 0, 0, 0},
      {5, {0, 0, 0, 3}, 0, 1, 0, 0, 0}, {6, {3, 0, 0, 0}, 1, 0, 0, 1, 0}, {7, {0, 0, 3, 0}, 0, 1, 1, 0, 0},
      {8, {0, 2, 0, 0}, 1, 0, 0, 0, 1}, {9, {0, 0, 0, 3}, 0, 1, 1, 0, 0}, {1, {3, 2, 3, 3}, 0, 0, 0, 0, 0},
  };
  // The maps run one after another with no reset between them, so each must also clear the bits of
  // the one before. Map 1 comes last to prove that nothing of a view is left behind.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    ASSERT_EQ(HfwHBE_DbgSetDebugMap(dev(), HFW_VE_0, c.map), HFW_OK);
    EXPECT_EQ(outputs(), c.outputs);
    EXPECT_EQ(bits(HFW_EE_BLEND_REG, 20, 1), c.hee_view);
    EXPECT_EQ(bits(HFW_EE_BLEND_REG, 22, 1), c.bit22);
    EXPECT_EQ(bits(HFW_EE_BLEND_REG, 28, 1), c.bit28);
    EXPECT_EQ(bits(0x678C, 3, 1), c.h_bit3);
    EXPECT_EQ(bits(0x678C, 19, 1), c.h_bit19);
  }
  // An ESP select set during a view reaches only the shown plane.
  ASSERT_EQ(HfwHBE_DbgSetDebugMap(dev(), HFW_VE_0, 5), HFW_OK);
  ASSERT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, H, P1, 1), HFW_OK);
  EXPECT_EQ(output(H, P1), 0u);
  ASSERT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, V, P23, 1), HFW_OK);
  EXPECT_EQ(output(V, P23), 1u);
  // Maps 0 and above 9 restore the normal outputs and answer 2.
  for (uint32_t map : {0u, 10u}) {
    EXPECT_EQ(HfwHBE_DbgSetDebugMap(dev(), HFW_VE_0, map), HFW_OUT_OF_RANGE);
    // Both selects set during the view count now: H P1 shows 1, H P23 keeps 2, V P1 keeps 3 and V
    // P23 shows 1.
    EXPECT_EQ(outputs(), (std::vector<uint32_t>{1, 2, 3, 1}));
  }
}

TEST_F(Hbe, TuningFieldsAndTheirRegisters) {
  init_all();
  // Gives the registers known contents before the tuning calls, so that a write which disturbs
  // neighbouring bits can be seen against the copy taken next.
  fill_registers();
  const std::vector<uint32_t> before = registers();
  // The mask names the bits a call may change; the others must equal the copy. Registers are 4
  // bytes apart, so the offset from the first one divided by 4 is the index into the copy.
  auto kept = [&](uint32_t offset, uint32_t mask) {
    EXPECT_EQ(reg(offset) & ~mask, before[(offset - hfwtest::kEnhFirst) / 4] & ~mask) << std::hex << offset;
  };
  // Sixteen distinct values expose swapped positions, and the final 0xFF is wider than its field,
  // so it must be cut to 0x1F.
  const uint8_t phase[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0xFF};
  restart_log();
  ASSERT_EQ(HFW_HBE_DEBUG_2101(dev(), HFW_VE_0, V, P23, phase), HFW_OK);
  // Four boosts share a register, so 17 of them take four full registers and a fifth with a single
  // boost. The list also demands one write per register and not one per boost.
  EXPECT_EQ(written_offsets(), (std::vector<uint32_t>{0x6298, 0x629C, 0x62A0, 0x62A4, 0x62A8}));
  uint8_t back[17] = {};
  ASSERT_EQ(HFW_HBE_DEBUG_2102(dev(), HFW_VE_0, V, P23, back), HFW_OK);
  for (uint32_t k = 0; k < 16; ++k) EXPECT_EQ(back[k], phase[k]) << k;
  EXPECT_EQ(back[16], 31) << "five bits";
  // Index 5 is the second boost of the second register, so the value 6 is found at bit 8.
  EXPECT_EQ(bits(0x629C, 8, 5), 6u);
  // Each byte holds a five-bit boost, and the three bits above it must survive.
  for (uint32_t r = 0x6298; r < 0x62A8; r += 4) kept(r, 0x1F1F1F1Fu);
  kept(0x62A8, 0x1Fu);

  ASSERT_EQ(HfwHBE_TuningSetHorizontalEnhanceLimit(dev(), HFW_VE_0, P23, 0xFF), HFW_OK);
  // The field has 7 bits, so 0xFF is stored as 0x7F.
  EXPECT_EQ(bits(0x678C, 24, 7), 0x7Fu);
  ASSERT_EQ(HFW_HBE_DEBUG_2115(dev(), HFW_VE_0, P23, 1), HFW_OK);
  EXPECT_EQ(bits(0x678C, 18, 1), 1u);
  ASSERT_EQ(HFW_HBE_DEBUG_2124(dev(), HFW_VE_0, P1, 0), HFW_OK);
  EXPECT_EQ(bits(0x678C, 0, 1), 0u);
  ASSERT_EQ(HFW_HBE_DEBUG_2113(dev(), HFW_VE_0, 1), HFW_OK);
  EXPECT_EQ(bits(0x6200, 3, 1), 1u);
  ASSERT_EQ(HFW_HBE_DEBUG_2122(dev(), HFW_VE_0, 0), HFW_OK);
  EXPECT_EQ(bits(0x6200, 0, 1), 0u);
  ASSERT_EQ(HFW_HBE_DEBUG_2109(dev(), HFW_VE_0, P23, 0x1FF), HFW_OK);
  EXPECT_EQ(bits(0x627C, 16, 6), 0x3Fu);
  ASSERT_EQ(HFW_HBE_DEBUG_2107(dev(), HFW_VE_0, V, P23, 0x155), HFW_OK);
  uint8_t clamp = 0;
  ASSERT_EQ(HFW_HBE_DEBUG_2108(dev(), HFW_VE_0, V, P23, &clamp), HFW_OK);
  // 0x155 is cut on its way to the clamp field, which leaves 0x55.
  EXPECT_EQ(clamp, 0x55);
  EXPECT_EQ(HfwHBE_TuningSetClamp(dev(), HFW_VE_0, H, P1, 1), HFW_OUT_OF_RANGE) << "the clamp is vertical only";
  ASSERT_EQ(HFW_HBE_DEBUG_2119(dev(), HFW_VE_0, V, P23, 1), HFW_OK);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 19, 1), 1u);
  ASSERT_EQ(HFW_HBE_DEBUG_2111(dev(), HFW_VE_0, V, P23, 3), HFW_OK);
  // The value 3 goes into a one-bit field and therefore reads back as 1.
  EXPECT_EQ(bits(0x6200, 2, 1), 1u);
  uint32_t v = 0;
  ASSERT_EQ(HFW_HBE_DEBUG_2112(dev(), HFW_VE_0, V, P23, &v), HFW_OK);
  EXPECT_EQ(v, 1u);
  // The two ends of an 18-bit signed field, -2^17 and 2^17 - 1. They come back intact only if the
  // getter extends the sign from bit 17.
  const int32_t slopes[2] = {-131072, 131071};
  ASSERT_EQ(HFW_HBE_DEBUG_2128(dev(), HFW_VE_0, H, P23, slopes), HFW_OK);
  int32_t s[2] = {};
  ASSERT_EQ(HFW_HBE_DEBUG_2121(dev(), HFW_VE_0, H, P23, s), HFW_OK);
  EXPECT_EQ(s[0], -131072);
  EXPECT_EQ(s[1], 131071);
  // Setting slopes directly updates the driver's record as well as the registers.
  EXPECT_EQ(g_HBE_SLOPES[H][P23][0], -131072);
  kept(0x67A8, 0x3FFFFu);
  ASSERT_EQ(HFW_HBE_DEBUG_1103(dev(), HFW_VE_0, 1), HFW_OK);
  EXPECT_EQ(bits(HFW_EE_BLEND_REG, 21, 1), 1u);
  ASSERT_EQ(HFW_HBE_DEBUG_2126(dev(), HFW_VE_0, V, 0xFF), HFW_OK);
  uint8_t alpha = 0;
  ASSERT_EQ(HFW_HBE_DEBUG_2127(dev(), HFW_VE_0, V, &alpha), HFW_OK);
  // Alpha has 7 bits, so 0xFF reads back as 0x7F.
  EXPECT_EQ(alpha, 0x7F);
  EXPECT_EQ(HFW_HBE_DEBUG_1102(1), HFW_OK);
  EXPECT_EQ(g_HBE_PRINTING, 1u);
}

// Directions and planes come from message fields: one outside the records
// is refused before anything is stored, read or written.
TEST_F(Hbe, DirectionsAndPlanesOutsideTheRecordsAreRefused) {
  init_all();
  // Copies the raw bytes of the HBE records into one vector, so a single comparison covers them
  // all. A record added to the driver later has to be added here to be covered.
  auto snapshot = [] {
    std::vector<uint8_t> out;
    auto add = [&out](const void* p, size_t n) {
      out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    add(g_HBE_INIT, sizeof g_HBE_INIT);
    add(g_HBE_ENABLES, sizeof g_HBE_ENABLES);
    add(g_HBE_ESP_SELECT, sizeof g_HBE_ESP_SELECT);
    add(g_HBE_WINDOW, sizeof g_HBE_WINDOW);
    add(g_HBE_GAINS, sizeof g_HBE_GAINS);
    add(g_HBE_SLOPES, sizeof g_HBE_SLOPES);
    return out;
  };
  const auto state = snapshot();
  const std::vector<uint32_t> before = registers();
  const uint32_t pair[2] = {1, 1};
  const uint16_t t[4] = {1, 2, 3, 4};
  const int32_t sl[2] = {5, 6};
  // 0xEE is not a value the getters would normally give, so finding it unchanged afterwards proves
  // that a refused getter left its output alone.
  uint8_t sel = 0xEE;
  uint32_t out[2] = {0xEE, 0xEE};
  // 2 is the first value past the two directions, and 0xFFFFFFFF is the largest a uint32_t can
  // carry.
  for (uint32_t dir : {2u, 7u, 8u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(HfwHBE_Init(dev(), HFW_VE_0, dir, 0), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_SetEnables(dev(), HFW_VE_0, dir, pair), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_GetEnables(dev(), HFW_VE_0, dir, out), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_SetGain(dev(), HFW_VE_0, dir, P1, 5), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_TuningSetHpassAmpWinThreshEx(dev(), HFW_VE_0, dir, P1, t), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_TuningSetHpassAmpGainWinSlopes(dev(), HFW_VE_0, dir, P1, sl), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, dir, P1, 1), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_TuningGetESPGainSelect(dev(), HFW_VE_0, dir, P1, &sel), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_TuningSetAlpha(dev(), HFW_VE_0, dir, 1), HFW_OUT_OF_RANGE);
  }
  for (uint32_t plane : {2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(plane);
    EXPECT_EQ(HfwHBE_SetGain(dev(), HFW_VE_0, H, plane, 5), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_TuningSetHpassAmpWinThresh(dev(), HFW_VE_0, V, plane, t), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_TuningSetHpassAmpWinThreshEx(dev(), HFW_VE_0, V, plane, t), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_0, H, plane, 1), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_TuningGetESPGainSelect(dev(), HFW_VE_0, H, plane, &sel), HFW_OUT_OF_RANGE);
    EXPECT_EQ(HfwHBE_TuningSetHpassAmpGainWinSlopes(dev(), HFW_VE_0, H, plane, sl), HFW_OUT_OF_RANGE);
    const uint8_t phase[HFW_HBE_PHASE_BOOSTS] = {1};
    EXPECT_EQ(HfwHBE_TuningSetPhaseBoost(dev(), HFW_VE_0, H, plane, phase), HFW_OUT_OF_RANGE);
  }
  // The debug map of another engine is refused before it is stored.
  EXPECT_EQ(HfwHBE_DbgSetDebugMap(dev(), HFW_VE_1, 5), HFW_OUT_OF_RANGE);
  EXPECT_EQ(g_HBE_DEBUG_MAP, 1u);
  EXPECT_EQ(snapshot(), state);
  EXPECT_EQ(sel, 0xEE);
  EXPECT_EQ(out[0], 0xEEu);
  EXPECT_EQ(registers(), before);
  // Holds as long as init_all leaves the event log empty, since the log is not restarted in this
  // test.
  EXPECT_TRUE(writes().empty());
}

TEST_F(Hbe, ChecksComeInTheirOrder) {
  uint16_t g = 0;
  // Before EE and HBE: the engine first, then 3.
  EXPECT_EQ(HfwHBE_GetGain(dev(), HFW_VE_1, H, P1, &g), HFW_OUT_OF_RANGE);
  // The same call on the right engine gets as far as the initialisation check. The pair of results
  // fixes the order of the two.
  EXPECT_EQ(HfwHBE_GetGain(dev(), HFW_VE_0, H, P1, &g), HFW_NOT_INITIALISED);
  ASSERT_EQ(HfwEE_Init(dev(), HFW_VE_0), HFW_OK);
  // EE alone is not enough, and the null pointer does not matter yet: initialisation is checked
  // before the pointer.
  EXPECT_EQ(HfwHBE_GetGain(dev(), HFW_VE_0, H, P1, nullptr), HFW_NOT_INITIALISED);
  ASSERT_EQ(HfwHBE_Init(dev(), HFW_VE_0, H, 0), HFW_OK);
  EXPECT_EQ(HfwHBE_GetGain(dev(), HFW_VE_0, V, P1, &g), HFW_NOT_INITIALISED) << "each direction its own flag";
  uint8_t u8 = 0;
  EXPECT_EQ(HfwHBE_TuningGetVerticalAltPhaseGain(dev(), HFW_VE_0, P1, &u8), HFW_NOT_INITIALISED);
  ASSERT_EQ(HfwHBE_Init(dev(), HFW_VE_0, V, 0), HFW_OK);
  // The initialisation above wrote registers. The log and the copy start here so that the checks
  // below see the refused calls alone.
  restart_log();
  const std::vector<uint32_t> before = registers();
  // Null before plane.
  EXPECT_EQ(HfwHBE_GetGain(dev(), HFW_VE_0, H, 5, nullptr), HFW_NULL_POINTER);
  EXPECT_EQ(HfwHBE_GetGain(dev(), HFW_VE_0, H, 5, &g), HFW_OUT_OF_RANGE);
  uint32_t u32 = 0;
  int32_t s[2];
  uint16_t t[4];
  uint8_t phase[17];
  // The other arguments are valid, so the null pointer is the one thing to refuse. The clamp entry
  // uses V because H would be refused for its direction. Two setters and the 1101 entry point are
  // in the list because they also take pointers.
  const struct {
    const char* name;
    std::function<int()> call;
  } getters[] = {
      {"GetEnables", [] { return HfwHBE_GetEnables(dev(), HFW_VE_0, H, nullptr); }},
      {"GetPhaseBoost", [] { return HfwHBE_TuningGetPhaseBoost(dev(), HFW_VE_0, H, P1, nullptr); }},
      {"GetThresh", [] { return HfwHBE_TuningGetHpassAmpWinThresh(dev(), HFW_VE_0, H, P1, nullptr); }},
      {"GetSlopes", [] { return HfwHBE_TuningGetHpassAmpGainWinSlopes(dev(), HFW_VE_0, H, P1, nullptr); }},
      {"GetWinEn", [] { return HfwHBE_TuningGetHpassAmpGainWinEn(dev(), HFW_VE_0, H, P1, nullptr); }},
      {"GetAddWide", [] { return HfwHBE_TuningGetAddWideBeforeBlendEn(dev(), HFW_VE_0, H, P1, nullptr); }},
      {"GetESP", [] { return HfwHBE_TuningGetESPGainSelect(dev(), HFW_VE_0, H, P1, nullptr); }},
      {"GetAlpha", [] { return HfwHBE_TuningGetAlpha(dev(), HFW_VE_0, H, nullptr); }},
      {"GetClamp", [] { return HfwHBE_TuningGetClamp(dev(), HFW_VE_0, V, P1, nullptr); }},
      {"GetAltPhase", [] { return HfwHBE_TuningGetVerticalAltPhaseGain(dev(), HFW_VE_0, P1, nullptr); }},
      {"GetVPick", [] { return HfwHBE_TuningGetVerticalHpassPickNearestEn(dev(), HFW_VE_0, nullptr); }},
      {"GetVScaled", [] { return HfwHBE_TuningGetVerticalHpassScaledEn(dev(), HFW_VE_0, nullptr); }},
      {"GetHPick", [] { return HfwHBE_TuningGetHorizontalHpassPickNearestEn(dev(), HFW_VE_0, P1, nullptr); }},
      {"GetHScaled", [] { return HfwHBE_TuningGetHorizontalHpassScaledEn(dev(), HFW_VE_0, P1, nullptr); }},
      {"GetLimit", [] { return HfwHBE_TuningGetHorizontalEnhanceLimit(dev(), HFW_VE_0, P1, nullptr); }},
      {"SetEnables", [] { return HfwHBE_SetEnables(dev(), HFW_VE_0, H, nullptr); }},
      {"SetPhaseBoost", [] { return HfwHBE_TuningSetPhaseBoost(dev(), HFW_VE_0, H, P1, nullptr); }},
      {"1101", [] { return HFW_HBE_DEBUG_1101(dev(), HFW_VE_0, nullptr); }},
  };
  for (const auto& c : getters) EXPECT_EQ(c.call(), HFW_NULL_POINTER) << c.name;
  // Engine 1 everywhere: 2, nothing touched.
  const struct {
    const char* name;
    std::function<int()> call;
  } engine1[] = {
      {"Init", [] { return HfwHBE_Init(dev(), HFW_VE_1, H, 0); }},
      {"SetGain", [] { return HfwHBE_SetGain(dev(), HFW_VE_1, H, P1, 1); }},
      {"GetGain", [&] { return HfwHBE_GetGain(dev(), HFW_VE_1, H, P1, &g); }},
      {"GetPhase", [&] { return HfwHBE_TuningGetPhaseBoost(dev(), HFW_VE_1, H, P1, phase); }},
      {"GetThresh", [&] { return HfwHBE_TuningGetHpassAmpWinThresh(dev(), HFW_VE_1, H, P1, t); }},
      {"GetSlopes", [&] { return HfwHBE_TuningGetHpassAmpGainWinSlopes(dev(), HFW_VE_1, H, P1, s); }},
      {"SetWinEn", [] { return HfwHBE_TuningSetHpassAmpGainWinEn(dev(), HFW_VE_1, H, P1, 1); }},
      {"SetAddWide", [] { return HfwHBE_TuningSetAddWideBeforeBlendEn(dev(), HFW_VE_1, H, P1, 1); }},
      {"SetESP", [] { return HfwHBE_TuningSetESPGainSelect(dev(), HFW_VE_1, H, P1, 1); }},
      {"SetAlpha", [] { return HfwHBE_TuningSetAlpha(dev(), HFW_VE_1, H, 1); }},
      {"SetClamp", [] { return HfwHBE_TuningSetClamp(dev(), HFW_VE_1, V, P1, 1); }},
      {"SetAltPhase", [] { return HfwHBE_TuningSetVerticalAltPhaseGain(dev(), HFW_VE_1, P1, 1); }},
      {"SetVPick", [] { return HfwHBE_TuningSetVerticalHpassPickNearestEn(dev(), HFW_VE_1, 1); }},
      {"SetVScaled", [] { return HfwHBE_TuningSetVerticalHpassScaledEn(dev(), HFW_VE_1, 1); }},
      {"SetHPick", [] { return HfwHBE_TuningSetHorizontalHpassPickNearestEn(dev(), HFW_VE_1, P1, 1); }},
      {"SetHScaled", [] { return HfwHBE_TuningSetHorizontalHpassScaledEn(dev(), HFW_VE_1, P1, 1); }},
      {"SetLimit", [] { return HfwHBE_TuningSetHorizontalEnhanceLimit(dev(), HFW_VE_1, P1, 1); }},
      {"GetHScaled", [&] { return HfwHBE_TuningGetHorizontalHpassScaledEn(dev(), HFW_VE_1, P1, &u32); }},
      {"ShowHesp", [] { return HfwHBE_DbgSetShowHespP1viaP23(dev(), HFW_VE_1, 1); }},
  };
  for (const auto& c : engine1) EXPECT_EQ(c.call(), HFW_OUT_OF_RANGE) << c.name;
  EXPECT_EQ(registers(), before);
  EXPECT_TRUE(writes().empty());
  // The print flag alone changes nothing either.
  EXPECT_EQ(HfwHBE_DbgSetPrintEnable(1), HFW_OK);
  EXPECT_EQ(registers(), before);
  EXPECT_TRUE(writes().empty());
  // Formatting works whatever the print flag is; the text is returned to the caller.
  EXPECT_STREQ(HBE_Print_Format("map %u", 3u), "map 3");
}

}  // namespace
