// The running timing read back as a mode request (the 656 and panel
// blocks of the mode information), the gamma loader's window, and the
// register dump, on the M433 model.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "platform/chip/chip.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/display/base/disp_output.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"

namespace {

using namespace dispreg;
using disptest::DisplayBoard;

constexpr uint32_t kStraps = 0xAC8;       // the board straps of the descriptors 0x11......
constexpr uint32_t kPortStrap = 1u << 3;  // 0x11030101: the 656 port

class DispReadback : public DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    forget_timestamp_timer();
    use_display(1);
    chip::reg_poke(kStraps, kPortStrap);
  }
};

// ---- The mode information ------------------------------------------------------------------------------

TEST_F(DispReadback, A656ModeReportsThePortWordsOnly) {
  ASSERT_EQ(HwlDisp_SetMode(h1_, 24), 0) << console_.text();
  DispModeRequest info;
  std::memset(&info, 0xA5, sizeof info);
  uint32_t mode = 0;
  ASSERT_EQ(HwlDisp_GetModeInfo(h1_, &mode, &info), 0);
  EXPECT_EQ(mode, 24u);
  // Pattern 2016 with control 11, bits 6 and 7 clear; the request was
  // cleared first and its timing words stay so.
  EXPECT_EQ(info.timing_656[0], 2016u << 20);
  EXPECT_EQ(info.timing_656[1], 0u);
  EXPECT_EQ(info.timing_656[2], 0u);
  EXPECT_EQ(info.timing_656[3], 11u);
  DispModeRequest zero = {};
  std::memcpy(zero.timing_656, info.timing_656, 4 * 4);
  EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
}

TEST_F(DispReadback, ACallerTimed656ModeReadsBackAsItWasAsked) {
  // 720 x 480 progressive at 27 MHz, clocked twice by the port; sync 62
  // (negative), lines 36-515 of 525 with a sync of 6.
  DispModeRequest r = {};
  const uint32_t block[18] = {0, 2, 2, 0, 122, 841, 857, 62, 1, 36, 515, 524, 6, 1, 0, 27000000, 16, 1};
  std::memcpy(r.timing_656, block, sizeof block);
  ASSERT_EQ(HwlDisp_SetModeEx1(h1_, 141, &r, 0), 0) << console_.text();
  ASSERT_EQ(chip::reg_peek(CRTC_TOTAL) & 0x3FFF, 2 * 857u + 1) << "clocked twice";
  uint32_t port_divider = 0, pixel_divider = 0;
  ASSERT_EQ(VyrCore_PllGetPostDivider(0, 40, &port_divider), 0);
  ASSERT_EQ(VyrCore_PllGetPostDivider(0, 0, &pixel_divider), 0);
  EXPECT_EQ(port_divider, pixel_divider) << "word 17 of 1 keeps the divider unhalved";

  uint32_t mode = 0;
  DispModeRequest info;
  ASSERT_EQ(HwlDisp_GetModeInfo(h1_, &mode, &info), 0);
  EXPECT_EQ(mode, 141u);
  // The horizontal values back in the mode's pixels, the port's sync as
  // it runs (the port does not double it), the caller's preset and
  // post-divider word.
  for (uint32_t w = 4; w <= 14; ++w) EXPECT_EQ(info.timing_656[w], block[w]) << "word " << w;
  EXPECT_NEAR(info.timing_656[15], 27000000.0, 27000000.0 * 50e-6) << "the pixel clock as it runs";
  EXPECT_EQ(info.timing_656[16], 16u);
  EXPECT_EQ(info.timing_656[17], 1u);

  // The block asked again programs the same timing: nothing drifts.
  const uint32_t total = chip::reg_peek(CRTC_TOTAL), sync = chip::reg_peek(CRTC_H_SYNC_STRT_WID);
  info.wave_gen_request = 0;
  info.timing_656[1] = info.timing_656[2] = 2;
  ASSERT_EQ(HwlDisp_SetModeEx1(h1_, 141, &info, 0), 0) << console_.text();
  EXPECT_EQ(chip::reg_peek(CRTC_TOTAL), total);
  EXPECT_EQ(chip::reg_peek(CRTC_H_SYNC_STRT_WID), sync);
}

