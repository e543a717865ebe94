// The component/VGA module's dispatcher: the open guard and unknown codes,
// init, the picture controls and their read-back, the colour fill, the
// simple register commands, the lock test, the service's pacing and lock
// report, and the state shared by every process.
#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/avdc/yprpb/yprpb_testing.h"

namespace {

using namespace yprpbtest;

using YprpbDispatch = YprpbBoard;

// Sends command frames to the module on a simulated chip and checks the result code, the answers
// left in the frame, and the registers or module state behind them. Tests begin from a bare board,
// from init(), or from component(28), which leaves the component connector and standard 28 set
// with the engine stopped. poke and set_status prepare register values, and log_on records writes
// so that their order or absence can be checked. The codes listed here are the served ones except
// INIT, which is the one code accepted before the module is open.
constexpr uint32_t kServed[] = {1,  2,  3,  4,  5,  10, 11, 15, 16, 17, 18, 23, 24, 25, 26, 27, 28, 29,  30,  31, 40,
                                41, 61, 62, 63, 64, 68, 69, 70, 71, 72, 73, 74, 80, 81, 82, 83, 99, 100, 101, 102};

// Keeps the two twelve-bit fields and drops bits 12-15 and 28-31, which the picture commands leave
// alone.
uint32_t both_halves(uint32_t v) { return v & 0x0FFF0FFF; }

TEST_F(YprpbDispatch, BeforeInitEveryCodeAnswersNotOpenedAndUnknownCodesFive) {
  // A non-zero pattern makes a stray change to the state show up in the memcmp below; opened is
  // then cleared, since the pattern would read as open.
  std::memset(&state(), 0x5A, sizeof(HfwYprpbState));
  state().opened = 0;
  const HfwYprpbState before = state();
  log_on();
  for (uint32_t code : kServed) {
    EXPECT_EQ(cmd(code, 1, 2, 3, 4), HFW_YPRPB_ERR_NOT_OPEN) << code;
    // A refused command must leave the frame's parameters as they were sent.
    EXPECT_EQ(frame_.param1, 1u) << code;
  }
  // These codes are rejected ahead of the open guard, hence the different answer on a closed
  // module.
  for (uint32_t code : {6u, 12u, 19u, 103u, 0xFFFFFFFFu}) EXPECT_EQ(cmd(code), HFW_YPRPB_ERR_UNKNOWN_COMMAND) << code;
  EXPECT_EQ(std::memcmp(&before, &state(), sizeof before), 0);
  EXPECT_TRUE(writes().empty());
  EXPECT_EQ(HfwYprpb_HostCommand(&context_, nullptr), HFW_YPRPB_ERR_NULL);
  // Even INIT, which passes the open guard, fails without a state to fill.
  HfwVdecContext stateless = {0, 0, kHfwEngineModuleYprpb, nullptr};
  frame_ = {HFW_VDEC_CMD_INIT, 0, 0, 0, 0};
  EXPECT_EQ(HfwYprpb_HostCommand(&stateless, &frame_), HFW_YPRPB_ERR_NULL);
  EXPECT_EQ(HfwYprpb_ProcessService(nullptr, 100), HFW_YPRPB_ERR_NULL);

  init();
  EXPECT_EQ(cmd(103), HFW_YPRPB_ERR_UNKNOWN_COMMAND);
}

TEST_F(YprpbDispatch, InitSetsTheDefaultsWritesTheResetPairsAndLoadsSetSix) {
  // Logging starts before init so that the reset writes are captured from the first one.
  log_on();
  init();
  const HfwYprpbState& s = state();
  EXPECT_EQ(s.opened, 1u);
  EXPECT_EQ(s.connector, kYprpbConnectorNone);
  EXPECT_EQ(s.adcInput[0], 5u);
  EXPECT_EQ(s.adcInput[2], 15u);
  EXPECT_EQ(s.blueColour, 0x1B2F806Bu);
  EXPECT_EQ(s.relockEnable, 1u);
  EXPECT_EQ(s.brightness, 128u);
  EXPECT_EQ(s.crGain, 329u) << "not a component connector";
  // Standards 41 and 42 lie on either side of the step between the two default rates.
  EXPECT_EQ(s.standardSampleRate[41 - 27], 108200000u);
  EXPECT_EQ(s.standardSampleRate[42 - 27], 162300000u);
  EXPECT_EQ(s.standardSampleRate[44 - 27], 162300000u);
  EXPECT_EQ(reg(0x8B4C) & (1u << 16), 1u << 16);

  // The reset pairs come first, in their order.
  uint32_t count = 0;
  const RegPair* pairs = ResetPairs(&count);
  ASSERT_EQ(count, 20u);
  const std::vector<chip::yprpb::YprpbWrite> w = writes();
  // Entry 0 is the control bit and the pairs take entries 1 to 20, so a longer log shows that init
  // goes on writing after the pairs.
  ASSERT_GT(w.size(), count + 1);
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(w[i + 1].offset, pairs[i].reg) << i;  // after the 0x8B4C bit
    EXPECT_EQ(w[i + 1].value, pairs[i].value) << i;
  }
  uint16_t set6[14] = {};
  ASSERT_EQ(HfwEngine_GetAlignCoef(&context_, 6, set6, 14), HFW_YPRPB_OK);
  EXPECT_EQ(set6[0], 37u);
  for (int i = 1; i < 14; ++i) EXPECT_EQ(set6[i], 38u) << i;

