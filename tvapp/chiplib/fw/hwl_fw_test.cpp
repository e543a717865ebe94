// The chip library's frame on the host board: chip open and close, firmware
// messaging with its reply slots, unsolicited messages, firmware traces and
// framework notifications, against the in-process kernel firmware.
//
// The image-correction component's firmware parser (component 10) is
// replaced by a stand-in (link-time wrapping) that records what reaches it
// and answers commands 0x100 at once; other commands get no reply.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/lld/lld_device.h"
#include "hwaccess/lld/door/lld_msg.h"
#include "hwaccess/lld/mem/lld_vidmem.h"
#include "hwaccess/uapi/hwaccess_ioctl.h"
#include "hwaccess/testing/test_machine.h"
#include "platform/clock/clock.h"
#include "platform/devnode/devnode.h"
#include "platform/kernel/hostkernel.h"
#include "platform/testing/standin.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/fw/fw_collect.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/fw_notify.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/os/os_thread.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"

namespace {

constexpr uint32_t kAnswered = 0x100;    // the stand-in replies at once
constexpr uint32_t kUnanswered = 0x200;  // no reply comes

struct ParserLog {
  std::mutex lock;
  std::vector<uint32_t> words;
  std::vector<uint8_t> trapped;  // payload bytes of the last trap record
  uint32_t trapped_word = 0, trapped_length = 0;
  uint32_t trap_block = 0;  // bytes of the video-memory block of the last trap
};
ParserLog& plog() {
  static ParserLog l;
  return l;
}

uint32_t ic_word(uint32_t command, uint32_t length = 0) { return HkdMessageWord(length != 0, HWL_IC, command, length); }

}  // namespace

VYR_STANDIN(uint32_t, HkiIcParseMsg, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  std::lock_guard<std::mutex> g(plog().lock);
  plog().words.push_back(word);
  if (HkdMsgComponent(word) == 0 && HkdMsgCommand(word) == FRAMEHKD_TRAP && payload) {
    const uint8_t* rec = const_cast<const uint8_t*>(info->fb_base) + payload[0];
    std::memcpy(&plog().trapped_word, rec, 4);
    std::memcpy(&plog().trapped_length, rec + 4, 4);
    plog().trapped.assign(rec + 8, rec + 8 + plog().trapped_length);
    // The video-memory block that carries the record, from its offset to its end.
    const VIDMEM_POOL* pool = lld_vidmem_pool();
    plog().trap_block = 0;
    for (int32_t i = pool->head; i >= 0; i = pool->mcbs[i].next) {
      const VIDMEM_MCB& b = pool->mcbs[i];
      if ((b.flags & VIDMEM_ALLOCATED) && b.alloc_offset == payload[0])
        plog().trap_block = b.start + b.size - b.alloc_offset;
    }
    return 0;
  }
  if (HkdMsgCommand(word) == kAnswered) {
    // Echoes the first payload word (or the slot) in a one-word reply.
    uint32_t value = payload && (word & kHkdPayloadFlag) ? payload[0] : HkdMsgSlot(word);
    hkd_put_lld_message(info, ic_word(kAnswered + 1, 1) | (word & kHkdSlotMask), &value);
  }
  return 0;
}

namespace {

// A message from a kernel component, as the firmware sends it.
void kernel_push(uint32_t word, std::vector<uint32_t> payload = {}) {
  HkCpu cpu;
  lld_msg_push_from_hkd(&vyr_dev.info, word, payload.empty() ? nullptr : payload.data());
}

using vyrtest::eventually;

class HwlFrame : public chiptest::ChipBoard {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(power_on(manual_clock()));
    {
      std::lock_guard<std::mutex> g(plog().lock);
      plog().words.clear();
      plog().trapped.clear();
    }
  }
  void TearDown() override { end_board(); }
  HwlProcessContext* open() {
    HwlProcessContext* ctx = nullptr;
    EXPECT_EQ(Hwl_Open(0, &ctx), 0) << console_.text();
    return ctx;
  }
  ostest::ConsoleCapture console_;
};

// ---- Open and close -------------------------------------------------------------------------

