// The photo buffer pool: the carving of media windows of several sizes, the
// ring's replacement while browsing, forgotten nodes and slots, the thumbnail
// ring and the grid surface, and every allocation failing in turn.
#include <gtest/gtest.h>

#include <cstring>

#include "tvapp/media/imaging/img_engine_testing.h"

namespace {

using namespace imgtest;

using PoolTest = ImagingEngineTest;

struct LayoutCase {
  const char* what;
  uint32_t window;
  uint32_t photos;
  uint32_t spare_at;  // from the window's base
  uint32_t thumbs;
  bool heap;
  uint32_t thumbs_at;  // from the window's base (video memory only)
};

// clang-format off
const LayoutCase kLayouts[] = {
    {"32 MB",   32 * kMb,            5, 26 * kMb, 20, false, 31 * kMb},
    {"11 MB",   11 * kMb,            1,  6 * kMb, 20, true,  0},
    {"15.5 MB", 31 * kMb / 2,        1,  6 * kMb, 40, false, 11 * kMb},
    {"16 MB",   16 * kMb,            1,  6 * kMb, 40, false, 11 * kMb},
};
// clang-format on

TEST_F(PoolTest, LayoutsOfTheMediaWindow) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.what);
    mem_shutdown();
    window_set_size(c.window);
    ASSERT_EQ(pool_init(), 0);
    const PhotoPool* p = pool_state();
    ASSERT_TRUE(p->ready);
    uint8_t* base = window_base();
    EXPECT_EQ(p->base, base);
    EXPECT_EQ(p->start, base + kMb);
    EXPECT_EQ(p->photo_count, c.photos);
    for (uint32_t i = 0; i < p->photo_count; ++i) {
      EXPECT_EQ(p->nodes[i].buffer, base + kMb + i * kPoolSlotBytes);
      EXPECT_EQ(p->nodes[i].key, -1);
      EXPECT_EQ(p->nodes[i].state, kSlotFree);
      EXPECT_EQ(p->nodes[i].next, &p->nodes[(i + 1) % p->photo_count]);
      EXPECT_EQ(p->nodes[i].prev, &p->nodes[(i + p->photo_count - 1) % p->photo_count]);
    }
    EXPECT_EQ(p->spare, base + c.spare_at);
    EXPECT_EQ(p->thumb_count, c.thumbs);
    EXPECT_EQ(p->thumbs_on_heap, c.heap);
    if (!c.heap) {
      EXPECT_EQ(p->thumb_area, base + c.thumbs_at);
    }
    for (uint32_t i = 0; i < p->thumb_count; ++i) {
      EXPECT_EQ(p->thumbs[i].buffer, p->thumb_area + i * kPoolThumbBytes);
      EXPECT_EQ(p->thumbs[i].next, &p->thumbs[(i + 1) % p->thumb_count]);
    }
    // Every slot, the spare buffer and the thumbnails lie inside the window.
    if (!c.heap) {
      EXPECT_LE(p->thumb_area + p->thumb_count * kPoolThumbBytes, base + c.window);
    }
    EXPECT_LE(p->spare + kPoolSlotBytes, c.heap ? base + c.window : p->thumb_area);
    // A second build keeps the pool.
    EXPECT_EQ(pool_init(), 0);
    EXPECT_EQ(pool_state()->nodes, p->nodes);
  }
}

TEST_F(PoolTest, TheHeapCacheIsLabelledAndCounted) {
  mem_shutdown();
  ASSERT_EQ(mem_init(kMemCounting), 0);
  window_set_size(11 * kMb);
  testing::internal::CaptureStdout();
  ASSERT_EQ(pool_init(), 0);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("bytes for Array of Full-size Buffer Nodes"), std::string::npos) << log;
  EXPECT_NE(log.find("EDE Alloc 1024000 bytes for Thumbnail cache"), std::string::npos) << log;
  EXPECT_EQ(mem_counters().in_use,
            static_cast<int32_t>(sizeof(FullSizeBufferNode) + 20 * sizeof(ThumbnailSlot) + 1024000));
  testing::internal::CaptureStdout();
  mem_shutdown();  // releases the pool through the counting kind
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(pool_state()->ready);
  EXPECT_EQ(pool_state()->nodes, nullptr);
}