  // Init again starts over.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorComponent, 0, 5, 10), HFW_YPRPB_OK);
  init();
  EXPECT_EQ(state().connector, kYprpbConnectorNone);
  EXPECT_EQ(state().adcInput[0], 5u);
}

TEST_F(YprpbDispatch, GraphicsStandardWithoutTimingIsRefusedAfterThePictureIsReset) {
  init();
  // Values away from the default of 128, so that the reset caused by the change of standard can be
  // seen.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_BRIGHTNESS, 200), HFW_YPRPB_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONTRAST, 40), HFW_YPRPB_OK);
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, kYprpbGraphics, 0), HFW_YPRPB_ERR_REFUSED);
  EXPECT_EQ(state().standard, kYprpbGraphics);
  EXPECT_EQ(state().brightness, 128u);
  EXPECT_EQ(state().contrast, 128u);
  EXPECT_EQ(both_halves(reg(0x8A08)), 0u) << "graphics brightness 128";
  // The requested standard has changed but the active one has not, because the refusal comes
  // before any timing is programmed.
  EXPECT_EQ(state().activeStandard, 0u) << "nothing programmed";
}

TEST_F(YprpbDispatch, BrightnessAndContrastByStandardKind) {
  init();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, kYprpbGraphics, 4), HFW_YPRPB_OK);
  poke(0x8A08, 0xF000F000);
  // Graphics brightness is held as value * 16 - 2048 in twelve bits: 0 gives -2048, or 0x800, 128
  // gives 0, and 255 gives 2032, or 0x7F0. The poked upper nibbles show that the other bits
  // survive.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_BRIGHTNESS, 0), HFW_YPRPB_OK);
  EXPECT_EQ(reg(0x8A08), 0xF800F800u) << "0x800 in both fields, the rest kept";
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_BRIGHTNESS), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, 0u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_BRIGHTNESS, 128), HFW_YPRPB_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_BRIGHTNESS), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, 128u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_BRIGHTNESS, 255), HFW_YPRPB_OK);
  EXPECT_EQ(reg(0x8A08) & 0xFFF, 0x7F0u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_BRIGHTNESS), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, 255u);

  // Graphics contrast 128: a = 1755 and the gains b = 439, read back as 127.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CRCB_GAINS, 100, 200), HFW_YPRPB_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONTRAST, 128), HFW_YPRPB_OK);
  EXPECT_EQ(both_halves(reg(0x8A0C)), 1755u << 16 | 1755u);
  EXPECT_EQ(reg(0x8A8C) & 0x03FF03FF, 439u << 16 | 439u) << "contrast overwrites the gains";
  EXPECT_EQ(reg(0x8A90) & 0x03FF03FF, 439u << 16 | 439u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_CONTRAST), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, 127u);

  // A component standard takes the value unchanged and its own scale.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorComponent, 0, 5, 10), HFW_YPRPB_OK);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_STANDARD, 28, 0), HFW_YPRPB_OK);
  EXPECT_EQ(state().crGain, 287u) << "component gains with the new standard";
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_BRIGHTNESS, 100), HFW_YPRPB_OK);
  EXPECT_EQ(both_halves(reg(0x8A08)), 100u << 16 | 100u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_BRIGHTNESS), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, 100u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONTRAST, 200), HFW_YPRPB_OK);
  // Integer division truncates: 200 * 28032 / 2430 is 2307, and the gain with 7168 is 589.
  EXPECT_EQ(reg(0x8A0C) & 0xFFF, 200u * 28032 / 2430);
  EXPECT_EQ(reg(0x8A90) & 0x3FF, 200u * 7168 / 2430);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_CONTRAST), HFW_YPRPB_OK);
  // The truncation is not undone on the way back: 2307 * 1215 / 14016 gives 199, not 200.
  EXPECT_EQ(frame_.param1, (200u * 28032 / 2430) * 1215 / 14016);
}

