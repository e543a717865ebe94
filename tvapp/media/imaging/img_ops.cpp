/*
 * Turns, crops and equalises a cached photo, on pixels of two bytes with luma in the even bytes
 * and colour shared by pairs of pixels in the odd ones. Turning writes into the pool's spare
 * buffer and swaps it with the photo's own, while zooming copies a crop into one half of the spare
 * and points the record's view at it. Equalising rewrites the luma where it lies. Turning and
 * equalising clear the pan room, which the next zoom works out again for pan_direction_bits to
 * read.
 */
#include "tvapp/media/imaging/img_ops.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/media/imaging/img_status.h"

namespace {

// The engine's one zoom alternation counter.
uint32_t g_zoom_count = 0;

// Places a picture of w x h at buffer: its aligned start and stride.
void place(uint8_t* buffer, uint32_t w, uint32_t h, uint8_t** aligned, uint32_t* stride) {
  AvsmPictureRecord record{w, h, kImageAlignKind, 0, buffer};
  // The stride comes back in pixels, so callers double it for bytes.
  AVSM_AlignVideoBuffer(&record, aligned, stride);
}

int32_t round_half_up(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

// The zoom halves must go because after a turn the old spare holds the picture itself. The pan
// offsets stay.
void after_change(FullSizeBufferNode* n) {
  n->state = kSlotReady;
  n->room_top = n->room_bottom = n->room_left = n->room_right = 0;
  n->zoom_buffer[0] = n->zoom_buffer[1] = nullptr;
}

}  // namespace

int view_turn(FullSizeBufferNode* n, const RenderRequest* q, const DdmPhotoRecord* r) {
  if (!n || !q || !r) return IMG_UNEXPECTED_NULL;
  if (q->turn == 2) return IMG_NOT_YET_IMPLEMENTED;
  if (q->turn != 1 && q->turn != 3) return IMG_BAD_TURN;
  PhotoPool* pool = pool_state();
  if (!pool->spare) return IMG_UNEXPECTED_NULL;
  n->state = kSlotInUse;
  const uint8_t* src = n->view.buffer;
  const uint32_t w = n->view.width, h = n->view.height, s = n->view.stride;
  uint8_t* dst = nullptr;
  uint32_t ds = 0;
  place(pool->spare, h, w, &dst, &ds);
  // The decode chose a scale whose turned picture fits a slot too.
  if (static_cast<uint64_t>(dst - pool->spare) + uint64_t{ds} * w * 2 > kPoolSlotBytes) {
    n->state = kSlotReady;
    return IMG_IMAGE_TOO_BIG;
  }
  // The new picture is h wide and w high.
  const uint32_t nw = h;
  for (uint32_t r_ = 0; r_ < w; ++r_) {
    const bool cw = q->turn == 1;
    // Each old column becomes a new row: column 0 ends up at the top when turning clockwise,
    // otherwise at the bottom.
    uint8_t* row = dst + static_cast<size_t>(cw ? r_ : w - 1 - r_) * ds * 2;
    const uint32_t pair = r_ / 2;
    // Old row of new pixel x: clockwise from the bottom up, else from the top down.
    for (uint32_t x = 0; x < nw; ++x) {
      const uint32_t old_row = cw ? h - 1 - x : x;
      row[x * 2] = src[(static_cast<size_t>(old_row) * s + r_) * 2];
    }
    // Colour is held once per pair of pixels, so each new pair takes it from one old row and every
    // second row is read: for h = 4 clockwise, rows 3 and 1. An odd last pixel has only the first
    // colour byte, so this loop rounds up and the next one down.
    for (uint32_t j = 0; j < (nw + 1) / 2; ++j) {
      const uint32_t old_row = cw ? h - 1 - 2 * j : 2 * j;
      row[j * 4 + 1] = src[(static_cast<size_t>(old_row) * s + pair * 2) * 2 + 1];
    }
    for (uint32_t j = 0; j < nw / 2; ++j) {
      const uint32_t old_row = cw ? h - 1 - 2 * j : 2 * j;
      row[j * 4 + 3] = src[(static_cast<size_t>(old_row) * s + pair * 2) * 2 + 3];
    }
  }
  n->view.buffer = dst;
  n->view.width = h;
  n->view.height = w;
  n->view.stride = ds;
  uint8_t* old = n->buffer;
  // The buffers swap owners: the spare holds the turned picture and becomes the photo's slot, and
  // the old slot serves as the next spare.
  n->buffer = pool->spare;
  pool->spare = old;
  pool->grid.state |= kGridSpareMoved;
  n->orientation = r->photo_orientation;
  after_change(n);
  return IMG_SUCCESS;
}

int view_zoom_pan(FullSizeBufferNode* n, DdmPhotoRecord* r, const RenderRequest* q) {
  if (!n || !r || !r->view || !q) return IMG_UNEXPECTED_NULL;
  PhotoPool* pool = pool_state();
  if (!pool->spare) return IMG_UNEXPECTED_NULL;
  // Zoom buffers taken from a spare buffer that a turn of another photo has
  // since made that photo's slot are taken again from the spare buffer of
  // now, so that a zoom never draws over a cached picture.
  if (n->zoom_buffer[0] && n->zoom_buffer[0] != pool->spare) n->zoom_buffer[0] = n->zoom_buffer[1] = nullptr;
  if (!n->zoom_buffer[0]) {
    n->zoom_buffer[0] = pool->spare;
    n->zoom_buffer[1] = pool->spare + kZoomBufferBytes;
    g_zoom_count = 0;
  }
  // The low bit of the count picks the half, so zooms in a row alternate. The count is shared by
  // all photos and starts again when a photo takes its halves.
  uint8_t* target = n->zoom_buffer[g_zoom_count & 1];
  g_zoom_count += 1;

  const uint32_t w = n->view.width, h = n->view.height, s = n->view.stride;
  const uint32_t ww = static_cast<uint16_t>(r->view->width), wh = static_cast<uint16_t>(r->view->height);
  int32_t num = q->zoom_num;
  const int32_t den = q->zoom_den;
  if (w == 0 || h == 0 || ww == 0 || wh == 0 || num <= 0 || den <= 0) return IMG_PARAM_OUT_OF_RANGE;
  const double window_aspect = static_cast<double>(ww) / wh;
  const double picture_aspect = static_cast<double>(w) / h;

  uint32_t cw = 0, ch = 0, stride = 0;
  uint8_t* aligned = nullptr;
  for (;;) {
    int32_t a = 0, b = 0;
    // The crop takes the window's shape, led by the side that limits the picture. An 800 x 600
    // picture in a 1920 x 1080 window at 1/2 leads with height: 300 rows, then 300 * 1920 / 1080 =
    // 533 columns.
    if (picture_aspect < window_aspect) {
      b = round_half_up(static_cast<double>(h) * num / den);
      a = round_half_up(static_cast<double>(b) * ww / wh);
    } else {
      a = round_half_up(static_cast<double>(w) * num / den);
      b = round_half_up(static_cast<double>(a) * wh / ww);
    }
    cw = static_cast<uint32_t>(a < 1 ? 1 : a);
    ch = static_cast<uint32_t>(b < 1 ? 1 : b);
    // The derived side can pass the picture's edge: the same photo at 1/1 asks for 1067 columns
    // and gets 800.
    if (cw > w) cw = w;
    if (ch > h) ch = h;
    place(target, cw, ch, &aligned, &stride);
    const uint64_t cost = uint64_t{stride} * ch * 2 + static_cast<uint64_t>(aligned - target);
    if (!(num > 1 && cost > kZoomBufferBytes)) {
      // A crop that does not fit its half even at the least zoom is not drawn.
      if (cost > kZoomBufferBytes) return IMG_IMAGE_TOO_BIG;
      break;
    }
    // A smaller numerator means a smaller crop, so the loop zooms in closer until the crop fits
    // its half.
    num -= 1;
  }
  *r->view = ImageView{r->view->kind, r->view->carried, aligned, cw, ch, stride};

  const int32_t px = round_half_up(static_cast<double>(q->pan_x) * w / (den * 100.0));
  const int32_t py = round_half_up(static_cast<double>(q->pan_y) * ch / (den * 100.0));
  const int32_t cx = static_cast<int32_t>(w - cw) / 2, cy = static_cast<int32_t>(h - ch) / 2;
  int32_t x = cx + static_cast<int16_t>(px + n->pan_offset_x);
  if (x < 0) x = 0;
  if (x > static_cast<int32_t>(w - cw)) x = static_cast<int32_t>(w - cw);
  // An even start keeps the two colour bytes in their places within each pair.
  x &= ~1;
  int32_t y = cy + static_cast<int16_t>(py + n->pan_offset_y);
  if (y < 0) y = 0;
  if (y > static_cast<int32_t>(h - ch)) y = static_cast<int32_t>(h - ch);

  n->room_top = y;
  // Room to the right and below is cut to even, so a single leftover column or row counts as none.
  n->room_bottom = (static_cast<int32_t>(h - ch) - y) & ~1;
  n->room_left = x;
  n->room_right = (static_cast<int32_t>(w - cw) - x) & ~1;
  // The offset is stored after clamping, so pushes past the edge do not pile up: with 300 spare
  // columns the centre is 150, and a pan sum of 200 stops at x = 300 and is kept as 150.
  n->pan_offset_x = static_cast<int16_t>(x - cx);
  n->pan_offset_y = static_cast<int16_t>(y - cy);

  // Each row of the crop takes a whole target row, cut at the end of the
  // source row.
  uint32_t pixels = stride;
  if (pixels > s - static_cast<uint32_t>(x)) pixels = s - static_cast<uint32_t>(x);
  for (uint32_t i = 0; i < ch; ++i)
    std::memcpy(aligned + static_cast<size_t>(i) * stride * 2,
                n->view.buffer + (static_cast<size_t>(y + i) * s + static_cast<uint32_t>(x)) * 2, size_t{pixels} * 2);
  return IMG_SUCCESS;
}

int view_equalise(FullSizeBufferNode* n) {
  if (!n) return IMG_UNEXPECTED_NULL;
  n->state = kSlotInUse;
  uint8_t* b = n->view.buffer;
  const uint32_t w = n->view.width, h = n->view.height, s = n->view.stride;
  if (w && h && b) {
    uint8_t lo = 255, hi = 0;
    for (uint32_t y = 0; y < h; ++y) {
      const uint8_t* row = b + static_cast<size_t>(y) * s * 2;
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t v = row[x * 2];
        if (v < lo) lo = v;
        if (v > hi) hi = v;
      }
    }
    // The tables cover just the levels from lo to hi, so lookups subtract lo.
    const uint32_t span = static_cast<uint32_t>(hi - lo) + 1;
    auto* counts = static_cast<uint32_t*>(std::calloc(span, 4));
    auto* cdf = static_cast<float*>(std::calloc(span, 4));
    if (counts && cdf) {
      for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = b + static_cast<size_t>(y) * s * 2;
        for (uint32_t x = 0; x < w; ++x) counts[row[x * 2] - lo] += 1;
      }
      const double total = static_cast<double>(w) * h;
      double sum = 0;
      for (uint32_t v = 0; v < span; ++v) {
        sum += counts[v];
        cdf[v] = static_cast<float>(sum / total);
      }
      // Each level becomes its cumulative share of the pixels, scaled to 255: levels 10, 10, 20,
      // 30 have shares 0.5, 0.5, 0.75 and 1 and become 128, 128, 191, 255.
      for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = b + static_cast<size_t>(y) * s * 2;
        for (uint32_t x = 0; x < w; ++x)
          row[x * 2] = static_cast<uint8_t>(static_cast<double>(cdf[row[x * 2] - lo]) * 255.0 + 0.5);
      }
    }
    std::free(counts);
    std::free(cdf);
  }
  after_change(n);
  return IMG_SUCCESS;
}

uint32_t pan_direction_bits(const FullSizeBufferNode* n) {
  if (!n) return 0;
  return (n->room_left ? kPanLeft : 0) | (n->room_right ? kPanRight : 0) | (n->room_top ? kPanUp : 0) |
         (n->room_bottom ? kPanDown : 0);
}
