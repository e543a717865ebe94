// The output register routines, the live timing read back as a timing
// record, and the display's status, on the chip model.
#include <gtest/gtest.h>

#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_model.h"
#include "platform/chip/models/system/pll_model.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_shared.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

namespace {

using namespace dispreg;
using disptest::derived;
using disptest::DisplayBoard;

// Displays 1 and 2 are both brought up for each test, so i1_/h1_ and i2_/h2_ can be used side by
// side to show that a routine touches its own display's registers.
class DispOutput : public DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    use_display(1);
    use_display(2);
  }
  // The chip record's device word, as the core reports it.
  void set_device(uint32_t word) {
    // The low half of the word becomes the device id and the high half the revision: 0x114865
    // gives id 0x4865, revision 0x11. Routines that take a chip number are tested through this
    // record; those that take an instance are tested by writing the state's device_word instead.
    VyrChipRecord& rec = VyrCore_GetCoreShared()->chip[0];
    rec.device_id = static_cast<uint16_t>(word);
    rec.revision = static_cast<uint16_t>(word >> 16);
  }
};

// ---- Register routines ----------------------------------------------------------------------

TEST_F(DispOutput, DacStandardTakesItsTrimsFromTheTrimWord) {
  // Byte ((standard AND 3) XOR 1) of the trim word supplies both trims, low nibble first. With
  // 0x88888788, standard 0 picks byte 1, 0x87, giving 7 and 8. That is the one row that would
  // expose a wrong byte or swapped nibbles, since the other bytes are all 0x88.
  struct Case {
    uint32_t source, standard, register_, first_trim, second_trim;
  } cases[] = {
      {1, 1, DAC0_CNTL, 8, 8},  // byte 0 of 0x88888788
      {1, 0, DAC0_CNTL, 7, 8},  // byte 1
      {1, 6, DAC0_CNTL, 8, 8},  // standard 2 (6 AND 3): byte 3
      {2, 3, DAC1_CNTL, 8, 8},  // byte 2
  };
  for (const Case& c : cases) {
    // Starting from all ones makes a routine that ORs its fields in without clearing them first
    // fail, as it would read back 3 and 0xF.
    chip::reg_poke(c.register_, 0xFFFFFFFFu);
    Disp_SetDacStandard(0, c.source, c.standard, 0x88888788);
    const uint32_t v = chip::reg_peek(c.register_);
    EXPECT_EQ(v & 3, c.standard & 3) << c.standard;
    EXPECT_EQ((v >> 15) & 0xF, c.first_trim) << c.standard;
    EXPECT_EQ((v >> 21) & 0xF, c.second_trim) << c.standard;
    // Filling the three written fields with ones gives all ones again only if no bit outside them
    // was cleared.
    EXPECT_EQ(v | (3u | 0xFu << 15 | 0xFu << 21), 0xFFFFFFFFu) << "the other bits are kept";
  }
}

