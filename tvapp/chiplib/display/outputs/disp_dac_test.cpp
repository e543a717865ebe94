// The video DACs' levels, the HD component output's user levels, the DAC
// reference calibration against the chip model's comparators (its waits
// run on the kernel timestamp, moved by the manual clock), the DAC test
// override and the load test.
//
// Levels of the HD component output: SMPTE 274M's tri-level sync swings
// 300 mV below and above blank, whose bottom tip is the DAC's zero; at a
// full scale of 1400 mV over 1023 codes, blank sits 300 mV up (code 219)
// and the sync top 600 mV up (code 438).
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/outputs/disp_analog.h"
#include "tvapp/chiplib/fw/fw_hkd.h"

namespace {

using namespace dispreg;
using disptest::DisplayBoard;

DispDacLevels levels(uint32_t kind, uint32_t full_scale, uint32_t skew = 7) {
  DispDacLevels l;
  std::memset(&l, 0, sizeof l);
  l.SignalKind = kind;
  l.FullScale = full_scale;
  l.SkewClocks = skew;
  Disp_ComputeDacLevels(&l);
  return l;
}

// ---- Levels ---------------------------------------------------------------------------------------

TEST(DispDacLevels, HdComponentAtFullScale1400) {
  DispDacLevels l = levels(2, 0);
  EXPECT_FLOAT_EQ(l.MvPerCode, 1400.0f / 1023.0f);
  EXPECT_NEAR(l.LumaBlank, 300.0 * 1023 / 1400, 1e-3);
  EXPECT_NEAR(l.LumaGain, 0.7990867495536804 * 1023 / 1400, 1e-5);
  l.OffsetSelect2 = 1;
  l.OffsetSelect0 = 1;
  Disp_DacLevelsToCodes(&l);
  EXPECT_EQ(l.Blank0, 219u);
  EXPECT_EQ(l.PosSync0, 438u);
  EXPECT_EQ(l.NegSync0, 0u);
  EXPECT_EQ(l.NegSync1, 293u);
  EXPECT_EQ(l.PosSync1, 737u);
  EXPECT_EQ(l.Blank1, 512u);
  EXPECT_EQ(l.ColourOffset, 219u << 20 | 512u);
  EXPECT_EQ(l.DacField26, 7u);
  EXPECT_EQ(l.DacField15, 8u);
  EXPECT_EQ(l.DacField21, 8u);
}

TEST(DispDacLevels, CodesPerSignalKind) {
  // Kind 1 keeps the codes and sets only the offsets (64 black).
  DispDacLevels one = levels(1, 1);
  one.Blank0 = 11;
  one.PosSync0 = 22;
  EXPECT_FLOAT_EQ(one.LumaBlank, 64.0f);
  Disp_DacLevelsToCodes(&one);
  EXPECT_EQ(one.ColourOffset, 64u << 20 | 512u << 10 | 512u);
  EXPECT_EQ(one.Blank0, 11u);
  EXPECT_EQ(one.PosSync0, 22u);
  // Kinds 3 and 4: one set of codes for both groups; the offsets all blank
  // or none; bit 25 and field 26 cleared.
  for (uint32_t kind : {3u, 4u}) {
    DispDacLevels l = levels(kind, 0);
    l.DacBit25 = 1;
    l.DacField26 = 5;
    Disp_DacLevelsToCodes(&l);
    EXPECT_EQ(l.NegSync1, l.NegSync0);
    EXPECT_EQ(l.PosSync1, 438u);
    EXPECT_EQ(l.Blank1, 219u);
    EXPECT_EQ(l.ColourOffset, kind == 3 ? 219u << 20 | 219u << 10 | 219u : 0u);
    EXPECT_EQ(l.DacBit25, 0u);
    EXPECT_EQ(l.DacField26, 0u);
  }
  DispDacLevels six = levels(6, 2);
  Disp_DacLevelsToCodes(&six);
  EXPECT_EQ(six.ColourOffset, 0x4010040u);
  EXPECT_EQ(six.NegSync0, 0u);
  // The other full scales.
  EXPECT_FLOAT_EQ(levels(2, 1).MvPerCode, 1320.0f / 1023.0f);
  EXPECT_FLOAT_EQ(levels(2, 2).MvPerCode, 700.0f / 1023.0f);
  EXPECT_FLOAT_EQ(levels(2, 3).MvPerCode, 1100.0f / 1023.0f);
}

class DispDac : public DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    use_display(1);
    use_display(2);
  }
  // Runs `f` on a thread of its own while the test moves the manual clock
  // on in steps of 100 us, until `f` has returned.
  template <typename F>
  void with_clock(F f) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      f();
      done.store(true);
    });
    while (!done.load()) pc::advance(100000);
    t.join();
  }
};

