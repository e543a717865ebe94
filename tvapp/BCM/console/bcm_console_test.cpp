// The board debug console: its level words, its prefix matching, the
// words cut at 15 characters, and a few commands' effects on the chip
// model, the board events and the kernel log level.
#include "tvapp/BCM/console/bcm_console.h"

#include <atomic>
#include <string>
#include <thread>

#include "platform/board/board_testing.h"
#include "platform/chip/chip.h"
#include "platform/testing/standin.h"
#include "tvapp/BCM/testing/bcm_chip_testing.h"
#include "tvapp/BCM/base/bcm_kernlog.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_thread.h"

namespace {

// A test sets the CPU clock the profiler counts by: a slow one makes its
// counted wait short (0: the chip's).
std::atomic<uint32_t> g_mips_clock{0};

}  // namespace

VYR_STANDIN(uint32_t, VyrCore_GetMipsClk, ()) {
  const uint32_t hz = g_mips_clock.load();
  return hz ? hz : VYR_REAL(VyrCore_GetMipsClk)();
}

namespace {

class Console : public bcmtest::ChipBoard {};

TEST_F(Console, LevelWordsSetAndClearTheDebugWord) {
  struct Step {
    const char* text;
    int result;
    uint32_t word;
  } steps[] = {
      {"dbg none", 0, 0x00000000},  {"dbg warn", 0, 0x00000002}, {"dbg fe_cb", 0, 0x00000022},
      {"dbg fe", 0, 0x00000032},    {"dbg api", 0, 0x000000B2},  {"dbg app", 0, 0x000010B2},
      {"dbg all", 0, 0xFFFFFFFF},   {"dbg none", 0, 0x00000000}, {"dbg warning", 0, 0x00000002},
      {"dbg bogus", 1, 0x00000002},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(dbg_UserEvent(s.text), s.result) << s.text;
    EXPECT_EQ(g_bcmDbg, s.word) << s.text;
  }
  EXPECT_TRUE(tap_->has("@$ BCM:unknown level: bogus $@\n"));
  g_bcmDbg = BCM_DBG_WARN | BCM_DBG_INFO;
  EXPECT_EQ(dbg_UserEvent("dbg trace"), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:g_bcmDbg = 0x00000006 -> 0x0000000E $@\n"));
}

TEST_F(Console, LongWordsAreCutAtFifteenCharacters) {
  g_bcmDbg = BCM_DBG_WARN;
  const std::string forty(40, 'z');
  EXPECT_EQ(dbg_UserEvent(("dbg " + forty).c_str()), 1);
  EXPECT_TRUE(tap_->has("@$ BCM:unknown level: " + std::string(15, 'z') + " $@\n"));
  EXPECT_EQ(dbg_UserEvent(("dbg info" + forty).c_str()), 0) << "cut, it still begins with the level word";
  EXPECT_EQ(g_bcmDbg, BCM_DBG_WARN | BCM_DBG_INFO);
  g_bcmDbg |= BCM_DBG_ALWAYS;
  EXPECT_EQ(dbg_UserEvent(("sethdmi " + forty).c_str()), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:HDMI port switching: " + std::string(15, 'z') + " - newPort(1) $@\n"));
}

TEST_F(Console, CommandsMatchAsPrefixesInTheirOrder) {
  struct Case {
    const char* text;
    int result;
  } cases[] = {{"lcd", 1},          {"lcd power", 1}, {"blue", 0},     {"bl 3 4", 0},     {"debugging", 0},
               {"nothing here", 1}, {"", 1},          {"DBG none", 1}, {"kdbglevel 7", 0}};
  for (const Case& c : cases) EXPECT_EQ(dbg_UserEvent(c.text), c.result) << '"' << c.text << '"';
  EXPECT_EQ(dbg_UserEvent(nullptr), 1);
}

TEST_F(Console, LcdPowerSwitchesThePanelLine) {
  EXPECT_EQ(dbg_UserEvent("lcd power on"), 0);
  EXPECT_TRUE(bcmtest::gpio14_driven(0x04));
  EXPECT_TRUE(bcmtest::gpio14_high(0x04));
  EXPECT_EQ(dbg_UserEvent("lcd power off"), 0);
  EXPECT_FALSE(bcmtest::gpio14_high(0x04));
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_enable_lcdpower: OFF $@\n"));
}

TEST_F(Console, SetposWantsFourNumbersAndSethdmiMapsItsWord) {
  EXPECT_EQ(dbg_UserEvent("setpos 10 20 300"), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:Need 4 parameters!\nUsage:setpos left top width height $@\n"));
  EXPECT_FALSE(tap_->has("VC Video Rec"));
  struct Case {
    const char* text;
    const char* line;
  } cases[] = {{"sethdmi auto", "@$ BCM:HDMI port switching: auto - newPort(1) $@\n"},
               {"sethdmi 0", "@$ BCM:HDMI port switching: 0 - newPort(2) $@\n"},
               {"sethdmi 1", "@$ BCM:HDMI port switching: 1 - newPort(3) $@\n"},
               {"sethdmi 7", "@$ BCM:HDMI port switching: 7 - newPort(1) $@\n"}};
  for (const Case& c : cases) {
    EXPECT_EQ(dbg_UserEvent(c.text), 0);
    EXPECT_TRUE(tap_->has(c.line)) << c.text;
  }
}

TEST_F(Console, RegistersTestEventsAndTheKernelLevel) {
  EXPECT_EQ(dbg_UserEvent("regw 1700 12345678"), 0);
  EXPECT_EQ(chip::reg_peek(0x1700), 0x12345678u);
  EXPECT_EQ(dbg_UserEvent("reg16w 1700 abcd"), 0);
  EXPECT_EQ(chip::reg_peek(0x1700) & 0xFFFF, 0xABCDu);
  EXPECT_EQ(dbg_UserEvent("regr 1700"), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:M430:read:register[0x00001700] = 0x1234ABCD $@\n"));

  for (const char* text : {"wakeup", "lock", "signal"}) EXPECT_EQ(dbg_UserEvent(text), 0);
  EXPECT_EQ(rec_.count(BCM_EVENT_WAKEUP_TIMER), 1u);
  EXPECT_EQ(rec_.count(BCM_EVENT_LOCK), 1u);
  EXPECT_EQ(rec_.count(BCM_EVENT_SIGNAL), 1u);
  EXPECT_TRUE(tap_->has("@$ BCM:UserEvent: lock $@\n"));

  int32_t before = 0, after = 0;
  ASSERT_EQ(bcm_GetKernLogLevel(&before), 0);
  EXPECT_EQ(dbg_UserEvent("kdbglevel 7"), 0);
  ASSERT_EQ(bcm_GetKernLogLevel(&after), 0);
  EXPECT_EQ(after, before) << "7 is no level";
  EXPECT_EQ(dbg_UserEvent("kdbglevel 2"), 0);
  ASSERT_EQ(bcm_GetKernLogLevel(&after), 0);
  EXPECT_EQ(after, 2);
  EXPECT_TRUE(tap_->has("@$ BCM:set kernel debug level to [2]  $@\n"));
  bcm_SetKernLogLevel(before);

  EXPECT_EQ(dbg_UserEvent("showmips 0"), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:Mips profiling thread is not running $@\n"));
  EXPECT_EQ(dbg_UserEvent("mipsprof 0"), 0);
  EXPECT_TRUE(tap_->has("@$ BCM:Mips profiling thread is already stop $@\n"));
}

// The profiler sets up the performance counters' control register 0x3810:
// bit 16 cleared, bits 21 and 20 set, its other bits kept.
TEST_F(Console, TheProfilerSetsUpThePerformanceCounters) {
  VyrCore_HostSetSleeper([](uint32_t) {});  // the chip library's pauses pass at once
  chip::reg_poke(0x3810, 0x8001000Fu);
  bcm_mips_ShowPerformance(0, 1, 0);
  EXPECT_EQ(chip::reg_peek(0x3810), 0x8030000Fu);
  EXPECT_TRUE(tap_->has("@$ BCM:Show MIPS Done! $@\n"));
  while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
}

// Requests of this process that wait for their replies.
int pending_requests(HwlProcessContext* ctx) {
  VyrCore_SemLock(ctx->msg_sem, -1);
  int n = 0;
  for (const HwlPendingRequest* p = ctx->pending; p; p = p->next) ++n;
  VyrCore_SemUnlock(ctx->msg_sem);
  return n;
}

// "mipsprof 0" while the profiling thread waits for the firmware's answer
// (the process's reply thread held, so that the request stays out): the
// stop ends once the answer came, and leaves no request behind and no
// reply slot taken; twenty stops in a row (more than the 15 slots of a
// component), then the frame's requests still work.
TEST_F(Console, StoppingTheProfilerInAFirmwareRequestLeavesNothingBehind) {
  g_mips_clock = 2000;  // a counted wait of 3000 steps
  // The chip library's pauses pass at once; the manual clock stands still,
  // so that no request times out.
  VyrCore_HostSetSleeper([](uint32_t) {});
  HwlProcessContext* ctx = nullptr;
  ASSERT_EQ(Hwl_Open(0, &ctx), 0);
  ASSERT_TRUE(ctx && ctx->reply_thread);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(VyrCore_TaskSuspend(ctx->reply_thread), 0);
    EXPECT_EQ(dbg_UserEvent("mipsprof 1"), 0);
    ASSERT_TRUE(boardtest::eventually([&] { return pending_requests(ctx) == 1; }, 60000));
    std::thread stopper([] { EXPECT_EQ(dbg_UserEvent("mipsprof 0"), 0); });
    ASSERT_EQ(VyrCore_TaskResume(ctx->reply_thread), 0);
    stopper.join();
    EXPECT_EQ(pending_requests(ctx), 0);
    EXPECT_EQ(ctx->frame->reply_slots[0], 0u) << "the request's slot is free";
    EXPECT_EQ(dbg_UserEvent("mipsprof 0"), 0);
    EXPECT_TRUE(tap_->has("@$ BCM:Mips profiling thread is already stop $@\n"));
  }
  EXPECT_FALSE(tap_->has("Failed to stop Mips profiling thread"));
  EXPECT_EQ(Hwl_HKDCommTest(ctx), 0);
  g_mips_clock = 0;
  while (HwlProcessContextTable[0]) HwlClose(HwlProcessContextTable[0]);
}

}  // namespace
