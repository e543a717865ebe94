// Buddy-block memory pools: block sizes served, splits and merges as the
// block map shows them, the pool check and the pointers refused.
#include "tvapp/TMW/ace/ace_pool.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/TMW/ace/ace_heap_testing.h"

namespace {

// Exercises the pool through its public calls and also reads the map bytes directly, so that
// splits and merges are checked as well as returned addresses. Most tests share a fixture that
// builds a fresh 32 KB pool, eight blocks of 32 units, and compares the count of live heap blocks
// once it is deleted. The pool check serves as the test that a sequence of calls has left the map
// as creation made it.
constexpr uint32_t k32K = 32 * 1024;

class AcePool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the pool exists, so that TearDown can expect the same number after deletion.
    before_ = acetest::heap_live_count();
    ASSERT_EQ(Ace_CreateMemPool(&pool_, 0x444D58, k32K), ACE_OK);
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override {
    // The pointer is still null if creation failed, and there is then nothing to delete.
    if (pool_) {
      EXPECT_EQ(Ace_DeleteMemPool(pool_), ACE_OK);
    }
    EXPECT_EQ(acetest::heap_live_count(), before_);  // header, memory and map returned
  }
  uint8_t* at(uint32_t unit) const { return pool_->memory + unit * ACE_POOL_UNIT; }
  void* alloc(uint32_t size) {
    // A non-null start value shows that the call really wrote the pointer.
    void* block = reinterpret_cast<void*>(1);
    EXPECT_EQ(Ace_MemAlloc(pool_, &block, size), ACE_OK) << size;
    return block;
  }

  ACE_MEMORY_POOL* pool_ = nullptr;
  size_t before_ = 0;
};

TEST_F(AcePool, AFreshPoolIsEightFreeBlocksOf4096WithNaturalClasses) {
  EXPECT_EQ(pool_->magic, ACE_POOL_MAGIC);
  EXPECT_EQ(pool_->ownerId, 0x444D58u);
  EXPECT_EQ(pool_->size, k32K);
  EXPECT_EQ(pool_->unitCount, 256u);
  // Unit -> its byte: 12 free at every multiple of 32, else the natural
  // class with bit 7 set.
  const struct {
    uint32_t unit;
    uint8_t entry;
  } cases[] = {{0, 12},       {32, 12},      {224, 12},     {16, 0x80 | 11}, {8, 0x80 | 10}, {24, 0x80 | 10},
               {4, 0x80 | 9}, {2, 0x80 | 8}, {1, 0x80 | 7}, {255, 0x80 | 7}, {48, 0x80 | 11}};
  for (const auto& c : cases) EXPECT_EQ(pool_->map[c.unit], c.entry) << c.unit;
  EXPECT_EQ(Ace_CheckMemPool(pool_), ACE_OK);
}

TEST_F(AcePool, ThirtyTwoKilobytesServeEightBlocksOf4096AndRefuseTheNinth) {
  // Equal candidates go to the lowest unit, so the blocks come out in address order, 32 units
  // apart.
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(alloc(4096), at(i * 32));
  void* block = reinterpret_cast<void*>(1);
  EXPECT_EQ(Ace_MemAlloc(pool_, &block, 4096), ACE_ERROR_NO_MEMORY);
  EXPECT_EQ(block, nullptr);
  // With every 4096-byte block taken, no byte has bit 7 clear, so even one byte is refused.
  EXPECT_EQ(Ace_MemAlloc(pool_, &block, 1), ACE_ERROR_NO_MEMORY);
}

