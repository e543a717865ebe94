#include "tvapp/media/imaging/img_engine.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_ops.h"
#include "tvapp/media/imaging/img_pool.h"
#include "tvapp/media/imaging/img_reader.h"
#include "tvapp/media/imaging/img_writer.h"

namespace {

constexpr uint32_t kEmbeddedState = 0x80040000u;  // set on the context of an embedded JPEG's decode

struct Engine {
  int32_t reader_kind = kReaderPlain;
  int32_t medium_id = -1;
  bool initialised = false;
  JpegDecoder render{};  // every full photo render's context
  int last_status = 0;
  // Entries that work on the pool or the memory manager; img_terminate
  // waits until none is left.
  std::mutex lock;
  std::condition_variable idle;
  int active = 0;
};

Engine& engine() {
  static Engine* e = new Engine;  // lives as long as the process
  return *e;
}

// Marks an entry at work for the time of its call.
class AtWork {
 public:
  AtWork() : e_(engine()) {
    std::lock_guard<std::mutex> hold(e_.lock);
    e_.active += 1;
  }
  ~AtWork() {
    std::lock_guard<std::mutex> hold(e_.lock);
    e_.active -= 1;
    if (e_.active == 0) e_.idle.notify_all();
  }
  AtWork(const AtWork&) = delete;
  AtWork& operator=(const AtWork&) = delete;

 private:
  Engine& e_;
};

bool initialised() {
  Engine& e = engine();
  std::lock_guard<std::mutex> hold(e.lock);
  return e.initialised;
}

// A reader of the engine's kind, opened on path at offset.
int open_reader(const char* path, int32_t offset, FileReader** out) {
  Engine& e = engine();
  *out = nullptr;
  int st = reader_create(e.reader_kind, e.medium_id, out);
  if (st != IMG_SUCCESS) return st;
  st = reader_open(path, *out, offset);
  if (st != IMG_SUCCESS) {
    reader_destroy(*out);
    *out = nullptr;
  }
  return st;
}

void close_reader(FileReader* reader) {
  reader_close(reader);
  reader_destroy(reader);
}

// Decodes the JPEG embedded at the record's thumbnail offset into its view
// (target: the view's width and height).
int decode_embedded(DdmPhotoRecord* r, int32_t key) {
  if (!r->view || !r->view->buffer) return IMG_UNEXPECTED_NULL;
  const int32_t offset = static_cast<int32_t>(r->thumb_offset);
  FileReader* reader = nullptr;
  int st = open_reader(r->path, offset, &reader);
  if (st != IMG_SUCCESS) return st;
  JpegDecoder c;
  st = jpeg_open(&c, reader, offset);
  if (st == IMG_SUCCESS) st = decode_read_header(&c);
  if (st == IMG_SUCCESS) {
    jpeg_set_state_bits(&c, kEmbeddedState);
    st = jpeg_decode_image(&c, nullptr, static_cast<uint32_t>(key), r);
  }
  if (st == IMG_SUCCESS) {
    r->view->width = c.writer.width;
    r->view->height = c.writer.height;
  }
  jpeg_close(&c);
  close_reader(reader);
  return st;
}

// The cell's rows from (x, y), w x h pixels, clipped to the surface: each
// call gets a row's first byte (on a pixel pair) and the pairs it may write.
template <typename RowFn>
void for_cell_rows(const GridSurface& g, uint32_t x, uint32_t y, uint32_t h, uint32_t pairs, RowFn fn) {
  const uint32_t row_pairs = g.stride / 2;
  const uint32_t first_pair = x / 2;
  if (first_pair >= row_pairs) return;
  if (pairs > row_pairs - first_pair) pairs = row_pairs - first_pair;
  for (uint32_t row = 0; row < h && y + row < g.height; ++row)
    fn(row, g.buffer + (static_cast<size_t>(y + row) * g.stride + first_pair * 2) * 2, pairs);
}

}  // namespace

