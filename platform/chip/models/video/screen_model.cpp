#include "platform/chip/models/video/screen_model.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "hwaccess/uapi/vyr_vdc.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/display_raster_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::screen {
namespace {

using chip::reg_peek;

constexpr uint32_t kCrtcStart = 0x1004;
constexpr uint32_t kCrtcEnd = 0x1008;
constexpr uint32_t kCrtcResyncDelay = 0x1034;
constexpr uint32_t kMaxSide = 4096;
// The memory controller's configuration: bits 5-6 not 0 select the 4 KiB
// tile pages (kind A), else the 2 KiB ones; the decoders tile by it.
constexpr uint32_t kMemConfig = 0x848;
// The first display's overlay mixer (CRTC_OVL_MIX_CNTL): bit 0 puts OV1 in
// its blend, bit 7 OV2. OV0 always belongs to the first display.
constexpr uint32_t kOverlayMix = 0x1044;
constexpr uint32_t kMixOverlay[3] = {0, 1u << 0, 1u << 7};

// Kernel-shared: one background for every process of the machine.
uint32_t g_background = 0;

int64_t floor_div(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The raster's mapping onto the panel, one axis: raster coordinate v to the
// panel pixel whose edge it is, rounded to the nearest.
struct Axis {
  int64_t origin;  // raster coordinate of the panel's first pixel
  int64_t span;    // raster units the panel spans
  int64_t pixels;  // panel pixels
  int64_t to_panel(int64_t v) const { return floor_div((v - origin) * 2 * pixels + span, 2 * span); }
};

// A destination's panel rectangle: its edges (right and bottom exclusive)
// and what of it lies on the panel.
struct PanelRect {
  int64_t l, r, t, b;
  int64_t c0, c1, r0, r1;
};

// The panel rectangle of the raster destination [left, right) x [top,
// bottom); false when it covers no panel pixel.
bool panel_rect(const Axis& h, const Axis& v, int64_t left, int64_t right, int64_t top, int64_t bottom, uint32_t width,
                uint32_t height, PanelRect* out) {
  const int64_t l = h.to_panel(left), r = h.to_panel(right);
  const int64_t t = v.to_panel(top), b = v.to_panel(bottom);
  if (r <= l || b <= t) return false;
  *out = {l,
          r,
          t,
          b,
          std::max<int64_t>(l, 0),
          std::min<int64_t>(r, width),
          std::max<int64_t>(t, 0),
          std::min<int64_t>(b, height)};
  return true;
}

// Paints what of the rectangle lies on the panel, row by row: `row_of(row)`
// gives the row's painter, `pixel(col, out)`, which paints each of its pixels.
template <typename RowOf>
void paint(const PanelRect& p, uint32_t width, uint32_t* frame, RowOf row_of) {
  for (int64_t row = p.r0; row < p.r1; ++row) {
    auto pixel = row_of(row);
    uint32_t* line = frame + static_cast<uint64_t>(row) * width;
    for (int64_t col = p.c0; col < p.c1; ++col) pixel(col, line[col]);
  }
}

struct Plane {
  bool enabled;
  uint32_t format;  // 0 and 1: 32-bit ARGB
  bool own_alpha;
  bool global_on;
  uint32_t global_alpha;
  uint32_t src_width, src_height;
  uint32_t start, pitch;              // bytes
  uint32_t left, top, right, bottom;  // raster, right and bottom exclusive
};

uint32_t bits(uint32_t value, uint32_t lo, uint32_t width) { return (value >> lo) & ((1u << width) - 1); }

// A plane's destination and memory from its registers: the top-left and
// bottom-right corners (x in bits 0-13, y in 16-26), the start and the
// pitch (both in 128-byte steps from bit 7).
void place(Plane* p, uint32_t top_left, uint32_t bottom_right, uint32_t start, uint32_t pitch) {
  p->left = bits(reg_peek(top_left), 0, 14);
  p->top = bits(reg_peek(top_left), 16, 11);
  p->right = bits(reg_peek(bottom_right), 0, 14);
  p->bottom = bits(reg_peek(bottom_right), 16, 11);
  p->start = bits(reg_peek(start), 7, 21) << 7;
  p->pitch = bits(reg_peek(pitch), 7, 6) << 7;
}

Plane plane1() {
  Plane p{};
  const uint32_t control = reg_peek(0x1100);
  p.enabled = control & 1;
  p.own_alpha = (control >> 3) & 1;
  p.format = bits(control, 6, 2);
  p.global_alpha = bits(control, 8, 8);
  p.global_on = (control >> 16) & 1;
  p.src_height = bits(reg_peek(0x1104), 0, 11);
  p.src_width = bits(reg_peek(0x1104), 16, 12);
  place(&p, 0x100C, 0x1010, 0x1118, 0x111C);
  return p;
}

Plane plane2() {
  Plane p{};
  const uint32_t control = reg_peek(0x6900);
  p.enabled = control & 1;
  p.format = bits(control, 1, 1);
  p.own_alpha = (control >> 4) & 1;
  const uint32_t left = bits(reg_peek(0x6904), 0, 12), right = bits(reg_peek(0x6908), 0, 12);
  p.src_width = right > left ? right - left : 0;
  p.src_height = bits(reg_peek(0x6908), 16, 11);
  place(&p, 0x690C, 0x6910, 0x6914, 0x6918);
  return p;
}

// A video overlay scaler as its register writers leave it (OV0 at 0x1200,
// OV1 0x800 higher, OV2 0x400 higher), or as its loopback reader feeds it.
struct Video {
  bool enabled;
  uint32_t format;  // 13 the decoder's 4:2:0 (luma plane, interleaved CbCr plane); 11 packed 4:2:2
  bool tiled;
  // A tiled decoder frame store (0x1250): the buffers shown for the even and
  // odd source lines, the lines from one buffer to the next, and whether two
  // buffers' chroma lines are woven (a pair shares one chroma block).
  uint32_t even_buffer, odd_buffer, spacing;
  bool woven;
  bool kind_a;
  uint32_t src_x0, src_y0, src_x1, src_y1;  // inclusive
  uint32_t left, top, right, bottom;        // raster, inclusive
  uint32_t h_inc, v_inc;                    // 4.12, per destination pixel and line
  uint32_t luma, chroma, pitch;             // bytes
  uint32_t converter;                       // the overlay whose colour converter its picture passes
  bool muted;                               // its converter gives one colour, `mute_rgb`
  uint32_t mute_rgb;
  // Its converter's coefficients while it has some (`converts`), in 10-bit codes: output k (green, blue, red) is
  // sum_j coef[k][j] (in_j + in_offset[j]) + out_offset[k] of the inputs Y, Cb, Cr, clamped to [low[k], high[k]].
  bool converts;
  double coef[3][3], in_offset[3], out_offset[3], low[3], high[3];
};

constexpr uint32_t kScaler[3] = {0x1200, 0x1A00, 0x1600};
// The loopback readers LB0, LB1 and LB2 in front of OV0, OV1 and OV2.
constexpr uint32_t kReader[3] = {0x1300, 0x1B00, 0x1F00};

Video video(uint32_t plane) {
  const uint32_t b = kScaler[plane];
  Video o{};
  const uint32_t control = reg_peek(b + 0x20);
  o.enabled = ((control >> 12) & 1) && ((control >> 6) & 1);
  o.tiled = (control >> 7) & 1;
  o.format = bits(control, 8, 4);
  const uint32_t x_width = plane == 0 ? 13 : 12;
  o.src_x0 = bits(reg_peek(b + 0x00), 0, x_width);
  o.src_y0 = bits(reg_peek(b + 0x00), 16, 13);
  o.src_x1 = bits(reg_peek(b + 0x04), 0, 13);
  o.src_y1 = bits(reg_peek(b + 0x04), 16, 13);
  o.left = bits(reg_peek(b + 0x10), 0, 14);
  o.top = bits(reg_peek(b + 0x10), 16, 11);
  o.right = bits(reg_peek(b + 0x14), 0, 14);
  o.bottom = bits(reg_peek(b + 0x14), 16, 11);
  const uint32_t steps = reg_peek(b + 0x34);
  const uint32_t step_code = bits(steps, 0, 3);
  const uint32_t step = step_code ? 1u << (step_code - 1) : 1u;
  const uint32_t predown = (steps >> 4) & 1;
  o.h_inc = bits(reg_peek(b + 0x30), 0, 14) * step << predown;
  o.v_inc = bits(reg_peek(b + 0x24), 8, 18);
  o.luma = reg_peek(b + 0x40) & 0x0FFFFFC0u;
  o.chroma = reg_peek(b + 0x44) & 0x0FFFFFC0u;
  o.pitch = bits(reg_peek(b + 0x58), 6, 8) * 64;
  const uint32_t store = reg_peek(b + 0x50);
  o.even_buffer = bits(store, 0, 2);
  o.odd_buffer = bits(store, 4, 2);
  o.woven = (store >> 10) & 1;
  o.spacing = bits(store, 12, 11);
  o.kind_a = bits(reg_peek(kMemConfig), 5, 2) != 0;
  // An overlay not yet given a picture (no luma buffer) shows nothing: on the chip its image correction's converter
  // is muted to black until one comes (the converters are not modelled).
  if (o.luma == 0) o.enabled = false;
  return o;
}

// While its reader is enabled (bit 0 of the reader block) the overlay shows
// the reader's buffer: base and pitch at +0x10 and +0x14 (bits 7-27 and
// 7-12, 128-byte units), the destination +0x04/+0x08 (raster, inclusive),
// the source columns +0x3C/+0x40 (bits 0-11), the last source line +0x40
// bits 16-26, the luma increment +0x44 bits 0-13; one buffer line a
// destination line. Layout 1 (+0x64 bits 0-1) is luma with chroma at half
// the horizontal rate, packed Y0 Cb Y1 Cr; the other layouts are not shown.
Video reader(uint32_t plane) {
  const uint32_t b = kReader[plane];
  Video o{};
  o.enabled = reg_peek(b) & 1;
  o.format = bits(reg_peek(b + 0x64), 0, 2) == 1 ? 11 : 0;
  o.src_x0 = bits(reg_peek(b + 0x3C), 0, 12);
  o.src_x1 = bits(reg_peek(b + 0x40), 0, 12);
  o.src_y1 = bits(reg_peek(b + 0x40), 16, 11);
  o.left = bits(reg_peek(b + 0x04), 0, 14);
  o.top = bits(reg_peek(b + 0x04), 16, 11);
  o.right = bits(reg_peek(b + 0x08), 0, 14);
  o.bottom = bits(reg_peek(b + 0x08), 16, 11);
  o.h_inc = bits(reg_peek(b + 0x44), 0, 14);
  // One source line a destination line unless the lines differ (a field's
  // buffer read into a frame's window).
  o.v_inc = o.bottom >= o.top ? (o.src_y1 + 1) * 4096 / (o.bottom - o.top + 1) : 0;
  o.luma = bits(reg_peek(b + 0x10), 7, 21) << 7;
  o.pitch = bits(reg_peek(b + 0x14), 7, 6) << 7;
  return o;
}

// Whether the first display's blender mixes the overlay: OV0 always, OV1
// and OV2 while the display component has routed them there. An overlay
// routed to the second display, or to none (the bound master of the scaler
// pair), is not on this panel however its scaler runs.
bool on_display(uint32_t plane) { return plane == 0 || (reg_peek(kOverlayMix) & kMixOverlay[plane]) != 0; }

bool constant_colour(uint32_t plane, uint32_t* rgb);
void converter_of(uint32_t plane, Video* o);

// What an overlay shows on the first display: its reader's buffer while the
// reader runs, else its own source; nothing while it is not routed there.
Video shown(uint32_t plane) {
  if (!on_display(plane)) return Video{};
  Video o = reader(plane);
  if (!o.enabled) o = video(plane);
  o.converter = plane;
  o.muted = constant_colour(plane, &o.mute_rgb);
  if (!o.muted) converter_of(plane, &o);
  return o;
}

// ---- The latch at the vertical sync ----
//
// The chip takes an overlay's registers at display 0's vertical sync and scans the field out of the memory they
// point at. The model scans a field in one instant, at its vertical sync: the raster's vsync event (`latch`) takes
// each overlay's registers and, while someone looks at the panel, copies the memory its picture occupies. A
// composition reads that latched picture, so a picture written or an address changed within a field shows from the
// next vertical sync on, and a frame holds one whole picture however long its composition takes.

// A range of memory a latched picture reads: its first address and length, and where its copy lies in the store.
struct Range {
  uint32_t base, length;
};
constexpr uint32_t kRanges = 2;  // luma and chroma
// One overlay's room in the store: four 1920 x 1088 tiled buffers with their chroma.
constexpr size_t kSlotBytes = size_t{16} << 20;
constexpr uint64_t kWatchNs = 2000000000ull;  // a composition keeps the copies made for this long

struct Latched {
  uint64_t vsync;  // the field of the vertical sync that latched it; UINT64_MAX: none
  Video video[3];
  Range range[3][kRanges];  // length 0: not copied (read from memory when composed)
  bool copied;
};

// Kernel-shared: the latch and its lock; the store, a shared mapping made before any fork.
pthread_mutex_t g_latch_mx;
Latched g_latched;
uint8_t* g_store = nullptr;
uint64_t g_watch_until = 0;

uint32_t page_down(uint64_t a) { return static_cast<uint32_t>(a & ~uint64_t{0xFFF}); }
uint64_t page_up(uint64_t a) { return (a + 0xFFF) & ~uint64_t{0xFFF}; }

// The memory of an overlay's picture: its luma and chroma ranges (tiled stores by whole 4 KiB pages).
void ranges_of(const Video& o, Range* out) {
  out[0] = out[1] = Range{};
  if (!o.enabled || o.muted || o.pitch == 0) return;
  const uint64_t pitch = o.pitch;
  uint64_t l0 = 0, l1 = 0, c0 = 0, c1 = 0;  // [begin, end) addresses
  if (o.format == 13 && o.tiled) {
    const uint64_t lo = std::min(o.even_buffer, o.odd_buffer), hi = std::max(o.even_buffer, o.odd_buffer);
    const uint64_t first = lo * o.spacing, last = hi * o.spacing + o.src_y1;
    l0 = page_down(o.luma + (first & ~uint64_t{31}) * pitch);
    l1 = page_up(o.luma + ((last | 31) + 1) * pitch);
    const uint64_t cfirst = (lo >> 1) * o.spacing, clast = (hi >> 1) * o.spacing + o.src_y1 + 1;
    c0 = page_down(o.chroma + (cfirst & ~uint64_t{31}) * pitch);
    c1 = page_up(o.chroma + ((clast | 31) + 1) * pitch);
  } else if (o.format == 13) {
    l0 = o.luma;
    l1 = o.luma + (uint64_t{o.src_y1} + 1) * pitch;
    c0 = o.chroma;
    c1 = o.chroma + (uint64_t{o.src_y1} / 2 + 1) * pitch;
  } else if (o.format == 11) {
    l0 = o.luma;
    l1 = o.luma + (uint64_t{o.src_y1} + 1) * pitch;
  } else {
    return;
  }
  const uint64_t dram = chip::config().dram_bytes;
  l1 = std::min(l1, dram);
  c1 = std::min(c1, dram);
  if (l1 > l0 && l1 - l0 <= kSlotBytes) out[0] = {static_cast<uint32_t>(l0), static_cast<uint32_t>(l1 - l0)};
  if (c1 > c0 && c1 - c0 + out[0].length <= kSlotBytes) {
    out[1] = {static_cast<uint32_t>(c0), static_cast<uint32_t>(c1 - c0)};
  }
}

// Copies the ranges' memory to `to` (one after the other); false when memory is not there.
bool copy_ranges(const Range* range, uint8_t* to) {
  size_t at = 0;
  for (uint32_t k = 0; k < kRanges; ++k) {
    if (range[k].length == 0) continue;
    const uint8_t* from = chip::kernel_view(range[k].base, range[k].length);
    if (!from) return false;
    std::memcpy(to + at, from, range[k].length);
    at += range[k].length;
  }
  return true;
}

// A picture as a composition reads it: its registers and its memory, from the copies where it has them.
struct Picture {
  Video video;
  Range range[kRanges];
  std::vector<uint8_t> bytes;  // the ranges' copies, one after the other
};

uint8_t clamp8(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v + 0.5)); }

