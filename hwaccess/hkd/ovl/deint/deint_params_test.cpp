// The numbered deinterlace and noise-reduction parameters: their defaults
// read back through the chip library's loopback parameter entries after a
// unit's reset, the override set, the HKD mode, the scene-change range rule,
// the advanced index map and the EGAD entry.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hwaccess/hkd/ovl/deint/deint_params.h"
#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"

namespace ovlk {
namespace {

// Checks the parameter code from two sides: values go in through the chip library's loopback
// entries or the parser, and are read back either the same way or directly from the unit's record
// inside disptest::kernel. The fixture opens an overlay and a loopback handle on it for each test.
// Tests that call the parameter functions directly do so inside the kernel helper, on unit 0's or
// unit 1's record. Several compare whole snapshots, so a stray write elsewhere in the block also
// fails.
class DeintParams : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be tested
    // before the board is used.
    if (HasFatalFailure()) return;
    ovl_ = open_overlay(HWL_OVL_V0SCALE);
    ASSERT_NE(ovl_, nullptr);
    ASSERT_EQ(HwlOvl_LBOpen(ovl_, &lb_), 0);
  }
  void TearDown() override {
    // The handle is still null when SetUp stopped early.
    if (lb_) HwlOvl_LBClose(lb_);
    OvlBoard::TearDown();
  }
  uint32_t advanced(uint32_t index) {
    // The odd start value shows up in the comparison if the entry succeeds without writing a
    // result.
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(HwlOvl_LBGetDeinterlaceParameter(lb_, index, &v), 0) << "index " << index;
    return v;
  }
  DeintOpRecord& record(uint32_t u) { return unit(u).Deint; }

  HWL_HANDLE ovl_ = nullptr;
  HWL_HANDLE lb_ = nullptr;
};

TEST_F(DeintParams, AfterEachResetTheParametersReadTheirDefaultsThroughTheLoopbackEntries) {
  // The second round shows that a reset works from an already reset unit as well as from the first
  // start.
  for (int round = 0; round < 2; ++round) {
    // Something changed before the reset is gone after it.
    ASSERT_EQ(HwlOvl_LBSetDeinterlaceParameter(lb_, 60, 7), 0);
    ASSERT_EQ(HwlOvl_LBNRSetControlMode(lb_, kOvlNrControlAutomatic), 0);
    ASSERT_EQ(HwlOvl_LBNRSetParameter(lb_, 8, 99), 0);  // the curve step
    ASSERT_EQ(OvlHki_Send(ovl_, HWL_OVL_V0SCALE, OVL_HKI_RESET, 0, nullptr), 0);
    // Index 60 is EGAD word 4, as the EGAD block begins at 56; the 7 written above must have given
    // way to the default 1163.
    EXPECT_EQ(advanced(60), 1163u) << "round " << round;
    EXPECT_EQ(advanced(71), 3u);
    EXPECT_EQ(advanced(kOvlNrSettingBase + 45), 3u);
    EXPECT_EQ(advanced(kOvlNrSettingBase + 71), 1023u);
    EXPECT_EQ(advanced(kOvlNrSettingBase + 73), 1023u);
    // The default is -1, which the unsigned entry returns with all bits set.
    EXPECT_EQ(advanced(kOvlNrSettingBase + 29), 0xFFFFFFFFu);
    uint32_t step = 0;
    ASSERT_EQ(HwlOvl_LBNRGetParameter(lb_, 8, &step), 0);
    EXPECT_EQ(step, 17u) << "user NR parameter 8 is the curve step";
    disptest::kernel([&] {
      // The reset must also empty the override set; otherwise the 99 set for the curve step could
      // come back when the HKD mode is applied.
      for (int32_t w : record(0).NrOverride) EXPECT_EQ(w, -1);
      return 0;
    });
  }
}

