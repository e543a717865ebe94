// The graphics-engine access component: the command block per process,
// its units, the mailbox with the kernel side played by a test thread, the
// component's messages (the kernel's parser replaced by a recorder that
// answers command 5), and opens and closes across processes.
#include <gtest/gtest.h>

#include <sys/mman.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "platform/clock/clock.h"
#include "platform/testing/standin.h"
#include "tvapp/chiplib/core/vyrcore_clock.h"
#include "tvapp/chiplib/display/display_testing.h"
#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/gfx/hwl_gfx.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

struct GfxLog {
  uint32_t count;
  uint32_t word[64];
  uint32_t payload[64][2];
};
// The mapping is made on the first call, in SetUp, so a process forked later inherits the same
// pages and its messages land in the same log.
GfxLog* gfx_log() {
  static GfxLog* shared = [] {
    void* p = mmap(nullptr, sizeof(GfxLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<GfxLog*>(p);
  }();
  return shared;
}
// Bits 5 to 20 hold the command, bits 21 to 26 the component and the low five bits the payload's
// word count: 0x82C000A2 is component 22, command 5, two words.
uint32_t command_of(uint32_t word) { return (word >> 5) & 0xFFFF; }
uint32_t count_of(uint32_t command) {
  uint32_t n = 0;
  // The count keeps rising past the 64 stored entries, hence the second bound.
  for (uint32_t i = 0; i < gfx_log()->count && i < 64; ++i) n += command_of(gfx_log()->word[i]) == command;
  return n;
}

// An ordinary global, so a child process changes its own copy and must reset it before the close
// it measures.
int g_frees = 0;  // video-memory frees of this process

// Sleeps move the manual clock by what they would have slept.
void clock_sleeper(uint32_t microseconds) { pc::advance(uint64_t{microseconds} * 1000); }

class Gfx : public disptest::DisplayBoard {
 protected:
  void SetUp() override {
    DisplayBoard::SetUp();
    ASSERT_NE(gfx_log(), nullptr);
    std::memset(gfx_log(), 0, sizeof(GfxLog));
    // Installed before the open, so that waits in the component pass in manual time.
    VyrCore_HostSetSleeper(clock_sleeper);
    // 9 is neither answer, so the check below proves that the open wrote the flag.
    uint32_t shared = 9;
    ASSERT_EQ(HwlGfx_Open(&h_, context_, 1, 0, &shared), 0) << console_.text();
    EXPECT_EQ(shared, 0u);
    g_ = static_cast<GfxContext*>(h_);
    block_ = reinterpret_cast<uint8_t*>(g_->block_address);
    ASSERT_NE(block_, nullptr);
  }
  uint32_t unit_address(uint32_t unit) const {
    // The 32 words in front take 128 bytes: unit 2 starts at 128 + 512 = 640, and unit 31 ends at
    // 128 + 32 * 256 = 8,320, the block's size.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block_)) + 128 + 256 * unit;
  }
  // Unit n's allocation word is word n of the block; words 0 and 1 are the mailbox, which is why
  // units start at 2.
  uint32_t unit_word(uint32_t unit) const { return reinterpret_cast<const uint32_t*>(block_)[unit]; }
  volatile uint32_t* mailbox() const { return reinterpret_cast<volatile uint32_t*>(block_); }

  HWL_HANDLE h_ = nullptr;
  GfxContext* g_ = nullptr;
  uint8_t* block_ = nullptr;
};

TEST_F(Gfx, TheFirstOpenAllocatesTheBlockAndHandsItToTheKernel) {
  EXPECT_EQ(g_->type_word, 0x16000000u);
  EXPECT_EQ(Gfx_SharedState(context_->frame)->count, 1u);
  ASSERT_EQ(gfx_log()->count, 1u);
  EXPECT_EQ(command_of(gfx_log()->word[0]), GFX_HKI_SET_COMMAND_BLOCK);
  EXPECT_EQ(gfx_log()->word[0] & 0x1F, 1u);
  EXPECT_EQ(gfx_log()->payload[0][0], g_->block_offset);
  for (uint32_t i = 0; i < kGfxBlockBytes; ++i) ASSERT_EQ(block_[i], 0) << i;

  // A second open in the process shares the block and tells the kernel nothing.
  HWL_HANDLE again = nullptr;
  uint32_t shared = 0;
  ASSERT_EQ(HwlGfx_Open(&again, context_, 1, 0, &shared), 0);
  EXPECT_EQ(again, h_);
  EXPECT_EQ(shared, 1u);
  EXPECT_EQ(g_->user_count, 2u);
  EXPECT_EQ(count_of(GFX_HKI_SET_COMMAND_BLOCK), 1u);
  ASSERT_EQ(HwlGfx_Close(again), 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(g_->block_address), block_) << "still one user";

  EXPECT_EQ(HwlGfx_Open(&again, context_, 2, 0, nullptr), HWL_ERROR_INVALID_NAME);
  EXPECT_EQ(HwlGfx_Open(&again, nullptr, 1, 0, nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlGfx_Reserved3(1, 2, 3), 28);
}

TEST_F(Gfx, UnitsForEverySize) {
  uint32_t a = 1;
  ASSERT_EQ(HwlGfx_AllocCommandSpace(h_, &a, 0), 0);
  // A size of 0 succeeds but claims nothing, so the 256-byte request after it gets the same
  // address.
  EXPECT_EQ(a, unit_address(2)) << "no unit needed: the first scan position";
  EXPECT_EQ(unit_word(2), 0u);
  ASSERT_EQ(HwlGfx_AllocCommandSpace(h_, &a, 256), 0);
  EXPECT_EQ(a, unit_address(2));
  EXPECT_EQ(unit_word(2), 0x40000002u);
  EXPECT_EQ(unit_word(3), 0u);
  ASSERT_EQ(HwlGfx_AllocCommandSpace(h_, &a, 257), 0);
  EXPECT_EQ(a, unit_address(3));
  // 257 bytes round up to two units. Both words carry the number of the run's first unit, 3, which
  // is what tells this run from its neighbour when one is freed.
  EXPECT_EQ(unit_word(3), 0x40000003u);
  EXPECT_EQ(unit_word(4), 0x40000003u);
  // 7,937 is 31 * 256 + 1, so 32 units: refused with 14, where 31 units end in 22 in the next
  // test.
  EXPECT_EQ(HwlGfx_AllocCommandSpace(h_, &a, 7937), 14);
  EXPECT_EQ(a, 0u);

  // Freeing the first run leaves its neighbour.
  ASSERT_EQ(HwlGfx_FreeCommandSpace(h_, unit_address(2)), 0);
  EXPECT_EQ(unit_word(2), 0u);
  EXPECT_EQ(unit_word(3), 0x40000003u);
  EXPECT_EQ(unit_word(4), 0x40000003u);
  ASSERT_EQ(HwlGfx_FreeCommandSpace(h_, unit_address(3)), 0);
  EXPECT_EQ(unit_word(3) | unit_word(4), 0u);
  EXPECT_EQ(HwlGfx_FreeCommandSpace(h_, 0), 0);
}

TEST_F(Gfx, AFullBlockAnswers22After2500Ms) {
  uint32_t a = 0;
  // All of units 2 to 31 go to one run, so unit 31's word names unit 2.
  ASSERT_EQ(HwlGfx_AllocCommandSpace(h_, &a, 30 * 256), 0);
  EXPECT_EQ(a, unit_address(2));
  EXPECT_EQ(unit_word(31), 0x40000002u);
  for (uint32_t size : {1u, 31u * 256}) {
    const uint64_t start = VyrCore_GetTimeMs();
    EXPECT_EQ(HwlGfx_AllocCommandSpace(h_, &a, size), 22) << size;
    EXPECT_GE(VyrCore_GetTimeMs() - start, 2500u);
    // The sleeper moves the clock by the time asked for, so the upper bound leaves 100 ms for the
    // last polling step.
    EXPECT_LT(VyrCore_GetTimeMs() - start, 2600u);
    EXPECT_EQ(a, 0u);
  }
}

TEST_F(Gfx, TheMailboxPostsAUnitAndWaitsForTheKernelToTakeIt) {
  uint32_t a = 0;
  ASSERT_EQ(HwlGfx_AllocCommandSpace(h_, &a, 512), 0);
  // 300 bytes past unit 2 lies in unit 3. Word 0 becomes the tag above the unit number, 0x770003,
  // and word 1 the wait flag above the parameter.
  ASSERT_EQ(HwlGfx_PostCommand(h_, a + 300, 0, 0x1234, 0x77), 0);
  EXPECT_EQ(mailbox()[0], 0x77u << 16 | 3) << "the unit that holds the address";
  EXPECT_EQ(mailbox()[1], 0x1234u);

  // The kernel side takes the command it finds.
  std::atomic<bool> stop{false};
  // The first post still fills the mailbox, so the second can go in only after this thread has
  // cleared word 0.
  std::thread kernel([&] {
    while (!stop) {
      const uint32_t w = mailbox()[0];
      if (w & 0xFFFF) mailbox()[0] = 0;
      std::this_thread::yield();
    }
  });
  ASSERT_EQ(HwlGfx_PostCommand(h_, a, 1, 5, 1), 0);
  stop = true;
  kernel.join();
  EXPECT_EQ(mailbox()[1], 1u << 16 | 5);

  // Nobody takes it: the poster gives up after 2,500 ms.
  mailbox()[0] = 0x10002;
  std::atomic<bool> done{false};
  // Moves time on by 100 ms a turn, so the limit is reached whether or not the poster sleeps.
  std::thread clock([&] {
    while (!done) {
      pc::advance(100'000'000);
      std::this_thread::yield();
    }
  });
  EXPECT_EQ(HwlGfx_PostCommand(h_, a, 0, 0, 0), 22) << "the mailbox stays busy";
  done = true;
  clock.join();
}

TEST_F(Gfx, CommandsAreComponentMessages) {
  uint32_t value = 0xABCD;
  ASSERT_EQ(HwlGfx_SendCommand(h_, 3, 0, 7, &value), 0);
  ASSERT_EQ(count_of(GFX_HKI_COMMAND), 1u);
  const uint32_t i = gfx_log()->count - 1;
  EXPECT_EQ(gfx_log()->word[i] >> 21 & 0x3F, 22u);
  EXPECT_EQ(gfx_log()->word[i] & 0x8000001Fu, 0x80000002u);
  // The code sits above the operand, 0x30007, and the second word is what value held on entry.
  EXPECT_EQ(gfx_log()->payload[i][0], 3u << 16 | 7);
  EXPECT_EQ(gfx_log()->payload[i][1], 0xABCDu);
  ASSERT_EQ(HwlGfx_SendCommand(h_, 3, 0x8000, 7, &value), 0);
  EXPECT_EQ(value, 0xBEEFu) << "the kernel's reply";
}

TEST_F(Gfx, AnotherComponentsHandleChangesNothing) {
  HWL_HANDLE display = open_display(HWL_DISPLAY_0);
  const GfxContext before = *g_;
  EXPECT_EQ(HwlGfx_Close(display), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(HwlGfx_Close(nullptr), HWL_ERROR_INVALID_HANDLE);
  EXPECT_EQ(std::memcmp(&before, g_, sizeof before), 0);
  EXPECT_EQ(Gfx_SharedState(context_->frame)->count, 1u);
}

TEST_F(Gfx, EachProcessHasItsOwnBlockAndFreesIt) {
  const uint32_t parent_offset = g_->block_offset;
  struct Arg {
    uint32_t parent_offset;
  } arg{parent_offset};
  // Each nonzero return names the step that failed in the child. The parent's open makes the child
  // see shared as 1 every round.
  const int r = disptest::run_in_process(
      [](HwlProcessContext* context, void* p) -> int {
        const uint32_t parent = static_cast<Arg*>(p)->parent_offset;
        for (int round = 0; round < 3; ++round) {
          HWL_HANDLE h = nullptr;
          uint32_t shared = 0;
          if (HwlGfx_Open(&h, context, 1, 0, &shared) != 0) return 2;
          if (shared != 1) return 3;
          auto* g = static_cast<GfxContext*>(h);
          if (!g->block_address || g->block_offset == parent) return 4;
          g_frees = 0;
          if (HwlGfx_Close(h) != 0) return 5;
          // The parent still holds the component: this process's block is
          // freed all the same.
          if (g->block_address != 0 || g_frees != 1) return 6;
        }
        return 0;
      },
      &arg);
  EXPECT_EQ(r, 0);
  // One from the parent and three from the child's rounds, since each round's close gives up the
  // block and the next open needs a new one.
  EXPECT_EQ(count_of(GFX_HKI_SET_COMMAND_BLOCK), 4u) << "the parent's and each of the child's first opens";
  EXPECT_EQ(Gfx_SharedState(context_->frame)->count, 1u);
  EXPECT_EQ(Gfx_SharedState(context_->frame)->name, 1u);
  ASSERT_EQ(HwlGfx_Close(h_), 0);
  EXPECT_EQ(Gfx_SharedState(context_->frame)->name, 0u);
  EXPECT_EQ(g_->block_address, 0u);
}

}  // namespace

// The kernel's graphics parser, replaced: every message is recorded and
// command 5 is answered with one word.
VYR_STANDIN(uint32_t, gfxhki_parse_message, (tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload)) {
  GfxLog* l = gfx_log();
  // Messages can come from two processes at once; the atomic add gives each its own entry.
  const uint32_t i = __atomic_fetch_add(&l->count, 1, __ATOMIC_ACQ_REL);
  if (i < 64) {
    l->word[i] = word;
    const uint32_t n = (word & kHkdPayloadFlag) && payload ? (word & 0x1F) : 0;
    for (uint32_t k = 0; k < n && k < 2; ++k) l->payload[i][k] = payload[k];
  }
  // A nonzero slot means that the sender waits for a reply.
  const uint32_t slot = word & kHkdSlotMask;
  if (slot && command_of(word) == GFX_HKI_COMMAND) {
    uint32_t reply = 0xBEEF;
    // The mask keeps the component and command bits; the sender's slot, the payload flag and a
    // count of one word are put back around them.
    hkd_put_lld_message(info, (word & 0x07FFFFE0u) | slot | kHkdPayloadFlag | 1, &reply);
  }
  return 0;
}

// Video-memory frees, counted on their way.
VYR_STANDIN(int, VyrCore_VideoMemFree, (int chip, void* address)) {
  ++g_frees;
  return VYR_REAL(VyrCore_VideoMemFree)(chip, address);
}