TEST_F(HwlFrame, OpenPassesTheEchoAndTheCommunicationTest) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  EXPECT_EQ(ctx->magic, kHwlContextMagic);
  HWLFramex* f = ctx->frame;
  ASSERT_TRUE(f);
  EXPECT_EQ(f->channel, 33u) << "the device id reads as all ones before the core starts";
  EXPECT_EQ(f->process_mask, 1u);
  EXPECT_EQ(f->user_count, 1u);
  EXPECT_EQ(ctx->process_index, 0u);
  EXPECT_EQ(f->print_level[27], 6);
  EXPECT_EQ(ctx->records[99][90], 0xFFFFFFFFu);
  EXPECT_TRUE(ctx->chip_info.firmware);
  EXPECT_TRUE(console_.contains("FwHkdInit() success"));
  EXPECT_EQ(Hwl_HKDCommTest(ctx), 0);
  // The first opener asked for the time-stamping registers and lent the
  // auto-event buffers.
  EXPECT_EQ(f->timer_low_reg, 0x296Cu);
  EXPECT_EQ(f->timer_high_reg, 0x2970u);
  EXPECT_NE(FwHkdReadTimestamp(ctx), 0u);
  uint32_t offset = 0, size = 0;
  EXPECT_EQ(FwHkd_GetAutoEventBuffer(ctx, &offset, &size), 0);
  EXPECT_NE(offset, 0u);
  EXPECT_EQ(size, 0x8000u);
  EXPECT_EQ(FwHkd_GetAutoEventBuffer(ctx, &offset, nullptr), 1);
  EXPECT_EQ(f->reply_slots[0], 0u) << "every slot is free again";
}

TEST_F(HwlFrame, CloseReleasesEverythingAndASecondOpenWorks) {
  HwlProcessContext* a = open();
  HwlProcessContext* b = open();
  ASSERT_EQ(a, b);
  EXPECT_EQ(a->open_count, 2u);
  EXPECT_EQ(HwlClose(a), 0);
  EXPECT_EQ(HwlProcessContextTable[0], a) << "one close of two leaves the services running";
  EXPECT_EQ(Hwl_HKDCommTest(a), 0);
  // The last close ends the core, which closes the device: no request
  // comes after that (it would open the device again).
  static std::atomic<int> after_end{0};
  after_end = 0;
  Os_HostSetIoctlObserver([](uint32_t, const void*) {
    if (!VyrCore_IsInitialized()) ++after_end;
  });
  EXPECT_EQ(HwlClose(a), 0);
  Os_HostSetIoctlObserver(nullptr);
  EXPECT_EQ(after_end, 0);
  EXPECT_EQ(HwlProcessContextTable[0], nullptr);
  EXPECT_EQ(VyrCore_IsInitialized(), 0);
  EXPECT_EQ(HwlClose(nullptr), 3);

  HwlProcessContext* c = open();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->frame->user_count, 1u);
  EXPECT_EQ(Hwl_HKDCommTest(c), 0);
  EXPECT_EQ(HwlClose(c), 0);
}

namespace {

// What the stop hooks saw when they ran: their argument, and whether the
// chip's firmware messaging still answered.
struct HookRun {
  uintptr_t arg;
  bool chip_answered;
};
std::vector<HookRun>& hook_runs() {
  static std::vector<HookRun> runs;
  return runs;
}
void recording_hook(void* arg) {
  HwlProcessContext* ctx = HwlProcessContextTable[0];
  hook_runs().push_back({reinterpret_cast<uintptr_t>(arg), ctx && Hwl_HKDCommTest(ctx) == 0});
}
void other_hook(void*) {}

}  // namespace

TEST_F(HwlFrame, TheLastCloseRunsTheStopHooksLeftNewestFirstWhileTheChipStillAnswers) {
  hook_runs().clear();
  HwlProcessContext* ctx = open();
  ASSERT_EQ(open(), ctx);
  auto arg = [](uintptr_t n) { return reinterpret_cast<void*>(n); };
  for (uintptr_t n = 1; n <= static_cast<uintptr_t>(kHwlStopHooks); ++n) {
    ASSERT_EQ(Hwl_AddStopHook(ctx, recording_hook, arg(n)), HWL_OK) << n;
  }
  EXPECT_EQ(Hwl_AddStopHook(ctx, recording_hook, arg(3)), HWL_OK) << "entered already: not a second time";
  EXPECT_EQ(Hwl_AddStopHook(ctx, other_hook, arg(3)), HWL_ERROR_OUT_OF_RESOURCE);
  EXPECT_EQ(Hwl_AddStopHook(ctx, nullptr, arg(1)), HWL_ERROR_NULL_POINTER);
  EXPECT_EQ(Hwl_AddStopHook(nullptr, recording_hook, arg(1)), HWL_ERROR_INVALID_HANDLE);
  // Taken out by the component's own stop: a middle one, and the newest.
  EXPECT_EQ(Hwl_RemoveStopHook(ctx, recording_hook, arg(5)), HWL_OK);
  EXPECT_EQ(Hwl_RemoveStopHook(ctx, recording_hook, arg(kHwlStopHooks)), HWL_OK);
  EXPECT_EQ(Hwl_RemoveStopHook(ctx, recording_hook, arg(5)), HWL_ERROR_BAD_PARAMETER);
  EXPECT_EQ(Hwl_RemoveStopHook(ctx, other_hook, arg(4)), HWL_ERROR_BAD_PARAMETER) << "another routine's pair";
  EXPECT_EQ(Hwl_AddStopHook(ctx, other_hook, arg(3)), HWL_OK) << "room again";
  EXPECT_EQ(Hwl_RemoveStopHook(ctx, other_hook, arg(3)), HWL_OK);

  ASSERT_EQ(HwlClose(ctx), 0);
  EXPECT_TRUE(hook_runs().empty()) << "a close that leaves the chip open runs none";
  ASSERT_EQ(HwlClose(ctx), 0);
  std::vector<uintptr_t> order;
  for (const HookRun& r : hook_runs()) {
    order.push_back(r.arg);
    EXPECT_TRUE(r.chip_answered) << "hook " << r.arg << " ran after the chip's messaging had gone";
  }
  std::vector<uintptr_t> expected;
  for (uintptr_t n = kHwlStopHooks - 1; n >= 1; --n) {
    if (n != 5) expected.push_back(n);
  }
  EXPECT_EQ(order, expected);
  EXPECT_EQ(HwlProcessContextTable[0], nullptr);
}

