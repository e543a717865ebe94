// The output format, the DAC multiplexer and its routing in both chip
// layouts, the output enable with the kernel's HD display, and the display
// block's power state, on the M433 model (other chips by the device word
// the display records).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/system/pll_model.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/outputs/disp_analog.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

namespace {

using namespace dispreg;
using disptest::DisplayBoard;

constexpr uint32_t kStraps = 0xAC8;      // the board straps of the descriptors 0x11......
constexpr uint32_t kPairStraps = 0xAC4;  // and of 0x13......
constexpr uint32_t kLvdsTableValid = 1u << 28;

std::vector<uint32_t> hdtv_words() {
  std::vector<uint32_t> out;
  for (const auto& m : disptest::messages()) {
    if (m.opcode() == DISP_HKI_ENABLE_HDTV_DISPLAY) out.push_back(m.word);
  }
  return out;
}
const uint32_t kHdtvOn = DispMessageWord(1, DISP_HKI_ENABLE_HDTV_DISPLAY, 1, false);
const uint32_t kHdtvOff = DispMessageWord(2, DISP_HKI_ENABLE_HDTV_DISPLAY, 0, false);

// The M433's multiplexer fields: channel i's source at these positions.
constexpr uint32_t kM4Source[7] = {0, 3, 6, 12, 15, 18, 9};

class DispFormat : public DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    forget_timestamp_timer();
    use_display(1);
  }
  void open_second() { use_display(2); }
  static void clear() {
    disptest::clear_messages();
    disptest::clear_pll_requests();
    steps::clear();
  }
};

// ---- The output format ---------------------------------------------------------------------------

TEST_F(DispFormat, AFormatTheModeDoesNotCarryIsRefusedWithNothingChanged) {
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P), 0);
  const uint32_t dac0 = chip::reg_peek(DAC0_CNTL), sd0 = chip::reg_peek(SD0_MAIN_CNTL);
  st1_->overlay_mask = 1u << 1;  // graphics overlay 1: a rebuild ends with its limits
  clear();
  // An HD mode carries 8, 0x80, 0x100 and 0x200: the panel's 2 is not among them.
  EXPECT_EQ(HwlDisp_SetOutput(h1_, 2), HWL_DISP_ERROR_NOT_IN_MODE);
  EXPECT_EQ(st1_->output_format, 8u);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL), dac0);
  EXPECT_EQ(chip::reg_peek(SD0_MAIN_CNTL), sd0);
  EXPECT_EQ(steps::count("Ovl_SetColConLimits"), 0u);
  EXPECT_EQ(HwlDisp_SetOutput(nullptr, 8), HWL_ERROR_INVALID_HANDLE);
  // An accepted one rebuilds the colour converters, and says the entry is
  // obsolete for the video overlay.
  ASSERT_EQ(HwlDisp_SetOutput(h1_, 0x200), 0);
  EXPECT_EQ(st1_->output_format, 0x200u);
  EXPECT_EQ(steps::count("Ovl_SetColConLimits"), 2u) << "slot 1's and the graphics overlay's";
  EXPECT_NE(console_.text().find("HwlDisp_SetOutput: Please note that this API is obsolete for Video Overlay.\n"),
            std::string::npos);
}

TEST_F(DispFormat, AllThreeTvOutputsOnTheFirstDisplayNeedTheSecondClosed) {
  ASSERT_EQ(HwlDisp_SetMode(h1_, 58), 0) << console_.text();
  open_second();
  EXPECT_EQ(HwlDisp_SetOutput(h1_, 112), HWL_DISP_ERROR_SHARED_OUTPUT);
  EXPECT_EQ(chip::reg_peek(kTvOutputsOnPrimary), 0u) << "not routed";
  ASSERT_EQ(HwlDisp_Close(h2_), 0);
  ASSERT_EQ(HwlDisp_SetOutput(h1_, 112), 0);
  EXPECT_EQ(st1_->output_format, 112u);
  EXPECT_EQ(chip::reg_peek(kTvOutputsOnPrimary), 0x1006u);
  EXPECT_EQ(chip::reg_peek(DAC1_CNTL), 0x1230008u);
  EXPECT_EQ(chip::reg_peek(kExtClockPath) & 1, 1u);
  EXPECT_EQ(chip::reg_peek(SD0_MAIN_CNTL) & 1u << 14, 1u << 14);
  EXPECT_EQ(chip::reg_peek(SD0_VIDOUT_MUX_CNTL) & 0xFFFFF, 0x2345Fu);
  // The seven channels on the encoders' sources 0, 2, 1, 3, 6, 5, 4.
  const uint32_t mux = chip::reg_peek(DAC_MUX_OUT_CNTL);
  const uint32_t want[7] = {0, 2, 1, 3, 6, 5, 4};
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ((mux >> kM4Source[i]) & 7, want[i]) << "channel " << i;
  // And back: another format gives the outputs back to their default.
  ASSERT_EQ(HwlDisp_SetOutput(h1_, 16), 0);
  EXPECT_EQ(chip::reg_peek(kExtClockPath) & 1, 0u);
  EXPECT_EQ(chip::reg_peek(SD0_VIDOUT_MUX_CNTL) & 0xFFFFF, 0x2001Du);
}

