#include "hwaccess/hkd/frame/hkd_frame.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "hwaccess/hkd/frame/hkd_irq.h"
#include "hwaccess/hkd/testing/hkd_testing.h"
#include "hwaccess/lld/lld_regs.h"
#include "platform/chip/chip.h"
#include "platform/clock/clock.h"
#include "platform/testing/wait.h"

using hkdtest::frame_word;
using hkdtest::rec;

namespace {

constexpr uint64_t kMs = 1000000;

// The timer status row of the interrupt core, and whether timer n's
// interrupt is switched on in the chip (control B bit n + 20).
HkdIsrListEntry* timer_row() { return get_isr_list_entry(TIMER_INTRR_STATS_REG, 0, g_hkd_isr_lists); }
bool timer_irq_on(tag_HKD_DEVICE_INFO* info, int n) {
  return (lld_rd32(info->regbase, HKD_TIMER_CTRL_B) >> (20 + n)) & 1u;
}

// ---- Lists ------------------------------------------------------------------

struct Item {
  HKI_LIST_ELEMENT link;
  int id;
};

TEST(Lists, AddRemoveAndWalk) {
  Item a{{}, 1}, b{{}, 2}, c{{}, 3};
  HKI_LIST l;
  HKI_CreateList(&l);
  EXPECT_EQ(HKI_RemoveFromHead(&l), nullptr);
  HKI_PushBacktoHead(&l, &a.link);  // the only element is head and tail
  EXPECT_EQ(HKI_GetTail(&l), &a.link);
  HKI_AddToTail(&l, &b.link);
  EXPECT_EQ(HKI_Remove(&l, &c.link), 0);  // absent: nothing changes
  EXPECT_EQ(HKI_GetHead(&l), &a.link);
  EXPECT_EQ(HKI_GetTail(&l), &b.link);
  EXPECT_EQ(HKI_Remove(&l, &b.link), 1);  // the tail of two: the head is the tail
  EXPECT_EQ(HKI_GetTail(&l), &a.link);
  EXPECT_EQ(HKI_ReWalk(&l), &a.link);
  EXPECT_EQ(HKI_NextWalk(&l), &a.link);  // circular step on one element
  EXPECT_EQ(HKI_Walk(&l), nullptr);      // one element: the walk ends
  EXPECT_EQ(HKI_Walk(&l), nullptr);
  HKI_AddToTail(&l, &b.link);
  HKI_AddToTail(&l, &c.link);
  HKI_ReWalk(&l);
  EXPECT_EQ(HKI_Walk(&l), &b.link);
  EXPECT_EQ(HKI_NextWalk(&l), &c.link);
  EXPECT_EQ(HKI_Remove(&l, &b.link), 1);  // a middle element
  EXPECT_EQ(HKI_RemoveFromHead(&l), &a.link);
  EXPECT_EQ(HKI_RemoveFromHead(&l), &c.link);
  EXPECT_EQ(HKI_GetTail(&l), nullptr);
}

// ---- Device start and scheduler --------------------------------------------------

TEST(DeviceStart, ProgramsTimersAndPublishesTheStateBlock) {
  hkdtest::Fixture f;
  tag_HKD_DEVICE_INFO* info = f.info();
  EXPECT_EQ(info->dev_state, &g_hkd_device_state);
  EXPECT_EQ(g_hkd_device_state.frame[HKD_FW_PRINT_MASK], 0xFD36A6BBu);  // classes, minimum level 15
  EXPECT_EQ(lld_rd32(info->regbase, HKD_TIMER_LOAD(5)), 216000u);       // 54 MHz / 2000 * 8
  EXPECT_EQ(lld_rd32(info->regbase, HKD_TIMER_LOAD(2)), 270000000u);
  uint32_t b = lld_rd32(info->regbase, HKD_TIMER_CTRL_B);
  EXPECT_EQ(b & 0x1C0u, 0x1C0u);  // timers 2, 3, 4 run (bits 6, 7, 8)
  EXPECT_TRUE(b & (1u << 9));     // and the tick
  EXPECT_TRUE(b & (1u << 30));    // timer 4 chained to timer 3
  EXPECT_EQ(rec().dlm_init_calls, 1);

  // A second start while the time stamp counter runs leaves it alone.
  chip::reg_poke(HKD_TIMER_LOAD(3), 0x1234);
  uint64_t before = hkd_timestamp64_of(info);
  EXPECT_EQ(hkd_init_device(info), 1);
  EXPECT_EQ(chip::reg_peek(HKD_TIMER_LOAD(3)), 0x1234u);
  EXPECT_GE(hkd_timestamp64_of(info), before);
  EXPECT_EQ(hkd_deinit_device(), 1);
  EXPECT_EQ(hkd_get_dbg_pdevice(), nullptr);
  EXPECT_EQ(hkd_init_device(nullptr), 0);
}

TEST(DeviceStart, AFailingComponentStopsTheStart) {
  hkdtest::Fixture f;
  rec().pvr_init_result = 3;  // row 5
  rec().fe_init_calls = rec().dlm_init_calls = 0;
  EXPECT_EQ(hkd_init_device(f.info()), 0);
  EXPECT_EQ(rec().fe_init_calls, 0);   // row 6 does not run
  EXPECT_EQ(rec().dlm_init_calls, 0);  // nor the display-list manager
  EXPECT_EQ(hk_status_read() & HK_ST_IE, HK_ST_IE);
}

TEST(Scheduler, ActivationSwitchesTheTickOnlyWhenNeeded) {
  hkdtest::Fixture f;
  tag_HKD_DEVICE_INFO* info = f.info();
  // After load reasons 1, 3, 4 are set: one more reason leaves the tick alone.
  EXPECT_EQ(hccp_activate(info, 0, HCCP_REASON_HEARTBEAT), 0u);
  EXPECT_EQ(timer_row()->total[5], 0u);
  EXPECT_FALSE(timer_irq_on(info, 5));
  EXPECT_EQ(hccp_activate(info, 3, 1), 11u);
  EXPECT_EQ(hccp_activate(info, 1, 1), 6u);
  EXPECT_EQ(hccp_deactivate(info, 2, 1), 6u);
  hccp_deactivate(info, 0, HCCP_REASON_FE_MONITOR);
  hccp_deactivate(info, 0, HCCP_REASON_HEARTBEAT);
  hccp_deactivate(info, 0, HCCP_REASON_TRACE_CHECK);
  hccp_activate(info, 0, HCCP_REASON_HDMI_TIMER);  // none set before: on
  EXPECT_EQ(timer_row()->total[5], 1u);
  EXPECT_TRUE(timer_irq_on(info, 5));
  EXPECT_TRUE(timer_row()->cpu_enabled & 0x20u);
  hccp_activate(info, 0, HCCP_REASON_FE_MONITOR);  // one more reason: no second enable
  EXPECT_EQ(timer_row()->total[5], 1u);
  hccp_deactivate(info, 0, HCCP_REASON_FE_MONITOR);
  EXPECT_TRUE(timer_irq_on(info, 5));
  hccp_deactivate(info, 0, HCCP_REASON_HDMI_TIMER);  // the last one switches it off
  EXPECT_EQ(timer_row()->total[5], 0u);
  EXPECT_FALSE(timer_irq_on(info, 5));
  hccp_reset_flags();
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HDMI_TIMER), 0u);
  hccp_activate(info, 0, HCCP_REASON_TRACE_CHECK);  // the first-run flag forces it on
  EXPECT_EQ(timer_row()->total[5], 1u);
  EXPECT_TRUE(timer_irq_on(info, 5));
  hccp_activate(info, 0, 9);  // out of range: reasons 1, 3, 4
  for (uint32_t r : {1u, 3u, 4u}) EXPECT_EQ(hccp_reason_flag(r), 1u);
}