TEST_F(HwlFrame, DebugLevelsAreClampedAndModuleMaxSetsAll) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  EXPECT_EQ(Hwl_SetDebugLevel(ctx, HWL_DISP, 9, 0), 0);
  EXPECT_EQ(ctx->frame->print_level[HWL_DISP], 6);
  EXPECT_EQ(Hwl_SetDebugLevel(ctx, HWL_COMPONENT_MAX, 2, 0), 0);
  for (int32_t level : ctx->frame->print_level) EXPECT_EQ(level, 2);
  console_.clear();
  Hwl_DebugPrint(HWL_DISP, 3, "not shown %d\n", 1);
  Hwl_DebugPrint(HWL_DISP, 2, "shown %d\n", 2);
  EXPECT_FALSE(console_.contains("not shown"));
  EXPECT_TRUE(console_.contains("\33[02;35mhwl| \33[0mshown 2"));
  // The question asked before a line is formed answers as the print does.
  EXPECT_FALSE(Hwl_DebugPrintShows(HWL_DISP, 3));
  EXPECT_TRUE(Hwl_DebugPrintShows(HWL_DISP, 2));
  EXPECT_FALSE(Hwl_DebugPrintShows(HWL_COMPONENT_MAX, 0));
  EXPECT_EQ(Hwl_SetDebugLevel(nullptr, 0, 1, 0), 3);
  EXPECT_EQ(Hwl_GetVersion(), 0x36FF0003u);
  ASSERT_TRUE(Hwl_GetComponentInterface(HWL_DISP));
  EXPECT_EQ(Hwl_GetComponentInterface(HWL_DISP)->code, static_cast<uint32_t>(HWL_DISP));
  EXPECT_EQ(Hwl_GetComponentInterface(28), nullptr);
}

// ---- Messaging --------------------------------------------------------------------------------

TEST_F(HwlFrame, PostRefusesBadWords) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  uint32_t one = 1, reply = 0;
  EXPECT_EQ(FwHki_Post(nullptr, ic_word(1), nullptr, 3), 1);
  EXPECT_EQ(FwHki_Post(ctx, ic_word(1, 1), nullptr, 3), 1);
  EXPECT_EQ(FwHki_Post(ctx, kHkdPayloadFlag | ic_word(1), &one, 3), 32);
  uint32_t expected = kHkdPayloadFlag;  // payload expected, length 0
  EXPECT_EQ(FwHki_SendReceive(ctx, ic_word(kAnswered), nullptr, &expected, &reply, 100), 32);
  uint32_t plain = 0;
  EXPECT_EQ(FwHki_SendReceive(ctx, HkdMessageWord(false, 28, 1, 0), nullptr, &plain, nullptr, 100), 2);
  // A reply with a payload the caller did not ask for.
  EXPECT_EQ(FwHki_SendReceive(ctx, ic_word(kAnswered), nullptr, &plain, nullptr, 1000), 35);
}

TEST_F(HwlFrame, SendAndWaitFromManyThreadsGetsEachReplyToItsWaiter) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  constexpr int kThreads = 8, kRounds = 25;
  std::atomic<int> wrong{0}, failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kRounds; ++i) {
        uint32_t value = 0x1000u * static_cast<uint32_t>(t + 1) + static_cast<uint32_t>(i);
        uint32_t reply_word = ic_word(kAnswered + 1, 1);
        uint32_t reply = 0;
        int r = FwHki_SendReceive(ctx, ic_word(kAnswered, 1), &value, &reply_word, &reply, -1);
        if (r != 0) ++failed;
        if (reply != value || HkdMsgCommand(reply_word) != kAnswered + 1) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(ctx->frame->reply_slots[HWL_IC], 0u);
  EXPECT_EQ(ctx->pending, nullptr);
}

