// The engine's entries and the VDEC dispatcher: routing by module, codes
// it does not serve, the open and running guards, index checks, the frame
// words copied in and out, and the state shared by every process.
#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/avdc/vdec/vdec_testing.h"

namespace {

using namespace vdectest;

using VdecDispatch = VdecBoard;

// Four different nonzero words, so that a cleared, swapped or overwritten frame word shows up. Its
// code is a placeholder that the tests replace.
constexpr HfwVdecHostCmd kFilled = {0, 0xA1, 0xB2, 0xC3, 0xD4};

bool frame_is(const HfwVdecHostCmd& f, uint32_t code, const HfwVdecHostCmd& words) {
  return f.cmd == code && f.param1 == words.param1 && f.param2 == words.param2 && f.param3 == words.param3 &&
         f.param4 == words.param4;
}

// Walks one context through the modules by changing its module number and state pointer together.
// An unsupported module must refuse commands without touching the VDEC state, and each supported
// one must work on its own state.
TEST_F(VdecDispatch, EntriesRouteByModule) {
  EXPECT_EQ(HfwEngine_HostCommand(nullptr, &frame_, nullptr), HFW_VDEC_ERR_NULL);
  EXPECT_EQ(HfwEngine_HostCommand(&context_, nullptr, nullptr), HFW_VDEC_ERR_NULL);
  HfwVdecContext stateless = {0, 0, kHfwEngineModuleVdec, nullptr};
  frame_ = {HFW_VDEC_CMD_INIT, 0, 0, 0, 0};
  EXPECT_EQ(HfwEngine_HostCommand(&stateless, &frame_, nullptr), HFW_VDEC_ERR_NULL) << "a context without a state";
  // A module number that neither engine claims. Commands and coefficient calls are refused, while
  // the service call simply answers 0.
  context_.module = 2;
  EXPECT_EQ(cmd(HFW_VDEC_CMD_INIT), HFW_VDEC_ERR_NOT_APPLICABLE);
  EXPECT_EQ(state().opened, 0u);
  uint16_t coeffs[14] = {};
  EXPECT_EQ(HfwEngine_SetAlignCoef(&context_, 6, coeffs, 14), HFW_VDEC_ERR_NOT_APPLICABLE);
  EXPECT_EQ(HfwEngine_ProcessService(&context_, 100, 0, 0), 0u);

  // Module 1 is the component/VGA module's, with its own state: its init
  // leaves the VDEC engine closed and loads its coefficient set 6.
  context_.module = kHfwEngineModuleYprpb;
  context_.state = HwlFramexYprpbState(frame_block_);
  // The other module keeps its own opened flag, so it has to be initialised separately before it
  // accepts a standard.
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 100, 0), HFW_VDEC_ERR_NOT_OPEN);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_INIT), HFW_VDEC_OK);
  EXPECT_EQ(static_cast<HfwVdecState*>(HwlFramexVdecState(frame_block_))->opened, 0u);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 100, 0), HFW_VDEC_ERR_RANGE) << "a graphics standard needs a timing";
  EXPECT_EQ(HfwEngine_ProcessService(&context_, 120, 7, 8), 0u) << "not running";
  EXPECT_EQ(HfwEngine_SetAlignCoef(&context_, 6, nullptr, 14), HFW_VDEC_ERR_NULL);
  EXPECT_EQ(HfwEngine_GetAlignCoef(&context_, 6, coeffs, 14), 0u);
  EXPECT_EQ(coeffs[0], 37u);
  EXPECT_EQ(coeffs[13], 38u);
  // Same set as above, but with room for 13 values where 14 are needed: the call is refused
  // instead of filling part of the array.
  EXPECT_EQ(HfwEngine_GetAlignCoef(&context_, 6, coeffs, 13), HFW_VDEC_ERR_RANGE);

  // Module 0's service is the VDEC engine's: its first call records the time.
  context_.module = kHfwEngineModuleVdec;
  context_.state = HwlFramexVdecState(frame_block_);
  EXPECT_EQ(HfwEngine_ProcessService(&context_, 150, 9, 10), HFW_VDEC_SERVICE_NONE);
  EXPECT_EQ(lastServiceMs, 150u);
  EXPECT_EQ(HfwEngine_ProcessService(nullptr, 150, 0, 0), HFW_VDEC_ERR_NULL);
}

