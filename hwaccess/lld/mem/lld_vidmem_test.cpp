// The video memory manager: placement, sharing, freeing and merging, the
// dump, re-initialisation and the reclaim of blocks of processes that end.
#include "hwaccess/lld/mem/lld_vidmem.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "hwaccess/lld/mem/lld_mem_testing.h"
#include "hwaccess/testing/test_machine.h"

namespace {

using memtest::Client;
using memtest::Serving;
using vyrtest::MachineOptions;
using vyrtest::TestMachine;

constexpr uint32_t kTotal = 64u << 20;
constexpr uint32_t kBoundary = 32u << 20;
constexpr uint32_t kGuiStartMiB = 48;
constexpr uint32_t kGuiSize = 4u << 20;

MachineOptions verbose() {
  MachineOptions o;
  o.hwaccess_params = "debug=7";
  return o;
}

uint32_t run(hk_file* f, vyrhw_vidmem_op& op) {
  Serving s(f);
  EXPECT_EQ(VidMemOperation(&op), 0);
  return op.result;
}

void init(hk_file* f, uint32_t gui_size = kGuiSize, uint32_t regions = 2) {
  chip::reg_poke(0x850, kGuiStartMiB);
  vyrhw_vidmem_op op{VYRHW_VIDMEM_INIT, 0, kTotal, regions, kBoundary, 0x1234, gui_size};
  EXPECT_EQ(run(f, op), 0u);
}

struct Placed {
  uint32_t result;  // kernel address
  uint32_t offset;
  uint32_t region;
};

Placed alloc(hk_file* f, uint32_t size, uint32_t flags, uint32_t regions = 0x21, uint32_t alignment = 4) {
  vyrhw_vidmem_op op{VYRHW_VIDMEM_ALLOC, 0, regions, size, alignment, 0xFFFFFFFF, flags};
  uint32_t r = run(f, op);
  return {r, op.d, op.a};
}

uint32_t free_block(hk_file* f, uint32_t offset) {
  vyrhw_vidmem_op op{VYRHW_VIDMEM_FREE, 0, 0x10000000u + offset, 0x10000000u};  // any base works
  return run(f, op);
}

uint32_t share(hk_file* f, uint32_t offset) {
  vyrhw_vidmem_op op{VYRHW_VIDMEM_SHARE, 0, offset};
  return run(f, op);
}

std::vector<vyrhw_vidmem_row> dump(hk_file* f) {
  std::vector<vyrhw_vidmem_row> rows(VYRHW_VIDMEM_MAX_ROWS);
  vyrhw_vidmem_op op{VYRHW_VIDMEM_DUMP, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rows.data())), 5000};
  rows.resize(run(f, op));
  return rows;
}

// The rows cover all of video memory in address order, without gaps.
void expect_consistent(const std::vector<vyrhw_vidmem_row>& rows) {
  uint32_t at = 0;
  for (const vyrhw_vidmem_row& r : rows) {
    EXPECT_EQ(r.start & 0x7FFFFFFFu, at);
    at += r.size & 0x0FFFFFFFu;
  }
  EXPECT_EQ(at, kTotal);
}

uint32_t kbase() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(vyr_dev.fb_base)); }

TEST(VidMem, EmptyPoolDumpsOneFreeRowAndSmallRequestsRoundToWords) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  init(c.file());
  std::vector<vyrhw_vidmem_row> rows = dump(c.file());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].start, 0u);
  EXPECT_EQ(rows[0].size, kTotal);
  // Class 3 in region 1 from the bottom: 1 byte takes 4, alignments 0 and 2 count as 4.
  struct Case {
    uint32_t size, alignment, offset;
  } cases[] = {{1, 0, 0}, {1, 2, 4}, {5, 0, 8}, {4, 64, 64}};
  for (const Case& k : cases) {
    Placed p = alloc(c.file(), k.size, 3, 0x1, k.alignment);
    EXPECT_EQ(p.offset, k.offset);
    EXPECT_EQ(p.result, kbase() + k.offset);
    EXPECT_EQ(p.region, 1u);
  }
  EXPECT_EQ(alloc(c.file(), 0, 3).result, 0u);  // size 0: nothing
  expect_consistent(dump(c.file()));
}

