// The overlay tuning module through the core on the real overlay component
// and the kernel's loopback services: the start-up open of instance 3 with
// its line buffer, the handler's texts, and the line-buffer options and
// deinterlacing parameters with the tool's conversions. The parameters a
// set sends are recorded on their way into the component (then passed on);
// a read-back a test needs in a given form is scripted at the same place.
#include "tvapp/tuning/dtt_ovl.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_enh.h"
#include "tvapp/chiplib/overlay/ovl_lb.h"
#include "tvapp/tuning/dtt_core.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

std::vector<std::pair<uint32_t, uint32_t>> g_sent;  // parameter, value
std::map<uint32_t, uint32_t> g_answers;             // scripted reads
uint32_t g_lb_opens = 0;
std::vector<std::vector<uint32_t>> g_luts;  // the motion tables sent: count, then the words
// The line buffer's options as the component keeps them, and the code its set answers (0 keeps them).
OvlLBBuffer g_options{};
int g_set_refusal = 0;
uint32_t g_option_sets = 0;

}  // namespace

VYR_STANDIN(int, HwlOvl_LBGetBuffer, (HWL_HANDLE, OvlLBBuffer* buffer)) {
  *buffer = g_options;
  return 0;
}

VYR_STANDIN(int, HwlOvl_LBSetBuffer, (HWL_HANDLE, const OvlLBBuffer* buffer)) {
  ++g_option_sets;
  if (g_set_refusal) return g_set_refusal;
  g_options = *buffer;
  return 0;
}

VYR_STANDIN(int, HwlOvl_LBSetDeinterlaceParameter, (HWL_HANDLE loopback, uint32_t parameter, uint32_t value)) {
  g_sent.emplace_back(parameter, value);
  return VYR_REAL(HwlOvl_LBSetDeinterlaceParameter)(loopback, parameter, value);
}

VYR_STANDIN(int, HwlOvl_LBGetDeinterlaceParameter, (HWL_HANDLE loopback, uint32_t parameter, uint32_t* value)) {
  const int r = VYR_REAL(HwlOvl_LBGetDeinterlaceParameter)(loopback, parameter, value);
  if (r == 0 && g_answers.count(parameter)) *value = g_answers[parameter];
  return r;
}

VYR_STANDIN(int, HwlOvl_LBOpen, (HWL_HANDLE handle, HWL_HANDLE* loopback)) {
  ++g_lb_opens;
  return VYR_REAL(HwlOvl_LBOpen)(handle, loopback);
}

VYR_STANDIN(int, HwlOvl_SetLBMotionDetectorDeiLut, (HWL_HANDLE handle, const uint8_t* table)) {
  std::vector<uint32_t> sent = {table[0]};
  const uint32_t* words = reinterpret_cast<const uint32_t*>(table + 4);
  for (uint32_t i = 0; i < 5u * table[0]; ++i) sent.push_back(words[i]);
  g_luts.push_back(sent);
  return VYR_REAL(HwlOvl_SetLBMotionDetectorDeiLut)(handle, table);
}

namespace {
int32_t g_noise_level = -1;                  // -1: the component's own
std::vector<std::vector<int32_t>> g_tables;  // level, HD flag, gain mode, first and last coefficient
std::vector<uint32_t> g_scd_modes;
std::vector<std::pair<uint32_t, uint32_t>> g_scd_settings;  // which, value
}  // namespace

VYR_STANDIN(int, HwlOvl_LBNRNMGetNoiseLevel, (HWL_HANDLE loopback, uint32_t* level)) {
  if (g_noise_level < 0) return VYR_REAL(HwlOvl_LBNRNMGetNoiseLevel)(loopback, level);
  *level = static_cast<uint32_t>(g_noise_level);
  return 0;
}

VYR_STANDIN(int, HwlOvl_LBNRNMSetTranslationTableEx2,
            (HWL_HANDLE loopback, uint32_t level, const int32_t* table, uint32_t hd, uint32_t gain_mode)) {
  g_tables.push_back(
      {static_cast<int32_t>(level), static_cast<int32_t>(hd), static_cast<int32_t>(gain_mode), table[0], table[199]});
  return VYR_REAL(HwlOvl_LBNRNMSetTranslationTableEx2)(loopback, level, table, hd, gain_mode);
}

VYR_STANDIN(int, HwlOvl_EnableLBNRTuningBySCD, (HWL_HANDLE loopback, uint32_t mode)) {
  g_scd_modes.push_back(mode);
  return VYR_REAL(HwlOvl_EnableLBNRTuningBySCD)(loopback, mode);
}

VYR_STANDIN(int, HwlOvl_SetLBNRTuningBySCD, (HWL_HANDLE loopback, uint32_t which, uint32_t value)) {
  g_scd_settings.push_back({which, value});
  return VYR_REAL(HwlOvl_SetLBNRTuningBySCD)(loopback, which, value);
}

namespace {
// The HEE requests: the proxy records and properties sent, and the payload a read command answers.
std::vector<std::vector<uint32_t>> g_hee_sent;
std::map<uint32_t, std::vector<uint32_t>> g_hee_payload;  // command -> payload words 2 to 5
std::vector<OvlHeeProperties> g_hee_properties;
OvlHeeProperties g_hee_answer{};
}  // namespace

VYR_STANDIN(int, HwlOvl_HEEProxy, (HWL_HANDLE, uint32_t* record)) {
  g_hee_sent.emplace_back(record, record + 6);
  if (g_hee_payload.count(record[1])) {
    const std::vector<uint32_t>& p = g_hee_payload[record[1]];
    for (size_t i = 0; i < p.size() && i < 4; ++i) record[2 + i] = p[i];
  }
  return 0;
}

VYR_STANDIN(int, HwlOvl_HEEProperties, (HWL_HANDLE, uint32_t plane, OvlHeeProperties* properties)) {
  g_hee_properties.push_back(*properties);
  g_hee_properties.back().enable = plane;  // the plane asked, for the test
  if (properties->type == 5) properties->value = g_hee_answer.value;
  if (properties->type == 6) properties->enable = g_hee_answer.enable;
  return 0;
}