int32_t sign_extend(uint32_t v, uint32_t width) {
  const uint32_t m = 1u << (width - 1);
  v &= (1u << width) - 1;
  return static_cast<int32_t>(v ^ m) - static_cast<int32_t>(m);
}

// The colour converter behind overlays 0 and 1 (the image-correction units' twelve registers, OV1's 0x50 above
// OV0's), in the order of its words w0 to w11. Output k (green, blue, red) is
// (c0 (in0 + p0) + c1 (in1 + p1) + c2 (in2 + p2) + 64 o) / 512 in 10-bit codes, clamped to its limits: the
// coefficients c in w(2k) bits 0-11 and 16-27 and w(2k+1) bits 0-11, the offset o in w(2k+1) bits 16-29, the
// limits in w(11-k) (low bits 16-26, high bits 0-10), the input offsets p in w6 to w8 (bits 0-10); the inputs are
// Y, Cb, Cr. The sum is taken unrounded (the sampled inputs lie between codes) and the 10-bit result is shown at 8
// bits, rounded. A converter without coefficients gives its offsets' colour whatever its input (the picture mute,
// and the overlay engine's mute of a picture not yet there); one never programmed (all twelve registers 0) is
// passed by: the overlay shows its source converted from studio-range BT.601.
constexpr uint32_t kConverter = 0x6800, kConverterStep = 0x50;
constexpr uint32_t kConverterWord[12] = {0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x00, 0x04, 0x08, 0x2C, 0x28, 0x24};

