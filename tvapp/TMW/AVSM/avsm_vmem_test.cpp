// The two video memory regions of the stream manager's pool: where they
// lie, allocations rounded up to their alignment (none packs them), resets,
// the used words, regions other than 1 and 2, and the pool's end.
#include <gtest/gtest.h>

#include <cstring>

#include "tvapp/TMW/AVSM/avsm_ops.h"

namespace {

// Checks the video memory pool's bookkeeping through its public calls and the g_avsmRegions record
// behind them. Each test starts with avsm_vmem_init, because the record is global, and resets a
// region before allocating from it, because the used words hold the region sizes at first. Region
// 1 starts at kPool and region 2 at 0xD80000 above it. Refusals are checked by their code and by
// the state they must leave alone.
constexpr uint32_t kPool = 0x01000000;

TEST(AvsmRegions, ThePoolHoldsRegion1ThenRegion2) {
  avsm_vmem_init(kPool);
  EXPECT_EQ(g_avsmRegions.base1, kPool);
  EXPECT_EQ(g_avsmRegions.next1, kPool);
  EXPECT_EQ(g_avsmRegions.base2, kPool + 0xD80000);
  EXPECT_EQ(g_avsmRegions.next2, kPool + 0xD80000);
  EXPECT_EQ(avsm_vmem_used(1), 0xD80000u) << "the region sizes stand in until the first reset";
  EXPECT_EQ(avsm_vmem_used(2), 0x1280000u);
  EXPECT_EQ(avsm_vmem_base(), kPool);
}

TEST(AvsmRegions, BlocksAreRoundedUpToTheirAlignmentOrPackedWithoutOne) {
  avsm_vmem_init(kPool);
  ASSERT_EQ(avsm_vmem_reset(1), 0);
  EXPECT_EQ(avsm_vmem_used(1), 0u);
  struct Case {
    uint32_t size, alignment, offset, used;
  };
  // The cases build on each other, so their order matters. used counts padding as well: after 128
  // bytes, a 10-byte block aligned to 4096 starts at 4096 and leaves 4106 used. The next one
  // rounds 4106 up to 4108 and ends at 4114. An empty block returns the current position and moves
  // nothing.
  const Case cases[] = {{100, 0, kPool, 100},       {28, 0, kPool + 100, 128},    {10, 4096, kPool + 4096, 4106},
                        {6, 4, kPool + 4108, 4114}, {1, 128, kPool + 4224, 4225}, {0, 0, kPool + 4225, 4225}};
  for (const Case& c : cases) {
    uint32_t offset = 0;
    // Starts non-null so that the nullptr expected below shows the call really wrote the output.
    void* address = reinterpret_cast<void*>(1);
    EXPECT_EQ(avsm_vmem_alloc(&offset, &address, c.size, c.alignment, 1), 0);
    EXPECT_EQ(offset, c.offset) << "size " << c.size << " alignment " << c.alignment;
    EXPECT_EQ(avsm_vmem_used(1), c.used);
    EXPECT_EQ(address, nullptr) << "no video memory mapped in this process";
  }
  // Nothing bounds region 1: it may run on into region 2's space.
  uint32_t offset = 0;
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, 0xD80000, 0, 1), 0);
  EXPECT_EQ(avsm_vmem_used(1), 4225u + 0xD80000u);
  ASSERT_EQ(avsm_vmem_reset(1), 0);
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, 8, 0, 1), 0);
  EXPECT_EQ(offset, kPool) << "a reset empties the region";
}

TEST(AvsmRegions, ARegionOtherThan1Or2IsRefusedAndChangesNothing) {
  avsm_vmem_init(kPool);
  const AVSM_VMEM_REGIONS before = g_avsmRegions;
  for (const uint32_t region : {0u, 3u, 0xFFFFFFFFu}) {
    // A recognisable value that must survive, showing a refused call leaves the output alone.
    uint32_t offset = 0x55;
    EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, 16, 4, region), AVSM_VMEM_BAD_REGION);
    EXPECT_EQ(offset, 0x55u);
    EXPECT_EQ(avsm_vmem_reset(region), AVSM_VMEM_BAD_REGION);
    // The used query returns an unsigned word, so its error code arrives through the same value as
    // a size and has to be compared after a cast.
    EXPECT_EQ(avsm_vmem_used(region), static_cast<uint32_t>(AVSM_VMEM_BAD_REGION));
    EXPECT_EQ(avsm_vmem_set_used(region, 1), AVSM_VMEM_BAD_REGION);
  }
  EXPECT_EQ(std::memcmp(&before, &g_avsmRegions, sizeof before), 0);
}

