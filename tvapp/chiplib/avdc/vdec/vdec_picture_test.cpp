// Picture controls, comb buffers, comb-filter modes and the blue switch.
#include "tvapp/chiplib/avdc/vdec/vdec_testing.h"

namespace {

using namespace vdectest;

class VdecPicture : public VdecBoard {
 protected:
  void SetUp() override {
    VdecBoard::SetUp();
    init();
  }
};

TEST_F(VdecPicture, BrightnessWritesATenBitOffsetAndReadsBack) {
  struct Case {
    uint32_t set, stored, field;
  } cases[] = {{0, 0, 0x24A}, {127, 127, 0x3FD}, {128, 128, 0}, {255, 255, 0x1B3}, {300, 255, 0x1B3}};
  for (const Case& c : cases) {
    poke(0xAAD4, 0xFFFFFC00u);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_BRIGHTNESS, c.set), HFW_VDEC_OK);
    EXPECT_EQ(state().brightness, c.stored) << c.set;
    EXPECT_EQ(reg(0xAAD4), 0xFFFFFC00u | c.field) << c.set;
    ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_BRIGHTNESS), HFW_VDEC_OK);
    EXPECT_EQ(frame_.param1, c.stored) << c.set;
  }
  // Raw register values: +511 and -512 at the ends.
  for (auto [raw, read] : {std::pair{0x000u, 128u}, {0x1FFu, 277u}, {0x200u, 0u}, {0x3FFu, 128u}}) {
    poke(0xAAD4, raw);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_BRIGHTNESS, 9999), HFW_VDEC_OK);
    EXPECT_EQ(frame_.param1, read) << raw;
  }
}

TEST_F(VdecPicture, ContrastSaturationAndGains) {
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONTRAST, 200), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xAAD0), 0x02000000u | 800u) << "VBI contrast in the high half kept";
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_CONTRAST), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 200u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SATURATION, 255), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xAAE0), 0, 9), 1020u);
  EXPECT_EQ(field(reg(0xAAD8), 0, 9), 1020u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SATURATION), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 255u);
  // The colour-difference gains are the same fields.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CRCB_GAINS, 0x3FF, 0x155), HFW_VDEC_OK);
  EXPECT_EQ(field(reg(0xAAD8), 0, 9), 0x3FFu);
  EXPECT_EQ(field(reg(0xAAE0), 0, 9), 0x155u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_CRCB_GAINS), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0x3FFu);
  EXPECT_EQ(frame_.param2, 0x155u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CRCB_OFFSETS, 0x3FF, 0x101), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xAADC), 0x1FFu) << "nine bits";
  EXPECT_EQ(reg(0xAAE4), 0x101u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_CRCB_OFFSETS), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0x1FFu);
  EXPECT_EQ(frame_.param2, 0x101u);
}

TEST_F(VdecPicture, TintByStandard) {
  struct Case {
    uint32_t standard, tint, result, field;  // field 0xFFFF: nothing written
  } cases[] = {
      {1, 0, HFW_VDEC_OK, 0x400},
      {1, 127, HFW_VDEC_OK, 0x7F8},
      {5, 128, HFW_VDEC_OK, 0},
      {3, 255, HFW_VDEC_OK, 0x3F8},
      {9, 0, HFW_VDEC_OK, 0xFFFF},
      {26, 0, HFW_VDEC_OK, 0xFFFF},
      {6, 0, HFW_VDEC_ERR_NOT_APPLICABLE, 0xFFFF},
      {0, 0, HFW_VDEC_ERR_NOT_APPLICABLE, 0xFFFF},
      {27, 0, HFW_VDEC_ERR_NOT_APPLICABLE, 0xFFFF},
  };
  for (const Case& c : cases) {
    state().standard = c.standard;
    poke(0xAA90, 0x5A5A5A5A);
    log_on();
    EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_TINT, c.tint), c.result) << c.standard;
    if (c.field == 0xFFFF) {
      EXPECT_TRUE(writes().empty()) << c.standard;
    } else {
      EXPECT_EQ(reg(0xAA90), (0x5A5A5A5Au & ~0x7FFu) | c.field) << c.standard;
    }
  }
  // Read-back: the hue field of the 525-line standards, nothing for the others.
  state().standard = 2;
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_TINT, 17), HFW_VDEC_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_TINT), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 17u);
  state().standard = 10;
  state().tint = 77;
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_TINT, 5), HFW_VDEC_OK);
  EXPECT_EQ(state().tint, 77u);
  EXPECT_EQ(frame_.param1, 77u);
  state().standard = 6;
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_TINT, 5), HFW_VDEC_ERR_NOT_APPLICABLE);
  EXPECT_EQ(frame_.param1, 5u) << "a failed getter copies nothing back";
}