namespace {
// The HBE and DR proxy records sent (direction, plane, command, payload words), the payload a get answers,
// the code the next call answers (0 passes), and the DR enables.
std::vector<std::vector<uint32_t>> g_hbe_sent, g_dr_sent;
std::vector<uint32_t> g_proxy_payload;
std::vector<int> g_proxy_codes;
uint32_t g_dr_enables[4] = {};
int proxy_answer(std::vector<std::vector<uint32_t>>* sent, uint32_t* record) {
  sent->emplace_back(record, record + 8);
  for (size_t i = 0; i < g_proxy_payload.size(); ++i) record[3 + i] = g_proxy_payload[i];
  if (g_proxy_codes.empty()) return 0;
  const int code = g_proxy_codes.front();
  g_proxy_codes.erase(g_proxy_codes.begin());
  return code;
}
}  // namespace

VYR_STANDIN(int, HwlOvl_HBEProxy, (HWL_HANDLE, uint32_t * record)) { return proxy_answer(&g_hbe_sent, record); }
VYR_STANDIN(int, HwlOvl_DRProxy, (HWL_HANDLE, uint32_t * record)) { return proxy_answer(&g_dr_sent, record); }
std::vector<std::vector<uint32_t>> g_hbe_enables;  // direction, Y, UV
VYR_STANDIN(int, HwlOvl_HBESetEnables, (HWL_HANDLE, uint32_t direction, const uint32_t* enables)) {
  g_hbe_enables.push_back({direction, enables[0], enables[1]});
  return 0;
}
VYR_STANDIN(int, HwlOvl_DRSetEnables, (HWL_HANDLE, const uint32_t* enables)) {
  std::memcpy(g_dr_enables, enables, sizeof g_dr_enables);
  return 0;
}
VYR_STANDIN(int, HwlOvl_DRGetEnables, (HWL_HANDLE, uint32_t* enables)) {
  std::memcpy(enables, g_dr_enables, sizeof g_dr_enables);
  return 0;
}

namespace {

class OvlTuning : public dtttest::TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    initialize();
    g_sent.clear();
    g_answers.clear();
    g_luts.clear();
    g_lb_opens = 0;
    g_options = {};
    g_set_refusal = 0;
    g_option_sets = 0;
    g_noise_level = -1;
    g_tables.clear();
    g_scd_modes.clear();
    g_scd_settings.clear();
    g_hee_sent.clear();
    g_hee_payload.clear();
    g_hee_properties.clear();
    g_hee_answer = {};
    g_hbe_sent.clear();
    g_dr_sent.clear();
    g_proxy_payload.clear();
    g_proxy_codes.clear();
  }
  // Board control's start-up call.
  void start_up() { DTT_SetParameter(nullptr, kDttOvlId, 3, 19, 0, nullptr); }
  int set(uint32_t index, uint32_t opcode, std::vector<uint32_t> v) {
    v.resize(16, 0);
    DttParamRequest r = {nullptr,
                         kDttOvlId,
                         static_cast<int32_t>(index),
                         kDttSet,
                         static_cast<int32_t>(opcode),
                         static_cast<uint32_t>(v.size()),
                         reinterpret_cast<int32_t*>(v.data())};
    return DTT_Dispatch(&r);
  }
  int get(uint32_t index, uint32_t opcode, std::vector<uint32_t>* v, int32_t direction = kDttGet) {
    if (v->size() < 16) v->resize(16, 0);
    DttParamRequest r = {nullptr,
                         kDttOvlId,
                         static_cast<int32_t>(index),
                         direction,
                         static_cast<int32_t>(opcode),
                         static_cast<uint32_t>(v->size()),
                         reinterpret_cast<int32_t*>(v->data())};
    return DTT_Dispatch(&r);
  }
};

TEST_F(OvlTuning, TheStartUpOpensTheLineBufferOnceAndLaterIndexesUseIt) {
  start_up();
  ASSERT_NE(hLBHandle0, nullptr);
  const HWL_HANDLE lb = hLBHandle0;
  start_up();
  EXPECT_EQ(g_lb_opens, 1u) << "the instance's handle is cached";
  EXPECT_EQ(hLBHandle0, lb);
  // Index 4 opens the secondary scaler without a line buffer; its line-buffer opcodes act on instance 3's.
  EXPECT_EQ(set(4, 24, {5}), kDttOk);
  EXPECT_EQ(g_lb_opens, 1u);
  ASSERT_FALSE(g_sent.empty());
  EXPECT_EQ(g_sent.back(), (std::pair<uint32_t, uint32_t>{4, 5}));
  std::vector<uint32_t> v;
  ASSERT_EQ(get(4, 24, &v), kDttOk);
  EXPECT_EQ(v[0], 5u) << "read back from the kernel's parameters";
}

TEST_F(OvlTuning, AnOpenTheComponentRefusesPrintsItsLineAndCachesNothing) {
  for (uint32_t index : {0u, 6u}) {
    tap_->mark();
    std::vector<uint32_t> v;
    EXPECT_EQ(get(index, 24, &v), kDttNoHandle) << index;
    EXPECT_EQ(tap_->count("HwlOvl_Open() failed. (code=0x8   line=46)\n"), 1u) << index;
    EXPECT_FALSE(DTT_IsCachedHandle(kDttOvlId, nullptr));
  }
  EXPECT_EQ(hLBHandle0, nullptr);
  // Without the line buffer a line-buffer opcode fails with the invalid-handle code.
  std::vector<uint32_t> v;
  tap_->mark();
  EXPECT_EQ(get(4, 24, &v), 3);
  EXPECT_EQ(tap_->count("HwlOvl_LBGetDeinterlaceParameter() failed. (code=0x3  line=549)\n"), 1u);
}