// The first pass runs on a closed engine and the second after init(), which shows that the answer
// does not depend on the engine being open. 0xFFFFFFFF exercises the upper limit, most of the
// others the list of excluded codes.
TEST_F(VdecDispatch, CodesTheEngineDoesNotServeLeaveTheFrame) {
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t code : {99u, 101u, 28u, 27u, 30u, 32u, 40u, 41u, 61u, 65u, 70u, 71u, 80u, 83u, 0xFFFFFFFFu}) {
      frame_ = kFilled;
      frame_.cmd = code;
      EXPECT_EQ(HfwEngine_HostCommand(&context_, &frame_, nullptr), HFW_VDEC_ERR_UNKNOWN_COMMAND) << code;
      EXPECT_TRUE(frame_is(frame_, code, kFilled)) << code;
    }
    init();
  }
}

// Tries every code from 1 up on a closed engine, leaving out INIT and the 84-96 range. Unserved
// codes are skipped because the previous test covers them; the rest must be refused with frame and
// state unchanged.
TEST_F(VdecDispatch, BeforeInitOnlyTheRegisterCodesRun) {
  // A recognisable pattern in place of zeros makes any stray store visible in the comparison
  // further down.
  std::memset(&state(), 0x5A, sizeof(HfwVdecState));  // whatever the block held
  state().opened = 0;
  const HfwVdecState before = state();
  for (uint32_t code = 1; code <= kHfwVdecLastCommand; ++code) {
    if (code >= 84 && code <= 96) continue;
    frame_ = kFilled;
    frame_.cmd = code;
    const uint32_t r = HfwEngine_HostCommand(&context_, &frame_, nullptr);
    if (r == HFW_VDEC_ERR_UNKNOWN_COMMAND) continue;
    EXPECT_EQ(r, HFW_VDEC_ERR_NOT_OPEN) << code;
    EXPECT_TRUE(frame_is(frame_, code, kFilled)) << code;
  }
  EXPECT_EQ(std::memcmp(&before, &state(), sizeof before), 0) << "no refusal touched the state";
  // The fast-blanking mode is read from its register all the same.
  poke(0xAD90, 0x80000000u);
  // The 7 passed in must be replaced by 1, taken from the register whose top bit was just set.
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_SCART_FB_MODE, 7), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 1u);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_FB_LEVEL, 1000), HFW_VDEC_OK);
  // The level occupies bits 16 to 27, so 1000 has to be found there.
  EXPECT_EQ(field(reg(0xAD90), 16, 27), 1000u);
}

// Checks both kinds of refusal on an open but stopped engine: the status codes succeed and clear
// only the first word, and the others fail and leave the whole frame alone.
TEST_F(VdecDispatch, RunningOnlyCodesWhileStopped) {
  init();
  for (uint32_t code : {HFW_VDEC_CMD_GET_SIGNAL_STATUS, HFW_VDEC_CMD_GET_PHASE, HFW_VDEC_CMD_GET_HSYNC_STATUS}) {
    frame_ = kFilled;
    frame_.cmd = code;
    EXPECT_EQ(HfwEngine_HostCommand(&context_, &frame_, nullptr), HFW_VDEC_OK) << code;
    EXPECT_EQ(frame_.param1, 0u) << code;
    EXPECT_EQ(frame_.param2, kFilled.param2) << code;
    EXPECT_EQ(frame_.param3, kFilled.param3) << code;
    EXPECT_EQ(frame_.param4, kFilled.param4) << code;
  }
  for (uint32_t code : {HFW_VDEC_CMD_GET_CHANNEL_LOCK, HFW_VDEC_CMD_GET_STATUS_FLAG, HFW_VDEC_CMD_SET_VBI_PARAM,
                        HFW_VDEC_CMD_AUTO_DETECTION}) {
    frame_ = kFilled;
    frame_.cmd = code;
    EXPECT_EQ(HfwEngine_HostCommand(&context_, &frame_, nullptr), HFW_VDEC_ERR_NOT_RUNNING) << code;
    EXPECT_TRUE(frame_is(frame_, code, kFilled)) << code;
  }
  // All ones is what INIT left there; a stored frame would have put 0xA1 in its place.
  EXPECT_EQ(state().vbiLineMask, 0xFFFFFFFFu) << "the refused VBI words were not stored";
}

