// Clocks and the time base: the counter reads, milliseconds and the
// boot-stage line, the clock queries through the kernel's PLL service and
// the PLL requests.
#include "tvapp/chiplib/core/vyrcore_clock.h"

#include <gtest/gtest.h>

#include <string>

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/lld/clock/lld_clock.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/uapi/vyr_chip_ids.h"
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/core/vyrcore_board_testing.h"

namespace {

// A scripted counter: successive reads of the low and the high word answer
// the next value of their list (the last one repeats).
struct CounterScript {
  uint32_t low[4];
  int lows;
  uint32_t high[4];
  int highs;
  int next_low = 0, next_high = 0;
};
CounterScript g_script;

uint32_t scripted_low(void*, uint32_t, uint32_t*) {
  int i = g_script.next_low < g_script.lows ? g_script.next_low++ : g_script.lows - 1;
  return g_script.low[i];
}
uint32_t scripted_high(void*, uint32_t, uint32_t*) {
  int i = g_script.next_high < g_script.highs ? g_script.next_high++ : g_script.highs - 1;
  return g_script.high[i];
}
void ignore(void*, uint32_t, uint32_t*, uint32_t, uint32_t) {}

void script_counter(const CounterScript& s) {
  g_script = s;
  chip::set_behaviour(chip::kRegWindowPhys + kTimeBaseLowReg, scripted_low, ignore, nullptr);
  chip::set_behaviour(chip::kRegWindowPhys + kTimeBaseHighReg, scripted_high, ignore, nullptr);
}
// A counter standing at `elapsed` ticks.
void counter_at(uint64_t elapsed) {
  uint64_t v = ~elapsed;
  script_counter({{static_cast<uint32_t>(v)}, 1, {static_cast<uint32_t>(v >> 32)}, 1});
}

// The kernel's PLL service asked directly, as the expected answer.
uint32_t kernel_pll(uint32_t reference, uint32_t pll, uint32_t tap) {
  HFW_PLL_INFO desc = {};
  HFW_PLL_REQUEST req = {};
  HFW_PLL_STATUS st = {};
  req.dwRefFrequency = reference;
  req.ePll = pll;
  req.dwTap = tap;
  EXPECT_EQ(HfwPll_getPLL(&vyr_dev.info, &desc, &req, &st), HFW_PLL_OK);
  return st.dwOrigFrequency;
}

class CoreClock : public coretest::CoreBoard {};

TEST_F(CoreClock, Constants) {
  EXPECT_EQ(VyrCore_GetXtalFreq(), 54000000u) << "the board's reference, as the kernel reports it";
  EXPECT_EQ(VyrCore_GetTicksPerSecond(), 1000u);
  struct Case {
    uint32_t which, value;
    int result;
  } cases[] = {{1, 54000000, 1}, {2, 0x800000, 1}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1},
               {6, 256, 1},      {7, 256, 1},      {0, 0, 0}, {8, 0, 0}};
  for (const Case& c : cases) {
    uint32_t v = 0xDEAD;
    EXPECT_EQ(VyrCore_GetSystemParam(c.which, &v), c.result) << c.which;
    EXPECT_EQ(v, c.value) << c.which;
  }
}

TEST_F(CoreClock, TimeFromTheCounter) {
  start();
  constexpr uint64_t kTicksPerMs = 27000;
  struct Case {
    uint64_t elapsed;
    uint64_t ticks, ms, cs;
  } cases[] = {
      {0, 1, 0, 0},  // a counter of all ones counts as one tick
      {26999, 26999, 0, 0},
      {27000000, 27000000, 1000, 100},
      {uint64_t{5} << 32 | 7, uint64_t{5} << 32 | 7, 795364, 79536},
      // Past 2^32 milliseconds the hundredths start again from the low word.
      {((uint64_t{1} << 32) + 1234) * kTicksPerMs, ((uint64_t{1} << 32) + 1234) * kTicksPerMs,
       (uint64_t{1} << 32) + 1234, 123},
  };
  for (const Case& c : cases) {
    counter_at(c.elapsed);
    EXPECT_EQ(VyrCore_ReadTimeBase(0), c.ticks) << c.elapsed;
    EXPECT_EQ(VyrCore_GetTimeMs(), c.ms) << c.elapsed;
    EXPECT_EQ(VyrCore_GetTimeCs(), c.cs) << c.elapsed;
  }
}