TEST_F(PoolTest, NoOrTooLittleVideoMemory) {
  window_set_size(0);
  EXPECT_EQ(pool_init(), IMG_UNKNOWN_ERROR);
  EXPECT_FALSE(pool_state()->ready);
  window_set_size(10 * kMb);  // one whole slot after the first megabyte
  EXPECT_EQ(pool_init(), 40);
  EXPECT_FALSE(pool_state()->ready);
  EXPECT_EQ(pool_state()->base, nullptr);
  // The engine reports either as no pool.
  EXPECT_EQ(img_set_source(kReaderPlain, -1), kImgOk);
  EXPECT_EQ(img_init(), kImgNoSlot);
  window_set_size(32 * kMb);
  EXPECT_EQ(img_init(), kImgOk);
}

// Browsing forwards then backwards follows the viewer: keys 1 to 5 take the
// free nodes, key 6 the node of key 1; keys 5 to 2 again are cached, and key
// 1 then takes the node of key 6, which becomes the oldest.
TEST_F(PoolTest, BrowsingReplacesInTheViewersDirection) {
  ASSERT_EQ(pool_init(), 0);
  PhotoPool* p = pool_state();
  ASSERT_EQ(p->photo_count, 5u);
  auto show = [p](int32_t key) -> FullSizeBufferNode* {
    FullSizeBufferNode* n = pool_find_photo_node(key);
    if (!n || n->state != kSlotReady) {
      uint8_t* buffer = nullptr;
      n = pool_get_photo_node(key, &buffer);
      EXPECT_NE(n, nullptr);
      if (!n) return nullptr;
      EXPECT_EQ(buffer, n->buffer);
      EXPECT_EQ(n->state, kSlotInUse);
      n->state = kSlotReady;
    }
    p->current = n;
    return n;
  };
  for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(show(k), &p->nodes[k - 1]) << k;
  EXPECT_EQ(p->newest, &p->nodes[4]);
  EXPECT_EQ(p->oldest, &p->nodes[0]);
  EXPECT_EQ(show(6), &p->nodes[0]);
  EXPECT_EQ(pool_find_photo_node(1), nullptr);
  EXPECT_EQ(p->newest, &p->nodes[0]);
  EXPECT_EQ(p->oldest, &p->nodes[1]);
  for (int32_t k = 5; k >= 2; --k) EXPECT_EQ(show(k), &p->nodes[k - 1]) << k;
  EXPECT_EQ(show(1), &p->nodes[0]);
  EXPECT_EQ(pool_find_photo_node(6), nullptr);
  EXPECT_EQ(p->oldest, &p->nodes[0]);
  EXPECT_EQ(p->newest, &p->nodes[4]);
  // No out word, no node.
  EXPECT_EQ(pool_get_photo_node(7, nullptr), nullptr);
}

// Jumping ahead with the current photo in the middle of the ring: a key
// above the newest goes forwards, one below the oldest backwards, and one in
// between takes the node after the current one.
TEST_F(PoolTest, KeysOutsideTheCachedRangeFollowTheirSide) {
  ASSERT_EQ(pool_init(), 0);
  PhotoPool* p = pool_state();
  uint8_t* buffer = nullptr;
  for (int32_t k = 10; k <= 50; k += 10) pool_get_photo_node(k, &buffer)->state = kSlotReady;
  p->current = pool_find_photo_node(30);
  EXPECT_EQ(pool_get_photo_node(60, &buffer), &p->nodes[0]);  // forwards: the oldest goes
  EXPECT_EQ(p->newest, &p->nodes[0]);
  EXPECT_EQ(p->oldest, &p->nodes[1]);
  p->nodes[0].state = kSlotReady;
  EXPECT_EQ(pool_get_photo_node(5, &buffer), &p->nodes[0]);  // below the oldest (20): the newest goes
  EXPECT_EQ(p->oldest, &p->nodes[0]);
  EXPECT_EQ(p->newest, &p->nodes[4]);
  p->nodes[0].state = kSlotReady;
  // 35 lies between the oldest (5) and the newest (50): after the current (30).
  EXPECT_EQ(pool_get_photo_node(35, &buffer), &p->nodes[3]);
  EXPECT_EQ(p->oldest, &p->nodes[0]);
  EXPECT_EQ(p->newest, &p->nodes[4]);
}

// A forgotten ready node answers to no key but keeps its place in the ring:
// it is not taken before the ring reaches it.
TEST_F(PoolTest, AForgottenNodeIsNotReusedEarly) {
  ASSERT_EQ(pool_init(), 0);
  PhotoPool* p = pool_state();
  uint8_t* buffer = nullptr;
  for (int32_t k = 1; k <= 5; ++k) {
    FullSizeBufferNode* n = pool_get_photo_node(k, &buffer);
    n->state = kSlotReady;
    p->current = n;
  }
  pool_forget_photo_node(3);
  EXPECT_EQ(pool_find_photo_node(3), nullptr);
  EXPECT_EQ(p->nodes[2].state, kSlotReady);
  EXPECT_EQ(p->nodes[2].key, -1);
  for (int32_t k = 6; k <= 7; ++k) {
    FullSizeBufferNode* n = pool_get_photo_node(k, &buffer);
    EXPECT_NE(n, &p->nodes[2]) << k;
    n->state = kSlotReady;
    p->current = n;
  }
  EXPECT_EQ(pool_get_photo_node(8, &buffer), &p->nodes[2]);  // the ring has reached it
}