TEST_F(HwlFrame, AReplyThatNeverComesTimesOutAndItsLateReplyReachesNoOtherRequest) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  std::atomic<int> result{-1};
  std::thread waiter([&] {
    uint32_t reply_word = 0;
    result = FwHki_SendReceive(ctx, ic_word(kUnanswered), nullptr, &reply_word, nullptr, 25);
  });
  // 25 ms are two kernel ticks.
  for (int i = 0; i < 400 && result.load() == -1; ++i) {
    pc::advance(10'000'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  waiter.join();
  EXPECT_EQ(result.load(), 34);
  EXPECT_EQ(ctx->pending, nullptr);
  // Slot 1 waits for its late reply: the next request takes slot 2.
  EXPECT_EQ(ctx->frame->late_slots[HWL_IC], 1u);
  uint32_t reply_word = ic_word(kAnswered + 1, 1), reply = 0;
  ASSERT_EQ(FwHki_SendReceive(ctx, ic_word(kAnswered), nullptr, &reply_word, &reply, 1000), 0);
  EXPECT_EQ(reply, 2u) << "the stand-in answers the slot it saw";
  // The late reply arrives: dropped, and slot 1 is free again.
  kernel_push(ic_word(0x201) | 1u << 27);
  ASSERT_TRUE(eventually([&] { return ctx->frame->reply_slots[HWL_IC] == 0; }));
  EXPECT_EQ(ctx->frame->late_slots[HWL_IC], 0u);
  reply_word = ic_word(kAnswered + 1, 1);
  ASSERT_EQ(FwHki_SendReceive(ctx, ic_word(kAnswered), nullptr, &reply_word, &reply, 1000), 0);
  EXPECT_EQ(reply, 1u);
}

TEST_F(HwlFrame, SlotsOfAComponentRunOutAtFifteen) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  // Fourteen slots held by someone else, one by a waiter that gave up.
  ctx->frame->reply_slots[HWL_IC] = 0x7FFE;
  std::atomic<int> result{-1};
  std::thread waiter([&] {
    uint32_t w = 0;
    result = FwHki_SendReceive(ctx, ic_word(kUnanswered), nullptr, &w, nullptr, 10);
  });
  for (int i = 0; i < 400 && result.load() == -1; ++i) {
    pc::advance(10'000'000);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  waiter.join();
  ASSERT_EQ(result.load(), 34);
  // With every other slot taken, the slot kept for the late reply serves again.
  uint32_t reply_word = ic_word(kAnswered + 1, 1), reply = 0;
  EXPECT_EQ(FwHki_SendReceive(ctx, ic_word(kAnswered), nullptr, &reply_word, &reply, 1000), 0);
  EXPECT_EQ(reply, 1u);
  ctx->frame->reply_slots[HWL_IC] = 0x7FFF;
  EXPECT_EQ(FwHki_SendReceive(ctx, ic_word(kAnswered), nullptr, &reply_word, &reply, 1000), 9);
  ctx->frame->reply_slots[HWL_IC] = 0;
}

// Requests of this process that wait for their replies.
int pending_requests(HwlProcessContext* ctx) {
  VyrCore_SemLock(ctx->msg_sem, -1);
  int n = 0;
  for (const HwlPendingRequest* p = ctx->pending; p; p = p->next) ++n;
  VyrCore_SemUnlock(ctx->msg_sem);
  return n;
}

// A request with its reply word and buffer on the asking thread's stack.
void ask_unanswered(void* context) {
  uint32_t reply_word = ic_word(0x201, 1);
  uint32_t reply = 0;
  FwHki_SendReceive(static_cast<HwlProcessContext*>(context), ic_word(kUnanswered), nullptr, &reply_word, &reply, -1);
}

// A thread deleted while it waits for its reply takes its request back as
// it goes: nothing is left pending with pointers into its stack, and its
// slot is kept for the late reply as after a time-out, so that deletions
// never use up the component's slots.
TEST_F(HwlFrame, AThreadDeletedInItsRequestLeavesNothingPending) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  for (int round = 0; round < 20; ++round) {  // more than the component's 15 slots
    SCOPED_TRACE(round);
    VyrCore_TaskId asker = VyrCore_TaskCreate(ask_unanswered, ctx, VYRCORE_PRIO_CREATOR);
    ASSERT_NE(asker, nullptr);
    ASSERT_TRUE(eventually([&] { return pending_requests(ctx) == 1; }, 60000));
    ASSERT_EQ(VyrCore_TaskDelete(asker), 0);
    ASSERT_EQ(pending_requests(ctx), 0);
    EXPECT_NE(ctx->frame->late_slots[HWL_IC], 0u) << "its slot waits for the late reply";
  }
  uint32_t reply_word = ic_word(kAnswered + 1, 1), reply = 0;
  EXPECT_EQ(FwHki_SendReceive(ctx, ic_word(kAnswered), nullptr, &reply_word, &reply, 1000), 0);
  // The late replies reach nobody and free their slots.
  for (uint32_t slot = 1; slot <= kHwlReplySlots; ++slot) kernel_push(ic_word(0x201) | slot << 27);
  EXPECT_TRUE(eventually([&] { return ctx->frame->reply_slots[HWL_IC] == 0; }, 60000));
  EXPECT_EQ(ctx->frame->late_slots[HWL_IC], 0u);
}

