// Display modes end to end on the M433 model: each kind of mode through
// the API into its routine's registers, the pixel-PLL request and the
// timing record the kernel receives; the refusals; the fence against
// connected overlays and what is re-applied after a change; a change that
// fails after the fence programs the running mode again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

namespace {

using namespace dispreg;
using disptest::DisplayBoard;

constexpr uint32_t kStraps = 0xAC8;        // the board straps of the descriptors 0x11......
constexpr uint32_t kPanelStrap = 1u << 0;  // 0x11000101: the panel output
constexpr uint32_t kPortStrap = 1u << 3;   // 0x11030101: the 656 port
constexpr uint32_t kWindowMask = 0x3FFF | 0x7FFu << 16;

uint32_t h_of(uint32_t reg) { return chip::reg_peek(reg) & 0x3FFF; }
uint32_t v_of(uint32_t reg) { return (chip::reg_peek(reg) >> 16) & 0x7FF; }

std::vector<disptest::Message> of_opcode(uint32_t opcode) {
  std::vector<disptest::Message> out;
  for (const auto& m : disptest::messages()) {
    if (m.opcode() == opcode) out.push_back(m);
  }
  return out;
}

// The journal's entries of one step, oldest first.
std::vector<steps::Entry> calls(const char* name) {
  std::vector<steps::Entry> all(512);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<steps::Entry> out;
  for (const auto& e : all) {
    if (std::strcmp(e.name, name) == 0) out.push_back(e);
  }
  return out;
}

uint32_t post_divider(uint32_t selector) {
  uint32_t v = 0;
  EXPECT_EQ(VyrCore_PllGetPostDivider(0, selector, &v), 0);
  return v;
}

class DispMode : public DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    forget_timestamp_timer();
    use_display(1);
    clear();
  }
  void open_second() {
    use_display(2);
    clear();
  }
  static void clear() {
    disptest::clear_messages();
    disptest::clear_pll_requests();
    steps::clear();
  }
  // Every set-PLL request since the last clear asked for this frequency.
  static ::testing::AssertionResult all_plls_at(uint32_t hz) {
    const auto q = disptest::pll_requests();
    if (q.empty()) return ::testing::AssertionFailure() << "no PLL request";
    for (const auto& r : q) {
      if (r.B(8) != hz) return ::testing::AssertionFailure() << "a request for " << r.B(8) << " Hz";
    }
    return ::testing::AssertionSuccess();
  }
  uint32_t mode_of(HWL_HANDLE h) {
    uint32_t mode = 0xFFFF;
    EXPECT_EQ(HwlDisp_GetMode(h, &mode), 0);
    return mode;
  }
};

// ---- One mode of each kind ---------------------------------------------------------------------

TEST_F(DispMode, Mode133IsCea861Vic16OnThePanelOutput) {
  chip::reg_poke(kStraps, kPanelStrap);
  const int32_t offsets[4] = {5, 3, -2, 1};
  std::memcpy(st1_->geometry, offsets, sizeof offsets);
  ASSERT_EQ(HwlDisp_SetMode(h1_, 133), 0) << console_.text();

  // 1920 x 1080 at 60 Hz, 148.5 MHz: the PLL runs at twice the pixel clock.
  EXPECT_TRUE(all_plls_at(297000000));
  EXPECT_EQ(disptest::pll_requests()[0].B(4), 1u) << "display 1's PLL";
  // CEA-861 VIC 16 from the start of sync: 2200 x 1125 totals, syncs of 44
  // pixels and 5 lines, back porches of 148 pixels and 36 lines.
  constexpr uint32_t kHSync = 44, kHBack = 148, kVSync = 5, kVBack = 36;
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & kWindowMask, (2200u - 1) | (1125u - 1) << 16);
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_START) & kWindowMask, (kHSync + kHBack) | (kVSync + kVBack) << 16);
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_END) & kWindowMask,
            (kHSync + kHBack + 1920 - 1) | (kVSync + kVBack + 1080 - 1) << 16);
  EXPECT_EQ((chip::reg_peek(CRTC_H_SYNC_STRT_WID) >> 16) & 0x7FF, kHSync);
  EXPECT_EQ((chip::reg_peek(CRTC_V_SYNC_STRT_WID) >> 16) & 0x3F, kVSync);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & 1u << 16, 1u << 16) << "CRTC0 runs";
  EXPECT_EQ(st1_->output_format, 2u) << "the panel output's default format";

  // The kernel received the timing as it reads back.
  const auto records = of_opcode(DISP_HKI_SEND_CRTC_INFO);
  ASSERT_FALSE(records.empty());
  ASSERT_EQ(records.back().count, 31u);
  DispCrtcInfo now;
  ASSERT_EQ(Disp_ReadTiming(i1_, &now), 0);
  EXPECT_EQ(std::memcmp(records.back().payload, &now, sizeof now), 0);
  EXPECT_EQ(now.mode_index, 133u);
  EXPECT_EQ(now.h_total, 2199u);
  EXPECT_EQ(now.interlaced, 0u);

  EXPECT_EQ(mode_of(h1_), 133u);
  const int32_t none[4] = {0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(st1_->geometry, none, sizeof none), 0) << "the geometry offsets are cleared";
}

