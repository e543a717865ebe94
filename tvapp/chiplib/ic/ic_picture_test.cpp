// Picture control: validation of a set, what a set sends once the display
// has told its mode, the mute table, destination space, the default
// levels, and the display's controls reaching the instance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/ic/ic_testing.h"

namespace {

using ictest::Message;

// Fixture that opens IC 1 on the simulated board and keeps its handle for the whole test. Until a
// test calls connect(), the instance has no display mode, so a set is only stored. After it, a set
// also sends tables, which tables() picks out of the recorded messages.
class IcPicture : public ictest::IcBoard {
 protected:
  // The base goes first because open_ic needs the board. Messages and console text from the open
  // are then dropped, so a test sees only what its own calls produce.
  void SetUp() override {
    IcBoard::SetUp();
    ic_ = open_ic(HWL_PRI_IC1);
    ictest::clear_messages();
    console_.clear();
  }
  void TearDown() override {
    HwlIc_Close(ic_);
    IcBoard::TearDown();
  }
  // IC 1 between V0SCALE and display 1 in the 720-line HD mode.
  HWL_HANDLE connect() {
    // The mode has to reach the instance through the connection. Messages sent while connecting
    // are cleared afterwards, so a later count of nine tables belongs to the call under test
    // alone.
    HWL_HANDLE d1 = display_in(1, HWL_VIDEO_FMT_HD_720P, 0);
    EXPECT_EQ(HwlIc_Connect(ic_, HWL_DISP, d1), 0) << console_.text();
    ictest::clear_messages();
    return d1;
  }
  // In each message payload[0] is the table index, payload[1] the conversion kind, and the table's
  // words start at payload[2].
  std::vector<Message> tables() const { return ictest::messages_of(HKI_IC_PC_COL_CON); }
  HWL_HANDLE ic_ = nullptr;
};

TEST_F(IcPicture, ASetIsValidatedGroupByGroup) {
  // NaN fails every ordered comparison, so a range check that only asks "below the minimum or
  // above the maximum" would let it through; the NaN cases pin down that it is refused.
  const double nan = std::nan("");
  // One set per case: mask becomes ePictureControl, fill then writes the fields, and line is the
  // console text expected, null where none is checked.
  struct Case {
    uint32_t mask;
    std::function<void(HWL_IC_PC_COLOR_VALUES&)> fill;
    int result;
    const char* line;
  } cases[] = {
      {0x0008, [](auto& v) { v.dwBrightness = 0; }, 0, nullptr},
      {0x0008, [](auto& v) { v.dwBrightness = 100; }, 0, nullptr},
      {0x0008, [](auto& v) { v.dwBrightness = 100.5; }, 7, "HwlIc_PcSetPicture: dwBrightness value is INVALID.\n"},
      {0x0008, [](auto& v) { v.dwBrightness = -20; }, 7, "HwlIc_PcSetPicture: dwBrightness value is INVALID.\n"},
      {0x0008, [&](auto& v) { v.dwBrightness = nan; }, 7, "HwlIc_PcSetPicture: dwBrightness value is INVALID.\n"},
      {0x0001, [](auto& v) { v.iTint = -180; }, 0, nullptr},
      {0x0001, [](auto& v) { v.iTint = 180; }, 0, nullptr},
      {0x0001, [&](auto& v) { v.iTint = nan; }, 7, "HwlIc_PcSetPicture: iTint value is INVALID.\n"},
      {0x4000, [](auto&) {}, 7, "HwlIc_PcSetPicture: ePictureControl value is INVALID.\n"},
      {0x0000, [](auto&) {}, 7, "HwlIc_PcSetPicture: ePictureControl value is INVALID.\n"},
      {0x0040, [](auto& v) { v.rgbGain = {1, 2.5, 1}; }, 7, "HwlIc_PcSetPicture: one of rgbGain values is INVALID.\n"},
      {0x0200, [&](auto& v) { v.sourceOffset = {0, 0, nan}; }, 7,
       "HwlIc_PcSetPicture: one of Source Offset values is INVALID.\n"},
      {0x0400, [](auto& v) { v.stChromaticity.yWhiteChromaticity = 1.5; }, 7,
       "HwlIc_PcSetPicture: one of RGBW chromaticity values is INVALID.\n"},
      {0x1000, [](auto& v) { v.whiteLevel = 257; }, 7, "HwlIc_PcSetPicture: whiteLevel value is INVALID.\n"},
      {0x2000,
       [](auto& v) {
         // Bit 0 marks the matrices as given, which turns the coefficient check on. The bound
         // itself is refused: 4 fails here, while the same 4 passes in the next case, where the
         // bit is clear.
         v.cscMatrices.sourceMatricesControl = 1;
         v.cscMatrices.matrix709[2][3] = 4;
       },
       7, "HwlIc_PcSetPicture: CSC matrix coefficient is INVALID, must be between -4 and 4.\n"},
      {0x2000, [](auto& v) { v.cscMatrices.matrix709[2][3] = 4; }, 0, nullptr},         // matrices not given
      {0x0008, [](auto& v) { v.dwBrightness = 100, v.dwContrast = 500; }, 0, nullptr},  // contrast not in the mask
  };
  // The record starts zeroed for each case, but the handle is shared, so accepted sets build up in
  // the one instance.
  for (const Case& c : cases) {
    console_.clear();
    HWL_IC_PC_COLOR_VALUES v{};
    v.ePictureControl = c.mask;
    c.fill(v);
    EXPECT_EQ(HwlIc_PcSetPicture(ic_, &v), c.result) << "mask " << c.mask;
    if (c.line) {
      EXPECT_TRUE(console_.contains(c.line)) << c.line;
    }
  }
  EXPECT_EQ(HwlIc_PcSetPicture(ic_, nullptr), HWL_ERROR_NULL_POINTER);
  // The last case sets brightness 100 and puts 500 in contrast without its mask bit, so brightness
  // reads 100 and contrast keeps its default of 50.
  EXPECT_EQ(instance(1)->pc.dwBrightness, 100.0) << "the last accepted brightness";
  EXPECT_EQ(instance(1)->pc.dwContrast, 50.0);
  // No display mode yet: stored, nothing sent, and no colour converts.
  EXPECT_TRUE(ictest::messages().empty());
  const uint16_t in[3] = {64, 512, 512};
  uint16_t out[3] = {};
  // 30 is HWL_IC_ERROR_MODE: the instance exists but has no mode to convert for. Name 3 is no
  // instance at all and is refused as a parameter.
  EXPECT_EQ(Ic_ConvertColour(context_, HWL_PRI_IC1, in, out, 0), 30);
  EXPECT_EQ(Ic_ConvertColour(context_, 3, in, out, 0), HWL_ERROR_BAD_PARAMETER);
}

TEST_F(IcPicture, ABackgroundColourResendsEveryTableAndBuildsTheMuteTable) {
  connect();
  HWL_IC_PC_COLOR_VALUES v{};
  v.ePictureControl = HWL_IC_PC_BACKGROUND_COLOR;
  // The record holds 8-bit red, green, blue, while the converter takes 10-bit green, blue, red. So
  // {255, 0, 0} becomes {0, 0, 1020}, each byte being multiplied by 4.
  v.backgroundColour[0] = 255;  // red
  ASSERT_EQ(HwlIc_PcSetPicture(ic_, &v), 0) << console_.text();
  const auto t = tables();
  // Eight converter tables, indices 0 to 7, followed by the mute table as index 8.
  ASSERT_EQ(t.size(), 9u);
  // Kind 4 on display 1, not standard definition: kind 13, output space 2.
  const IcInstance* in = instance(1);
  EXPECT_EQ(in->conversion_kind, 13u);
  EXPECT_EQ(in->output_space, 2u);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(t[i].payload[0], i);
  // The mute table: the colour (0, 0, 1020) in green, blue, red through the
  // neutral converter (table 3), kept with its limits.
  const HwlChipInfo* fw = &context_->chip_info;
  // user_matrix[1] is the 709 matrix, the one table 3 is computed from here; the brightness test
  // uses the 601 matrix at index 0 for table 0.
  ictest::DefaultBlock b(&in->user_matrix[1]);
  IcColConTable neutral{}, mute{};
  ASSERT_EQ(HfwIcpc_GetColConValues(fw, 3, 13, 2, &b.params, &neutral), 0);
  const int16_t colour[3] = {0, 0, 1020};
  int16_t converted[3] = {};
  ASSERT_EQ(HfwIcpc_ConvertColour(fw, colour, converted, &neutral), 0);
  // The mute table is built from the colour after conversion, so the neutral converter has to be
  // computed and applied first.
  ASSERT_EQ(HfwIcpc_GetMuteColCon(fw, converted, &neutral, &mute), 0);
  EXPECT_EQ(t[8].payload[0], 8u);
  EXPECT_EQ(t[8].payload[1], 13u);
  EXPECT_EQ(std::memcmp(t[8].payload + 2, mute.word, sizeof mute.word), 0);
  // The overlay converts its background with the same neutral converter.
  uint16_t out[3] = {};
  const uint16_t c_in[3] = {0, 0, 1020};
  ASSERT_EQ(Ic_ConvertColour(context_, HWL_PRI_IC1, c_in, out, 0), 0);
  EXPECT_EQ(out[2], static_cast<uint16_t>(converted[2]));
}

TEST_F(IcPicture, DestinationSpaceThreeWaitsForAChromaticitySet) {
  // The chromaticity flag is the process's: a child that never set it.
  const int status = disptest::run_in_process(
      [](HwlProcessContext* context, void*) {
        // Each failed check sets its own bit, so the child's status tells which step went wrong;
        // all of them together give 126, which still fits an exit status.
        HWL_HANDLE h = nullptr;
        uint32_t existed = 0;
        if (HwlIc_Open(&h, context, HWL_SEC_IC, HWL_MODE_SHARED, &existed) != 0) return 1;
        int bad = 0;
        // 31 is HWL_IC_ERROR_FIRMWARE, the answer while no chromaticity set has been made. Space 6
        // is refused with 7 because the range ends at 5.
        if (HwlIc_PcSetDestinationSpace(h, 3) != 31) bad |= 2;
        if (HwlIc_PcSetDestinationSpace(h, 6) != 7) bad |= 4;
        HWL_IC_PC_COLOR_VALUES v{};
        // Chromaticity combined with another group is accepted as a set but does not unlock space
        // 3; only a mask of exactly HWL_IC_PC_CHROMATICITY does.
        v.ePictureControl = HWL_IC_PC_CHROMATICITY | HWL_IC_PC_TINT;
        if (HwlIc_PcSetPicture(h, &v) != 0 || HwlIc_PcSetDestinationSpace(h, 3) != 31) bad |= 8;
        v.ePictureControl = HWL_IC_PC_CHROMATICITY;
        if (HwlIc_PcSetPicture(h, &v) != 0 || HwlIc_PcSetDestinationSpace(h, 3) != 0) bad |= 16;
        uint32_t space = 0;
        if (HwlIc_PcGetDestinationSpace(h, &space) != 0 || space != 3) bad |= 32;
        // The stored mask is that of the last set, not a union: the tint bit from the earlier set
        // is gone.
        if (Ic_FrameInstance(context->frame, 2)->pc.ePictureControl != HWL_IC_PC_CHROMATICITY) bad |= 64;
        HwlIc_Close(h);
        return bad;
      },
      nullptr);
  EXPECT_EQ(status, 0);
  // Destination space 1 on an HD mode keeps kind 13 and sends output space 1.
  connect();
  ASSERT_EQ(HwlIc_PcSetDestinationSpace(ic_, 1), 0);
  EXPECT_EQ(instance(1)->conversion_kind, 13u);
  EXPECT_EQ(instance(1)->output_space, 1u);
  EXPECT_EQ(tables().size(), 9u);
}

TEST_F(IcPicture, TheDisplaysBrightnessRewritesOnlyItsField) {
  HWL_HANDLE d1 = connect();
  HWL_IC_PC_COLOR_VALUES v{};
  // Contrast is moved off its default first, so that the brightness change can be seen to leave it
  // alone.
  v.ePictureControl = HWL_IC_PC_CONTRAST;
  v.dwContrast = 70;
  ASSERT_EQ(HwlIc_PcSetPicture(ic_, &v), 0);
  ictest::clear_messages();
  ASSERT_EQ(HwlDisp_SetBrightnessEx(d1, 3, 30.0f), 0) << console_.text();
  const IcInstance* in = instance(1);
  EXPECT_EQ(in->pc.ePictureControl, static_cast<uint32_t>(HWL_IC_PC_BRIGHTNESS));
  EXPECT_EQ(in->pc.dwBrightness, 30.0);
  EXPECT_EQ(in->pc.dwContrast, 70.0) << "the other fields as they were";
  EXPECT_EQ(in->pc.blackLevel, 0.0) << "the default levels the get returned are not written";
  const auto t = tables();
  ASSERT_EQ(t.size(), 9u) << "reapplied";
  ictest::DefaultBlock b(&in->user_matrix[0]);
  // The computation layer takes hundredths: 30.0 becomes 3000 and 70.0 becomes 7000. Contrast is
  // included although the last mask names only brightness, because a reapply works from the whole
  // stored record.
  b.params.brightness = 3000;
  b.params.contrast = 7000;
  IcColConTable expected{};
  ASSERT_EQ(HfwIcpc_GetColConValues(&context_->chip_info, 0, 13, 2, &b.params, &expected), 0);
  EXPECT_EQ(std::memcmp(t[0].payload + 2, expected.word, sizeof expected.word), 0);

  // A get with no level ever set answers the display mode's default levels.
  HWL_IC_PC_COLOR_VALUES got{};
  // 0x1CFF asks for tint through RGB offset, chromaticity and both levels; source gain, source
  // offset and the CSC matrices are left out.
  got.ePictureControl = 0x1CFF;
  ASSERT_EQ(HwlIc_PcGetPicture(ic_, &got), 0);
  float black = 0, white = 0;
  ASSERT_EQ(HfwIcpc_GetDefaultLevel(&context_->chip_info, 4, 1, &black), 0);
  ASSERT_EQ(HfwIcpc_GetDefaultLevel(&context_->chip_info, 4, 2, &white), 0);
  // Widening a float to double is exact, so plain equality holds.
  EXPECT_EQ(got.blackLevel, static_cast<double>(black));
  EXPECT_EQ(got.whiteLevel, static_cast<double>(white));
  EXPECT_EQ(got.dwSaturation, 50.0);
  EXPECT_EQ(got.rgbGain.GComponent, 1.0);
  got.ePictureControl = 0;
  EXPECT_EQ(HwlIc_PcGetPicture(ic_, &got), HWL_ERROR_BAD_PARAMETER);
  HwlIc_Disconnect(ic_, HWL_DISP, d1);
}

TEST_F(IcPicture, BeforeAModeAGetReturnsTheStoredValuesAndAnswers7) {
  HWL_IC_PC_COLOR_VALUES got{};
  // Only tint is asked for, yet contrast comes back as 50: the stored record is returned whole
  // even though the call answers an error.
  got.ePictureControl = 1;
  EXPECT_EQ(HwlIc_PcGetPicture(ic_, &got), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("Ic_PcGetPicture: Display mode is INVALID.\n"));
  EXPECT_EQ(got.dwContrast, 50.0);
  // 9 is neither muted nor unmuted, so reading 1 afterwards proves the answer was written. The
  // reply has to be scripted before the call that asks for it.
  uint32_t muted = 9;
  ictest::script_reply(HKI_IC_IS_PC_MUTED, {1});
  ASSERT_EQ(HwlIc_PcIsPictureMuted(ic_, &muted), 0);
  EXPECT_EQ(muted, 1u) << "the kernel side's answer";
  EXPECT_EQ(HwlIc_PcIsPictureMuted(ic_, nullptr), HWL_ERROR_NULL_POINTER);
}

}  // namespace