TEST_F(OvlTuning, TheHandlerAnswersItsOwnTexts) {
  start_up();
  struct Case {
    int32_t module, opcode;
    int result;
    const char* text;
  };
  for (const Case& c : {Case{13, 516, kDttNotSupported, " Not a valid OVL opcode \n"},
                        Case{13, -1, kDttNotSupported, " Not a valid OVL opcode \n"},
                        Case{13, 34, kDttNotSupported, " Not Supported Opcode (34) in OVL \n"},
                        Case{13, 0, kDttNotSupported, " Not Supported Opcode (0) in OVL \n"},
                        Case{12, 19, kDttWrongModule, " Wrong Command for OVL module \n"}}) {
    tap_->mark();
    int32_t v[4] = {};
    DttParamRequest r = {nullptr, c.module, 3, kDttGet, c.opcode, 1, v};
    EXPECT_EQ(DttOvl_Handler(&r), c.result) << c.opcode;
    EXPECT_EQ(tap_->count(c.text), 1u) << c.opcode;
  }
  int32_t v[4] = {};
  DttParamRequest nop = {nullptr, 13, 3, 5, 19, 1, v};
  EXPECT_EQ(DttOvl_Handler(&nop), kDttOk) << "19 in any direction";
}

TEST_F(OvlTuning, DeinterlacingParametersCrossInTheToolsUnits) {
  start_up();
  struct SetCase {
    uint32_t opcode;
    std::vector<uint32_t> values;
    uint32_t parameter, sent;
  };
  for (const SetCase& c :
       {SetCase{29, {7}, 45, 0}, SetCase{29, {80}, 45, 10}, SetCase{22, {0}, 53, 1}, SetCase{25, {3}, 5, 6},
        SetCase{48, {0, 0, 0, 0, 0, 0}, 32, 1}, SetCase{48, {1, 0, 1, 0, 1, 0}, 32, 0x2B},
        SetCase{50, {1, 2, 3}, 35, 0x030201}, SetCase{461, {45, 9}, 45, 9}, SetCase{52, {1}, 76, 2048},
        SetCase{52, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 76, 1}, SetCase{65, {1, 1, 1}, 89, 7},
        SetCase{83, {1, 0, 0, 0, 1}, 107, 17}, SetCase{86, {4}, 70, 4}, SetCase{413, {6}, 168, 6},
        SetCase{44, {3}, 30, 3}}) {
    g_sent.clear();
    EXPECT_EQ(set(3, c.opcode, c.values), kDttOk) << c.opcode;
    ASSERT_EQ(g_sent.size(), 1u) << c.opcode;
    EXPECT_EQ(g_sent[0], (std::pair<uint32_t, uint32_t>{c.parameter, c.sent})) << c.opcode;
  }
  struct GetCase {
    uint32_t opcode;
    std::vector<uint32_t> asked;
    uint32_t parameter, held;
    std::vector<uint32_t> read;
  };
  for (const GetCase& c : {GetCase{48, {}, 32, 0x2B, {1, 0, 1, 0, 1, 0}}, GetCase{29, {}, 45, 3, {24}},
                           GetCase{461, {45}, 45, 3, {24}}, GetCase{25, {}, 5, 6, {6}}, GetCase{22, {}, 53, 1, {0}},
                           GetCase{51, {}, 36, 0x0A0B0C, {0x0C, 0x0B, 0x0A}}, GetCase{52, {}, 76, 0xFFF, {0xFFF}}}) {
    g_answers = {{c.parameter, c.held}};
    std::vector<uint32_t> v = c.asked;
    ASSERT_EQ(get(3, c.opcode, &v), kDttOk) << c.opcode;
    v.resize(c.read.size());
    EXPECT_EQ(v, c.read) << c.opcode;
  }
  // Another direction only traces.
  g_sent.clear();
  std::vector<uint32_t> v = {77};
  EXPECT_EQ(get(3, 29, &v, 2), kDttOk);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(v[0], 77u);
}

TEST_F(OvlTuning, MotionReadOutsAndTheMotionTable) {
  start_up();
  g_answers = {{44, 1}, {29, 2}, {45, 3}, {46, 4}};
  std::vector<uint32_t> v;
  tap_->mark();
  EXPECT_EQ(get(3, 38, &v, kDttSet), kDttOk);
  EXPECT_EQ(v[0], 0u) << "a set reads nothing";
  ASSERT_EQ(get(3, 38, &v, 2), kDttOk) << "any other direction reads";
  v.resize(4);
  EXPECT_EQ(v, (std::vector<uint32_t>{1, 2, 24, 32}));
  std::vector<uint32_t> lut(1 + 15);
  lut[0] = 14;
  for (uint32_t i = 1; i <= 15; ++i) lut[i] = 100 + i;
  EXPECT_EQ(set(3, 35, lut), kDttOk);
  ASSERT_EQ(g_luts.size(), 1u);
  EXPECT_EQ(g_luts[0][0], 2u) << "14 / 5 entries";
  EXPECT_EQ(g_luts[0].size(), 11u);
  EXPECT_EQ(g_luts[0][10], 110u);
  EXPECT_EQ(get(3, 35, &v), kDttOk);
  EXPECT_EQ(g_luts.size(), 1u) << "set only";
}

TEST_F(OvlTuning, LineBufferFeaturesAreAReadModifyWriteOfTheOptions) {
  start_up();
  g_options.mode1 = 1;
  g_options.enable = 3;
  g_options.mode2 = 2;
  g_options.address = 0x10000;
  g_options.features = 0x20 | 0x800;
  g_options.option = 9;
  std::vector<uint32_t> v;
  ASSERT_EQ(set(3, 97, {1}), kDttOk);
  EXPECT_EQ(g_options.features, 0x20u | 0x800 | 0x400);
  ASSERT_EQ(get(3, 97, &v), kDttOk);
  EXPECT_EQ(v[0], 1u);
  ASSERT_EQ(set(3, 20, {0x1FE}), kDttOk);
  EXPECT_EQ(g_options.enable, 0xFEu) << "the low 8 bits";
  EXPECT_EQ(g_options.mode1, 1u);
  EXPECT_EQ(g_options.mode2, 2u);
  EXPECT_EQ(g_options.address, 0x10000u);
  EXPECT_EQ(g_options.option, 9u) << "the other fields written back as read";
  ASSERT_EQ(get(3, 20, &v), kDttOk);
  EXPECT_EQ(v[0], 0xFEu);
  // 21: only 1 sets both bits; a get answers 1 for either.
  struct Case {
    uint32_t opcode, bits;
  };
  for (const Case& c : {Case{21, 0x9}, Case{96, 0x800}, Case{97, 0x400}, Case{98, 0x10000}}) {
    ASSERT_EQ(set(3, c.opcode, {1}), kDttOk) << c.opcode;
    EXPECT_EQ(g_options.features & c.bits, c.bits) << c.opcode;
    ASSERT_EQ(set(3, c.opcode, {2}), kDttOk) << c.opcode;
    EXPECT_EQ(g_options.features & c.bits, 0u) << c.opcode;
    ASSERT_EQ(get(3, c.opcode, &v), kDttOk);
    EXPECT_EQ(v[0], 0u) << c.opcode;
  }
  g_options.features = 0x1;
  ASSERT_EQ(get(3, 21, &v), kDttOk);
  EXPECT_EQ(v[0], 1u) << "either bit";
  // A get reads, another direction reads and writes nothing.
  const uint32_t sets = g_option_sets;
  v = {55};
  ASSERT_EQ(get(3, 97, &v, 3), kDttOk);
  EXPECT_EQ(v[0], 55u);
  EXPECT_EQ(g_option_sets, sets);
  // A refused write: the library's code after the set's line.
  g_set_refusal = 21;
  tap_->mark();
  EXPECT_EQ(set(3, 21, {1}), 21);
  EXPECT_EQ(tap_->count("HwlOvl_LBSetBuffer() failed. (code=0x15  line=177)\n"), 1u);
  EXPECT_EQ(set(3, 98, {1}), 21);
  EXPECT_EQ(tap_->count("HwlOvl_LBSetBuffer(0x10001) failed. (code=0x15  line=231)\n"), 1u);
}