TEST_F(DispDac, ProgramAndReadBack) {
  chip::reg_poke(GR0_COLOUR_OFFSET, 0xC0000000u);
  chip::reg_poke(DAC0_CNTL, 0x1Fu << 9 | 1u << 29);
  DispDacLevels l = levels(2, 0, 7);
  l.OffsetSelect1 = 1;
  l.DacBit25 = 1;
  Disp_DacLevelsToCodes(&l);
  Disp_ProgramDac0Levels(&l);
  EXPECT_EQ(chip::reg_peek(GR0_COLOUR_OFFSET), 0xC0000000u | 512u << 10);
  EXPECT_EQ(chip::reg_peek(DAC_NEG_SYNC_LEVEL), 0u | 293u << 16);
  EXPECT_EQ(chip::reg_peek(DAC_POS_SYNC_LEVEL), 438u | 737u << 16);
  EXPECT_EQ(chip::reg_peek(DAC_BLANK_LEVEL), 219u | 512u << 16 | 1u << 30);
  EXPECT_EQ(chip::reg_peek(DAC_SKEW_CLKS), 7u);
  EXPECT_EQ(chip::reg_peek(DAC_INCR), (219u * 8 / 7) | (225u * 8 / 7) << 16);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), 8u << 15 | 8u << 21 | 1u << 25 | 7u << 26 | 1u << 29)
      << "full scale 0, the fields, bits 9-13 cleared, bit 29 kept";

  DispDacReport r;
  std::memset(&r, 0xEE, sizeof r);
  Disp_ReadDacLevels(&r);
  EXPECT_EQ(r.ColourOffset, 512u << 10);
  EXPECT_EQ(r.NegSync1, 293u);
  EXPECT_EQ(r.PosSync0, 438u);
  EXPECT_EQ(r.Blank0, 219u);
  EXPECT_EQ(r.OffsetSelect1, 1u);
  EXPECT_EQ(r.OffsetSelect0, 0u);
  EXPECT_EQ(r.SkewClocks, 7u);
  EXPECT_EQ(r.DacField15, 8u);
  EXPECT_EQ(r.DacField26, 7u);
  EXPECT_EQ(r.Dac0Bit9, 0u);
  EXPECT_EQ(r.Increment0, 219u * 8 / 7);
  EXPECT_EQ(r.unused, 0xEEEEEEEEu) << "left unwritten";

  // A sync top below blank wraps in unsigned arithmetic before the cut to
  // 13 bits: (0xFFFFFCE0 / 5) & 0x1FFF.
  l.PosSync0 = 100;
  l.Blank0 = 200;
  l.SkewClocks = 5;
  Disp_ProgramDac0Levels(&l);
  EXPECT_EQ(chip::reg_peek(DAC_INCR) & 0x1FFF, 4755u);
  // A skew of 0 would divide by zero: no increments.
  l.SkewClocks = 0;
  Disp_ProgramDac0Levels(&l);
  EXPECT_EQ(chip::reg_peek(DAC_INCR), 0u);
}

TEST_F(DispDac, SecondaryControl) {
  chip::reg_poke(DAC1_CNTL, 0xFFFFFFFFu);
  chip::reg_poke(DAC0_CNTL, 0);
  DispDacLevels l = levels(4, 2);
  Disp_DacLevelsToCodes(&l);
  l.DacField21 = 0x2A;  // six bits in DAC1_CNTL
  Disp_ProgramDac1Control(&l);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), 2u);
  const uint32_t d1 = chip::reg_peek(DAC1_CNTL);
  EXPECT_EQ(d1 & 3, 2u);
  EXPECT_EQ((d1 >> 15) & 0xF, 8u);
  EXPECT_EQ((d1 >> 21) & 0x3F, 0x2Au);
  EXPECT_EQ(d1 & (1u << 9 | 7u << 11), 0u);
  EXPECT_EQ(d1 & (1u << 10 | 1u << 14), 1u << 10 | 1u << 14) << "other bits kept";
}

// ---- The HD component output's user levels -----------------------------------------------------