TEST_F(DispMode, Ntsc525OnTheSecondDisplayRunsEncoder1AndCrtc1) {
  open_second();
  ASSERT_EQ(HwlDisp_SetMode(h2_, HWL_VIDEO_FMT_NTSC_M), 0) << console_.text();
  EXPECT_TRUE(all_plls_at(2 * 148500000u));
  EXPECT_EQ(disptest::pll_requests()[0].B(4), 2u) << "display 2's PLL";
  // 2730 encoder clocks a line (227.5 subcarrier cycles at 12 clocks), 525
  // lines, in SD1 and in CRTC1.
  EXPECT_EQ(h_of(0x1C04), 2729u);
  EXPECT_EQ(h_of(CRTC1_TOTAL), 2729u);
  EXPECT_EQ(v_of(CRTC1_TOTAL), 524u);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & (1u << 16 | 1u << 20), 1u << 20);
  EXPECT_EQ(st2_->output_format, 48u);
  EXPECT_FLOAT_EQ(st2_->encoder_scale, (2658 - 403 + 1) / 720.0f) << "the active clocks over 720 pixels";
  // The encoder's fixed set after a 525-line mode.
  EXPECT_EQ(chip::reg_peek(SD1_MAIN_CNTL), 0x200002u);
  EXPECT_EQ(chip::reg_peek(DAC_MUX_OUT_CNTL), 0x9016DB6Du);
  EXPECT_EQ(chip::reg_peek(CRTC1_RESYNC_DELAY_CNTL), 58u);
  EXPECT_EQ(chip::reg_peek(CRTC1_BACKEND_INIT_CNTL), 571017830u);
  for (uint32_t reg : {DAC_BLANK_LEVEL, DAC_POS_SYNC_LEVEL, DAC_NEG_SYNC_LEVEL, DAC_SKEW_CLKS, DAC_INCR})
    EXPECT_EQ(chip::reg_peek(reg), 0u) << std::hex << reg;
  EXPECT_EQ(mode_of(h2_), HWL_VIDEO_FMT_NTSC_M);
}

TEST_F(DispMode, Ntsc525OnTheFirstDisplayRunsEncoder1AndBothCrtcs) {
  chip::reg_poke(SD0_MAIN_CNTL + 4, 0x5A5);  // SD0's line length, which encoder 0 would write
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_NTSC_M), 0) << console_.text();
  EXPECT_EQ(h_of(0x1C04), 2729u) << "TV encoder 1";
  EXPECT_EQ(chip::reg_peek(0x1404), 0x5A5u) << "not TV encoder 0";
  EXPECT_EQ(h_of(CRTC_TOTAL), 2729u);
  EXPECT_EQ(h_of(CRTC1_TOTAL), 2729u);
  EXPECT_EQ(chip::reg_peek(CRTC0_BACKEND_INIT_CNTL), 0xA209000Au);
  EXPECT_EQ(chip::reg_peek(CRTC1_BACKEND_INIT_CNTL), 571017830u);
  EXPECT_EQ(chip::reg_peek(DTO1_VCLK_DENOMIN), 0x81000000u);
  EXPECT_EQ(chip::reg_peek(DTO1_VCLK_INC), 0x80000000u);
  EXPECT_EQ(chip::reg_peek(DTO1_VCLK_INC_CORR), 0x80000000u);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & (1u << 16 | 1u << 20), 1u << 16 | 1u << 20) << "both CRTCs run";
  EXPECT_EQ(chip::reg_peek(D0_BACKEND_DATA_CNTL) & (1u << 24 | 3u << 10), 1u << 24) << "the back-end mode";
  EXPECT_EQ(st1_->output_format, 48u);
}