TEST_F(DispOutput, DigitalSyncRangesAndPolarity) {
  // With all starts and widths zero just the polarity bits are written. In the horizontal register
  // h_polarity is bit 28 and h_bit is bit 29, which the next call separates by passing 1 and 0.
  EXPECT_EQ(Disp_SetDigitalSyncRanges(i1_, 1, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(chip::reg_peek(DVO_CRTC_V_SYNC_STRT_WID), 1u << 28) << "polarity only, no range enable";
  EXPECT_EQ(chip::reg_peek(DVO_CRTC_H_SYNC_STRT_WID), 3u << 28);
  EXPECT_EQ(Disp_SetDigitalSyncRanges(i1_, 0, 1, 0, 0x7FF, 0x3F, 0x3FFF, 0x7FF), 0);
  // A nonzero range also sets bit 31, in the vertical register alone; the horizontal one gets no
  // enable bit. The vertical polarity from the first call is gone, so the register is rewritten
  // and not merged.
  EXPECT_EQ(chip::reg_peek(DVO_CRTC_V_SYNC_STRT_WID), 0x7FFu | 0x3Fu << 16 | 1u << 31);
  EXPECT_EQ(chip::reg_peek(DVO_CRTC_H_SYNC_STRT_WID), 0x3FFFu | 0x7FFu << 16 | 1u << 28);
  // The polarity routine works on the CRTC's own sync register, not the DVO copy, and must merge:
  // the start and width already there (0x1234) have to survive.
  chip::reg_poke(CRTC_V_SYNC_STRT_WID, 0x1234);
  EXPECT_EQ(Disp_SetDigitalSyncPolarity(i1_, 1, 0), 0);
  EXPECT_EQ(chip::reg_peek(CRTC_V_SYNC_STRT_WID), 0x1234u | 1u << 28);
  for (uint32_t device : {0x14865u, 0x24865u}) {
    i1_->state->device_word = device;
    EXPECT_EQ(Disp_SetDigitalSyncRanges(i1_, 0, 0, 0, 1, 1, 1, 1), HWL_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(Disp_SetDigitalSyncPolarity(i1_, 0, 0), HWL_ERROR_NOT_SUPPORTED);
  }
}

TEST_F(DispOutput, DigitalOutputFlags) {
  // The presets are chosen so that both directions show: the control register starts full and
  // loses bit 2 for b = 0, while the options register starts with bit 15, which has to be cleared
  // as bits 13 and 14 are set.
  chip::reg_poke(kDigitalOutputControl, 0xFFFFFFFFu);
  chip::reg_poke(kDigitalOutputOptions, 1u << 15);
  EXPECT_EQ(Disp_SetDigitalOutputFlags(i2_, 1, 0, 5), 0);
  EXPECT_EQ(chip::reg_peek(kDigitalOutputControl), ~(1u << 2));
  EXPECT_EQ(chip::reg_peek(kDigitalOutputOptions), 1u << 14 | 1u << 13);
  // 9 is a value no flag reads back as, so each output is shown to be written. The third flag was
  // set as 5 and returns as 1.
  uint32_t a = 9, b = 9, c = 9;
  EXPECT_EQ(Disp_GetDigitalOutputFlags(i2_, &a, &b, &c), 0);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 0u);
  EXPECT_EQ(c, 1u);
  // The flags are refused on two more device words, 0x2486A and 0x2486B, than the sync routines'
  // test covers.
  for (uint32_t device : {0x14865u, 0x24865u, 0x2486Au, 0x2486Bu}) {
    i2_->state->device_word = device;
    EXPECT_EQ(Disp_SetDigitalOutputFlags(i2_, 1, 1, 1), HWL_ERROR_NOT_SUPPORTED);
    EXPECT_EQ(Disp_GetDigitalOutputFlags(i2_, &a, &b, &c), HWL_ERROR_NOT_SUPPORTED);
  }
}

TEST_F(DispOutput, ThePixelPllGoesBackToTheCrystalWithDivider88) {
  // The reset clears bits 0 and 1 of the wave generator's control and keeps bit 2, so 7 becomes 4.
  chip::reg_poke(WAVE_GEN_DTO_CNTL, 0x7);
  chip::pll::poke(3, 0x001F03FF | 0xC0000000u);
  Disp_ResetPixelPll(0);
  EXPECT_EQ(chip::reg_peek(WAVE_GEN_DTO_CNTL), 0x4u);
  const uint32_t v = chip::pll::peek(3);
  // 0x58 is the divider 88, in bits 0 to 9; the field at bits 16 to 20 goes from 0x1F to 1.
  EXPECT_EQ(v & 0x3FF, 0x58u);
  EXPECT_EQ((v >> 16) & 0x1F, 1u);
  EXPECT_EQ(v & 0xC0000000u, 0xC0000000u) << "the other bits are kept";
  EXPECT_EQ(v & 1u << 15, 0u) << "the update request was taken";
  // On this device id and revision the routine leaves both registers as they were, so the values
  // poked below must come back unchanged.
  set_device(0x114865);
  chip::reg_poke(WAVE_GEN_DTO_CNTL, 0x7);
  chip::pll::poke(3, 0x2);
  Disp_ResetPixelPll(0);
  EXPECT_EQ(chip::reg_peek(WAVE_GEN_DTO_CNTL), 0x7u);
  EXPECT_EQ(chip::pll::peek(3), 0x2u);
}

TEST_F(DispOutput, DacPower) {
  // The M433 has no fourth channel on display 1: bit 10 always down.
  chip::reg_poke(DAC0_CNTL, 0);
  // Bit 3 here permits the master power-down, bit 9 of DAC0_CNTL, which follows once all four
  // channel bits (10 to 13) are down. Powering display 1 up clears bits 9 and 11 to 13, but bit 10
  // stays set.
  chip::reg_poke(kDacPowerDownAllow, 1u << 3);
  Disp_SetDacPower(0, 1, 0);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), 0xFu << 10 | 1u << 9);
  Disp_SetDacPower(0, 1, 1);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), 1u << 10);
  chip::reg_poke(kDacPowerDownAllow, 0);
  Disp_SetDacPower(0, 2, 0);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), 1u << 10) << "display 2's channel";
  // Display 1's three channels are preset as down, so powering down display 2's bit 10 completes
  // the set of four. With the permission register at 0 bit 9 must still stay clear.
  chip::reg_poke(DAC0_CNTL, 0x7u << 11);
  Disp_SetDacPower(0, 2, 0);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), 0xFu << 10) << "all down, but no master power-down without 0x603C bit 3";
  chip::reg_poke(DAC0_CNTL, 0x5);
  Disp_SetDacPower(0, 3, 0);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), 0x5u) << "another display writes nothing";
  // On another chip the first channel of display 1 is its own.
  set_device(0x14886);
  // Here display 1's power-down sets bits 11 to 13 and leaves bit 10, display 2's channel, alone.
  chip::reg_poke(DAC0_CNTL, 0);
  Disp_SetDacPower(0, 1, 0);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), 0x7u << 11);
}