TEST(VidMem, PlacementByClassAndRegion) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  init(c.file());
  const uint32_t gui_start = kGuiStartMiB << 20, gui_end = gui_start + kGuiSize;
  struct Case {
    uint32_t flags, regions, offset, region;
  } cases[] = {
      {2, 0x1, gui_end - 0x1000, 1},            // class 2: as high as possible below the GUI end
      {1, 0x2, gui_start - 0x1000, 2},          // class 1 in region 2: highest below the GUI start
      {1, 0x1, 0, 1},                           // class 1 in region 1 of 2: from the bottom
      {3, 0x2, kTotal - 0x1000, 2},             // class 3 in region 2: from the top
      {3 | VYRHW_VIDMEM_WIDE, 0x2, 0x1000, 2},  // wide class 3: the bottom of everything
      {0x31, 0x25, gui_start - 0x2000, 2},      // region 5 does not exist: region 2 takes class 1
      // A zero nibble is a region id outside 1..2: skipped, the later nibbles are still tried.
      {3, 0x10, 0x2000, 1},
      {3, 0x20, kTotal - 0x2000, 2},
      {3, 0x2000000, kTotal - 0x3000, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.flags);
    Placed p = alloc(c.file(), 0x1000, k.flags, k.regions, 0x1000);
    EXPECT_EQ(p.offset, k.offset);
    EXPECT_EQ(p.region, k.region);
    EXPECT_EQ(p.result, kbase() + k.offset);
  }
  // The GUI window was taken at the first allocation: a later change of the
  // window register moves it only at the next initialisation.
  chip::reg_poke(0x850, 16);
  EXPECT_EQ(alloc(c.file(), 0x1000, 2, 0x1, 0x1000).offset, gui_end - 0x2000);
  chip::reg_poke(0x850, kGuiStartMiB);
  std::vector<vyrhw_vidmem_row> rows(8);
  vyrhw_vidmem_op d{VYRHW_VIDMEM_DUMP, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rows.data())), 8};
  EXPECT_EQ(run(c.file(), d), 8u);  // at most the rows asked for
  EXPECT_EQ(d.c, gui_start);
  EXPECT_EQ(d.d, gui_end);
  expect_consistent(dump(c.file()));
  // A region-1-only pool puts class 1 anywhere below the GUI window.
  vyrhw_vidmem_op again{VYRHW_VIDMEM_INIT, 0, kTotal, 1, kBoundary, 0, kGuiSize + 1};
  run(c.file(), again);
  EXPECT_EQ(alloc(c.file(), kBoundary + 16, 1, 0x1).offset, 0u);
  EXPECT_EQ(alloc(c.file(), 16, 1, 0x2).result, 0u);  // no region 2
}

TEST(VidMem, ThePoolNeverReachesPastTheMappedVideoMemory) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  const uint32_t mapped = vyr_dev.fb_length;
  ASSERT_GT(mapped, 0u);
  chip::reg_poke(0x850, kGuiStartMiB);
  vyrhw_vidmem_op op{VYRHW_VIDMEM_INIT, 0, 0xFFFFF000u, 2, kBoundary, 0, kGuiSize};
  EXPECT_EQ(run(c.file(), op), 0u);
  std::vector<vyrhw_vidmem_row> rows = dump(c.file());
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size, mapped) << "a larger total counts as the mapped length";
  Placed top = alloc(c.file(), 0x1000, 3, 0x2);  // class 3, region 2: from the top
  EXPECT_EQ(top.offset, mapped - 0x1000);
  EXPECT_EQ(top.result, kbase() + mapped - 0x1000);
}