TEST_F(CoreClock, LowWordWrapBetweenTheReads) {
  start();
  // The counter counts down; the low word passes 0 between the two low
  // reads, and the high word drops by one with it.
  script_counter({{5, 0xFFFFFFF0}, 2, {0xFFFFFF00, 0xFFFFFEFF}, 2});
  EXPECT_EQ(VyrCore_ReadTimeBase(0), ~(uint64_t{0xFFFFFEFF} << 32 | 0xFFFFFFF0));
  EXPECT_EQ(g_script.next_high, 2) << "the high word was read again";
  // Without a wrap the first high word stands.
  script_counter({{0x100, 0xF0}, 2, {0xFFFFFF00, 0x12345678}, 2});
  EXPECT_EQ(VyrCore_ReadTimeBase(0), ~(uint64_t{0xFFFFFF00} << 32 | 0xF0));
  EXPECT_EQ(g_script.next_high, 1);
}

TEST_F(CoreClock, MillisecondsFollowTheMachineClock) {
  // A board whose crystal is 54.1 MHz: its counter runs at 27.05 MHz and
  // the milliseconds follow it, as the kernel reports the reference.
  coretest::BoardOptions b;
  b.manual_clock = true;
  b.ref_freq_hz = 54100000;
  start(b);
  uint64_t t0 = VyrCore_GetTimeMs();
  pc::advance(1500ull * 1000 * 1000);
  EXPECT_NEAR(static_cast<double>(VyrCore_GetTimeMs() - t0), 1500.0, 1.0);
  uint64_t c0 = VyrCore_GetTimeCs();
  pc::advance(250ull * 1000 * 1000);
  EXPECT_NEAR(static_cast<double>(VyrCore_GetTimeCs() - c0), 25.0, 1.0);
}

TEST_F(CoreClock, BootStageLine) {
  start();
  counter_at(27000000);  // one second of the counter's low word
  struct Case {
    uint16_t device;
    long ms;
  } cases[] = {{vyr::kDeviceM433, 1000}, {vyr::kDeviceM423, 1000}, {vyr::kDevice4886, 500}};
  VyrChipRecord& rec = VyrCore_GetCoreShared()->chip[0];
  const uint16_t saved = rec.device_id;
  for (const Case& c : cases) {
    rec.device_id = c.device;
    testing::internal::CaptureStdout();
    long ms = VyrCore_PrintBootStage(0, 7);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ms, c.ms);
    EXPECT_EQ(out, "\nBOOTSTAGE07:" + std::to_string(c.ms) + "ms\n");
  }
  rec.device_id = saved;
  // Only the low word counts: it wraps after about 158 seconds.
  counter_at((uint64_t{3} << 32) + 27000000u * 2u);
  testing::internal::CaptureStdout();
  EXPECT_EQ(VyrCore_PrintBootStage(0, 12), 2000);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nBOOTSTAGE12:2000ms\n");
}

TEST_F(CoreClock, PllQueriesAnswerThePllServicesFrequencies) {
  start();
  EXPECT_EQ(VyrCore_GetXClk(), kernel_pll(54000000, 8, 37));
  EXPECT_EQ(VyrCore_GetPllFreq(0, 1), kernel_pll(54000000, 1, 0));
  EXPECT_EQ(VyrCore_GetPllFreq(0, 2), kernel_pll(54000000, 2, 1));
  EXPECT_EQ(VyrCore_GetPCUCIClk(0, 34), kernel_pll(54000000, 5, 34));
  EXPECT_EQ(VyrCore_GetPClk(0, 1, 0), kernel_pll(54000000, 1, 0));
  EXPECT_EQ(VyrCore_GetPClk(0, 1, 27000000), kernel_pll(27000000, 1, 0));
  EXPECT_NE(VyrCore_GetXClk(), 0u);
  // The queries take the board's reference, as the kernel's clock reads do.
  EXPECT_EQ(VyrCore_GetXClk(), lld_GetXClock(&vyr_dev.info));
}