TEST_F(AcePool, RequestsAreServedByTheSmallestPowerOfTwoThatHoldsThem) {
  // The edges lie where halving stops: 128 still fits half of a 256-byte block, while 129 does not
  // and keeps class 8. A request of 0 gets the smallest block, and 4097 exceeds the largest.
  const struct {
    uint32_t request;
    uint8_t block_class;  // 0: refused
  } cases[] = {{0, 7},     {1, 7},     {128, 7},   {129, 8},  {300, 9},
               {2048, 11}, {2049, 12}, {4096, 12}, {4097, 0}, {0xFFFFFFFF, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    void* block = reinterpret_cast<void*>(1);
    if (!c.block_class) {
      EXPECT_EQ(Ace_MemAlloc(pool_, &block, c.request), ACE_ERROR_NO_MEMORY);
      EXPECT_EQ(block, nullptr);
      continue;
    }
    ASSERT_EQ(Ace_MemAlloc(pool_, &block, c.request), ACE_OK);
    EXPECT_EQ(block, at(0));  // a fresh pool: always from its first block
    EXPECT_EQ(pool_->map[0], 0x80 | c.block_class);
    EXPECT_EQ(Ace_MemFree(pool_, block), ACE_OK);
    // Each case must merge back to a whole 4096-byte block, or the next one would not start from a
    // fresh pool.
    EXPECT_EQ(Ace_CheckMemPool(pool_), ACE_OK);
  }
}

TEST_F(AcePool, ThreeHundredBytesSplitTheFirstBlockThreeTimes) {
  EXPECT_EQ(alloc(300), at(0));
  EXPECT_EQ(pool_->map[0], 0x80 | 9);
  EXPECT_EQ(pool_->map[4], 9);    // free 512
  EXPECT_EQ(pool_->map[8], 10);   // free 1024
  EXPECT_EQ(pool_->map[16], 11);  // free 2048
  // The next requests take the smallest free block that fits.
  EXPECT_EQ(alloc(1000), at(8));
  EXPECT_EQ(alloc(200), at(4));  // 512 split into 256 + 256
  // Unit 6 is the upper half of the 512-byte block at unit 4, now free with 256 bytes.
  EXPECT_EQ(pool_->map[6], 8);
  EXPECT_EQ(alloc(2000), at(16));
  // No remainder of the first block could hold 3000 bytes, so the second 4096-byte block is
  // opened.
  EXPECT_EQ(alloc(3000), at(32));
}

TEST_F(AcePool, TwoSmallBlocksAreNeighboursAndMergeBackWhenFreed) {
  void* a = alloc(128);
  // The first request left unit 1 as a free 128-byte block, and that size ends the search.
  void* b = alloc(100);
  EXPECT_EQ(a, at(0));
  EXPECT_EQ(b, at(1));
  EXPECT_EQ(Ace_MemFree(pool_, a), ACE_OK);
  EXPECT_EQ(pool_->map[0], 7);  // free, its buddy still taken
  EXPECT_EQ(Ace_MemFree(pool_, b), ACE_OK);
  // Freeing unit 1 starts a chain: it joins unit 0, then the free halves at units 2, 4, 8 and 16,
  // raising the class from 7 to 12.
  EXPECT_EQ(pool_->map[0], 12);
  EXPECT_EQ(Ace_CheckMemPool(pool_), ACE_OK);
}

TEST_F(AcePool, BlocksFreedInAnyOrderRestoreTheFreshMap) {
  void* blocks[6];
  // These land at units 0, 4, 16, 8, 6 and 32. The free order below leaves several merges blocked
  // at first: unit 8 must wait for unit 0 to grow to 1024 bytes, and the 2048-byte block at unit
  // 16, freed last, completes the first 4096.
  const uint32_t sizes[] = {300, 128, 2048, 600, 129, 4000};
  for (int i = 0; i < 6; ++i) blocks[i] = alloc(sizes[i]);
  for (int i : {3, 0, 5, 1, 4, 2}) EXPECT_EQ(Ace_MemFree(pool_, blocks[i]), ACE_OK);
  EXPECT_EQ(Ace_CheckMemPool(pool_), ACE_OK);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(alloc(4096), at(i * 32));
}

TEST_F(AcePool, TheCheckNamesTheFirstUnitThatDiffersAndPrintsTheMap) {
  void* block = alloc(128);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Ace_CheckMemPool(pool_), ACE_ERROR_POOL_CHECK);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string first = "dmx: block 0 size does not match (7 != 12)\n";
  // Only the start is compared, because the map dump follows the message in the same output.
  ASSERT_EQ(out.substr(0, first.size()), first);
  EXPECT_NE(out.find("dmx: Block 000, Size 7, Status = 128\n"), std::string::npos);
  // Unit 1 is the free half left by the last split, hence status 0, while unit 0 is in use and
  // shows 128.
  EXPECT_NE(out.find("dmx: Block 001, Size 7, Status = 0\n"), std::string::npos);
  EXPECT_NE(out.find("dmx: Block 032, Size 12, Status = 0\n"), std::string::npos);
  EXPECT_NE(out.find("dmx: Block 255, Size 7, Status = 128\n"), std::string::npos);
  EXPECT_EQ(Ace_MemFree(pool_, block), ACE_OK);

  // A 4096-byte block taken: that unit is not free.
  block = alloc(4096);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Ace_CheckMemPool(pool_), ACE_ERROR_POOL_CHECK);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("dmx: block 0, of size 4096 is not free\n", 0), 0u);
  EXPECT_EQ(Ace_MemFree(pool_, block), ACE_OK);
  EXPECT_EQ(Ace_CheckMemPool(pool_), ACE_OK);
}