TEST_F(DispOutput, DacBankPower) {
  chip::reg_poke(DAC0_CNTL, 1u << 9);
  Disp_SetDacBankPower(0, 1, 1);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), 1u << 13) << "bit 13 stays down on the M433";
  Disp_SetDacBankPower(0, 1, 0);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), 0xFu << 10);
  // Bit 10 is preset to show that powering up bank 2 does not clear it: the last bank 2 value
  // still holds bit 10 beside bit 13. Unlike bank 1 above, bank 2's power-down also sets the
  // master bit 9.
  chip::reg_poke(DAC1_CNTL, 1u << 10);
  Disp_SetDacBankPower(0, 2, 0);
  EXPECT_EQ(chip::reg_peek(DAC1_CNTL), 1u << 9 | 1u << 10 | 7u << 11);
  Disp_SetDacBankPower(0, 2, 1);
  EXPECT_EQ(chip::reg_peek(DAC1_CNTL), 1u << 10 | 1u << 13);
  chip::reg_poke(DAC1_CNTL, 0);
  Disp_SetDacBankPower(0, 3, 0);
  EXPECT_EQ(chip::reg_peek(DAC1_CNTL), 0u);
}

TEST_F(DispOutput, FilterLevels) {
  i2_->state->mode_index = HWL_VIDEO_FMT_NTSC_M;
  // The rows probe the edges of the level bands: 20 still gives 4 and 0, 21 already gives 5 and 7.
  // From band to band the high field (bits 12 up) rises by one and the low field (bits 8 up) falls
  // by one, both modulo 8, so the last band is 0 and 4.
  struct Case {
    uint32_t level, high, low;
  } cases[] = {{0, 4, 0}, {20, 4, 0}, {21, 5, 7}, {40, 5, 7}, {60, 6, 6}, {61, 7, 5}, {81, 0, 4}, {100, 0, 4}};
  for (const Case& c : cases) {
    chip::reg_poke(kSd1Filter, 0xFFFF00FFu);
    EXPECT_EQ(Disp_SetFilterLevel(i2_, c.level), 0);
    EXPECT_EQ(chip::reg_peek(kSd1Filter), 0xFFFF00FFu | c.high << 12 | c.low << 8) << c.level;
    // The state keeps the level as requested, not its band, so 20 and 0 stay distinct although
    // they program the same register value.
    EXPECT_EQ(i2_->state->picture.filter_level, c.level);
  }
  EXPECT_EQ(Disp_SetFilterLevel(i2_, 101), HWL_ERROR_OUT_OF_RANGE);
  // A 720-wide HD mode has the filter, a 1280-wide one does not.
  i1_->state->mode_index = HWL_VIDEO_FMT_HD_480P;
  EXPECT_EQ(Disp_SetFilterLevel(i1_, 50), 0);
  // Display 1 goes to SD0's filter register; level 50 lies in the same band as 60, hence 6 and 6.
  EXPECT_EQ((chip::reg_peek(kSd0Filter) >> 8) & 0xFF, 6u << 4 | 6u);
  i1_->state->mode_index = HWL_VIDEO_FMT_HD_720P;
  EXPECT_EQ(Disp_SetFilterLevel(i1_, 50), HWL_DISP_ERROR_NOT_IN_MODE);
  i1_->state->mode_index = 0;
  EXPECT_EQ(Disp_SetFilterLevel(i1_, 50), HWL_DISP_ERROR_NOT_IN_MODE);
}