TEST_F(DispFormat, APanelModeRunsAgainWithItsLiveTiming) {
  chip::reg_poke(kStraps, 1);  // the panel output
  // The caller's 1100-pixel line, which the panel clocks twice (2199).
  DispModeRequest r = {};
  const uint32_t dvi[12] = {100, 1060, 1099, 40, 0, 20, 739, 749, 5, 0, 0, 74250000};
  std::memcpy(r.timing_dvi, dvi, sizeof dvi);
  ASSERT_EQ(HwlDisp_SetModeEx1(h1_, HWL_VIDEO_FMT_DVI_XXXXxXXXXP, &r, 0), 0) << console_.text();
  ASSERT_EQ(chip::reg_peek(CRTC_TOTAL) & 0x3FFF, 2199u);
  chip::reg_poke(FP2_GEN_CNTL, chip::reg_peek(FP2_GEN_CNTL) | 1u << 28 | 1u << 15);
  chip::reg_poke(kDviOutputControl, 1u << 22);
  clear();
  ASSERT_EQ(HwlDisp_SetOutput(h1_, 8192), 0) << console_.text();
  // The request rebuilt from the registers: 2199 read back as 1099, so the
  // panel is programmed with the same line.
  const auto q = disptest::pll_requests();
  ASSERT_EQ(q.size(), 1u);
  EXPECT_NEAR(q[0].B(8) / 2.0, 74250000.0, 74250000.0 * 50e-6) << "the pixel clock as it runs";
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL) & 0x3FFF, 2199u);
  EXPECT_EQ(chip::reg_peek(CRTC_ACTV_WIN_Y_X_END) & 0x3FFF, 2120u);
  EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL) & (1u << 28 | 1u << 15), 0u);
  EXPECT_EQ(chip::reg_peek(kDviOutputControl) & 1u << 22, 0u) << "8192 drives the plain depth";
  EXPECT_EQ(st1_->output_format, 8192u);
  uint32_t mode = 0;
  DispModeRequest info;
  ASSERT_EQ(HwlDisp_GetModeInfo(h1_, &mode, &info), 0);
  EXPECT_EQ(info.timing_dvi[2], 1099u);

  // The paired-link formats only on the 1080-line panels; refused with the
  // format kept (mended: it was stored before the refusal).
  EXPECT_EQ(HwlDisp_SetOutput(h1_, 0x20000), HWL_DISP_ERROR_NOT_IN_MODE);
  EXPECT_EQ(st1_->output_format, 8192u);
}

TEST_F(DispFormat, APairedLinkFormatOnA1080LinePanel) {
  chip::reg_poke(kStraps, 1);
  ASSERT_EQ(HwlDisp_SetMode(h1_, 133), 0) << console_.text();
  // The paired link's straps: 0x13070101 on, the panel straps off.
  chip::reg_poke(kStraps, 0);
  chip::reg_poke(kPairStraps, 1u << 7);
  chip::reg_poke(FP2_GEN_CNTL, 1u << 27 | 1u << 16);
  // A divider the panel's own path would not leave (it writes F x P / B2).
  uint32_t before = 0;
  ASSERT_EQ(VyrCore_PllGetPostDivider(0, 39, &before), 0);
  ++before;
  ASSERT_EQ(VyrCore_PllSetPostDivider(0, 39, before), 0);
  ASSERT_EQ(HwlDisp_SetOutput(h1_, 0x20000), 0) << console_.text();
  EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL) & (1u << 15 | 1u << 16 | 1u << 27 | 1u << 28), 1u << 15 | 1u << 28)
      << "bit 16 follows the rebuilt request's last word, 0";
  uint32_t divider = 7;
  ASSERT_EQ(VyrCore_PllGetPostDivider(0, 39, &divider), 0);
  EXPECT_EQ(divider, before) << "twice the divider byte, which the clock lookup leaves 0: the PLL service "
                                "refuses a divider of 0 and keeps its own";
}