TEST_F(OvlTuning, NoiseReductionFeatureBitsSettingsAndParameters) {
  start_up();
  std::vector<uint32_t> v;
  ASSERT_EQ(set(3, 292, {5}), kDttOk);
  EXPECT_EQ(g_options.features, 0x300u) << "both bits of 292";
  const uint32_t sets = g_option_sets;
  v = {0};
  ASSERT_EQ(get(3, 292, &v), kDttOk);
  EXPECT_EQ(g_options.features, 0x300u) << "a get only reads";
  EXPECT_EQ(g_option_sets, sets);
  ASSERT_EQ(set(3, 292, {0}), kDttOk);
  EXPECT_EQ(g_options.features, 0u);
  for (const auto& [opcode, bits] :
       {std::pair{290u, 0x20u}, std::pair{291u, 0x40u}, std::pair{293u, 0x20000u}, std::pair{294u, 0x8000u}}) {
    ASSERT_EQ(set(3, opcode, {1}), kDttOk);
    EXPECT_EQ(g_options.features, bits) << opcode;
    ASSERT_EQ(set(3, opcode, {0}), kDttOk);
  }
  // 303 answers with the value the component reads back.
  v = {7};
  ASSERT_EQ(get(3, 303, &v, kDttSet), kDttOk);
  uint32_t held = 0;
  ASSERT_EQ(HwlOvl_LBNRGetParameter(hLBHandle0, HWL_OVL_NR_Y_DECAY, &held), 0);
  EXPECT_EQ(v[0], held);
  v = {0};
  ASSERT_EQ(get(3, 347, &v), kDttOk);
  ASSERT_EQ(HwlOvl_LBNRGetParameter(hLBHandle0, HWL_OVL_NR_CURVE_MIN, &held), 0);
  EXPECT_EQ(v[0], held) << "347 is the curve minimum";
  // The measured level is halved, also for a set, which prints its line.
  g_noise_level = 9;
  tap_->mark();
  v = {0};
  ASSERT_EQ(get(3, 306, &v, kDttSet), kDttOk);
  EXPECT_EQ(v[0], 4u);
  EXPECT_EQ(tap_->count("Doesn't Supprt Set for opcode 306 \n"), 1u);
  // A strength the component refuses: its line and code.
  tap_->mark();
  EXPECT_EQ(set(3, 299, {712}), 7);
  EXPECT_EQ(tap_->count("HwlOvl_LBNRSetStrength() failed. (code=0x7  line=1069)\n"), 1u);
  EXPECT_EQ(set(3, 300, {711}), kDttOk);
}

// Each curve opcode names its parameter in the trace and sets that one.
TEST_F(OvlTuning, CurveOpcodesSetTheParametersTheyName) {
  struct Case {
    uint32_t opcode;
    const char* name;
    uint32_t parameter;
  };
  // clang-format off
  const Case cases[] = {
      {303, "Y_DECAY", HWL_OVL_NR_Y_DECAY},
      {341, "CURVE_Y_HIGH_BREAK", HWL_OVL_NR_CURVE_Y_HIGH_BREAK},
      {342, "CURVE_Y_LOW_BREAK", HWL_OVL_NR_CURVE_Y_LOW_BREAK},
      {343, "CURVE_UV_HIGH_BREAK", HWL_OVL_NR_CURVE_UV_HIGH_BREAK},
      {344, "CURVE_UV_LOW_BREAK", HWL_OVL_NR_CURVE_UV_LOW_BREAK},
      {345, "CURVE_STEP", HWL_OVL_NR_CURVE_STEP},
      {346, "CURVE_UV_STEP", HWL_OVL_NR_CURVE_UV_STEP},
      {347, "CURVE_MIN", HWL_OVL_NR_CURVE_MIN},
      {348, "CURVE_UV_MIN", HWL_OVL_NR_CURVE_UV_MIN},
      {349, "CURVE_MAX", HWL_OVL_NR_CURVE_MAX},
      {350, "CURVE_UV_MAX", HWL_OVL_NR_CURVE_UV_MAX},
      {351, "STATIC_CURVE_Y_STEP", HWL_OVL_NR_STATIC_CURVE_Y_STEP},
      {352, "STATIC_CURVE_UV_STEP", HWL_OVL_NR_STATIC_CURVE_UV_STEP},
      {353, "STATIC_CURVE_Y_MIN", HWL_OVL_NR_STATIC_CURVE_Y_MIN},
      {354, "STATIC_CURVE_UV_MIN", HWL_OVL_NR_STATIC_CURVE_UV_MIN},
      {355, "STATIC_CURVE_Y_STEP_BREAK", HWL_OVL_NR_STATIC_CURVE_Y_STEP_BREAK},
      {356, "STATIC_CURVE_UV_STEP_BREAK", HWL_OVL_NR_STATIC_CURVE_UV_STEP_BREAK},
      {357, "STATIC_CURVE_Y_LOW_BREAK", HWL_OVL_NR_STATIC_CURVE_Y_LOW_BREAK},
      {358, "STATIC_CURVE_UV_LOW_BREAK", HWL_OVL_NR_STATIC_CURVE_UV_LOW_BREAK},
      {359, "STATIC_CURVE_Y_HIGH_BREAK", HWL_OVL_NR_STATIC_CURVE_Y_HIGH_BREAK},
      {360, "STATIC_CURVE_UV_HIGH_BREAK", HWL_OVL_NR_STATIC_CURVE_UV_HIGH_BREAK},
  };
  // clang-format on
  const int32_t debug = DTT_DebugFlag();
  DTT_ToggleDebugMsg(1);  // the handler's traces on
  uint32_t value = 100;
  for (const Case& c : cases) {
    tap_->mark();
    std::vector<uint32_t> v = {++value};
    ASSERT_EQ(get(3, c.opcode, &v, kDttSet), kDttOk) << c.opcode;
    EXPECT_EQ(tap_->count(std::string(" in Ovl_NR_Parameter: HWL_OVL_NR_") + c.name + "\n"), 1u) << c.opcode;
    uint32_t held = 0;
    ASSERT_EQ(HwlOvl_LBNRGetParameter(hLBHandle0, c.parameter, &held), 0);
    EXPECT_EQ(held, value) << c.name;
    EXPECT_EQ(v[0], value) << "read back";
  }
  DTT_ToggleDebugMsg(debug);
}