TEST(Scheduler, TheIdleTaskRunsOnEvery8msTick) {
  hkdtest::Fixture f;
  tag_HKD_DEVICE_INFO* info = f.info();
  hccp_reset_flags();
  ASSERT_EQ(hccp_activate(info, 0, HCCP_REASON_TRACE_CHECK), 0u);
  uint32_t runs = g_hkd_device_state.tasks[0].run_count;
  pc::advance(800 * kMs);
  EXPECT_EQ(g_hkd_device_state.tasks[0].run_count - runs, 100u);
  EXPECT_EQ(g_hkd_device_state.current_task, 1u);  // only slot 0 active: next scan starts at 1
  hccp_deactivate(info, 0, 0);                     // reason 0: the tick stops
  runs = g_hkd_device_state.tasks[0].run_count;
  pc::advance(80 * kMs);
  EXPECT_EQ(g_hkd_device_state.tasks[0].run_count, runs);
}

TEST(Scheduler, TheTickRunsInRealTimeToo) {
  rec() = hkdtest::Record();
  vyrtest::TestMachine m;  // real clock: the timer model's thread delivers the ticks
  ASSERT_EQ(m.load_result(), 0);
  {
    HkCpu cpu;
    hccp_reset_flags();
    hccp_activate(&vyr_dev.info, 0, HCCP_REASON_TRACE_CHECK);
  }
  EXPECT_TRUE(vyrtest::wait_until([] { return g_hkd_device_state.tasks[0].run_count >= 2; }, "two runs of the task",
                                  [] { return std::to_string(g_hkd_device_state.tasks[0].run_count) + " runs"; }));
  EXPECT_GE(g_hkd_device_state.tasks[0].run_count, 2u);
}