// The overlay's constant colour (0xRRGGBB) when its converter gives one.
bool constant_colour(uint32_t plane, uint32_t* rgb) {
  if (plane > 1) return false;
  uint32_t w[12];
  bool programmed = false;
  for (uint32_t i = 0; i < 12; ++i) {
    w[i] = reg_peek(kConverter + kConverterStep * plane + kConverterWord[i]);
    programmed = programmed || w[i] != 0;
  }
  if (!programmed) return false;
  for (uint32_t k = 0; k < 3; ++k) {
    if (bits(w[2 * k], 0, 12) || bits(w[2 * k], 16, 12) || bits(w[2 * k + 1], 0, 12)) return false;
  }
  uint32_t out[3];
  for (uint32_t k = 0; k < 3; ++k) {
    int32_t v = (sign_extend(w[2 * k + 1] >> 16, 14) * 64 + 256) / 512;
    const uint32_t limits = w[11 - k];
    v = std::clamp(v, sign_extend(limits >> 16, 11), std::max(sign_extend(limits >> 16, 11), sign_extend(limits, 11)));
    out[k] = static_cast<uint32_t>(std::clamp(v, 0, 1023)) >> 2;
  }
  *rgb = out[2] << 16 | out[0] << 8 | out[1];
  return true;
}