// ---- DAC routing -------------------------------------------------------------------------------------

TEST_F(DispFormat, RoutingOnTheM433KeepsChannels3And6OnTheirSources) {
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P), 0);
  const DispDacPair pair = {0xF, 1};
  DispDacRouting routing = {0, 1, 0x7F, {&pair, &pair, &pair, &pair, &pair, &pair, &pair}};
  chip::reg_poke(D0_BACKEND_DATA_CNTL, 0);
  ASSERT_EQ(Disp_SetDacRouting(i1_, &routing), 0);
  const uint32_t mux = chip::reg_peek(DAC_MUX_OUT_CNTL), high = chip::reg_peek(kDacMuxHigh);
  for (uint32_t i = 0; i < 7; ++i) {
    const uint32_t source = ((mux >> kM4Source[i]) & 7) | ((high >> kM4Source[i]) & 1) << 3;
    EXPECT_EQ(source, i == 3 ? 3u : i == 6 ? 7u : 15u) << "channel " << i;
  }
  EXPECT_EQ(mux & 0x7Fu << 21, 0x7Fu << 21) << "every flag";
  EXPECT_EQ(mux & 1u << 28, 0u) << "the routing's own multiplexer bit";
  EXPECT_EQ(chip::reg_peek(D0_BACKEND_DATA_CNTL), 1u << 24);

  // Refusals: a mode outside kinds 1 to 5, a missing pair.
  routing.channel[5] = nullptr;
  EXPECT_EQ(Disp_SetDacRouting(i1_, &routing), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(Disp_SetDacRouting(i1_, nullptr), HWL_ERROR_NULL_POINTER);
  chip::reg_poke(kStraps, 1);
  ASSERT_EQ(HwlDisp_SetMode(h1_, 133), 0);
  routing.channel[5] = &pair;
  EXPECT_EQ(Disp_SetDacRouting(i1_, &routing), HWL_DISP_ERROR_NOT_IN_MODE);
}

TEST_F(DispFormat, RoutingOnOtherChipsTakesAllSevenAndHoldsChannel3At5) {
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P), 0);
  st1_->device_word = 0x2486A;
  DispDacPair pairs[7];
  for (uint32_t i = 0; i < 7; ++i) pairs[i] = {8 + i, i & 1};
  DispDacRouting routing = {1, 0, 0x7F, {&pairs[0], &pairs[1], &pairs[2], &pairs[3], &pairs[4], &pairs[5], &pairs[6]}};
  ASSERT_EQ(Disp_SetDacRouting(i1_, &routing), 0);
  uint32_t sources = 0, flags = 0;
  Disp_ReadDacMux(0, &sources, &flags);
  EXPECT_EQ(sources, 0x0EDCDA98u) << "channel 3's field forced to 5, its bit 3 kept";
  EXPECT_EQ(flags, 0x2Au);
  EXPECT_EQ(chip::reg_peek(DAC_MUX_OUT_CNTL) & 1u << 28, 1u << 28);
}

TEST_F(DispFormat, TheSharedDacsGoToEitherDisplay) {
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P), 0);
  st1_->output_config[0] = 0x05643210;
  st1_->output_config[1] = 0x01234567;
  chip::reg_poke(DAC_MUX_OUT_CNTL, 0);
  chip::reg_poke(kDacMuxHigh, 0);
  ASSERT_EQ(Disp_AssignDacs(i1_, 2), 0);
  // Channels 4 and 5 (the M433's mask 48) from the other display's word,
  // with their flags and the top bit.
  uint32_t mux = chip::reg_peek(DAC_MUX_OUT_CNTL);
  EXPECT_EQ((mux >> kM4Source[4]) & 7, 3u);
  EXPECT_EQ((mux >> kM4Source[5]) & 7, 2u);
  EXPECT_EQ((mux >> kM4Source[0]) & 7, 0u) << "display 1's channels untouched";
  EXPECT_EQ(mux & (1u << 26 | 1u << 27 | 1u << 31), 1u << 26 | 1u << 27 | 1u << 31);
  EXPECT_EQ(st1_->dac_source, 2u);
  ASSERT_EQ(Disp_AssignDacs(i1_, 1), 0);
  mux = chip::reg_peek(DAC_MUX_OUT_CNTL);
  EXPECT_EQ((mux >> kM4Source[1]) & 7, 1u) << "its own word";
  EXPECT_EQ(mux & (0x7u << 21 | 1u << 31), 1u << 21) << "the flag of channel 0 only, no top bit";
  EXPECT_EQ(st1_->dac_source, 1u);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL) & 3, 1u) << "the HD mode's full scale";
  EXPECT_EQ(Disp_AssignDacs(i1_, 3), HWL_ERROR_INVALID_NAME);
}