TEST_F(DispOutput, OutputBlankingHandlesTheDacOwnersThirdBit) {
  // Each display has two bits of its own, 8-9 or 16-17, and a third that depends on not_owner: its
  // own bit 10 or 18 when 0, the other display's when 1. The cases are not symmetric: with
  // not_owner 0, blanking leaves the third bit alone but enabling clears it. Starting from 0 or
  // all ones reveals any other bit that is touched.
  struct Case {
    uint32_t display, enable, not_owner, before, after;
  } cases[] = {
      {1, 0, 0, 0, 3u << 8},               // own two bits only
      {1, 0, 1, 0, 3u << 8 | 1u << 18},    // and the other display's DAC bit
      {1, 1, 0, 0xFFFFFFFFu, ~(7u << 8)},  // enable clears 8, 9, 10
      {1, 1, 1, 0xFFFFFFFFu, ~(3u << 8 | 1u << 18)},
      {2, 0, 0, 0, 3u << 16},
      {2, 0, 1, 0, 3u << 16 | 1u << 10},
      {2, 1, 0, 0xFFFFFFFFu, ~(7u << 16)},
      {2, 1, 1, 0xFFFFFFFFu, ~(3u << 16 | 1u << 10)},
  };
  for (const Case& c : cases) {
    chip::reg_poke(CRTC_EXT_CNTL, c.before);
    Disp_SetOutputBlanking(0, c.display, c.enable, c.not_owner);
    EXPECT_EQ(chip::reg_peek(CRTC_EXT_CNTL), c.after) << c.display << c.enable << c.not_owner;
  }
}

TEST_F(DispOutput, BlankOutputStopsTheDisplaysCrtcOnly) {
  // Bit 16 runs display 1's CRTC and bit 20 display 2's, in one shared register. Bit 0 stands for
  // the unrelated bits that both calls must keep.
  chip::reg_poke(CRTC_GEN_CNTL, 1u << 16 | 1u << 20 | 1u);
  EXPECT_EQ(Disp_BlankOutput(i2_), 0);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL), 1u << 16 | 1u);
  EXPECT_EQ(Disp_BlankOutput(i1_), 0);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL), 1u);
}

// ---- The live timing -------------------------------------------------------------------------