// The converter's coefficients, offsets and limits (see above) when it has coefficients.
void converter_of(uint32_t plane, Video* o) {
  o->converts = false;
  if (plane > 1) return;
  uint32_t w[12];
  for (uint32_t i = 0; i < 12; ++i) w[i] = reg_peek(kConverter + kConverterStep * plane + kConverterWord[i]);
  bool any = false;
  for (uint32_t k = 0; k < 3; ++k) {
    const uint32_t c[3] = {w[2 * k], w[2 * k] >> 16, w[2 * k + 1]};
    for (uint32_t j = 0; j < 3; ++j) {
      o->coef[k][j] = sign_extend(c[j], 12) / 512.0;
      any = any || o->coef[k][j] != 0;
    }
    o->out_offset[k] = sign_extend(w[2 * k + 1] >> 16, 14) / 8.0;
    o->in_offset[k] = sign_extend(w[6 + k], 11);
    const int32_t low = sign_extend(w[11 - k] >> 16, 11), high = sign_extend(w[11 - k], 11);
    o->low[k] = std::max(low, 0);
    o->high[k] = std::clamp(high, low, 1023);
  }
  o->converts = any;
}

// Studio-range YCbCr (8-bit samples) through the overlay's converter to RGB.
uint32_t converted(const Video& o, double y, double cb, double cr) {
  const double in[3] = {4 * y + o.in_offset[0], 4 * cb + o.in_offset[1], 4 * cr + o.in_offset[2]};
  uint32_t out[3];
  for (uint32_t k = 0; k < 3; ++k) {
    double v = o.out_offset[k];
    for (uint32_t j = 0; j < 3; ++j) v += o.coef[k][j] * in[j];
    out[k] = clamp8(std::clamp(v, o.low[k], std::max(o.low[k], o.high[k])) / 4);
  }
  return out[2] << 16 | out[0] << 8 | out[1];
}