int img_set_source(int32_t kind, int32_t medium_id) {
  if (kind != kReaderRemovable && kind != kReaderPlain) return kImgBadReaderKind;
  Engine& e = engine();
  {
    std::lock_guard<std::mutex> hold(e.lock);
    e.reader_kind = kind;
    e.medium_id = medium_id;
  }
  mem_init(kMemPlain);
  return kImgOk;
}

int img_init() {
  Engine& e = engine();
  std::lock_guard<std::mutex> hold(e.lock);
  if (pool_init() != IMG_SUCCESS) return kImgNoSlot;
  e.initialised = true;
  return kImgOk;
}

int img_terminate(int32_t kind) {
  Engine& e = engine();
  std::unique_lock<std::mutex> hold(e.lock);
  if (!e.initialised) return kImgOk;
  if (kind != kReaderRemovable && kind != kReaderPlain) return kImgBadReaderKind;
  // A render still running on the worker keeps the pool and its memory
  // until it ends.
  e.idle.wait(hold, [&e] { return e.active == 0; });
  mem_shutdown();
  e.initialised = false;
  return kImgOk;
}

int img_render_photo(int32_t key, DdmPhotoRecord* r, const RenderRequest* request, int32_t* outcome) {
  AtWork at_work;
  Engine& e = engine();
  if (!initialised()) return kImgNotInitialised;
  if (!r) return kImgDecodeFailed;
  const RenderRequest none{};
  const RenderRequest& q = request ? *request : none;

  FullSizeBufferNode* n = pool_find_photo_node(key);
  if (q.equalise == 1) {
    if (!n) return kImgNoSlot;
    if (!r->view) return kImgDecodeFailed;
    view_equalise(n);
    *r->view = n->view;
    return kImgOk;
  }
  if (q.turn != 0) {
    // A turn the orientation table does not know leaves the orientation.
    const int turned = orientation_after_turn(r->photo_orientation, q.turn);
    if (turned != 0) r->photo_orientation = static_cast<uint8_t>(turned);
  }
  if (q.pan_x != 0 || q.pan_y != 0 || q.zoom_num != 0 || q.zoom_den != 0) {
    if (!n) return kImgNoSlot;
    if (!r->view) return kImgDecodeFailed;
    if (view_zoom_pan(n, r, &q) != IMG_SUCCESS) return kImgDecodeFailed;
    if (outcome) *outcome = kImgOutcomeCrop;
    return kImgOk;
  }
  PhotoPool* pool = pool_state();
  if (n && n->state == kSlotReady) {
    n->pan_offset_x = n->pan_offset_y = 0;
    if (q.turn != 0) {
      view_turn(n, &q, r);  // a half turn changes only the record's orientation
      if (outcome) *outcome = kImgOutcomeTurned;
    }
    if (r->view) *r->view = n->view;
    pool->current = n;
    return kImgOk;
  }

  // A fresh decode.
  if (!r->view) return kImgDecodeFailed;
  uint8_t* buffer = nullptr;
  n = pool_get_photo_node(key, &buffer);
  if (!n || !buffer) return kImgNoSlot;
  r->view->buffer = buffer;
  std::memset(n->buffer, 0x80, kPoolSlotBytes);

  FileReader* reader = nullptr;
  int st = open_reader(r->path, 0, &reader);
  if (st != IMG_SUCCESS) {
    // The slot is free again for the next photo.
    n->state = kSlotFree;
    e.last_status = st;
    return kImgReaderFailed;
  }
  st = jpeg_open(&e.render, reader, 0);
  if (st == IMG_SUCCESS) st = decode_read_header(&e.render);
  if (st == IMG_SUCCESS) st = jpeg_decode_image(&e.render, &q, static_cast<uint32_t>(key), r);
  jpeg_close(&e.render);
  e.last_status = st;
  int result = kImgOk;
  if (st != IMG_SUCCESS) {
    n->state = kSlotFree;
    result = st == IMG_DECODER_INTERRUPTED ? kImgInterrupted : kImgDecodeFailed;
  } else {
    mem_report();
    n->state = kSlotReady;
    n->view = *r->view;
    n->orientation = r->photo_orientation;
    pool->current = n;
  }
  close_reader(reader);
  return result;
}

