// The sound tuning modules through the core on the real audio components:
// what a set leaves in the models (the mixer's gain registers, the
// decoder engine's parameter memory, the kernel's post-processing state,
// the sound demodulator engine) and what a get reads back from there.
#include "tvapp/tuning/dtt_audio.h"

#include <array>

#include "hwaccess/hkd/apr/apr.h"
#include "platform/chip/models/audio/audio_sync_model.h"
#include "tvapp/chiplib/audio/aadc.h"
#include "tvapp/chiplib/audio/adc.h"
#include "tvapp/chiplib/audio/am.h"
#include "tvapp/chiplib/audio/apr.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/hwl_firmware.h"
#include "tvapp/tuning/dtt_modules.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

using dtttest::TuningMachine;

class Sound : public TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    initialize();
  }
  // A set and a get of one opcode with the core opening the instance
  // `index` itself; the get's values.
  static int32_t set(int32_t module, uint32_t index, uint32_t opcode, std::vector<int32_t> v) {
    v.resize(kDttMaxValues);
    DttParamRequest r{nullptr,
                      module,
                      static_cast<int32_t>(index),
                      kDttSet,
                      static_cast<int32_t>(opcode),
                      static_cast<uint32_t>(v.size()),
                      v.data()};
    return DTT_Dispatch(&r);
  }
  static std::vector<int32_t> get(int32_t module, uint32_t index, uint32_t opcode, uint32_t words,
                                  int32_t* result = nullptr) {
    std::vector<int32_t> v(kDttMaxValues, -7);
    const int32_t r = DTT_GetParameter(nullptr, static_cast<uint32_t>(module), index, opcode, words,
                                       reinterpret_cast<uint32_t*>(v.data()));
    if (result) *result = r;
    v.resize(words);
    return v;
  }
  // The gain word of channel `c` of the mixer's stream pair (registers 0x2454 and 0x2458).
  static uint32_t stream_gain(uint32_t c) {
    const uint32_t shift = 16 * (c & 1);
    return (VyrCore_ReadReg32(0, 0x2458) >> shift & 0xFFFF) << 16 | (VyrCore_ReadReg32(0, 0x2454) >> shift & 0xFFFF);
  }
};

TEST_F(Sound, TheMixerLevelReachesTheGainRegistersAndReadsBack) {
  struct Level {
    int32_t level;
    uint32_t word;  // level x 2^32 / 1000, the maximum level after the first open
  };
  for (uint32_t opcode : {1u, 2u}) {
    for (const auto [level, word] : {Level{900, 0xE6666666u}, Level{575, 0x93333333u}}) {
      ASSERT_EQ(set(kDttAmId, 1, opcode, {level}), 0) << opcode;
      // The gain word of the level, on both channels of the pair.
      EXPECT_EQ(stream_gain(2), word) << opcode << " " << level;
      EXPECT_EQ(stream_gain(3), word) << opcode << " " << level;
      EXPECT_EQ(get(kDttAmId, 1, opcode, 1)[0], level) << opcode;
      EXPECT_EQ(get(kDttAmId, 1, 3 - opcode, 1)[0], level) << "opcodes 1 and 2 are one";
    }
  }
  const uint32_t kept = stream_gain(2);
  // A refused level: the component's code, its failure line, nothing changed.
  EXPECT_EQ(set(kDttAmId, 1, 1, {1151}), HWL_AM_ERROR_INVALID_LEVEL);
  EXPECT_TRUE(printed("HwlAm_SetVolume() failed. (code=0x6000005)\n!!!!! Line = 109\n"));
  EXPECT_EQ(stream_gain(2), kept);
  EXPECT_EQ(get(kDttAmId, 1, 1, 1)[0], 575);
  // Board control's instance: the secondary mixer, index 2.
  ASSERT_EQ(set(kDttAmId, 2, 1, {300}), 0);
  EXPECT_EQ(get(kDttAmId, 2, 1, 1)[0], 300);
  EXPECT_EQ(get(kDttAmId, 1, 1, 1)[0], 575);
}