// Studio-range BT.601 YCbCr to RGB.
uint32_t to_rgb(double y, double cb, double cr) {
  const double l = 1.164383 * (y - 16), u = cb - 128, v = cr - 128;
  return static_cast<uint32_t>(clamp8(l + 1.596027 * v)) << 16 |
         static_cast<uint32_t>(clamp8(l - 0.391762 * u - 0.812968 * v)) << 8 | clamp8(l + 2.017232 * u);
}

// One plane's sample at (x, y), linear between the four neighbours, the
// position clamped to [x0, x1] x [y0, y1]. `at` answers the byte of a sample.
template <typename At>
double linear(double x, double y, double x0, double x1, double y0, double y1, const At& at) {
  x = std::clamp(x, x0, x1);
  y = std::clamp(y, y0, y1);
  const auto xi = static_cast<int64_t>(x), yi = static_cast<int64_t>(y);
  const double fx = x - static_cast<double>(xi), fy = y - static_cast<double>(yi);
  const int64_t xn = std::min<int64_t>(xi + 1, static_cast<int64_t>(x1));
  const int64_t yn = std::min<int64_t>(yi + 1, static_cast<int64_t>(y1));
  const double top = at(xi, yi) * (1 - fx) + at(xn, yi) * fx;
  const double bottom = at(xi, yn) * (1 - fx) + at(xn, yn) * fx;
  return top * (1 - fy) + bottom * fy;
}