TEST_F(OvlTuning, TranslationTablesDeinterlacerParametersAndTuningByScd) {
  start_up();
  std::vector<uint32_t> v(202);
  v[0] = 2;
  v[1] = 1;
  for (uint32_t i = 0; i < 200; ++i) v[2 + i] = 1000 + i;
  ASSERT_EQ(get(3, 308, &v), kDttOk);
  EXPECT_TRUE(g_tables.empty()) << "a get sends nothing";
  ASSERT_EQ(get(3, 309, &v, kDttSet), kDttOk);
  ASSERT_EQ(g_tables.size(), 1u);
  EXPECT_EQ(g_tables[0], (std::vector<int32_t>{2, 1, 2, 1000, 1199})) << "level, HD, UV, the 200 words";
  // 310 to 312 all move parameter 119; 321 moves 135 to 138.
  for (uint32_t opcode : {310u, 311u, 312u}) {
    g_sent.clear();
    ASSERT_EQ(set(3, opcode, {opcode}), kDttOk);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], (std::pair<uint32_t, uint32_t>{119, opcode}));
  }
  g_sent.clear();
  ASSERT_EQ(set(3, 321, {1, 2, 3, 4}), kDttOk);
  EXPECT_EQ(g_sent, (std::vector<std::pair<uint32_t, uint32_t>>{{135, 1}, {136, 2}, {137, 3}, {138, 4}}));
  g_answers = {{135, 11}, {136, 12}, {137, 13}, {138, 14}};
  v.assign(16, 0);
  ASSERT_EQ(get(3, 321, &v), kDttOk);
  v.resize(4);
  EXPECT_EQ(v, (std::vector<uint32_t>{11, 12, 13, 14}));
  for (const auto& [opcode, parameter] : {std::pair{327u, 100u}, std::pair{336u, 109u}, std::pair{339u, 126u},
                                          std::pair{314u, 115u}, std::pair{320u, 125u}, std::pair{326u, 88u}}) {
    g_sent.clear();
    ASSERT_EQ(set(3, opcode, {3}), kDttOk);
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].first, parameter) << opcode;
  }
  // 457 switches mode 2 whatever the values; a get only traces.
  ASSERT_EQ(set(3, 457, {0}), kDttOk);
  ASSERT_EQ(get(3, 455, &v), kDttOk);
  EXPECT_EQ(g_scd_modes, std::vector<uint32_t>{2});
  // 458 to 460 set the reset threshold and the proportion's limits from
  // the first value; a get only traces.
  ASSERT_EQ(set(3, 458, {40}), kDttOk);
  ASSERT_EQ(set(3, 459, {5}), kDttOk);
  ASSERT_EQ(set(3, 460, {90}), kDttOk);
  ASSERT_EQ(get(3, 459, &v), kDttOk);
  EXPECT_EQ(g_scd_settings, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 40}, {1, 5}, {2, 90}}));
}

// What python3's exact rationals make of the conversions: floor(v x num / den), saturating at 2^31 - 1.
std::vector<int64_t> exact(const std::vector<uint32_t>& values, uint32_t num, uint32_t den) {
  std::string list;
  for (uint32_t v : values) list += std::to_string(v) + ",";
  const std::string cmd = std::string(VYR_PYTHON3) +
                          " -c \"from fractions import Fraction as F; import math; print(' '.join(str(min(2**31 - 1, "
                          "math.floor(F(v) * " +
                          std::to_string(num) + " / " + std::to_string(den) + "))) for v in [" + list + "]))\"";
  std::vector<int64_t> out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  long long x = 0;
  while (std::fscanf(p, "%lld", &x) == 1) out.push_back(x);
  ::pclose(p);
  return out;
}