TEST_F(VdecDispatch, IndexChecksComeBeforeAnythingIsStored) {
  init();
  const HfwVdecState before = state();
  log_on();
  // Each index is the first one past its limit: 10 for ten decimator coefficients, 4 for four
  // threshold pairs, 16 for sixteen SMPTE coefficients.
  struct Case {
    uint32_t code, index;
  } cases[] = {
      {HFW_VDEC_CMD_SET_DECIMATOR_COEFFS, 10},   {HFW_VDEC_CMD_GET_DECIMATOR_COEFFS, 10},
      {HFW_VDEC_CMD_SET_CHROMA_THRESHOLDS, 4},   {HFW_VDEC_CMD_GET_CHROMA_THRESHOLDS, 4},
      {HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF, 16}, {HFW_VDEC_CMD_GET_SMPTE_FILTER_COEFF, 16},
  };
  for (const Case& c : cases) {
    // The third word is 1, which would ask the two coefficient setters for a register write, so
    // the empty write log below proves that the refusal came first.
    EXPECT_EQ(cmd(c.code, c.index, 0x77, 1, 0x99), HFW_VDEC_ERR_RANGE) << c.code;
    EXPECT_EQ(frame_.param2, 0x77u) << c.code;
  }
  EXPECT_EQ(std::memcmp(&before, &state(), sizeof before), 0);
  EXPECT_TRUE(writes().empty());
}

// Sets coefficients with a zero third word, checks that nothing reached the hardware, and then
// lets one nonzero third word flush the whole set.
TEST_F(VdecDispatch, StoredCoefficientsReachTheRegistersOnlyWhenAsked) {
  init();
  log_on();
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_DECIMATOR_COEFFS, 9, 0xABCD, 0), HFW_VDEC_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_DECIMATOR_COEFFS, 0, 0x1234, 0), HFW_VDEC_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF, 3, 0x12345, 0), HFW_VDEC_OK);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(state().smpteCoeffs[3], 0x2345u);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_SMPTE_FILTER_COEFF, 3), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param2, 0x2345u);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_DECIMATOR_COEFFS, 9), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param2, 0xABCDu);

  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_DECIMATOR_COEFFS, 5, 0x55, 1), HFW_VDEC_OK);
  std::vector<uint32_t> regs;
  for (const VdecAccess& a : writes()) regs.push_back(a.offset);
  ASSERT_EQ(regs.size(), 10u) << "all ten stored coefficients";
  // Consecutive registers in index order, from 0xA06C for coefficient 0 to 0xA090 for coefficient
  // 9.
  for (uint32_t n = 0; n < 10; ++n) EXPECT_EQ(regs[n], 0xA06Cu + 4 * n);
  EXPECT_EQ(reg(0xA06C), 0x1234u);
  // Coefficient 5 sits at 0xA06C + 4 * 5 = 0xA080.
  EXPECT_EQ(reg(0xA080), 0x55u);
  EXPECT_EQ(reg(0xA090), 0xABCDu);

  // The upper half of the word has to be dropped: 0xFFFF8001 is stored as 0x8001. Otherwise it
  // would spill into coefficient 1, which shares the register.
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_SMPTE_FILTER_COEFF, 0, 0xFFFF8001u, 1), HFW_VDEC_OK);
  EXPECT_EQ(reg(0xA430), 0x00008001u) << "coefficient 1 is 0 after INIT's read-back";
  EXPECT_EQ(reg(0xA434), 0x23450000u) << "coefficient 3 is the high half of the second word";
  EXPECT_EQ(reg(0xA44C), 0x296211DFu) << "untouched coefficients go back as they were";
}

