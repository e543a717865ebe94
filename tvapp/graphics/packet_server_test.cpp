// The packet server: its open and close across processes (forked children
// that open the chip as processes of their own), the execution of packet
// entries, sync slots and fences, and a fence wait that the stuck engine
// times out on the manual clock.
#include "tvapp/graphics/packet_server.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/board/board_clock.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/engine2d_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "platform/testing/wait.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/graphics/bcl_2dm.h"
#include "tvapp/graphics/graphics_testing.h"
#include "platform/testing/child.h"

namespace {

using graphicstest::GraphicsBoard;
using graphicstest::Pipe;
using graphicstest::Surface;

// Nanoseconds in a millisecond, as pc::now_ns and pc::advance count nanoseconds: one 11 ms batch
// sleep is 11,000,000.
constexpr uint64_t kMs = 1000000ull;

using vyrtest::eventually;

// In a forked child: the parent's servers forgotten, the chip opened as the
// child's own process.
HwlProcessContext* become_own_process() {
  // Comes before the open: with the parent's server still recorded, a later PacketServer_Open in
  // the child would only raise openCount in its own copy of the record and never attach.
  bcl2dmHostForget();
  return chiptest::open_chip_as_own_process();
}

bool in_use(const PacketServer* s, uint32_t index) { return s->bufferFlags[index] == kPacketFlagInUse; }

using PacketServerTest = GraphicsBoard;

// Opens twice and closes twice in one process: openCount reaches 2 while attached stays 1, and the
// power call is made only by the first open and the last close.
TEST_F(PacketServerTest, OpeningCountsUsersAttachesThePacketMemoryAndPowersTheBlock) {
  PacketServer *a = nullptr, *b = nullptr;
  ASSERT_EQ(PacketServer_Open(&a), 0) << console_.text();
  ASSERT_EQ(PacketServer_Open(&b), 0);
  EXPECT_EQ(a, b) << "one server per process";
  EXPECT_EQ(a->openCount, 2u);
  EXPECT_EQ(a->shared->attached, 1u);
  EXPECT_EQ(a->shared->packetMemory, a->memoryAddress);
  EXPECT_EQ(a->memoryAddress % kPacketMemoryAlignment, 0u);
  EXPECT_EQ(a->pitchOffset, a->memoryAddress / 8 | 0x20000000u);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(a->memory),
            static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1)) + a->memoryAddress)
      << "the packet memory through the video-memory aperture";
  for (uint32_t i = 0; i < kPacketMemoryBytes / 4; ++i) ASSERT_EQ(a->memory[i], 0u) << "zeroed, word " << i;
  EXPECT_EQ(a->directExecution, 1u);
  EXPECT_EQ(a->windowCheck, 1u);
  steps::Entry power{};
  ASSERT_TRUE(steps::last("VyrCore_PmSetBlockPower", &power));
  EXPECT_EQ(steps::count("VyrCore_PmSetBlockPower"), 1u);
  // The four recorded words are the call's arguments in order: the chip, the second argument (0
  // here, 1 at the last close), the mask and 0.
  EXPECT_EQ(std::vector<uint32_t>(power.words, power.words + 4), (std::vector<uint32_t>{0, 0, 0x800, 0}));

  // A copy of the record is not the process's server.
  PacketServer copy = *a;
  PacketNode* list = nullptr;
  // The copy holds the same field values; it is refused because the server is known by its
  // address, not by its contents.
  EXPECT_EQ(PacketServer_GetBuffer(&copy, &list), 2);
  EXPECT_EQ(PacketServer_Close(&copy), 2);

  ASSERT_EQ(PacketServer_Close(a), 0);
  EXPECT_EQ(steps::count("VyrCore_PmSetBlockPower"), 1u) << "one user is left";
  ASSERT_EQ(PacketServer_Close(b), 0);
  ASSERT_TRUE(steps::last("VyrCore_PmSetBlockPower", &power));
  EXPECT_EQ(std::vector<uint32_t>(power.words, power.words + 4), (std::vector<uint32_t>{0, 1, 0x800, 0}));
  EXPECT_EQ(PacketServer_GetBuffer(a, &list), 2) << "a closed server";
}