TEST_F(DispMode, Pal625OnTheSecondDisplay) {
  open_second();
  chip::reg_poke(DAC1_CNTL, 3);
  ASSERT_EQ(HwlDisp_SetMode(h2_, 58), 0) << console_.text();
  // 3405 encoder clocks a line (283.75 subcarrier cycles), 625 lines.
  EXPECT_EQ(h_of(0x1C04), 3404u);
  EXPECT_EQ(h_of(CRTC1_TOTAL), 3404u);
  EXPECT_EQ(v_of(CRTC1_TOTAL), 624u);
  EXPECT_EQ(chip::reg_peek(DAC1_CNTL) & 3, 0u) << "full scale 1400 mV";
  EXPECT_EQ(chip::reg_peek(SD1_MAIN_CNTL) & 1, 0u);
  EXPECT_NE(chip::reg_peek(DAC_MUX_OUT_CNTL), 0x9016DB6Du) << "no 525-line encoder set";
  EXPECT_EQ(st2_->output_format, 16u);
}

TEST_F(DispMode, Hd720pOnTheComponentOutput) {
  chip::reg_poke(FP2_GEN_CNTL, 0xFFFFFFFFu);
  chip::reg_poke(DAC_MUX_OUT_CNTL, 1u << 29);
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P), 0) << console_.text();
  EXPECT_TRUE(all_plls_at(2 * 148351600u)) << "59.94 Hz";
  // Timing 0x200: SMPTE 296M's 1650 x 750 at twice the pixel clock.
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & kWindowMask, (2 * 1650u - 1) | 749u << 16);
  EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL), 0u);
  EXPECT_EQ(chip::reg_peek(DAC_SKEW_CLKS) & 0xFF, 7u);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL) & (3u | 1u << 25), 1u | 1u << 25) << "1320 mV, bit 25";
  EXPECT_EQ(chip::reg_peek(DAC_MUX_OUT_CNTL) & 1u << 29, 0u);
  EXPECT_EQ(st1_->output_format, 8u);
  EXPECT_FLOAT_EQ(st1_->encoder_scale, 2.0f);
}

TEST_F(DispMode, Ps2640x480) {
  ASSERT_EQ(HwlDisp_SetMode(h1_, 1), 0) << console_.text();
  EXPECT_TRUE(all_plls_at(2 * 148500000u));
  // Timing 0x8000, VESA 640 x 480: 800 pixels a line at 148.5 MHz over
  // 25.175 MHz CRTC clocks, 525 lines.
  const float ratio = 148.5f / 25.175f;
  EXPECT_NEAR((h_of(CRTC_TOTAL) + 1) / ratio, 800.0, 0.5);
  EXPECT_EQ(v_of(CRTC_TOTAL), 524u);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL) & 3, 2u) << "700 mV";
  EXPECT_EQ(chip::reg_peek(DAC_SKEW_CLKS) & 0xFF, 5u);
  EXPECT_EQ(st1_->output_format, 1u);
}