TEST(AvsmRegions, NoBlockPassesTheEndOfThePool) {
  avsm_vmem_init(kPool);
  ASSERT_EQ(avsm_vmem_reset(1), 0);
  ASSERT_EQ(avsm_vmem_reset(2), 0);
  uint32_t offset = 0;
  // Region 2 ends where the pool ends; region 1 may run into it, not past it.
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, 0x1280000, 0, 2), 0);
  // 0xD80000 + 0x1280000 makes a pool of 0x2000000 bytes.
  EXPECT_EQ(offset + 0x1280000, kPool + AVSM_POOL_BYTES);
  const AVSM_VMEM_REGIONS full = g_avsmRegions;
  offset = 0x55;
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, 1, 0, 2), AVSM_ERROR_NO_VIDEO_MEMORY);
  EXPECT_EQ(offset, 0x55u);
  EXPECT_EQ(std::memcmp(&full, &g_avsmRegions, sizeof full), 0) << "a refused block changes nothing";
  // Region 2 is full at this point and region 1 still gets the whole pool: its limit is the pool's
  // end, not what region 2 holds.
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, AVSM_POOL_BYTES, 0, 1), 0) << "the whole pool from region 1";
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, 0, 0, 1), 0) << "an empty block at the end";
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, 1, 0, 1), AVSM_ERROR_NO_VIDEO_MEMORY);
  // The alignment counts: a block that fits but whose aligned start does not.
  ASSERT_EQ(avsm_vmem_reset(1), 0);
  // Leaves 8 bytes. Aligned to 16, the next start rounds up to the pool's end, where 4 bytes no
  // longer fit; aligned to 8, it stays at the end minus 8 and they do.
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, AVSM_POOL_BYTES - 8, 0, 1), 0);
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, 4, 16, 1), AVSM_ERROR_NO_VIDEO_MEMORY);
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, 4, 8, 1), 0);
  EXPECT_EQ(offset, kPool + AVSM_POOL_BYTES - 8);
  // The next free address is now 0x02FFFFFC; adding 0xFFFFFFFF in 32 bits would give 0x02FFFFFB,
  // which looks as if it were inside the pool.
  EXPECT_EQ(avsm_vmem_alloc(&offset, nullptr, 0xFFFFFFFF, 0, 1), AVSM_ERROR_NO_VIDEO_MEMORY) << "no wrap-round";
}

// Setting a used word also moves that region's next address to base plus the value. Region 1
// accepts this only while region 2's used word is 0: refused at 0x1280000, accepted after the
// reset, refused again once region 2 is set to 32, with region 1 staying at 64.
TEST(AvsmRegions, Region1CannotBeSetWhileRegion2HoldsAnything) {
  avsm_vmem_init(kPool);
  EXPECT_EQ(avsm_vmem_set_used(1, 64), AVSM_VMEM_REGION2_IN_USE) << "region 2's size stands in its used word";
  ASSERT_EQ(avsm_vmem_reset(2), 0);
  EXPECT_EQ(avsm_vmem_set_used(1, 64), 0);
  EXPECT_EQ(avsm_vmem_used(1), 64u);
  EXPECT_EQ(g_avsmRegions.next1, kPool + 64);
  EXPECT_EQ(avsm_vmem_set_used(2, 32), 0);
  EXPECT_EQ(g_avsmRegions.next2, kPool + 0xD80000 + 32);
  EXPECT_EQ(avsm_vmem_set_used(1, 8), AVSM_VMEM_REGION2_IN_USE);
  EXPECT_EQ(avsm_vmem_used(1), 64u);
}

}  // namespace