TEST_F(PoolTest, ThumbnailRingAndResets) {
  ASSERT_EQ(pool_init(), 0);
  PhotoPool* p = pool_state();
  // The cursor starts on the first slot: the ring hands out the next one.
  for (uint32_t i = 1; i <= p->thumb_count + 1; ++i) {
    ThumbnailSlot* s = pool_get_thumb_slot();
    EXPECT_EQ(s, &p->thumbs[i % p->thumb_count]);
    s->key = static_cast<int32_t>(100 + i);
    s->state = kSlotReady;
  }
  ThumbnailSlot* s = pool_find_thumb_slot(102);
  ASSERT_NE(s, nullptr);
  pool_forget_thumb_slot(102);
  EXPECT_EQ(pool_find_thumb_slot(102), nullptr);
  EXPECT_EQ(s->state, kSlotReady);
  pool_reset_thumb_slots();
  pool_reset_photo_nodes();
  for (uint32_t i = 0; i < p->thumb_count; ++i) {
    EXPECT_EQ(p->thumbs[i].key, -1);
    EXPECT_EQ(p->thumbs[i].state, kSlotFree);
  }
  EXPECT_EQ(p->current, nullptr);
  EXPECT_EQ(p->newest, &p->nodes[0]);
}

TEST_F(PoolTest, GridSurfaceLivesInTheSpareBuffer) {
  AvsmPictureRecord request{960, 540, kImageAlignKind, 0, nullptr};
  EXPECT_FALSE(pool_place_grid_surface(&request));  // no pool yet
  EXPECT_EQ(pool_clear_grid_surface(), 0);
  ASSERT_EQ(pool_init(), 0);
  PhotoPool* p = pool_state();
  ASSERT_TRUE(pool_place_grid_surface(&request));
  EXPECT_EQ(request.buffer, p->spare);  // 26 MB from the base: on a 2048-byte boundary
  EXPECT_EQ(p->grid.stride, 1024u);
  EXPECT_EQ(p->grid.state, kGridPlaced);
  std::memset(p->spare, 0x11, kPoolSlotBytes);
  EXPECT_EQ(pool_clear_grid_surface(), 1);
  EXPECT_EQ(p->grid.state, kGridPlaced | kGridCleared);
  const auto* words = reinterpret_cast<const uint32_t*>(p->spare);
  for (size_t i = 0; i < 540u * 1024 / 2; ++i) ASSERT_EQ(words[i], 0x80008000u) << i;
  EXPECT_EQ(p->spare[540u * 1024 * 2], 0x11);  // nothing beyond the surface
  // A surface larger than the spare buffer is not placed.
  AvsmPictureRecord huge{1920, 1400, kImageAlignKind, 0, nullptr};
  EXPECT_FALSE(pool_place_grid_surface(&huge));
  uint8_t* start = nullptr;
  uint32_t size = 0;
  pool_get_free_region(&start, &size);
  EXPECT_EQ(start, window_base() + 31 * kMb);
  EXPECT_EQ(size, kMb);
}

// Every allocation of the pool failing in turn gives 2, leaves the pool not
// ready and nothing in use.
TEST_F(PoolTest, EachAllocationFailingLeavesNothing) {
  for (int32_t fail_at = 1;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    for (uint32_t window : {32 * kMb, 11 * kMb}) {
      mem_shutdown();
      ASSERT_EQ(mem_init(kMemCounting), 0);
      mem_set_fail_at(fail_at);
      window_set_size(window);
      testing::internal::CaptureStdout();
      const int st = pool_init();
      const std::string log = testing::internal::GetCapturedStdout();
      if (st == 0) {
        EXPECT_GT(fail_at, window == 11 * kMb ? 3 : 2);
        continue;
      }
      EXPECT_EQ(st, IMG_OUT_OF_MEMORY);
      EXPECT_NE(log.find("*** MemAlloc FAILED"), std::string::npos) << log;
      EXPECT_FALSE(pool_state()->ready);
      EXPECT_EQ(mem_counters().in_use, 0);
    }
    if (fail_at > 3) break;
  }
}

}  // namespace