TEST_F(DeintParams, EveryBlockOfAUnitTakesItsDefaults) {
  // Unit 1's reset initialises the shared SD block again, so its bytes are kept here for
  // comparison at the end.
  const std::vector<uint8_t> sd_before = disptest::kernel([] {
    const auto* at = reinterpret_cast<const uint8_t*>(&g_nm_sd);
    return std::vector<uint8_t>(at, at + sizeof g_nm_sd);
  });
  // Unit 1 is used to show that the defaults do not depend on being the first unit.
  EXPECT_EQ(parse_value(1, ovlhki::OVL_HKI_RESET, 0), 0u);
  disptest::kernel([&] {
    const DeintOpRecord& r = record(1);
    // SERA.
    // clang-format off
    const std::vector<std::pair<uint32_t, int32_t>> sera = {{29, 32}, {30, 1}, {31, 0}, {37, 0}, {39, 1}, {41, 3},
                                                            {42, 4},  {43, 1}, {44, 25}, {47, 2}, {48, 2}};
    // clang-format on
    for (const auto& [i, v] : sera) EXPECT_EQ(r.Sera[i], v) << "SERA " << i;
    // NR, with the curve mirrors.
    // clang-format off
    const std::vector<std::pair<uint32_t, int32_t>> nr = {
        {0, 2564}, {1, 16}, {2, 50}, {3, 1},  {7, 24},  {8, 17},  {11, 90}, {19, 255}, {23, 6},   {28, 25},
        {29, -1},  {30, 60}, {42, 81}, {45, 3}, {49, 3}, {51, 7},  {55, 50}, {60, 85},  {67, 17}, {73, 1023}};
    // clang-format on
    for (const auto& [n, v] : nr) EXPECT_EQ(r.NrParam[n], v) << "NR " << n;
    // Mirrors are checked along with the NR words because the initialiser sets them separately
    // from the table.
    EXPECT_EQ(NR_PARAM_CURVE_MIN_STATIC, 16);
    EXPECT_EQ(NR_PARAM_CURVE_UV_MIN_STATIC, 16);
    EXPECT_EQ(NR_PARAM_CURVE_STEP_STATIC, 17);
    EXPECT_EQ(NR_PARAM_CURVE_UV_STEP_STATIC, 17);
    // HDMFD.
    for (uint32_t w = 0; w < DEINT_HDMFD_WORDS; ++w) {
      const int32_t want =
          (w == 5 || w == 8 || w == 11 || w == 13 || w == 15 || w == 17 || w == 18 || w == 19 || w == 31) ? 1
          : (w == 23 || w == 24)                                                                          ? 2
          : w == 25                                                                                       ? 25
          : (w >= 26 && w <= 29)                                                                          ? 3
                                                                                                          : 0;
      EXPECT_EQ(r.Hdmfd[w], want) << "HDMFD " << w;
    }
    // The HD block's tuning words and the input they copy.
    const NmTuningHDBlock& hd = r.NmTuningHD;
    // Copied from the algorithm's input, which differs by block: this word is 16 for HD here and 8
    // for SD below.
    EXPECT_EQ(hd.Tuning[25], 16);
    EXPECT_EQ(hd.Tuning[26], 4);
    EXPECT_EQ(hd.Tuning[29], 6197740);
    EXPECT_EQ(hd.Tuning[43], 10000);
    EXPECT_EQ(hd.Tuning[47], 100);
    // Shows that the update ran after the defaults were laid down: tuning word 1 is 5 and arrives
    // as 500.
    EXPECT_EQ(hd.NmInput[2], 500) << "5 % as hundredths of a percent";
    EXPECT_EQ(hd.NmInput[14], 16);
    // The SD block: the register images and the input it copies.
    EXPECT_EQ(g_nm_sd.Tuning[29], 0x40EB0010);
    EXPECT_EQ(g_nm_sd.Tuning[33], 775);
    EXPECT_EQ(g_nm_sd.Tuning[36], 6197740);
    EXPECT_EQ(g_nm_sd.Tuning[47], 800000);
    EXPECT_EQ(g_nm_sd.Tuning[25], 8);
    EXPECT_EQ(g_nm_sd.NmInput[7], 0);
    // EGAD.
    constexpr int32_t kEgad[DEINT_EGAD_WORDS] = {10, 25, 35, 50, 1163, 96, 30, 5, 2, 2, 0, 0, 0, 0, 0, 3, 0, 0};
    for (uint32_t i = 0; i < DEINT_EGAD_WORDS; ++i) EXPECT_EQ(r.Egad.Param[i], kEgad[i]) << "EGAD " << i;
    return 0;
  });
  const std::vector<uint8_t> sd_after = disptest::kernel([] {
    const auto* at = reinterpret_cast<const uint8_t*>(&g_nm_sd);
    return std::vector<uint8_t>(at, at + sizeof g_nm_sd);
  });
  // Comparing all bytes covers the measurement state and the input as well as the tuning words.
  EXPECT_EQ(sd_after, sd_before) << "a second start leaves the device's SD block as the first left it";
}