TEST_F(DispOutput, TheLiveTimingReadsBackAsATimingRecord) {
  // The CRTC is programmed before the read because totals, window and sync come from the
  // registers, while the mode index, output format, limit and encoder scale come from the state
  // set below.
  const DispTiming t = derived(0x0200, 5);
  Disp_ProgramCrtc0(0, &t);
  chip::reg_poke(kDigitalOutputControl, 0xFFFFFFFFu);
  DispState* st = i1_->state;
  st->mode_index = HWL_VIDEO_FMT_HD_720P;
  st->output_format = 8;
  st->crtc_limit = 500;
  st->wave_gen_request = 1;
  st->encoder_scale = 1.0f;
  DispCrtcInfo info;
  ASSERT_EQ(Disp_ReadTiming(i1_, &info), 0);
  // This is 157, so a programmed start of 521 reads back as 678 and an end of 3079 as 3236. Both
  // ends move alike and the width is unchanged.
  const int32_t e = 257 - 100;  // the resync delay's offset
  EXPECT_EQ(info.h_total, 3299u);
  EXPECT_EQ(info.v_total, 749u);
  EXPECT_EQ(info.interlaced, 0u);
  EXPECT_EQ(info.h_active_start, static_cast<uint32_t>(521 + e));
  EXPECT_EQ(info.h_active_end, static_cast<uint32_t>(3079 + e));
  EXPECT_EQ(info.v_active_start, 25u);
  EXPECT_EQ(info.v_active_end, 744u);
  EXPECT_EQ(info.h_sync_width, 82u);
  EXPECT_EQ(info.v_sync_width, 5u);
  // The scale is fixed point with 17 fraction bits, so 1.0 becomes 131072, the same number as
  // scale_one (0x20000).
  EXPECT_EQ(info.encoder_scale_fixed, 131072);
  EXPECT_EQ(info.scale_one, 0x20000u);
  EXPECT_EQ(info.scan_class, 0u);
  EXPECT_EQ(info.mode_index, 46u);
  EXPECT_EQ(info.pixel_clock, VyrCore_GetPClk(0, 1, 0));
  EXPECT_NE(info.pixel_clock, 0u);
  EXPECT_EQ(info.dto_denominator, 2u);
  // The increment is a fraction of 2^31: 0x2AAAAAAB is one third of it, rounded up, which is why
  // dto_rate below is the pixel clock over 3.
  EXPECT_EQ(info.dto_increment, 0x2AAAAAABu);
  EXPECT_EQ(info.dto_rate, static_cast<uint32_t>(info.pixel_clock / 3.0 + 0.5)) << "preset 5 divides by three";
  EXPECT_EQ(info.xclk, VyrCore_GetXClk());
  EXPECT_EQ(info.output_format, 8u);
  // The control register was poked with all ones, so this value is the mask of what the field
  // keeps: bits 15 and 20 to 30. Bits 6 and 7 and the pattern are reported in fields of their own.
  EXPECT_EQ(info.digital_output, 0x7FF08000u);
  EXPECT_EQ(info.digital_output_bit6 + info.digital_output_bit7, 2u);
  EXPECT_EQ(info.digital_output_pattern, 0xFu);
  EXPECT_EQ(info.wave_gen_request, 1u);
  EXPECT_EQ(info.crtc_limit, 500u);

  // With pixel doubling, position 10 and size 0 move the start by 20 + e.
  st->pixel_doubling = 1;
  st->geometry[0] = 10;
  st->geometry[1] = -3;
  st->geometry[3] = 2;
  ASSERT_EQ(Disp_ReadTiming(i1_, &info), 0);
  EXPECT_EQ(info.h_active_start, static_cast<uint32_t>(521 + 20 + e));
  EXPECT_EQ(info.h_active_end, static_cast<uint32_t>(3079 + 20 + e));
  // The vertical position is not doubled. The size widens the window at both ends: the start is 25
  // - 3 - 2 = 20 and the end 744 - 3 + 2 = 743.
  EXPECT_EQ(info.v_active_start, 25u - 5);
  EXPECT_EQ(info.v_active_end, 744u - 1);
  EXPECT_EQ(info.pixel_doubling, 1u);

  // Scan classes by mode kind.
  struct Scan {
    uint32_t mode, scan_class;
  } scans[] = {{54, 2}, {58, 1}, {70, 1}, {38, 0}, {13, 0}};
  // Just the mode index changes between reads while the registers keep the same timing, so the
  // class follows the mode and not the programmed totals.
  for (const Scan& s : scans) {
    st->mode_index = s.mode;
    ASSERT_EQ(Disp_ReadTiming(i1_, &info), 0);
    EXPECT_EQ(info.scan_class, s.scan_class) << s.mode;
  }
  // Chips without the M433's HD encoder timing report their HD modes' classes.
  st->device_word = 0x14886;
  // Mode 38 was class 0 above and is 2 here with nothing but the device word changed; mode 46 is 0
  // on both.
  for (const Scan& s : {Scan{38, 2}, Scan{41, 5}, Scan{43, 1}, Scan{44, 22}, Scan{46, 0}}) {
    st->mode_index = s.mode;
    ASSERT_EQ(Disp_ReadTiming(i1_, &info), 0);
    EXPECT_EQ(info.scan_class, s.scan_class) << s.mode;
  }
}