TEST(VidMem, SharedBlocksGoWithTheirLastOwnerAndMergeWithFreeNeighbours) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  Client a, b;
  init(a.file());
  Placed p = alloc(a.file(), 0x10000, 3, 0x1, 0x10000);
  Placed q = alloc(a.file(), 0x10000, 3, 0x1);
  ASSERT_EQ(p.offset, 0u);
  ASSERT_EQ(q.offset, 0x10000u);
  EXPECT_EQ(share(b.file(), p.offset), kbase());
  EXPECT_EQ(share(b.file(), p.offset), kbase());  // an owner keeps its one slot
  EXPECT_EQ(dump(a.file())[0].size >> 28, 2u);
  EXPECT_EQ(share(b.file(), 0x123), 0u);
  EXPECT_TRUE(hk_log_contains("\n** VidMem Share Failed: Address not found **"));

  EXPECT_EQ(free_block(a.file(), p.offset), 0u);
  EXPECT_EQ(dump(a.file())[0].start, 0x80000000u);  // still allocated, one owner left
  EXPECT_EQ(free_block(a.file(), p.offset), 1u);    // a is no owner any more
  EXPECT_EQ(free_block(b.file(), p.offset), 0u);
  EXPECT_EQ(free_block(a.file(), q.offset), 0u);
  std::vector<vyrhw_vidmem_row> rows = dump(a.file());
  ASSERT_EQ(rows.size(), 1u);  // both merged back into one free block
  EXPECT_EQ(rows[0].size, kTotal);

  vyrhw_vidmem_op bad{VYRHW_VIDMEM_FREE, 0, 0x100, 0x200};
  EXPECT_EQ(run(a.file(), bad), 1u);
  EXPECT_TRUE(hk_log_contains("\n** VidMem Free Failed: Supplied address is invalid **"));
}

TEST(VidMem, TheNinthOwnerIsRefused) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < 9; ++i) clients.push_back(std::make_unique<Client>());
  init(clients[0]->file());
  Placed p = alloc(clients[0]->file(), 64, 3, 0x1);
  for (int i = 1; i < 8; ++i) EXPECT_NE(share(clients[i]->file(), p.offset), 0u) << i;
  EXPECT_EQ(share(clients[8]->file(), p.offset), 0u);
  EXPECT_EQ(dump(clients[0]->file())[0].size >> 28, 8u);
}

TEST(VidMem, ReinitialisationKeepsBlocksUnlessTheGuiWindowChanges) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  init(c.file());
  alloc(c.file(), 4096, 3, 0x1);
  init(c.file());
  EXPECT_EQ(dump(c.file()).size(), 2u);
  init(c.file(), kGuiSize * 2);
  EXPECT_EQ(dump(c.file()).size(), 1u);
  vyrhw_vidmem_op unknown{7};
  EXPECT_EQ(run(c.file(), unknown), 1u);
  vyrhw_vidmem_op zero{0};
  EXPECT_EQ(run(c.file(), zero), 1u);
}

// A rebuild gives the user blocks up but leaves the kernel's where they
// were, since the chip goes on reading them: no allocation reaches them and
// their free still finds them.
TEST(VidMem, ARebuildLeavesTheKernelsBlocksInPlace) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  init(c.file());
  ASSERT_EQ(alloc(c.file(), 4096, 3, 0x1).offset, 0u);
  uint32_t region = 0x1, offset = 0;
  void* k = lld_video_mem_alloc(&vyr_dev.info, &region, 1000, 128, &offset, 3);
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(offset, 4096u) << "right above the user's block";

  init(c.file(), kGuiSize * 2);
  std::vector<vyrhw_vidmem_row> rows = dump(c.file());
  expect_consistent(rows);
  ASSERT_EQ(rows.size(), 3u) << "free, the kernel's block, free";
  EXPECT_EQ(rows[0].start, 0u) << "the user's block went";
  EXPECT_EQ(rows[1].start, 0x80000000u | 4096u);
  EXPECT_EQ(rows[1].size, 1u << 28 | 1000u) << "one owner, its own size";
  EXPECT_EQ(rows[1].alloc_offset, 4096u);

  Placed below = alloc(c.file(), 4096, 3, 0x1);
  Placed next = alloc(c.file(), 4096, 3, 0x1);
  EXPECT_EQ(below.offset, 0u);
  EXPECT_EQ(next.offset, 4096u + 1000u) << "past the kernel's block";
  EXPECT_EQ(lld_video_mem_free(&vyr_dev.info, k), 0);
  EXPECT_EQ(free_block(c.file(), below.offset), 0u);
  EXPECT_EQ(free_block(c.file(), next.offset), 0u);
  EXPECT_EQ(dump(c.file()).size(), 1u);
}