int img_render_thumbnail(int32_t key, DdmPhotoRecord* r, uint32_t position, uint32_t size, int32_t turn) {
  AtWork at_work;
  PhotoPool* pool = pool_state();
  if (!pool->ready) return kImgThumbnailFailed;
  const uint32_t x = position >> 16, y = position & 0xFFFF, w = size >> 16, h = size & 0xFFFF;
  GridSurface& grid = pool->grid;
  const bool grid_ours = grid.buffer && !(grid.state & kGridSpareMoved);

  // 1. The cell goes black.
  if (grid_ours) {
    for_cell_rows(grid, x, y, h, (w + 2) / 2, [](uint32_t, uint8_t* row, uint32_t pairs) {
      auto* word = reinterpret_cast<uint32_t*>(row);
      for (uint32_t i = 0; i < pairs; ++i) word[i] = 0x80008000u;
    });
  }
  if (key == -1) return kImgOk;
  if (!r) return kImgThumbnailFailed;
  if (r->thumb_width == 0 || r->thumb_height == 0) return kImgNoThumbnail;

  const int o = r->thumb_orientation;
  const int n = orientation_after_turn(o, turn == 1 ? 1 : turn == 3 ? 3 : 0);
  ThumbnailSlot* s = pool_find_thumb_slot(key);
  if (!s || n != o) {
    if (!s) s = pool_get_thumb_slot();
    if (!s) return kImgThumbnailFailed;
    // A cell larger than a slot's 160 x 160 pixels would be decoded past it.
    if (uint64_t{w} * h * 2 > kPoolThumbBytes || w == 0 || h == 0) {
      s->state = kSlotFree;
      return kImgThumbnailFailed;
    }
    r->thumb_orientation = static_cast<uint8_t>(n);
    s->state = kSlotInUse;
    s->view = ImageView{kImageViewThumbnail, 1, s->buffer, w, h, w};
    r->view = &s->view;
    if (decode_embedded(r, key) != IMG_SUCCESS) {
      s->state = kSlotFree;
      return kImgThumbnailFailed;
    }
    s->key = key;
    s->state = kSlotReady;
    s->view.stride = w;
  }
  if (s->state != kSlotReady) return kImgThumbnailFailed;
  // With the spare buffer taken by a turn, the surface's memory is a photo's
  // slot now: nothing is drawn there until the surface is placed again.
  if (!grid_ours) return kImgThumbnailFailed;

  // 7. The picture, centred in the cell.
  const uint32_t dw = s->view.width, dh = s->view.height, sw = s->view.stride;
  const uint32_t dx = x + (w > dw ? (w - dw) / 2 : 0), dy = y + (h > dh ? (h - dh) / 2 : 0);
  const uint8_t* src = s->view.buffer;
  const uint32_t pixel = dx + (dx & 1);  // the byte address rounded up to a pixel pair
  for_cell_rows(grid, pixel, dy, dh, dw / 2, [src, sw](uint32_t row, uint8_t* out, uint32_t pairs) {
    std::memcpy(out, src + static_cast<size_t>(row) * sw * 2, size_t{pairs} * 4);
  });
  return kImgOk;
}

int img_render_picture(DdmPhotoRecord* r) {
  AtWork at_work;
  if (!r || !pool_state()->ready) return kImgThumbnailFailed;
  r->photo_orientation = static_cast<uint8_t>(orientation_after_turn(1, 0));
  FullSizeBufferNode* n = pool_find_photo_node(kImgPictureKey);
  if (!n) {
    uint8_t* buffer = nullptr;
    n = pool_get_photo_node(kImgPictureKey, &buffer);
    if (!n) return kImgThumbnailFailed;
  }
  n->state = kSlotInUse;
  n->view = ImageView{kImageViewPhoto, 1, n->buffer, r->width, r->height, r->width};
  r->view = &n->view;
  if (decode_embedded(r, kImgPictureKey) != IMG_SUCCESS) {
    n->state = kSlotFree;
    return kImgThumbnailFailed;
  }
  n->key = kImgPictureKey;
  n->state = kSlotReady;
  return kImgOk;
}