TEST_F(OvlTuning, HwnmConversionsMatchExactArithmeticAtTheirEdges) {
  start_up();
  const std::vector<uint32_t> in16 = {10000, 1, 65536, 0, 9999, 0xFFFFFFFFu};
  const std::vector<int64_t> want16 = exact(in16, 65536, 10000);
  ASSERT_EQ(want16.size(), in16.size());
  EXPECT_EQ(want16[0], 65536);
  EXPECT_EQ(want16[1], 6);
  EXPECT_EQ(want16[2], 429496);
  for (size_t i = 0; i < in16.size(); ++i) {
    g_sent.clear();
    ASSERT_EQ(set(3, 263, {in16[i]}), kDttOk) << in16[i];
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].first, 228u);
    EXPECT_EQ(static_cast<int64_t>(static_cast<int32_t>(g_sent[0].second)), want16[i]) << in16[i];
  }
  const std::vector<uint32_t> in4 = {10000, 1, 625, 0xFFFFFFFFu};
  const std::vector<int64_t> want4 = exact(in4, 16, 10000);
  ASSERT_EQ(want4.size(), in4.size());
  for (size_t i = 0; i < in4.size(); ++i) EXPECT_EQ(DttOvl_HwnmToFixed(264, in4[i]), want4[i]) << in4[i];
  // Back: 396 (16.16) and 397 (four fraction bits) read through the module.
  struct Back {
    uint32_t opcode, parameter;
    std::vector<uint32_t> held;
    uint32_t den;
  };
  for (const Back& b :
       {Back{396, 274, {0x10000, 0x8000, 16, 0, 0x7FFF}, 65536}, Back{397, 275, {1, 16, 0xFFFFFFFFu}, 16}}) {
    const std::vector<int64_t> want = exact(b.held, 10000, b.den);
    ASSERT_EQ(want.size(), b.held.size());
    for (size_t i = 0; i < b.held.size(); ++i) {
      g_answers = {{b.parameter, b.held[i]}};
      std::vector<uint32_t> v;
      ASSERT_EQ(get(3, b.opcode, &v), kDttOk);
      EXPECT_EQ(static_cast<int64_t>(static_cast<int32_t>(v[0])), want[i]) << b.opcode << " " << b.held[i];
    }
  }
  EXPECT_EQ(DttOvl_HwnmFromFixed(396, 0x10000), 10000);
  EXPECT_EQ(DttOvl_HwnmFromFixed(397, 1), 625);
  EXPECT_EQ(DttOvl_HwnmFromFixed(397, 0xFFFFFFFFu), 2147483647);
  // Single precision takes an input of all ones as 2^32: its 16.16 read-back is 655360000, not the exact 655359999.
  EXPECT_EQ(DttOvl_HwnmFromFixed(396, 0xFFFFFFFFu), 655360000);
}

TEST_F(OvlTuning, HwnmOpcodesMapOntoTheirParametersAndPackedFields) {
  start_up();
  g_sent.clear();
  ASSERT_EQ(set(3, 231, {1, 2, 3, 4}), kDttOk);
  EXPECT_EQ(g_sent, (std::vector<std::pair<uint32_t, uint32_t>>{{193, 1}, {194, 2}, {195, 3}, {196, 4}}));
  for (const auto& [opcode, parameter] :
       {std::pair{230u, 192u}, std::pair{232u, 197u}, std::pair{280u, 245u}, std::pair{370u, 245u},
        std::pair{372u, 250u}, std::pair{411u, 289u}, std::pair{465u, 289u}, std::pair{515u, 339u}}) {
    g_sent.clear();
    ASSERT_EQ(set(3, opcode, {77}), kDttOk) << opcode;
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0], (std::pair<uint32_t, uint32_t>{parameter, 77})) << opcode;
  }
  struct Packed {
    uint32_t opcode, parameter, held;
    std::vector<uint32_t> read;
  };
  for (const Packed& p : {Packed{256, 221, 0x00AB00CD, {0xCD, 0xAB}}, Packed{402, 280, 0x12345678, {0x5678, 0x1234}},
                          Packed{271, 236, 0xBEEF0000, {0xBEEF}}, Packed{240, 205, 0xFFFFFFFFu, {0xFFFFFFFFu}}}) {
    g_answers = {{p.parameter, p.held}};
    std::vector<uint32_t> v;
    ASSERT_EQ(get(3, p.opcode, &v), kDttOk) << p.opcode;
    v.resize(p.read.size());
    EXPECT_EQ(v, p.read) << p.opcode;
  }
  g_answers = {{246, 5}, {247, 6}, {248, 7}, {249, 8}};
  std::vector<uint32_t> v;
  ASSERT_EQ(get(3, 371, &v), kDttOk);
  v.resize(4);
  EXPECT_EQ(v, (std::vector<uint32_t>{5, 6, 7, 8}));
}

TEST_F(OvlTuning, HeeFieldsChangeInAPayloadReadFirst) {
  start_up();
  DTT_ToggleDebugMsg(1);
  // 118: the low clip, 16 bits, traced as sent; the rest of the payload as read.
  g_hee_payload[1] = {0xAAAA0000u, 0x11, 0x22, 0x33};
  tap_->mark();
  ASSERT_EQ(set(3, 118, {0x12345}), kDttOk);
  ASSERT_EQ(g_hee_sent.size(), 2u);
  EXPECT_EQ(g_hee_sent[0][1], 1u) << "read first";
  EXPECT_EQ(g_hee_sent[1], (std::vector<uint32_t>{0, 0, 0xAAAA2345u, 0x11, 0x22, 0x33}));
  EXPECT_EQ(tap_->count("Set HEE clip low to 9029\n"), 1u);
  // 124: the offset replaced, the gain read by command 5 kept.
  g_hee_sent.clear();
  g_hee_payload[5] = {700, 800};
  ASSERT_EQ(set(3, 125, {9}), kDttOk);
  ASSERT_EQ(g_hee_sent.size(), 2u);
  EXPECT_EQ(g_hee_sent[1], (std::vector<uint32_t>{1, 4, 700, 9, 0, 0})) << "plane 1's offset";
  std::vector<uint32_t> v;
  ASSERT_EQ(get(3, 122, &v), kDttOk);
  EXPECT_EQ(v[0], 700u);
  // 131 and 135: N sign-extended, the divide offset not.
  g_hee_payload[3] = {0x00020001u, 0x00048003u, 0x0000FFF5u, 0};
  ASSERT_EQ(get(3, 131, &v), kDttOk);
  EXPECT_EQ(static_cast<int32_t>(v[0]), -32765);
  ASSERT_EQ(get(3, 135, &v), kDttOk);
  EXPECT_EQ(v[0], 65525u);
  g_hee_sent.clear();
  ASSERT_EQ(set(3, 130, {7}), kDttOk) << "M of plane 1";
  ASSERT_EQ(g_hee_sent.size(), 2u);
  EXPECT_EQ(g_hee_sent[1], (std::vector<uint32_t>{1, 2, 0x00070001u, 0x00048003u, 0x0000FFF5u, 0}));
  // 120: the high clip as a property, traced signed; a get sign-extends.
  tap_->mark();
  ASSERT_EQ(set(3, 120, {65520}), kDttOk);
  ASSERT_FALSE(g_hee_properties.empty());
  EXPECT_EQ(g_hee_properties.back().type, 4u);
  EXPECT_EQ(g_hee_properties.back().value, 0xFFF0u);
  EXPECT_EQ(tap_->count("Set HEE high clip to -16\n"), 1u);
  g_hee_answer.value = 0xFFF0;
  ASSERT_EQ(get(3, 121, &v), kDttOk);
  EXPECT_EQ(static_cast<int32_t>(v[0]), -16);
  // 115, 116: enable by value, the state word exactly 1.
  ASSERT_EQ(set(3, 115, {0}), kDttOk);
  EXPECT_EQ(g_hee_properties.back().type, 1u);
  ASSERT_EQ(set(3, 115, {5}), kDttOk);
  EXPECT_EQ(g_hee_properties.back().type, 0u);
  for (const auto& [state, read] : {std::pair{1u, 1u}, std::pair{3u, 0u}}) {
    g_hee_answer.enable = state;
    ASSERT_EQ(get(3, 116, &v), kDttOk);
    EXPECT_EQ(v[0], read) << state;
    EXPECT_EQ(g_hee_properties.back().enable, 1u) << "plane 1";
  }
  // 106 in any direction sends command 10 for plane 1 with three coefficients.
  g_hee_sent.clear();
  v = {static_cast<uint32_t>(-2), 3, 4, 9, 9, 9, 9, 9};
  ASSERT_EQ(get(3, 106, &v), kDttOk);
  ASSERT_EQ(g_hee_sent.size(), 1u);
  EXPECT_EQ(g_hee_sent[0], (std::vector<uint32_t>{1, 10, 0x0003FFFEu, 4, 0, 0}));
  DTT_ToggleDebugMsg(0);
}