TEST_F(PacketServerTest, SubmissionRunsPairsAndBurstsAndOnlyBuffersOfAValidCount) {
  PacketServer* s = nullptr;
  ASSERT_EQ(PacketServer_Open(&s), 0);
  PacketNode* list = nullptr;
  ASSERT_EQ(PacketServer_GetBuffer(s, &list), 0);
  ASSERT_EQ(PacketServer_GetBuffer(s, &list), 0);
  ASSERT_EQ(PacketServer_GetBuffer(s, &list), 0);
  ASSERT_NE(list, nullptr);
  // A zeroed memory has no flag set, so the scan from 1 gives buffers 1, 2 and 3, in the order
  // they were appended.
  EXPECT_EQ(list->index, 1u);
  EXPECT_EQ(list->next->index, 2u);
  EXPECT_EQ(list->next->next->index, 3u);
  EXPECT_TRUE(in_use(s, 1) && in_use(s, 2) && in_use(s, 3));
  // Buffer 1: a pair, a burst over three registers, the window.
  const uint32_t first[] = {0x700, 0x11, 0x704 | 2u << 16, 0x22, 0x33, 0x44, 0x850, 0x00230000};
  std::memcpy(list->buffer + 2, first, sizeof first);
  // Eight words: 2 for the pair, 1 + 3 for the burst and 2 for the window pair. The burst word
  // carries 2 for 3 values, so 0x704, 0x708 and 0x70C are written.
  ASSERT_EQ(PacketServer_SetCount(s, list, 8), 0);
  // Buffer 2: a count past 1022 is not run.
  list->next->buffer[2] = 0x6C0;
  list->next->buffer[3] = 0xBAD;
  // Written straight into word 0; Submit must refuse the whole payload, so 0x6C0 keeps the 0 poked
  // below.
  list->next->buffer[0] = 1023;
  // Buffer 3: a burst that claims more values than its count holds.
  const uint32_t third[] = {0x6C4 | 3u << 16, 0x55, 0x66};
  std::memcpy(list->next->next->buffer + 2, third, sizeof third);
  // The burst word asks for 3 + 1 = 4 values from 0x6C4, but a count of 3 leaves 2. The third
  // would land in 0x6CC, which is therefore preset to 0x77.
  list->next->next->buffer[0] = 3;
  chip::reg_poke(0x6C0, 0);
  chip::reg_poke(0x6CC, 0x77);
  ASSERT_EQ(PacketServer_Submit(s, &list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(chip::reg_peek(0x700), 0x11u);
  EXPECT_EQ(chip::reg_peek(0x704), 0x22u);
  EXPECT_EQ(chip::reg_peek(0x708), 0x33u);
  EXPECT_EQ(chip::reg_peek(0x70C), 0x44u);
  EXPECT_EQ(chip::reg_peek(0x850), 0x00230000u);
  EXPECT_EQ(chip::reg_peek(0x6C0), 0u) << "the buffer of a bad count";
  EXPECT_EQ(chip::reg_peek(0x6C4), 0x55u);
  EXPECT_EQ(chip::reg_peek(0x6C8), 0x66u);
  EXPECT_EQ(chip::reg_peek(0x6CC), 0x77u) << "no value past the count";
  EXPECT_FALSE(in_use(s, 1) || in_use(s, 2) || in_use(s, 3)) << "submitted buffers are free again";

  // The newest buffer given back unexecuted.
  ASSERT_EQ(PacketServer_GetBuffer(s, &list), 0);
  ASSERT_EQ(PacketServer_GetBuffer(s, &list), 0);
  list->next->buffer[2] = 0x700;
  list->next->buffer[3] = 0x99;
  list->next->buffer[0] = 2;
  // Buffer 1 stays in the list with the count 0 it got from GetBuffer, so the submission below
  // writes nothing and 0x700 keeps 0x11 instead of 0x99.
  ASSERT_EQ(PacketServer_ReleaseLastBuffer(s, &list), 0);
  EXPECT_EQ(list->next, nullptr);
  EXPECT_FALSE(in_use(s, 2));
  ASSERT_EQ(PacketServer_Submit(s, &list), 0);
  EXPECT_EQ(chip::reg_peek(0x700), 0x11u);
  ASSERT_EQ(PacketServer_Close(s), 0);
}

TEST_F(PacketServerTest, FencesLandInTheirSyncSlots) {
  PacketServer* s = nullptr;
  ASSERT_EQ(PacketServer_Open(&s), 0);
  uint32_t one = 0, two = 0, again = 0;
  ASSERT_EQ(PacketServer_AllocSync(s, &one), 0);
  ASSERT_EQ(PacketServer_AllocSync(s, &two), 0);
  EXPECT_EQ(one, 1u);
  EXPECT_EQ(two, 2u);
  EXPECT_EQ(s->memory[kPacketSyncFlagWord + 2], kPacketFlagInUse);
  ASSERT_EQ(PacketServer_FreeSync(s, one), 0);
  ASSERT_EQ(PacketServer_AllocSync(s, &again), 0);
  EXPECT_EQ(again, 1u) << "the lowest free slot";

  PacketNode* list = nullptr;
  EXPECT_EQ(PacketServer_AppendFence(s, list, two, 7), 1) << "no buffer";
  ASSERT_EQ(PacketServer_GetBuffer(s, &list), 0);
  EXPECT_EQ(PacketServer_AppendFence(s, list, 256, 7), 2);
  // 993 + 30 = 1023, one word more than a payload holds; 992 would still fit.
  list->buffer[0] = 993;
  EXPECT_EQ(PacketServer_AppendFence(s, list, two, 7), 1) << "30 words do not fit below 1023";
  // Back to 0 so that the fence's pairs start at word 2 of the buffer, where the checks below look
  // for them.
  list->buffer[0] = 0;
  ASSERT_EQ(PacketServer_AppendFence(s, list, two, 0x1234), 0);
  EXPECT_EQ(list->buffer[0], 30u);
  EXPECT_EQ(chip::reg_peek(0x850), ((s->memoryAddress >> 20) & 0xFF) << 8) << "the window is on the packet memory";
  const uint32_t regs[15] = {0x850, 0x6FC, 0x5FC, 0x6A8, 0x6B4, 0x6C8, 0x6D0, 0x6C4,
                             0x708, 0x6D4, 0x6D8, 0x530, 0x500, 0x6E8, 0x518};
  // Pair i has its register in word 2 + 2 * i and its value in the next: i = 7 gives word 17 for
  // the fence value, i = 13 word 29 for the slot's word, 272 + 2 = 274.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(list->buffer[2 + 2 * i], regs[i]) << i;
  EXPECT_EQ(list->buffer[2 + 2 * 7 + 1], 0x1234u);
  EXPECT_EQ(list->buffer[2 + 2 * 12 + 1], s->pitchOffset);
  EXPECT_EQ(list->buffer[2 + 2 * 13 + 1], 272 + two);
  EXPECT_EQ(s->syncValues[two], 0u);
  ASSERT_EQ(PacketServer_Submit(s, &list), 0);
  EXPECT_EQ(s->syncValues[two], 0x1234u) << "the engine wrote it";
  // The word holds 0x1234, which meets all three conditions at the first poll: equal, above 0x1000
  // and below 0x2000.
  EXPECT_EQ(PacketServer_WaitSync(s, two, 0x1234, kSyncEqual), 0);
  EXPECT_EQ(PacketServer_WaitSync(s, two, 0x1000, kSyncAbove), 0);
  EXPECT_EQ(PacketServer_WaitSync(s, two, 0x2000, kSyncBelow), 0);
  EXPECT_EQ(PacketServer_WaitSync(s, 256, 0, kSyncEqual), 2);
  ASSERT_EQ(PacketServer_FreeSync(s, two), 0);
  EXPECT_EQ(s->syncValues[two], 0u) << "freeing clears the value";
  ASSERT_EQ(PacketServer_FreeSync(s, again), 0);
  ASSERT_EQ(PacketServer_Close(s), 0);
}

// Finishing blocks until the fence lands or the wait gives up, so it runs in a second thread while
// this one moves the manual clock and checks the moment of the timeout to the nanosecond.
TEST_F(PacketServerTest, AStuckEnginesFenceWaitAnswersOneAfterItsThousandBatches) {
  const Surface dst = new_surface(16, 16);
  Bcl2dmState* s = new_state();
  ASSERT_NE(s, nullptr);
  const Bcl2dmSurfaceDesc d = dst.desc();
  ASSERT_EQ(bcl2dmSetDestination(s, &d), 0);
  const Bcl2dmRect r{0, 0, 4, 4};
  ASSERT_EQ(bcl2dmFillRect(s, &r, 0), 0);
  // VyrCore_Sleep now goes through the board's sleeper, so the batches' sleeps end as the manual
  // clock is advanced.
  VyrCore_HostSetSleeper(board::sleep_piece_us);
  chip::engine2d::set_stuck(true);
  const uint64_t start = pc::now_ns();
  std::atomic<int> result{-1};
  std::atomic<uint64_t> ended{0};
  std::atomic<pid_t> waiting{0};
  std::thread waiter([&] {
    waiting = static_cast<pid_t>(::gettid());
    result = bcl2dmFinish(s);
    ended = pc::now_ns();
  });
  // The waiter's own first sleep (another thread's or process's would let
  // the clock pass before the waiter's batches begin).
  ASSERT_TRUE(eventually([&] { return waiting.load() != 0 && board::clock_thread_asleep(waiting.load()); }))
      << "the first batch's sleep";
  // 999 * 11 ms = 10,989 ms end all sleeps but the last, so the waiter must still be inside its
  // thousandth batch.
  pc::advance(999 * kSyncBatchSleepMs * kMs);
  EXPECT_EQ(result.load(), -1) << "still waiting after 999 batches";
  pc::advance(kSyncBatchSleepMs * kMs);
  ASSERT_TRUE(eventually([&] { return result.load() != -1; }));
  waiter.join();
  EXPECT_EQ(result.load(), 1);
  // The polls take no time on the manual clock, so the end is exactly 1000 * 11 ms = 11,000 ms
  // after the start.
  EXPECT_EQ(ended.load(), start + 1000 * kSyncBatchSleepMs * kMs);
  EXPECT_EQ(chip::engine2d::stats().swallowed, 2u) << "the fill and the fence";
  EXPECT_EQ(s->server->syncFlags[1], 0u) << "the finish frees its slot";
  VyrCore_HostSetSleeper(nullptr);
  chip::engine2d::set_stuck(false);
  ASSERT_EQ(bcl2dmFinish(s), 0) << "a running engine gets there";
}

// Parent and child each queue a fill before either submits, then the parent finishes first and the
// child second, the pipes fixing that order. Both use one packet memory, so a mix-up of buffers
// would show as wrong pixels.
TEST_F(PacketServerTest, AForkedProcessSharesThePacketMemoryAndTheirInterleavedFillsLand) {
  const Surface dst = new_surface(32, 32);
  Bcl2dmState* mine = new_state();
  ASSERT_NE(mine, nullptr);
  const Bcl2dmSurfaceDesc d = dst.desc();
  ASSERT_EQ(bcl2dmSetDestination(mine, &d), 0);
  ASSERT_EQ(bcl2dmSetFillColor(mine, 0xFF0000FF), 0);
  const Bcl2dmRect left{0, 0, 10, 32};
  ASSERT_EQ(bcl2dmFillRect(mine, &left, 0), 0);  // queued, not submitted
  const uint32_t engine_address = mine->server->memoryAddress;
  Pipe to_parent, to_child;
  const pid_t pid = vyrtest::start_child([&]() -> int {
    // Each check has its own code, so the exit status tells which one failed; gtest failures
    // recorded in the child would not count in the parent.
    int code = 0;
    HwlProcessContext* context = become_own_process();
    Bcl2dmState* theirs = nullptr;
    if (!context) {
      code = 10;
    } else if (bcl2dmCreateState(&theirs) != 0) {
      code = 11;
    } else {
      PacketServerProcess* shared = theirs->server->shared;
      if (shared->attached != 2) code = 12;
      if (shared->packetMemory != engine_address || theirs->server->memoryAddress != engine_address) code = 13;
      if (theirs->packets->index != 2) code = 14;  // the parent's state holds buffer 1
      bcl2dmSetDestination(theirs, &d);
      bcl2dmSetFillColor(theirs, 0xFFFF0000);
      const Bcl2dmRect right{20, 0, 12, 32};
      if (bcl2dmFillRect(theirs, &right, 0) != 0) code = 15;
      to_parent.say();
      if (!to_child.hear()) code = 16;
      // The parent's fill has run meanwhile; this one now.
      if (bcl2dmFinish(theirs) != 0) code = 17;
      bcl2dmDestroyState(theirs);
      // An earlier failure's code is kept rather than replaced by 18.
      if (HwlClose(context) != 0 && code == 0) code = 18;
    }
    // Leaves without running the exit handlers and static destructors copied from the parent by
    // the fork.
    _exit(code);
  });
  ASSERT_GE(pid, 0);
  ASSERT_TRUE(to_parent.hear());
  EXPECT_EQ(mine->server->shared->attached, 2u);
  EXPECT_EQ(dst.at(25, 5), 0u) << "the child's fill is still queued";
  ASSERT_EQ(bcl2dmFinish(mine), 0);
  EXPECT_EQ(dst.at(5, 5), 0xFF0000FFu);
  to_child.say();
  ASSERT_EQ(vyrtest::wait_child(pid), 0);
  for (uint32_t y = 0; y < 32; ++y) {
    for (uint32_t x = 0; x < 32; ++x) {
      const uint32_t want = x < 10 ? 0xFF0000FFu : x >= 20 ? 0xFFFF0000u : 0u;
      ASSERT_EQ(dst.at(x, y), want) << x << "," << y;
    }
  }
  EXPECT_EQ(mine->server->shared->attached, 1u) << "the child detached";
}

TEST_F(PacketServerTest, ThePacketMemoryOutlivesTheProcessThatCreatedIt) {
  // The creator (a first child) opens and leaves; a second child, attached
  // meanwhile, still fences through the same packet memory, which no new
  // allocation takes over.
  Pipe created, attached, attached_too, left;
  Surface dst = new_surface(16, 16);
  const pid_t creator = vyrtest::start_child([&]() -> int {
    int code = 0;
    HwlProcessContext* context = become_own_process();
    PacketServer* s = nullptr;
    if (!context || PacketServer_Open(&s) != 0) _exit(20);
    // The steps run created, attached, creator gone, left. The creator closes only after the
    // second child has attached, so the memory is never without a user in between.
    created.say();
    if (!attached.hear()) code = 21;
    if (PacketServer_Close(s) != 0) code = 22;
    HwlClose(context);
    _exit(code);
  });
  ASSERT_GE(creator, 0);
  ASSERT_TRUE(created.hear());
  const pid_t other = vyrtest::start_child([&]() -> int {
    int code = 0;
    HwlProcessContext* context = become_own_process();
    Bcl2dmState* st = nullptr;
    if (!context || bcl2dmCreateState(&st) != 0) _exit(30);
    const uint32_t packets = st->server->memoryAddress;
    attached.say();
    // Two pipes carry the same news, because a byte read by the creator would be gone for the
    // parent.
    attached_too.say();
    if (!left.hear()) code = 31;
    if (st->server->shared->attached != 1) code = 32;
    uint32_t channel = 33, offset = 0;
    // Same size and alignment as the packet memory, so it could be placed there if that memory had
    // been freed.
    void* block = VyrCore_VideoMemAlloc(0, &channel, kPacketMemoryBytes, kPacketMemoryAlignment, &offset, 1);
    // Two ranges overlap when each starts before the other ends. With packets at 0x10000 and the
    // block at 0x20000 the first test is 0x20000 < 0x20000, false, so they only touch.
    if (!block || (offset < packets + kPacketMemoryBytes && packets < offset + kPacketMemoryBytes)) code = 33;
    const Bcl2dmSurfaceDesc d = dst.desc();
    bcl2dmSetDestination(st, &d);
    bcl2dmSetFillColor(st, 0xFF123456);
    const Bcl2dmRect r{0, 0, 16, 16};
    if (bcl2dmFillRect(st, &r, 0) != 0 || bcl2dmFinish(st) != 0) code = 34;
    if (block) VyrCore_VideoMemFree(0, block);
    bcl2dmDestroyState(st);
    HwlClose(context);
    _exit(code);
  });
  ASSERT_GE(other, 0);
  ASSERT_TRUE(attached_too.hear());
  ASSERT_EQ(vyrtest::wait_child(creator), 0);
  // Said only after the creator's exit has been collected, so the second child checks a memory
  // whose creator is gone.
  left.say();
  ASSERT_EQ(vyrtest::wait_child(other), 0);
  EXPECT_EQ(dst.at(15, 15), 0xFF123456u);
}

TEST_F(PacketServerTest, TheLibraryWideFinishWaitsFromItsNineteenthCall) {
  // In a child, whose count starts afresh.
  const int status = chiptest::run_in_process(
      [](HwlProcessContext*, void*) -> int {
        bcl2dmHostForget();
        // A fence is itself a fill, so the fill count tells whether a call waited: 18 calls add
        // none, the nineteenth adds one.
        const uint32_t before = chip::engine2d::stats().fills;
        for (int i = 0; i < 18; ++i) {
          if (bcl2dmSyncAll() != 0) return 40;
        }
        if (chip::engine2d::stats().fills != before) return 41;
        if (bcl2dmSyncAll() != 0) return 42;
        if (chip::engine2d::stats().fills != before + 1) return 43;
        return 0;
      },
      nullptr);
  EXPECT_EQ(status, 0);
}

}  // namespace