TEST_F(Sound, TheDecoderVolumeReachesItsParameterMemory) {
  ASSERT_EQ(set(kDttAdcId, 1, 1, {500}), 0);
  EXPECT_EQ(chip::audio_sync::internal(kAdcParamVolume), 32767u);
  EXPECT_EQ(get(kDttAdcId, 1, 1, 1)[0], 500);
  ASSERT_EQ(set(kDttAdcId, 1, 1, {1000}), 0);
  EXPECT_EQ(chip::audio_sync::internal(kAdcParamVolume), 65535u);
  EXPECT_NE(set(kDttAdcId, 1, 1, {1001}), 0);
  EXPECT_TRUE(printed("HwlAdc_SetVolume() failed. (code=0x"));
  EXPECT_TRUE(printed("!!!!! Line = 102\n"));
  EXPECT_EQ(get(kDttAdcId, 1, 1, 1)[0], 1000) << "the refused level is not kept";
}

TEST_F(Sound, TheTvSoundVolumeGoesToTheDemodulatorEngine) {
  ASSERT_EQ(set(kDttAadcId, 1, 1, {40, 1}), 0);
  const AdecEngine& engine = static_cast<HWLFIRMWARE*>(context_->chip_info.firmware)->adec;
  EXPECT_EQ(engine.volume, 40u) << "in the engine";
  // The engine answers its volume while it runs.
  int32_t r = 0;
  std::vector<int32_t> v = get(kDttAadcId, 1, 1, 2, &r);
  EXPECT_EQ(r, HWL_ERROR_FIRMWARE);
  EXPECT_TRUE(printed("HwlAadc_GetVolume() failed. (code=0x1F)\n!!!!! Line = 119\n"));
  EXPECT_EQ(v, (std::vector<int32_t>{-7, -7})) << "nothing written back";
  HWL_HANDLE h = nullptr;
  uint32_t existed = 0;
  ASSERT_EQ(HwlAadc_Open(&h, context_, HWL_AADC_0, 0, &existed, nullptr), 0);
  EXPECT_EQ(existed, 1u) << "the instance the core opened";
  ASSERT_EQ(HwlAadc_SetSamplingRate(h, 3, 0), 0);
  AadcHostCommand start = {11, {}};
  ASSERT_EQ(DbgAadc_SendHostCommand(h, &start), 0);
  v = get(kDttAadcId, 1, 1, 2, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(v[0], 40) << "the engine's answer";
  EXPECT_EQ(v[1], 0) << "the component keeps no automatic-level flag";
  EXPECT_EQ(set(kDttAadcId, 1, 1, {256, 0}), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(printed("HwlAadc_SetVolume() failed. (code=0x7)\n!!!!! Line = 109\n"));
  EXPECT_EQ(get(kDttAadcId, 1, 1, 2)[0], 40);
  AadcHostCommand stop = {12, {}};
  EXPECT_EQ(DbgAadc_SendHostCommand(h, &stop), 0);
  EXPECT_EQ(HwlAadc_Close(h), 0);
}

TEST_F(Sound, PostProcessingRecordsReachTheKernelAndReadBack) {
  // The equaliser, word for word.
  const std::vector<int32_t> eq = {1, 2, 5000, 10, 20, 6, -99, 999, 999, 6, 0, 0, 0, 6, 0, 0, 0, 6, 0, 0, 0, -3};
  ASSERT_EQ(set(kDttAprId, 1, 1, eq), 0);
  EXPECT_EQ(g_apr.inst[0].processingFlags & APR_PEQ, APR_PEQ);
  EXPECT_EQ(get(kDttAprId, 1, 1, 22), eq);
  // The virtualisation, the TruVolume and the normalisation records.
  const std::vector<int32_t> virt = {1, 2, 1, 0, 0, 3, 0};
  ASSERT_EQ(set(kDttAprId, 1, 4, virt), 0);
  EXPECT_EQ(get(kDttAprId, 1, 4, 7), virt);
  const std::vector<int32_t> tv = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  ASSERT_EQ(set(kDttAprId, 1, 6, tv), 0);
  EXPECT_TRUE(printed("SRS TruVolume Setting \nsrsConf.bEnable = 1 \nsrsConf.inputGain = 0 \n"));
  EXPECT_TRUE(printed("srsConf.noiseManagerThreshold = 0 \n\n"));
  EXPECT_EQ(g_apr.inst[0].processingFlags & APR_SRS_TRUVOLUME, APR_SRS_TRUVOLUME);
  EXPECT_EQ(get(kDttAprId, 1, 6, 10), tv);
  const std::vector<int32_t> norm = {1, -20, 4, 10, 100, -1};
  ASSERT_EQ(set(kDttAprId, 2, 7, norm), 0);
  EXPECT_EQ(g_apr.inst[1].processingFlags & APR_AGC, APR_AGC);
  EXPECT_EQ(get(kDttAprId, 2, 7, 6), norm);
  // A refused record: the failure line of its call, the code, nothing kept.
  std::vector<int32_t> bad = eq;
  bad[2] = 5001;
  EXPECT_EQ(set(kDttAprId, 1, 1, bad), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(printed("HwlApr_SetEqualizer() failed. (code=0x"));
  EXPECT_TRUE(printed("!!!!! Line = 117\n"));
  EXPECT_EQ(get(kDttAprId, 1, 1, 22), eq);
}

TEST_F(Sound, TheSrsDefinitionTakesTheToolsOrder) {
  ASSERT_EQ(set(kDttAprId, 1, 5, {1, 2, 3, 4, 5}), 0);
  EXPECT_TRUE(
      printed("SRS HD Setting \nsrsConf.defEnable = 1 \nsrsConf.defControl = 2 \n"
              "srsConf.defInputGain = 4 \nsrsConf.defOutputGain = 5 \nsrsConf.defBypassGain = 3 \n\n"));
  int32_t record[kAprDefinitionWords] = {};
  HWL_HANDLE apr = nullptr;
  uint32_t existed = 0;
  ASSERT_EQ(HwlApr_Open(&apr, context_, 1, 0, &existed), 0);
  ASSERT_EQ(HwlApr_GetSrsDefinition(apr, record), 0);
  EXPECT_EQ((std::array<int32_t, 5>{record[0], record[1], record[2], record[3], record[4]}),
            (std::array<int32_t, 5>{1, 2, 4, 5, 3}));
  EXPECT_EQ(get(kDttAprId, 1, 5, 5), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(HwlApr_Close(apr), 0);
}

TEST_F(Sound, TheAttenuationChangesAloneAndTheBbeRecordIsKept) {
  HWL_HANDLE apr = nullptr;
  uint32_t existed = 0;
  ASSERT_EQ(HwlApr_Open(&apr, context_, 1, 0, &existed), 0);
  const int32_t tlv[kAprTlvWords] = {1, 0, 3, 3, 2, 2, 1, 1, -6};
  ASSERT_EQ(HwlApr_SetTLV(apr, tlv), 0);
  for (uint32_t opcode : {2u, 8u}) {
    int32_t before[kAprTlvWords], after[kAprTlvWords];
    ASSERT_EQ(HwlApr_GetTLV(apr, before), 0);
    ASSERT_EQ(set(kDttAprId, 1, opcode, {-12 - static_cast<int32_t>(opcode)}), 0);
    ASSERT_EQ(HwlApr_GetTLV(apr, after), 0);
    for (uint32_t w = 0; w < 8; ++w) EXPECT_EQ(after[w], before[w]) << "word " << w;
    EXPECT_EQ(after[8], -12 - static_cast<int32_t>(opcode));
    EXPECT_EQ(get(kDttAprId, 1, 2, 1)[0], -12 - static_cast<int32_t>(opcode));
    EXPECT_EQ(g_apr.inst[0].tone.bass, 2) << "the kernel's tone kept";
  }
  // Out of range: the read went first, nothing set.
  EXPECT_EQ(set(kDttAprId, 1, 2, {21}), HWL_ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(printed("HwlApr_SetTLV() failed. (code=0x"));
  EXPECT_TRUE(printed("!!!!! Line = 223\n"));
  EXPECT_EQ(get(kDttAprId, 1, 8, 1)[0], -20);
  // BBE: {[0], 1, [1], [2]} kept for the instance.
  ASSERT_EQ(set(kDttAprId, 1, 3, {7, 8, 9}), 0);
  EXPECT_EQ(get(kDttAprId, 1, 3, 3), (std::vector<int32_t>{7, 8, 9}));
  EXPECT_EQ(get(kDttAprId, 2, 3, 3), (std::vector<int32_t>{0, 0, 0})) << "per instance";
  EXPECT_EQ(HwlApr_Close(apr), 0);
}

// The opcode functions called on their own, with a handle of the test's
// opening: each acts as its opcode does through the module's table.
TEST_F(Sound, TheOpcodeFunctionsCalledDirectlyActAsTheirOpcodes) {
  HWL_HANDLE apr = nullptr;
  ASSERT_EQ(DttApr_Open(&apr, context_, 1), 0);
  auto request = [](HWL_HANDLE h, int32_t module, int32_t direction, int32_t opcode, std::vector<int32_t>* v) {
    v->resize(kDttMaxValues);
    return DttParamRequest{h, module, 1, direction, opcode, static_cast<uint32_t>(v->size()), v->data()};
  };
  std::vector<int32_t> v = {1, 2, 3, 4, 5};
  DttParamRequest r = request(apr, kDttAprId, kDttSet, 5, &v);
  ASSERT_EQ(DttApr_SrsDefinition(&r, 5), 0);
  EXPECT_EQ(get(kDttAprId, 1, 5, 5), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  ASSERT_EQ(set(kDttAprId, 1, 8, {-17}), 0);
  std::vector<int32_t> out(1, 0);
  r = request(apr, kDttAprId, kDttGet, 2, &out);
  ASSERT_EQ(DttApr_Tlv(&r, 2), 0);
  EXPECT_EQ(out[0], -17);
  std::vector<int32_t> bbe = {4, 5, 6};
  r = request(apr, kDttAprId, kDttSet, 3, &bbe);
  ASSERT_EQ(DttApr_Bbe(&r, 3), 0);
  EXPECT_EQ(get(kDttAprId, 1, 3, 3), (std::vector<int32_t>{4, 5, 6}));
  EXPECT_EQ(HwlApr_Close(apr), 0);

  HWL_HANDLE am = nullptr;
  ASSERT_EQ(DttAm_Open(&am, context_, 1), 0);
  std::vector<int32_t> level = {640};
  r = request(am, kDttAmId, kDttSet, 2, &level);
  ASSERT_EQ(DttAm_Volume(&r, 2), 0);
  EXPECT_EQ(get(kDttAmId, 1, 1, 1)[0], 640);
  std::vector<int32_t> back(1, 0);
  r = request(am, kDttAmId, 2, 1, &back);  // another direction: nothing
  EXPECT_EQ(DttAm_Volume(&r, 1), 0);
  EXPECT_EQ(back[0], 0);
  EXPECT_EQ(HwlAm_Close(am), 0);
}

TEST_F(Sound, TablesRefuseOpcodesBeyondThemAndEmptyEntries) {
  DTT_ToggleDebugMsg(1);
  const struct {
    int32_t module;
    uint32_t index, beyond;
    const char* name;
  } modules[] = {
      {kDttAadcId, 1, 2, "AADC"}, {kDttAdcId, 1, 2, "ADC"}, {kDttAmId, 2, 3, "AM"}, {kDttAprId, 1, 9, "APR"}};
  for (const auto& k : modules) {
    tap_->mark();
    int32_t r = 0;
    get(k.module, k.index, k.beyond, 1, &r);
    EXPECT_EQ(r, kDttNotSupported) << k.name;
    EXPECT_EQ(tap_->count(std::string(" Not Supported Opcode for ") + k.name + " module \n"), 1u) << k.name;
    get(k.module, k.index, 0, 1, &r);
    EXPECT_EQ(r, kDttNotSupported);
    EXPECT_EQ(tap_->count(" Not Supported Opcode (0) \n"), 1u) << k.name;
  }
  // The empty entry's text is printed whatever the flag.
  DTT_ToggleDebugMsg(0);
  tap_->mark();
  int32_t r = 0;
  get(kDttAprId, 1, 0, 1, &r);
  EXPECT_EQ(tap_->count(" Not Supported Opcode (0) \n"), 1u);
  get(kDttAprId, 1, 9, 1, &r);
  EXPECT_EQ(tap_->count("Not Supported Opcode for APR"), 0u);
}

TEST_F(Sound, AnotherDirectionCallsNothing) {
  ASSERT_EQ(set(kDttAmId, 1, 1, {500}), 0);
  ASSERT_EQ(set(kDttAdcId, 1, 1, {500}), 0);
  const uint32_t gain = stream_gain(2);
  DTT_ToggleDebugMsg(1);
  tap_->mark();
  for (const auto& k : std::vector<std::pair<int32_t, uint32_t>>{{kDttAmId, 1},
                                                                 {kDttAdcId, 1},
                                                                 {kDttAadcId, 1},
                                                                 {kDttAprId, 1},
                                                                 {kDttAprId, 2},
                                                                 {kDttAprId, 3},
                                                                 {kDttAprId, 5},
                                                                 {kDttAprId, 7}}) {
    std::vector<int32_t> v(kDttMaxValues, 0);
    const uint32_t index = 1;
    DttParamRequest r{nullptr, k.first, static_cast<int32_t>(index), 2, static_cast<int32_t>(k.second), 1, v.data()};
    EXPECT_EQ(DTT_Dispatch(&r), 0);
    EXPECT_EQ(v[0], 0);
  }
  EXPECT_EQ(tap_->count("result = Hwl"), 0u) << "no component call";
  EXPECT_EQ(stream_gain(2), gain);
  EXPECT_EQ(chip::audio_sync::internal(kAdcParamVolume), 32767u);
}

TEST_F(Sound, CallTextsAndOpensAreTracedAtFlagOne) {
  DTT_ToggleDebugMsg(1);
  ASSERT_EQ(set(kDttAmId, 2, 1, {100}), 0);
  EXPECT_TRUE(printed("Open AM Handle: 0x"));
  EXPECT_TRUE(printed("result = HwlAm_SetVolume(handle, VolumeType, VolumeLevel)\n"));
  get(kDttAdcId, 1, 1, 1);
  EXPECT_TRUE(printed("Open Adc Handle: 0x"));
  EXPECT_TRUE(printed("result = HwlAdc_GetVolume(handle, &Volume)\n"));
  get(kDttAprId, 1, 2, 1);
  EXPECT_TRUE(printed("Open APR Handle: 0x"));
  EXPECT_TRUE(printed("result = HwlApr_GetTLV(handle, &conf)\n"));
  // An instance the component refuses: the open's lines and 3.
  int32_t r = 0;
  get(kDttAprId, 7, 2, 1, &r);
  EXPECT_EQ(r, kDttNoHandle);
  EXPECT_TRUE(printed("HwlApr_CmOpen() failed. (code=0x"));
  EXPECT_TRUE(printed("!!!!! Line = 44\n"));
  EXPECT_TRUE(printed(" Cannot get handle for module ( 3 ) \n"));
  get(kDttAmId, 3, 1, 1, &r);
  EXPECT_EQ(r, kDttNoHandle);
  EXPECT_TRUE(printed("HwlAm_Open() failed. (code=0x"));
}

}  // namespace