TEST_F(DispMode, Port656At480p) {
  chip::reg_poke(kStraps, kPortStrap);
  ASSERT_EQ(HwlDisp_SetMode(h1_, 32), 0) << console_.text();
  EXPECT_TRUE(all_plls_at(2 * 162000000u));
  EXPECT_EQ(post_divider(40), post_divider(0) / 2) << "half of display 1's post divider";
  // Timing 0x120C8: 858 x 525 clocked twice (the double-clock mode).
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & kWindowMask, 1715u | 524u << 16);
  EXPECT_EQ(st1_->pixel_doubling, 1u);
  EXPECT_FLOAT_EQ(st1_->encoder_scale, 2.0f);
  // The port: pattern 1008, control 6, on, CRTC0, the bits 5 and 9-11.
  const uint32_t port = chip::reg_peek(kDigitalOutputControl);
  EXPECT_EQ((port >> 20) & 0x7FF, 1008u);
  EXPECT_EQ((port >> 16) & 0xF, 6u);
  EXPECT_EQ(port & (1u << 1 | 1u << 4 | 1u << 5 | 1u << 6 | 1u << 7 | 1u << 8 | 7u << 9), 1u << 1 | 1u << 5 | 1u << 9);
  EXPECT_EQ((chip::reg_peek(kDigitalOutputOptions) >> 12) & 7, 7u) << "the delay word";
  EXPECT_EQ(chip::reg_peek(CRTC0_RESYNC_DELAY_CNTL) & 0x3FFF, 100u);
  EXPECT_EQ(st1_->output_format, 4u);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & 1u << 16, 1u << 16);
}

TEST_F(DispMode, ThePortWithPixelDoublingKeepsItsClocks) {
  chip::reg_poke(kStraps, kPortStrap);
  DispModeRequest keep = {};
  keep.timing_656[1] = keep.timing_656[2] = 2;
  constexpr uint32_t kDoubledBits = 1u << 5 | 7u << 9;
  // The overlay's call: pixel doubling on, clocks left alone. The modes
  // whose port runs at twice the pixel rate keep bits 5 and 9-11 and
  // report four times the pixels; the others drop them and report two.
  const struct {
    uint32_t mode;
    uint32_t bits;
    float scale;
  } cases[] = {{24, 1u << 5 | 1u << 9, 4.0f}, {32, 0, 2.0f}};
  for (const auto& c : cases) {
    ASSERT_EQ(HwlDisp_SetMode(h1_, c.mode), 0) << console_.text();
    clear();
    ASSERT_EQ(Disp_SetMode656(i1_, c.mode, 1, 0, &keep), 0) << c.mode;
    EXPECT_TRUE(disptest::pll_requests().empty()) << c.mode;
    EXPECT_EQ(st1_->pixel_doubling, 0u) << c.mode;
    EXPECT_FLOAT_EQ(st1_->encoder_scale, c.scale) << c.mode;
    EXPECT_EQ(chip::reg_peek(kDigitalOutputControl) & kDoubledBits, c.bits) << c.mode;
  }
}

TEST_F(DispMode, TheSecond525LineEntryRunsAt200MHz) {
  chip::reg_poke(SD1_MAIN_CNTL + 4, 0x5A5);  // SD1's line length, which encoder 1 would write
  ASSERT_EQ(HwlDisp_SetMode(h1_, 144), 0) << console_.text();
  EXPECT_TRUE(all_plls_at(2 * 200000000u));
  // Unlike mode 54, TV encoder 0 on CRTC0 alone.
  EXPECT_EQ(h_of(0x1404), 2729u);
  EXPECT_EQ(chip::reg_peek(0x1C04), 0x5A5u);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & (1u << 16 | 1u << 20), 1u << 16);
  EXPECT_EQ(st1_->output_format, 48u);
}