TEST_F(DispDac, YPbPrLevels) {
  st1_->mode_index = 38;
  ASSERT_EQ(Disp_SetYPbPrLevels(i1_, 0, -233, 233, 700, 0, -300, 300, 400), 0);
  DispDacReport r;
  Disp_ReadDacLevels(&r);
  EXPECT_EQ(r.Blank0, 233u) << "level 0: code 233";
  EXPECT_EQ(r.NegSync0, 52u);   // -233 x 233/300 + 233 = 52.03
  EXPECT_EQ(r.PosSync0, 414u);  // 413.97
  EXPECT_EQ(r.Blank1, 512u);
  EXPECT_EQ(r.NegSync1, 279u);  // -300 x 233/300 + 512
  EXPECT_EQ(r.PosSync1, 745u);
  EXPECT_EQ(r.SkewClocks, 25u);
  EXPECT_EQ(r.FullScale, 1u);
  EXPECT_EQ(r.DacBit25, 0u);
  int32_t luma[3], chroma[3];
  ASSERT_EQ(Disp_GetYPbPrLevels(i1_, luma, chroma), 0);
  EXPECT_EQ(luma[0], -2) << "trunc((233 - 235) x 300/233)";
  EXPECT_EQ(luma[1], (52 - 235) * 300 / 233);
  EXPECT_EQ(luma[2], 230);  // trunc(179 x 300/233)
  EXPECT_EQ(chroma[0], 0);
  EXPECT_EQ(chroma[1], (279 - 512) * 300 / 233);
  EXPECT_EQ(chroma[2], 300);

  // Skew clocks by mode; bit 25 from mode 45 on.
  const struct {
    uint32_t mode, skew, bit25;
  } modes[] = {{39, 25, 0}, {40, 13, 0}, {41, 13, 0}, {45, 7, 1}, {51, 7, 1}};
  for (const auto& m : modes) {
    st1_->mode_index = m.mode;
    chip::reg_poke(DAC_MUX_OUT_CNTL, 0xFFFFFFFFu);
    ASSERT_EQ(Disp_SetYPbPrLevels(i1_, 0, 0, 0, 0, 0, 0, 0, 0), 0) << m.mode;
    Disp_ReadDacLevels(&r);
    EXPECT_EQ(r.SkewClocks, m.skew) << m.mode;
    EXPECT_EQ(r.DacBit25, m.bit25) << m.mode;
    EXPECT_EQ(chip::reg_peek(DAC_MUX_OUT_CNTL), ~(1u << 29));
  }
  for (uint32_t mode : {42u, 43u, 44u, 19u, 54u}) {
    st1_->mode_index = mode;
    EXPECT_EQ(Disp_SetYPbPrLevels(i1_, 0, 0, 0, 0, 0, 0, 0, 0), HWL_DISP_ERROR_NOT_IN_MODE) << mode;
  }
  st1_->mode_index = 42;
  EXPECT_EQ(Disp_GetYPbPrLevels(i1_, luma, chroma), 0) << "any HD mode reads back";
  st1_->mode_index = 19;
  EXPECT_EQ(Disp_GetYPbPrLevels(i1_, luma, chroma), HWL_DISP_ERROR_NOT_IN_MODE);
}

// ---- Calibration -----------------------------------------------------------------------------------

