// The overlay's colour-converter hook and dynamic-contrast unit on the
// kernel board, against the image-correction units: the source format each
// picture format code chooses, the mute, the boot-stage line, the unit the
// hooks address in each enable mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hwaccess/hfw/ic/hfw_icim.h"
#include "hwaccess/hkd/ic/testing/ic_kernel_testing.h"
#include "hwaccess/hkd/ovl/ovl_msg.h"
#include "platform/chip/chip.h"
#include "platform/kernel/hostkernel.h"

namespace {

using ictest::IcKernel;

// Runs the hooks against the image-correction kernel fixture with overlay 0 on unit 1 and overlay
// 1 on unit 2. IcIndex counts from 1 while g_hki_ic.unit counts from 0, so overlay 0's results
// appear in unit[0].
class OvlColcon : public IcKernel {
 protected:
  void SetUp() override {
    IcKernel::SetUp();
    // The boot-stage line prints once per start, so the mark is cleared to let each test meet a
    // first programming.
    g_ovlhki.BootStage40Shown = 0;
    g_ovlhki.words[0].IcIndex = 1;
    g_ovlhki.words[1].IcIndex = 2;
    hk_log_clear();
  }
  static size_t count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  }
  static std::string log() {
    // The buffer starts zeroed, so it can be read as a C string.
    std::vector<char> buf(1 << 16);
    hk_log_read(buf.data(), buf.size());
    return buf.data();
  }
};

TEST_F(OvlColcon, EachFormatCodeChoosesItsSourceFormat) {
  // Codes 10 and 11 lie past the named cases and fall to the default, 3.
  const uint32_t expected[12] = {5, 4, 4, 4, 5, 5, 5, 4, 1, 0, 3, 3};
  for (uint32_t code = 0; code < 12; ++code) {
    EXPECT_EQ(ovlhki_update_colcon(info(), 0, code, 0), 0u) << code;
    EXPECT_EQ(g_hki_ic.unit[0].source_format, expected[code]) << code;
  }
  EXPECT_EQ(ovlhki_update_colcon(info(), 1, 9, 0), 0u);
  EXPECT_EQ(g_hki_ic.unit[1].source_format, 0u);
}

TEST_F(OvlColcon, AMutedOverlayProgramsFormat1WithoutTheBootStageWhichTheFirstUnmutedPrintsOnce) {
  HFW_ICIM_ENTRY mute;
  // Each word is distinct, so finding 0x800 in the first register identifies word 0 of the mute
  // table.
  for (uint32_t i = 0; i < HFW_ICIM_WORDS; ++i) mute.w[i] = 0x800 + i;
  ASSERT_EQ(HfwIcim_SetRegTable(info(), 0, 8, 1, &mute), 0);
  ASSERT_EQ(ovlhki_update_colcon(info(), 0, 2, 1), 0u);
  EXPECT_EQ(g_hki_ic.unit[0].source_format, 1u);
  EXPECT_EQ(g_hki_ic.unit[0].converter_mute, 1u);
  EXPECT_EQ(chip::reg_peek(HFW_ICIM_REG[0]), 0x800u) << "a muted converter takes the mute table";
  EXPECT_EQ(count(log(), "BOOTSTAGE40"), 0u);
  ASSERT_EQ(ovlhki_update_colcon(info(), 0, 2, 0), 0u);
  ASSERT_EQ(ovlhki_update_colcon(info(), 0, 3, 0), 0u);
  const std::string text = log();
  // Two unmuted calls give one line, because the first sets the mark.
  EXPECT_EQ(count(text, "BOOTSTAGE40:"), 1u) << text;
  EXPECT_EQ(count(text, "ms\n"), 1u) << text;
  EXPECT_EQ(g_hki_ic.unit[0].source_format, 4u);
}

TEST_F(OvlColcon, TheDynamicContrastUnitFollowsTheEnableMode) {
  // 7 is never a correct answer here, so reading -1 proves that the hook wrote the result.
  int32_t unit = 7;
  EXPECT_EQ(ovlhki_dc_get_enabled(info(), 0, &unit), 0u);
  EXPECT_EQ(unit, -1) << "off";
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 1), 0u);
  EXPECT_EQ(ovlhki_dc_get_enabled(info(), 0, &unit), 0u);
  EXPECT_EQ(unit, 1);
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 2), 0u);
  // Mode 2 is answered before IcIndex is looked at, so overlay 2, which the fixture does not map,
  // also gets unit 1.
  for (uint32_t overlay : {0u, 1u, 2u}) {
    unit = 7;
    EXPECT_EQ(ovlhki_dc_get_enabled(info(), overlay, &unit), 0u);
    EXPECT_EQ(unit, 1) << "mode 2 analyses on unit 1 for every overlay";
  }
  g_ovlhki.words[0].IcIndex = OVL_NO_INDEX;
  ASSERT_EQ(send(HKI_IC_DC_ENABLE, 0, 1, {}, 1), 0u);
  EXPECT_EQ(ovlhki_dc_get_enabled(info(), 0, &unit), 0u);
  EXPECT_EQ(unit, -1) << "an overlay without an image-correction unit";
  // A null result pointer is accepted and still returns 0.
  EXPECT_EQ(ovlhki_dc_get_enabled(info(), 0, nullptr), 0u);
}

}  // namespace
