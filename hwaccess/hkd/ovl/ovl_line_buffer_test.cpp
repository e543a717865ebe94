// The advanced line-buffer split of a scaler between its planes.
#include <gtest/gtest.h>

#include <vector>

#include "hwaccess/hkd/ovl/ovl_setup.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace {

class LineBuffer : public hkdtest::KernelBoard {
 protected:
  // Answers {mode, P1 line, P1 wrap, P23 line, P23 wrap}.
  std::vector<uint32_t> split(uint32_t scaler, uint32_t format, uint32_t x_end, uint32_t y_step, uint32_t c_step,
                              uint32_t luma_only = 0, uint32_t chroma_only = 0) {
    s_ = {};
    s_.val_OV0_SURFACE_FORMAT = format;
    s_.val_OV0_P1_H_STEP_BY = y_step;
    s_.val_OV0_P23_H_STEP_BY = c_step;
    s_.val_OV0_SOURCE_X_END = x_end;
    s_.val_OV0_P1_PREDWNSC = p1_predwnsc_;
    s_.val_OV0_P23_PREDWNSC = p23_predwnsc_;
    s_.val_OV0_NEW_PREDWNSC_EN = new_predwnsc_;
    s_.val_OV0_PREDWNSC_LB_MODE = 1;
    s_.LB_ADV_MODE_EN = s_.P1_LB_LINE_LENGTH = s_.P1_LB_WRAP_LENGTH = s_.P23_LB_LINE_LENGTH = s_.P23_LB_WRAP_LENGTH =
        99;
    LineBufferRequest r{scaler, {}, &s_, 0, luma_only, chroma_only};
    AutoSetOverlayLineBuffer(&r);
    return {s_.LB_ADV_MODE_EN, s_.P1_LB_LINE_LENGTH, s_.P1_LB_WRAP_LENGTH, s_.P23_LB_LINE_LENGTH,
            s_.P23_LB_WRAP_LENGTH};
  }
  OverlayRegFields s_{};
  uint32_t p1_predwnsc_ = 0, p23_predwnsc_ = 0, new_predwnsc_ = 0;
};

TEST_F(LineBuffer, ThePlanesShareTheScalersBufferAndWrapInTheRest) {
  const struct {
    uint32_t scaler, format, x_end, y_step, c_step, luma_only, chroma_only;
    std::vector<uint32_t> result;
  } cases[] = {
      // Format 11 to pixel 719 on OV0: 768 / 8 = 96 of 240, room 144.
      {0, 11, 719, 0, 0, 0, 0, {1, 96, 240, 0, 0}},
      // On a 122-octword scaler: 96, room 26 rounded down to 24.
      {1, 11, 719, 0, 0, 0, 0, {1, 96, 120, 0, 0}},
      // Format 13: 48 and 48 of 122, each 61 with room 13 -> 8.
      {1, 13, 719, 0, 0, 0, 0, {1, 48, 56, 48, 56}},
      // Luma step-by without chroma step-by in format 13: off.
      {0, 13, 719, 1, 0, 0, 0, {0, 0, 0, 0, 0}},
      // Both step-by: 24 and 24 in units of 4, shares 61 and 61: 24 + 36.
      {1, 13, 719, 1, 1, 0, 0, {1, 24, 60, 24, 60}},
      // Luma only (chroma planes not read): 48 of 122.
      {1, 13, 719, 0, 0, 1, 0, {1, 48, 120, 0, 0}},
      // Chroma only: the buffer halves to 61; 48, room 13 -> 8.
      {1, 13, 719, 0, 0, 0, 1, {1, 0, 0, 48, 56}},
      // Format 6, 4 bytes a pixel: 736 / 4 = 184 over 122: each limited to
      // 122, no room: off.
      {1, 6, 719, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
      // A line that fills the buffer leaves no room: off.
      {0, 12, 1919, 0, 0, 0, 0, {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split(c.scaler, c.format, c.x_end, c.y_step, c.c_step, c.luma_only, c.chroma_only), c.result)
        << "scaler " << c.scaler << " format " << c.format << " step-by " << c.y_step << c.c_step;
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

TEST_F(LineBuffer, NoPlaneAtAllIsReportedAndLeavesTheModeOff) {
  EXPECT_EQ(split(1, 13, 719, 0, 0, 1, 1), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(hkdtest::tap_count("ASSERT:setovr:"), 2u);
  EXPECT_EQ(hkdtest::tap_count("ERROR: Both P1_LINE_LENGTH and P23_LINE_LENGTH are 0"), 1u);
  EXPECT_EQ(hkdtest::tap_count("p1_line_length+p23_line_length = 0 in AutoSetOverlayLineBuffer"), 1u);
  AutoSetOverlayLineBuffer(nullptr);
  LineBufferRequest empty{};
  AutoSetOverlayLineBuffer(&empty);
}

TEST_F(LineBuffer, PreDownScalingShortensTheLinesAndTheNewScalerWidensThem) {
  const struct {
    const char* what;
    uint32_t format, y_step, c_step, p1, p23, new_pd;
    std::vector<uint32_t> result;
    uint32_t lb_mode;
  } cases[] = {
      // Format 11 on OV0: 96 halved to 48, room 192 in units of 4.
      {"format 11, luma pre-down-scaled", 11, 0, 0, 1, 0, 0, {1, 48, 240, 0, 0}, 0},
      // With step-by too: 96 / 4 = 24 in units of 2, the buffer halved to
      // 120 and the luma share limited to 120.
      {"format 11, pre-down-scaled and stepping by", 11, 1, 1, 1, 0, 0, {1, 24, 120, 0, 0}, 0},
      // Format 13, both planes: 48 / 2 = 24 each (unit 4), shares 120 and 120 of 240.
      {"format 13, both pre-down-scaled", 13, 0, 0, 1, 1, 0, {1, 24, 120, 24, 120}, 1},
      // The new scaler: 24 + 4 = 28 in units of 8 -> 32; room in whole lines.
      {"format 13, the new pre-down-scaler", 13, 0, 0, 1, 1, 1, {1, 32, 96, 32, 96}, 1},
  };
  for (const auto& c : cases) {
    p1_predwnsc_ = c.p1;
    p23_predwnsc_ = c.p23;
    new_predwnsc_ = c.new_pd;
    EXPECT_EQ(split(0, c.format, 719, c.y_step, c.c_step), c.result) << c.what;
    EXPECT_EQ(s_.val_OV0_PREDWNSC_LB_MODE, c.lb_mode) << c.what << ": kept only for formats 13 and 16";
  }
  EXPECT_EQ(hkdtest::tap_count("ASSERT:"), 0u);
}

}  // namespace
