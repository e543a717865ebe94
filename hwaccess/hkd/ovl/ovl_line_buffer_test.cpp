// The advanced line-buffer split of a scaler between its planes.
#include <gtest/gtest.h>

#include <vector>

#include "hwaccess/hkd/ovl/deint_pass.h"
#include "hwaccess/hkd/testing/kernel_board_testing.h"

namespace {

class LineBuffer : public hkdtest::KernelBoard {
 protected:
  // Answers {mode, P1 line, P1 wrap, P23 line, P23 wrap}.
  std::vector<uint32_t> split(uint32_t scaler, uint32_t format, uint32_t x_end, uint32_t y_step, uint32_t c_step,
                              uint32_t luma_only = 0, uint32_t chroma_only = 0) {
    AutoSetLBSetup s{};
    s.SurfaceFormat = format;
    s.HStepBy[0] = y_step;
    s.HStepBy[1] = c_step;
    s.Width = x_end;
    s.AdvancedMode = s.P1LineLength = s.P1WrapLength = s.P23LineLength = s.P23WrapLength = 99;
    AutoSetLBRequest r{luma_only, chroma_only, scaler, &s};
    AutoSetOverlayLineBuffer(&r);
    return {s.AdvancedMode, s.P1LineLength, s.P1WrapLength, s.P23LineLength, s.P23WrapLength};
  }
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
  AutoSetLBRequest empty{};
  AutoSetOverlayLineBuffer(&empty);
}

}  // namespace
