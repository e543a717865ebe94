#include "tvapp/media/imaging/img_decode.h"

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/media/imaging/img_exif.h"
#include "tvapp/media/imaging/img_mem.h"
#include "tvapp/media/imaging/img_status.h"
#include "tvapp/media/imaging/img_writer.h"
#include "tvapp/media/media_console.h"

#define JPEG_TRY(expr)        \
  do {                        \
    int st_ = (expr);         \
    if (st_ != 0) return st_; \
  } while (0)

namespace {

std::atomic<int> g_mp3_playing{0};

void real_sleep(uint32_t microseconds) { usleep(microseconds); }
std::atomic<void (*)(uint32_t)> g_sleeper{real_sleep};

constexpr uint32_t kMp3PauseRows = 5;
constexpr uint32_t kMp3PauseUs = 100000;

// The words other threads read (abort, progress) are written atomically.
void store32(uint32_t* word, uint32_t v) { __atomic_store_n(word, v, __ATOMIC_RELAXED); }
void store16(uint16_t* word, uint16_t v) { __atomic_store_n(word, v, __ATOMIC_RELAXED); }

void clear_context(JpegDecoder* c) {
  store32(&c->state, 0);
  store32(&c->parse_mask, 0);
  store32(&c->key, 0);
  store16(&c->total_rows, 0);
  store16(&c->rows_done, 0);
  constexpr size_t kFrom = offsetof(JpegDecoder, exif);
  std::memset(reinterpret_cast<uint8_t*>(c) + kFrom, 0, sizeof(JpegDecoder) - kFrom);
}

uint32_t ceil_div(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

// round(a x s / 8), or -1 when it cannot be computed.
int32_t scaled(uint32_t a, uint32_t s) { return muldiv_round(static_cast<int32_t>(a), static_cast<int32_t>(s), 8); }

// Bytes of an aligned picture of w x h: stride (w rounded up to 128) x h x 2.
uint64_t picture_bytes(uint32_t w, uint32_t h) { return static_cast<uint64_t>((w + 127u) & ~127u) * h * 2; }

struct ScaledSize {
  int32_t w, h;
  uint64_t cost;  // the larger of the picture and its quarter turn
  bool too_wide;  // a side above 2047 (or no size at all)
};

ScaledSize size_at(uint32_t a, uint32_t b, uint32_t s) {
  ScaledSize z{scaled(a, s), scaled(b, s), 0, false};
  if (z.w < 0 || z.h < 0) return ScaledSize{0, 0, UINT64_MAX, true};
  uint64_t as_is = picture_bytes(static_cast<uint32_t>(z.w), static_cast<uint32_t>(z.h));
  uint64_t turned = picture_bytes(static_cast<uint32_t>(z.h), static_cast<uint32_t>(z.w));
  z.cost = as_is > turned ? as_is : turned;
  z.too_wide = z.w > static_cast<int32_t>(kMaxPictureSide) || z.h > static_cast<int32_t>(kMaxPictureSide);
  return z;
}

// The photo scale: from the window's scale up while the picture fits a slot.
uint32_t photo_scale(uint32_t a, uint32_t b, const ImageView* v) {
  uint32_t nw = muldiv_ceil(v->width, 8, a), nh = muldiv_ceil(v->height, 8, b);
  uint32_t n0 = nw < nh ? nw : nh;
  if (n0 > 8) n0 = 8;
  if (n0 < 1) n0 = 1;
  uint32_t s = n0;
  for (;;) {
    ScaledSize z = size_at(a, b, s);
    if (!(((z.cost > kPhotoSlotBytes && n0 > 1) || z.too_wide) && s > 1)) break;
    s -= 1;
  }
  ScaledSize z = size_at(a, b, s);
  if (z.cost < kPhotoSlotBytes && s < 8) {
    uint32_t taken = s;
    for (uint32_t t = s + 1; t <= 8 && taken < 8; ++t) {
      ScaledSize y = size_at(a, b, t);
      if (y.too_wide) break;
      if (y.cost <= kPhotoSlotBytes) taken = t;
      if (y.cost >= kPhotoSlotBytes) break;
    }
    s = taken;
  }
  return s;
}

// The 400 grey bytes around each half-row boundary of a fresh photo, cut to
// the slot.
void fill_row_ends(const ImageView* v, uint32_t height, uint8_t* slot) {
  uint8_t* slot_end = slot + kPhotoSlotBytes;
  for (uint32_t j = 0; j < 2 * height; ++j) {
    int64_t from = static_cast<int64_t>(j + 1) * v->stride - 200;
    uint8_t* p = v->buffer + (from < 0 ? 0 : from);
    uint8_t* end = v->buffer + from + 400;
    if (end > slot_end) end = slot_end;
    if (p < end) std::memset(p, 0x80, static_cast<size_t>(end - p));
  }
}

struct Layout {
  uint8_t mcu_w, mcu_h, chroma_w, chroma_h;  // chroma block size in units of N
  uint8_t y_blocks;
  uint8_t y_steps[4];
};
// clang-format off
constexpr Layout kLayouts[5] = {
    {8, 8, 0, 0, 1, {kStepRight}},                                               // grey
    {8, 8, 1, 1, 1, {kStepRight}},                                               // Y 1x1
    {16, 8, 2, 1, 2, {kStepRight, kStepRight}},                                  // Y 2x1
    {8, 16, 1, 2, 2, {kStepDown, kStepRight | kStepUp}},                         // Y 1x2
    {16, 16, 2, 2, 4, {kStepRight, kStepLeft | kStepDown, kStepRight, kStepRight | kStepUp}},  // Y 2x2
};
// clang-format on

int colour_layout(const JpegDecoder* c, uint8_t* layout) {
  if (c->nf == 1) {
    *layout = 0;  // one component: one block per MCU whatever its sampling
    return IMG_SUCCESS;
  }
  if (c->nf != 3) return IMG_UNSUPPORTED_FORMAT;
  switch (c->comp[0].sampling) {
    case 0x11: *layout = 1; return IMG_SUCCESS;
    case 0x21: *layout = 2; return IMG_SUCCESS;
    case 0x12: *layout = 3; return IMG_SUCCESS;
    case 0x22: *layout = 4; return IMG_SUCCESS;
    default: return IMG_UNSUPPORTED_FORMAT;
  }
}

void* alloc_or_report(uint32_t size, const char* label) {
  void* block = mem_alloc(size, label);
  if (!block) media_console("   *** MemAlloc FAILED: %lu bytes\n", static_cast<unsigned long>(size));
  return block;
}

}  // namespace

int img_set_mp3_playing(int flag) {
  g_mp3_playing.store(flag);
  return 0;
}

void img_host_set_sleeper(void (*sleeper)(uint32_t)) { g_sleeper.store(sleeper ? sleeper : real_sleep); }

uint32_t jpeg_get_state(const JpegDecoder* c) { return c ? jpeg_state_word(c) : 0; }

uint32_t jpeg_set_state_bits(JpegDecoder* c, uint32_t bits) {
  return __atomic_fetch_or(&c->state, bits, __ATOMIC_RELAXED);
}

int jpeg_open(JpegDecoder* c, FileReader* reader, int32_t offset) {
  if (!c || !reader) return IMG_UNEXPECTED_NULL;
  // Cleared first, so that a failed open leaves nothing for the close to free.
  clear_context(c);
  DataBufMgr* src = nullptr;
  JPEG_TRY(databuf_create(&src, reader, offset));
  c->src = src;
  store32(&c->state, kJpegStateOpen);
  return IMG_SUCCESS;
}

int jpeg_close(JpegDecoder* c) {
  if (!c) return IMG_SUCCESS;
  mem_free(c->samples);
  c->samples = nullptr;
  mem_free(c->coef);
  c->coef = nullptr;
  for (int i = 0; i < 4; ++i) {
    mem_free(c->ac_table[i]);
    mem_free(c->dc_table[i]);
    mem_free(c->quant[i].values);
    c->ac_table[i] = c->dc_table[i] = nullptr;
    c->quant[i].values = nullptr;
  }
  databuf_destroy(c->src);
  c->src = nullptr;
  store32(&c->state, kJpegStateClosed);
  return IMG_SUCCESS;
}

int decode_read_header(JpegDecoder* c) {
  c->parse_mask = kParseDecode;
  return jpeg_read_header(c);
}

int check_image_size(const DdmPhotoRecord* r) {
  uint32_t w8 = r->width / 8u, h8 = r->height / 8u;
  return (w8 < 2048 && h8 < 2048 && w8 * h8 <= 2621440u) ? IMG_SUCCESS : IMG_IMAGE_TOO_BIG;
}

uint32_t place_output_buffer(ImageView* view, uint32_t width, uint32_t height) {
  AvsmPictureRecord record{width, height, kImageAlignKind, 0, view->buffer};
  uint8_t* buffer = nullptr;
  uint32_t stride = 0;
  AVSM_AlignVideoBuffer(&record, &buffer, &stride);
  view->buffer = buffer;
  view->width = width;
  view->height = height;
  view->stride = stride;
  return stride * height * 2;
}

int jpeg_decode_image(JpegDecoder* c, const RenderRequest* q, uint32_t key, DdmPhotoRecord* r) {
  if (!c || !r || !r->view || !r->view->buffer) return IMG_UNEXPECTED_NULL;
  if (!c->src || c->frame_marker == 0 || c->ns == 0) return IMG_BAD_CALL_SEQUENCE;  // headers not read
  ImageView* v = r->view;
  store32(&c->key, key);

  // 1. Crop margins of the request.
  int32_t top = q ? q->pan_x : 0, bottom = q ? q->pan_y : 0, left = q ? q->zoom_num : 0, right = q ? q->zoom_den : 0;

  // 2. Orientation by view kind; the source is the frame itself.
  int orientation = 0;
  if (v->kind == kImageViewPhoto) orientation = r->photo_orientation;
  else if (v->kind == kImageViewThumbnail) orientation = r->thumb_orientation;
  else return IMG_PARAM_OUT_OF_RANGE;
  const int32_t w = c->width, h = c->height;

  // 3, 4. Cropped size, and the size as shown.
  if (q && (w < 16 || h < 16)) return IMG_PARAM_OUT_OF_RANGE;
  if (top < 0 || bottom < 0 || left < 0 || right < 0 || left + right >= w || top + bottom >= h) return IMG_BAD_CROP;
  c->crop_top = static_cast<uint16_t>(top);
  c->crop_bottom = static_cast<uint16_t>(bottom);
  c->crop_left = static_cast<uint16_t>(left);
  c->crop_right = static_cast<uint16_t>(right);
  c->crop_width = static_cast<uint32_t>(w - left - right);
  c->crop_height = static_cast<uint32_t>(h - top - bottom);
  uint32_t a = orientation < 5 ? c->crop_width : c->crop_height;
  uint32_t b = orientation < 5 ? c->crop_height : c->crop_width;

  // 5, 6. Scale and output size.
  uint32_t n = 0;
  int32_t out_w = 0, out_h = 0;
  if (v->kind == kImageViewThumbnail) {
    uint32_t nw = muldiv_floor(v->width, 8, a), nh = muldiv_floor(v->height, 8, b);
    n = nw < nh ? nw : nh;
    if (n > 16) n = 16;
    c->scale = static_cast<uint8_t>(n);
    if (n == 0) return IMG_PARAM_OUT_OF_RANGE;  // the target is below an eighth of the picture
    // A picture that rounds below one pixel keeps one, and a width of one
    // pixel is not made even to nothing: a tiny picture gives a picture.
    out_w = scaled(a, n);
    out_h = scaled(b, n);
    if (out_w > 1) out_w &= ~1;
    if (out_w < 1) out_w = 1;
    if (out_h < 1) out_h = 1;
    // The picture's rows are pixel pairs (Y Cb Y Cr): a one-pixel row needs
    // a pair's room.
    if (v->stride < 2) v->stride = 2;
  } else {
    n = photo_scale(a, b, v);
    ScaledSize z = size_at(a, b, n);
    // Too big for a slot even at 1/8: nothing is written.
    if (z.too_wide || z.cost > kPhotoSlotBytes || z.w == 0 || z.h == 0) return IMG_IMAGE_TOO_BIG;
    out_w = z.w;
    out_h = z.h;
    uint8_t* slot = v->buffer;
    uint32_t bytes = place_output_buffer(v, static_cast<uint32_t>(out_w), static_cast<uint32_t>(out_h));
    if (v->buffer + bytes > slot + kPhotoSlotBytes) return IMG_IMAGE_TOO_BIG;
    fill_row_ends(v, static_cast<uint32_t>(out_h), slot);
  }
  c->scale = static_cast<uint8_t>(n);

  // 7. The writer.
  JPEG_TRY(
      writer_setup(static_cast<uint32_t>(out_w), static_cast<uint32_t>(out_h), orientation, v->stride, &c->writer));
  writer_set_cursors(c, v->buffer);

  // 8. Colour layout; every frame component must be in the scan.
  if (c->ns < c->nf) return IMG_UNSUPPORTED_FORMAT;
  JPEG_TRY(colour_layout(c, &c->layout));
  const Layout& lay = kLayouts[c->layout];
  c->mcu_width = lay.mcu_w;
  c->mcu_height = lay.mcu_h;
  c->mcu_out_width = static_cast<uint8_t>(lay.mcu_w * n / 8);
  c->mcu_out_height = static_cast<uint8_t>(lay.mcu_h * n / 8);
  c->comp[0].block_code = static_cast<uint16_t>(n << 8 | n);
  for (int i = 1; i < c->nf; ++i)
    c->comp[i].block_code = static_cast<uint16_t>(lay.chroma_w * n << 8 | lay.chroma_h * n);

  // 9. Region.
  const uint32_t wm = lay.mcu_w, hm = lay.mcu_h;
  const uint32_t x = static_cast<uint32_t>(w), y = static_cast<uint32_t>(h);
  uint32_t to_right = ceil_div(x - right, wm), to_bottom = ceil_div(y - bottom, hm), rows = ceil_div(y, hm);
  c->mcus_per_row = static_cast<uint16_t>(ceil_div(x, wm));
  c->mcus_left = static_cast<uint16_t>(left / wm);
  c->mcus_right = static_cast<uint16_t>(c->mcus_per_row - to_right);
  c->mcus_in_region = static_cast<uint16_t>(to_right - c->mcus_left);
  c->rows_above = static_cast<uint16_t>(top / hm);
  c->rows_below = static_cast<uint16_t>(rows - to_bottom);
  c->rows_in_region = static_cast<uint16_t>(rows - c->rows_above - c->rows_below);
  c->margin_left = static_cast<uint16_t>(n * (left % wm) / 8);
  c->margin_top = static_cast<uint16_t>(n * (top % hm) / 8);
  c->margin_right = static_cast<uint16_t>(n * (wm * to_right - (x - right)) / 8);
  c->margin_bottom = static_cast<uint16_t>(n * (hm * to_bottom - (y - bottom)) / 8);

  // 11. MCU layout, in scan order.
  int blocks = 0;
  for (int i = 0; i < c->ns; ++i) {
    int ci = c->scan_comp[i];
    int count = ci == 0 ? lay.y_blocks : 1;
    for (int j = 0; j < count; ++j, ++blocks) {
      if (blocks == kMaxBlocksPerMcu) return IMG_UNSUPPORTED_FORMAT;
      c->block_comp[blocks] = static_cast<uint8_t>(ci);
      c->block_steps[blocks] = ci == 0 ? lay.y_steps[j] : kStepRight;
    }
  }
  c->blocks_per_mcu = static_cast<uint8_t>(blocks);
  c->blocks_per_region_row = static_cast<uint32_t>(blocks) * c->mcus_in_region;

  // 10. Buffers: one MCU row of coefficients and of one component's samples.
  c->sample_rows = c->mcu_out_height;
  c->sample_stride = static_cast<uint32_t>(c->mcus_in_region) * c->mcu_out_width;
  c->copy_count = c->sample_stride - c->margin_left - c->margin_right;
  c->coef = static_cast<int16_t*>(alloc_or_report(c->blocks_per_region_row * 128, "DCT Coeff Buffer"));
  if (!c->coef) return IMG_OUT_OF_MEMORY;
  // Cleared once: after that each block's transform clears what it read
  // (jpeg_output_component), so every MCU row's decode finds zeros there.
  std::memset(c->coef, 0, c->blocks_per_region_row * 128);
  c->samples = static_cast<uint8_t*>(alloc_or_report(c->sample_rows * c->sample_stride, "Sample Buffer"));
  if (!c->samples) return IMG_OUT_OF_MEMORY;

  // 12. Tables of the scan components. Every block is read with both a DC
  // and an AC table, whatever the spectral range says.
  for (int i = 0; i < c->ns; ++i) {
    JpegComponent& k = c->comp[c->scan_comp[i]];
    k.dc_pred = 0;
    int dc = k.selectors >> 4, ac = k.selectors & 0x0F;
    if (dc > 3 || ac > 3 || k.tq > 3 || !c->dc_table[dc] || !c->ac_table[ac] || !c->quant[k.tq].values)
      return IMG_CORRUPT_IMAGE;
  }
  // 13. Decode structures of every defined table. The table stepping over
  // dropped AC codes is built only where codes are dropped: for the AC table
  // of a component whose blocks are transformed to fewer than 8 x 8 samples
  // (its transform leaves coefficients unread), and for all of them when
  // MCUs outside the region are stepped over.
  const bool stepped_over = c->mcus_left != 0 || c->mcus_right != 0 || c->rows_above != 0;
  bool drops[4] = {stepped_over, stepped_over, stepped_over, stepped_over};
  for (int i = 0; i < c->ns; ++i) {
    const JpegComponent& k = c->comp[c->scan_comp[i]];
    if ((k.block_code >> 8) < 8 || (k.block_code & 0xFF) < 8) drops[k.selectors & 0x0F] = true;
  }
  for (int i = 0; i < 4; ++i) {
    if (c->dc_table[i]) JPEG_TRY(jpeg_build_huffman_table(c->dc_table[i]));
    if (c->ac_table[i]) JPEG_TRY(jpeg_build_huffman_table(c->ac_table[i], drops[i]));
  }
  // 14. Entropy-coded data.
  c->mcus_since_restart = 0;
  c->expected_rst = 0;
  JPEG_TRY(jpeg_start_bits(c));

  // 15. Rows above the region: whole restart intervals by marker scan, the
  // rest by decoding.
  store16(&c->total_rows, static_cast<uint16_t>(c->rows_in_region + c->rows_above));
  uint16_t done = 0;
  store16(&c->rows_done, 0);
  if (c->rows_above != 0 && c->restart_interval != 0) {
    JPEG_TRY(jpeg_seek_restart_rows(c, &done));
    store16(&c->rows_done, done);
  }
  while (done < c->rows_above) {
    JPEG_TRY(jpeg_skip_mcu_row(c));
    store16(&c->rows_done, ++done);
  }

  // 16. The region, row by row.
  for (uint32_t k = 1; k <= c->rows_in_region; ++k) {
    if (g_mp3_playing.load() && k % kMp3PauseRows == 0) g_sleeper.load()(kMp3PauseUs);
    if (jpeg_abort_requested(c)) return IMG_DECODER_INTERRUPTED;
    JPEG_TRY(jpeg_decode_mcu_row(c));
    for (int i = 0; i < c->ns; ++i) {
      int ci = c->scan_comp[i];
      JPEG_TRY(jpeg_output_component(c, ci));
      JPEG_TRY(writer_put_rows(c, ci, k == 1, k == c->rows_in_region));
    }
    store16(&c->rows_done, ++done);
  }
  return IMG_SUCCESS;
}

int probe_header(FileReader* reader, DdmPhotoRecord* r, PhotoDetails* details, int32_t offset) {
  if (!reader || !r) return IMG_UNEXPECTED_NULL;
  JpegDecoder c;
  int st = jpeg_open(&c, reader, offset);
  if (st != IMG_SUCCESS) {
    jpeg_close(&c);
    return st;
  }
  ExifInfo info{};
  info.details = details;
  c.exif = &info;
  c.parse_mask = kParseProbe;
  st = jpeg_read_header(&c);
  if (st == IMG_SUCCESS && (c.precision != 8 || (c.nf != 1 && c.nf != 3) || c.frame_marker != 0xC0 || c.ns < c.nf))
    st = IMG_UNSUPPORTED_FORMAT;
  if (st != IMG_SUCCESS) {
    jpeg_close(&c);
    return st;
  }
  r->width = c.width;
  r->height = c.height;
  st = check_image_size(r);
  // An orientation outside 1..8 (0 in some cameras' files) is shown as stored.
  auto valid = [](uint8_t o) -> uint8_t { return o >= 1 && o <= 8 ? o : 1; };
  r->photo_orientation = 1;
  if (info.flags & kExifHandled) {
    if (info.flags & (kExifDateOriginal | kExifDateOther)) r->date = info.date;
    if (info.flags & kExifOrientation0) r->photo_orientation = valid(info.orientation0);
    if ((info.flags & (kExifThumbSize | kExifThumbOffset)) == (kExifThumbSize | kExifThumbOffset)) {
      r->thumb_offset = info.thumb_offset;
      r->thumb_length = static_cast<uint16_t>(info.thumb_length);
      r->thumb_width = info.thumb_width;
      r->thumb_height = info.thumb_height;
      r->thumb_orientation = (info.flags & kExifOrientation1) ? valid(info.orientation1) : 0;
    }
  }
  jpeg_close(&c);
  return st;
}