TEST_F(YprpbDispatch, ColourFillModesAndItsReadBack) {
  init();
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorComponent, 0, 5, 10), HFW_YPRPB_OK);
  struct Case {
    uint32_t mode, bits;
  };
  // Three ten-bit parts, each with low bits that the eight-bit fill register cannot hold.
  const uint32_t colour = 0x3FF << 20 | 0x155 << 10 | 0x0AA;
  for (const Case& c : {Case{1, 0x500000}, Case{2, 0x100000}, Case{0, 0}}) {
    // All three mode bits, 20-22, start set, so each case also has to clear the ones it does not
    // use.
    poke(0x8AE0, 0x0F70000F);
    poke(0x8B58, 0);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE, c.mode, 0, 0, colour), HFW_YPRPB_OK) << c.mode;
    EXPECT_EQ(reg(0x8AE0), (0x0F70000Fu & ~0x700000u) | c.bits) << c.mode;
    // Each part loses its low two bits: 0x3FF, 0x155 and 0x0AA become 0xFF, 0x55 and 0x2A. Mode 0
    // leaves the colour register alone.
    EXPECT_EQ(reg(0x8B58), c.mode ? 0xFF552Au : 0u) << c.mode;
    ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_BLUE_SWITCH_MODE), HFW_YPRPB_OK);
    EXPECT_EQ(frame_.param1, c.mode);
    if (c.mode) {
      // The eight-bit parts are shifted back up by two, so 0xFF returns as 0x3FC. With mode 0 no
      // colour was written, so there is none to compare.
      EXPECT_EQ(frame_.param4, 0x3FCu << 20 | 0x154u << 10 | 0x0A8u);
    }
  }
  // A mode above 2 stays stored, and nothing is written.
  log_on();
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE, 3, 0, 0, colour), HFW_YPRPB_ERR_REFUSED);
  // The dispatcher stores the mode before the fill code refuses it.
  EXPECT_EQ(state().blueSwitchMode, 3u);
  EXPECT_TRUE(writes().empty());
  // The graphics connector only clears the fill.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorGraphics, 0, 5, 10), HFW_YPRPB_OK);
  poke(0x8AE0, 0x700000);
  log_on();
  EXPECT_EQ(cmd(HFW_VDEC_CMD_SET_BLUE_SWITCH_MODE, 1, 0, 0, colour), HFW_YPRPB_OK);
  EXPECT_EQ(reg(0x8AE0), 0u);
  EXPECT_TRUE(writes_to(0x8B58).empty());
}

TEST_F(YprpbDispatch, RegisterCommandsWriteTheirFieldsAndReadThemBack) {
  // The component connector matters for codes 61 and 62, which would use 0x8B1C with another one.
  component(28);
  struct Case {
    uint32_t set, get, p1, p2, p3;
    uint32_t reg, mask, value;
  };
  // Each row gives the set and get codes, the parameters sent, and one register with the mask and
  // value expected there. Where a command writes several registers, the row names one of them.
  const Case cases[] = {
      {23, 24, 0x2AB, 0x155, 0, 0x8A90, 0x03FF03FF, 0x2AB0155},
      {25, 26, 0xABC, 0x123, 0, 0x8A1C, 0xFFF, 0x123},
      {27, 28, 0x9876, 0, 0, 0x8A0C, 0x0FFF0FFF, 0x08760876},
      {29, 30, 0x345, 0, 0, 0x8A08, 0x0FFF0FFF, 0x03450345},
      {61, 62, 0x7AB, 0, 0, 0x8B14, 0xFFF, 0x7AB},  // component: 0x8B14
      {80, 81, 0xABCDE, 0, 0, 0x8B1C, 0xFFFFF000, 0xABCDE000},
      {82, 83, 2, 1, 3, 0x8A1C, 0x30000000, 0x30000000},
  };
  for (const Case& c : cases) {
    // A mixed background pattern proves that the bits outside the mask are kept.
    poke(c.reg, 0x5A5A5A5A);
    ASSERT_EQ(cmd(c.set, c.p1, c.p2, c.p3), HFW_YPRPB_OK) << c.set;
    EXPECT_EQ(reg(c.reg) & c.mask, c.value) << c.set;
    EXPECT_EQ(reg(c.reg) & ~c.mask, 0x5A5A5A5Au & ~c.mask) << c.set << ": other bits kept";
    ASSERT_EQ(cmd(c.get), HFW_YPRPB_OK) << c.get;
    // Codes 27 and 29 hold twelve bits, so 0x9876 is answered as 0x876; the other rows read back
    // whole.
    EXPECT_EQ(frame_.param1, c.set == 27 || c.set == 29 ? c.p1 & 0xFFF : c.p1) << c.get;
    EXPECT_EQ(frame_.param2, c.p2) << c.get;
  }
  // The last row writes three registers but names only 0x8A1C; these lines check the other two
  // modes, 2 and 1.
  EXPECT_EQ(reg(0x8A08) >> 14 & 3, 2u);
  EXPECT_EQ(reg(0x8A18) >> 28 & 3, 1u);

  // 0x8914's two filter switches: on clears their bits.
  poke(0x8914, 0);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_REG_8914, 1, 0), HFW_YPRPB_OK);
  // The first switch is on and leaves its bits clear; the second is off and sets bits 10, 12 and
  // 14.
  EXPECT_EQ(reg(0x8914), 0x5400u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_REG_8914), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, 1u);
  EXPECT_EQ(frame_.param2, 0u);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_REGISTER, 0x8B40, 0x12345678), HFW_YPRPB_OK);
  EXPECT_EQ(reg(0x8B40), 0x12345678u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_REGISTER, 0x8B40), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param2, 0x12345678u);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_CONNECTOR), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, kYprpbConnectorComponent);
  EXPECT_EQ(frame_.param4, 10u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_STANDARD), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, 28u);
}