TEST_F(DispOutput, Display2ReadsCrtc1AndItsOwnPll) {
  const DispTiming t = derived(0x0089, 4);
  Disp_ProgramCrtc1(0, &t);
  DispCrtcInfo info;
  ASSERT_EQ(Disp_ReadTiming(i2_, &info), 0);
  EXPECT_EQ(info.h_total, t.CrtcHTotal);
  EXPECT_EQ(info.interlaced, 1u);
  EXPECT_EQ(info.pixel_clock, VyrCore_GetPllFreq(0, 2));
  // 0x1745D174 is two elevenths of 2^31, so this preset divides the PLL clock by 5.5.
  EXPECT_EQ(info.dto_increment, 0x1745D174u);
  i2_->state->display = 3;
  EXPECT_EQ(Disp_ReadTiming(i2_, &info), HWL_ERROR_INVALID_NAME);
  // The real number is put back so that whatever runs after the test body finds the display it was
  // opened as.
  i2_->state->display = 2;
}

// ---- Status -----------------------------------------------------------------------------------

TEST_F(DispOutput, RefreshFromThePllTheDtoAndTheTotals) {
  // The increment over 2^31 scales the PLL, and the totals are stored less one: 297 MHz / 3 = 99
  // MHz, over 2200 x 1125 = 2475000 gives 40. An increment of 0x80000000 is a ratio of 1, so 148.5
  // MHz gives 60.
  EXPECT_EQ(Disp_RefreshRate(297000000, 2, 0x2AAAAAAB, 0x2AAAAAAA, 2199, 1124, false), 40.0f);
  EXPECT_EQ(Disp_RefreshRate(297000000, 2, 0x2AAAAAAB, 0x2AAAAAAA, 2199, 1124, true), 80.0f);
  EXPECT_EQ(Disp_RefreshRate(148500000, 0, 0x80000000u, 0x80000000u, 2199, 1124, false), 60.0f)
      << "preset 0 passes the clock through";
}

TEST_F(DispOutput, StatusReportsTheRefreshOfTheRunningTiming) {
  const DispTiming t = derived(0x0280, 5);  // totals 2199 and 1124
  Disp_ProgramCrtc0(0, &t);
  const uint32_t pll = VyrCore_GetPllFreq(0, 1);
  // With a PLL of 0 the expected and reported refresh would both be 0 and the comparisons below
  // would prove nothing.
  ASSERT_NE(pll, 0u);
  i1_->state->mode_index = 46;  // progressive HD
  DispStatus s;
  ASSERT_EQ(HwlDisp_GetStatus(h1_, &s), 0);
  EXPECT_EQ(s.progressive, 1u);
  EXPECT_FLOAT_EQ(s.refresh, static_cast<float>(pll / 3.0 / (2200.0 * 1125.0)));
  EXPECT_EQ(s.aspect_ratio, 2u);
  EXPECT_EQ(s.flags, 0x388u);
  i1_->state->mode_index = 49;  // interlaced HD
  ASSERT_EQ(HwlDisp_GetStatus(h1_, &s), 0);
  EXPECT_EQ(s.progressive, 0u);
  // An interlaced mode reports fields, not frames, so the same registers give twice the rate once
  // the mode index changes.
  EXPECT_FLOAT_EQ(s.refresh, static_cast<float>(2 * pll / 3.0 / (2200.0 * 1125.0)));
  i1_->state->mode_index = 38;  // 720 wide: no flag 8
  ASSERT_EQ(HwlDisp_GetStatus(h1_, &s), 0);
  // 0x288 is 0x388 without bit 8 (0x100).
  EXPECT_EQ(s.flags, 0x288u);
  for (uint32_t w : s.reserved) EXPECT_EQ(w, 0u);
  // Display 2 never reports flag 6.
  i2_->state->mode_index = 58;
  ASSERT_EQ(HwlDisp_GetStatus(h2_, &s), 0);
  EXPECT_EQ(s.flags, 0x30u);
  EXPECT_EQ(HwlDisp_GetStatus(h2_, nullptr), HWL_ERROR_NULL_POINTER);
  i2_->state->display = 0xF;
  EXPECT_EQ(Disp_GetStatus(i2_, &s), HWL_ERROR_INVALID_NAME);
  i2_->state->display = 2;
}

