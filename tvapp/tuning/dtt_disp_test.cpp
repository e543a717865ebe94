// The display tuning module through the core on the real display
// controller: the gamma tables read back from the display (blocks in its
// blue, green, red order, the computed curves' exponents), the dither
// settings read back from its registers, and the refusals before the
// display is touched.
#include "tvapp/tuning/dtt_disp.h"

#include <cmath>
#include <vector>

#include "platform/chip/chip.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

class DispTuning : public dtttest::TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    initialize();
  }
  int run(uint32_t opcode, std::vector<int32_t>* v, int32_t direction = kDttSet, uint32_t index = 1) {
    if (v->size() < kDttMaxValues) v->resize(kDttMaxValues, 0);
    DttParamRequest r = {nullptr,
                         kDttDispId,
                         static_cast<int32_t>(index),
                         direction,
                         static_cast<int32_t>(opcode),
                         static_cast<uint32_t>(v->size()),
                         v->data()};
    const int result = DTT_Dispatch(&r);
    handle_ = r.handle;
    return result;
  }
  int run_values(uint32_t opcode, std::vector<int32_t> v, int32_t direction = kDttSet) {
    return run(opcode, &v, direction);
  }
  // The display's table and record as it keeps them.
  std::vector<uint16_t> table(DispGammaRecord* record) {
    std::vector<uint16_t> t(3 * kDispGammaEntries);
    EXPECT_EQ(HwlDisp_GetGammaLUT(handle_, t.data(), record), 0);
    return t;
  }
  // Display 1 in a panel mode, as board control's panel start leaves it.
  void panel() {
    std::vector<int32_t> v;
    run(2, &v, 2);  // opens the instance
    ASSERT_NE(handle_, nullptr);
    static_cast<DispInstance*>(handle_)->state->mode_index = HWL_VIDEO_FMT_DVI_XXXXxXXXXP;
  }
  HWL_HANDLE handle_ = nullptr;
};

TEST_F(DispTuning, GammaTablesReachTheDisplayWithTheChannelsReversed) {
  // A table loads during the display's blanking: display 1 runs a mode.
  std::vector<int32_t> open;
  run(2, &open, 2);
  ASSERT_EQ(HwlDisp_SetMode(handle_, HWL_VIDEO_FMT_HD_1080I), 0) << out();
  // One value per block: the tool's red, green, blue go to blocks 2, 1, 0.
  ASSERT_EQ(run_values(4, {100, 200, 300}), 0) << out();
  DispGammaRecord record{};
  std::vector<uint16_t> t = table(&record);
  EXPECT_EQ(record.type, 6u);
  const uint32_t n = kDispGammaEntries;
  EXPECT_EQ(std::vector<uint16_t>(t.begin(), t.begin() + n), std::vector<uint16_t>(n, 300));
  EXPECT_EQ(std::vector<uint16_t>(t.begin() + n, t.begin() + 2 * n), std::vector<uint16_t>(n, 200));
  EXPECT_EQ(std::vector<uint16_t>(t.begin() + 2 * n, t.end()), std::vector<uint16_t>(n, 100));
  // The tool's three blocks in its order, reversed; a get sets as well.
  std::vector<int32_t> v(3 * n);
  for (uint32_t k = 0; k < n; ++k) {
    v[k] = static_cast<int32_t>(k);              // red
    v[n + k] = static_cast<int32_t>(k / 2);      // green
    v[2 * n + k] = static_cast<int32_t>(k / 4);  // blue
  }
  ASSERT_EQ(run(2, &v, kDttGet), 0);
  t = table(&record);
  EXPECT_EQ(t[0 * n + 1000], 250);
  EXPECT_EQ(t[1 * n + 1000], 500);
  EXPECT_EQ(t[2 * n + 1000], 1000);
  // Computed curves: the exponents x 10000 in the tool's order, red first.
  ASSERT_EQ(run_values(3, {22000, 22000, 24000}), 0);
  t = table(&record);
  EXPECT_EQ(record.type, 1u);
  EXPECT_DOUBLE_EQ(record.gamma[0], 2.4) << "blue";
  EXPECT_DOUBLE_EQ(record.gamma[1], 2.2);
  EXPECT_DOUBLE_EQ(record.gamma[2], 2.2);
  EXPECT_EQ(t[512], static_cast<uint16_t>(std::pow(512.0 / 1024.0, 1.0 / 2.4) * 1024.0)) << "blue's curve";
  // The presets, in either direction.
  ASSERT_EQ(run_values(5, {}, kDttGet), 0);
  table(&record);
  EXPECT_EQ(record.type, 2u);
  ASSERT_EQ(run_values(8, {}), 0);
  table(&record);
  EXPECT_EQ(record.type, 5u);
}