TEST(Scheduler, TheTraceCheckReportsAPartBlockAfterOneSecond) {
  hkdtest::Fixture f;
  tag_HKD_DEVICE_INFO* info = f.info();
  f.enable_trace(32768, 8192, false);
  hccp_reset_flags();
  hccp_activate(info, 0, HCCP_REASON_TRACE_CHECK);
  std::string text(20000, 'x');
  hkd_log_to_trace(info, text.data(), static_cast<uint32_t>(text.size()));
  auto reports = f.take_trace_reports();
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], std::make_pair(hkdtest::kTraceOffset, 8192u));
  EXPECT_EQ(reports[1], std::make_pair(hkdtest::kTraceOffset + 8192, 8192u));
  pc::advance(990 * kMs);
  EXPECT_TRUE(f.take_trace_reports().empty());
  pc::advance(20 * kMs);
  reports = f.take_trace_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], std::make_pair(hkdtest::kTraceOffset + 16384, 3616u));
}

// ---- Virtual timers ---------------------------------------------------------------

TEST(VTimers, ResetValuesAndPeriodLimits) {
  hkdtest::Fixture f;
  tag_HKD_DEVICE_INFO* info = f.info();
  EXPECT_EQ(HkiVTimer_GetFrequency(info, 0), 27000000u);
  EXPECT_EQ(HkiVTimer_GetPeriod(info, 1), 450450u);
  EXPECT_EQ(HkiVTimer_GetMinPeriod(info, 0), 257142u);
  EXPECT_EQ(g_hkd_device_state.vtimer[0].max_period, 1350000u);
  EXPECT_EQ(HkiVTimer_GetPhysicalTimer(info, 1), 2u);
  EXPECT_EQ(g_hkd_device_state.vtimer[1].load_register, 0x2948u);
  EXPECT_EQ(HkiVTimer_GetPeriod(info, 2), 7u);
  EXPECT_EQ(HkiVTimer_SetPeriodUs(info, 0, 16683), 0u);
  EXPECT_EQ(HkiVTimer_GetPeriod(info, 0), 450441u);
  struct Case {
    uint32_t ticks;
    uint32_t result;
  };
  for (Case c : {Case{257142, 0}, Case{1350000, 0}, Case{257141, 12}, Case{1350001, 12}}) {
    EXPECT_EQ(HkiVTimer_SetPeriod(info, 1, c.ticks), c.result) << c.ticks;
  }
  EXPECT_EQ(HkiVTimer_SetNextEvent(info, 1, 2700001), 12u);
}

