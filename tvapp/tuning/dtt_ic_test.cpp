// The image-correction tuning module through the core on the real
// image-correction component: the records each opcode hands the component
// (recorded on the way in, then passed on), and the module's remembered
// enhancement state. The component's gets of dynamic contrast and colour
// management ask the kernel's image-correction service, which on the host
// answers zeros, and its picture get needs a display connection: a test
// that reads back scripts those answers (the conversions are the module's).
#include "tvapp/tuning/dtt_ic.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/chiplib/ic/hwl_ic.h"
#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/chiplib/ic/ic_state.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

// The records the module handed the component last, and scripted answers
// of the picture-control get (0: the component's own).
std::vector<HWL_IC_DC_DYNAMIC_CONTRAST> g_dc;
std::vector<HWL_IC_PC_COLOR_VALUES> g_pc;
std::vector<uint32_t> g_spaces;
bool g_script_pc = false;
HWL_IC_PC_COLOR_VALUES g_pc_answer{};
bool g_script_dc = false;
HWL_IC_DC_DYNAMIC_CONTRAST g_dc_answer{};
std::vector<HWL_IC_CM_SET_COLOR> g_cm_asked;
HWL_IC_CM_SET_COLOR g_cm_answer{};

}  // namespace

VYR_STANDIN(int, HwlIc_DcSetDynamicContrast, (HWL_HANDLE handle, const HWL_IC_DC_DYNAMIC_CONTRAST* record)) {
  g_dc.push_back(*record);
  return VYR_REAL(HwlIc_DcSetDynamicContrast)(handle, record);
}

VYR_STANDIN(int, HwlIc_DcGetDynamicContrast, (HWL_HANDLE handle, HWL_IC_DC_DYNAMIC_CONTRAST* record)) {
  if (!g_script_dc) return VYR_REAL(HwlIc_DcGetDynamicContrast)(handle, record);
  *record = g_dc_answer;
  return 0;
}

VYR_STANDIN(int, HwlIc_CmGet, (HWL_HANDLE, HWL_IC_CM_SET_COLOR* record)) {
  g_cm_asked.push_back(*record);
  const uint32_t type = record->eColorType, control = record->eColorControl;
  *record = g_cm_answer;
  record->eColorType = type;
  record->eColorControl = control;
  return 0;
}

VYR_STANDIN(int, HwlIc_PcSetPicture, (HWL_HANDLE handle, const HWL_IC_PC_COLOR_VALUES* record)) {
  g_pc.push_back(*record);
  return VYR_REAL(HwlIc_PcSetPicture)(handle, record);
}

VYR_STANDIN(int, HwlIc_PcGetPicture, (HWL_HANDLE handle, HWL_IC_PC_COLOR_VALUES* record)) {
  if (g_script_pc) {
    const uint32_t control = record->ePictureControl;
    *record = g_pc_answer;
    record->ePictureControl = control;
    return 0;
  }
  return VYR_REAL(HwlIc_PcGetPicture)(handle, record);
}

VYR_STANDIN(int, HwlIc_PcSetDestinationSpace, (HWL_HANDLE handle, uint32_t space)) {
  g_spaces.push_back(space);
  return VYR_REAL(HwlIc_PcSetDestinationSpace)(handle, space);
}

namespace {

class Picture : public dtttest::TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    initialize();
    uint32_t existed = 0;
    ASSERT_EQ(HwlIc_Open(&ic_, context_, 1, 0, &existed), 0);
    g_dc.clear();
    g_pc.clear();
    g_spaces.clear();
    g_script_pc = false;
    g_script_dc = false;
    g_dc_answer = {};
    g_cm_asked.clear();
  }
  void TearDown() override {
    g_script_pc = false;
    if (ic_) HwlIc_Close(ic_);
    TuningMachine::TearDown();
  }
  int32_t run(int32_t direction, uint32_t opcode, std::vector<int32_t>& v) {
    v.resize(kDttMaxValues);
    DttParamRequest r{ic_, kDttIcId, 1, direction, static_cast<int32_t>(opcode), 1, v.data()};
    return DTT_Dispatch(&r);
  }
  int32_t set(uint32_t opcode, std::vector<int32_t> v) { return run(kDttSet, opcode, v); }
  std::vector<int32_t> get(uint32_t opcode, uint32_t words, int32_t* result = nullptr, std::vector<int32_t> v = {}) {
    v.resize(kDttMaxValues, -7);
    const int32_t got = run(kDttGet, opcode, v);
    if (result) *result = got;
    v.resize(words);
    return v;
  }
  static const uint32_t* words(const HWL_IC_DC_DYNAMIC_CONTRAST& dc) { return reinterpret_cast<const uint32_t*>(&dc); }
  HWL_HANDLE ic_ = nullptr;
};