std::vector<uint32_t> head(const std::vector<uint32_t>& record, size_t n) {
  return std::vector<uint32_t>(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(n));
}

TEST_F(OvlTuning, HbeOpcodesSendTheirCommandsDirectionsAndPlanes) {
  start_up();
  std::vector<uint32_t> v;
  // 144 and 145: direction, plane and mode from values[0], in every direction.
  ASSERT_EQ(set(3, 144, {2}), kDttOk);
  ASSERT_EQ(set(3, 144, {7}), kDttOk);
  v = {3};
  ASSERT_EQ(get(3, 145, &v), kDttOk);
  ASSERT_EQ(g_hbe_sent.size(), 3u);
  EXPECT_EQ(head(g_hbe_sent[0], 4), (std::vector<uint32_t>{0, 1, 30, 4}));
  EXPECT_EQ(head(g_hbe_sent[1], 4), (std::vector<uint32_t>{0, 0, 30, 1}));
  EXPECT_EQ(head(g_hbe_sent[2], 4), (std::vector<uint32_t>{1, 0, 30, 7}));
  // 155: four 16-bit thresholds for direction 0, plane 1.
  g_hbe_sent.clear();
  ASSERT_EQ(set(3, 155, {65537, 2, 3, 4}), kDttOk);
  ASSERT_EQ(g_hbe_sent.size(), 1u);
  EXPECT_EQ(head(g_hbe_sent[0], 5), (std::vector<uint32_t>{0, 1, 5, 0x00020001u, 0x00040003u}));
  g_proxy_payload = {0x0002FFFFu, 0x00048003u};
  v.clear();
  ASSERT_EQ(get(3, 157, &v), kDttOk);
  EXPECT_EQ(g_hbe_sent.back()[2], 4u);
  EXPECT_EQ(head(g_hbe_sent.back(), 2), (std::vector<uint32_t>{1, 1}));
  EXPECT_EQ(static_cast<int32_t>(v[0]), -1);
  EXPECT_EQ(static_cast<int32_t>(v[2]), -32765);
  // 162 uses 28 and 29, 164 uses 6 and 7.
  g_hbe_sent.clear();
  ASSERT_EQ(set(3, 162, {0x1FF}), kDttOk);
  ASSERT_EQ(set(3, 164, {1}), kDttOk);
  ASSERT_EQ(get(3, 166, &v), kDttOk);
  EXPECT_EQ(head(g_hbe_sent[0], 4), (std::vector<uint32_t>{0, 0, 28, 0xFF}));
  EXPECT_EQ(head(g_hbe_sent[1], 3), (std::vector<uint32_t>{1, 0, 6}));
  EXPECT_EQ(head(g_hbe_sent[2], 3), (std::vector<uint32_t>{1, 1, 7}));
  // 176: both planes of direction 0, stopping at a failure with its code.
  g_hbe_sent.clear();
  g_proxy_payload.clear();
  ASSERT_EQ(set(3, 176, {1}), kDttOk);
  ASSERT_EQ(g_hbe_sent.size(), 2u);
  EXPECT_EQ(head(g_hbe_sent[1], 4), (std::vector<uint32_t>{0, 1, 14, 1}));
  g_hbe_sent.clear();
  g_proxy_codes = {0x0D00000F};
  tap_->mark();
  EXPECT_EQ(set(3, 176, {1}), 0x0D00000F);
  EXPECT_EQ(g_hbe_sent.size(), 1u);
  EXPECT_EQ(tap_->count("HwlOvl_HBEProxy() failed. (code=0xD00000F  line=2888)\n"), 1u);
  // 141 acts like 140: the Y and UV enables of direction 0.
  g_hbe_enables.clear();
  for (uint32_t opcode : {140u, 141u, 143u}) {
    ASSERT_EQ(set(3, opcode, {1, 0}), kDttOk) << opcode;
  }
  EXPECT_EQ(g_hbe_enables, (std::vector<std::vector<uint32_t>>{{0, 1, 0}, {0, 1, 0}, {1, 1, 0}}));
  // 146: the 17 table entries, in every direction.
  g_hbe_sent.clear();
  std::vector<uint32_t> lut(17);
  for (uint32_t i = 0; i < 17; ++i) lut[i] = i + 1;
  ASSERT_EQ(get(3, 147, &lut), kDttOk);
  ASSERT_EQ(g_hbe_sent.size(), 1u);
  EXPECT_EQ(head(g_hbe_sent[0], 4), (std::vector<uint32_t>{0, 1, 1, 0x04030201u}));
}