// ---- Enable ------------------------------------------------------------------------------------------------

TEST_F(DispFormat, EnablingAnHdModeSwitchesTheKernelsHdDisplay) {
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P), 0);
  clear();
  ASSERT_EQ(HwlDisp_SetEnable(h1_, 0), 0);
  EXPECT_EQ(hdtv_words(), std::vector<uint32_t>{kHdtvOff});
  EXPECT_EQ(chip::reg_peek(CRTC_EXT_CNTL) & 0x700u, 0x300u) << "blanked";
  EXPECT_EQ(st1_->enabled, 0u);
  ASSERT_EQ(HwlDisp_SetEnable(h1_, 1), 0);
  EXPECT_EQ(hdtv_words(), (std::vector<uint32_t>{kHdtvOff, kHdtvOn}));
  EXPECT_EQ(chip::reg_peek(CRTC_EXT_CNTL) & 0x700u, 0u);
  // While CRTC1 runs the disable leaves the kernel's display and the
  // vertical blank alone.
  chip::reg_poke(CRTC_GEN_CNTL, chip::reg_peek(CRTC_GEN_CNTL) | 1u << 20);
  clear();
  ASSERT_EQ(HwlDisp_SetEnable(h1_, 0), 0);
  EXPECT_TRUE(disptest::messages().empty());

  // Mended: a switch the kernel cannot be told of is reported.
  chip::reg_poke(CRTC_GEN_CNTL, chip::reg_peek(CRTC_GEN_CNTL) & ~(1u << 20));
  disptest::refuse_posts(DISP_HKI_ENABLE_HDTV_DISPLAY);
  const int r = HwlDisp_SetEnable(h1_, 1);
  disptest::refuse_posts(0);
  EXPECT_EQ(r, HWL_ERROR_CORE_DRIVER);
  EXPECT_NE(console_.text().find("Could not enable HDTV diplay "), std::string::npos);
  EXPECT_EQ(HwlDisp_SetEnable(nullptr, 1), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(DispFormat, ThePanelAndPortEnables) {
  chip::reg_poke(kStraps, 1u << 0 | 1u << 3);
  ASSERT_EQ(HwlDisp_SetMode(h1_, 133), 0);
  ASSERT_EQ(HwlDisp_SetEnable(h1_, 0), 0);
  EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL) & (1u << 1 | 1u << 2 | 1u << 25), 1u << 1);
  EXPECT_EQ(chip::pll::peek(kOutputClocks) & 1u << 9, 0u);
  ASSERT_EQ(HwlDisp_SetEnable(h1_, 1), 0);
  EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL) & (1u << 1 | 1u << 2 | 1u << 25), 1u << 2 | 1u << 25);
  EXPECT_EQ(chip::pll::peek(kOutputClocks) & 1u << 9, 1u << 9);
  // Disabled in format 0x10000 the panel's bit 1 stays 0.
  st1_->output_format = 0x10000;
  ASSERT_EQ(HwlDisp_SetEnable(h1_, 0), 0);
  EXPECT_EQ(chip::reg_peek(FP2_GEN_CNTL) & (1u << 1 | 1u << 2), 0u);

  ASSERT_EQ(HwlDisp_SetMode(h1_, 32), 0) << console_.text();
  ASSERT_EQ(HwlDisp_SetEnable(h1_, 0), 0);
  EXPECT_EQ(chip::reg_peek(kDigitalOutputControl) & 1u << 1, 0u);
  EXPECT_EQ(chip::pll::peek(kOutputClocks) & (1u << 8 | 1u << 10), 0u);
  clear();
  ASSERT_EQ(HwlDisp_SetEnable(h1_, 1), 0);
  EXPECT_EQ(chip::reg_peek(kDigitalOutputControl) & 1u << 1, 1u << 1);
  EXPECT_EQ(chip::pll::peek(kOutputClocks) & (1u << 8 | 1u << 10), 1u << 8 | 1u << 10);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & 1u << 16, 1u << 16) << "CRTC0 restarted";
  EXPECT_TRUE(hdtv_words().empty()) << "the port is not an HD display";
}