TEST_F(YprpbDispatch, SignalStatusRunsTheLockTestOnlyWhileRunning) {
  component(28);
  // This status counts as a lock once the engine runs, so the 0 answered below comes from the
  // stopped state and not from the signal.
  poke(0x89A8, 2);
  frame_ = {HFW_VDEC_CMD_GET_SIGNAL_STATUS, 7, 7, 0, 0};
  ASSERT_EQ(HfwEngine_HostCommand(&context_, &frame_, nullptr), HFW_YPRPB_OK);
  EXPECT_EQ(frame_.param1, 0u) << "stopped";
  EXPECT_EQ(state().locked, 0u);

  ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_YPRPB_OK);
  struct Case {
    uint32_t status, locked;
  };
  // The order of the rows matters: status 3 expects 1 after a lock but 0 after status 0, so it
  // keeps the previous answer. Moving a row can change what the next one should expect.
  for (const Case& c : {Case{2, 1}, Case{1, 1}, Case{3, 1}, Case{0, 0}, Case{3, 0}, Case{6, 1}}) {
    chip::yprpb::set_status(0x89A8, c.status);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SIGNAL_STATUS), HFW_YPRPB_OK);
    EXPECT_EQ(frame_.param1, c.locked) << c.status;
    EXPECT_EQ(frame_.param2, 2u);
  }

  // Graphics: the measured line length must be valid and one below the
  // programmed one.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_SET_CONNECTOR, kYprpbConnectorGraphics, 0, 5, 10), HFW_YPRPB_OK);
  // The programmed line length sits from bit 19 up. The measured one is in the upper half of
  // 0x8AEC, with bit 2 marking it valid: 799 with the mark locks against 800, while 799 without it
  // and 800 with it do not.
  poke(0x8AE4, 800u << 19);
  for (const Case& c : {Case{799u << 16 | 4, 1}, Case{799u << 16, 0}, Case{800u << 16 | 4, 0}}) {
    chip::yprpb::set_status(0x8AEC, c.status);
    ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_SIGNAL_STATUS), HFW_YPRPB_OK);
    EXPECT_EQ(frame_.param1, c.locked) << std::hex << c.status;
  }
  ASSERT_EQ(cmd(HFW_VDEC_CMD_STOP), HFW_YPRPB_OK);
  // Stop leaves the front end held in reset.
  EXPECT_EQ(reg(0x8B08), 1u);
  EXPECT_EQ(state().engineState, kYprpbStopped);
}