TEST_F(HwlFrame, AReplyLongerThanTheWaiterExpectsFillsOnlyItsBuffer) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  // A one-word reply buffer with guard words behind it.
  uint32_t reply[32];
  for (uint32_t& w : reply) w = 0xC0FFEE00;
  uint32_t reply_word = ic_word(0x201, 1);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = FwHki_SendReceive(ctx, ic_word(kUnanswered), nullptr, &reply_word, reply, -1); });
  ASSERT_TRUE(eventually([&] { return pending_requests(ctx) == 1; }));
  // Any process may post this into every reply queue: 31 words for slot 1.
  std::vector<uint32_t> payload(31);
  for (uint32_t i = 0; i < 31; ++i) payload[i] = 0xA0000000u + i;
  kernel_push(ic_word(0x201, 31) | 1u << 27, payload);
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(reply_word, ic_word(0x201, 31) | 1u << 27) << "the received word";
  EXPECT_EQ(reply[0], 0xA0000000u);
  for (int i = 1; i < 32; ++i) ASSERT_EQ(reply[i], 0xC0FFEE00u) << "word " << i << " lies past the buffer";
  EXPECT_EQ(ctx->frame->oversized_replies, 1u);
  EXPECT_NE(console_.text().find("carries 124 payload bytes, 4 expected: 120 dropped"), std::string::npos);
}

TEST_F(HwlFrame, OnlyMinusOneWaitsForEverOtherNegativeTimeOutsPoll) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  for (int32_t t : {-2, -25, INT32_MIN}) {
    std::atomic<int> result{-1};
    std::thread waiter([&] {
      uint32_t w = 0;
      result = FwHki_SendReceive(ctx, ic_word(kUnanswered), nullptr, &w, nullptr, t);
    });
    // The manual clock stands still: only a wait that does not sleep ends.
    bool ended = eventually([&] { return result.load() != -1; });
    if (!ended) kernel_push(ic_word(0x201) | 1u << 27);  // let the test go on
    waiter.join();
    EXPECT_TRUE(ended) << "time-out " << t << " waited";
    EXPECT_EQ(result.load(), 34) << t;
    // The late reply of that request frees its slot again.
    kernel_push(ic_word(0x201) | 1u << 27);
    ASSERT_TRUE(eventually([&] { return ctx->frame->reply_slots[HWL_IC] == 0; }));
  }
}

TEST_F(HwlFrame, TheSeventeenthWaitingRequestOfAProcessIsRefusedWithoutPosting) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  // Sixteen waiters: eight of the image-correction component, eight of
  // another component (slots run out at fifteen per component).
  constexpr uint32_t kOther = 11;
  const auto log_size = [] {
    std::lock_guard<std::mutex> g(plog().lock);
    return plog().words.size();
  };
  const size_t before = log_size();
  std::vector<std::thread> waiters;
  std::atomic<int> done{0};
  for (int i = 0; i < 16; ++i) {
    uint32_t component = i < 8 ? HWL_IC : kOther;
    waiters.emplace_back([&, component] {
      uint32_t w = 0;
      if (FwHki_SendReceive(ctx, HkdMessageWord(false, component, kUnanswered, 0), nullptr, &w, nullptr, -1) == 0)
        ++done;
    });
  }
  // A waiter counts as pending before its post reaches the parser: wait
  // for both (the stand-in parser sees the image-correction component's).
  ASSERT_TRUE(eventually([&] { return pending_requests(ctx) == 16 && log_size() == before + 8; }));
  const size_t posted = log_size();
  uint32_t w = 0;
  EXPECT_EQ(FwHki_SendReceive(ctx, ic_word(kAnswered), nullptr, &w, nullptr, 1000), 9);
  {
    std::lock_guard<std::mutex> g(plog().lock);
    EXPECT_EQ(plog().words.size(), posted) << "nothing posted";
  }
  EXPECT_EQ(ctx->frame->reply_slots[HWL_IC], 0xFFu) << "its slot was given back";
  for (uint32_t slot = 1; slot <= 8; ++slot) {
    kernel_push(HkdMessageWord(false, HWL_IC, 0x201, 0) | slot << 27);
    kernel_push(HkdMessageWord(false, kOther, 0x201, 0) | slot << 27);
  }
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(done.load(), 16);
  EXPECT_EQ(ctx->pending, nullptr);
}