int g_calls[4];
void cb_count(tag_HKD_DEVICE_INFO*, uint32_t key, uint32_t) { ++g_calls[key]; }
void cb_remove_self(tag_HKD_DEVICE_INFO* info, uint32_t key, uint32_t index) {
  ++g_calls[key];
  HkiVTimer_RemoveCallback(info, index, cb_remove_self, key);
}

TEST(VTimers, CallbacksRunAtTheirPeriod) {
  hkdtest::Fixture f;
  tag_HKD_DEVICE_INFO* info = f.info();
  std::fill(std::begin(g_calls), std::end(g_calls), 0);
  ASSERT_EQ(HkiVTimer_Start(info, 0), 0u);  // 450,450 ticks: 16.683 ms
  EXPECT_EQ(HkiVTimer_AddCallback(info, 0, cb_remove_self, 0), 0u);
  EXPECT_EQ(HkiVTimer_AddCallback(info, 0, cb_count, 1), 0u);
  EXPECT_EQ(HkiVTimer_AddCallback(info, 0, cb_count, 1), 0u);  // the same pair once
  EXPECT_EQ(HkiVTimer_AddCallback(info, 0, cb_count, 2), 0u);
  EXPECT_EQ(HkiVTimer_AddCallback(info, 0, cb_count, 3), 11u);  // a fourth
  EXPECT_EQ(HkiVTimer_AddCallback(info, 0, nullptr, 3), 11u);
  EXPECT_EQ(g_hkd_device_state.vtimer[0].running, 1u);
  EXPECT_EQ(g_hkd_device_state.vtimer[0].callback_count, 3u);
  pc::advance(17 * kMs);  // first expiry: the self-removing one, then key 2 (key 1 moved up, skipped)
  EXPECT_EQ(g_calls[0], 1);
  EXPECT_EQ(g_calls[1], 0);
  EXPECT_EQ(g_calls[2], 1);
  pc::advance(1000 * kMs);  // 60 more periods of 16.683 ms
  EXPECT_EQ(g_hkd_device_state.vtimer[0].interrupt_count, 60u);
  EXPECT_EQ(g_calls[1], 59);
  EXPECT_EQ(g_calls[2], 60);
  EXPECT_EQ(g_calls[0], 1);
  HkiVTimer_Stop(info, 0);
  pc::advance(100 * kMs);
  EXPECT_EQ(g_hkd_device_state.vtimer[0].interrupt_count, 60u);
}

// ---- Message dispatch ---------------------------------------------------------------

TEST(Messages, MalformedWordsAreRefused) {
  hkdtest::Fixture f;
  uint32_t p = 0;
  struct Case {
    uint32_t word;
    uint32_t* payload;
    uint32_t code;
  };
  for (Case c : {Case{28u << 21, nullptr, 7}, Case{0x80000000u | (9u << 21), &p, 4},
                 Case{0x80000001u | (9u << 21), nullptr, 6}}) {
    EXPECT_EQ(hkd_check_message_word(c.word, c.payload), c.code);
    EXPECT_EQ(hkd_put_lld_message(f.info(), c.word, c.payload), c.code);
    EXPECT_EQ(hkd_put_message(f.info(), c.word, c.payload), -1);
  }
  EXPECT_TRUE(rec().sent.empty());
  EXPECT_TRUE(rec().disp_calls.empty());
  // Frame commands that read a payload refuse a message without one.
  uint32_t config = g_hkd_device_state.frame[HKD_FW_CONFIG];
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_CONFIG_SET, 0)), -1);
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_SYNC_SETREGS, 2), {1, 2}), -1);
  EXPECT_EQ(g_hkd_device_state.frame[HKD_FW_CONFIG], config);
  EXPECT_EQ(f.put(frame_word(0x4500, 0)), -1);  // not a frame command
  EXPECT_EQ(f.put(1u << 21), -1);               // a component without parser
}

