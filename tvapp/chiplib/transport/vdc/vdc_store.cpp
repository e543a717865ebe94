// Video decoder frame store: the tiled geometry of the picture buffers,
// their size, and the configuration handed to the decoder host.
#include <algorithm>
#include <numeric>

#include "tvapp/chiplib/transport/vdc/vdc_internal.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

// Computes the tiled size of a frame store and configures the decoder with it. Both the size query
// and the configuration run check_sizes and then VdcFrameStoreGeometry, so a store allocated from
// the query's answer is large enough for the same settings. The configuration then sends the
// parameters and two layouts, full and decimated, over the same memory, and records them in the
// instance under the decoder mutex.
constexpr uint32_t kStoreAlignment = 4096;

uint32_t ceil_div(uint32_t a, uint32_t b) { return (a + b - 1) / b; }

// The size checks, in order.
int check_sizes(const HwlVdcPictureBuffers& c) {
  auto fits = [](uint32_t w, uint32_t h) { return w >= 64 && h >= 64 && w <= 2016 && h <= 2048; };
  if (!fits(c.lossy_width, c.lossy_height)) return HWL_VDC_ERROR_LOSSY_SIZE;
  if (!fits(c.max_width, c.max_height)) return HWL_VDC_ERROR_MAX_SIZE;
  const uint32_t max_area = c.max_width * c.max_height, lossy_area = c.lossy_width * c.lossy_height;
  if (max_area < lossy_area) return HWL_VDC_ERROR_LOSSY_SIZE;
  // The largest picture may have at most 2.5 times the lossy area. Multiplying first keeps the
  // half: 720 x 576 allows 1,036,800, so 1920 x 1088 with 2,088,960 is refused. The limits above
  // keep these products well inside 32 bits.
  if (lossy_area * 5 / 2 < max_area) return HWL_VDC_ERROR_MAX_SIZE;
  return HWL_OK;
}

}  // namespace

// Finds one number of tiles per picture that serves both layouts: the lossy size at full width,
// and the maximum size at half width and full height. Widths must be nonzero, as check_sizes
// ensures.
VdcGeometry VdcFrameStoreGeometry(uint32_t count, uint32_t max_width, uint32_t max_height, uint32_t lossy_width,
                                  uint32_t lossy_height) {
  VdcGeometry g{};
  const uint32_t c = max_width <= 1984 ? 64 : 32;
  // Either choice makes count times tile height a multiple of 64, so the halved chroma height is
  // still a multiple of 32 lines.
  const uint32_t f = (count & 1) ? 64 : 32;
  g.tile_width = c;
  g.tile_height = f;
  const uint32_t d = ceil_div(lossy_width, c), gl = ceil_div(lossy_height, f);
  const uint32_t e = ceil_div(ceil_div(max_width, 2), c), l = ceil_div(max_height, f);
  uint32_t tiles = 0;
  auto both = [&](uint32_t w, uint32_t h) {
    g.full_width = g.decimated_width = w * c;
    g.full_height = g.decimated_height = h * f;
    tiles = w * h;
  };
  // When one tile rectangle covers the other, it serves both layouts.
  if (d >= e && gl >= l) {
    both(d, gl);
  } else if (e >= d && l >= gl) {
    both(e, l);
  } else {
    const uint32_t box = std::max(d, e) * std::max(gl, l);
    const uint32_t lcm = d / std::gcd(d, e) * e;
    const uint32_t need = std::max(d * gl, e * l);
    // Rounding up to a common multiple of both widths lets each layout fill whole rows. For 1920 x
    // 1080 with lossy 1280 x 720 and two pictures, the rectangles are 20 x 23 and 15 x 34: the
    // multiple is 60, 510 tiles become 540, and the heights are 27 and 36.
    const uint32_t v = ceil_div(need, lcm) * lcm;
    // Sometimes the bounding box is smaller: 7 x 2 and 5 x 4 tiles need 35 by common multiple but
    // 28 as a 7 x 4 box.
    if (box < v) {
      both(std::max(d, e), std::max(gl, l));
    } else {
      g.full_width = d * c;
      g.full_height = v / d * f;
      g.decimated_width = e * c;
      g.decimated_height = v / e * f;
      tiles = v;
    }
  }
  g.size = tiles * f * c * count * 3 / 2;
  return g;
}