TEST_F(HwlFrame, AMalformedReplyIsCountedAndDroppedAndItsWaiterTimesOut) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  int fd = hd::open("/dev/hwaccess0", 2);
  ASSERT_GE(fd, 0);
  // {word (slot 1), byte count}: counts that disagree with the word's length.
  const uint32_t cases[][2] = {{ic_word(0x201, 2), 8}, {ic_word(0x201), 8}, {ic_word(0x201, 1), 4}};
  uint32_t malformed = ctx->frame->malformed_replies;
  for (const auto& c : cases) {
    std::atomic<int> result{-1};
    uint32_t reply[2] = {0, 0};
    uint32_t reply_word = ic_word(0x201, 2);
    std::thread waiter([&] { result = FwHki_SendReceive(ctx, ic_word(kUnanswered), nullptr, &reply_word, reply, 50); });
    ASSERT_TRUE(eventually([&] { return pending_requests(ctx) == 1; }));
    vyrhw_msg post = {};
    post.kind = VYRHW_POST_LOOPBACK;
    post.count = c[1];
    post.word = c[0] | 1u << 27;
    post.payload[0] = post.payload[1] = 0x77777777;
    ASSERT_EQ(vyrtest::kio(fd, VYRHWIOC_MSG_POST, &post), 0);
    ++malformed;
    ASSERT_TRUE(eventually([&] { return ctx->frame->malformed_replies == malformed; })) << std::hex << c[0];
    for (int i = 0; i < 400 && result.load() == -1; ++i) {
      pc::advance(10'000'000);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    waiter.join();
    EXPECT_EQ(result.load(), 34) << std::hex << c[0];
    EXPECT_EQ(reply[0], 0u) << "nothing copied";
    // The late reply that frees slot 1 again.
    kernel_push(ic_word(0x201) | 1u << 27);
    ASSERT_TRUE(eventually([&] { return ctx->frame->reply_slots[HWL_IC] == 0; }));
  }
  hd::close(fd);
}

TEST_F(HwlFrame, ALargePayloadArrivesWhole) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  std::vector<uint8_t> bytes(202);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
  const uint32_t word = ic_word(0x300, 31);
  EXPECT_EQ(FwHki_SendLargePayload(ctx, word, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
  std::lock_guard<std::mutex> g(plog().lock);
  EXPECT_EQ(plog().trapped_word, word);
  EXPECT_EQ(plog().trapped_length, bytes.size());
  EXPECT_EQ(plog().trapped, bytes);
  EXPECT_EQ(FwHki_SendLargePayload(nullptr, word, bytes.data(), 4), 1);
}

TEST_F(HwlFrame, ALargePayloadTravelsInABlockOfItsRoundedLengthAndTheHeader) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  // {payload bytes, block bytes}: the length rounded up to words, plus 8.
  const uint32_t cases[][2] = {{200, 208}, {201, 212}, {203, 212}, {4, 12}};
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes(c[0], 0x5A);
    ASSERT_EQ(FwHki_SendLargePayload(ctx, ic_word(0x300, 31), bytes.data(), c[0]), 0);
    std::lock_guard<std::mutex> g(plog().lock);
    EXPECT_EQ(plog().trap_block, c[1]) << c[0] << " payload bytes";
    EXPECT_EQ(plog().trapped.size(), c[0]);
  }
}

// ---- Unsolicited messages and traces ------------------------------------------------------------

struct Collected {
  std::mutex lock;
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>> messages;
};
void collect(void* user_data, uint32_t word, uint32_t* payload) {
  auto* c = static_cast<Collected*>(user_data);
  std::lock_guard<std::mutex> g(c->lock);
  std::vector<uint32_t> p;
  if (word & kHkdPayloadFlag) p.assign(payload, payload + HkdMsgLength(word));
  c->messages.push_back({word, p});
}