TEST_F(DispMode, CallerTimedPanelModeThroughSetModeEx1) {
  chip::reg_poke(kStraps, kPanelStrap);
  // 1366 x 768 at 72 MHz: active 100-1465 of 1560, sync 32 (negative);
  // lines 10-777 of 790, sync 5.
  DispModeRequest r = {};
  const uint32_t dvi[12] = {100, 1465, 1559, 32, 1, 10, 777, 789, 5, 0, 0, 72000000};
  std::memcpy(r.timing_dvi, dvi, sizeof dvi);
  const uint32_t p = post_divider(0);
  ASSERT_EQ(HwlDisp_SetModeEx1(h1_, HWL_VIDEO_FMT_DVI_XXXXxXXXXP, &r, 0), 0) << console_.text();
  EXPECT_EQ(disptest::pll_requests()[0].B(8), 144000000u);
  // The panel clocks twice the caller's pixels.
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & kWindowMask, 3119u | 789u << 16);
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_START) & kWindowMask, 200u | 10u << 16);
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_END) & kWindowMask, 2930u | 777u << 16);
  EXPECT_EQ(chip::reg_peek(CRTC_H_SYNC_STRT_WID) >> 16, 64u | 1u << 12);
  EXPECT_EQ((chip::reg_peek(CRTC_V_SYNC_STRT_WID) >> 16) & 0x3F, 5u);
  // The output clocks are half the pixel clock: F x P / B2 and F x P / 2B1.
  EXPECT_EQ(post_divider(39), 2 * p);
  EXPECT_EQ(post_divider(38), p);
  EXPECT_EQ(chip::reg_peek(kFp2Position) & kWindowMask, 2930u | 777u << 16);
  EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL) & 1u << 2, 1u << 2);
  EXPECT_FLOAT_EQ(st1_->encoder_scale, 2.0f);
  EXPECT_EQ(mode_of(h1_), HWL_VIDEO_FMT_DVI_XXXXxXXXXP);

  // Mended: a pixel clock below 2 Hz leaves no output clock to divide by.
  clear();
  r.timing_dvi[11] = 1;
  EXPECT_EQ(HwlDisp_SetModeEx1(h1_, HWL_VIDEO_FMT_DVI_XXXXxXXXXP, &r, 0), HWL_DISP_ERROR_NOT_IN_MODE);
  EXPECT_TRUE(disptest::pll_requests().empty()) << "refused before the clock";
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & kWindowMask, 3119u | 789u << 16);
  EXPECT_EQ(HwlDisp_SetModeEx1(h1_, HWL_VIDEO_FMT_DVI_XXXXxXXXXP, nullptr, 0), HWL_ERROR_BAD_PARAMETER);
}

// ---- Refusals ------------------------------------------------------------------------------------

TEST_F(DispMode, RefusedModesKeepTheOldMode) {
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P), 0);
  clear();
  EXPECT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_DVI_XXXXxXXXXP), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(disptest::pll_requests().empty());
  EXPECT_TRUE(disptest::messages().empty()) << "nothing done";
  const struct {
    uint32_t mode;
    int result;
  } refused[] = {
      {0x12345678, HWL_DISP_ERROR_NOT_IN_MODE},  // a mode word no entry has: index 0
      {0, HWL_DISP_ERROR_NOT_IN_MODE},           // the unknown mode
      {18, HWL_DISP_ERROR_NOT_IN_MODE},          // a panel mode without a clock row
      {55, HWL_ERROR_NOT_IN_THIS_MODE},          // a 525-line standard the encoder has no image for
  };
  for (const auto& c : refused) {
    EXPECT_EQ(HwlDisp_SetMode(h1_, c.mode), c.result) << c.mode;
    EXPECT_EQ(mode_of(h1_), HWL_VIDEO_FMT_HD_720P) << c.mode;
  }
  // A mode word from the table is found: 1920 x 1080 at 60 Hz on the panel.
  chip::reg_poke(kStraps, kPanelStrap);
  ASSERT_EQ(HwlDisp_SetMode(h1_, DispModeTable[133]), 0);
  EXPECT_EQ(mode_of(h1_), 133u);
  EXPECT_EQ(HwlDisp_GetMode(h1_, nullptr), HWL_ERROR_NULL_POINTER);
  for (HWL_HANDLE bad : {static_cast<HWL_HANDLE>(nullptr), reinterpret_cast<HWL_HANDLE>(-1)}) {
    uint32_t m;
    EXPECT_EQ(HwlDisp_SetMode(bad, 46), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(HwlDisp_SetModeEx1(bad, 46, nullptr, 0), HWL_ERROR_INVALID_HANDLE);
    EXPECT_EQ(HwlDisp_GetMode(bad, &m), HWL_ERROR_INVALID_HANDLE);
  }
}