TEST_F(VdecPicture, CombBuffersCountThirtyTwoByteUnits) {
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_COMB_BUFFER, 0x100000, 0x200020, 0x3FFFFE0), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xAB60), 0x8000u);
  EXPECT_EQ(reg(0xAB64), 0x10001u);
  EXPECT_EQ(reg(0xAB70), 0x1FFFFFu);
  poke(0xAB64, 0x20);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_COMB_BUFFER), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0x100000u);
  EXPECT_EQ(frame_.param2, 0x400u) << "read from the register";
  EXPECT_EQ(frame_.param3, 0x3FFFFE0u);
}

TEST_F(VdecPicture, CombModesByStandardAndTheirReadBack) {
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_COMB_FILTER, 9), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0u) << "mode 0 after INIT";
  struct Case {
    uint32_t standard, mode, a544_top, read;
  } cases[] = {
      {9, 3, 0x8F, 4},  {1, 3, 0x80, 3}, {1, 4, 0x8F, 4},  {12, 1, 0x8F, 1}, {2, 2, 0x8F, 2},
      {20, 2, 0x8F, 5}, {4, 0, 0x8F, 5}, {16, 5, 0x8F, 5}, {17, 7, 0x8F, 5},
  };
  for (const Case& c : cases) {
    state().standard = 2;
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_COMB_FILTER, 0), HFW_VDEC_OK);  // back to the mode-0 setting
    state().standard = c.standard;
    state().combUpdated = 0;
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_COMB_FILTER, c.mode), HFW_VDEC_OK) << c.standard << " " << c.mode;
    EXPECT_EQ(state().combUpdated, 1u);
    EXPECT_EQ(reg(0xA544) >> 24, c.a544_top) << c.standard << " " << c.mode;
    ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_COMB_FILTER, 9), HFW_VDEC_OK) << c.standard << " " << c.mode;
    EXPECT_EQ(frame_.param1, c.read) << c.standard << " " << c.mode;
  }
}

TEST_F(VdecPicture, CombModeOneAfterThreeReadsBackAsNoMode) {
  state().standard = 1;
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_COMB_FILTER, 3), HFW_VDEC_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_COMB_FILTER, 1), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA500) >> 16, 0x7C30u);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_COMB_FILTER, 9), HFW_VDEC_ERR_NOT_DETECTED);
  EXPECT_EQ(frame_.param1, 9u);
  EXPECT_EQ(state().combFilterMode, 1u) << "kept as it was";
}

TEST_F(VdecPicture, CombRefusalsWriteNothing) {
  log_on();
  state().standard = 1;
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_COMB_FILTER, 6), HFW_VDEC_ERR_RANGE);
  state().standard = 0;
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_COMB_FILTER, 0), HFW_VDEC_ERR_NOT_RUNNING);
  state().standard = 27;
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_COMB_FILTER, 5), HFW_VDEC_ERR_NOT_RUNNING);
  EXPECT_TRUE(writes().empty());
}

TEST_F(VdecPicture, BlueSwitch) {
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_BLUE_SWITCH_MODE), HFW_VDEC_OK);
  EXPECT_TRUE(frame_.param1 == 2 && frame_.param2 == 1000 && frame_.param3 == 1000 && frame_.param4 == 0x1B2F806B);
  EXPECT_EQ(reg(0xAB3C), 0x22u);
  EXPECT_EQ(reg(0xAB44), 0x1B2F806Bu);
  EXPECT_EQ(reg(0xAB40) & 0x07FF07FFu, 1000u | 1000u << 16);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE, 1, 0xFFF, 3, 0x1234), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xAB3C), 1u);
  EXPECT_EQ(reg(0xAB40) & 0x07FF07FFu, 0x7FFu | 3u << 16);
  EXPECT_EQ(reg(0xAB44), 0x1234u);
  log_on();
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE, 3, 1, 1, 1), HFW_VDEC_ERR_RANGE);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(state().blueSwitch[0], 3u) << "the words the dispatcher stored stay";
}

}  // namespace
