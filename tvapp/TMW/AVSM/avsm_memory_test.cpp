// The media window: the whole pool from region 1's start, handed out again
// at every call and taken under the module mutex (the layouts rebuild region
// 1 under it); no block before the pool exists; and the placement of a
// picture buffer by its data format.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/AVSM/avsm_context.h"
#include "tvapp/TMW/AVSM/avsm_ops.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/AVSM/avsm_testing.h"
#include "tvapp/chiplib/core/vyrcore_regs.h"

namespace {

using avsmtest::calls;
using avsmtest::expect_in_order;

TEST(AvsmPictureBuffer, AFormat6BufferStartsOn1024BytesAnyOtherOn2048AndTheStrideOn128Pixels) {
  alignas(4096) static uint8_t memory[16384];
  struct Case {
    uint32_t width, kind, offset, aligned, stride;
  };
  // clang-format off
  const Case cases[] = {
      {720, 6, 0, 0, 768},       {720, 6, 1, 1024, 768},     {720, 6, 1024, 1024, 768}, {1, 6, 1025, 2048, 128},
      {720, 11, 0, 0, 768},      {720, 11, 1024, 2048, 768}, {128, 11, 2048, 2048, 128}, {129, 11, 2049, 4096, 256},
      {0, 0, 4095, 4096, 0},     {1920, 12, 6000, 6144, 1920},
  };
  // clang-format on
  for (const Case& c : cases) {
    const AvsmPictureRecord record{c.width, 480, c.kind, 0x55, memory + c.offset};
    uint8_t* buffer = nullptr;
    uint32_t stride = 0;
    EXPECT_EQ(AVSM_AlignVideoBuffer(&record, &buffer, &stride), 0);
    EXPECT_EQ(buffer - memory, static_cast<ptrdiff_t>(c.aligned)) << "kind " << c.kind << " offset " << c.offset;
    EXPECT_EQ(stride, c.stride) << "width " << c.width;
  }
}

class AvsmMediaWindow : public avsmtest::Board {};

TEST_F(AvsmMediaWindow, BeforeThePoolExistsThereIsNoBlock) {
  in_child([] {
    void* address = reinterpret_cast<void*>(1);
    uint32_t size = 7;
    EXPECT_EQ(AVSM_GetVideoMemory(&address, &size), 0);
    EXPECT_EQ(address, nullptr);
    EXPECT_EQ(size, 0u);
  });
}

TEST_F(AvsmMediaWindow, EveryCallEmptiesRegion1AndHandsOutTheWholePoolFromItsStartUnderTheModuleMutex) {
  in_child([] {
    avsmtest::initialise(0);
    auto* aperture = static_cast<uint8_t*>(VyrCore_GetAperVirtBaseAddr(0, 1));
    ASSERT_NE(aperture, nullptr);
    const uint32_t pool = avsm_vmem_base();
    ASSERT_EQ(pool % 4096, 0u);
    // A window layout holds part of region 1.
    uint32_t offset = 0;
    ASSERT_EQ(avsm_vmem_alloc(&offset, nullptr, 0x1000, 128, 1), 0);
    ASSERT_NE(g_avsmRegions.next1, pool);
    for (int round = 0; round < 2; ++round) {
      void* address = nullptr;
      uint32_t size = 0;
      {
        avsmtest::Watch watch;
        EXPECT_EQ(AVSM_GetVideoMemory(&address, &size), 0);
      }
      EXPECT_EQ(address, aperture + pool) << "round " << round;
      EXPECT_EQ(size, AVSM_VIDEO_MEMORY_BYTES);
      EXPECT_EQ(avsm_vmem_used(1), AVSM_VIDEO_MEMORY_BYTES) << "region 2 included";
      EXPECT_EQ(g_avsmRegions.next1, pool + AVSM_VIDEO_MEMORY_BYTES);
      expect_in_order(calls(), {{"VyrCore_MutexLock", {gpAVSM->mutex}},
                                {"VyrCore_GetAperVirtBaseAddr", {0, 1}},
                                {"VyrCore_MutexUnlock", {gpAVSM->mutex}}});
      steps::clear();
    }
    // Null out words are skipped.
    EXPECT_EQ(AVSM_GetVideoMemory(nullptr, nullptr), 0);
  });
}

}  // namespace