TEST_F(DispDac, CalibrationAveragesTheChannelsThatSwitch) {
  ASSERT_NE(FwHkdReadTimestamp(context_), 0u) << "the kernel timestamp runs";
  struct Case {
    int32_t codes[4];
    uint32_t result;
  } cases[] = {
      {{30, 31, 31, 32}, 31}, {{0, 40, -1, 42}, 41},  // a channel at 0 and one that never switches are left out
      {{63, 1, -1, -1}, 32},                          // (2 + 2 x 64) / 4
      {{-1, -1, -1, -1}, 37},                         // none: the previous code stays
      {{0, 0, 0, 0}, 37},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.codes[0] << " " << c.codes[1] << " " << c.codes[2] << " " << c.codes[3]);
    // The previous code 37: low bits 5, high bits 2.
    chip::reg_poke(DAC0_CNTL, 5u << 21 | 0xFu << 10 | 1u);
    chip::reg_poke(M432_DAC0_CNTL_1, 2u << 24 | 0x3FFu | 1u << 16);
    chip::reg_poke(DAC_MUX_OUT_CNTL, 0x12345678u);
    chip::reg_poke(kDacMuxHigh, 0x555u);
    chip::reg_poke(kDacPowerDownAllow, 1u << 3);
    chip::display::set_dac_comparators(c.codes);
    const uint64_t start = FwHkdReadTimestamp(context_);
    with_clock([&] { Disp_CalibrateDacs(i1_); });
    chip::display::set_dac_comparators(nullptr);
    const uint32_t dac0 = chip::reg_peek(DAC0_CNTL);
    EXPECT_EQ((dac0 >> 21) & 0xF, c.result & 0xF);
    EXPECT_EQ((chip::reg_peek(M432_DAC0_CNTL_1) >> 24) & 3, c.result >> 4);
    EXPECT_EQ((dac0 >> 15) & 0x3F, 31u);
    EXPECT_EQ(dac0 & 3, 1u) << "the rest of DAC0_CNTL restored";
    EXPECT_EQ(dac0 & (0x1Fu << 9), 0x1Fu << 9) << "channels down as before, then the master power-down";
    EXPECT_EQ(chip::reg_peek(DAC_MUX_OUT_CNTL), 0x12345678u);
    EXPECT_EQ(chip::reg_peek(kDacMuxHigh), 0u);
    EXPECT_EQ(chip::reg_peek(M432_DAC0_CNTL_1) & (0x3FFu | 0x1Fu << 12), 0u);
    // The waits ran on the timestamp: at least the pre-test and, per
    // channel, 216 + 27 time units of one microsecond.
    EXPECT_GE(FwHkdReadTimestamp(context_) - start, (216u + 4 * 243u) * 27u);
  }
  EXPECT_EQ(st1_->dac_time_unit, 27u);
}

TEST_F(DispDac, CalibrationProgramsTheSecondEncoder) {
  const int32_t codes[4] = {20, 20, 20, 20};
  for (uint32_t mode : {58u, 54u}) {
    i2_->state->mode_index = mode;
    chip::reg_poke(CRTC_GEN_CNTL, 1u << 20);
    chip::reg_poke(kDigitalOutputControl, 0);
    chip::reg_poke(SD1_MAIN_CNTL, 0);
    chip::reg_poke(kSd1Calibration, 0xFFFF0000u);
    chip::display::set_dac_comparators(codes);
    with_clock([&] { Disp_CalibrateDacs(i2_); });
    EXPECT_EQ(chip::reg_peek(SD1_MAIN_CNTL), 6u) << "bits 1 and 2 set, bit 0 pulsed";
    EXPECT_EQ(chip::reg_peek(kSd1Calibration), mode == 58 ? 0xFFFFD05Bu : 0xFFFF0000u) << mode;
  }
  // Not while the 656 port runs.
  chip::reg_poke(kDigitalOutputControl, 1u << 1);
  chip::reg_poke(SD1_MAIN_CNTL, 0);
  with_clock([&] { Disp_CalibrateDacs(i2_); });
  EXPECT_EQ(chip::reg_peek(SD1_MAIN_CNTL), 0u);
  chip::display::set_dac_comparators(nullptr);
}

// ---- The DAC test override and the load test -------------------------------------------------------