TEST(Messages, ComponentMessagesReachTheirParserWithInterruptsOff) {
  hkdtest::Fixture f;
  uint32_t word = 0x80000001u | (3u << 27) | (9u << 21) | (3u << 5);
  EXPECT_EQ(f.put(word, {0x77}), 0);
  ASSERT_EQ(rec().disp_calls.size(), 1u);
  EXPECT_EQ(rec().disp_calls[0].word, word);
  EXPECT_EQ(rec().disp_calls[0].payload0, 0x77u);
  EXPECT_TRUE(rec().disp_calls[0].ints_off);
  ASSERT_EQ(rec().sent.size(), 1u);  // the parser's reply, with its reply slot
  EXPECT_EQ(rec().sent[0].word, 0x81200021u | (3u << 27));
  EXPECT_TRUE(rec().sent_with_ints_off);
  rec().disp_status = 2;  // a status that counts
  EXPECT_EQ(f.put(word, {0x77}), -1);
}

// The overlay's enhancement requests answer a sender that waits (its reply
// slot set) with their command's status: on a chip without the enhancement
// blocks every command counts as 0, an unknown one (status 4) in a setter's
// five words (ASE) or one word (the DR proxy); one without a slot is left
// unanswered. Image correction's notifications answer without words. (The
// requests themselves: hkd/ovl/msg/ovl_msg_enh_test.cpp; image correction:
// hkd/ic/ic_msg_test.cpp.)
TEST(Messages, TheOverlayEnhancementRequestsAndImageCorrectionNoticesAnswerAWaitingSender) {
  hkdtest::Fixture f;
  struct Case {
    uint32_t word;
    bool answered;
    std::vector<uint32_t> reply;  // empty: the request's slot, component and command, no words
  };
  const Case cases[] = {
      {0x80000001u | (2u << 27) | (13u << 21) | (76u << 5), true, {4, 0, 0, 0, 0}},  // overlay ASE command
      {(4u << 27) | (13u << 21) | (62u << 5) | 3u, true, {4}},                       // overlay DR proxy
      {(1u << 27) | (10u << 21) | (1u << 17) | (9u << 5), true, {}},                 // image correction's IC1
      {(13u << 21) | (50u << 5) | 1u, false, {}},                                    // nobody waits
      {(10u << 21) | (2u << 17) | (7u << 5), false, {}},
  };
  for (const Case& c : cases) {
    rec().sent.clear();
    EXPECT_EQ(f.put(c.word, {0x55}), 0) << std::hex << c.word;
    if (!c.answered) {
      EXPECT_TRUE(rec().sent.empty()) << std::hex << c.word;
      continue;
    }
    ASSERT_EQ(rec().sent.size(), 1u) << std::hex << c.word;
    if (c.reply.empty()) {
      EXPECT_EQ(rec().sent[0].word, c.word & 0x7FFFFFE0u) << "the request's slot, component and command, no words";
    } else {
      EXPECT_EQ(rec().sent[0].word, (c.word & ~0x1Fu) | 0x80000000u | static_cast<uint32_t>(c.reply.size()));
      EXPECT_EQ(rec().sent[0].payload, c.reply) << std::hex << c.word;
    }
  }
  // Image correction has units 1 and 2 only: another number fails the message.
  rec().sent.clear();
  EXPECT_NE(f.put((1u << 27) | (10u << 21) | (9u << 5), {0x55}), 0);
  EXPECT_TRUE(rec().sent.empty());
}