TEST_F(Picture, BlmEnableReplaysTheRememberedPointsOrTwos) {
  ASSERT_EQ(set(49, {1}), 0);
  ASSERT_EQ(g_dc.size(), 1u);
  EXPECT_EQ(g_dc[0].eDynamicContrastControl, 0x10000);
  EXPECT_EQ(words(g_dc[0])[36], 1u) << "the BLM enable";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_dc[0].dwAnalysisWords[i], 2u) << "before any opcode 51: " << i;
  ASSERT_EQ(set(51, {10, 20, 30, 40, 50, 60, 70, 80}), 0);
  ASSERT_EQ(set(49, {1}), 0);
  ASSERT_EQ(g_dc.size(), 3u);
  EXPECT_EQ(std::vector<uint32_t>(g_dc[2].dwAnalysisWords, g_dc[2].dwAnalysisWords + 8),
            (std::vector<uint32_t>{10, 30, 50, 70, 20, 40, 60, 80}))
      << "four x then four y";
  // Off sends no points.
  ASSERT_EQ(set(49, {0}), 0);
  EXPECT_EQ(words(g_dc[3])[36], 0u);
  EXPECT_EQ(g_dc[3].dwAnalysisWords[0], 0u);
}

TEST_F(Picture, DeflectionAndChromaLutEnablesReplayWhatTheirOpcodesRemembered) {
  ASSERT_EQ(set(48, {1}), 0);
  EXPECT_EQ(g_dc.back().eDynamicContrastControl, 0x8000);
  EXPECT_EQ(words(g_dc.back())[35], 1u);
  EXPECT_EQ(words(g_dc.back())[37], 0u) << "Lo before any opcode 50";
  EXPECT_EQ(words(g_dc.back())[38], 0u) << "Hi";
  ASSERT_EQ(set(50, {111, 222}), 0);
  ASSERT_EQ(set(48, {1}), 0);
  EXPECT_EQ(words(g_dc.back())[37], 111u);
  EXPECT_EQ(words(g_dc.back())[38], 222u);
  ASSERT_EQ(set(47, {0}), 0);
  EXPECT_EQ(g_dc.back().eDynamicContrastControl, 0x4000);
  EXPECT_EQ(g_dc.back().dwChromaLUTMode, 0u);
  for (uint32_t w : g_dc.back().dwChromaLut) EXPECT_EQ(w, 0u);
  // A LUT whose set the component refuses (mode 3) is still remembered.
  std::vector<int32_t> lut = {3};
  for (int i = 0; i < 32; ++i) lut.push_back(i * 100 - 1000);
  EXPECT_NE(set(52, lut), 0);
  EXPECT_TRUE(printed("HwlIc_DcSetDynamicContrast() failed. (code=0x"));
  ASSERT_EQ(set(47, {2}), 0);
  int16_t sent[32];
  std::memcpy(sent, g_dc.back().dwChromaLut, sizeof sent);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(sent[i], i * 100 - 1000) << i;
  EXPECT_EQ(g_dc.back().dwChromaLUTMode, 2u);
}