TEST_F(HwlFrame, AnUnsolicitedMessageReachesItsRegisteredCallback) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  Collected got;
  EXPECT_EQ(FwHki_CollectEnable(ctx, ic_word(0x500), 0x07FFFFE0, nullptr, &got), 1);
  ASSERT_EQ(FwHki_CollectEnable(ctx, ic_word(0x500), 0x07FFFFE0, collect, &got), 0);
  kernel_push(ic_word(0x501, 1), {1});  // nobody registered this one
  kernel_push(ic_word(0x500, 2), {7, 8});
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> g(got.lock);
    return !got.messages.empty();
  }));
  {
    std::lock_guard<std::mutex> g(got.lock);
    ASSERT_EQ(got.messages.size(), 1u);
    EXPECT_EQ(got.messages[0].first, ic_word(0x500, 2));
    EXPECT_EQ(got.messages[0].second, (std::vector<uint32_t>{7, 8}));
  }
  EXPECT_EQ(FwHki_CollectDisable(ctx, ic_word(0x600)), 7);
  EXPECT_EQ(FwHki_CollectDisable(ctx, ic_word(0x500)), 0);
}

TEST_F(HwlFrame, CollectTableTakesFortyAndTheLastDisableStopsTheThread) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  Collected got;
  const uint32_t before = ctx->collect_enable_count;  // the notification channel's own entry
  int taken = 0;
  for (HwlCollectEntry& e : ctx->frame->collect) taken += e.queue != 0;
  for (int i = taken; i < kHwlCollectEntries; ++i) {
    ASSERT_EQ(FwHki_CollectEnable(ctx, ic_word(0x700 + static_cast<uint32_t>(i)), 0x07FFFFE0, collect, &got), 0);
  }
  EXPECT_EQ(FwHki_CollectEnable(ctx, ic_word(0x7FF), 0x07FFFFE0, collect, &got), 24);
  console_.clear();
  EXPECT_EQ(FwHki_CollectEnable(ctx, ic_word(0x700 + 39), 0x07FFFFE0, collect, &got), 0);
  EXPECT_TRUE(console_.contains("Duplicated active COLLECT notification entry"));
  EXPECT_EQ(ctx->collect_enable_count, before + static_cast<uint32_t>(kHwlCollectEntries - taken) + 1);
}

struct TraceSink {
  std::mutex lock;
  std::string text;
};
void consume(void* user_data, const uint8_t* bytes, uint32_t count) {
  auto* s = static_cast<TraceSink*>(user_data);
  std::lock_guard<std::mutex> g(s->lock);
  s->text.append(reinterpret_cast<const char*>(bytes), count);
}

TEST_F(HwlFrame, FirmwarePrintsReachUserSpaceThroughTheTraceCollector) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  TraceSink sink;
  EXPECT_EQ(Hwl_HKDTraceEnable(ctx, 32768, nullptr, &sink), 1);
  ASSERT_EQ(Hwl_HKDTraceEnable(ctx, 32768, consume, &sink), 0);
  EXPECT_NE(ctx->frame->trace_offset, 0u);
  EXPECT_EQ(Hwl_HKDTraceEnable(ctx, 32768, consume, &sink), 24) << "a buffer is already lent";
  ASSERT_EQ(Hwl_HKDSetDebugLevel(ctx, 1), 0);  // class 1, every level
  {
    HkCpu cpu;
    hki_printf(HKD_PRINT_INFO, "picture %d decoded\n", 42);
  }
  ASSERT_EQ(Hwl_HKDTraceFlush(ctx), 0);
  EXPECT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> g(sink.lock);
    return sink.text.find("picture 42 decoded") != std::string::npos;
  })) << sink.text;
  EXPECT_EQ(Hwl_HKDTraceDisable(ctx), 0);
  EXPECT_EQ(ctx->frame->trace_offset, 0u);
  EXPECT_EQ(ctx->trace_consumer, nullptr);
  EXPECT_FALSE(console_.contains("lost EndOfTraces signal"));
}

TEST_F(HwlFrame, ATraceBlockThatWrapsIsHandedOverInTwoParts) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  TraceSink sink;
  ASSERT_EQ(Hwl_HKDTraceEnable(ctx, 16384, consume, &sink), 0);
  // Mark the buffer, then report a block of 300 bytes 100 bytes before its end.
  char* base = static_cast<char*>(VyrCore_GetAperVirtBaseAddr(0, kAperVideoMemory));
  const uint32_t start = ctx->frame->trace_offset, size = ctx->frame->trace_size;
  std::memset(base + start, 'B', 200);
  std::memset(base + start + size - 100, 'E', 100);
  kernel_push(0x80086502u, {start + size - 100, 300});
  EXPECT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> g(sink.lock);
    return sink.text.size() == 300;
  }));
  EXPECT_EQ(sink.text, std::string(100, 'E') + std::string(200, 'B'));
  EXPECT_EQ(Hwl_HKDTraceDisable(ctx), 0);
}