TEST(Messages, ATrapDeliversTheTrapWordAndIsAcknowledged) {
  hkdtest::Fixture f;
  uint32_t nested = 0x80000002u | (21u << 21) | (7u << 5);
  uint32_t record[4] = {nested, 8, 0x11, 0x22};
  std::memcpy(f.fb() + 0x200000, record, sizeof record);
  uint32_t trap = frame_word(FRAMEHKD_TRAP, 1, 5);
  EXPECT_EQ(f.put(trap, {0x200000}), 0);  // the VDC status is ignored
  ASSERT_EQ(rec().vdc_calls.size(), 1u);
  EXPECT_EQ(rec().vdc_calls[0].word, trap);
  EXPECT_EQ(rec().vdc_calls[0].payload0, 0x200000u);
  ASSERT_EQ(rec().sent.size(), 1u);
  EXPECT_EQ(rec().sent[0].word, trap & ~0x80000000u);
  // A record outside video memory is refused.
  EXPECT_EQ(f.put(trap, {0xFFFFFFF0u}), -1);
  EXPECT_EQ(rec().vdc_calls.size(), 1u);
}

TEST(Messages, FrameCommands) {
  hkdtest::Fixture f;
  // Communication test: echo, and a read of video memory.
  uint32_t echo = frame_word(FRAMEHKD_COMM_TEST, 1, 2);
  EXPECT_EQ(f.put(echo, {0xAA55AA55}), 0);
  uint32_t words[3] = {1, 2, 3};
  std::memcpy(f.fb() + 0x300000, words, sizeof words);
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_COMM_TEST, 2, 4), {0x300000, 3}), 0);
  ASSERT_EQ(rec().sent.size(), 2u);
  EXPECT_EQ(rec().sent[0].word, echo);
  EXPECT_EQ(rec().sent[0].payload, std::vector<uint32_t>{0xAA55AA55});
  EXPECT_EQ(rec().sent[1].word, frame_word(FRAMEHKD_COMM_TEST, 3, 4));
  EXPECT_EQ(rec().sent[1].payload, (std::vector<uint32_t>{1, 2, 3}));
  rec().sent.clear();

  // Interrupt set: block 1 acts on block 0, and the caller sees 0.
  std::vector<uint32_t> irq = {0x44, 0x8, 1};
  EXPECT_EQ(hkd_put_message(f.info(), frame_word(FRAMEHKD_IRQ_SET, 3), irq.data()), 0);
  EXPECT_EQ(irq[2], 0u);
  HkdIsrListEntry* gen = get_isr_list_entry(0x44, 0, g_hkd_isr_lists);
  EXPECT_EQ(gen->total[3], 1u);  // counted on block 0's row
  EXPECT_TRUE(gen->cpu_enabled & 0x8u);
  EXPECT_TRUE(gen->host_notify & 0x8u) << "a firmware-owned bit a user asked for";

  // Static configuration.
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_CONFIG_SET, 1), {HKD_CFG_VBLANK_TICK}), 0);
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_CONFIG_SET, 3), {HKD_CFG_TRACE_BUFFER, 0x100000, 32768}), -1);
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_CONFIG_SET, 2), {0x01000000, 5}), -1);
  EXPECT_EQ(g_hkd_device_state.frame[HKD_FW_CONFIG], HKD_CFG_VBLANK_TICK);
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_CONFIG_SET, 4), {HKD_CFG_TRACE_BUFFER, 0x100000, 32768, 8192}), 0);
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_CONFIG_GET, 0, 1)), 0);
  ASSERT_EQ(rec().sent.size(), 1u);
  EXPECT_EQ(rec().sent[0].word, 0x800864C1u | (1u << 27));
  EXPECT_EQ(rec().sent[0].payload, std::vector<uint32_t>{HKD_CFG_VBLANK_TICK | HKD_CFG_TRACE_BUFFER});
  rec().sent.clear();

  // Debug level: classes and minimum level, and the trace-check job.
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_DEBUG_LEVEL, 1), {0x0000FFFF}), 0);
  EXPECT_EQ(g_hkd_device_state.frame[HKD_FW_PRINT_MASK], 0x0000A6BBu);
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_DEBUG_LEVEL, 1), {0}), 0);
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_TRACE_CHECK), 0u);

  // Toggles never set a bit outside the classes.
  f.put(frame_word(FRAMEHKD_STACK_MASK, 1), {3});
  f.put(frame_word(FRAMEHKD_STACK_MASK, 1), {2});  // bit 2 is not a class
  EXPECT_EQ(g_hkd_device_state.frame[HKD_FW_STACK_MASK], 0x8u);
  f.put(frame_word(FRAMEHKD_LATENCY_MASK, 1), {0});
  EXPECT_EQ(timer_row()->total[2], 1u);
  EXPECT_TRUE(timer_irq_on(f.info(), 2));
  f.put(frame_word(FRAMEHKD_LATENCY_MASK, 1), {0});
  EXPECT_EQ(timer_row()->total[2], 0u);
  EXPECT_FALSE(timer_irq_on(f.info(), 2));

  // Vertical-blank tick.
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_VBLANK_TICK, 0, 3)), 0);
  EXPECT_EQ(g_hkd_device_state.frame[HKD_FW_TICK_PERIOD], 0u);
  uint32_t tick = (3u << 27) | (FRAMEHKD_VBLANK_TICK << 5) | 1;  // length 1 and no payload flag
  EXPECT_EQ(f.put(tick), 0);
  EXPECT_EQ(g_hkd_device_state.frame[HKD_FW_TICK_PERIOD], 10u);
  EXPECT_EQ(g_hkd_device_state.frame[HKD_FW_TICK_COUNTDOWN], 10u);
  EXPECT_EQ(g_hkd_device_state.frame[HKD_FW_TICK_MESSAGE], FRAMEHKD_VBLANK_TICK << 5);

  // Timer registers, statistics, the mutex collector.
  rec().sent.clear();
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_GET_TIMER_REGS, 0, 6)), 0);
  g_hkd_device_state.perf[2][0] = 42;
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_GET_STATS, 1), {2}), 0);
  EXPECT_EQ(f.put(frame_word(FRAMEHKD_GET_STATS, 1), {5}), -1);
  EXPECT_EQ(f.put(frame_word(0x4410, 1, 2), {9}), 0);
  ASSERT_EQ(rec().sent.size(), 3u);
  EXPECT_EQ(rec().sent[0].word, 0x80086662u | (6u << 27));
  EXPECT_EQ(rec().sent[0].payload, (std::vector<uint32_t>{0x296C, 0x2970}));
  EXPECT_EQ(rec().sent[1].word, 0x80086689u);
  EXPECT_EQ(rec().sent[1].payload[0], 42u);
  EXPECT_EQ(rec().sent[2].word, frame_word(0x4410, 1, 2));

  // Heartbeat switch: reason 3.
  f.put(frame_word(FRAMEHKD_HEARTBEAT_OFF, 0));
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HEARTBEAT), 0u);
  f.put(frame_word(FRAMEHKD_HEARTBEAT_ON, 0));
  EXPECT_EQ(hccp_reason_flag(HCCP_REASON_HEARTBEAT), 1u);

  // Global init: payload word 0 selects; anything else is refused.
  EXPECT_EQ(f.put(frame_word(HKD_GLOBAL_INIT, 1), {2}), 0);
  EXPECT_EQ(hkd_get_dbg_pdevice(), nullptr);
  EXPECT_EQ(f.put(frame_word(HKD_GLOBAL_INIT, 1), {1}), 0);
  EXPECT_EQ(hkd_get_dbg_pdevice(), f.info());
  EXPECT_EQ(f.put(frame_word(HKD_GLOBAL_INIT, 1), {7}), -1);
}

}  // namespace