// Every HBE and DR opcode is entered as its own function; each can be
// called on its own, and refuses an opcode that is not one of its own
// without a call.
TEST_F(OvlTuning, EachHbeAndDrOpcodeIsItsOwnFunction) {
  std::vector<DttOpcodeFn> table(kDttOvlOpcodes, nullptr);
  DttOvl_FillHbeDrOpcodes(table.data());
  struct Entry {
    int32_t first, last;
    DttOpcodeFn fn;
  };
  const Entry entries[] = {
      {140, 143, Ovl_HBEEnables},
      {144, 144, Ovl_HBEMode},
      {145, 145, Ovl_HBEModeB},
      {146, 149, Ovl_HBELut},
      {150, 153, Ovl_HBEGwf},
      {154, 157, Ovl_HBEThresholds},
      {158, 161, Ovl_HBEMaxOutput},
      {162, 164, nullptr},
      {166, 166, Ovl_HBELimit},
      {168, 171, Ovl_HBEAddWide},
      {172, 175, Ovl_HBEGainMode},
      {176, 177, Ovl_HBEPickNearest},
      {178, 179, Ovl_HBEHpassH},
      {180, 180, Ovl_HBEProxy21},
      {190, 190, Ovl_DREnables},
      {191, 191, Ovl_DRDebugMap},
      {194, 197, Ovl_DRBlendGainOffset},
      {198, 205, Ovl_DRProxy3},
      {206, 209, Ovl_DRStepImpulseNyquist},
      {210, 213, Ovl_DRClamp},
  };
  for (const Entry& e : entries) {
    for (int32_t op = e.first; op <= e.last; ++op) {
      if (!e.fn) continue;
      EXPECT_EQ(table[static_cast<size_t>(op)], e.fn) << op;
    }
  }
  for (int32_t op : {162, 163, 164}) EXPECT_EQ(table[static_cast<size_t>(op)], Ovl_HBELimit) << op;
  for (int32_t op : {165, 167}) EXPECT_EQ(table[static_cast<size_t>(op)], Ovl_HBEPhaseGain) << op;
  for (int32_t op : {181, 189, 192, 193, 214}) EXPECT_EQ(table[static_cast<size_t>(op)], nullptr) << op;

  std::vector<int32_t> v(kDttMaxValues, 0);
  v[0] = 9;
  DttParamRequest r{nullptr, kDttOvlId, 3, kDttSet, 176, 1, v.data()};
  g_hbe_sent.clear();
  g_dr_sent.clear();
  EXPECT_EQ(Ovl_HBELimit(&r, 165), kDttUnsupportedOperation);
  EXPECT_EQ(Ovl_DRClamp(&r, 209), kDttUnsupportedOperation);
  EXPECT_TRUE(g_hbe_sent.empty());
  EXPECT_TRUE(g_dr_sent.empty());
  ASSERT_EQ(Ovl_HBEPickNearest(&r, 176), kDttOk);
  ASSERT_EQ(g_hbe_sent.size(), 2u) << "both planes of direction 0";
  EXPECT_EQ(head(g_hbe_sent[0], 4), (std::vector<uint32_t>{0, 0, 14, 9}));
  EXPECT_EQ(head(g_hbe_sent[1], 4), (std::vector<uint32_t>{0, 1, 14, 9}));
  ASSERT_EQ(Ovl_DRClamp(&r, 213), kDttOk);
  ASSERT_EQ(g_dr_sent.size(), 1u);
  EXPECT_EQ(head(g_dr_sent[0], 3), (std::vector<uint32_t>{1, 1, 9}));
}

TEST_F(OvlTuning, DrOpcodesSendTheirCommandsAndTheEnablesCrossReordered) {
  start_up();
  std::vector<uint32_t> v;
  ASSERT_EQ(set(3, 190, {1, 2, 3, 4}), kDttOk);
  EXPECT_EQ(std::vector<uint32_t>(g_dr_enables, g_dr_enables + 4), (std::vector<uint32_t>{1, 3, 2, 4}))
      << "YH, YV, UVH, UVV";
  v.clear();
  ASSERT_EQ(get(3, 190, &v), kDttOk);
  v.resize(4);
  EXPECT_EQ(v, (std::vector<uint32_t>{1, 2, 3, 4})) << "YH, UVH, YV, UVV";
  // 191: an option past 4 answers 7 and sends nothing; a get still sends command 11.
  EXPECT_EQ(set(3, 191, {5}), kDttUnsupportedOperation);
  EXPECT_TRUE(g_dr_sent.empty());
  v = {1};
  ASSERT_EQ(get(3, 191, &v), kDttOk);
  ASSERT_EQ(g_dr_sent.size(), 1u);
  EXPECT_EQ(head(g_dr_sent[0], 4), (std::vector<uint32_t>{0, 0, 11, 2}));
  // 194: signed gain, unsigned offset.
  g_proxy_payload = {0xFFFEFFFEu};
  v.clear();
  ASSERT_EQ(get(3, 195, &v), kDttOk);
  EXPECT_EQ(head(g_dr_sent.back(), 3), (std::vector<uint32_t>{0, 1, 8}));
  EXPECT_EQ(static_cast<int32_t>(v[0]), -2);
  EXPECT_EQ(v[1], 65534u);
  g_dr_sent.clear();
  ASSERT_EQ(set(3, 203, {static_cast<uint32_t>(-3), 70000}), kDttOk);
  EXPECT_EQ(head(g_dr_sent[0], 4), (std::vector<uint32_t>{0, 1, 3, 0x1170FFFDu}));
  ASSERT_EQ(set(3, 209, {1, 2, 3}), kDttOk);
  EXPECT_EQ(head(g_dr_sent[1], 5), (std::vector<uint32_t>{1, 1, 1, 0x00020001u, 3}));
  ASSERT_EQ(set(3, 212, {4, 5}), kDttOk);
  EXPECT_EQ(head(g_dr_sent[2], 4), (std::vector<uint32_t>{1, 0, 9, 0x00050004u}));
}

}  // namespace