// ---- Two processes of one chip ----------------------------------------------------------------------

int second_process_takes_another_slot(void*) {
  HwlProcessContext* ctx = chiptest::open_chip_as_own_process();
  if (!ctx) return 10;
  if (ctx->process_index != 1 || ctx->frame->process_mask != 3) return 11;
  uint32_t reply_word = ic_word(kAnswered + 1, 1), reply = 0;
  if (FwHki_SendReceive(ctx, ic_word(kAnswered), nullptr, &reply_word, &reply, 1000) != 0) return 12;
  if (reply != 2) return 13;  // slot 1 is held by the parent
  if (HwlClose(ctx) != 0) return 14;
  return 0;
}

TEST_F(HwlFrame, TwoProcessesOfOneChipNeverShareAReplySlot) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  std::atomic<int> result{-1};
  uint32_t reply = 0;
  std::thread waiter([&] {
    uint32_t reply_word = ic_word(0x201, 1);
    result = FwHki_SendReceive(ctx, ic_word(kUnanswered), nullptr, &reply_word, &reply, -1);
  });
  ASSERT_TRUE(eventually([&] { return ctx->frame->reply_slots[HWL_IC] == 1u; }));
  EXPECT_EQ(vyrtest::run_in_child(second_process_takes_another_slot, nullptr), 0);
  EXPECT_EQ(ctx->frame->process_mask, 1u);
  // The parent's reply comes at last and reaches its waiter.
  kernel_push(ic_word(0x201, 1) | 1u << 27, {0xC0FFEE});
  waiter.join();
  EXPECT_EQ(result.load(), 0);
  EXPECT_EQ(reply, 0xC0FFEEu);
}

// ---- Framework notifications ---------------------------------------------------------------------------

struct Events {
  std::vector<std::pair<uint32_t, uint32_t>> calls;  // instance id, event bit
};
void on_event(void* user_data, uint32_t instance_id, uint32_t event_bit, void*) {
  static_cast<Events*>(user_data)->calls.push_back({instance_id, event_bit});
}

TEST_F(HwlFrame, ComponentEventsReachTheirSlotsAndTheMutexesComeAndGoOnTheCollectingThread) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  HwlNotifyRecord& rec = ctx->display_notify;
  EXPECT_EQ(FwNotify_OnComponentOpen(ctx, &rec, HWL_FRAMEWORK, 0, 1), 7);
  ASSERT_EQ(FwNotify_OnComponentOpen(ctx, &rec, HWL_DISP, 2, 1), 0);
  EXPECT_EQ(rec.instance_id, 0x20001u);
  Events ev;
  uint32_t first = 99, active = 0;
  ASSERT_EQ(FwNotify_OnComponentInfoNotify(ctx, &rec, 0x5, on_event, &ev, &first, &active), 0);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(active, 0x5u);
  ASSERT_TRUE(eventually([&] { return rec.mutex_b != 0; })) << "made by the collecting thread";
  EXPECT_EQ(FwNotify_OnComponentInfoNotify(ctx, &rec, 0, nullptr, nullptr, &first, &active), 0);
  EXPECT_EQ(first, 0x1u);
  EXPECT_EQ(FwNotify_OnEvent(&rec, 0x5, nullptr), 0);
  EXPECT_EQ(FwNotify_OnEvent(&rec, 0x8, nullptr), 0);
  ASSERT_EQ(ev.calls.size(), 2u);
  EXPECT_EQ(ev.calls[0], std::make_pair(0x20001u, 0x1u));
  EXPECT_EQ(ev.calls[1], std::make_pair(0x20001u, 0x4u));
  // Clearing both slots releases the record and both mutexes.
  EXPECT_EQ(FwNotify_OnComponentInfoNotify(ctx, &rec, 0x5, nullptr, nullptr, &first, &active), 0);
  EXPECT_EQ(active, 0u);
  EXPECT_EQ(rec.mutex_a, 0u);
  EXPECT_EQ(rec.mutex_b, 0u);
  EXPECT_EQ(rec.registering_thread, nullptr);
  EXPECT_EQ(FwNotify_OnComponentClose(ctx, &rec), 0);
}

TEST_F(HwlFrame, AProcessIndexBeyondTheCollectorRangeIsRefused) {
  HwlProcessContext* ctx = open();
  ASSERT_TRUE(ctx);
  const uint32_t index = ctx->process_index;
  ctx->process_index = 256;
  EXPECT_EQ(FwNotify_OnHwlOpen(ctx), 9);
  ctx->process_index = index;
  EXPECT_TRUE(console_.contains("process index is to large for collector range (256, 255)"));
}

}  // namespace