TEST_F(DispTuning, AGammaTableOnADisplayWithoutOneIsTheDisplaysAnswer) {
  std::vector<int32_t> v = {1, 2, 3};
  EXPECT_EQ(run(4, &v, kDttSet, 2), HWL_ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(printed("HwlDisp_SetGammaLUT() failed. (code=0x15  line=")) << out();
}

TEST_F(DispTuning, TheDitherIsCheckedValueByValueAndReadBackFromTheRegisters) {
  ASSERT_NO_FATAL_FAILURE(panel());
  // v[0] = 7 is refused before v[1] is looked at; the display is untouched.
  const uint32_t before = chip::reg_peek(0x0);
  tap_->mark();
  EXPECT_EQ(run_values(79, {7, 9, 0, 9, 9, 9, 9}), kDttNotSupported);
  EXPECT_EQ(tap_->count(" Not Supported Value (7) for LVDS_DVO_POSITIONAL_DITHER_SEL \n"), 1u) << out();
  EXPECT_EQ(tap_->count("LVDS_DVO_DITHER_INPUT_TRUNCATION"), 0u);
  EXPECT_EQ(chip::reg_peek(0x0), before);
  const struct {
    std::vector<int32_t> v;
    const char* text;
  } refused[] = {{{1, 2, 0, 0, 0, 0, 0}, " Not Supported Value (2) for LVDS_DVO_DITHER_INPUT_TRUNCATION \n"},
                 {{1, 0, 0, 2, 0, 0, 0}, " Not Supported Value (2) for LVDS_DVO_RANDOM_DITHER_BITS \n"},
                 {{1, 0, 0, 0, 5, 0, 0}, " Not Supported Value (5) for LVDS_DVO_RANDOM_DITHER_SEL \n"},
                 {{1, 0, 0, 0, 0, 2, 0}, " Not Supported Value (2) for LVDS_DVO_RANDOM_DITHER_LFSR_BITS \n"},
                 {{1, 0, 0, 0, 0, 0, 2}, " Not Supported Value (2) for LVDS_DVO_RANDOM_DITHER_DISTRIBUTION_SEL \n"}};
  for (const auto& r : refused) {
    EXPECT_EQ(run_values(79, r.v), kDttNotSupported) << r.text;
    EXPECT_TRUE(printed(r.text)) << r.text;
  }
  // v[0] = 3 with truncation: mode 0, 8 bits out.
  ASSERT_EQ(run_values(79, {3, 1, 0, 0, 1, 0, 0}), 0) << out();
  uint32_t enable = 9, mode = 9, in = 0, out_bits = 0;
  DispDitherRequest noise{};
  ASSERT_EQ(HwlDisp_GetDVIDither(handle_, &enable, &mode, &noise, &in, &out_bits), 0);
  EXPECT_EQ(enable, 1u);
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(in, 10u);
  EXPECT_EQ(out_bits, 8u);
  // A fixed long seed (v[4] = 3, v[5] = 1): the display writes its seed.
  ASSERT_EQ(run_values(79, {4, 0, 0, 1, 3, 1, 1}), 0) << out();
  std::vector<int32_t> v(7, -1);
  ASSERT_EQ(run(79, &v, 2), 0) << "any non-zero direction reads";
  v.resize(7);
  // The display clears its load bit once the seed is written, so the seed
  // reads back as a display seed: v[4] is 2.
  EXPECT_EQ(v, (std::vector<int32_t>{4, 0, 0x2AAAAAAA, 1, 2, 1, 1}));
  // Off: v[0] = 0, no noise dither.
  ASSERT_EQ(run_values(79, {0, 0, 5, 0, 0, 0, 0}), 0);
  v.assign(7, -1);
  ASSERT_EQ(run(79, &v, kDttGet), 0);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 0);
}

TEST_F(DispTuning, TheHandlersTextsAndTheDisplaysRefusalOutsideAPanelMode) {
  std::vector<int32_t> v(7, 0);
  v[0] = 1;
  EXPECT_EQ(run(79, &v), 0x09000002) << "not a panel mode";
  DTT_ToggleDebugMsg(1);
  EXPECT_EQ(run(87, &v), kDttNotSupported);
  EXPECT_TRUE(printed(" Not Supported Opcode for DISP module \n"));
  EXPECT_EQ(run(1, &v), kDttNotSupported);
  EXPECT_TRUE(printed(" Not Supported Opcode (1) \n"));
  DTT_ToggleDebugMsg(0);
  DttParamRequest r = {handle_, kDttFeId, 1, 0, 2, 0, v.data()};
  EXPECT_EQ(DttDisp_Handler(&r), kDttWrongModule);
  // Without a values array a served opcode reads and changes nothing.
  EXPECT_EQ(DTT_GetParameter(nullptr, kDttDispId, 1, 79, 0, nullptr), 0);
  EXPECT_EQ(DTT_GetParameter(nullptr, kDttDispId, 1, 1, 0, nullptr), kDttNotSupported);
}

}  // namespace