void compose_video(const Picture& pic, const Axis& h, const Axis& v, uint32_t width, uint32_t height, uint32_t* frame) {
  const Video& o = pic.video;
  if (!o.enabled || (o.tiled && o.format != 13) || (o.format != 13 && o.format != 11) || o.h_inc == 0 || o.v_inc == 0 ||
      o.right < o.left || o.bottom < o.top || o.src_x1 < o.src_x0 || o.src_y1 < o.src_y0 || o.pitch == 0) {
    return;
  }
  const uint32_t dram = chip::config().dram_bytes;
  const uint8_t* memory = chip::kernel_view(0, dram);
  if (!memory) return;
  const uint8_t* copy = pic.bytes.data();
  auto byte = [&](uint64_t address) -> double {
    size_t at = 0;
    for (uint32_t k = 0; k < kRanges; ++k) {
      if (address - pic.range[k].base < pic.range[k].length) return copy[at + (address - pic.range[k].base)];
      at += pic.range[k].length;
    }
    return address < dram ? memory[address] : 0;
  };
  PanelRect rect;
  if (!panel_rect(h, v, o.left, o.right + 1, o.top, o.bottom + 1, width, height, &rect)) return;
  const int64_t l = rect.l, r = rect.r, t = rect.t, b = rect.b;
  const double sx0 = o.src_x0, sx1 = o.src_x1, sy0 = o.src_y0, sy1 = o.src_y1;
  // Panel pixel centres to raster positions, then to source samples.
  const double raster_per_col = static_cast<double>(o.right + 1 - o.left) / static_cast<double>(r - l);
  const double raster_per_row = static_cast<double>(o.bottom + 1 - o.top) / static_cast<double>(b - t);
  const double hs = o.h_inc / 4096.0, vs = o.v_inc / 4096.0;
  if (o.muted) {
    const uint32_t rgb = o.mute_rgb;
    paint(rect, width, frame, [rgb](int64_t) { return [rgb](int64_t, uint32_t& out) { out = rgb; }; });
    return;
  }
  paint(rect, width, frame, [&](int64_t row) {
    const double dy = (static_cast<double>(row - t) + 0.5) * raster_per_row;
    const double y = sy0 + dy * vs - 0.5;
    return [&, y](int64_t col, uint32_t& out) {
      const double dx = (static_cast<double>(col - l) + 0.5) * raster_per_col;
      const double x = sx0 + dx * hs - 0.5;
      double yy, cb, cr;
      if (o.format == 13 && o.tiled) {
        // The decoder's frame store as it tiles it: luma of buffer n from
        // line n x spacing, chroma Cr Cb pairs (the second tile swizzle)
        // from line (n / 2) x spacing, woven line by line with the pair's
        // other buffer or, for the last buffer of an odd count, alone.
        auto buffer_of = [&](int64_t line) { return (line & 1) ? o.odd_buffer : o.even_buffer; };
        yy = linear(x, y, 0, sx1, 0, sy1, [&](int64_t px, int64_t py) {
          const uint32_t n = buffer_of(py);
          return byte(vyrvdc::tile_address(o.luma, static_cast<uint32_t>(px), n * o.spacing + static_cast<uint32_t>(py),
                                           o.pitch, 0, o.kind_a));
        });
        const double cx = x / 2, cy = (y + 0.5) / 2 - 0.5;
        const double cx1 = sx1 / 2, cy1 = (sy1 - 1) / 2;
        const uint32_t n = buffer_of(static_cast<int64_t>(std::max(y, 0.0) + 0.5));
        auto plane = [&](uint32_t k) {
          return linear(cx, cy, 0, cx1, 0, cy1, [&](int64_t px, int64_t py) {
            const uint32_t line =
                (n >> 1) * o.spacing + (o.woven ? 2 * static_cast<uint32_t>(py) + (n & 1) : static_cast<uint32_t>(py));
            return byte(vyrvdc::tile_address(o.chroma, 2 * static_cast<uint32_t>(px) + k, line, o.pitch, 1, o.kind_a));
          });
        };
        cr = plane(0);
        cb = plane(1);
      } else if (o.format == 13) {
        yy = linear(x, y, 0, sx1, 0, sy1, [&](int64_t px, int64_t py) { return byte(o.luma + py * o.pitch + px); });
        // Chroma sits midway between its two luma lines, at its first luma column.
        const double cx = x / 2, cy = (y + 0.5) / 2 - 0.5;
        const double cx1 = sx1 / 2, cy1 = (sy1 - 1) / 2;
        auto plane = [&](uint32_t k) {
          return linear(cx, cy, 0, cx1, 0, cy1,
                        [&](int64_t px, int64_t py) { return byte(o.chroma + py * o.pitch + 2 * px + k); });
        };
        cb = plane(0);
        cr = plane(1);
      } else {
        // Packed 4:2:2: Y0 Cb Y1 Cr.
        yy = linear(x, y, 0, sx1, 0, sy1, [&](int64_t px, int64_t py) { return byte(o.luma + py * o.pitch + 2 * px); });
        auto plane = [&](uint32_t k) {
          return linear(x / 2, y, 0, sx1 / 2, 0, sy1,
                        [&](int64_t px, int64_t py) { return byte(o.luma + py * o.pitch + 4 * px + k); });
        };
        cb = plane(1);
        cr = plane(3);
      }
      out = o.converts ? converted(o, yy, cb, cr) : to_rgb(yy, cb, cr);
    };
  });
}