TEST_F(AcePool, AStrayFreeInsideAFreeBlockIsFoundAtEveryClassDownTo128Bytes) {
  // Freeing a pointer that was never handed out, at the first unit of each
  // smaller class, marks that unit a free block of its class: the check
  // names it by the class number.
  const struct {
    uint32_t unit;
    uint8_t block_class;
  } cases[] = {{16, 11}, {8, 10}, {4, 9}, {2, 8}, {1, 7}, {255, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    ASSERT_EQ(Ace_MemFree(pool_, at(c.unit)), ACE_OK);
    // The class is unchanged because no merge takes place: the buddy's byte either has another
    // class, as unit 0 has with 12, or is marked used, as unit 254 is.
    EXPECT_EQ(pool_->map[c.unit], c.block_class);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Ace_CheckMemPool(pool_), ACE_ERROR_POOL_CHECK);
    const std::string line =
        "dmx: block " + std::to_string(c.unit) + ", of size " + std::to_string(c.block_class) + " is free\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind(line, 0), 0u) << line;
    pool_->map[c.unit] = 0x80 | c.block_class;  // as creation left it
    EXPECT_EQ(Ace_CheckMemPool(pool_), ACE_OK);
  }
}

TEST_F(AcePool, PointersOutsideThePoolAndWrongPoolsAreRefused) {
  // One byte past the end and one before the start test both bounds of the address range.
  EXPECT_EQ(Ace_MemFree(pool_, pool_->memory + pool_->size), ACE_ERROR_OUTSIDE_POOL);
  EXPECT_EQ(Ace_MemFree(pool_, pool_->memory - 1), ACE_ERROR_OUTSIDE_POOL);
  EXPECT_EQ(Ace_MemFree(pool_, nullptr), ACE_ERROR_OUTSIDE_POOL);
  EXPECT_EQ(Ace_CheckMemPool(pool_), ACE_OK);

  // The copy shares the real pool's memory and map pointers. The magic is tested before either is
  // used, so the calls below leave the real pool intact for TearDown.
  ACE_MEMORY_POOL wrong = *pool_;
  wrong.magic = ACE_POOL_DELETED;
  void* block = reinterpret_cast<void*>(1);
  EXPECT_EQ(Ace_MemAlloc(&wrong, &block, 16), ACE_ERROR_BAD_HANDLE);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(Ace_MemFree(&wrong, pool_->memory), ACE_ERROR_BAD_HANDLE);
  EXPECT_EQ(Ace_CheckMemPool(&wrong), ACE_ERROR_BAD_HANDLE);
  EXPECT_EQ(Ace_DeleteMemPool(&wrong), ACE_ERROR_BAD_HANDLE);
  EXPECT_EQ(Ace_MemAlloc(nullptr, &block, 16), ACE_ERROR_BAD_HANDLE);
  EXPECT_EQ(Ace_MemAlloc(pool_, nullptr, 16), ACE_ERROR_NULL_POINTER);
}

TEST(AcePoolCreate, SizesThatAreNotWholeBlocksAreRefusedAndNothingIsKept) {
  const size_t before = acetest::heap_live_count();
  // 4224 is a multiple of the 128-byte unit but not of 4096, so it shows that the larger block
  // size decides.
  for (uint32_t size : {0u, 4095u, 4096u + 128u, 100u}) {
    ACE_MEMORY_POOL* pool = reinterpret_cast<ACE_MEMORY_POOL*>(1);
    EXPECT_EQ(Ace_CreateMemPool(&pool, 1, size), ACE_ERROR_NO_MEMORY) << size;
    EXPECT_EQ(pool, nullptr);
  }
  // The size is tested before the first allocation, so a refused call leaves the heap count
  // unchanged.
  EXPECT_EQ(acetest::heap_live_count(), before);
  EXPECT_EQ(Ace_CreateMemPool(nullptr, 1, 4096), ACE_ERROR_NULL_POINTER);
}

}  // namespace
