// The scaler filter set-up: which filters drop out at a downscale, the
// default table's pick for the average ratio, the sharpness kernels, the
// five-phase expansion, the written coefficients and gain; FilterInit's
// phase and preshift.
#include "hwaccess/hkd/ovl/filter/filter.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hwaccess/hkd/ovl/testing/ovl_fixture.h"
#include "platform/steps/step_journal.h"

namespace ovlk {
namespace {

// Holds one request and one set of register values that a test changes before calling run(), then
// compares with what FilterSetup left in them. The set search and the resampler are observed
// through the step journal: a test can plant the search's answer, run the set-up and read back the
// words passed to either call. Both members start zeroed for a test, and SetUp then makes them a
// valid 1:1 request.
class FilterSetUp : public OvlBoard {
 protected:
  void SetUp() override {
    OvlBoard::SetUp();
    // The factors must be non-zero: a zero vertical factor ends the set-up before it writes
    // anything.
    d_.HorzFuzzFactor = 100;
    d_.VertFuzzFactor = 100;
    d_.ImageFormat = 12;
    rv_.HLumaInc = rv_.HChromaInc = rv_.VInc = 4096;
    // Drops whatever the board's own set-up journalled, so later counts and last entries belong to
    // the test's run.
    steps::clear();
  }
  void run() {
    // Both user tables are null, so a journalled search can be checked against the default table.
    FilterSetup_Params p{&d_, &rv_, info(), nullptr, nullptr};
    disptest::kernel([&] {
      FilterSetup(&p);
      return 0;
    });
  }
  // The ratio the default table was searched for, or -1 when it was not.
  static int64_t picked_ratio() {
    steps::Entry e{};
    if (!steps::last("PickVideoCoefSet", &e)) return -1;
    // The words follow PickVideoCoefSetParams: ratio, count, table. The struct is 12 bytes, so the
    // table pointer fits in one word.
    EXPECT_EQ(e.words[2], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kDefaultVertCoefTable)));
    return e.words[0];
  }
  std::vector<uint32_t> not_needed() const {
    return {rv_.HLumaNotNeeded, rv_.HChromaNotNeeded, rv_.VLumaNotNeeded, rv_.VChromaNotNeeded};
  }
  FilterSetupRequest d_{};
  OvlScalerRegValues rv_{};
};

TEST_F(FilterSetUp, OnlyARatioAbove4352DropsTheOtherFilters) {
  rv_.HLumaInc = 4352;
  rv_.VInc = 4000;
  run();
  EXPECT_EQ(not_needed(), (std::vector<uint32_t>{0, 0, 0, 0})) << "4352 drops nothing";
  // The vertical ratio counts twice, for luma and for chroma: 16448 / 4 = 4112.
  EXPECT_EQ(picked_ratio(), (4352 + 4096 + 4000 + 4000) / 4);
  steps::clear();
  // Clears the flags and coefficients of the first run, so the second result stands alone.
  rv_ = {};
  rv_.HLumaInc = 4353;
  rv_.HChromaInc = rv_.VInc = 4096;
  run();
  EXPECT_EQ(not_needed(), (std::vector<uint32_t>{0, 1, 1, 1}));
  EXPECT_EQ(picked_ratio(), 4353) << "the one filter left";
}

TEST_F(FilterSetUp, FourRatiosOf4096PickTheSetKeyed4096AndExpandIt) {
  const VideoCoefSet& keyed4096 = kDefaultVertCoefTable[15];
  ASSERT_EQ(keyed4096.key, 4096);
  steps::answer("PickVideoCoefSet", static_cast<int32_t>(reinterpret_cast<uintptr_t>(&keyed4096)));
  run();
  EXPECT_EQ(picked_ratio(), 4096);
  // The five phases of four taps go to the resampler for 17 phases.
  steps::Entry e{};
  ASSERT_TRUE(steps::last("HfwVE_FilterChangeSize", &e));
  // Word 4 is the source's coefficient pointer and is skipped; the target's description starts at
  // word 5.
  EXPECT_EQ(std::vector<uint32_t>(e.words, e.words + 4), (std::vector<uint32_t>{5, 4, 1, 20}));
  EXPECT_EQ(std::vector<uint32_t>(e.words + 5, e.words + 9), (std::vector<uint32_t>{17, 4, 16, 68}));
  // Its taps, 7 bits each, twice; gain 32 is code 0.
  EXPECT_EQ(rv_.FivePhaseTaps[1], 32);
  // A negative tap is kept as 7-bit two's complement: -2 becomes 126.
  EXPECT_EQ(rv_.FivePhaseTaps[4], static_cast<uint8_t>(-2 & 0x7F));
  EXPECT_EQ(std::memcmp(rv_.FivePhaseTaps, rv_.FivePhaseTapsCopy, 20), 0);
  EXPECT_EQ(rv_.VGainCode, 0u);
  EXPECT_EQ(rv_.VFilterEnable, 1u);
  EXPECT_EQ(rv_.CoefLoaded, 1u);
}