TEST_F(DispDac, OverrideSavesTheRoutingOnce) {
  EXPECT_EQ(Disp_SetDacOverride(i1_, 1), HWL_ERROR_NOT_SUPPORTED) << "not on the M433";
  st1_->device_word = 0x2486A;
  i2_->state->device_word = 0x2486A;
  EXPECT_EQ(Disp_SetDacOverride(i2_, 1), HWL_ERROR_INVALID_HANDLE) << "display 1 only";
  // Channel i's source field at 9, 3, 6, 0, 18, 12, 15, its flag at 24, 22,
  // 23, 21, 27, 25, 26, and bit 3 of the source in 0x1724.
  chip::reg_poke(DAC_MUX_OUT_CNTL,
                 1u << 9 | 2u << 3 | 3u << 6 | 4u << 0 | 5u << 18 | 6u << 12 | 7u << 15 | 1u << 24 | 1u << 27);
  chip::reg_poke(kDacMuxHigh, 1u << 18);  // channel 4's source 5 + 8 = 13
  chip::reg_poke(D0_BACKEND_DATA_CNTL, 0xFFFF0000u | 1u << 12);
  chip::reg_poke(DAC1_CNTL, 0xFFFFFFFFu);
  // A panel mode with graphics overlay 1 blended: each colour-converter
  // rebuild of its slot ends with the graphics overlay's limits.
  st1_->mode_index = 20;
  st1_->overlay_mask = 1u << 1;
  const auto rebuilds = [] { return steps::count("Ovl_SetColConLimits") / 2; };
  with_clock([&] { ASSERT_EQ(Disp_SetDacOverride(i1_, 1), 0); });
  const uint32_t saved_sources = 1 | 2u << 4 | 3u << 8 | 4u << 12 | 13u << 16 | 6u << 20 | 7u << 24;
  EXPECT_EQ(st1_->dac_override_sources, saved_sources);
  EXPECT_EQ(st1_->dac_override_flags, 1u | 1u << 4);
  // Channels 4 to 6 on sources 8, 10 and 9 without flags; the others as
  // they were, but channel 3, whose field these chips hold at 5. The
  // calibration that follows leaves the sources' bit 3 (0x1724) cleared.
  uint32_t sources = 0, flags = 0;
  Disp_ReadDacMux(0, &sources, &flags);
  EXPECT_EQ(sources, 1 | 2u << 4 | 3u << 8 | 5u << 12 | 0u << 16 | 2u << 20 | 1u << 24);
  EXPECT_EQ(chip::reg_peek(kDacMuxHigh), 0u);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(chip::reg_peek(D0_BACKEND_DATA_CNTL), (0xFFFF0000u & ~(1u << 17)) | 1u << 4 | 1u << 5 | 1u << 8 | 1u << 9);
  EXPECT_EQ(chip::reg_peek(DAC1_CNTL) & 0x07E7BA03u, 1u << 1 | 1u << 18 | 1u << 24);
  EXPECT_EQ(rebuilds(), 1u);

  // On again: the routing is not saved a second time.
  chip::reg_poke(DAC_MUX_OUT_CNTL, 0);
  chip::reg_poke(kDacMuxHigh, 0);
  with_clock([&] { ASSERT_EQ(Disp_SetDacOverride(i1_, 1), 0); });
  EXPECT_EQ(st1_->dac_override_sources, saved_sources);
  EXPECT_EQ(rebuilds(), 1u);

  // Off restores exactly the saved routing and backend word.
  ASSERT_EQ(Disp_SetDacOverride(i1_, 0), 0);
  Disp_ReadDacMux(0, &sources, &flags);
  EXPECT_EQ(sources >> 16, saved_sources >> 16) << "channels 4 to 6 as saved";
  EXPECT_EQ(flags & 0x70, 1u << 4);
  EXPECT_EQ(chip::reg_peek(D0_BACKEND_DATA_CNTL), 0xFFFF0000u | 1u << 12);
  EXPECT_EQ(rebuilds(), 2u);
  chip::reg_poke(DAC_MUX_OUT_CNTL, 0x12345678u);
  EXPECT_EQ(Disp_SetDacOverride(i1_, 0), 0);
  EXPECT_EQ(chip::reg_peek(DAC_MUX_OUT_CNTL), 0x12345678u) << "already off";
}

TEST_F(DispDac, LoadTest) {
  uint32_t result[4];
  const struct {
    uint32_t dac0, kind;
    uint32_t want[4];
  } cases[] = {
      {1u << 9, 2, {2, 2, 2, 2}},  {1u << 20, 2, {2, 0, 0, 1}}, {1u << 19, 1, {2, 2, 1, 0}},
      {1u << 18, 2, {2, 2, 2, 1}}, {1u << 21, 1, {0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    chip::reg_poke(DAC0_CNTL, c.dac0);
    chip::reg_poke(M432_DAC0_CNTL_1, 0x12345);
    with_clock([&] { ASSERT_EQ(Disp_DacLoadTest(i1_, c.kind, result), 0); });
    EXPECT_EQ(std::memcmp(result, c.want, sizeof result), 0)
        << c.dac0 << ": " << result[0] << result[1] << result[2] << result[3];
    EXPECT_EQ(chip::reg_peek(DAC0_CNTL), c.dac0) << "restored";
    EXPECT_EQ(chip::reg_peek(M432_DAC0_CNTL_1), 0x12345u);
  }
  st1_->device_word = 0x2486A;
  EXPECT_EQ(Disp_DacLoadTest(i1_, 2, result), HWL_ERROR_NOT_SUPPORTED);
}

}  // namespace