// ---- The override set ----------------------------------------------------------------------

TEST_F(DeintParams, SetNRParamMapsParametersOntoOverrideWords) {
  // A case gives the parameter and value, then the word expected to change and what it should
  // hold. Parameter 74 at 40 is stored less 32, so word 18 holds 8; 83 at 255 is stored less 255,
  // so word 27 holds 0; parameter 20 has no word.
  struct Case {
    int32_t n, value;
    int word;  // -1: no word changes
    int32_t stored;
  };
  // clang-format off
  const Case cases[] = {{74, 40, 18, 8}, {83, 255, 27, 0}, {20, 5, -1, 0}, {45, 2, 0, 2}, {50, 300, 3, 300},
                        {78, 300, 22, 45}, {12, 6, 15, 6}, {77, 40, 21, 8}};
  // clang-format on
  disptest::kernel([&] {
    DeintOpRecord& r = record(0);
    for (const Case& c : cases) {
      // Emptying the set first keeps one case's word from hiding a missing or misplaced write in
      // the next.
      SetNRParam(&r, -1, 0, r.NrOverride);
      int32_t before[NR_OVERRIDE_WORDS];
      std::memcpy(before, r.NrOverride, sizeof before);
      SetNRParam(&r, c.n, c.value, r.NrOverride);
      for (int k = 0; k < static_cast<int>(NR_OVERRIDE_WORDS); ++k) {
        // Every word is examined, so a value that lands in a second word fails too.
        EXPECT_EQ(r.NrOverride[k], k == c.word ? c.stored : before[k]) << "N " << c.n << " word " << k;
      }
    }
    // The curve parameters also move their mirrors.
    SetNRParam(&r, 4, 21, r.NrOverride);
    SetNRParam(&r, 67, 23, r.NrOverride);
    // The mirrors move at once, although no mode has been applied to the record yet.
    EXPECT_EQ(NR_PARAM_CURVE_MIN_STATIC, 21);
    EXPECT_EQ(NR_PARAM_CURVE_UV_STEP_STATIC, 23);
    return 0;
  });
}

TEST_F(DeintParams, TheHkdModeAppliesTheSetOverrideWordsOnly) {
  disptest::kernel([&] {
    DeintOpRecord& r = record(0);
    SetNRParam(&r, -1, 0, r.NrOverride);
    SetNRParam(&r, 8, 20, r.NrOverride);    // word 5
    // Word 3 is set on purpose: the mode skips it even though it holds a value, so parameter 50
    // must stay at 0.
    SetNRParam(&r, 50, 400, r.NrOverride);  // word 3: not applied
    r.NrParam[8] = 17;
    r.NrParam[50] = 0;
    // Set to the old step so that the later 20 can only come from applying the mode.
    NR_PARAM_CURVE_STEP_STATIC = 17;
    const std::vector<int32_t> before(r.NrParam, r.NrParam + DEINT_NR_WORDS);
    // Any mode but 3 returns before it looks at the override set.
    SetNR_HKD_MODE(&r, 2, r.NrOverride);
    EXPECT_EQ(std::vector<int32_t>(r.NrParam, r.NrParam + DEINT_NR_WORDS), before) << "mode 2 changes nothing";
    SetNR_HKD_MODE(&r, 3, r.NrOverride);
    EXPECT_EQ(r.NrParam[8], 20);
    EXPECT_EQ(NR_PARAM_CURVE_STEP_STATIC, 20);
    // The other parameters must keep their values: an empty word must not be copied as -1.
    for (uint32_t n = 0; n < DEINT_NR_WORDS; ++n) {
      if (n != 8) {
        EXPECT_EQ(r.NrParam[n], before[n]) << "NR " << n << " has no override word set";
      }
    }
    return 0;
  });
  // Through the parser: mode 3 applies what was set meanwhile.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_NR, {6, 33}), 0u);  // user 6: UV low break (N 10)
  // User parameter 6 and advanced index NR + 10 name the same NR parameter, so this 1 replaces the
  // 33. Writing 3 to NR 45 then selects the HKD mode, which must bring out the later value.
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_ADVANCED_DEINT, {DEINT_IDX_NR + 10, 1}), 0u);
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_ADVANCED_DEINT, {DEINT_IDX_NR + 45, 3}), 0u);
  EXPECT_EQ(disptest::kernel([&] { return record(0).NrParam[10]; }), 1) << "the last write of N 10 set its word";
}