uint32_t over(uint32_t below, uint32_t pixel, uint32_t alpha) {
  uint32_t out = 0;
  for (uint32_t c = 0; c < 3; ++c) {
    const uint32_t p = (pixel >> (8 * c)) & 0xFF, b = (below >> (8 * c)) & 0xFF;
    out |= ((p * alpha + b * (255 - alpha) + 127) / 255) << (8 * c);
  }
  return out;
}

void compose_plane(const Plane& p, const Axis& h, const Axis& v, uint32_t width, uint32_t height, uint32_t* frame) {
  if (!p.enabled || p.format > 1 || p.src_width == 0 || p.src_height == 0 || p.right <= p.left || p.bottom <= p.top) {
    return;
  }
  PanelRect rect;
  if (!panel_rect(h, v, p.left, p.right, p.top, p.bottom, width, height, &rect)) return;
  const uint32_t dram = chip::config().dram_bytes;
  const uint8_t* memory = chip::kernel_view(0, dram);
  if (!memory) return;
  const int64_t l = rect.l, r = rect.r, t = rect.t, b = rect.b;
  paint(rect, width, frame, [&](int64_t row) {
    const uint64_t sy = static_cast<uint64_t>((2 * (row - t) + 1) * p.src_height / (2 * (b - t)));
    return [&, sy](int64_t col, uint32_t& out) {
      const uint64_t sx = static_cast<uint64_t>((2 * (col - l) + 1) * p.src_width / (2 * (r - l)));
      const uint64_t address = p.start + sy * p.pitch + sx * 4;
      if (address + 4 > dram) return;
      uint32_t pixel = 0;
      std::memcpy(&pixel, memory + address, 4);
      uint32_t alpha = p.own_alpha ? pixel >> 24 : 255;
      if (p.global_on) alpha = (alpha * p.global_alpha + 127) / 255;
      out = over(out, pixel & 0xFFFFFF, alpha);
    };
  });
}