TEST_F(FilterSetUp, SharpnessLevels97And99BothUseKernel12) {
  ASSERT_EQ(kSharpnessLevelKernel[34], 12);
  for (uint32_t level : {97u, 99u, 150u}) {
    // Without this a match could be left over from the previous level, as the shared set is a
    // global that outlives a run.
    std::memset(g_SharedFivePhaseSet.coef, 0, sizeof g_SharedFivePhaseSet.coef);
    d_.SharpnessEnable = 1;
    d_.SharpnessLevel = level;
    run();
    for (int r = 0; r < 5; ++r) {
      for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(g_SharedFivePhaseSet.coef[r][t], kSharpnessKernels[12][r][t]) << "level " << level;
      }
    }
    EXPECT_EQ(rv_.FivePhaseTaps[1], 62) << "kernel 12's phase 0 centre tap";
  }
  EXPECT_EQ(d_.SharpnessLevel, 99u) << "a level above 99 is stored back as 99";
  // Level 10 gives t = 3: kernel 13.
  d_.SharpnessLevel = 10;
  run();
  EXPECT_EQ(g_SharedFivePhaseSet.coef[2][1], kSharpnessKernels[13][2][1]);
}

TEST_F(FilterSetUp, WithoutAnySetTheFallbackIsWrittenMaskedWithGain32) {
  steps::answer("PickVideoCoefSet", 0);  // the table search finds nothing
  run();
  EXPECT_EQ(steps::count("PickVideoCoefSet"), 1u);
  // The fallback already has 17 phases, so nothing is resampled.
  EXPECT_EQ(steps::count("HfwVE_FilterChangeSize"), 0u);
  // -7 in 10 bits is 1017; tap 1 beside it is positive and stays as it is.
  EXPECT_EQ(rv_.VLumaCoef[1][0], static_cast<uint16_t>(-7 & 0x3FF));
  EXPECT_EQ(rv_.VLumaCoef[1][1], 509);
  EXPECT_EQ(rv_.VChromaCoef[16][3], static_cast<uint16_t>(-23 & 0x3FF));
  EXPECT_EQ(rv_.VGainCode, 0u);
}

TEST_F(FilterSetUp, AZeroFuzzFactorEndsTheSetUpBeforeAnythingIsWritten) {
  d_.VertFuzzFactor = 0;
  // A non-zero mark: if the set-up reset the flags before its check, the comparison below would
  // show it.
  rv_.HLumaNotNeeded = 1;
  const OvlScalerRegValues before = rv_;
  run();
  EXPECT_EQ(std::memcmp(&before, &rv_, sizeof rv_), 0);
  EXPECT_EQ(trace_count("**** FilterSetup: FilterSetup_Params->OverlayDescriptor->VertFuzzFactor is ZERO ****"), 1u);
  d_.VertFuzzFactor = 100;
  d_.ImageFormat = 2;
  run();
  EXPECT_EQ(trace_count("Image format not supported by hardware"), 1u);
}

TEST_F(FilterSetUp, AVerticalBypassClearsTheNeedAndTheFilterEnable) {
  rv_.VBypass[1] = 1;
  run();
  EXPECT_EQ(rv_.VChromaNotNeeded, 1u);
  EXPECT_EQ(rv_.VFilterEnable, 0u);
  // With all four ratios at 4096 the average is the same whether or not the bypassed chroma filter
  // is counted.
  EXPECT_EQ(picked_ratio(), 4096);
}

TEST_F(FilterSetUp, FilterInitGivesThePhaseAndPreshift) {
  // The expected preshifts equal taps / 2 + 1, plus the whole samples in the position, less the
  // aligned first sample. The third case gives 3 + 0 - 4 = -1, the last 3 + 13 - 0 = 16. The
  // centred case adds half its increment to the phase: 100 + 1024 = 1124.
  struct Case {
    int32_t position;
    uint32_t first, increment;
    uint8_t group, centring, taps;
    uint32_t phase;
    int32_t preshift;
    bool complains;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0, 4096, 1, 0, 4, 0, 3, false},           // the example
      {4 * 4096, 5, 4096, 2, 0, 4, 0, 3, false},    // group 2 aligns 5 to 4
      {0, 5, 4096, 4, 0, 4, 0, -1, true},           // aligned to 4, preshift below 0
      {0, 0, 4096, 3, 0, 4, 0, 3, true},            // group 3 is taken as 4
      {100, 0, 2048, 1, 1, 10, 1124, 6, false},     // centred
      {13 * 4096, 0, 4096, 1, 0, 4, 0, 16, true},   // above 15
  };
  // clang-format on
  for (const Case& c : cases) {
    // 99 is no expected result, so an output that was not written fails the comparison.
    int32_t preshift = 99;
    uint32_t phase = 99;
    const FilterInit_Params p{c.position, c.first, c.increment, c.group, c.centring, c.taps, &preshift, &phase};
    // The trace count runs on over the cases, so a case is judged by the difference.
    const size_t before = trace_count("ASSERT:filter:");
    disptest::kernel([&] {
      FilterInit(&p);
      return 0;
    });
    EXPECT_EQ(phase, c.phase) << c.position << " " << c.first;
    EXPECT_EQ(preshift, c.preshift) << c.position << " " << c.first;
    EXPECT_EQ(trace_count("ASSERT:filter:") - before, c.complains ? 1u : 0u) << c.position << " " << c.first;
  }
  EXPECT_EQ(trace_count("Invalid GroupSize 3 in FilterInit()"), 1u);
  EXPECT_EQ(trace_count("FilterInit produced invalid preshift 16"), 1u);
}

}  // namespace
}  // namespace ovlk
