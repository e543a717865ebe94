// The analogue video decoder's tuning module through the core on the real
// decoder component: configuration options set and read back from the
// decoder, the offset conversion, the decimators, the Cr/Cb pairs, and the
// engine messages byte for byte as the engine receives them.
#include "tvapp/tuning/dtt_avdc.h"

#include <vector>

#include "platform/chip/chip.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/avdc/hwl_avdc.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

// The last engine message the module handed to the decoder, as bytes.
std::vector<uint8_t> g_tuned;
int g_tunes = 0;
// The last option set, and an option whose get answers a scripted value
// (the sample rate's comes from the kernel's clock, which the host's
// machine does not run).
uint32_t g_set_option = 0, g_set_value = 0;
uint32_t g_scripted_option = 0, g_scripted_value = 0;

}  // namespace

VYR_STANDIN(int, HwlAvdc_tune, (HWL_HANDLE avdc, void* request, void* reply)) {
  const uint8_t* m = static_cast<const uint8_t*>(request);
  g_tuned.assign(m, m + (m[0] | m[1] << 8));
  ++g_tunes;
  return VYR_REAL(HwlAvdc_tune)(avdc, request, reply);
}

VYR_STANDIN(int, HwlAvdc_SetConfig, (HWL_HANDLE avdc, uint32_t option, uint32_t value)) {
  g_set_option = option;
  g_set_value = value;
  return VYR_REAL(HwlAvdc_SetConfig)(avdc, option, value);
}

VYR_STANDIN(int, HwlAvdc_GetConfig, (HWL_HANDLE avdc, uint32_t option, uint32_t* value)) {
  if (g_scripted_option && option == g_scripted_option) {
    *value = g_scripted_value;
    return 0;
  }
  return VYR_REAL(HwlAvdc_GetConfig)(avdc, option, value);
}

namespace {

class Video : public dtttest::TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    initialize();
    uint32_t existed = 0;
    ASSERT_EQ(HwlAvdc_Open(&yprpb_, context_, HWL_AVDC_M430_YPRPB, 0, &existed), 0);
    g_tunes = 0;
    g_scripted_option = 0;
  }
  void TearDown() override {
    if (yprpb_) HwlAvdc_Close(yprpb_);
    TuningMachine::TearDown();
  }
  // A set through board control's handle of the YPrPb decoder; the dispatch result.
  int32_t set(uint32_t opcode, std::vector<int32_t> v) {
    v.resize(kDttMaxValues);
    DttParamRequest r{yprpb_, kDttAvdcId, 0, kDttSet, static_cast<int32_t>(opcode), 3, v.data()};
    return DTT_Dispatch(&r);
  }
  std::vector<int32_t> get(uint32_t opcode, uint32_t words, int32_t* result = nullptr, std::vector<int32_t> v = {}) {
    v.resize(kDttMaxValues, -7);
    DttParamRequest r{yprpb_, kDttAvdcId, 0, kDttGet, static_cast<int32_t>(opcode), words, v.data()};
    const int32_t got = DTT_Dispatch(&r);
    if (result) *result = got;
    v.resize(words);
    return v;
  }
  uint32_t option(uint32_t which) const {
    uint32_t value = 0;  // option 1 ORs its flags in
    EXPECT_EQ(HwlAvdc_GetConfig(yprpb_, which, &value), 0) << which;
    return value;
  }
  HWL_HANDLE yprpb_ = nullptr;
};

TEST_F(Video, DecoderFlagsPackIntoTheirOptionWordsAndReadBackByBit) {
  // Option 16's four flags: opcode 7 selector 0, 15 selector 1, 16
  // selector 2, 17 selector 3, each its input-mode register (2 on, 1 off);
  // a get reads the status registers, whose flags come back in bits 24,
  // 16, 8 and 0 of the option word.
  const struct {
    uint32_t opcode, mode_reg, status_reg, bit;
  } flags[] = {{7, 0xBCC, 0xB9C, 24}, {15, 0xB68, 0xBA4, 16}, {16, 0xB6C, 0xBAC, 8}, {17, 0xB70, 0xBB4, 0}};
  for (const auto& f : flags) {
    ASSERT_EQ(set(f.opcode, {1}), 0) << f.opcode;
    EXPECT_EQ(VyrCore_ReadReg32(0, f.mode_reg) & 3, 2u) << f.opcode;
    ASSERT_EQ(set(f.opcode, {0}), 0);
    EXPECT_EQ(VyrCore_ReadReg32(0, f.mode_reg) & 3, 1u) << f.opcode;
    for (const auto& g : flags) chip::reg_poke(g.status_reg, &g == &f ? 2 : 0);
    EXPECT_EQ(option(16), 1u << f.bit);
    for (const auto& g : flags) EXPECT_EQ(get(g.opcode, 1)[0], &g == &f ? 1 : 0) << f.opcode << " " << g.opcode;
  }
  // Option 5's three two-bit fields.
  ASSERT_EQ(set(9, {1, 2, 3}), 0);
  EXPECT_EQ(option(5), 0x030201u);
  EXPECT_EQ(get(9, 3), (std::vector<int32_t>{1, 2, 3}));
  // Option 1's two flags: bit 0 by opcode 3, bit 1 by opcode 4 (selector 1).
  ASSERT_EQ(set(3, {0}), 0);
  ASSERT_EQ(set(4, {1}), 0);
  EXPECT_EQ(option(1) & 3, 2u);
  EXPECT_EQ(get(4, 1)[0], 1);
  EXPECT_EQ(get(3, 1)[0], 0);
}