TEST(VidMem, BeforeInitialisationNothingIsHandedOut) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  EXPECT_EQ(alloc(c.file(), 64, 3, 0x1).result, 0u);
  EXPECT_EQ(free_block(c.file(), 0), 1u);
  std::vector<vyrhw_vidmem_row> rows(4);
  vyrhw_vidmem_op op{VYRHW_VIDMEM_DUMP, 0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rows.data())), 4};
  EXPECT_EQ(run(c.file(), op), 0u);
}

TEST(VidMem, ExhaustionIsReportedAndLeavesAConsistentTable) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  init(c.file());
  // Aligned small blocks leave free slivers between them, so records run out
  // before memory does.
  int placed = 0;
  while (alloc(c.file(), 1024, 3 | VYRHW_VIDMEM_WIDE, 0x1, 0x10000).result != 0) ++placed;
  EXPECT_TRUE(hk_log_contains("\n** VidMem Allocation Failed: Not enough memory. **"));
  EXPECT_GT(placed, 500);
  std::vector<vyrhw_vidmem_row> rows = dump(c.file());
  EXPECT_LE(rows.size(), static_cast<size_t>(VIDMEM_MCB_COUNT));
  expect_consistent(rows);
  // Whole memory in one request: no free block is that large.
  EXPECT_EQ(alloc(c.file(), kTotal, 3 | VYRHW_VIDMEM_WIDE, 0x1).result, 0u);
  // Everything goes with the process's exit request and merges back.
  vyrhw_vidmem_op exit_op{VYRHW_VIDMEM_EXIT};
  EXPECT_EQ(run(c.file(), exit_op), 0u);
  EXPECT_EQ(dump(c.file()).size(), 1u);
}

TEST(VidMem, KernelBlocksUseKernelAddresses) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  init(c.file());
  uint32_t region = 0x1, offset = 0;
  void* k = lld_video_mem_alloc(&vyr_dev.info, &region, 256, 16, &offset, 3);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k, const_cast<uint8_t*>(vyr_dev.fb_base) + offset);
  EXPECT_EQ(lld_video_mem_share(&vyr_dev.info, offset), k);
  EXPECT_EQ(dump(c.file())[0].size >> 28, 1u);  // the kernel is one owner, once
  EXPECT_EQ(free_block(c.file(), offset), 1u);  // not the user's block
  EXPECT_EQ(lld_video_mem_free(&vyr_dev.info, k), 0);
  EXPECT_EQ(dump(c.file()).size(), 1u);
}

struct ReclaimCtx {
  uint32_t offsets[3];
};

// Allocates a plain block, a kept block and shares the parent's block, then
// ends with the device open.
int child_allocates_and_dies(void* p) {
  auto* ctx = static_cast<ReclaimCtx*>(p);
  Client c;
  if (!c.file()) return 10;
  Placed plain = alloc(c.file(), 0x1000, 3, 0x1);
  Placed kept = alloc(c.file(), 0x1000, 3 | VYRHW_VIDMEM_KEEP, 0x1);
  if (!plain.result || !kept.result) return 11;
  if (share(c.file(), ctx->offsets[0]) == 0) return 12;
  if (free_block(c.file(), kept.offset) != 1) return 13;  // kept blocks refuse an ordinary free
  ctx->offsets[1] = plain.offset;
  ctx->offsets[2] = kept.offset;
  return 0;
}

