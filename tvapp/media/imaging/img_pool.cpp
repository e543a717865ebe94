/*
 * Carves the media window once into photo slots, a spare buffer and thumbnail slots, and hands
 * them out from the shared g_pool. pool_init must succeed first; until then claims and lookups
 * give null and the grid calls do nothing. A claimed photo node is in use until its caller marks
 * it ready, and the current pointer, set by callers, steers the next replacement. Thumbnails
 * rotate through a cursor of their own, while the grid surface borrows the spare buffer.
 */
#include "tvapp/media/imaging/img_pool.h"

#include <cstdio>
#include <cstring>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/media_console.h"

namespace {

PhotoPool g_pool;

constexpr uint32_t kBlackPair = 0x80008000u;  // Y 0, Cb and Cr 128 per pixel pair

// The fifth status of the pool: a window too small for two slots (no text).
constexpr int kPoolWindowTooSmall = 40;

// Claims the node after the newest; the newest and the oldest move one on.
FullSizeBufferNode* take_forward(PhotoPool& p) {
  // In a full ring the node after the newest is the oldest. With keys 1 to 5 in nodes 0 to 4, key
  // 6 takes node 0 and node 1 becomes the oldest.
  FullSizeBufferNode* n = p.newest->next;
  p.newest = p.newest->next;
  p.oldest = p.oldest->next;
  return n;
}

// Claims the newest node; it becomes the oldest, the node before it the newest.
FullSizeBufferNode* take_backward(PhotoPool& p) {
  FullSizeBufferNode* n = p.newest;
  // Going back to key 1 after that takes node 0 again: it becomes the oldest and node 4 the
  // newest.
  p.oldest = n;
  p.newest = n->prev;
  return n;
}

}  // namespace

PhotoPool* pool_state() { return &g_pool; }

void pool_release() {
  PhotoPool& p = g_pool;
  mem_free(p.nodes);
  mem_free(p.thumbs);
  // An area in video memory belongs to the window and did not come from mem_alloc, so only a heap
  // one is freed.
  if (p.thumbs_on_heap) mem_free(p.thumb_area);
  p = PhotoPool{};
}

