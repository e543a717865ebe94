// The photo buffer pool: the stream manager's media window of video memory
// (AVSM_GetVideoMemory), carved once into photo slots of 5 MB that cache a
// decoded photo each by key, one 5 MB spare buffer (turns, zooms and the
// thumbnail grid's surface) and thumbnail slots of 51,200 bytes (160 x 160
// pixels), in video memory or, when the window leaves no room, in a heap
// "Thumbnail cache". The photo slots form a ring whose replacement follows
// the viewer's browsing direction, so that the photos beside the one shown
// stay cached.
//
// The pool has no lock: photo renders use the photo slots, thumbnail draws
// the thumbnail slots and the grid surface; the spare buffer is shared.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/media/imaging/img_types.h"

inline constexpr uint32_t kPoolMegabyte = 0x100000;
inline constexpr uint32_t kPoolSlotBytes = 5242880;  // a photo slot, and the spare buffer
inline constexpr uint32_t kPoolThumbBytes = 51200;   // a thumbnail slot
inline constexpr uint32_t kPoolMaxPhotoSlots = 10;
inline constexpr uint32_t kPoolMaxThumbSlots = 40;
inline constexpr uint32_t kPoolHeapThumbSlots = 20;    // the heap "Thumbnail cache"
inline constexpr uint32_t kPoolMinAreaThumbSlots = 5;  // the least a thumbnail area in video memory holds

// Slot states.
inline constexpr int32_t kSlotFree = 0;
inline constexpr int32_t kSlotInUse = 1;  // a decode or an operation works on it (thumbnails: decoding)
inline constexpr int32_t kSlotReady = 2;

// Grid surface state bits.
inline constexpr uint32_t kGridPlaced = 0x1;
inline constexpr uint32_t kGridCleared = 0x2;
inline constexpr uint32_t kGridSpareMoved = 0x80000000u;  // a turn took the spare buffer away

struct FullSizeBufferNode {
  int32_t key;  // -1 none
  int32_t orientation;
  int32_t state;
  int32_t index;
  uint8_t* buffer;          // kPoolSlotBytes of video memory
  uint8_t* zoom_buffer[2];  // the halves of the spare buffer, none until the first zoom
  ImageView view;
  int16_t pan_offset_x;  // the pan accumulated from the centred crop
  int16_t pan_offset_y;
  int32_t room_top;  // pixels of the picture outside the last crop
  int32_t room_bottom;
  int32_t room_left;
  int32_t room_right;
  FullSizeBufferNode* next;
  FullSizeBufferNode* prev;
};
static_assert(offsetof(FullSizeBufferNode, buffer) == 16);
static_assert(offsetof(FullSizeBufferNode, view) == 28);
static_assert(offsetof(FullSizeBufferNode, pan_offset_x) == 52);
static_assert(offsetof(FullSizeBufferNode, room_top) == 56);
static_assert(offsetof(FullSizeBufferNode, next) == 72);
static_assert(sizeof(FullSizeBufferNode) == 80);

struct ThumbnailSlot {
  int32_t key;  // -1 none
  int32_t state;
  int32_t index;
  uint8_t* buffer;  // kPoolThumbBytes
  ImageView view;
  ThumbnailSlot* next;
  ThumbnailSlot* prev;
};
static_assert(offsetof(ThumbnailSlot, buffer) == 12);
static_assert(offsetof(ThumbnailSlot, view) == 16);
static_assert(sizeof(ThumbnailSlot) == 48);

struct GridSurface {
  uint8_t* buffer;
  uint16_t width;
  uint16_t height;
  uint32_t stride;  // pixels
  uint32_t state;   // kGrid* bits
};

struct PhotoPool {
  uint8_t* base;  // the media window
  uint32_t size;
  uint8_t* start;  // base + 1 MB
  uint32_t photo_count;
  FullSizeBufferNode* nodes;  // "Array of Full-size Buffer Nodes"
  FullSizeBufferNode* newest;
  FullSizeBufferNode* oldest;
  FullSizeBufferNode* current;  // the node last shown
  uint8_t* spare;
  uint8_t* free_start;  // video memory after the whole 5 MB slots
  uint32_t free_size;
  uint32_t thumb_count;
  ThumbnailSlot* thumbs;
  uint8_t* thumb_area;
  uint32_t thumb_area_size;
  bool thumbs_on_heap;          // the area is the heap "Thumbnail cache"
  ThumbnailSlot* thumb_cursor;  // the slot last taken
  GridSurface grid;
  bool ready;
};

// The pool as it stands (for the engine's operations and for tests).
PhotoPool* pool_state();

// Builds the pool; 0 when it is ready already, 39 without video memory, 40
// when the window holds fewer than two 5 MB slots after its first megabyte,
// 2 when an array or the heap cache cannot be had. A failure releases what
// was built.
int pool_init();
// Frees the arrays and a heap cache and clears the pool (not ready).
void pool_release();

// Claims a node for a key and stores its buffer in *buffer; none without an
// out word or video memory.
FullSizeBufferNode* pool_get_photo_node(int32_t key, uint8_t** buffer);
FullSizeBufferNode* pool_find_photo_node(int32_t key);
ThumbnailSlot* pool_find_thumb_slot(int32_t key);
// The first node (slot) with the key answers to no key any more; its state stays.
void pool_forget_photo_node(int32_t key);
void pool_forget_thumb_slot(int32_t key);
// The slot after the last one taken, in ring order; it becomes the last
// taken and free. None when the pool has no slots.
ThumbnailSlot* pool_get_thumb_slot();
void pool_reset_photo_nodes();
void pool_reset_thumb_slots();

// Places the grid surface in the spare buffer: the request's buffer becomes
// the spare buffer aligned (written back into the request). False when the
// pool is not ready or the surface does not fit the spare buffer.
bool pool_place_grid_surface(AvsmPictureRecord* request);
// Fills the grid surface with black; 1, or 0 when the pool is not ready or
// the surface has no buffer.
int pool_clear_grid_surface();
void pool_get_free_region(uint8_t** start, uint32_t* size);