TEST_F(DeintParams, TheSceneChangeRangeKeepsTwoValues) {
  // The range before the call, the parameter and value sent, then the range and answer expected
  // after it.
  struct Case {
    int32_t min, max;
    uint32_t n;
    int32_t value;
    int32_t want_min, want_max, answer;
  };
  // clang-format off
  const Case cases[] = {
      {0, 500, 72, 500, 500, 501, 501},      // the maximum rises
      {1023, 0, 73, 1023, 1022, 1023, 1022},  // both at 1023: the minimum falls
      {10, 20, 73, 30, 10, 30, 10},          // apart: N 73 answers the minimum
      {10, 20, 71, 5, 10, 20, 1023},         // the threshold: nothing to mend
      {7, 7, 20, 1, 7, 8, 8},                // another N stores nothing but mends the range
  };
  // clang-format on
  disptest::kernel([&] {
    DeintOpRecord& r = record(0);
    for (const Case& c : cases) {
      // Both ends are written directly, so a case does not depend on what the previous one left.
      r.NrParam[72] = c.min;
      r.NrParam[73] = c.max;
      EXPECT_EQ(SetNR_BY_SCD(&r, c.n, c.value), c.answer) << "N " << c.n;
      EXPECT_EQ(r.NrParam[72], c.want_min);
      EXPECT_EQ(r.NrParam[73], c.want_max);
    }
    return 0;
  });
  // Through the parser, as the chip library's scene-change entry sends it.
  ASSERT_EQ(HwlOvl_SetLBNRTuningBySCD(lb_, 2, 500), 0);
  // Both ends are now sent as 500. Equal ends below 1023 lift the maximum, which gives 500 and
  // 501.
  ASSERT_EQ(HwlOvl_SetLBNRTuningBySCD(lb_, 1, 500), 0);
  EXPECT_EQ(advanced(kOvlNrSettingBase + 72), 500u);
  EXPECT_EQ(advanced(kOvlNrSettingBase + 73), 501u);
}

// ---- The index map ----------------------------------------------------------------------