TEST_F(YprpbDispatch, ServiceStepsEveryTwentyMillisecondsAndReportsALockChangeOnce) {
  component(28);
  EXPECT_EQ(HfwEngine_ProcessService(&context_, 1000, 0, 0), HFW_YPRPB_OK) << "stopped: nothing";
  // A stopped engine returns before the clock is touched, so the first call after the start is
  // still the one that starts it.
  EXPECT_EQ(lastServiceMs, 0u);
  ASSERT_EQ(cmd(HFW_VDEC_CMD_START), HFW_YPRPB_OK);
  chip::yprpb::set_status(0x89A8, 2);
  EXPECT_EQ(HfwEngine_ProcessService(&context_, 1000, 0, 0), HFW_YPRPB_OK) << "the first call only starts the clock";
  // The lock is already present in the status register, but no step has tested it yet.
  EXPECT_EQ(state().locked, 0u);
  EXPECT_EQ(HfwEngine_ProcessService(&context_, 1020, 0, 0), HFW_YPRPB_OK) << "20 ms: not yet";
  EXPECT_EQ(state().locked, 0u);
  EXPECT_EQ(HfwEngine_ProcessService(&context_, 1021, 0, 0), HFW_YPRPB_LOCK_CHANGED);
  EXPECT_EQ(state().reportedLock, 1u);
  // 1042 is more than 20 ms after 1021, so a step runs here; it stays silent because the lock
  // equals the reported one.
  EXPECT_EQ(HfwEngine_ProcessService(&context_, 1042, 0, 0), HFW_YPRPB_OK) << "reported once";
  EXPECT_EQ(lastServiceMs, 1042u);
  EXPECT_EQ(HfwEngine_ProcessService(&context_, 500, 0, 0), HFW_YPRPB_OK) << "a time before the last restarts";
  EXPECT_EQ(lastServiceMs, 500u);
  chip::yprpb::set_status(0x89A8, 0);
  // Counted from the restarted clock: 521 is the first time past 500 + 20, and losing the lock is
  // reported just as gaining it was.
  EXPECT_EQ(HfwEngine_ProcessService(&context_, 521, 0, 0), HFW_YPRPB_LOCK_CHANGED);
  EXPECT_EQ(state().reportedLock, 0u);
}

TEST_F(YprpbDispatch, TuneNotifyKeepsBothValues) {
  EXPECT_EQ(HfwYprpb_TuneNotify(nullptr, 1, 2), HFW_YPRPB_ERR_NULL);
  // A zero second value gets the null answer even with a valid context.
  EXPECT_EQ(HfwYprpb_TuneNotify(&context_, 1, 0), HFW_YPRPB_ERR_NULL);
  state().opened = 0;
  EXPECT_EQ(HfwYprpb_TuneNotify(&context_, 1, 2), HFW_YPRPB_ERR_NOT_OPEN);
  init();
  EXPECT_EQ(HfwYprpb_TuneNotify(&context_, 7, 9), HFW_YPRPB_OK);
  EXPECT_EQ(state().tuneValue1, 7u);
  EXPECT_EQ(state().tuneValue2, 9u);
}

// A second process of the chip library, with its own device and core.
int init_and_set_brightness(void*) {
  // Runs in the child, which drops the device and core it holds from the parent before opening its
  // own. The distinct return codes tell the parent which step failed.
  Os_HostForgetDevice();
  VyrCore_HostForgetCore();
  if (VyrCore_Initialize() != 0) return 10;
  int existed = 0;
  auto* block = static_cast<HWLFramex*>(VyrCore_MemSharedAlloc(kFrameName, sizeof(HWLFramex), &existed));
  // The block must already exist; a newly created one would not be the parent's module state, and
  // the test would prove nothing.
  if (!block || !existed) return 11;
  // The context belongs to this process alone; what both share is the state it points to.
  HfwVdecContext context = {0, 0, kHfwEngineModuleYprpb, HwlFramexYprpbState(block)};
  HfwVdecHostCmd f = {HFW_VDEC_CMD_INIT, 0, 0, 0, 0};
  if (HfwEngine_HostCommand(&context, &f, nullptr) != 0) return 12;
  f = {HFW_VDEC_CMD_SET_BRIGHTNESS, 77, 0, 0, 0};
  if (HfwEngine_HostCommand(&context, &f, nullptr) != 0) return 13;
  VyrCore_MemSharedFree(kFrameName, block);
  VyrCore_Terminate();
  return 0;
}

TEST_F(YprpbDispatch, EveryProcessDrivesTheOneModuleState) {
  ASSERT_EQ(vyrtest::run_in_child(init_and_set_brightness, nullptr), 0);
  EXPECT_EQ(state().opened, 1u);
  EXPECT_EQ(state().brightness, 77u);
  // The parent sends no INIT of its own: the command passes the guard because the child set opened
  // in the shared state.
  ASSERT_EQ(cmd(HFW_VDEC_CMD_GET_BRIGHTNESS), HFW_YPRPB_OK) << "opened by the child";
  EXPECT_EQ(frame_.param1, 77u);
  // 77 * 16 - 2048 is -816, held in twelve bits as 0xCD0.
  EXPECT_EQ(reg(0x8A08) & 0xFFF, (77u * 16 - 2048) & 0xFFF);
}

}  // namespace