TEST_F(Video, TheOffsetOptionMovesItsZeroTo2048) {
  const struct {
    int32_t tool;
    uint32_t decoder;
  } rows[] = {{0, 2048}, {2048, 0}, {4095, 2047}, {100, 2148}};
  for (const auto& row : rows) {
    ASSERT_EQ(set(13, {row.tool}), 0) << row.tool;
    EXPECT_EQ(option(15), row.decoder) << row.tool;
    EXPECT_EQ(get(13, 1)[0], row.tool) << row.tool;
  }
  ASSERT_EQ(HwlAvdc_SetConfig(yprpb_, 15, 4095), 0);
  EXPECT_EQ(get(13, 1)[0], 2047);
}

TEST_F(Video, TheCrCbPairsAndTheDecimatorsReachTheDecoder) {
  ASSERT_EQ(set(12, {300, 400}), 0);
  int32_t cr = 0, cb = 0;
  ASSERT_EQ(HwlAvdc_GetCrCbGains(yprpb_, &cr, &cb), 0);
  EXPECT_EQ(cr, 300);
  EXPECT_EQ(cb, 400);
  EXPECT_EQ(get(12, 2), (std::vector<int32_t>{300, 400}));
  ASSERT_EQ(set(14, {2048 + 100, 2048 - 100}), 0);
  ASSERT_EQ(HwlAvdc_GetCrCbOffsets(yprpb_, &cr, &cb), 0);
  EXPECT_EQ(cr, 100);
  EXPECT_EQ(cb & 0xFFF, 0xF9C) << "-100 as 12-bit two's complement";
  EXPECT_EQ(get(14, 2)[0], 2148);
  for (uint32_t opcode : {5u, 6u}) {
    ASSERT_EQ(set(opcode, {1}), 0);
    uint32_t on = 0;
    ASSERT_EQ(DbgAvdc_GetYPrPbDecimatorEnable(yprpb_, opcode - 5, &on), 0);
    EXPECT_EQ(on, 1u) << opcode;
    EXPECT_EQ(get(opcode, 1)[0], 1);
    ASSERT_EQ(set(opcode, {0}), 0);
    EXPECT_EQ(get(opcode, 1)[0], 0);
  }
}

TEST_F(Video, TheSampleRateOptionCountsInHundreds) {
  // The decoder's answer (the kernel's clock does not answer on the host)
  // comes back unchanged.
  const int32_t r = set(2, {3});
  EXPECT_EQ(g_set_option, 13u);
  EXPECT_EQ(g_set_value, 300u);
  EXPECT_NE(r, 0);
  EXPECT_TRUE(printed("HwlAvdc_SetConfig() failed. (code=0x"));
  g_scripted_option = 13;
  g_scripted_value = 299;
  int32_t got = -1;
  EXPECT_EQ(get(2, 1, &got)[0], 2);
  EXPECT_EQ(got, 0);
  // Option 17 and the active width (option 18) pass as they are; the
  // latter prints its value first.
  ASSERT_EQ(set(18, {77}), 0);
  EXPECT_EQ(g_set_option, 17u);
  EXPECT_EQ(g_set_value, 77u);
  set(19, {720});
  EXPECT_EQ(g_set_option, 18u);
  EXPECT_TRUE(printed("H_Active = 720\n"));
}