TEST_F(DeintParams, TheAdvancedIndexMapReachesEachBlock) {
  // Pairs an index with the record word it should reach. The EGAD cases start at 58 because 56 and
  // 57 read the loopback status instead.
  struct Case {
    uint32_t index;
    int32_t* (*word)(DeintOpRecord&);
  };
  const Case cases[] = {
      {0, [](DeintOpRecord& r) { return &r.Sera[0]; }},
      {55, [](DeintOpRecord& r) { return &r.Sera[55]; }},
      {58, [](DeintOpRecord& r) { return &r.Egad.Param[2]; }},
      {73, [](DeintOpRecord& r) { return &r.Egad.Param[17]; }},
      {76, [](DeintOpRecord& r) { return &r.NrParam[0]; }},
      {159, [](DeintOpRecord& r) { return &r.NrParam[83]; }},
      {160, [](DeintOpRecord& r) { return &r.Hdmfd[0]; }},
      {191, [](DeintOpRecord& r) { return &r.Hdmfd[31]; }},
      {200, [](DeintOpRecord&) { return &g_nm_sd.Tuning[8]; }},
      {244, [](DeintOpRecord&) { return &g_nm_sd.Tuning[52]; }},
      {245, [](DeintOpRecord& r) { return &r.NmTuningHD.Tuning[0]; }},
      {295, [](DeintOpRecord& r) { return &r.NmTuningHD.Tuning[50]; }},
      {330, [](DeintOpRecord& r) { return &r.NmTuningHD.NmInput[34]; }},
      {343, [](DeintOpRecord& r) { return &r.NmTuningHD.NmInput[47]; }},
  };
  for (const Case& c : cases) {
    // A value derived from the index differs from case to case, so a write that reaches the wrong
    // word is noticed.
    const int32_t value = static_cast<int32_t>(1000 + c.index);
    ASSERT_EQ(HwlOvl_LBSetDeinterlaceParameter(lb_, c.index, static_cast<uint32_t>(value)), 0);
    EXPECT_EQ(advanced(c.index), static_cast<uint32_t>(value)) << c.index;
    // Looking at the word itself matters: a set and a get that shared the same wrong mapping would
    // still agree with each other.
    EXPECT_EQ(disptest::kernel([&] { return *c.word(record(0)); }), value) << "index " << c.index;
  }
  // A write to the SD block's window edge reaches the algorithm's input.
  ASSERT_EQ(HwlOvl_LBSetDeinterlaceParameter(lb_, DEINT_IDX_NM_SD + 1, 12), 0);
  EXPECT_EQ(advanced(DEINT_IDX_NM_SD + 1), 12u);
  // Tuning word 1 drives input word 2 as a percentage in hundredths, so 12 arrives as 1200.
  EXPECT_EQ(disptest::kernel([] { return g_nm_sd.NmInput[2]; }), 1200);
  // And the HD block's to its own.
  ASSERT_EQ(HwlOvl_LBSetDeinterlaceParameter(lb_, DEINT_IDX_NM_HD + 3, 7), 0);
  // Tuning word 3 drives input word 3, so 7 arrives as 700. The write goes to the unit's own
  // block, not the shared one.
  EXPECT_EQ(disptest::kernel([&] { return record(0).NmTuningHD.NmInput[3]; }), 700);
}

TEST_F(DeintParams, IndicesOutsideTheMapStoreNothingAndReadZero) {
  const std::vector<uint8_t> before = disptest::kernel([&] {
    const auto* at = reinterpret_cast<const uint8_t*>(&record(0));
    return std::vector<uint8_t>(at, at + sizeof(DeintOpRecord));
  });
  // 74 and 75 are the gap between EGAD and NR, 344 is the first index past the HD block, and the
  // last is the largest an index can be.
  for (uint32_t index : {74u, 75u, 344u, 1000u, 0xFFFFFFFFu}) {
    ASSERT_EQ(HwlOvl_LBSetDeinterlaceParameter(lb_, index, 55), 0);
    EXPECT_EQ(advanced(index), 0u) << index;
  }
  // A user NR parameter of 23 or more, likewise.
  ASSERT_EQ(HwlOvl_LBNRSetParameter(lb_, 23, 55), 0);
  // Started at 1 so that the zero below must have been written by the entry.
  uint32_t v = 1;
  ASSERT_EQ(HwlOvl_LBNRGetParameter(lb_, 23, &v), 0);
  EXPECT_EQ(v, 0u);
  const std::vector<uint8_t> after = disptest::kernel([&] {
    const auto* at = reinterpret_cast<const uint8_t*>(&record(0));
    return std::vector<uint8_t>(at, at + sizeof(DeintOpRecord));
  });
  // The byte comparison of the whole record proves that none of the ignored writes landed anywhere
  // in it.
  EXPECT_EQ(after, before);
}

TEST_F(DeintParams, IndicesFiftySixAndFiftySevenReadTheLoopbackStatus) {
  disptest::kernel([&] {
    unit(0).LoopbackStatus[0] = 11;
    unit(0).LoopbackStatus[1] = 12;
    return 0;
  });
  EXPECT_EQ(advanced(56), 11u);
  EXPECT_EQ(advanced(57), 12u);
  // The index map alone would lead 56 to EGAD word 0. Its default 10 differs from the 11 read
  // above, which tells the two sources apart.
  EXPECT_EQ(disptest::kernel([&] { return record(0).Egad.Param[0]; }), 10) << "the EGAD words themselves stay";
}

// ---- Global motion -----------------------------------------------------------------------------

