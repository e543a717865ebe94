// The display's control entries and picture-control slots on the M433
// model: handle checks of every entry, the stored settings, the slots'
// selectors with the converter rebuild they cause, and dual view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/steps/step_journal.h"
#include "tvapp/chiplib/display/colour/disp_csc.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/display/hwl_disp_control.h"
#include "tvapp/chiplib/overlay/ovl_colcon.h"

namespace {

// Runs the display entries against a simulated board and checks their return codes, the shared
// display state, the step journal, the kernel messages and the chip registers. The fixture opens
// display 1 and hands the tests its handle, its instance record and its shared state, so a test
// can set a field directly, call an entry and look at the field again. The journal and the message
// list keep growing until they are cleared, so a test that counts entries clears them after its
// own setup. Expected numbers are either written out or rebuilt by calling the same converter
// builder that the library uses.
constexpr uint32_t kPanelMode = 20;  // 1280 x 720 panel mode
constexpr uint32_t kHd720 = 46;      // 1280 x 720 component mode
constexpr uint32_t kStraps = 0xAC8;  // board straps: bit 0 the panel output

// Offers the journal a buffer of 2048 entries, trims it to the count returned, and keeps the
// entries whose name matches by text, in journal order. Callers index into the result, so that
// order matters: coeff[0] below is the earliest matching call.
std::vector<steps::Entry> calls(const char* name) {
  std::vector<steps::Entry> all(2048);
  all.resize(steps::entries(all.data(), all.size()));
  std::vector<steps::Entry> out;
  for (const auto& e : all) {
    if (std::strcmp(e.name, name) == 0) out.push_back(e);
  }
  return out;
}

// Fixture with display 1 open. in_ is this process's instance record and st_ the state in the
// shared frame that the instance points to; both are borrowed from the library, so nothing here
// frees them.
class DispControl : public disptest::DisplayBoard {
 protected:
  // The base board has to be up before the display is opened, and the journal is cleared last, so
  // that the steps of the open do not count in a test.
  void SetUp() override {
    DisplayBoard::SetUp();
    forget_timestamp_timer();
    h1_ = open_display(1);
    // The cast holds because HwlDisp_Open hands out the address of its DispInstance record as the
    // handle.
    in_ = static_cast<DispInstance*>(h1_);
    st_ = in_->state;
    // The first open leaves mode_index at 0. Writing the field gives the entries a mode to work
    // with while no mode change is carried out.
    st_->mode_index = kPanelMode;
    // Bit n stands for overlay n, so overlays 1 to 4 are connected and bit 0 stays clear. Overlay
    // 5 is left out, which the selector test relies on.
    st_->overlay_mask = 1u << 1 | 1u << 2 | 1u << 3 | 1u << 4;
    steps::clear();
  }
  HWL_HANDLE h1_ = nullptr;
  DispInstance* in_ = nullptr;
  DispState* st_ = nullptr;
};

// Calls each entry of the table with three kinds of bad handle and expects the same refusal, with
// no journal step and no kernel message left behind.
TEST_F(DispControl, EveryEntryRefusesBadHandles) {
  // The close zeroes the instance record and clears the type word of the shared state. The record
  // is an element of the process data and not a heap block, so the stale handle can still be read,
  // and validation refuses it because its state pointer is null.
  HWL_HANDLE closed = open_display(2);
  ASSERT_EQ(HwlDisp_Close(closed), 0);
  // These locals serve as arguments and result buffers for the lambdas below, which capture them
  // by reference. The handle is meant to be the reason for the refusal, so most entries get real
  // buffers; the few given a null pointer also show that the handle is checked before the pointer.
  uint32_t u = 0, u3[3] = {};
  int32_t i = 0, i8[8] = {};
  float f = 0;
  uint8_t colour[3] = {};
  uint32_t setup[8] = {};
  DispRgb rgb = {{1, 1, 1}};
  HWL_RECT rect{};
  DispColorConvRequest conv{};
  DispSpreadSpectrum spread{};
  DispDitherRequest dither{};
  using Entry = std::function<int(HWL_HANDLE)>;
  // Pairs a name for the failure text with a call that leaves the handle open. An entry is tested
  // here only if it has a row, so a new control entry needs one too.
  const std::vector<std::pair<const char*, Entry>> entries = {
      {"CheckHandle", [](HWL_HANDLE h) { return HwlDisp_CheckHandle(h); }},
      {"GetOutputSetting", [&](HWL_HANDLE h) { return HwlDisp_GetOutputSetting(h, &u); }},
      {"GetEnable", [&](HWL_HANDLE h) { return HwlDisp_GetEnable(h, &u); }},
      {"SetGeometryOffsets", [](HWL_HANDLE h) { return HwlDisp_SetGeometryOffsets(h, 1, 1, 1, 1); }},
      {"GetGeometryOffsets", [&](HWL_HANDLE h) { return HwlDisp_GetGeometryOffsets(h, &i, &i, &i, &i); }},
      {"SetGeometry", [](HWL_HANDLE h) { return HwlDisp_SetGeometry(h, 1, 1, 1, 1); }},
      {"SetDacSource", [](HWL_HANDLE h) { return HwlDisp_SetDacSource(h, 1); }},
      {"GetDacSource", [&](HWL_HANDLE h) { return HwlDisp_GetDacSource(h, &u); }},
      {"SetDacRouting", [](HWL_HANDLE h) { return HwlDisp_SetDacRouting(h, nullptr); }},
      {"SetAspectRatio", [](HWL_HANDLE h) { return HwlDisp_SetAspectRatio(h, 2); }},
      {"GetAspectRatio", [&](HWL_HANDLE h) { return HwlDisp_GetAspectRatio(h, &u); }},
      {"SetBackgroundColourEx", [&](HWL_HANDLE h) { return HwlDisp_SetBackgroundColourEx(h, colour, 1, 0); }},
      {"SetBackgroundColour", [&](HWL_HANDLE h) { return HwlDisp_SetBackgroundColour(h, colour); }},
      {"GetBackgroundColour", [&](HWL_HANDLE h) { return HwlDisp_GetBackgroundColour(h, colour); }},
      {"SetBlackLevel", [](HWL_HANDLE h) { return HwlDisp_SetBlackLevel(h, 0); }},
      {"GetBlackLevel", [&](HWL_HANDLE h) { return HwlDisp_GetBlackLevel(h, &i); }},
      {"SetFilterLevel", [](HWL_HANDLE h) { return HwlDisp_SetFilterLevel(h, 0); }},
      {"GetFilterLevel", [&](HWL_HANDLE h) { return HwlDisp_GetFilterLevel(h, &u); }},
      {"SetMixedLevel", [](HWL_HANDLE h) { return HwlDisp_SetMixedLevel(h, 0); }},
      {"GetMixedLevel", [&](HWL_HANDLE h) { return HwlDisp_GetMixedLevel(h, &u); }},
      {"SetColorTemperature", [](HWL_HANDLE h) { return HwlDisp_SetColorTemperature(h, 2); }},
      {"GetColorTemperature", [&](HWL_HANDLE h) { return HwlDisp_GetColorTemperature(h, &u); }},
      {"SetCSCSetup", [&](HWL_HANDLE h) { return HwlDisp_SetCSCSetup(h, setup); }},
      {"GetCSCSetup", [&](HWL_HANDLE h) { return HwlDisp_GetCSCSetup(h, setup); }},
      {"SetYPbPrLevels", [](HWL_HANDLE h) { return HwlDisp_SetYPbPrLevels(h, 0, 0, 0, 0, 0, 0, 0, 0); }},
      {"GetYPbPrLevels", [&](HWL_HANDLE h) { return HwlDisp_GetYPbPrLevels(h, i8, i8 + 4); }},
      {"SetLevelsEx", [&](HWL_HANDLE h) { return HwlDisp_SetLevelsEx(h, 4, i8); }},
      {"GetLevelsEx", [&](HWL_HANDLE h) { return HwlDisp_GetLevelsEx(h, 5, i8); }},
      {"SetConverterOption", [](HWL_HANDLE h) { return HwlDisp_SetConverterOption(h, 0); }},
      {"GetConverterOption", [&](HWL_HANDLE h) { return HwlDisp_GetConverterOption(h, &u); }},
      {"EnableConverterOption2", [](HWL_HANDLE h) { return HwlDisp_EnableConverterOption2(h); }},
      {"DisableConverterOption2", [](HWL_HANDLE h) { return HwlDisp_DisableConverterOption2(h); }},
      {"SetDacSettings", [](HWL_HANDLE h) { return HwlDisp_SetDacSettings(h, 0); }},
      {"GetDacSettings", [&](HWL_HANDLE h) { return HwlDisp_GetDacSettings(h, &u); }},
      {"SetColorConvParams", [&](HWL_HANDLE h) { return HwlDisp_SetColorConvParams(h, &conv); }},
      {"GetActiveWindow", [&](HWL_HANDLE h) { return HwlDisp_GetActiveWindow(h, &rect, &f); }},
      {"SetBrightnessEx", [](HWL_HANDLE h) { return HwlDisp_SetBrightnessEx(h, 1, 50); }},
      {"SetBrightnessIdx", [](HWL_HANDLE h) { return HwlDisp_SetBrightnessIdx(h, 1, 50); }},
      {"SetBrightness", [](HWL_HANDLE h) { return HwlDisp_SetBrightness(h, 50); }},
      {"GetBrightnessEx", [&](HWL_HANDLE h) { return HwlDisp_GetBrightnessEx(h, 1, &f); }},
      {"GetBrightnessIdx", [&](HWL_HANDLE h) { return HwlDisp_GetBrightnessIdx(h, 1, &u); }},
      {"GetBrightness", [&](HWL_HANDLE h) { return HwlDisp_GetBrightness(h, &u); }},
      {"SetContrastEx", [](HWL_HANDLE h) { return HwlDisp_SetContrastEx(h, 1, 50); }},
      {"SetContrastIdx", [](HWL_HANDLE h) { return HwlDisp_SetContrastIdx(h, 1, 50); }},
      {"SetContrast", [](HWL_HANDLE h) { return HwlDisp_SetContrast(h, 50); }},
      {"GetContrastEx", [&](HWL_HANDLE h) { return HwlDisp_GetContrastEx(h, 1, &f); }},
      {"GetContrastIdx", [&](HWL_HANDLE h) { return HwlDisp_GetContrastIdx(h, 1, &u); }},
      {"GetContrast", [&](HWL_HANDLE h) { return HwlDisp_GetContrast(h, &u); }},
      {"SetSaturationEx", [](HWL_HANDLE h) { return HwlDisp_SetSaturationEx(h, 1, 50); }},
      {"SetSaturationIdx", [](HWL_HANDLE h) { return HwlDisp_SetSaturationIdx(h, 1, 50); }},
      {"SetSaturation", [](HWL_HANDLE h) { return HwlDisp_SetSaturation(h, 50); }},
      {"GetSaturationEx", [&](HWL_HANDLE h) { return HwlDisp_GetSaturationEx(h, 1, &f); }},
      {"GetSaturationIdx", [&](HWL_HANDLE h) { return HwlDisp_GetSaturationIdx(h, 1, &u); }},
      {"GetSaturation", [&](HWL_HANDLE h) { return HwlDisp_GetSaturation(h, &u); }},
      {"SetTintEx", [](HWL_HANDLE h) { return HwlDisp_SetTintEx(h, 1, 0); }},
      {"SetTintIdx", [](HWL_HANDLE h) { return HwlDisp_SetTintIdx(h, 1, 0); }},
      {"SetTint", [](HWL_HANDLE h) { return HwlDisp_SetTint(h, 0); }},
      {"GetTintEx", [&](HWL_HANDLE h) { return HwlDisp_GetTintEx(h, 1, &f); }},
      {"GetTintIdx", [&](HWL_HANDLE h) { return HwlDisp_GetTintIdx(h, 1, &i); }},
      {"GetTint", [&](HWL_HANDLE h) { return HwlDisp_GetTint(h, &i); }},
      {"SetRGBGainEx", [&](HWL_HANDLE h) { return HwlDisp_SetRGBGainEx(h, 1, &rgb); }},
      {"SetRGBGain", [](HWL_HANDLE h) { return HwlDisp_SetRGBGain(h, 1, 1, 1, 1); }},
      {"GetRGBGainEx", [&](HWL_HANDLE h) { return HwlDisp_GetRGBGainEx(h, 1, &rgb); }},
      {"SetRGBOffsetEx", [&](HWL_HANDLE h) { return HwlDisp_SetRGBOffsetEx(h, 1, &rgb); }},
      {"SetRGBOffset", [](HWL_HANDLE h) { return HwlDisp_SetRGBOffset(h, 1, 0, 0, 0); }},
      {"GetRGBOffsetEx", [&](HWL_HANDLE h) { return HwlDisp_GetRGBOffsetEx(h, 1, &rgb); }},
      {"SetContrastLegacy", [](HWL_HANDLE h) { return HwlDisp_SetContrastLegacy(h, 1, 100); }},
      {"GetContrastLegacy", [&](HWL_HANDLE h) { return HwlDisp_GetContrastLegacy(h, 1, &u); }},
      {"SetConverterMatrix", [](HWL_HANDLE h) { return HwlDisp_SetConverterMatrix(h, 5, 20, 0, 0); }},
      {"SetDigitalOutputFlags", [](HWL_HANDLE h) { return HwlDisp_SetDigitalOutputFlags(h, 0, 0, 0); }},
      {"GetDigitalOutputFlags", [&](HWL_HANDLE h) { return HwlDisp_GetDigitalOutputFlags(h, &u, &u, &u); }},
      {"SetDigitalSyncRanges", [](HWL_HANDLE h) { return HwlDisp_SetDigitalSyncRanges(h, 0, 0, 0, 0, 0, 0, 0); }},
      {"SetDigitalSyncPolarity", [](HWL_HANDLE h) { return HwlDisp_SetDigitalSyncPolarity(h, 0, 0); }},
      {"SetExternalPixelClock", [](HWL_HANDLE h) { return HwlDisp_SetExternalPixelClock(h, 0, 0, 0, 0); }},
      {"SetExternalPixelClockTimed",
       [](HWL_HANDLE h) { return HwlDisp_SetExternalPixelClockTimed(h, 0, 0, 0, 0, nullptr); }},
      {"SetExternalPixelClockEx",
       [](HWL_HANDLE h) { return HwlDisp_SetExternalPixelClockEx(h, 0, 0, 0, 0, 13, nullptr); }},
      {"GetExternalPixelClock", [&](HWL_HANDLE h) { return HwlDisp_GetExternalPixelClock(h, &u, u3); }},
      {"EnableDualView", [](HWL_HANDLE h) { return HwlDisp_EnableDualView(h, 20, 46); }},
      {"ActivateFRC", [](HWL_HANDLE h) { return HwlDisp_ActivateFRC(h, 1); }},
      {"SetOutputGenerator", [](HWL_HANDLE h) { return HwlDisp_SetOutputGenerator(h, 0, 0, 0, 0, 0); }},
      {"StopOutputGenerator", [](HWL_HANDLE h) { return HwlDisp_StopOutputGenerator(h); }},
      {"InternalSpreadSpectrum", [&](HWL_HANDLE h) { return HwlDisp_InternalSpreadSpectrum(h, &spread); }},
      {"SetDacOverride", [](HWL_HANDLE h) { return HwlDisp_SetDacOverride(h, 0); }},
      {"GetPanelStatus", [&](HWL_HANDLE h) { return HwlDisp_GetPanelStatus(h, &u); }},
      {"SetHSyncWidth", [](HWL_HANDLE h) { return HwlDisp_SetHSyncWidth(h, 44); }},
      {"GetHSyncWidth", [&](HWL_HANDLE h) { return HwlDisp_GetHSyncWidth(h, &u); }},
      {"SetDvoHSyncWidth", [](HWL_HANDLE h) { return HwlDisp_SetDvoHSyncWidth(h, 44); }},
      {"GetDvoHSyncWidth", [&](HWL_HANDLE h) { return HwlDisp_GetDvoHSyncWidth(h, &u); }},
      {"SetDVIDither", [&](HWL_HANDLE h) { return HwlDisp_SetDVIDither(h, 0, 0, &dither, 8, 8); }},
      {"GetDVIDither", [&](HWL_HANDLE h) { return HwlDisp_GetDVIDither(h, &u, &u, &dither, &u, &u); }},
      {"SetOutputLevel", [](HWL_HANDLE h) { return HwlDisp_SetOutputLevel(h, 1, 0); }},
      {"SetSync", [](HWL_HANDLE h) { return HwlDisp_SetSync(h, 0); }},
      {"EnableHdtvDisplay", [](HWL_HANDLE h) { return HwlDisp_EnableHdtvDisplay(h, 1); }},
      {"EnableHdtvDisplayEx", [](HWL_HANDLE h) { return HwlDisp_EnableHdtvDisplayEx(h, 1); }},
      {"SetConfigNotify", [](HWL_HANDLE h) { return HwlDisp_SetConfigNotify(h, nullptr, nullptr, nullptr); }},
      {"SetSnapshotRequest", [&](HWL_HANDLE h) { return HwlDisp_SetSnapshotRequest(h, 0, setup); }},
  };
  // Null and -1 are refused by their value, before anything is read through them. The closed
  // handle passes that test and is refused on its contents, so the two halves of
  // Disp_ValidateHandle are both reached.
  const HWL_HANDLE bad[] = {nullptr, reinterpret_cast<HWL_HANDLE>(static_cast<intptr_t>(-1)), closed};
  // The open and close of display 2 above left steps and messages of their own, which would spoil
  // the zero counts expected below.
  steps::clear();
  disptest::clear_messages();
  for (const auto& [name, entry] : entries) {
    // EXPECT and not ASSERT, so one entry that fails does not hide the rows after it.
    for (HWL_HANDLE h : bad) EXPECT_EQ(entry(h), HWL_ERROR_INVALID_HANDLE) << name << " with " << h;
  }
  EXPECT_EQ(steps::count(), 0u) << "no worker was reached";
  // The analogue copy protection is not on this chip, whatever the handle.
  const uint8_t cps[17] = {};
  // The open handle gets the same 28 as the null and the closed one, so the answer does not depend
  // on the handle.
  for (HWL_HANDLE h : {h1_, bad[0], bad[2]}) {
    EXPECT_EQ(HwlDisp_SetMacrovisionCpc(h, 54), 28);
    EXPECT_EQ(HwlDisp_SetMacrovisionCps(h, cps), 28);
  }
  // The list was last cleared before the table ran, so this covers the table and the
  // copy-protection calls together.
  EXPECT_EQ(disptest::messages().size(), 0u);
}

// Shows the two ways a setting treats a value beyond its range: geometry offsets and component
// levels are clamped and the call succeeds, while colour temperature and colour conversion refuse
// the value and keep what was stored.
TEST_F(DispControl, StoredSettingsAreClampedOrRefused) {
  // The four offsets do not share one limit: 100 and -100 come back as 60 and -60, while -20 and
  // 20 come back as -11 and 11.
  ASSERT_EQ(HwlDisp_SetGeometryOffsets(h1_, 100, -20, -100, 20), 0);
  int32_t g[4];
  ASSERT_EQ(HwlDisp_GetGeometryOffsets(h1_, &g[0], &g[1], &g[2], &g[3]), 0);
  EXPECT_EQ(std::vector<int32_t>(g, g + 4), (std::vector<int32_t>{60, -11, -60, 11}));

  // Six white points: temperature 6 is refused and keeps the old one.
  EXPECT_EQ(HwlDisp_SetColorTemperature(h1_, 6), HWL_ERROR_BAD_PARAMETER);
  uint32_t t = 0;
  ASSERT_EQ(HwlDisp_GetColorTemperature(h1_, &t), 0);
  // The 2 is the colour temperature that init_state stores at the first open, so the refused 6 has
  // changed nothing.
  EXPECT_EQ(t, 2u);
  ASSERT_EQ(HwlDisp_SetColorTemperature(h1_, 5), 0);

  // The levels belong to component output, so the panel mode of the fixture is replaced before
  // they are set.
  st_->mode_index = kHd720;
  // The first four values are luma and the last four chroma. Only the fourth of each group is out
  // of range: 2000 is stored as 1023 and -5 as 0.
  ASSERT_EQ(HwlDisp_SetYPbPrLevels(h1_, 0, 0, 0, 2000, 0, 0, 0, -5), 0) << console_.text();
  int32_t luma[4], chroma[4];
  ASSERT_EQ(HwlDisp_GetYPbPrLevels(h1_, luma, chroma), 0);
  EXPECT_EQ(luma[3], 1023);
  EXPECT_EQ(chroma[3], 0);

  // A copy, not a reference, so that it still holds the old values after the refused request.
  // Index 0 belongs to display 1, as the array is indexed by display number less one.
  DispColorConvParams before = Disp_ProcessData(in_->context)->colour_conv[0];
  const DispColorConvRequest three = {3, 0, 1, 0};
  EXPECT_EQ(HwlDisp_SetColorConvParams(h1_, &three), HWL_ERROR_BAD_PARAMETER);
  DispColorConvParams after{};
  ASSERT_EQ(Disp_GetColorConvParams(1, &after), 0);
  // Comparing the bytes of the whole record also catches a refused request that changed just one
  // field.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // The record is not a plain copy of the request: {8, 2, 1, 1} reads back as format 3 with
  // format_set 1 and range 2.
  const DispColorConvRequest eight = {8, 2, 1, 1};
  ASSERT_EQ(HwlDisp_SetColorConvParams(h1_, &eight), 0);
  ASSERT_EQ(Disp_GetColorConvParams(1, &after), 0);
  EXPECT_EQ(after.format, 3u);
  EXPECT_EQ(after.format_set, 1u);
  EXPECT_EQ(after.range, 2u);
  // The getter takes a display number instead of a handle, and displays are numbered 1 and 2.
  EXPECT_EQ(Disp_GetColorConvParams(3, &after), HWL_ERROR_BAD_PARAMETER);
}

// Checks that a bad value or the wrong display is refused and, for the HDTV entry, that the
// refused call sends nothing, while a good call sends exactly one message.
TEST_F(DispControl, SenderEntriesCheckTheirValuesFirst) {
  // With the accepted 2047 below, these two calls mark the limits: 0 and 2048 lie just outside the
  // range 1 to 2047.
  EXPECT_EQ(HwlDisp_EnableHdtvDisplayEx(h1_, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlDisp_EnableHdtvDisplayEx(h1_, 2048), HWL_ERROR_BAD_PARAMETER);
  HWL_HANDLE h2 = open_display(2);
  // What the senders hand to the kernel: the message of each opcode sent.
  const auto of_opcode = [](uint32_t opcode) {
    // Reads the message list afresh on each call and returns copies, so a result shows the
    // messages sent up to that moment.
    std::vector<disptest::Message> out;
    for (const auto& m : disptest::messages()) {
      if (m.opcode() == opcode) out.push_back(m);
    }
    return out;
  };
  // Opening display 2 sends messages of its own, so the list is cleared after it.
  disptest::clear_messages();
  // The handle is open and 5 is within range, so the refusal comes from the display alone, and its
  // code differs from the one for a bad value.
  EXPECT_EQ(HwlDisp_EnableHdtvDisplayEx(h2, 5), HWL_ERROR_BAD_ARGUMENT) << "display 1 only";
  EXPECT_TRUE(of_opcode(DISP_HKI_ENABLE_HDTV_DISPLAY + 2).empty());
  ASSERT_EQ(HwlDisp_EnableHdtvDisplayEx(h1_, 2047), 0);
  ASSERT_EQ(of_opcode(DISP_HKI_ENABLE_HDTV_DISPLAY + 2).size(), 1u);
  EXPECT_EQ(of_opcode(DISP_HKI_ENABLE_HDTV_DISPLAY + 2)[0].payload[0], 2047u);
  ASSERT_EQ(HwlDisp_ActivateFRC(h1_, 1), 0);
  EXPECT_EQ(of_opcode(DISP_HKI_ENABLE_FRC).size(), 1u);
  EXPECT_NE(console_.text().find("HwlDisp_ActivateFRC(1, 1)\n"), std::string::npos);
  const DispSpreadSpectrum wide = {1, 51, 0};
  EXPECT_EQ(HwlDisp_InternalSpreadSpectrum(h1_, &wide), HWL_ERROR_BAD_PARAMETER);
  // Selector 3 with a null pointer gives 27 and selector 4 with a null pointer gives the null
  // error, so the selector is judged before the pointer.
  EXPECT_EQ(HwlDisp_SetLevelsEx(h1_, 3, nullptr), 27);
  EXPECT_EQ(HwlDisp_SetLevelsEx(h1_, 4, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlDisp_GetLevelsEx(h1_, 4, nullptr), HWL_ERROR_NULL_POINTER);
}

// Follows one contrast change from the stored slots through the converters handed to the overlays
// down to the register bits. Selector 7 covers slots 1 and 2, at array indexes 0 and 1.
TEST_F(DispControl, ContrastForGraphicsRebuildsOnlyTheirConverters) {
  ASSERT_EQ(HwlDisp_SetContrastEx(h1_, 7, 30), 0);
  // A reference into the shared state, so it shows the values after the call and later feeds the
  // same ones to the reference build.
  const DispPictureSlots& pc = st_->picture;
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(pc.contrast[s], 30.0f);
    // The complement is kept beside the contrast as 100 minus it, here 100 - 30 = 70.
    EXPECT_EQ(pc.contrast_complement[s], 70.0f);
  }
  EXPECT_EQ(pc.contrast[2], 50.0f) << "slot 3 keeps its value";
  const auto coeff = calls("Ovl_SetColConCoeff");
  // Overlays 1 to 4 are connected, yet all twelve calls must name overlay 1 or 2; a call for 3 or
  // 4 would mean that the video side was rebuilt as well.
  ASSERT_EQ(coeff.size(), 12u);
  for (const auto& e : coeff) EXPECT_TRUE(e.words[1] == 1 || e.words[1] == 2) << "overlay " << e.words[1];

  // The RGB-source converter handed over is the one built for the slot,
  // and its plane registers hold its coefficients with 9 fraction bits
  // and its offsets with 3, rounded half away from zero.
  const float* handed = reinterpret_cast<const float*>(static_cast<uintptr_t>(coeff[0].words[3]));
  DispCscMatrix expected{};
  DispCscLimits limits{};
  // The scale is set apart from the build's arguments, so it has to be in place before the
  // reference matrix is built.
  Disp_SetCscScale(1.0f);
  ASSERT_EQ(Disp_BuildCscMatrix(kCscSourceRgb, kPanelMode, st_->black_level, pc.brightness[0], 30, pc.tint[0],
                                pc.saturation[0], pc.colour_temperature, 0, 0, &expected, &limits, pc.rgb_gain[0],
                                pc.rgb_offset[0], &st_->csc_setup),
            0);
  for (int r = 0; r < 3; ++r) {
    // The converter handed over has five floats per row and the comparison covers the first four:
    // three coefficients and the offset. Row 1 therefore starts at handed[5].
    for (int c = 0; c < 4; ++c) EXPECT_EQ(handed[5 * r + c], expected.m[r][c]) << r << "," << c;
  }
  // Word 0 is set to 1 and the nine words after it are filled from the matrix by the next call.
  uint32_t set[10] = {1};
  Ovl_ColConMatrixToRegs(handed, set + 1);
  in_->context->frame->ovl_shared.word[kOvlColConSelectedWord] = 1;
  ASSERT_EQ(OvlSetColConCoeff(in_->context, 1, set), 0);
  // Turns a value into a two's complement field: scale by 2 to the power f, round, then mask to
  // the field's width. With 9 fraction bits and 12 bits, 1.0 gives 512 and -0.5 gives -256, which
  // is 0xF00 after the mask. Without the mask, the sign bits of a negative value would run into
  // the neighbouring field.
  const auto fixed = [](double v, int f, uint32_t bits) {
    return static_cast<uint32_t>(static_cast<int32_t>(std::round(v * (1 << f)))) & ((1u << bits) - 1);
  };
  for (uint32_t r = 0; r < 3; ++r) {
    const float* row = handed + 5 * r;
    // A row fills two registers, 8 bytes on from the row before, so row 2 is at 0x1130 and 0x1134.
    // The first holds coefficient 0 from bit 0 and coefficient 1 from bit 16.
    EXPECT_EQ(chip::reg_peek(0x1120 + 8 * r), fixed(row[0], 9, 12) | fixed(row[1], 9, 12) << 16) << r;
    // The second register holds coefficient 2 in bits 0 to 11 and the offset in bits 14 to 27. An
    // offset of 2.5 is stored as 20.
    EXPECT_EQ(chip::reg_peek(0x1124 + 8 * r), fixed(row[2], 9, 12) | fixed(row[3], 3, 14) << 14) << r;
  }
}

// Covers the range checks, what a group selector may read back, the path of a video slot to its
// image-correction instance, and the integer form of contrast.
TEST_F(DispControl, SlotSelectorsAndTheirFlags) {
  EXPECT_EQ(HwlDisp_SetBrightnessEx(h1_, 1, 100.5f), HWL_ERROR_OUT_OF_RANGE);
  // Comparisons with NaN are false, so a range check that looks just for values below or above the
  // limits would let it through.
  EXPECT_EQ(HwlDisp_SetBrightnessEx(h1_, 1, NAN), HWL_ERROR_OUT_OF_RANGE);
  const DispRgb gain_nan = {{1, NAN, 1}};
  EXPECT_EQ(HwlDisp_SetRGBGainEx(h1_, 1, &gain_nan), HWL_ERROR_OUT_OF_RANGE);
  EXPECT_EQ(HwlDisp_SetBrightnessEx(h1_, 9, 50), HWL_ERROR_BAD_PARAMETER);
  // Selector 5 is a known one, unlike 9, so the refusal has a code of its own.
  EXPECT_EQ(HwlDisp_SetBrightnessEx(h1_, 5, 60), 15) << "overlay 5 is not blended";
  // The lower tint limit is inclusive: -180 is accepted and -180.5 is not.
  EXPECT_EQ(HwlDisp_SetTintEx(h1_, 1, -180), 0);
  EXPECT_EQ(HwlDisp_SetTintEx(h1_, 1, -180.5f), HWL_ERROR_OUT_OF_RANGE);

  // A set through selector 8 makes the slots agree, so the group read through selector 6 can
  // return one value.
  ASSERT_EQ(HwlDisp_SetBrightnessEx(h1_, 8, 40), 0);
  float v = 0;
  ASSERT_EQ(HwlDisp_GetBrightnessEx(h1_, 6, &v), 0);
  EXPECT_EQ(v, 40.0f);
  DispRgb gain{};
  EXPECT_EQ(HwlDisp_GetRGBGainEx(h1_, 7, &gain), 0) << "gain follows the brightness flag";
  // Setting slot 3 alone ends that agreement, and group reads that include it are refused from
  // here on.
  ASSERT_EQ(HwlDisp_SetBrightnessEx(h1_, 3, 27), 0);
  // The 27 expected is the return code and not the brightness of 27 just stored, which would
  // arrive in v.
  EXPECT_EQ(HwlDisp_GetBrightnessEx(h1_, 6, &v), 27);
  EXPECT_EQ(HwlDisp_GetRGBGainEx(h1_, 8, &gain), 27);

  // Video slot 3 goes on to its image-correction instance while connected.
  steps::clear();
  // Bit 1 stands for the first instance, which the journal shows below as index 0.
  st_->ic_mask[0] = st_->ic_mask[1] = 1u << 1;
  ASSERT_EQ(HwlDisp_SetSaturationEx(h1_, 3, 70), 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("Disp_SetIcPictureValues", &e));
  EXPECT_EQ(e.words[1], 0u) << "instance index 0";
  EXPECT_EQ(e.words[2], 4u) << "the saturation field";
  float sent;
  // The journal word carries the bit pattern of a float, so its bytes are copied; a numeric cast
  // would turn the pattern into a huge number.
  std::memcpy(&sent, &e.words[3], 4);
  EXPECT_EQ(sent, 70.0f);
  EXPECT_EQ(steps::count("Ovl_SetColConCoeff"), 0u) << "a video slot rebuilds nothing here";

  // Integer contrast: 0..200 over the float's 0..100.
  ASSERT_EQ(Disp_SetContrast(h1_, 1, 101), 0);
  EXPECT_EQ(st_->picture.contrast[0], 50.0f);
  ASSERT_EQ(HwlDisp_SetContrastEx(h1_, 1, 37.5f), 0);
  uint32_t c = 0;
  ASSERT_EQ(Disp_GetContrast(h1_, 1, &c), 0);
  EXPECT_EQ(c, 75u);
}

// Dual view needs two modes of the same size. Refused pairs must leave the state alone before a
// matching pair is accepted.
TEST_F(DispControl, DualViewPairs) {
  // Sets strap bit 0 so that the board reports a panel output for the panel mode of the pair.
  chip::reg_poke(kStraps, 1);
  st_->mode_index = 0;
  // The mode changes are fenced against the connected overlays.
  const uint32_t fence = DispMessageWord(1, DISP_HKI_INITIATE_VBLANK_CHANGE, 0, false);
  // The reply has to be in place before the accepted call, whose mode changes wait on this fence.
  disptest::script_reply(DISP_HKI_INITIATE_VBLANK_CHANGE, fence, {});
  EXPECT_EQ(HwlDisp_EnableDualView(h1_, 23, 49), HWL_DISP_ERROR_BAD_PAIR) << "1080 lines";
  EXPECT_EQ(HwlDisp_EnableDualView(h1_, 20, 49), HWL_DISP_ERROR_BAD_PAIR) << "sizes differ";
  EXPECT_EQ(st_->dual_view, 0u);
  // The component mode is passed first here, and mode_index still ends as the panel mode.
  ASSERT_EQ(HwlDisp_EnableDualView(h1_, kHd720, kPanelMode), 0) << console_.text();
  EXPECT_EQ(st_->mode_index, kPanelMode);
  EXPECT_EQ(st_->dual_view, 1u);
}

}  // namespace