TEST_F(DispMode, TheSecondDisplayCannotTakeThe656PortFromTheFirst) {
  open_second();
  chip::reg_poke(kStraps, kPortStrap);
  ASSERT_EQ(HwlDisp_SetMode(h1_, 32), 0) << console_.text();
  ASSERT_EQ(HwlDisp_SetMode(h2_, 58), 0);
  clear();
  EXPECT_EQ(HwlDisp_SetMode(h2_, 29), HWL_DISP_ERROR_SHARED_OUTPUT);
  EXPECT_EQ(mode_of(h2_), 58u);
  EXPECT_TRUE(disptest::pll_requests().empty());
  // Panel modes are display 1's only.
  EXPECT_EQ(HwlDisp_SetMode(h2_, 133), HWL_DISP_ERROR_NOT_IN_MODE);
}

TEST_F(DispMode, WaveGeneratorRequests) {
  open_second();
  st1_->device_word = st2_->device_word = 0x114865;
  DispModeRequest r = {};
  r.wave_gen_request = 1;
  EXPECT_EQ(HwlDisp_SetModeEx1(h2_, 58, &r, 0), HWL_DISP_ERROR_BAD_PAIR) << "display 2";
  EXPECT_EQ(HwlDisp_SetModeEx1(h1_, 58, &r, 0), HWL_DISP_ERROR_NOT_IN_MODE) << "a 625-line mode";
  EXPECT_EQ(st1_->wave_gen_request, 0u);
}

// ---- The fence and what a change re-applies --------------------------------------------------------------

TEST_F(DispMode, AChangeWithOverlaysConnectedIsFencedAndReappliedToThem) {
  st1_->overlay_mask = 1u << 1 | 1u << 3;
  st1_->ic_mask[1] = 1u << 1;  // the first mask names none: the second serves
  const uint32_t fence = DispMessageWord(1, DISP_HKI_INITIATE_VBLANK_CHANGE, 0, false);
  disptest::script_reply(DISP_HKI_INITIATE_VBLANK_CHANGE, fence, {});
  st1_->vbi_pass_state = 1;
  chip::reg_poke(dispreg::SD0_MAIN_CNTL, chip::reg_peek(dispreg::SD0_MAIN_CNTL) | 1u << 11);
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P), 0) << console_.text();

  const auto m = disptest::messages();
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m[0].opcode(), DISP_HKI_INITIATE_VBLANK_CHANGE) << "the kernel is asked first";
  EXPECT_EQ(of_opcode(DISP_HKI_INITIATE_VBLANK_CHANGE).size(), 1u);
  EXPECT_EQ(of_opcode(DISP_HKI_SEND_CRTC_INFO).size(), 1u);
  // Enabled twice (re-apply), each time the kernel's HD display on.
  EXPECT_EQ(of_opcode(DISP_HKI_ENABLE_HDTV_DISPLAY).size(), 2u);
  EXPECT_EQ(st1_->enabled, 1u);
  // The overlays had the timing, name by name, and the converters were
  // rebuilt for the new mode.
  const auto modes = calls("Ovl_SetMode");
  ASSERT_EQ(modes.size(), 2u);
  EXPECT_EQ(modes[0].words[1], 1u);
  EXPECT_EQ(modes[1].words[1], 3u);
  EXPECT_EQ(modes[1].words[3], 0u);
  const auto colcon = calls("Ic_SetColCon");
  ASSERT_EQ(colcon.size(), 1u);
  EXPECT_EQ(colcon[0].words[1], 1u);
  EXPECT_EQ(colcon[0].words[2], HWL_VIDEO_FMT_HD_720P);
  EXPECT_EQ(colcon[0].words[3], 8u);
  // The graphics slots' converters are rebuilt (overlay 1's six), the
  // video slot's are left to image correction.
  const auto coeff = calls("Ovl_SetColConCoeff");
  ASSERT_EQ(coeff.size(), 6u);
  for (const auto& e : coeff) EXPECT_EQ(e.words[1], 1u);
  EXPECT_EQ(st1_->vbi_pass_state, 0u) << "the mode change stops VBI pass-through";
  EXPECT_EQ(chip::reg_peek(dispreg::SD0_MAIN_CNTL) & 1u << 11, 0u);
  EXPECT_EQ(console_.text().find("WARNING Disp_SetMode"), std::string::npos);
}