// The pictures the panel shows now: those latched at the last vertical sync while display 0's raster runs and its
// vsyncs are served; the registers as they are while it stands. What was not copied at the latch is copied now.
void take_pictures(Picture* pictures) {
  const uint64_t now_vsync = chip::display_raster::vsyncs(0);
  bool latched = false;
  {
    hs::MutexGuard guard(&g_latch_mx);
    g_watch_until = pc::now_ns() + kWatchNs;
    // The vsync being served may lag the raster a little: the latch of the field before still stands.
    latched = g_latched.vsync != UINT64_MAX && now_vsync != UINT64_MAX && now_vsync - g_latched.vsync <= 1 &&
              now_vsync >= g_latched.vsync;
    if (latched) {
      for (uint32_t p = 0; p < 3; ++p) {
        Picture& pic = pictures[p];
        pic.video = g_latched.video[p];
        std::copy(g_latched.range[p], g_latched.range[p] + kRanges, pic.range);
        if (!g_latched.copied) continue;
        const size_t n = size_t{pic.range[0].length} + pic.range[1].length;
        pic.bytes.assign(g_store + kSlotBytes * p, g_store + kSlotBytes * p + n);
      }
      if (g_latched.copied) return;
    }
  }
  for (uint32_t p = 0; p < 3; ++p) {
    Picture& pic = pictures[p];
    if (!latched) pic.video = shown(p);
    ranges_of(pic.video, pic.range);
    pic.bytes.resize(size_t{pic.range[0].length} + pic.range[1].length);
    if (!copy_ranges(pic.range, pic.bytes.data())) pic.range[0] = pic.range[1] = Range{};
  }
}

}  // namespace

void install() {
  g_background = 0;
  hs::mutex_init(&g_latch_mx);
  g_latched = Latched{};
  g_latched.vsync = UINT64_MAX;
  g_watch_until = 0;
  if (!g_store) {
    void* m = mmap(nullptr, 3 * kSlotBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (m != MAP_FAILED) g_store = static_cast<uint8_t*>(m);
  }
}

void latch(uint64_t vsync) {
  hs::MutexGuard guard(&g_latch_mx);
  g_latched.vsync = vsync;
  g_latched.copied = g_store && pc::now_ns() < g_watch_until;
  for (uint32_t p = 0; p < 3; ++p) {
    g_latched.video[p] = shown(p);
    ranges_of(g_latched.video[p], g_latched.range[p]);
    if (g_latched.copied && !copy_ranges(g_latched.range[p], g_store + kSlotBytes * p)) {
      g_latched.range[p][0] = g_latched.range[p][1] = Range{};
    }
  }
}

void set_background(uint32_t rgb) { __atomic_store_n(&g_background, rgb & 0xFFFFFF, __ATOMIC_RELEASE); }
uint32_t background() { return __atomic_load_n(&g_background, __ATOMIC_ACQUIRE); }

int compose(uint32_t width, uint32_t height, uint32_t* frame) {
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || !frame) return -1;
  const uint32_t bg = background();
  std::fill(frame, frame + static_cast<size_t>(width) * height, bg);
  const uint32_t start = reg_peek(kCrtcStart), end = reg_peek(kCrtcEnd);
  const int64_t hs = bits(start, 0, 14), vs = bits(start, 16, 11), he = bits(end, 0, 14), ve = bits(end, 16, 11);
  if (end == 0 || he < hs || ve < vs) return 0;  // no active window: the panel shows the background
  const int64_t delay = static_cast<int64_t>(bits(reg_peek(kCrtcResyncDelay), 0, 14)) - 100;
  const Axis h{hs + delay, he - hs + 1, width};
  const Axis v{vs, ve - vs + 1, height};
  // The video overlays lie under the graphics planes, OV2 over OV1 over OV0;
  // their destinations are raster positions from the same origin as the
  // planes' (the active window moved by the resync delay), which is where the
  // display component tells the overlay engine the active picture starts.
  // Only the overlays routed to this display are mixed (`shown`).
  Picture pictures[3];
  take_pictures(pictures);
  for (uint32_t plane = 0; plane < 3; ++plane) compose_video(pictures[plane], h, v, width, height, frame);
  compose_plane(plane1(), h, v, width, height, frame);
  compose_plane(plane2(), h, v, width, height, frame);
  return 0;
}

}  // namespace chip::screen