TEST_F(DispOutput, CapabilityWordsFollowTheCapabilityRegister) {
  uint32_t w[8];
  // Bit 10 alone grants word 0 and bit 5 alone grants word 5. Bit 5 together with bit 8 or bit 10
  // grants neither, so the bits have to be tested in combination and not one by one.
  struct Case {
    uint32_t reg, word0, word5;
  } cases[] = {{1u << 10, 0x80003B, 0},
               {1u << 5, 0, 0x860037},
               {1u << 5 | 1u << 8, 0, 0},
               {0, 0, 0},
               {1u << 10 | 1u << 5, 0, 0}};
  for (const Case& c : cases) {
    chip::display::set_status(kCapabilityStatus, c.reg);
    ASSERT_EQ(HwlDisp_GetCrtcSettings(h1_, w), 0);
    EXPECT_EQ(w[0], c.word0) << std::hex << c.reg;
    EXPECT_EQ(w[5], c.word5) << std::hex << c.reg;
    EXPECT_EQ(w[1], 0x860026u);
    EXPECT_EQ(w[7], 1u);
  }
  // The register still holds the last case, bits 10 and 5, for which display 1's word 0 is 0;
  // display 2 reports its value regardless.
  ASSERT_EQ(HwlDisp_GetCrtcSettings(h2_, w), 0);
  EXPECT_EQ(w[0], 0x80003Bu) << "display 2's row is fixed";
  EXPECT_EQ(w[1], 0x60006u);
  EXPECT_EQ(w[5], 0u);
  EXPECT_EQ(HwlDisp_GetCrtcSettings(h2_, nullptr), HWL_ERROR_NULL_POINTER);
}

TEST_F(DispOutput, ScanPositionFromTheGeneratorOfTheMode) {
  // The high bits are filled with ones on purpose: word0 keeps the low 12 bits (0xFABC gives
  // 0xABC) and the line the low 10 of the second register, so the 0xFC00 must drop out and leave
  // 263.
  chip::display::set_status(kSd1PositionA, 0xFABC);
  chip::display::set_status(kSd1PositionB, 0x5 << 16 | 0xFC00 | 263);
  chip::display::set_status(kCrtc1Position, 700u << 21 | 0x12345);
  DispScanPosition p;
  i2_->state->mode_index = HWL_VIDEO_FMT_NTSC_M;
  ASSERT_EQ(HwlDisp_GetRegisterStatus(h2_, &p), 0);
  EXPECT_EQ(p.word0, 0xABCu);
  EXPECT_EQ(p.line, 263u);
  EXPECT_EQ(p.word2, 5u);
  // An HD mode is read from the CRTC's position register instead of the encoder's: the line is in
  // bits 21 to 31, word2 in the 21 bits below, and word0 has no source and is 0.
  i2_->state->mode_index = HWL_VIDEO_FMT_HD_720P;
  ASSERT_EQ(HwlDisp_GetRegisterStatus(h2_, &p), 0);
  EXPECT_EQ(p.word0, 0u);
  EXPECT_EQ(p.line, 700u);
  EXPECT_EQ(p.word2, 0x12345u);
  // All ones show the full field widths, 11 bits of line and 21 bits of word2, and that display 1
  // reads its own register.
  chip::display::set_status(kCrtc0Position, 0xFFFFFFFFu);
  ASSERT_EQ(HwlDisp_GetRegisterStatus(h1_, &p), 0);
  EXPECT_EQ(p.line, 0x7FFu);
  EXPECT_EQ(p.word2, 0x1FFFFFu);
  EXPECT_EQ(HwlDisp_GetRegisterStatus(h1_, nullptr), HWL_ERROR_NULL_POINTER);
}

}  // namespace