TEST_F(CoreClock, FailedPllQueriesPrintAndAnswerNoFrequency) {
  start();
  struct Case {
    uint32_t (*query)();
    const char* line;
  } cases[] = {
      {[] { return VyrCore_GetPClk(0, 2, 0); }, "VyrCore_GetPClk(): could not get PLL2 rc = 0x00000001\n"},
      // The PLL service's codes: 3 for an unknown PLL or a tap of another.
      {[] { return VyrCore_GetPllFreq(0, 9); }, "VyrCore_GetPClk(): could not get PLL9 rc = 0x00000003\n"},
      {[] { return VyrCore_GetPllFreq(0, 5); }, "VyrCore_GetPClk(): could not get PLL5 rc = 0x00000003\n"},
      {[] { return VyrCore_GetPCUCIClk(0, 60); }, "VyrCore_GetPCUCIClk(): could not get PCUPLL rc = 0x00000003\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.query(), 0u) << c.line;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
  }
}

TEST_F(CoreClock, MemoryAndMipsClocksFollowTheProgrammedDividers) {
  start();
  tag_HKD_DEVICE_INFO* info = &vyr_dev.info;
  const uint32_t mclk = VyrCore_GetMClk();
  EXPECT_EQ(mclk, lld_GetMClock(info));
  EXPECT_EQ(VyrCore_GetMipsClk(), lld_GetMipsPllFreq(info));
  uint32_t mux7 = 0;
  ASSERT_EQ(VyrCore_PllGetClockMux(0, 7, &mux7), 0) << "the service's 1 reads as 0";
  ASSERT_EQ(mux7, 1u);
  // Base divider 4 in place of 1: a quarter of the clock.
  ASSERT_EQ(VyrCore_PllSetClockMux(0, 7, 3), 0);
  EXPECT_EQ(VyrCore_GetMClk(), (mclk + 2) / 4);
  EXPECT_EQ(VyrCore_GetMClk(), lld_GetMClock(info));
  ASSERT_EQ(VyrCore_PllSetClockMux(0, 7, 6), 0);
  EXPECT_EQ(VyrCore_GetMClk(), 0xFFFFFFFFu) << "no memory clock";
  ASSERT_EQ(VyrCore_PllSetClockMux(0, 7, mux7), 0);
  // The MIPS clock divided by post divider 28.
  uint32_t post = 0;
  ASSERT_EQ(VyrCore_PllGetPostDivider(0, 28, &post), 0);
  ASSERT_NE(post, 0u);
  const uint32_t mips = VyrCore_GetMipsClk();
  ASSERT_EQ(VyrCore_PllSetPostDivider(0, 28, post * 2), 0);
  EXPECT_EQ(VyrCore_GetMipsClk(), lld_GetMipsPllFreq(info));
  EXPECT_NEAR(static_cast<double>(VyrCore_GetMipsClk()), mips / 2.0, 1.0);
  // The XCLK as the core reads it.
  ASSERT_EQ(VyrCore_PllSetClockMux(0, 7, 5), 0);
  EXPECT_EQ(VyrCore_GetMClk(), lld_GetXClock(info));
}

TEST_F(CoreClock, PllRequestsPassTheServicesResult) {
  start();
  uint32_t v = 7;
  EXPECT_EQ(VyrCore_PllSetClockGate(0, 6, 0), 0);
  EXPECT_EQ(VyrCore_PllGetClockGate(0, 6, &v), 0);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(VyrCore_PllSetClockGate(0, 6, 1), 0);
  EXPECT_EQ(VyrCore_PllGetClockGate(0, 6, &v), 0);
  EXPECT_EQ(v, 1u);
  EXPECT_EQ(VyrCore_PllSetClockGate(0, 91, 1), HFW_PLL_BAD_ARG) << "other results pass unchanged";
  // A get-PLL request copies the blocks back.
  uint8_t desc[212] = {};
  HFW_PLL_REQUEST req = {};
  HFW_PLL_STATUS st = {};
  req.dwRefFrequency = 54000000;
  req.ePll = 8;
  req.dwTap = 37;
  EXPECT_EQ(VyrCore_PllGet(0, desc, &req, &st), 0);
  EXPECT_EQ(st.ePll, 8u);
  EXPECT_EQ(st.dwTunedFrequency, VyrCore_GetXClk());
  EXPECT_EQ(reinterpret_cast<HFW_PLL_INFO*>(desc)->ePll, 8u) << "the description came back";
  req.ePll = 0;
  EXPECT_EQ(VyrCore_PllGet(0, desc, &req, &st), HFW_PLL_BAD_ARG);
}

TEST_F(CoreClock, ClockSettingIsNotAvailable) {
  struct Case {
    int (*set)(uint32_t);
    const char* name;
  } cases[] = {{VyrCore_SetMClk, "VyrCore_SetMClk"},
               {VyrCore_SetMIPSClk, "VyrCore_SetMIPSClk"},
               {VyrCore_SetXClk, "VyrCore_SetXClk"}};
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(c.set(100000000), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("Error: ") + c.name +
                  "() is not implemented\n"
                  "Error: Should be implemented with using PLL firmware library\n");
  }
  EXPECT_EQ(VyrCore_InitTimerClock(), 1);
}

}  // namespace