int pool_init() {
  mem_init(kMemPlain);
  mem_set_pool_release(pool_release);
  PhotoPool& p = g_pool;
  if (p.ready) return IMG_SUCCESS;

  void* address = nullptr;
  uint32_t size = 0;
  AVSM_GetVideoMemory(&address, &size);
  if (!address) {
    pool_release();
    return IMG_UNKNOWN_ERROR;
  }
  p.base = static_cast<uint8_t*>(address);
  p.size = size;
  // Checked before the subtraction below, which would wrap around in unsigned arithmetic.
  if (size < kPoolMegabyte) {
    pool_release();
    return kPoolWindowTooSmall;
  }
  const uint32_t room = size - kPoolMegabyte;
  p.start = p.base + kPoolMegabyte;
  const uint32_t c = room / kPoolSlotBytes;
  if (c < 2) {
    pool_release();
    return kPoolWindowTooSmall;
  }

  // One whole slot is kept for the spare buffer: a 32 MB window gives c = 6 and n = 5.
  uint32_t n = c - 1;
  if (n > kPoolMaxPhotoSlots) n = kPoolMaxPhotoSlots;

  // Where the thumbnails go.
  p.free_start = p.start + c * kPoolSlotBytes;
  p.free_size = room - c * kPoolSlotBytes;
  uint32_t thumb_count = 0;
  if (p.free_size / kPoolThumbBytes >= kPoolMinAreaThumbSlots) {
    p.thumb_area = p.free_start;
    p.thumb_area_size = p.free_size;
  } else if (c < 3) {
    // One photo and the spare take both slots, so the thumbnails go to the heap, allocated further
    // down.
    p.thumbs_on_heap = true;
    p.thumb_area_size = kPoolHeapThumbSlots * kPoolThumbBytes;
    thumb_count = kPoolHeapThumbSlots;
  } else {
    n -= 1;  // the last whole slot holds the thumbnails
    p.thumb_area = p.start + (c - 1) * kPoolSlotBytes;
    // The area runs to the window's end. For 16 MB it starts at 11 MB and has room for 102
    // thumbnails, cut to 40 below.
    p.thumb_area_size = static_cast<uint32_t>(p.base + size - p.thumb_area);
  }
  if (!p.thumbs_on_heap) {
    thumb_count = p.thumb_area_size / kPoolThumbBytes;
    if (thumb_count > kPoolMaxThumbSlots) thumb_count = kPoolMaxThumbSlots;
  }

  const uint32_t node_bytes = n * static_cast<uint32_t>(sizeof(FullSizeBufferNode));
  p.nodes = static_cast<FullSizeBufferNode*>(mem_alloc(node_bytes, "Array of Full-size Buffer Nodes"));
  if (!p.nodes) {
    media_console("   *** MemAlloc FAILED: %ld bytes\n", static_cast<long>(node_bytes));
    pool_release();
    return IMG_OUT_OF_MEMORY;
  }
  const uint32_t slot_bytes = thumb_count * static_cast<uint32_t>(sizeof(ThumbnailSlot));
  p.thumbs = static_cast<ThumbnailSlot*>(mem_alloc(slot_bytes, "Array of Full-size Buffer Nodes"));
  if (!p.thumbs) {
    media_console("   *** MemAlloc FAILED: %lu bytes\n", static_cast<unsigned long>(slot_bytes));
    pool_release();
    return IMG_OUT_OF_MEMORY;
  }
  if (p.thumbs_on_heap) {
    p.thumb_area = static_cast<uint8_t*>(mem_alloc(p.thumb_area_size, "Thumbnail cache"));
    if (!p.thumb_area) {
      media_console("   *** MemAlloc FAILED: %d bytes\n", static_cast<int>(thumb_count * kPoolThumbBytes));
      pool_release();
      return IMG_OUT_OF_MEMORY;
    }
  }
  p.photo_count = n;
  p.thumb_count = thumb_count;

  std::memset(static_cast<void*>(p.nodes), 0, node_bytes);
  for (uint32_t i = 0; i < n; ++i) {
    FullSizeBufferNode& node = p.nodes[i];
    node.index = static_cast<int32_t>(i);
    node.key = -1;
    node.state = kSlotFree;
    node.buffer = p.start + i * kPoolSlotBytes;
    // The modulo closes the ring; a single node links to itself.
    node.next = &p.nodes[(i + 1) % n];
    node.prev = &p.nodes[(i + n - 1) % n];
  }
  p.spare = p.nodes[n - 1].buffer + kPoolSlotBytes;
  p.newest = p.oldest = &p.nodes[0];
  p.current = nullptr;

  std::memset(static_cast<void*>(p.thumbs), 0, slot_bytes);
  for (uint32_t i = 0; i < thumb_count; ++i) {
    ThumbnailSlot& slot = p.thumbs[i];
    slot.index = static_cast<int32_t>(i);
    slot.key = -1;
    slot.state = kSlotFree;
    slot.buffer = p.thumb_area + i * kPoolThumbBytes;
    slot.next = &p.thumbs[(i + 1) % thumb_count];
    slot.prev = &p.thumbs[(i + thumb_count - 1) % thumb_count];
  }
  p.thumb_cursor = thumb_count ? &p.thumbs[0] : nullptr;
  p.ready = true;
  return IMG_SUCCESS;
}

FullSizeBufferNode* pool_get_photo_node(int32_t key, uint8_t** buffer) {
  PhotoPool& p = g_pool;
  if (!buffer || !p.base || !p.nodes || p.photo_count == 0) return nullptr;
  FullSizeBufferNode* n = nullptr;
  // A free node is taken before any cached photo is given up; oldest does not move.
  for (uint32_t i = 0; i < p.photo_count && !n; ++i) {
    if (p.nodes[i].state == kSlotFree) {
      n = &p.nodes[i];
      p.newest = n;
    }
  }
  if (!n) {
    const uint32_t k = static_cast<uint32_t>(key);
    // The two ends are tested first, so that with two or more nodes a photo shown there is not the
    // one replaced. Keys compare unsigned, which makes a forgotten node's -1 the largest. With 10
    // to 50 cached and 30 shown, 60 goes forwards, 5 backwards, and 35 takes the node after 30
    // without moving either end.
    if (p.current == p.newest) n = take_forward(p);
    else if (p.current == p.oldest) n = take_backward(p);
    else if (static_cast<uint32_t>(p.newest->key) < k) n = take_forward(p);
    else if (k < static_cast<uint32_t>(p.oldest->key)) n = take_backward(p);
    else if (p.current) n = p.current->next;
    else n = take_forward(p);  // nothing shown yet: the ring goes on
  }
  n->state = kSlotInUse;
  n->key = key;
  n->pan_offset_x = n->pan_offset_y = 0;
  n->zoom_buffer[0] = n->zoom_buffer[1] = nullptr;
  *buffer = n->buffer;
  return n;
}