TEST_F(DispMode, WithNothingConnectedADisabledDisplayStopsItsVerticalBlank) {
  st1_->enabled = 0;
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P), 0);
  EXPECT_TRUE(of_opcode(DISP_HKI_INITIATE_VBLANK_CHANGE).empty());
  const auto vblank = of_opcode(DISP_HKI_ENABLE_VBLANK);
  ASSERT_FALSE(vblank.empty());
  EXPECT_EQ(vblank[0].argument(), 0u) << "switched off before the change";
  EXPECT_EQ(of_opcode(DISP_HKI_ENABLE_HDTV_DISPLAY).size(), 1u) << "no re-apply: enabled once";
  EXPECT_TRUE(calls("Ovl_SetColConCoeff").empty());
  EXPECT_NE(console_.text().find("WARNING Disp_SetMode:Connect IC to DISP to Color Convertor to the new mode \n"),
            std::string::npos);
}

TEST_F(DispMode, AnUnansweredFenceAnswers34AfterFiveSeconds) {
  chip::reg_poke(CRTC_TOTAL, 0x1234);
  st1_->overlay_mask = 1u << 3;
  std::atomic<bool> done{false};
  int result = -1;
  std::thread t([&] {
    result = HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P);
    done.store(true);
  });
  uint64_t waited_ms = 0;
  while (!done.load()) {
    pc::advance(10 * 1000000ull);
    waited_ms += 10;
  }
  t.join();
  EXPECT_EQ(result, HWL_ERROR_FW_TIMEOUT);
  EXPECT_GE(waited_ms, 5000u);
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL), 0x1234u) << "nothing programmed";
  EXPECT_EQ(mode_of(h1_), 0u);
}

TEST_F(DispMode, AProgrammingThatFailsAfterTheFenceSetsTheRunningModeAgain) {
  // A board with the panel output wired and the PS2 output not, on a
  // digital-output chip that checks the PS2 straps.
  chip::reg_poke(kStraps, kPanelStrap);
  st1_->device_word = 0x1486A;
  ASSERT_EQ(HwlDisp_SetMode(h1_, 133), 0) << console_.text();
  st1_->overlay_mask = 1u << 3;
  disptest::script_reply(DISP_HKI_INITIATE_VBLANK_CHANGE, DispMessageWord(1, DISP_HKI_INITIATE_VBLANK_CHANGE, 0, false),
                         {});
  clear();
  EXPECT_EQ(HwlDisp_SetMode(h1_, 1), HWL_DISP_ERROR_NO_OUTPUT);
  // Mended: the fence blanked CRTC0; mode 133 is programmed again and
  // lit, and the state's mode is what runs.
  EXPECT_EQ(mode_of(h1_), 133u);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & 1u << 16, 1u << 16);
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & kWindowMask, 2199u | 1124u << 16);
  EXPECT_TRUE(all_plls_at(297000000)) << "its clock back after the change reset the PLL";
  EXPECT_EQ(of_opcode(DISP_HKI_INITIATE_VBLANK_CHANGE).size(), 1u) << "the fence is not asked again";
  EXPECT_FALSE(of_opcode(DISP_HKI_SEND_CRTC_INFO).empty());
  EXPECT_EQ(st1_->enabled, 1u);

  // Without a fence nothing was blanked, the refusal stands as it is.
  st1_->overlay_mask = 0;
  clear();
  EXPECT_EQ(HwlDisp_SetMode(h1_, 1), HWL_DISP_ERROR_NO_OUTPUT);
  EXPECT_EQ(mode_of(h1_), 133u);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & 1u << 16, 1u << 16);
  EXPECT_TRUE(disptest::pll_requests().empty());
}

}  // namespace
