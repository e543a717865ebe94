// Board control's own calls through the real tuning core and modules: on a
// source with a colour group (the analogue tuner), the picture settings of
// the decoder and image correction from a tuning file in the user copy,
// the decoder engine's parameters read back through the core.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/settings/bcm_dest.h"
#include "tvapp/BCM/nvm/bcm_fcs16.h"
#include "tvapp/BCM/life/bcm_life.h"
#include "tvapp/BCM/picture/bcm_picture.h"
#include "tvapp/BCM/settings/bcm_property.h"
#include "tvapp/BCM/sources/bcm_sources.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/tuning/dtt_testing.h"

namespace {

class BoardTuning : public dtttest::TuningMachine {
 protected:
  void SetUp() override {
    TuningMachine::SetUp();
    if (HasFatalFailure()) return;
    bcm_HostSetHwlContext(context_);  // board control's chip context, as its start sets it
    bcm_storage_HostForget();
    bcm_dest_Init();
    sources_HostForget();
    ASSERT_EQ(sources_Init(), 0);
    ASSERT_EQ(bcm_storage_Init(), 0);
  }
  void TearDown() override {
    sources_HostForget();
    bcm_storage_HostForget();
    bcm_dtt_HostForget();
    bcm_HostSetHwlContext(nullptr);
    TuningMachine::TearDown();
  }
  // The user copy of DTT_av.dat: the built-in rows with these words, sealed.
  void write_tuning_file(const std::vector<std::pair<uint32_t, int32_t>>& words) {
    bcm_dtt_RecoverAv();
    uint8_t* image = bcm_NVRAM_GetImage(BCM_NVM_ID_DTT_AV);
    for (const auto& [n, v] : words) std::memcpy(image + 4 * n, &v, 4);
    const uint16_t fcs = bcm_fcs16_Calc(image, BCM_NVRAM_DTT_AV_LENGTH - 2);
    image[BCM_NVRAM_DTT_AV_LENGTH - 2] = static_cast<uint8_t>(fcs);
    image[BCM_NVRAM_DTT_AV_LENGTH - 1] = static_cast<uint8_t>(fcs >> 8);
    std::ofstream(host("/mnt/nvram/dtt/DTT_av.dat"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image), BCM_NVRAM_DTT_AV_LENGTH);
    std::memset(image, 0, BCM_NVRAM_DTT_AV_LENGTH);  // start-up reads the file
  }
  static int32_t get(uint32_t module, uint32_t index, uint32_t opcode) {
    uint32_t v[4] = {};
    EXPECT_EQ(DTT_GetParameter(nullptr, module, index, opcode, 1, v), 0) << module << "/" << opcode;
    return static_cast<int32_t>(v[0]);
  }
};

TEST_F(BoardTuning, ATunerSourcesPictureSettingsReachTheDecoderAndImageCorrection) {
  // The composite/tuner decoder's record 0 (word 130, 77 words): the enable,
  // the six levels (words 1 to 6), the words 7, 8 and 11; the dynamic
  // contrast's five levels (word 4987, 93 words each) with every field in
  // its range.
  // clang-format off
  std::vector<std::pair<uint32_t, int32_t>> words = {{130, 1},     {131, 11}, {132, 12}, {133, 13}, {134, 14},
                                                     {135, 15},    {136, 16}, {137, 0}, {138, 18}, {141, 0}};
  // clang-format on
  for (uint32_t level = 0; level < 5; ++level) {
    const uint32_t q = 4987 + 93 * level;
    for (const auto& [k, v] : std::vector<std::pair<uint32_t, int32_t>>{
             {0, 1},      {2, 1},    {3, 1},    {8, 50},   {9, 10},   {10, 90},  {11, 500}, {12, 600},
             {13, 100},   {14, 900}, {15, 200}, {16, 300}, {17, 800}, {18, 100}, {19, 1},   {24, 1},
             {25, 20000}, {26, 1},   {46, 1},   {47, 100}, {48, 900}, {50, 1}})
      words.push_back({q + k, v});
    for (uint32_t i = 0; i < 17; ++i) words.push_back({q + 28 + i, static_cast<int32_t>(i * 640000)});
    for (uint32_t i = 0; i < 8; ++i) words.push_back({q + 51 + i, static_cast<int32_t>(100 * (i + 1))});
  }
  write_tuning_file(words);
  ASSERT_EQ(bcm_dtt_init(), 0);
  EXPECT_TRUE(printed("[DTT] WARNING!!! DTT file ID:10 initialized from usr NVRAM, for debug only.\n"));
  sources_HostSetSource(0, BCM_SOURCE_TUNER);
  ASSERT_EQ(bcm_GetInputClass(0), 0) << "the analogue tuner";
  tap_->mark();
  DTT_ToggleDebugMsg(1);
  EXPECT_EQ(bcm_property_path_ApplyVideo(0), 0);
  bcm_video_apply_DContrast(0, 1);
  DTT_ToggleDebugMsg(0);
  const std::string lines = tap_->text();
  // The dynamic-contrast rows reached the component (each call's text
  // precedes it while the trace is on): the enable, the user curve and its
  // points, the static contrast, and the record of each field.
  for (const auto& [call, least] : std::vector<std::pair<std::string, size_t>>{
           {"ret = HwlIc_DcEnable(handle, (BOOL)*pData)", 1},
           {"result = DbgIc_DcEnableUserCurve(handle, *pData)", 1},
           {"result = DbgIc_DcSetYCurve(handle, &stYCurve)", 1},
           {"result = DbgIc_DcSetDynamicContrast(handle, &stStaticContrast)", 1},
           {"result = HwlIc_DcSetDynamicContrast(handle, &pstDynamicContrast)", 19}})
    EXPECT_GE(tap_->count(call), least) << call;
  // Every call succeeds but colour management's, which needs image
  // correction connected to the display chain (the stream manager's work,
  // shown by tvapp's tuning test): here it answers "not connected" (0xF).
  EXPECT_EQ(tap_->count("failed. (code="), tap_->count("HwlIc_CmEnable() failed. (code=0xF)")) << lines;
  EXPECT_EQ(tap_->count("Cannot get handle"), 0u) << lines;
  // The decoder engine's parameters as board control sent them.
  for (const auto& [opcode, want] : std::vector<std::pair<uint32_t, int32_t>>{
           {67, 11}, {68, 13}, {69, 15}, {70, 12}, {71, 14}, {72, 16}, {21, 0}, {23, 18 + 512}, {225, 0}})
    EXPECT_EQ(get(8, 2, opcode), want) << "opcode " << opcode;
}

}  // namespace