TEST_F(DispFormat, ADisplayWithoutTheSharedDacsPowersTheOwnersBank) {
  open_second();
  ASSERT_EQ(HwlDisp_SetMode(h2_, 58), 0);
  st2_->dac_source = 1;
  chip::reg_poke(DAC1_CNTL, 0);
  chip::reg_poke(CRTC_EXT_CNTL, 0);
  ASSERT_EQ(HwlDisp_SetEnable(h2_, 0), 0);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL) & 0x3C00u, 0x3C00u) << "bank 1 down";
  EXPECT_EQ(chip::reg_peek(CRTC_EXT_CNTL), 1u << 10 | 3u << 16) << "with display 1's third bit";
  ASSERT_EQ(HwlDisp_SetEnable(h2_, 1), 0);
  EXPECT_EQ(chip::reg_peek(CRTC_EXT_CNTL), 0u);
}

// ---- Power ----------------------------------------------------------------------------------------------------

TEST_F(DispFormat, PowerStatesDoTheirWorkOnce) {
  open_second();
  ASSERT_EQ(HwlDisp_SetMode(h2_, HWL_VIDEO_FMT_NTSC_M), 0);
  ASSERT_EQ(Disp_PMNotifier(h2_, 1), 0);
  EXPECT_EQ(st2_->power, 1u);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & 1u << 20, 0u);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL) & 1u << 10, 1u << 10) << "display 2's DAC off";
  // Down again: nothing.
  chip::reg_poke(CRTC_GEN_CNTL, chip::reg_peek(CRTC_GEN_CNTL) | 1u << 20);
  chip::reg_poke(DAC0_CNTL, chip::reg_peek(DAC0_CNTL) & ~(1u << 10));
  ASSERT_EQ(Disp_PMNotifier(h2_, 1), 0);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & 1u << 20, 1u << 20);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL) & 1u << 10, 0u);
  // Up: CRTC1 runs, the DAC on, and the DACs calibrated (with CRTC1
  // running that includes the encoder's calibration word, bits 1 and 2).
  chip::reg_poke(CRTC_GEN_CNTL, chip::reg_peek(CRTC_GEN_CNTL) & ~(1u << 20));
  chip::reg_poke(DAC0_CNTL, chip::reg_peek(DAC0_CNTL) | 1u << 10);
  chip::reg_poke(SD1_MAIN_CNTL, 0);
  ASSERT_EQ(Disp_PMNotifier(h2_, 2), 0);
  EXPECT_EQ(st2_->power, 0u);
  EXPECT_EQ(chip::reg_peek(CRTC_GEN_CNTL) & 1u << 20, 1u << 20);
  EXPECT_EQ(chip::reg_peek(SD1_MAIN_CNTL) & 6, 6u);
  EXPECT_EQ(chip::reg_peek(DAC0_CNTL) & 1u << 10, 0u);
  // Up again: nothing.
  chip::reg_poke(SD1_MAIN_CNTL, 0);
  ASSERT_EQ(Disp_PMNotifier(h2_, 2), 0);
  EXPECT_EQ(chip::reg_peek(SD1_MAIN_CNTL), 0u);
  EXPECT_EQ(Disp_PMNotifier(nullptr, 1), HWL_ERROR_INVALID_HANDLE);
}

TEST_F(DispFormat, StandbyClearsThePanelTableAndResumeLoadsItAgain) {
  uint8_t table[22];
  for (uint8_t i = 0; i < 21; ++i) table[i] = static_cast<uint8_t>(20 - i);
  table[21] = 255;  // the end mark
  DispPanelTableRequest request = {table, 0x15, 1, 3, {}, 0, 1};
  ASSERT_EQ(HwlDisp_SetPanelTable(h1_, &request), 0);
  ASSERT_EQ(chip::reg_peek(kLvdsControl) & kLvdsTableValid, kLvdsTableValid);
  chip::reg_poke(kLvdsMap0, 0);
  ASSERT_EQ(Disp_PMNotifier(h1_, 1), 0);
  EXPECT_EQ(chip::reg_peek(kLvdsControl) & kLvdsTableValid, 0u);
  EXPECT_EQ(st1_->panel_table_set, 1u) << "kept for the resume";
  ASSERT_EQ(Disp_PMNotifier(h1_, 2), 0);
  EXPECT_EQ(chip::reg_peek(kLvdsControl) & kLvdsTableValid, kLvdsTableValid);
  EXPECT_EQ(chip::reg_peek(kLvdsMap0) & 0x3F, 20u) << "the stored bytes, not the caller's buffer";
}

}  // namespace