TEST_F(Picture, DynamicContrastFieldsTravelByTheirControlBits) {
  const struct {
    uint32_t opcode;
    int32_t bit;
    uint32_t word;
    int32_t value;
  } fields[] = {{11, 0x1, 1, 7},      {12, 0x2, 2, 9},      {16, 0x8, 6, 200},    {17, 0x10, 7, 40},
                {18, 0x20, 8, 60},    {19, 0x40, 9, 1000},  {20, 0x80, 10, 900},  {21, 0x100, 11, 100},
                {22, 0x200, 12, 800}, {23, 0x400, 13, 300}, {24, 0x800, 14, 200}, {26, 0x1000, 15, 2048},
                {31, 0x2000, 16, 2},  {53, 0x20000, 17, 5}, {54, 0x40000, 47, 6}};
  for (const auto& f : fields) {
    ASSERT_EQ(set(f.opcode, {f.value}), 0) << f.opcode;
    ASSERT_FALSE(g_dc.empty());
    EXPECT_EQ(g_dc.back().eDynamicContrastControl, f.bit) << f.opcode;
    EXPECT_EQ(words(g_dc.back())[f.word], static_cast<uint32_t>(f.value)) << f.opcode;
  }
  // The gets ask for the thirteen fields and take the opcode's.
  g_script_dc = true;
  for (const auto& f : fields) {
    if (f.opcode > 31) continue;
    reinterpret_cast<uint32_t*>(&g_dc_answer)[f.word] = static_cast<uint32_t>(f.value + 1);
  }
  for (const auto& f : fields) {
    if (f.opcode <= 31) {
      EXPECT_EQ(get(f.opcode, 1)[0], f.value + 1) << f.opcode;
    }
  }
  g_script_dc = false;
  // Opcode 13: four values x 100; a get of 499 yields 4.
  ASSERT_EQ(set(13, {5, 6, 7, 8}), 0);
  EXPECT_TRUE(printed(" Top : 500 \n"));
  EXPECT_EQ(g_dc.back().eDynamicContrastControl, 0x4);
  EXPECT_EQ(g_dc.back().wHistogramSetup[0], 500u);
  EXPECT_EQ(g_dc.back().wHistogramSetup[3], 800u);
  g_script_dc = true;
  g_dc_answer.wHistogramSetup[0] = 499;
  g_dc_answer.wHistogramSetup[1] = 600;
  EXPECT_EQ(get(13, 4), (std::vector<int32_t>{4, 6, 0, 0}));
  g_script_dc = false;
  // A value the component refuses: its code and the failure line.
  EXPECT_EQ(set(22, {100}), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(printed("HwlIc_DcSetDynamicContrast() failed. (code=0x7)\n!!!!! Line = "));
  // Opcode 25 with mode 1 sets the chroma gain alone; another mode sets the
  // other fields back as they are.
  ASSERT_EQ(set(25, {1, 3000}), 0);
  EXPECT_EQ(g_dc.back().eDynamicContrastControl, 0x1000);
  EXPECT_EQ(g_dc.back().dwChromaGain, 3000u);
  g_script_dc = true;
  g_dc_answer = {};
  g_dc_answer.dwPeakWhtLimit = 800;
  g_dc_answer.dwChromaGain = 2000;
  ASSERT_EQ(set(25, {0, 0}), 0);
  EXPECT_EQ(g_dc.back().eDynamicContrastControl, 0xFFF);
  EXPECT_EQ(g_dc.back().dwPeakWhtLimit, 800u);
  EXPECT_EQ(get(25, 1)[0], -7) << "no get";
  EXPECT_TRUE(printed(" Chroma Gain Mode doesn't support Get right now\n"));
}

TEST_F(Picture, HistogramCurvesAndTheCmRecordCrossWhole) {
  int32_t r = -1;
  std::vector<int32_t> h = get(27, 80, &r, {2});
  EXPECT_EQ(r, 0);
  EXPECT_EQ(h[0], 2) << "v[0] stays";
  for (int i = 1; i < 75; ++i) EXPECT_NE(h[i], -7) << "written: " << i;
  EXPECT_EQ(h[75], -7) << "nothing past the 75 words";
  EXPECT_EQ(get(27, 1, &r, {5})[0], 5);
  EXPECT_EQ(r, HWL_ERROR_BAD_PARAMETER) << "bin control 5";
  std::vector<int32_t> a = get(28, 9, &r);
  EXPECT_EQ(r, 0);
  EXPECT_NE(a[7], -7);
  EXPECT_EQ(a[8], -7);
  std::vector<int32_t> curve = {0};
  for (int i = 0; i < 16; ++i) curve.push_back(i * 64);
  for (int i = 0; i < 16; ++i) curve.push_back(i * 60);
  EXPECT_EQ(set(29, curve), 0);
  // The CM record: v[0], v[1] as sent, all limit sets asked for, the rest
  // from the component.
  for (int i = 0; i < 34; ++i) reinterpret_cast<uint32_t*>(&g_cm_answer)[i] = 100 + static_cast<uint32_t>(i);
  std::vector<int32_t> cm = get(2, 35, &r, {3, 4});
  EXPECT_EQ(r, 0);
  ASSERT_EQ(g_cm_asked.size(), 1u);
  EXPECT_EQ(g_cm_asked[0].eColorType, 3u);
  EXPECT_EQ(g_cm_asked[0].bWinControl, 1u);
  EXPECT_EQ(g_cm_asked[0].dwLimitsControl, 31u);
  EXPECT_EQ(cm[0], 3);
  EXPECT_EQ(cm[1], 4);
  for (int i = 2; i < 34; ++i) EXPECT_EQ(cm[i], 100 + i) << i;
  EXPECT_EQ(cm[34], -7);
  // The set hands the 34 words over; a field out of range is the component's 7.
  std::vector<int32_t> colour(34, 0);
  colour[0] = 1;
  colour[1] = 2;
  colour[5] = 10001;
  EXPECT_NE(set(2, colour), 0);
  EXPECT_TRUE(printed("HwlIc_CmSet() failed. (code=0x"));
}

TEST_F(Picture, LevelsCrossScaledByTenThousand) {
  ASSERT_EQ(set(40, {505000}), 0);
  ASSERT_EQ(g_pc.size(), 1u);
  EXPECT_EQ(g_pc[0].ePictureControl, HWL_IC_PC_BRIGHTNESS);
  EXPECT_EQ(g_pc[0].dwBrightness, 50.5);
  g_script_pc = true;
  g_pc_answer = g_pc[0];
  EXPECT_EQ(get(40, 1)[0], 505000);
  g_pc_answer.dwBrightness = 50.55;
  EXPECT_EQ(get(40, 1)[0], 505500);
  g_pc_answer.dwBrightness = -1.23456;
  EXPECT_EQ(get(40, 1)[0], -12345) << "truncated toward zero";
  const struct {
    uint32_t opcode, control;
    double HWL_IC_PC_COLOR_VALUES::* field;
  } levels[] = {{41, HWL_IC_PC_CONTRAST, &HWL_IC_PC_COLOR_VALUES::dwContrast},
                {42, HWL_IC_PC_SATURATION, &HWL_IC_PC_COLOR_VALUES::dwSaturation},
                {43, HWL_IC_PC_TINT, &HWL_IC_PC_COLOR_VALUES::iTint},
                {46, HWL_IC_PC_CONTRAST_CENTRE, &HWL_IC_PC_COLOR_VALUES::contrastCentre}};
  for (const auto& l : levels) {
    ASSERT_EQ(set(l.opcode, {250000}), 0) << l.opcode;
    EXPECT_EQ(g_pc.back().ePictureControl, l.control);
    EXPECT_EQ(g_pc.back().*(l.field), 25.0);
    g_pc_answer = g_pc.back();
    EXPECT_EQ(get(l.opcode, 1)[0], 250000) << l.opcode;
  }
  // Out of range: the component's code through the failure line.
  EXPECT_NE(set(41, {1000001}), 0);
  EXPECT_TRUE(printed("HwlIc_PcSetPicture() failed. (code=0x"));
  ASSERT_EQ(set(44, {12000, 11000, 9000}), 0);
  EXPECT_EQ(g_pc.back().ePictureControl, HWL_IC_PC_RGB_GAIN);
  EXPECT_EQ(g_pc.back().rgbGain.GComponent, 1.1);
  g_pc_answer = g_pc.back();
  EXPECT_EQ(get(44, 3), (std::vector<int32_t>{12000, 11000, 9000}));
  ASSERT_EQ(set(45, {-100, 0, 100}), 0);
  EXPECT_EQ(g_pc.back().ePictureControl, HWL_IC_PC_RGB_OFFSET);
  EXPECT_EQ(g_pc.back().rgbOffset.RComponent, -0.01);
}

TEST_F(Picture, WhiteLevelMatricesChromaticityAndTheDestinationSpace) {
  ASSERT_EQ(set(55, {950000, 9999}), 0);
  EXPECT_EQ(g_pc.back().ePictureControl, HWL_IC_PC_WHITE_LEVEL);
  EXPECT_EQ(g_pc.back().bForceLevels, 0u);
  ASSERT_EQ(set(55, {950000, 10000}), 0);
  EXPECT_EQ(g_pc.back().bForceLevels, 1u);
  EXPECT_EQ(g_pc.back().whiteLevel, 95.0);
  EXPECT_TRUE(printed("ColorValues.bForceLevels = 1\n"));
  g_script_pc = true;
  g_pc_answer = g_pc.back();
  EXPECT_EQ(get(55, 2), (std::vector<int32_t>{950000, 10000}));
  g_script_pc = false;
  // The identity 601 matrix.
  std::vector<int32_t> m(25, 0);
  m[1] = m[6] = m[11] = 10000;
  ASSERT_EQ(set(57, m), 0);
  const auto& csc = g_pc.back().cscMatrices;
  EXPECT_EQ(g_pc.back().ePictureControl, HWL_IC_PC_CSC_MATRICES);
  EXPECT_EQ(csc.sourceMatricesControl, 1u);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(csc.matrix601[i][j], i == j ? 1.0 : 0.0) << i << j;
  }
  EXPECT_TRUE(printed("====  601 ===="));
  // Destination space 6 changes nothing.
  ASSERT_EQ(set(58, {2}), 0);
  ASSERT_EQ(set(58, {6}), 0);
  EXPECT_TRUE(printed("Unknown value for HWL_IC_PC_DSTSPACE."));
  EXPECT_EQ(g_spaces, (std::vector<uint32_t>{2}));
  EXPECT_EQ(get(58, 1)[0], 2);
  // The chromaticity read back and set again is a no-op.
  ASSERT_EQ(set(59, {1, 6400, 3300, 3000, 6000, 1500, 600, 3127, 3290}), 0);
  EXPECT_EQ(g_pc.back().stChromaticity.yChromaticity[0], 0.33);
  g_script_pc = true;
  g_pc_answer = g_pc.back();
  std::vector<int32_t> c = get(59, 9);
  EXPECT_EQ(c, (std::vector<int32_t>{1, 6400, 3300, 3000, 6000, 1500, 600, 3127, 3290}));
  const size_t sets = g_pc.size();
  ASSERT_EQ(set(59, c), 0);
  ASSERT_EQ(g_pc.size(), sets + 1);
  EXPECT_EQ(
      std::memcmp(&g_pc[sets].stChromaticity, &g_pc[sets - 1].stChromaticity, sizeof(HWL_IC_PC_CHROMATICITY_VALUES)),
      0);
}