int img_get_photo_info(DdmPhotoRecord* r, PhotoDetails* details, int32_t offset) {
  AtWork at_work;
  if (!initialised()) return kImgNotInitialised;
  if (!r) return kImgReaderFailed;
  Engine& e = engine();
  FileReader* reader = nullptr;
  int st = reader_create(e.reader_kind, e.medium_id, &reader);
  if (st != IMG_SUCCESS) return kImgReaderFailed;
  st = reader_open(r->path, reader, offset);
  if (st != IMG_SUCCESS) {
    reader_destroy(reader);
    return st == IMG_FILE_OPEN_FAILED ? kImgInterrupted : kImgReaderFailed;
  }
  // The stream must begin with SOI and a marker before any header is read.
  uint8_t head[8] = {};
  uint32_t got = 0;
  st = r->path ? reader->seek_to(reader, offset) : IMG_UNEXPECTED_NULL;
  if (st == IMG_SUCCESS) st = reader->read(reader, sizeof head, head, &got);
  if (st == IMG_SUCCESS && got < sizeof head) st = IMG_FILE_READ_FAILED;
  if (st == IMG_SUCCESS) st = reader->seek_to(reader, offset);
  if (st == IMG_SUCCESS && !(head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)) st = IMG_UNSUPPORTED_FORMAT;
  if (st == IMG_SUCCESS) st = probe_header(reader, r, details, offset);
  e.last_status = st;
  int result = kImgOk;
  if (st == IMG_UNSUPPORTED_FORMAT) result = kImgNotJpeg;
  else if (st != IMG_SUCCESS) result = kImgReaderFailed;
  else r->thumb_orientation = r->photo_orientation ? r->photo_orientation : 1;
  close_reader(reader);
  return result;
}

int img_query_progress(int32_t key, int32_t* percent) {
  if (!percent) return kImgOk;
  const JpegDecoder& c = engine().render;
  if (!initialised() || __atomic_load_n(&c.key, __ATOMIC_RELAXED) != static_cast<uint32_t>(key)) {
    *percent = -1;
    return kImgOk;
  }
  const uint16_t total = __atomic_load_n(&c.total_rows, __ATOMIC_RELAXED);
  const uint16_t done = __atomic_load_n(&c.rows_done, __ATOMIC_RELAXED);
  // Before the render's headers are read there are no rows to count.
  *percent = total == 0 ? 0 : static_cast<int32_t>(done * 100.0 / total + 0.5);
  return kImgOk;
}

int img_abort() {
  jpeg_set_state_bits(&engine().render, kJpegStateAbort);
  return kImgOk;
}

uint32_t img_query_pan_directions(int32_t key) {
  const FullSizeBufferNode* n = pool_find_photo_node(key);
  return n ? pan_direction_bits(n) : kImgNoPanNode;
}

int img_reset() {
  AtWork at_work;
  if (!initialised()) return kImgNotInitialised;
  pool_reset_photo_nodes();
  pool_reset_thumb_slots();
  pool_clear_grid_surface();
  return kImgOk;
}

int img_set_grid_surface(AvsmPictureRecord* request) {
  AtWork at_work;
  if (!pool_place_grid_surface(request)) return IMG_OUT_OF_MEMORY;
  return pool_clear_grid_surface() ? kImgOk : IMG_OUT_OF_MEMORY;
}

int img_public_status(int code) {
  return code == IMG_UNRESOLVED_STATUS || code >= IMG_MISUSE_OF_API ? IMG_INTERNAL_DEFECT : code;
}

const JpegDecoder* img_render_context() { return &engine().render; }

int img_last_decode_status() { return engine().last_status; }