void VdcFrameStoreLayout(uint32_t w, uint32_t h, uint32_t n, uint32_t a, uint32_t k, uint32_t out[kVdcLayoutWords]) {
  // Words not set below must go out as zero, and the caller's array is uninitialised.
  std::fill(out, out + kVdcLayoutWords, 0u);
  out[0] = h;
  out[1] = w;
  out[2] = h * n;
  out[3] = 13;
  out[4] = 1;
  out[5] = a;
  out[10] = w;
  out[11] = h * n;
  out[12] = h;
  // Chroma starts behind the luma of n pictures: 1920 x 1088 twice puts it 4,177,920 bytes after
  // the base.
  out[13] = a + w * h * n;
  out[15] = w;
  out[16] = h * n / 2;
  out[17] = h / 2;
  out[18] = w * h * n * 3 / 2;
  out[19] = w * h * n;
  out[20] = w * h * n / 2;
  out[21] = k;
  out[22] = 1;
  out[23] = n;
}

// Ignores the base and size in config, so size may point at config's own size field.
int HwlVdc_GetFrameStoreSize(HWL_HANDLE handle, const HwlVdcPictureBuffers* config, uint32_t* size,
                             uint32_t* alignment) {
  if (!config || !size || !alignment) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  if (const int s = check_sizes(*config); s != 0) return s;
  *size = VdcFrameStoreGeometry(config->count, config->max_width, config->max_height, config->lossy_width,
                                config->lossy_height)
              .size;
  *alignment = kStoreAlignment;
  return HWL_OK;
}

int HwlVdc_SetPictureBuffersConfig(HWL_HANDLE handle, HwlVdcPictureBuffers* config) {
  if (!config) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  HwlVdcInstance* in = r.instance;
  if (!Vdc_Powered(r)) return HWL_ERROR_VDC_POWERED_DOWN;
  if (in->decoding) return HWL_VDC_ERROR_DECODING;
  if (config->count < 2 || config->count > 16) return HWL_VDC_ERROR_BUFFER_COUNT;
  if (const int s = check_sizes(*config); s != 0) return s;
  const VdcGeometry g = VdcFrameStoreGeometry(config->count, config->max_width, config->max_height, config->lossy_width,
                                              config->lossy_height);
  if (g.size > config->size) return HWL_VDC_ERROR_STORE_TOO_SMALL;
  // Tested apart from the alignment, which a base of 0 would pass.
  if (config->base == 0) return HWL_VDC_ERROR_BASE_ZERO;
  if (config->base % kStoreAlignment) return HWL_VDC_ERROR_BASE_ALIGN;
  // The caller's record stays as it is: the message carries a copy.
  const uint32_t params[7] = {
      config->count, config->max_width, g.decimated_height, config->lossy_width, g.full_height, config->base, g.size};
  if (const int s = Vdc_SendWords(r, VDC_SET_PICTURE_BUFFER_PARAMS, params, 7); s != 0) return s;
  uint32_t layout[kVdcLayoutWords];
  VdcFrameStoreLayout(g.full_width, g.full_height, config->count, config->base, 1, layout);
  Vdc_SendWords(r, VDC_SET_FRAME_LAYOUT, layout, kVdcLayoutWords);
  VdcFrameStoreLayout(g.decimated_width, g.decimated_height, config->count, config->base, 0, layout);
  if (const int s = Vdc_SendWords(r, VDC_SET_FRAME_LAYOUT_ALT, layout, kVdcLayoutWords); s != 0) return s;
  in->buffer_count = config->count;
  in->max_width = config->max_width;
  in->max_height = config->max_height;
  in->lossy_width = config->lossy_width;
  in->lossy_height = config->lossy_height;
  in->store_base = config->base;
  in->store_size = config->size;
  in->full_width = g.full_width;
  in->full_height = g.full_height;
  in->decimated_width = g.decimated_width;
  in->decimated_height = g.decimated_height;
  in->luma_base = config->base;
  // Luma takes two thirds of the computed size. The caller's size may be larger and would put
  // chroma in the wrong place. Both layouts hold the same number of tiles, so one address suits
  // both.
  in->chroma_base = config->base + 2 * g.size / 3;
  return HWL_OK;
}

int HwlVdc_GetPictureBuffersConfig(HWL_HANDLE handle, HwlVdcPictureBuffers* out) {
  if (!out) return HWL_ERROR_NULL_POINTER;
  VdcRecords r;
  if (Vdc_Check(handle, &r) != 0) return HWL_ERROR_INVALID_HANDLE;
  // A nonzero size means that a configuration has succeeded.
  if (!r.instance->store_size) return HWL_VDC_ERROR_NOT_CONFIGURED;
  VyrCoreMutexGuard lock;
  if (const int locked = Vdc_Lock(r.context, &lock)) return locked;
  const HwlVdcInstance* in = r.instance;
  *out = {in->buffer_count, in->max_width,  in->max_height, in->lossy_width,
          in->lossy_height, in->store_base, in->store_size};
  return HWL_OK;
}