TEST_F(DeintParams, GlobalMotionSwitchesRowsAfterItsHoldCount) {
  uint8_t* at = nullptr;
  const uint32_t offset = video_block(DEINT_LUT_BYTES, &at);
  // Three rows {level, A, B, C, D}; the word after the first row (the
  // second row's level) names the switch row, 1.
  const int32_t rows[3][5] = {{0, 10, 20, 80, 160}, {1, 300, 30, 40, 48}, {50, 7, 8, 16, 24}};
  // The count takes one byte, but the rows begin at byte 4.
  at[0] = 3;
  std::memcpy(at + 4, rows, sizeof rows);
  ASSERT_EQ(parse(0, ovlhki::OVL_HKI_SET_DEI_LUT, {offset}), 0u);
  // One call with the given motion, returning the SERA words for A, B, C and D in that order.
  auto step = [&](uint32_t motion) {
    return disptest::kernel([&] {
      record(0).GlobalMotion = motion;
      GlobalMotionAdaptiveDEISettings(info(), &record(0), &unit(0));
      const int32_t* s = record(0).Sera;
      return std::vector<int32_t>{s[44], s[29], s[45], s[46]};
    });
  };
  // Motion 0 matches row 0 exactly: A and B pass unchanged, C is 80 / 8 and D is 120 / 8.
  const std::vector<int32_t> first = {10, 20, 10, 15};  // D capped at 120
  EXPECT_EQ(step(0), first);
  EXPECT_EQ(disptest::kernel([&] { return record(0).Sera[49]; }), 20) << "set once at the first call";
  // Into the rows above the switch row: held for twice parameter 52 (2 when 0) calls.
  EXPECT_EQ(step(60), first);
  EXPECT_EQ(step(60), first);
  // Motion 60 lies above the last level, 50, so row 2 is looked up. The first call loads the
  // counter with 2, the second lowers it to 1, and this third one makes the change: 7, 8, 16 / 8
  // and 24 / 8.
  EXPECT_EQ(step(60), (std::vector<int32_t>{7, 8, 2, 3}));
  EXPECT_EQ(step(60), (std::vector<int32_t>{7, 8, 2, 3}));
  // The caps are written back into the table.
  EXPECT_EQ(disptest::kernel([&] {
              int32_t d = 0;
              // Skips the leading word and four words of row 0 to reach its D, which was 160 when
              // loaded.
              std::memcpy(&d, unit(0).MotionDeintTable + 4 + 16, 4);
              return d;
            }),
            120);
  // An empty table changes nothing.
  disptest::kernel([&] {
    unit(1).MotionDeintTable[0] = 0;
    // A marker value: a zero count must return before any SERA word is touched.
    record(1).Sera[44] = 99;
    GlobalMotionAdaptiveDEISettings(info(), &record(1), &unit(1));
    EXPECT_EQ(record(1).Sera[44], 99);
    return 0;
  });
}

// ---- EGAD ----------------------------------------------------------------------------------

TEST_F(DeintParams, TheEgadEntryAssertsAndBuildsNoPass) {
  const uint32_t write_before = disptest::kernel([&] { return unit(0).VLBTableWrite; });
  // The second call shows that the message is traced on each call, not just the first.
  for (int call = 0; call < 2; ++call) {
    disptest::kernel([&] {
      // Non-zero values are planted so that the clearing done by the entry can be seen.
      unit(0).Deint.PassNo = 9;
      unit(0).Deint.DeiShutdown = 1;
      int display_read = 0;
      EGADDeinterlace(info(), &unit(0), &display_read);
      EXPECT_EQ(unit(0).Deint.PassNo, 0u);
      EXPECT_EQ(unit(0).Deint.DeiShutdown, 0u);
      return 0;
    });
  }
  EXPECT_EQ(trace_count("EGAD HD deinterlacing feature requires M416B12."), 2u);
  EXPECT_EQ(disptest::kernel([&] { return unit(0).VLBTableWrite; }), write_before) << "no pass queued";
  disptest::kernel([&] {
    // With both pointers null, each one has its own assertion, and the call must still return.
    EGADDeinterlace(info(), nullptr, nullptr);
    return 0;
  });
  EXPECT_EQ(trace_count("Display_Read_Pntr!=NULL"), 1u);
  EXPECT_EQ(trace_count("VLB_Info!=NULL"), 1u);
}

}  // namespace
}  // namespace ovlk