TEST_F(VdecDispatch, InputScanResultReportsTheListedPositionsOnly) {
  init();
  // Positions 0 and 2 are in use and positions 1 and 3 are empty, marked by 255.
  state().inputDetectList = 3u | 255u << 8 | 8u << 16 | 255u << 24;
  // All four result bits are set, so the zeros expected for positions 1 and 3 can only come from
  // the empty list entries.
  state().inputDetectResult = 0xF;
  EXPECT_EQ(cmd(HFW_VDEC_CMD_DETECT_INPUT_RESULT, 7, 7, 7, 7), HFW_VDEC_OK);
  EXPECT_TRUE(frame_is(frame_, HFW_VDEC_CMD_DETECT_INPUT_RESULT, {0, 1, 0, 1, 0}));
  // Only bit 2 is set now, so the third word alone reads 1; position 0 is listed but was not
  // found.
  state().inputDetectResult = 0x4;
  EXPECT_EQ(cmd(HFW_VDEC_CMD_DETECT_INPUT_RESULT, 7, 7, 7, 7), HFW_VDEC_OK);
  EXPECT_TRUE(frame_is(frame_, HFW_VDEC_CMD_DETECT_INPUT_RESULT, {0, 0, 0, 1, 0}));
}

// Fills the state with a pattern before INIT, so that every zero checked below must come from the
// clearing and every other value from the reset defaults.
TEST_F(VdecDispatch, InitClearsTheStateAndReportsNoStandardYet) {
  std::memset(&state(), 0xA5, sizeof(HfwVdecState));
  init();
  EXPECT_EQ(state().opened, 1u);
  EXPECT_EQ(state().standard, 2u) << "the reset default";
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_STANDARD, 99), HFW_VDEC_OK);
  EXPECT_EQ(frame_.param1, 0u) << "nothing programmed or detected yet";
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_CONNECTOR), HFW_VDEC_OK);
  EXPECT_TRUE(frame_is(frame_, HFW_VDEC_CMD_GET_CONNECTOR, {0, 1, 5, 0, 0}));
  EXPECT_EQ(state().adaptTable[2][23].value, 0u);
  EXPECT_EQ(state().lastLocked, 0u);
  EXPECT_EQ(state().tuneNotifyWord1, 0u);
  // A second INIT forgets what the caller selected.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SCART_CONNECTOR, 0, 5, 10, 15), HFW_VDEC_OK);
  // Puts in a value that the second INIT must replace; the 1 expected below is set by the reset
  // defaults, as clearing alone would give 0.
  state().adaptState = 0xFFAB;
  init();
  EXPECT_EQ(state().connector, 1u);
  EXPECT_EQ(state().inputs[3], 0u);
  EXPECT_EQ(state().adaptState, 1);
}

// Covers the three paths of the standard setter: the same standard again, a new one, and one whose
// picture reset fails.
TEST_F(VdecDispatch, SetStandardResetsThePictureOnlyForANewStandard) {
  init();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_BRIGHTNESS, 40), HFW_VDEC_OK);
  // Clears a register that the standard's program writes, so that the value found afterwards
  // proves the programming ran even though the standard did not change.
  poke(0xAB28, 0);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 2), HFW_VDEC_OK);
  EXPECT_EQ(state().brightness, 40u) << "the standard it had";
  EXPECT_EQ(reg(0xAB28), 0xCCu) << "programmed all the same";

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SATURATION, 10), HFW_VDEC_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 9), HFW_VDEC_OK);
  EXPECT_EQ(state().standard, 9u);
  EXPECT_EQ(state().activeStandard, 9u);
  EXPECT_EQ(state().brightness, 128u);
  EXPECT_EQ(state().saturation, 128u);
  // The register field holds four times the control value: the default 128 gives 512, and the 10
  // set further down gives 40.
  EXPECT_EQ(field(reg(0xAAE0), 0, 9), 512u);
  EXPECT_EQ(reg(0xAB28), 0xE4u) << "a 625-line program";

  // Standard 0 has no tint: the reset stops there and the standard stays
  // stored, unprogrammed.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_SATURATION, 10), HFW_VDEC_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 0), HFW_VDEC_ERR_NOT_APPLICABLE);
  EXPECT_EQ(state().standard, 0u);
  // Still the 10 set before the command, since the failed reset never got as far as saturation.
  EXPECT_EQ(field(reg(0xAAE0), 0, 9), 40u) << "saturation comes after tint";
  EXPECT_EQ(state().activeStandard, 9u) << "not programmed";
}