// The opcode functions called on their own with the test's handle: each
// sends what its opcode sends through the module's table.
TEST_F(Picture, TheOpcodeFunctionsCalledDirectlySendTheirOpcodesRecords) {
  auto call = [&](DttOpcodeFn fn, int32_t opcode, std::vector<int32_t> v) {
    v.resize(kDttMaxValues);
    DttParamRequest r{ic_, kDttIcId, 1, kDttSet, opcode, 1, v.data()};
    return fn(&r, opcode);
  };
  const struct {
    DttOpcodeFn fn;
    int32_t opcode;
    uint32_t control;
  } pictures[] = {{Ic_Brightness_SetParameter, 40, HWL_IC_PC_BRIGHTNESS},
                  {Ic_Contrast_SetParameter, 41, HWL_IC_PC_CONTRAST},
                  {Ic_Saturation_SetParameter, 42, HWL_IC_PC_SATURATION},
                  {Ic_Tint_SetParameter, 43, HWL_IC_PC_TINT},
                  {Ic_ContrastCentre_SetParameter, 46, HWL_IC_PC_CONTRAST_CENTRE},
                  {Ic_RgbGain_SetParameter, 44, HWL_IC_PC_RGB_GAIN},
                  {Ic_RgbOffset_SetParameter, 45, HWL_IC_PC_RGB_OFFSET},
                  {Ic_Color_SetParameter, 55, HWL_IC_PC_WHITE_LEVEL}};
  for (const auto& p : pictures) {
    ASSERT_EQ(call(p.fn, p.opcode, {100, 100, 100}), 0) << p.opcode;
    ASSERT_FALSE(g_pc.empty());
    EXPECT_EQ(g_pc.back().ePictureControl, p.control) << p.opcode;
  }
  // Destination space 3 takes a chromaticity given before (in this process,
  // by whichever test ran first): the test gives its own.
  ASSERT_EQ(call(Ic_Color_SetParameter, 59, {1, 6400, 3300, 3000, 6000, 1500, 600, 3127, 3290}), 0);
  EXPECT_EQ(g_pc.back().ePictureControl, HWL_IC_PC_CHROMATICITY);
  ASSERT_EQ(call(Ic_DestinationSpace_SetParameter, 58, {3}), 0);
  ASSERT_FALSE(g_spaces.empty());
  EXPECT_EQ(g_spaces.back(), 3u);
  const struct {
    DttOpcodeFn fn;
    int32_t opcode;
    uint32_t control;
  } contrasts[] = {{Ic_Dc_SetParameter, 17, 0x10},
                   {Ic_DetailRecovery_SetParameter, 53, 0x20000},
                   {Ic_AdaptiveDeflection_SetParameter, 54, 0x40000},
                   {Ic_DeflectionPoints_SetParameter, 50, 0x8000}};
  for (const auto& c : contrasts) {
    g_dc.clear();
    ASSERT_EQ(call(c.fn, c.opcode, {1, 2}), 0) << c.opcode;
    ASSERT_EQ(g_dc.size(), 1u) << c.opcode;
    EXPECT_EQ(g_dc[0].eDynamicContrastControl, c.control) << c.opcode;
  }
}

TEST_F(Picture, OpcodesOutsideTheTableAnswerTen) {
  EXPECT_EQ(set(60, {1}), kDttNotSupported);
  EXPECT_EQ(set(5, {1}), kDttNotSupported);
  EXPECT_TRUE(printed(" Not Supported Opcode (5) \n"));
  EXPECT_EQ(get(47, 1)[0], -7) << "a set-only opcode's get does nothing";
  EXPECT_TRUE(g_dc.empty());
}

}  // namespace
