#include "tvapp/media/imaging/img_writer.h"

#include "tvapp/media/imaging/img_status.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Luma into a left-to-right row of the 4:2:2 picture: d[2i] = src[i] for i
// below count. With SSE2, 16 samples at a time are merged into the 32 bytes
// they go to, whose chroma bytes are written back as they were.
void spread_luma(uint8_t* d, const uint8_t* src, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i chroma = _mm_set1_epi16(static_cast<int16_t>(0xFF00)), zero = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i* p = reinterpret_cast<__m128i*>(d + 2 * i);
    __m128i lo = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p), chroma), _mm_unpacklo_epi8(s, zero));
    __m128i hi = _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p + 1), chroma), _mm_unpackhi_epi8(s, zero));
    _mm_storeu_si128(p, lo);
    _mm_storeu_si128(p + 1, hi);
  }
#endif
  for (; i < count; ++i) d[2 * i] = src[i];
}

// Chroma the same way: every second sample, one byte in four, d[2i] =
// src[i] for even i below count. The merged 64 bytes of 32 samples reach 3
// bytes past the last one written, so the last pairs of a row go singly.
void spread_chroma(uint8_t* d, const uint8_t* src, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i even = _mm_set1_epi16(0x00FF), others = _mm_set1_epi32(static_cast<int32_t>(0xFFFFFF00u));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 34 <= count; i += 32) {
    __m128i s0 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), even);
    __m128i s1 = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16)), even);
    __m128i bytes = _mm_packus_epi16(s0, s1);
    __m128i w0 = _mm_unpacklo_epi8(bytes, zero), w1 = _mm_unpackhi_epi8(bytes, zero);
    __m128i v[4] = {_mm_unpacklo_epi16(w0, zero), _mm_unpackhi_epi16(w0, zero), _mm_unpacklo_epi16(w1, zero),
                    _mm_unpackhi_epi16(w1, zero)};
    __m128i* p = reinterpret_cast<__m128i*>(d + 2 * i);
    for (int j = 0; j < 4; ++j) {
      _mm_storeu_si128(p + j, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(p + j), others), v[j]));
    }
  }
#endif
  for (; i < count; i += 2) d[2 * i] = src[i];
}

// The source picture's row length and row count: the output's, transposed
// for orientations 5 to 8.
uint32_t source_width(const JpegWriter& w) { return (w.flags & kWriterTransposed) ? w.height : w.width; }
uint32_t source_height(const JpegWriter& w) { return (w.flags & kWriterTransposed) ? w.width : w.height; }

}  // namespace

int writer_setup(uint32_t width, uint32_t height, int orientation, uint32_t stride, JpegWriter* wr) {
  int32_t s = static_cast<int32_t>(stride);
  int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  uint32_t flags = (width & 1) ? kWriterOddWidth : 0;
  switch (orientation) {
    case 1: *wr = JpegWriter{0, 1, s, flags, width, height}; break;
    case 2: *wr = JpegWriter{0, 1, s, flags | 0x8000, width, height}; break;
    case 3: *wr = JpegWriter{s * (h - 1), 1, -s, flags | 0x8000, width, height}; break;
    case 4: *wr = JpegWriter{s * (h - 1), 1, -s, flags, width, height}; break;
    case 5: *wr = JpegWriter{0, s, 1, flags | 0x4000, width, height}; break;
    case 6: *wr = JpegWriter{w - 1, s, -1, flags | 0x6000, width, height}; break;
    case 7: *wr = JpegWriter{w - 1, s, -1, flags | 0xE000, width, height}; break;
    case 8: *wr = JpegWriter{0, s, 1, flags | 0xC000, width, height}; break;
    default: return IMG_INVALID_PARAMETER;
  }
  return IMG_SUCCESS;
}

void writer_set_cursors(JpegDecoder* c, uint8_t* buffer) {
  const JpegWriter& w = c->writer;
  uint8_t* y = buffer + 2 * w.start;
  uint8_t* cb = ((w.flags & kWriterRightToLeft) && !(w.flags & kWriterOddWidth)) ? y - 1 : y + 1;
  uint8_t* starts[3] = {y, cb, cb + 2};
  for (int i = 0; i < 3; ++i) {
    JpegComponent& k = c->comp[i];
    k.start_cursor = k.row_cursor = k.cursor = starts[i];
    k.row_parity = 0;
    k.rows_written = 0;
    k.chroma_taken = 0;
  }
}