// Starts from a running engine with a lock on record, so that the zeros after STOP are real
// changes.
TEST_F(VdecDispatch, StopForgetsTheLastReportedLockAndOverridesGoToTheAdaptation) {
  run_composite();
  state().lastLocked = 1;
  state().locked = 1;
  EXPECT_EQ(cmd(HFW_VDEC_CMD_STOP), HFW_VDEC_OK);
  EXPECT_EQ(state().engineState, HFW_VDEC_STATE_IDLE);
  EXPECT_EQ(state().locked, 0);
  EXPECT_EQ(state().lastLocked, 0u);
  poke(0xA2D4, 0xFFFFFFFFu);
  poke(0xA8C0, 0);
  // 0x206 has bits 1, 2 and 9 set; the first two act on one of the registers prepared above and
  // bit 9 on the other.
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_OVERRIDES, 0x206), HFW_VDEC_OK);
  EXPECT_EQ(state().overrides, 0x206u);
  EXPECT_EQ(reg(0xA2D4), 0xFFFF3F06u) << "bits 1 and 2 parked";
  EXPECT_EQ(reg(0xA8C0), 0x38000000u) << "bit 9 parked";
  EXPECT_EQ(cmd(HFW_VDEC_CMD_NOP1), HFW_VDEC_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_CLOSE), HFW_VDEC_OK);
  EXPECT_EQ(state().opened, 1u) << "CLOSE stops the decoder; the engine stays open";
}

// A second process of the chip library, with its own device and core.
int init_and_set_brightness(void*) {
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  if (VyrCore_Initialize() != 0) return 10;
  int existed = 0;
  auto* f = static_cast<HWLFramex*>(VyrCore_MemSharedAlloc(kFrameName, sizeof(HWLFramex), &existed));
  // The block must already exist: a newly created one would mean that the child is not looking at
  // the parent's state.
  if (!f || !existed) return 11;
  HfwVdecContext c = {0, 0, kHfwEngineModuleVdec, HwlFramexVdecState(f)};
  HfwVdecHostCmd frame = {HFW_VDEC_CMD_INIT, 0, 0, 0, 0};
  if (HfwEngine_HostCommand(&c, &frame, nullptr) != 0) return 12;
  frame = {HFW_VDEC_CMD_SET_BRIGHTNESS, 200, 0, 0, 0};
  if (HfwEngine_HostCommand(&c, &frame, nullptr) != 0) return 13;
  // Releases only the child's hold on the block; the parent goes on reading the same state
  // afterwards.
  VyrCore_MemSharedFree(kFrameName, f);
  VyrCore_Terminate();
  return 0;
}

// The parent never calls INIT in this test. The opened flag and the brightness of 200 can only
// have come from the child through the shared block.
TEST_F(VdecDispatch, EveryProcessDrivesTheOneEngineState) {
  ASSERT_EQ(vyrtest::run_in_child(init_and_set_brightness, nullptr), 0);
  EXPECT_EQ(state().opened, 1u);
  EXPECT_EQ(state().brightness, 200u);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_GET_BRIGHTNESS), HFW_VDEC_OK) << "open for this process too";
  EXPECT_EQ(frame_.param1, 200u);
}

}  // namespace
