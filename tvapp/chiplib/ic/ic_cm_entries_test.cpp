// Colour management through the image-correction entries: who may use it,
// the record's validation, its mapping onto the module's controls and the
// registers they reach, enable, defaults and the debug show.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/chip/chip.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/hwl_firmware.h"
#include "tvapp/chiplib/ic/hwl_ic_tuning.h"
#include "tvapp/chiplib/ic/ic_cm.h"
#include "tvapp/chiplib/ic/ic_testing.h"

namespace {

// Each test first calls wire(), which builds one of two connection layouts and keeps the handles
// in the members. The helpers then read the firmware's colour-management state and the chip
// registers directly, so a test can tell a value that was only stored from one that has reached
// the registers.
class IcColourManagement : public ictest::IcBoard {
 protected:
  void SetUp() override {
    IcBoard::SetUp();
    // Drops whatever the base set-up printed, so later console checks match only lines from the
    // test itself.
    console_.clear();
  }
  void TearDown() override {
    // Connections are undone before the handles they join are closed. Each handle is tested first
    // because the display 2 layout never opens v0_, and a test may null display_ after
    // disconnecting it itself.
    if (ic_) {
      if (v0_) HwlOvl_Disconnect(v0_, HWL_IC, ic_);
      if (display_) HwlIc_Disconnect(ic_, HWL_DISP, display_);
      HwlIc_Close(ic_);
    }
    if (v0_) HwlOvl_Close(v0_);
    IcBoard::TearDown();
  }
  // The primary instance between V0SCALE and display 1; or connected to
  // display 2 with the secondary scaler attached as the overlay records it
  // (the overlay refuses to wire either scaler through it there).
  void wire(uint32_t display) {
    ic_ = open_ic(HWL_PRI_IC1);
    if (display == 1) {
      display_ = display_in(1, 133, 0);
      v0_ = open(HWL_OVL_V0SCALE);
      ASSERT_EQ(HwlOvl_Connect(v0_, HWL_IC, ic_), 0) << console_.text();
      ASSERT_EQ(HwlIc_Connect(ic_, HWL_DISP, display_), 0) << console_.text();
    } else {
      display_ = display_in(2, HWL_VIDEO_FMT_NTSC_M, 0);
      ASSERT_EQ(HwlIc_Connect(ic_, HWL_DISP, display_), 0) << console_.text();
      ASSERT_EQ(Ic_SetOvlIndex(context_, HWL_PRI_IC1, HWL_OVL_V1SCALE, 1, 1), 0) << console_.text();
    }
    // Both layouts must end with a scaler attached, since set, get, the applies and the enable
    // calls refuse to work without one. The console is then cleared so that wiring output cannot
    // satisfy a later check.
    ASSERT_NE(instance(1)->attached_scaler, kIcNone);
    console_.clear();
  }
  const HwlChipInfo* fw() const { return &context_->chip_info; }
  // Refers to the live state inside the firmware, not to a copy. A test that needs a "before"
  // picture must copy it into a value, while references taken to a bar, a window or the blue
  // stretch keep following later sets.
  const IccmState& module() const { return static_cast<const HWLFIRMWARE*>(context_->chip_info.firmware)->iccm; }
  static std::vector<uint32_t> registers() {
    // Element 0 is the enable register and the last element is kIccmLastReg. The apply test relies
    // on that position when it overwrites again[0].
    std::vector<uint32_t> r;
    for (uint32_t a = kIccmEnableReg; a <= kIccmLastReg; a += 4) r.push_back(chip::reg_peek(a));
    return r;
  }
  // A record that passes: type 2, all groups, a window with every limit group.
  static HWL_IC_CM_SET_COLOR full(uint32_t type = 2) {
    // Starts from zero so that unset members are known. The limit values all differ, and their
    // last digit tells the group (10 for luma, 11 for rotate LT, 14 for mirror angle), so a group
    // or position copied to the wrong place shows up as a wrong number.
    HWL_IC_CM_SET_COLOR s{};
    s.eColorType = type;
    // A bit mask: 1 selects boost, 2 add and 4 rotate, so 7 takes all three.
    s.eColorControl = 7;
    s.eBoostCriteria = 3;
    s.dwBoostStretch = 7000;
    s.eAddCriteria = 5;
    s.dwAddStretch = 2500;
    s.iAddColorAngle = -900000;
    s.eRotateCriteria = 6;
    s.dwRotateLtStretch = 1200;
    s.dwRotateGtStretch = 3400;
    s.bWinControl = 1;
    s.iColorAngle = 1200000;
    s.dwColorRange = 300000;
    // Also a mask, with one bit per limit group: 0x1 is luma, 0x2 rotate LT, 0x8 magnitude and
    // 0x10 mirror angle.
    s.dwLimitsControl = 0x1F;
    s.stLumaLimits = {10, 20, 900, 1000};
    s.pstRotateLtLimits = {11, 21, 901, 1001};
    s.pstRotateGtLimits = {12, 22, 902, 1002};
    s.stMagnitudeLimits = {13, 23, 903, 1003};
    s.pstMirrorAngleLimits = {14, 24, 904, 1004};
    return s;
  }
  HWL_HANDLE display_ = nullptr;
  HWL_HANDLE v0_ = nullptr;
  HWL_HANDLE ic_ = nullptr;
};

// Meets two kinds of refusal in turn: first an instance that has a scaler but is not capable, then
// a capable one that has no scaler. Refused calls must leave the module's state alone, and in the
// first part the registers and the caller's outputs are compared as well.
TEST_F(IcColourManagement, OnlyTheCapableInstanceWithAScalerReachesTheModule) {
  // Behind display 2 the primary instance is not DNC3 capable.
  wire(2);
  ASSERT_EQ(instance(1)->dnc3_capable, 0u);
  // Copied by value; a reference would follow the live state and make the later comparison with
  // module() succeed whatever happened.
  const IccmState before = module();
  const std::vector<uint32_t> regs = registers();
  HWL_IC_CM_SET_COLOR set = full();
  HWL_IC_CM_SET_COLOR got{};
  // Marker values, like the 77 in on, so that a write to an output by a refused call shows.
  got.eColorType = 1;
  got.eColorControl = 7;
  got.dwBoostStretch = 0xABCD;
  const HWL_IC_CM_SET_COLOR got_before = got;
  uint32_t on = 77;
  // The calls run here, in the order written, while the array is being initialised; the loop below
  // only looks at the stored results. The console is not cleared in between, so it holds the
  // output of all the calls and each refusal is found by its entry name.
  const struct {
    const char* entry;
    int result;
  } cases[] = {
      {"HwlIc_CmEnable", HwlIc_CmEnable(ic_, 1)},   {"HwlIc_CmIsEnabled", HwlIc_CmIsEnabled(ic_, &on)},
      {"HwlIc_CmSet", HwlIc_CmSet(ic_, 1, &set)},   {"HwlIc_CmGet", HwlIc_CmGet(ic_, &got)},
      {"HwlIc_CmApplyNew", HwlIc_CmApplyNew(ic_)},  {"HwlIc_CmApplyDefault", HwlIc_CmApplyDefault(ic_)},
      {"DbgIc_CmShow", DbgIc_CmShow(ic_, 4, 1, 0)}, {"DbgIc_CmGet", DbgIc_CmGet(ic_, &got)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.result, HWL_ERROR_NOT_SUPPORTED) << c.entry;
    EXPECT_TRUE(
        console_.contains(std::string(c.entry) + ": This IC instance is not DNC3 capable, request is INVALID.\n"))
        << c.entry;
  }
  EXPECT_EQ(std::memcmp(&before, &module(), sizeof before), 0) << "the module's controls are untouched";
  EXPECT_EQ(registers(), regs);
  EXPECT_EQ(on, 77u);
  EXPECT_EQ(std::memcmp(&got, &got_before, sizeof got), 0);

  // Without a scaler: set, get and the applies answer 1, enable and
  // is-enabled 15; the debug entries do not need one.
  ASSERT_EQ(Ic_SetOvlIndex(context_, HWL_PRI_IC1, 0, 0, 0), 0);
  // Closing and reopening is what brings the capability back. display_ is nulled so that TearDown
  // does not disconnect it a second time, and the new handle goes into ic_ so that it is the one
  // TearDown closes.
  ASSERT_EQ(HwlIc_Disconnect(ic_, HWL_DISP, display_), 0);
  display_ = nullptr;
  ASSERT_EQ(HwlIc_Close(ic_), 0);
  ic_ = open_ic(HWL_PRI_IC1);
  ASSERT_EQ(instance(1)->attached_scaler, kIcNone);
  ASSERT_EQ(instance(1)->dnc3_capable, 1u) << "a fresh open is capable";
  // Taken after the reopen, so the comparison covers only the refused calls that follow, whatever
  // the reopen did to the state.
  const IccmState fresh = module();
  EXPECT_EQ(HwlIc_CmSet(ic_, 1, &set), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(console_.contains("HwlIc_CmSet: Not connected.\n"));
  EXPECT_EQ(HwlIc_CmGet(ic_, &got), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlIc_CmApplyNew(ic_), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlIc_CmApplyDefault(ic_), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(HwlIc_CmEnable(ic_, 1), HWL_ERROR_NOT_CONNECTED);
  EXPECT_TRUE(console_.contains("HwlIc_CmEnable: Not connected.\n"));
  EXPECT_EQ(HwlIc_CmIsEnabled(ic_, &on), HWL_ERROR_NOT_CONNECTED);
  EXPECT_EQ(std::memcmp(&fresh, &module(), sizeof fresh), 0);
  // Type 0 selects bar[0]. The value 4 arrives unchanged, unlike 1 and 2, which trade places on
  // the way to the module.
  EXPECT_EQ(DbgIc_CmShow(ic_, 0, 4, 100), 0) << console_.text();
  EXPECT_EQ(module().bar[0].ShowDetectedArea, 4u);
  EXPECT_EQ(HwlIc_CmApplyNew(nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_TRUE(console_.contains("HwlIc_CmApplyNew: Invalid handle.\n"));
}

// Each case alters a passing record in a few members at most, so the result can be put down to
// that edit. The rows fix the bounds: angles run from -1800000 up to but not including 1800000,
// the range ends at 450000, stretches at 10000 and limits at 1023. Values in a group that is
// switched off, by a criteria of 0, a cleared limits bit or bWinControl 0, are not checked.
TEST_F(IcColourManagement, SetValidation) {
  wire(1);
  using Edit = void (*)(HWL_IC_CM_SET_COLOR&);
  // For type 4 the order of the checks shows in the message: the row with control 2 and the full
  // limits mask 0x1F is refused for its LT limits even though it also carries a GT limit of 4000.
  // Mask 0x9, luma plus magnitude, passes.
  const struct Case {
    // A lambda without captures converts to this plain function pointer, so an edit works on the
    // record it is handed.
    Edit edit;
    int result;
    const char* line;  // the refusal, or null
  } cases[] = {
      {[](HWL_IC_CM_SET_COLOR& s) { s.iAddColorAngle = -1800000; }, 0, nullptr},
      {[](HWL_IC_CM_SET_COLOR& s) { s.iAddColorAngle = 1800000; }, 7,
       "HwlIc_CmSet: Color angle out of bounds, iAddColorAngle value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eAddCriteria = 0, s.iAddColorAngle = 1800000; }, 0, nullptr},
      {[](HWL_IC_CM_SET_COLOR& s) { s.dwColorRange = 450000; }, 0, nullptr},
      {[](HWL_IC_CM_SET_COLOR& s) { s.dwColorRange = 450001; }, 7,
       "HwlIc_CmSet: Color range out of bounds, dwColorRange value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.iColorAngle = 1800000; }, 7,
       "HwlIc_CmSet: Color angle out of bounds, iColorAngle value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.stMagnitudeLimits.dwHigh2Limit = 1023; }, 0, nullptr},
      {[](HWL_IC_CM_SET_COLOR& s) { s.stMagnitudeLimits.dwHigh2Limit = 1024; }, 7,
       "HwlIc_CmSet: dwHigh2Limit magnitude threshold value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.pstRotateLtLimits.dwLow1Limit = 1024; }, 7,
       "HwlIc_CmSet: dwLow1Limit rotate LT threshold value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.dwLimitsControl = 0x1D, s.pstRotateLtLimits.dwLow1Limit = 1024; }, 0, nullptr},
      {[](HWL_IC_CM_SET_COLOR& s) { s.bWinControl = 0, s.stLumaLimits.dwLow1Limit = 5000; }, 0, nullptr},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eColorType = 5; }, 7, "HwlIc_CmSet: eColorType value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eColorControl = 0; }, 7, "HwlIc_CmSet: eColorControl value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eColorControl = 8; }, 7, "HwlIc_CmSet: eColorControl value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eBoostCriteria = 8; }, 7, "HwlIc_CmSet: eBoostCriteria value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.dwBoostStretch = 10001; }, 7,
       "HwlIc_CmSet: Boost out of bounds, dwBoostStretch value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eBoostCriteria = 0, s.dwBoostStretch = 10001; }, 0, nullptr},
      {[](HWL_IC_CM_SET_COLOR& s) { s.dwRotateGtStretch = 10001; }, 7,
       "HwlIc_CmSet: GT stretch out of bounds, dwRotateGtStretch value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eColorType = 4, s.eColorControl = 1; }, 7,
       "HwlIc_CmSet: Boost not allowed on blue stretch, eColorControl value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eColorType = 4, s.eColorControl = 4; }, 7,
       "HwlIc_CmSet: Rotation not allowed on blue stretch, eColorControl value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eColorType = 4, s.eColorControl = 2, s.pstRotateGtLimits.dwLow1Limit = 4000; }, 7,
       "HwlIc_CmSet: LT limits not allowed on blue stretch, pstRotateLtLimits value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eColorType = 4, s.eColorControl = 2, s.dwLimitsControl = 0x10; }, 7,
       "HwlIc_CmSet: Mirror angle limits not allowed on blue stretch, pstMirrorAngleLimits value is INVALID.\n"},
      {[](HWL_IC_CM_SET_COLOR& s) { s.eColorType = 4, s.eColorControl = 2, s.dwLimitsControl = 0x9; }, 0, nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // A fresh record for each case, so that edits do not add up.
    HWL_IC_CM_SET_COLOR s = full();
    c.edit(s);
    console_.clear();
    // Taken again on each pass, because accepted cases do store into the module and the next
    // refusal must be compared with what they left.
    const IccmState before = module();
    EXPECT_EQ(HwlIc_CmSet(ic_, 0, &s), c.result) << "case " << i << "\n" << console_.text();
    // Rows without a line are the accepted ones; for them only the result is checked.
    if (c.line) {
      EXPECT_TRUE(console_.contains(c.line)) << "case " << i << "\n" << console_.text();
      EXPECT_EQ(std::memcmp(&before, &module(), sizeof before), 0) << "a refusal changes nothing, case " << i;
    }
  }
  EXPECT_EQ(HwlIc_CmSet(ic_, 1, nullptr), HWL_ERROR_NULL_POINTER);
}

// Follows one record through both stages: a set with flag 0 fills the module's controls, and the
// apply then brings them to the registers. It goes on to check that a partial set and a get touch
// only what was selected.
TEST_F(IcColourManagement, SetMapsTheGroupsOntoTheModuleAndApplyLoadsTheRegisters) {
  wire(1);
  const std::vector<uint32_t> regs = registers();
  const HWL_IC_CM_SET_COLOR s = full(2);
  ASSERT_EQ(HwlIc_CmSet(ic_, 0, &s), 0) << console_.text();
  EXPECT_EQ(registers(), regs) << "stored, not applied";
  // A reference, so the checks after the add-only set further down see the updated controls
  // without fetching them again.
  const IccmBarCntl& bar = module().bar[2];
  EXPECT_EQ(bar.BoostEn, 3u);
  EXPECT_EQ(bar.BoostGain, 7000u);
  EXPECT_EQ(bar.AdditiveEn, 5u);
  EXPECT_EQ(bar.AdditiveGain, 2500u);
  EXPECT_EQ(bar.AdditiveAngle, -900000);
  EXPECT_EQ(bar.RotationEn, 6u);
  EXPECT_EQ(bar.RotationLTAGain, 1200u);
  EXPECT_EQ(bar.RotationGTAGain, 3400u);
  const IccmWinCntl& win = module().win[2];
  EXPECT_EQ(win.ColourAngle, 1200000);
  EXPECT_EQ(win.ColourRange, 300000u);
  // One position is sampled from each limit group; as the numbers in the record are all distinct,
  // swapped groups or positions would show.
  EXPECT_EQ(win.LumaLimits.High2, 1000u);
  EXPECT_EQ(win.RotateLtLimits.Low1, 11u);
  EXPECT_EQ(win.RotateGtLimits.Low2, 22u);
  EXPECT_EQ(win.MagnitudeLimits.High1, 903u);
  EXPECT_EQ(win.MirrorAngleLimits.Low1, 14u);
  ASSERT_EQ(HwlIc_CmApplyNew(ic_), 0);
  const std::vector<uint32_t> applied = registers();
  EXPECT_NE(applied, regs);

  // The same set with apply flag 1 loads the same registers; a set of the
  // add group alone leaves boost, rotation and the window as they were.
  ASSERT_EQ(HwlIc_CmApplyDefault(ic_), 0);
  // The defaults just applied have replaced the earlier settings, so a match with the first load
  // means that flag 1 really reloaded the registers.
  ASSERT_EQ(HwlIc_CmSet(ic_, 1, &s), 0);
  std::vector<uint32_t> again = registers();
  again[0] = applied[0];  // the defaults switched the block on
  EXPECT_EQ(again, applied);
  // The boost, rotate and window members are zero here but not selected. Were they copied anyway,
  // the gains and the angle checked below would drop to 0.
  HWL_IC_CM_SET_COLOR add{};
  add.eColorType = 2;
  add.eColorControl = 2;
  add.eAddCriteria = 1;
  add.dwAddStretch = 9000;
  add.iAddColorAngle = 450000;
  ASSERT_EQ(HwlIc_CmSet(ic_, 0, &add), 0);
  EXPECT_EQ(bar.AdditiveGain, 9000u);
  EXPECT_EQ(bar.BoostGain, 7000u);
  EXPECT_EQ(bar.RotationGTAGain, 3400u);
  EXPECT_EQ(win.ColourAngle, 1200000);

  // A get of type 2 fills every limit group whatever the limits control
  // says, and leaves the window's angle and range as given.
  HWL_IC_CM_SET_COLOR got{};
  // Control 1 asks for boost only. The 17 and 555 are markers in members that this get must not
  // write.
  got.eColorType = 2;
  got.eColorControl = 1;
  got.iColorAngle = 17;
  got.dwAddStretch = 555;
  ASSERT_EQ(HwlIc_CmGet(ic_, &got), 0);
  EXPECT_EQ(got.iColorAngle, 17);
  EXPECT_EQ(got.dwColorRange, 0u);
  // Compares the five limit groups in one go, which relies on them lying next to each other in the
  // record, starting with stLumaLimits.
  EXPECT_EQ(std::memcmp(&got.stLumaLimits, &s.stLumaLimits, 5 * sizeof(HWL_IC_CM_LIMITS)), 0);
  EXPECT_EQ(got.eBoostCriteria, 3u);
  EXPECT_EQ(got.dwBoostStretch, 7000u);
  EXPECT_EQ(got.dwAddStretch, 555u) << "the add group was not asked";
  // Selecting no group is an error for a get, just as it is for a set.
  got.eColorControl = 0;
  EXPECT_EQ(HwlIc_CmGet(ic_, &got), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(HwlIc_CmGet(ic_, nullptr), HWL_ERROR_NULL_POINTER);
  EXPECT_TRUE(console_.contains("HwlIc_CmGet: Null pointer..\n"));
}

// Type 4 goes to the module's single blueStretch block instead of a bar and a window. The add
// group supplies its gain and angle, the luma limits its Y thresholds and the magnitude limits its
// M thresholds.
TEST_F(IcColourManagement, BlueStretchTakesAddAndTheLumaAndMagnitudeLimits) {
  wire(1);
  HWL_IC_CM_SET_COLOR s{};
  s.eColorType = 4;
  s.eColorControl = 2;
  s.eAddCriteria = 3;
  s.dwAddStretch = 6000;
  s.iAddColorAngle = -1800000;
  s.dwLimitsControl = 0x1;  // luma only, unchecked without a window
  // The 5000 is above the 1023 allowed when a window is set; with bWinControl 0 it is accepted and
  // stored as it stands.
  s.stLumaLimits = {5000, 40, 800, 900};
  s.stMagnitudeLimits = {1, 2, 3, 4};
  ASSERT_EQ(HwlIc_CmSet(ic_, 1, &s), 0) << console_.text();
  const IccmBlueStretch& b = module().blueStretch;
  // The criteria of 3 arrives as a plain 1: for blue stretch it acts as an on/off switch.
  EXPECT_EQ(b.Enable, 1u);
  EXPECT_EQ(b.StretchGain, 6000u);
  EXPECT_EQ(b.StretchColourAngle, -1800000);
  EXPECT_EQ(b.YWinThreshold1, 5000u);
  EXPECT_EQ(b.YWinThreshold4, 900u);
  EXPECT_NE(b.MWinThreshold1, 1u) << "magnitude not selected";
  s.eAddCriteria = 0;
  // Now only magnitude is selected, so its four values arrive, while the luma thresholds stay in
  // place. The criteria of 0 turns the enable off.
  s.dwLimitsControl = 0x8;
  ASSERT_EQ(HwlIc_CmSet(ic_, 1, &s), 0);
  EXPECT_EQ(b.Enable, 0u);
  EXPECT_EQ(b.MWinThreshold3, 3u);
  EXPECT_EQ(b.YWinThreshold1, 5000u);

  HWL_IC_CM_SET_COLOR got{};
  got.eColorType = 4;
  // Unlike a set, a get of type 4 accepts control 7. The 99 and 98 are markers: even the stored
  // enable of 0 is not reported back through eAddCriteria.
  got.eColorControl = 7;
  got.eAddCriteria = 99;
  got.dwRotateLtStretch = 98;
  ASSERT_EQ(HwlIc_CmGet(ic_, &got), 0);
  EXPECT_EQ(got.dwAddStretch, 6000u);
  EXPECT_EQ(got.iAddColorAngle, -1800000);
  EXPECT_EQ(got.stLumaLimits.dwLow1Limit, 5000u);
  EXPECT_EQ(got.stMagnitudeLimits.dwHigh2Limit, 4u);
  EXPECT_EQ(got.eAddCriteria, 99u) << "nothing else is written";
  EXPECT_EQ(got.dwRotateLtStretch, 98u);
}

TEST_F(IcColourManagement, EnableDefaultsAndTheDebugShow) {
  wire(1);
  ASSERT_EQ(HwlIc_CmEnable(ic_, 1), 0);
  EXPECT_EQ(chip::reg_peek(kIccmEnableReg) & 1, 1u);
  uint32_t on = 0;
  ASSERT_EQ(HwlIc_CmIsEnabled(ic_, &on), 0);
  EXPECT_EQ(on, 1u);
  // A null out pointer is refused before the module writes through it.
  EXPECT_EQ(HwlIc_CmIsEnabled(ic_, nullptr), HWL_ERROR_NULL_POINTER);
  // Colour management is left off here, so the enable bit seen after the defaults are applied must
  // come from that call.
  ASSERT_EQ(HwlIc_CmEnable(ic_, 0), 0);
  ASSERT_EQ(HwlIc_CmIsEnabled(ic_, &on), 0);
  EXPECT_EQ(on, 0u);

  // Moves region 1 away from its defaults first; otherwise the comparison below could pass without
  // the apply doing anything.
  HWL_IC_CM_SET_COLOR s = full(1);
  ASSERT_EQ(HwlIc_CmSet(ic_, 1, &s), 0);
  ASSERT_EQ(HwlIc_CmApplyDefault(ic_), 0);
  // Builds the expected state locally. The default functions fill both the settings and the
  // computed register images, so the byte comparison covers the images too.
  IccmState defaults{};
  for (uint32_t k = 0; k < kIccmRegions; ++k) HfwIccm_DefaultRegion(&defaults, k);
  HfwIccm_DefaultBlueStretch(&defaults);
  EXPECT_EQ(std::memcmp(&defaults, &module(), sizeof defaults), 0);
  EXPECT_EQ(chip::reg_peek(kIccmEnableReg) & 1, 1u) << "the defaults switch colour management on";

  // Show-detected-area 1 reaches the module as 2 (and 2 as 1); 3 and an
  // angle from 1800000 up are refused.
  console_.clear();
  // Type 3 picks a bar and type 4 the blue stretch, which is why the two dumps name different
  // getters.
  ASSERT_EQ(DbgIc_CmShow(ic_, 3, 1, -5000), 0);
  EXPECT_EQ(module().bar[3].ShowDetectedArea, 2u);
  EXPECT_EQ(module().bar[3].ShowColourAngle, -5000);
  EXPECT_TRUE(console_.contains("Ic_CmShowDbg: HfwIccm_GetBarCntl BoostEn           "));
  ASSERT_EQ(DbgIc_CmShow(ic_, 4, 2, 7), 0);
  EXPECT_EQ(module().blueStretch.ShowDetectedArea, 1u);
  EXPECT_TRUE(console_.contains("Ic_CmShowDbg: HfwIccm_GetBlueStretch Enable              "));
  EXPECT_EQ(DbgIc_CmShow(ic_, 3, 3, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("DbgIc_CmShow: ShowDetectedArea value is INVALID.\n"));
  // The angle is checked even when the requested area value is 0.
  EXPECT_EQ(DbgIc_CmShow(ic_, 3, 0, 1800000), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(DbgIc_CmShow(ic_, 5, 0, 0), HWL_ERROR_BAD_PARAMETER);
  EXPECT_TRUE(console_.contains("HwlIc_CmSet: ColorType value is INVALID.\n"));
  // Still the 2 from the first show call, so none of the refused calls stored anything in this
  // bar.
  EXPECT_EQ(module().bar[3].ShowDetectedArea, 2u);
}

}  // namespace