// A match may still be in use, so callers check its state too.
FullSizeBufferNode* pool_find_photo_node(int32_t key) {
  PhotoPool& p = g_pool;
  for (uint32_t i = 0; p.nodes && i < p.photo_count; ++i)
    if (p.nodes[i].key == key) return &p.nodes[i];
  return nullptr;
}

ThumbnailSlot* pool_find_thumb_slot(int32_t key) {
  PhotoPool& p = g_pool;
  for (uint32_t i = 0; p.thumbs && i < p.thumb_count; ++i)
    if (p.thumbs[i].key == key) return &p.thumbs[i];
  return nullptr;
}

void pool_forget_photo_node(int32_t key) {
  if (FullSizeBufferNode* n = pool_find_photo_node(key)) n->key = -1;
}

void pool_forget_thumb_slot(int32_t key) {
  if (ThumbnailSlot* s = pool_find_thumb_slot(key)) s->key = -1;
}

ThumbnailSlot* pool_get_thumb_slot() {
  PhotoPool& p = g_pool;
  if (!p.thumb_cursor) return nullptr;
  // The cursor moves first, so the first call after pool_init gives slot 1. The old key stays
  // until the caller sets a new one.
  p.thumb_cursor = p.thumb_cursor->next;
  p.thumb_cursor->state = kSlotFree;
  return p.thumb_cursor;
}

// Each node keeps its buffer, which a turn may have exchanged with the spare, and its place in the
// ring.
void pool_reset_photo_nodes() {
  PhotoPool& p = g_pool;
  for (uint32_t i = 0; p.nodes && i < p.photo_count; ++i) {
    p.nodes[i].state = kSlotFree;
    p.nodes[i].key = -1;
  }
  p.newest = p.oldest = p.nodes;
  p.current = nullptr;
}

void pool_reset_thumb_slots() {
  PhotoPool& p = g_pool;
  for (uint32_t i = 0; p.thumbs && i < p.thumb_count; ++i) {
    p.thumbs[i].state = kSlotFree;
    p.thumbs[i].key = -1;
  }
}

bool pool_place_grid_surface(AvsmPictureRecord* request) {
  PhotoPool& p = g_pool;
  if (!p.ready || !request) return false;
  request->buffer = p.spare;
  uint8_t* aligned = nullptr;
  uint32_t stride = 0;
  AVSM_AlignVideoBuffer(request, &aligned, &stride);
  // A surface reaching past the spare buffer would draw over the thumbnails
  // or beyond the window: it is not placed.
  const uint64_t end = static_cast<uint64_t>(aligned - p.spare) + uint64_t{stride} * request->height * 2;
  // GridSurface holds width and height in 16 bits. A 960 x 540 surface with stride 1024 ends at
  // 1,105,920 bytes and fits; on refusal the previous grid stays as it was.
  if (request->width > 0xFFFF || request->height > 0xFFFF || end > kPoolSlotBytes) return false;
  request->buffer = aligned;
  // The state starts over, which drops the cleared and spare-moved bits of the last surface.
  p.grid = GridSurface{aligned, static_cast<uint16_t>(request->width), static_cast<uint16_t>(request->height), stride,
                       kGridPlaced};
  return true;
}

int pool_clear_grid_surface() {
  PhotoPool& p = g_pool;
  if (!p.ready || !p.grid.buffer) return 0;
  auto* word = reinterpret_cast<uint32_t*>(p.grid.buffer);
  // Two pixels a word: height x stride pixels.
  const size_t words = static_cast<size_t>(p.grid.height) * p.grid.stride / 2;
  for (size_t i = 0; i < words; ++i) word[i] = kBlackPair;
  p.grid.state |= kGridCleared;
  return 1;
}

// Gives null and 0 before pool_init; either out pointer may be null.
void pool_get_free_region(uint8_t** start, uint32_t* size) {
  if (start) *start = g_pool.free_start;
  if (size) *size = g_pool.free_size;
}
