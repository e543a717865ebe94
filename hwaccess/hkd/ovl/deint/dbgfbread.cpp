// The tuning tool's read of a rectangle of the picture in video memory:
// its average, or its minimum and maximum, of luma and the two chroma
// samples, for the surface layouts 0 to 3.
#include <cstring>

#include "hwaccess/hkd/dbg/hkd_dbg.h"
#include "hwaccess/hkd/ovl/deint/deint_params.h"

// Measures a rectangle of a picture in video memory for one of three overlays. The rectangle is
// kept here between calls as x, y, width and height: commands 0x20 and 0x21 store its size and
// position, and a later command 0 or 1 measures it. For each picture line DbgFBRead picks the
// field and the line within it, and priv_GetBytes fetches one luma and two chroma samples a pixel.
uint32_t g_dbg_fb_rect[3][4];

namespace {

constexpr uint32_t kRefused = 2;

// Copies the bytes instead of reading through a word pointer, so the offset need not be aligned.
uint32_t word_at(const volatile uint8_t* fb, uint32_t offset) {
  uint32_t w;
  std::memcpy(&w, const_cast<const uint8_t*>(fb) + offset, 4);
  return w;
}

}  // namespace

// The second chroma sample's pointer comes before the first's. An unknown layout leaves all three
// outputs as they were, so the caller must preset them.
void priv_GetBytes(uint32_t, uint32_t x, uint32_t n, uint32_t luma_base, uint32_t chroma_base, uint32_t P, uint32_t Q,
                   uint32_t, uint32_t, uint32_t layout, uint32_t* luma, uint32_t* c1, uint32_t* c0,
                   const volatile uint8_t* fb) {
  // Two neighbouring pixels share a chroma pair: x 4 and 5 both read bytes 4 and 5.
  const uint32_t xe = x & ~1u;
  switch (layout) {
    case 0: {
      const uint32_t m = 2 * (2 * (n / 4) + (n % 2));
      *luma = fb[luma_base + n * P + x];
      *c0 = fb[chroma_base + m * Q + xe];
      *c1 = fb[chroma_base + m * Q + xe + 1];
      return;
    }
    case 1:
      *luma = fb[luma_base + n * P + x];
      *c0 = fb[chroma_base + n * Q + xe];
      *c1 = fb[chroma_base + n * Q + xe + 1];
      return;
    case 2:
      *luma = fb[luma_base + n * P + x];
      *c0 = fb[chroma_base + n * Q + 2 * x];
      *c1 = fb[chroma_base + n * Q + 2 * x + 1];
      return;
    case 3: {
      // Three samples fill a word, so a pitch of 128 bytes holds 96. Sample 7 is in word 2 at
      // shift 10.
      const uint32_t s = n * (3 * P / 4) + x;
      const uint32_t w = word_at(fb, luma_base + 4 * (s / 3));
      *luma = w >> (20 - 10 * (s % 3)) & 0x3FF;
      // Three chroma pairs fill eight bytes, and the middle pair straddles the two words.
      const uint32_t t = n * (3 * Q / 4) + x;
      const uint32_t group = chroma_base + 8 * (t / 6);
      const uint32_t first = word_at(fb, group), second = word_at(fb, group + 4);
      switch (t % 6 / 2) {
        case 0:
          *c0 = first >> 20 & 0x3FF;
          *c1 = first >> 10 & 0x3FF;
          break;
        case 1:
          *c0 = first & 0x3FF;
          *c1 = second >> 20 & 0x3FF;
          break;
        default:
          *c0 = second >> 10 & 0x3FF;
          *c1 = second & 0x3FF;
          break;
      }
      return;
    }
    default: hki_printf(HKD_PRINT_ERROR, "priv_GetBytes: Unsupported surface format!\n"); return;
  }
}

// Returns 0 when done, 1 for a null request and 2 for a refusal. Command 1 writes req[1] to
// req[6], so the request needs seven words.
uint32_t DbgFBRead(uint32_t overlay, uint32_t* req, const volatile uint8_t* fb, uint32_t structure, uint32_t tiled,
                   uint32_t layout, uint32_t luma_base, uint32_t luma_pitch, uint32_t chroma_pitch,
                   uint32_t chroma_base, uint32_t pitch_a, uint32_t pitch_b, uint32_t luma_base2,
                   uint32_t chroma_base2) {
  if (!req) return 1;
  if (overlay >= 3) return kRefused;
  uint32_t* rect = g_dbg_fb_rect[overlay];
  switch (req[0]) {
    case 0x20:
      rect[2] = req[1] & 0xFFFF;
      rect[3] = req[2] & 0xFFFF;
      return 0;
    case 0x21:
      rect[0] = req[1] & 0xFFFF;
      rect[1] = req[2] & 0xFFFF;
      return 0;
    case 0:
    case 1: break;
    default: return kRefused;
  }
  const uint32_t x = rect[0], y = rect[1], w = rect[2], h = rect[3];
  // Also keeps the average from dividing by zero.
  if (w == 0 || h == 0) return kRefused;
  if (tiled) {
    hki_printf(HKD_PRINT_ERROR, "DbgFBRead: No tiled surface support!\n");
    return kRefused;
  }
  uint64_t sum[3] = {};
  uint32_t lo[3] = {0xFFFF, 0xFFFF, 0xFFFF}, hi[3] = {};
  for (uint32_t r = 0; r < h; ++r) {
    const uint32_t L = y + r;
    uint32_t lb = luma_base, cb = chroma_base, line = L;
    if (structure != 3) {
      const bool odd = (L & 1) != 0;
      const bool second = structure == 2 ? !odd : odd;
      if (second) {
        lb = luma_base2;
        cb = chroma_base2;
      }
      line = L / 2;
    }
    for (uint32_t c = 0; c < w; ++c) {
      uint32_t v[3] = {};
      priv_GetBytes(overlay, x + c, line, lb, cb, luma_pitch, chroma_pitch, pitch_a, pitch_b, layout, &v[0], &v[1],
                    &v[2], fb);
      for (uint32_t k = 0; k < 3; ++k) {
        sum[k] += v[k];
        if (v[k] < lo[k]) lo[k] = v[k];
        if (v[k] > hi[k]) hi[k] = v[k];
      }
    }
  }
  if (req[0] == 0) {
    // The average is in 16.16, so 128 becomes 0x800000. Sums stay below 2^42 even for 65535 by
    // 65535 ten-bit samples, which leaves room for the shift.
    const uint64_t area = static_cast<uint64_t>(w) * h;
    for (uint32_t k = 0; k < 3; ++k) req[1 + k] = static_cast<uint32_t>((sum[k] << 16) / area);
  } else {
    for (uint32_t k = 0; k < 3; ++k) {
      req[1 + k] = lo[k];
      req[4 + k] = hi[k];
    }
  }
  return 0;
}