TEST_F(DispReadback, ModeInformationRefusals) {
  ASSERT_EQ(HwlDisp_SetMode(h1_, HWL_VIDEO_FMT_HD_720P), 0);
  uint32_t mode = 0;
  DispModeRequest info;
  EXPECT_EQ(HwlDisp_GetModeInfo(h1_, &mode, &info), HWL_ERROR_BAD_PARAMETER) << "an HD mode has no block";
  EXPECT_EQ(mode, HWL_VIDEO_FMT_HD_720P) << "the mode is told all the same";
  mode = 0;
  EXPECT_EQ(HwlDisp_GetModeInfo(h1_, &mode, nullptr), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(mode, HWL_VIDEO_FMT_HD_720P);
  EXPECT_EQ(HwlDisp_GetModeInfo(nullptr, &mode, &info), HWL_ERROR_INVALID_HANDLE);
}

// ---- The gamma loader's window ----------------------------------------------------------------------------

TEST_F(DispReadback, GammaWindowEntriesPerVerticalBlank) {
  // 1080p: 44 blank lines of 2200 clocks.
  DispCrtcInfo p = {};
  p.h_total = 2199;
  p.v_total = 1124;
  p.v_active_start = 41;
  p.v_active_end = 1120;
  p.dto_rate = 148500000;
  DispCrtcInfo i = p;  // the same lines interlaced: 22 per field
  i.interlaced = 1;
  DispCrtcInfo wrap = p;  // an active window that starts after it ends
  wrap.v_active_start = 1100;
  wrap.v_active_end = 20;
  DispCrtcInfo slow = p;  // a slow pixel clock: more than the field holds
  slow.dto_rate = 1000000;
  // Entries: trunc(2199 x lines x XCLK / P / clocks x 0.9), at most 2047.
  const uint32_t xclk = 100000000;
  const struct {
    const DispCrtcInfo* t;
    uint32_t clocks;
    uint32_t entries;
  } cases[] = {
      {&p, 48, 1221},     // 2199 x 44 x 100 / 148.5 / 48 x 0.9 = 1221.7
      {&p, 56, 1047},     // the slower loader clock
      {&i, 48, 610},      // 22 lines
      {&wrap, 48, 2047},  // 1078 lines
      {&slow, 48, 2047},
  };
  for (const auto& c : cases) {
    uint32_t entries = 0;
    ASSERT_EQ(Disp_GammaLoadEntries(c.t, xclk, c.clocks, &entries), 0);
    EXPECT_EQ(entries, c.entries) << c.t->v_active_start << " " << c.clocks << " " << c.t->dto_rate;
  }

  // No vertical total or no pixel clock: not running.
  DispCrtcInfo none = p;
  none.v_total = 0xFFFFFFFFu;
  uint32_t entries = 77;
  EXPECT_EQ(Disp_GammaLoadEntries(&none, xclk, 48, &entries), HWL_ERROR_NOT_RUNNING);
  none = p;
  none.dto_rate = 0;
  EXPECT_EQ(Disp_GammaLoadEntries(&none, xclk, 48, &entries), HWL_ERROR_NOT_RUNNING);
  EXPECT_EQ(entries, 77u);
}

TEST_F(DispReadback, GammaLoadSetUpOnTheRunningTiming) {
  chip::reg_poke(kStraps, 1);  // the panel output
  ASSERT_EQ(HwlDisp_SetMode(h1_, 133), 0) << console_.text();
  DispCrtcInfo live;
  ASSERT_EQ(Disp_ReadTiming(i1_, &live), 0);
  chip::reg_poke(kGammaClock, 1);
  chip::reg_poke(kGammaLoadWindow, 0x800FFFFFu);
  st1_->gamma_blender = 2;
  ASSERT_EQ(Disp_StartGammaLoad(i1_, 0x123400), 0);
  uint32_t want = 0;
  ASSERT_EQ(Disp_GammaLoadEntries(&live, VyrCore_GetXClk(), 56, &want), 0);
  EXPECT_GT(want, 0u);
  EXPECT_EQ(chip::reg_peek(kGammaLoadWindow), 0x800FFFFFu | want << 20) << "bits 20-30 only";
  EXPECT_EQ(chip::reg_peek(D0_BACKEND_DATA_CNTL) & 3, 2u);
  EXPECT_EQ(chip::reg_peek(kGammaLoadAddress), 0x123400u);
  EXPECT_EQ(st1_->gamma_pending, 0u) << "no dual view";
}

// ---- The register dump -------------------------------------------------------------------------------

TEST_F(DispReadback, TheRegisterDumpListsEveryRegisterInItsGroup) {
  chip::reg_poke(CRTC_TOTAL, 0x0464089Fu);
  chip::reg_poke(M432_DAC1_CNTL_1, 0xDEADBEEFu);
  console_.clear();
  ASSERT_EQ(Disp_DumpCrtcRegisters(), 0);
  std::vector<std::string> lines;
  std::istringstream in(console_.text());
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  const std::string stars(91, '*');
  // Five star lines, two headings, 9 + 15 + 11 + 16 registers.
  ASSERT_EQ(lines.size(), 5u + 2 + 51) << console_.text();
  for (size_t k : {size_t{0}, size_t{10}, size_t{27}, size_t{40}, size_t{57}}) EXPECT_EQ(lines[k], stars) << k;
  EXPECT_EQ(
      lines[1], "#############  CRTC_GEN_CNTL = " + [] {
        char v[9];
        std::snprintf(v, sizeof v, "%08x", chip::reg_peek(CRTC_GEN_CNTL));
        return std::string(v);
      }() + "  ##############");
  EXPECT_EQ(lines[11], "###########################  CRTC0  ###############################");
  EXPECT_EQ(lines[12], "#############  CRTC_TOTAL = 0464089f  ##############");
  EXPECT_EQ(lines[28], "###########################  CRTC1  ###############################");
  EXPECT_EQ(lines[29].rfind("#############  CRTC1_TOTAL = ", 0), 0u);
  EXPECT_EQ(lines[41].rfind("#############  FP2_GEN_CNTL = ", 0), 0u);
  EXPECT_EQ(lines[56], "#############  M432_DAC1_CNTL_1 = deadbeef  ##############");
}

}  // namespace