TEST(VidMem, AClientThatEndsLosesItsBlocksAndTheLastCloseTakesKeptOnes) {
  TestMachine m(verbose());
  ASSERT_EQ(m.load_result(), 0);
  auto parent = std::make_unique<Client>();
  init(parent->file());
  Placed mine = alloc(parent->file(), 0x2000, 3, 0x1, 0x1000);
  uint32_t region = 0x1;
  void* kernel = lld_video_mem_alloc(&vyr_dev.info, &region, 0x800, 4, nullptr, 3);
  ASSERT_NE(kernel, nullptr);

  // The child's offsets come back through a shared page of kernel memory.
  auto* ctx = static_cast<ReclaimCtx*>(hk_kmalloc(sizeof(ReclaimCtx)));
  *ctx = {{mine.offset, 0, 0}};
  ASSERT_EQ(vyrtest::run_in_child(child_allocates_and_dies, ctx), 0);
  EXPECT_TRUE(hk_log_contains("\n** VidMem Free Failed: Address not found **"));
  hk_reap_dead_processes();  // unless the kernel's watcher was first
  EXPECT_EQ(hk_vfs_open_count(), 1);

  std::vector<vyrhw_vidmem_row> rows = dump(parent->file());
  expect_consistent(rows);
  auto row_at = [&](uint32_t offset) -> const vyrhw_vidmem_row* {
    for (const vyrhw_vidmem_row& r : rows)
      if ((r.start & 0x80000000u) && r.alloc_offset == offset) return &r;
    return nullptr;
  };
  ASSERT_NE(row_at(mine.offset), nullptr);
  EXPECT_EQ(row_at(mine.offset)->size >> 28, 1u);  // the child's share went
  EXPECT_EQ(row_at(ctx->offsets[1]), nullptr);     // its plain block went
  EXPECT_NE(row_at(ctx->offsets[2]), nullptr);     // its kept block stays
  uint32_t kernel_offset = static_cast<uint32_t>(static_cast<uint8_t*>(kernel) - vyr_dev.fb_base);
  EXPECT_NE(row_at(kernel_offset), nullptr);

  parent->close();  // the last client: every user block goes, the kernel's stays
  Client later;
  rows = dump(later.file());
  expect_consistent(rows);
  EXPECT_EQ(row_at(mine.offset), nullptr);
  EXPECT_EQ(row_at(ctx->offsets[2]), nullptr);
  EXPECT_NE(row_at(kernel_offset), nullptr);
  hk_kfree(ctx);
}

TEST(VidMem, DecoderBuffersAreWrittenIntoVideoMemory) {
  TestMachine m;
  ASSERT_EQ(m.load_result(), 0);
  Client c;
  init(c.file());
  Placed p = alloc(c.file(), 128, 3, 0x1);
  Placed q = alloc(c.file(), 128, 3, 0x1);
  ASSERT_NE(q.offset, 0u);
  std::memset(const_cast<uint8_t*>(vyr_dev.fb_base) + q.offset, 0xEE, 128);
  Serving s(c.file());
  EXPECT_EQ(lld_vdc_emergency_buff(&vyr_dev.info, 0), 0);  // offset 0: nothing
  EXPECT_EQ(vyr_dev.fb_base[p.offset], 0u);
  EXPECT_EQ(lld_vdc_emergency_buff(&vyr_dev.info, q.offset), 0);
  const volatile uint8_t* at = vyr_dev.fb_base + q.offset;
  const uint8_t head[] = {0x00, 0x00, 0x01, 0xB7, 0x00, 0x00, 0x01, 0xE0};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(at[i], head[i]);
  EXPECT_EQ(at[84], 0xB7);
  EXPECT_EQ(at[85], 0x00);
  EXPECT_EQ(at[127], 0x00);
  EXPECT_EQ(lld_vdc_inputflush_buff(&vyr_dev.info, q.offset), 0);
  bool zero = true;
  for (int i = 0; i < 128; ++i) zero = zero && at[i] == 0;
  EXPECT_TRUE(zero);
}

}  // namespace