int writer_put_rows(JpegDecoder* c, int component, bool first_row, bool last_row) {
  const JpegWriter& w = c->writer;
  JpegComponent& k = c->comp[component];
  int32_t skip = first_row ? c->margin_top : 0;
  int32_t rows = static_cast<int32_t>(c->sample_rows) - skip - (last_row ? c->margin_bottom : 0);
  // Clip to the picture: the MCUs can give a row or column more than the
  // rounded picture size holds.
  int32_t rows_left = static_cast<int32_t>(source_height(w)) - static_cast<int32_t>(k.rows_written);
  if (rows > rows_left) rows = rows_left;
  if (rows <= 0) return IMG_SUCCESS;
  int32_t count = static_cast<int32_t>(c->copy_count);
  if (count > static_cast<int32_t>(source_width(w))) count = static_cast<int32_t>(source_width(w));
  const int32_t stride = static_cast<int32_t>(c->sample_stride);
  const uint8_t* src = c->samples + skip * stride + c->margin_left;
  const bool reversed = w.flags & kWriterReversed;
  const int32_t dx = 2 * w.x_step, dy = 2 * w.y_step;  // bytes

  if (component == 0) {
    for (int32_t r = 0; r < rows; ++r, src += stride, k.row_cursor += dy) {
      uint8_t* d = k.row_cursor;
      if (!reversed && dx == 2) {
        spread_luma(d, src, count);
        d += count > 0 ? 2 * count : 0;
      } else if (!reversed) {
        for (int32_t i = 0; i < count; ++i, d += dx) *d = src[i];
      } else {
        for (int32_t i = count - 1; i >= 0; --i, d += dx) *d = src[i];
      }
      k.cursor = d;
    }
  } else if (!(w.flags & kWriterTransposed)) {
    // Every second sample: one chroma byte per pixel pair.
    int32_t first = 0, total = count;
    if (reversed) {
      first = count - 2;
      if (component == 2 && (w.flags & kWriterOddWidth)) {
        first -= 1;
        total -= 1;
      }
    }
    for (int32_t r = 0; r < rows; ++r, src += stride, k.row_cursor += dy) {
      uint8_t* d = k.row_cursor;
      if (!reversed && dx == 2) {
        spread_chroma(d, src, count);
        d += count > 0 ? 2 * ((count + 1) & ~1) : 0;
      } else if (!reversed) {
        for (int32_t i = 0; i < count; i += 2, d += 2 * dx) *d = src[i];
      } else {
        for (int32_t i = first, left = total; left > 0; i -= 2, left -= 2, d += 2 * dx)
          *d = src[i < 0 ? 0 : i];  // an odd row's last pair reads the row's first sample
      }
      k.cursor = d;
    }
  } else {
    // Every second source row: one output column of chroma per pixel pair.
    const uint32_t pairs = (source_height(w) + 1) / 2;
    for (int32_t r = k.row_parity; r < rows && k.chroma_taken < pairs; r += 2, k.row_cursor += 2 * dy) {
      const uint8_t* row = src + r * stride;
      uint8_t* d = k.row_cursor;
      if (!reversed) {
        for (int32_t i = 0; i < count; ++i, d += dx) *d = row[i];
      } else {
        for (int32_t i = count - 1; i >= 0; --i, d += dx) *d = row[i];
      }
      k.cursor = d;
      k.chroma_taken += 1;
    }
    k.row_parity ^= 1;
  }
  k.rows_written += static_cast<uint32_t>(rows);
  return IMG_SUCCESS;
}

int orientation_after_turn(int orientation, int turn) {
  static constexpr uint8_t kTurn[9][3] = {{0, 0, 0}, {6, 3, 8}, {7, 4, 5}, {8, 1, 6}, {5, 2, 7},
                                          {2, 7, 4}, {3, 8, 1}, {4, 5, 2}, {1, 6, 3}};
  if (turn == 0) return orientation;
  if (turn < 0 || turn > 3 || orientation < 1 || orientation > 8) return 0;
  return kTurn[orientation][turn - 1];
}

int orientation_after_flip(int orientation, int flip) {
  static constexpr uint8_t kLeftRight[9] = {0, 2, 1, 4, 3, 6, 5, 8, 7};
  static constexpr uint8_t kTopBottom[9] = {0, 4, 3, 2, 1, 8, 7, 6, 5};
  if (flip == 0) return orientation;
  if ((flip != 1 && flip != 2) || orientation < 1 || orientation > 8) return 0;
  return flip == 1 ? kLeftRight[orientation] : kTopBottom[orientation];
}