TEST_F(Video, EngineParametersTravelAsVal16Messages) {
  ASSERT_EQ(set(20, {0x12345}), 0);
  ASSERT_EQ(g_tunes, 1);
  EXPECT_EQ(g_tuned, (std::vector<uint8_t>{14, 0, 0, 0, 0x00, 0x40, 0x20, 0, 69, 0, 0, 0, 0x45, 0x23}))
      << "opcode 20: VDEC code 214, the value's low 16 bits";
  int32_t r = -1;
  get(211, 1, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g_tuned, (std::vector<uint8_t>{14, 0, 0, 0, 0x00, 0x41, 0x20, 0, 66, 0, 0, 0, 0, 0}))
      << "a get polls with a zero value; 211 is its own code";
  // The byte layout independently of the engine.
  uint8_t m[kDttAvdcVal16Bytes];
  DttAvdc_BuildVal16(m, false, 0x7FF, 0xBEEF);
  EXPECT_EQ(m[8] | m[9] << 8, 0x3FF) << "the id keeps 10 bits";
  EXPECT_EQ(m[12] | m[13] << 8, 0xBEEF);
}

TEST_F(Video, EngineParametersWithSeveralFieldsTravelAsUtpMessages) {
  ASSERT_EQ(set(144, {6, 200, 7, 1, 0x11223344, 5, 2, -1, 0x01020304}), 0);
  ASSERT_EQ(g_tunes, 1);
  const std::vector<uint8_t> expected = {36, 0, 0, 0, 0x00, 0x40, 0x20, 0,    55,   0x10, 0,    0,
                                         7,  0, 2, 0, 1,    0,    0x44, 0x33, 0x22, 0x11, 5,    0,
                                         0,  0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01};
  EXPECT_EQ(g_tuned, expected);
  // A get of two fields writes v[0..5] from the reply and leaves v[6..8].
  std::vector<int32_t> sent = {6, 200, 7, 1, 0, 0, 2, 0, 0, 91, 92, 93};
  const std::vector<int32_t> v = get(144, 12, nullptr, sent);
  EXPECT_EQ(g_tuned[5], 0x41);
  EXPECT_EQ(std::vector<int32_t>(v.begin() + 6, v.end()), std::vector<int32_t>(sent.begin() + 6, sent.end()));
  EXPECT_NE(v[0], 6) << "the results start at v[0]";
  // The item head independently of the engine: the parameter in bits 0-9,
  // the UTP kind (4) in bits 10-13.
  const struct {
    uint32_t id;
    uint32_t head;
  } heads[] = {{0x3FF, 0x13FF}, {0x200, 0x1200}, {0x7FF, 0x13FF}, {0x1C01, 0x1001}};
  for (const auto& h : heads) {
    const DttAvdcUtpField field{0x10, 0xFF, 3};
    uint8_t m[16 + 10];
    DttAvdc_BuildUtp(m, true, h.id, 2, &field, 1);
    EXPECT_EQ(static_cast<uint32_t>(m[8] | m[9] << 8 | m[10] << 16 | m[11] << 24), h.head) << "id " << h.id;
  }
}

TEST_F(Video, OpcodesOutsideTheTableOrWithoutAnEngineCodeAnswerTen) {
  DTT_ToggleDebugMsg(1);
  for (int32_t opcode : {226, -1}) {
    tap_->mark();
    std::vector<int32_t> v(4);
    DttParamRequest r{yprpb_, kDttAvdcId, 0, kDttSet, opcode, 1, v.data()};
    EXPECT_EQ(DTT_Dispatch(&r), kDttNotSupported) << opcode;
    EXPECT_EQ(tap_->count(" Not Supported Opcode for AVDC module "), 1u) << opcode;
  }
  DTT_ToggleDebugMsg(0);
  tap_->mark();
  EXPECT_EQ(set(22, {1}), kDttNotSupported);
  EXPECT_EQ(tap_->count(" Not Supported Opcode (22) for VDEC \n"), 1u);
  EXPECT_EQ(g_tunes, 0);
  EXPECT_EQ(set(100, {1}), kDttNotSupported);
  EXPECT_TRUE(printed(" Not Supported Opcode (100) \n"));
  std::vector<int32_t> v(4);
  DttParamRequest r{yprpb_, kDttAadcId, 0, kDttSet, 1, 1, v.data()};
  EXPECT_EQ(DttAvdc_Handler(&r), kDttWrongModule);
}

TEST_F(Video, AFailedDecoderOptionPrintsItsLineAndAnswersTheCode) {
  // Option 16 with selector 4 is refused by the decoder (27).
  std::vector<int32_t> v(kDttMaxValues);
  v[0] = 0x40000;
  DttParamRequest r{yprpb_, kDttAvdcId, 0, kDttSet, 7, 1, v.data()};
  EXPECT_EQ(DTT_Dispatch(&r), kDttInvalidConversion);
  EXPECT_TRUE(printed("HwlAvdc_SetConfig() failed. (code=0x1B)\n!!!!! Line = "));
}

}  // namespace
