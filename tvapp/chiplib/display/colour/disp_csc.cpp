// The display's colour-space converters: the builder of one converter, the
// rebuild of every converter of a display's slots, the back-end output
// converter and a video plane's default converter.
#include "tvapp/chiplib/display/colour/disp_csc.h"

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

#include "tvapp/chiplib/display/base/disp_io.h"
#include "tvapp/chiplib/display/base/disp_regs.h"
#include "tvapp/chiplib/display/base/disp_mode_table.h"
#include "tvapp/chiplib/overlay/hwl_ovl.h"
#include "tvapp/chiplib/overlay/ovl_colcon.h"

using namespace dispio;

namespace dispcsc {

// The converters take their input and RGB output in the order green, blue, red, not red first. A
// matrix named Gbr on the left has columns G, B, R and rows Y, Cb, Cr; its counterpart has columns
// Y, Cb, Cr and rows G, B, R. Swapping two columns swaps colours without any other sign of error.
const DispMat3 kIdentity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
const DispMat3 kZero = {};
const DispMat3 kGbrToYuv = {{0.587f, 0.114f, 0.299f}, {-0.289f, 0.436f, -0.147f}, {-0.515f, -0.1f, 0.615f}};
const DispMat3 kYuvToGbr = {{1, -0.395f, -0.581f}, {1, 2.032f, 0}, {1, 0, 1.14f}};
const DispMat3 kGbrToYcc601Full = {
    {0.587f, 0.114f, 0.299f}, {-0.331264f, 0.5f, -0.168736f}, {-0.418688f, -0.081312f, 0.5f}};
const DispMat3 kYcc601FullToGbr = {{1, -0.344136f, -0.714136f}, {1, 1.772f, 0}, {1, 0, 1.402f}};
// clang-format off
const DispMat3 kYcc709To601A = {
    {1, 0.1193117f, 0.1886992f}, {0, 0.9598538f, -0.0846005f}, {0, -0.092453f, 0.9993978f}};
// clang-format on
// clang-format off
const DispMat3 kYcc709To601B = {
    {1, 0.0993117f, 0.1916995f}, {0, 0.9898538f, -0.1106525f}, {0, -0.072453f, 0.9833978f}};
// clang-format on
const DispMat3 kGbrToYcc601 = {{0.587f, 0.114f, 0.299f}, {-0.3313f, 0.5f, -0.1687f}, {-0.4187f, -0.0813f, 0.5f}};
const DispMat3 kYcc601ToGbr = {{1, -0.336f, -0.698f}, {1, 1.733f, 0}, {1, 0, 1.371f}};
const DispMat3 kGbrToYcc709Full = {
    {0.7152f, 0.0722f, 0.2126f}, {-0.385428f, 0.5f, -0.114572f}, {-0.454153f, -0.045847f, 0.5f}};
const DispMat3 kYcc709FullToGbr = {{1, -0.187324f, -0.468124f}, {1, 1.8556f, 0}, {1, 0, 1.5748f}};
// clang-format off
const DispMat3 kYcc601To709 = {
    {1, -0.1155498f, -0.2079376f}, {0, 1.0186397f, 0.114618f}, {0, 0.0750495f, 1.0253271f}};
// clang-format on
const DispMat3 kYcc709ToGbr = {{1, -0.183f, -0.459f}, {1, 1.816f, 0}, {1, 0, 1.54f}};
const DispMat3 kGbrToYcc709 = {{0.7149f, 0.072f, 0.2131f}, {-0.3937f, 0.511f, -0.1173f}, {-0.4642f, -0.0468f, 0.511f}};

// These vectors become column 3 of a converter, the constant added to each output row. Each is
// matched to the matrix and column scaling it is loaded with, so changing one without the other
// shifts black or tints grey.
const float kO0[3] = {0, 0, 0};
// Takes the video-level bias off the input: luma black at 16 and neutral chroma at 128 both become
// 0.
const float kO1[3] = {-16, -128, -128};
const float kO2[3] = {-69.5f, -107, -167};
const float kO3[3] = {-66, -107, -167};
// scale_columns does not touch the offsets, so the column factor is already multiplied in here:
// 128 x 1.4017857 = 179.42857 for the last row, while the middle row, with factor 1, keeps 128.
const float kO4[3] = {-18.666666f, -128, -179.42857f};
// Unlike the vectors above it, this one leaves the bias in the output. With kYcc709To601B, neutral
// chroma of 128 and 128 gives 128 x (0.9899 - 0.1107) + 15.5, again about 128, in the second row.
const float kO5[3] = {-37.32064f, 15.5f, 11.5f};
// Enlarged so that the later row scaling lands on video levels: 18.63014 x 0.8588235 = 16 and
// 146.28572 x 0.875 = 128.
const float kO6[3] = {18.63014f, 146.28572f, 146.28572f};
// Close to kYcc601To709 applied to -16, -128, -128. The first row gives -16 + 128 x (0.1155 +
// 0.2079), about 25.4, so the luma offset is positive although the bias is being removed.
const float kO7[3] = {26, -144, -141};

// Rows red, green, blue; columns x, y, z.
const DispMat3 kPrimariesNtsc = {{0.67f, 0.33f, 0}, {0.21f, 0.71f, 0.08f}, {0.14f, 0.08f, 0.78f}};
const DispMat3 kPrimaries709 = {{0.64f, 0.33f, 0.03f}, {0.3f, 0.6f, 0.1f}, {0.15f, 0.06f, 0.79f}};

// The highest y allowed for a user white point at each x. The x values must stay in ascending
// order for Disp_InterpolateCurve, and the first and last are the same 0.238 and 0.475 that x is
// clamped to.
const float kLocus[19][2] = {{0.238f, 0.254f}, {0.24f, 0.259f}, {0.248f, 0.278f}, {0.252f, 0.283f}, {0.26f, 0.302f},
                             {0.27f, 0.325f},  {0.28f, 0.348f}, {0.29f, 0.38f},   {0.293f, 0.387f}, {0.31f, 0.388f},
                             {0.365f, 0.391f}, {0.37f, 0.389f}, {0.38f, 0.384f},  {0.39f, 0.378f},  {0.4f, 0.371f},
                             {0.42f, 0.361f},  {0.44f, 0.349f}, {0.46f, 0.336f},  {0.475f, 0.33f}};

// Twelve words form six pairs, upper limit first and lower limit second, so even words are maxima
// and odd words minima. Word 7, the lower limit of the fourth pair, is the one that follows the
// black level in the builder.
const DispCscLimits kLimitsRgb = {{1023, 0, 1023, 0, 1023, 0, 1023, 0, 1023, 0, 1023, 0}};
const DispCscLimits kLimitsTvEncoder = {{1023, -200, 1023, -1024, 1023, -1024, 1023, -200, 1023, -1024, 1023, -1024}};
const DispCscLimits kLimitsHd = {{711, -48, 369, -372, 369, -372, 711, -48, 369, -372, 369, -372}};
const DispCscLimits kLimits656 = {{1019, 4, 1019, 4, 1019, 4, 1019, 4, 1019, 4, 1019, 4}};

}  // namespace dispcsc

using namespace dispcsc;

namespace {

// The builder's module state: the matrix scale, the white points (entry 5
// the user's), and the two offset vectors of the RGB family. The rebuild's
// matrices, limits and background vectors are module buffers too; one lock
// serialises every use of them in the process, since both displays may be
// rebuilt from two threads at once.
std::recursive_mutex g_csc_lock;
// Applied by load_base and once more by each Disp_Multiply3x3Scaled. The builder may change it for
// 709 material and does not put it back, so a value stays in force for later builds until
// something sets it again.
float g_scale = 1.0f;
// Each row is x, y, z with z = 1 - x - y. Entry 2 is the reference that every other white is
// measured against, and the user's entry starts equal to it, so choosing entry 5 before it is set
// shifts nothing.
float g_white[kDispWhitePoints][3] = {{0.3457f, 0.3585f, 0.2958f}, {0.3324f, 0.3474f, 0.3202f},
                                      {0.3127f, 0.329f, 0.3583f},  {0.3101f, 0.3162f, 0.3737f},
                                      {0.283f, 0.298f, 0.419f},    {0.3127f, 0.329f, 0.3583f}};
// Filled by build_rgb_family just before load_base reads them; nothing relies on their values from
// an earlier build.
float g_offset601[3];
float g_offset709[3];

// Contents outlive a call. The fill matrix is used again after the slot loop, and saved_slot1 may
// be read by a call that did not rebuild slot 1.
struct RebuildBuffers {
  DispCscMatrix rgb, m601, m709, fill;
  float background[3];
  float converted[3];
  DispCscLimits limits;
  DispCscLimits saved_slot1;
};
RebuildBuffers g_buf;

// Has 91 entries so that interpolating from 89 degrees can read its upper neighbour. Entry 90 is
// set to exactly 0 because the computed cosine of a rounded pi / 2 leaves a tiny remainder.
const std::array<float, 91> kCosTable = [] {
  std::array<float, 91> t{};
  for (int d = 0; d < 90; ++d) t[d] = static_cast<float>(std::cos(d * 3.14159265358979323846 / 180.0));
  t[90] = 0.0f;
  return t;
}();

struct Inverses {
  DispMat3 ntsc, bt709;
};
// Computed on first use and then shared. Initialisation of a function-local static runs once even
// if two threads arrive together.
const Inverses& primaries_inverses() {
  static const Inverses inv = [] {
    Inverses v{};
    Disp_Invert3x3(kPrimariesNtsc, v.ntsc);
    Disp_Invert3x3(kPrimaries709, v.bt709);
    return v;
  }();
  return inv;
}

enum class Material { Rgb, Bt601, Bt709 };
// The source kind only selects a colour matrix family. Kinds without an entry here, such as 0 and
// 5, are treated as RGB.
Material material_of(uint32_t kind) {
  if (kind == 1 || kind == 2 || kind == 3 || kind == 6) return Material::Bt601;
  if (kind == 4) return Material::Bt709;
  return Material::Rgb;
}

enum class Family { TvEncoder, Hd, D656, Rgb };
// The mode's kind decides the whole build path: limits template, contrast range, offsets and where
// hue is applied. Unlisted kinds take the RGB path.
Family family_of(uint32_t mode_kind) {
  if (mode_kind >= 1 && mode_kind <= 3) return Family::TvEncoder;
  if (mode_kind == 4) return Family::Hd;
  if (mode_kind == 6) return Family::D656;
  return Family::Rgb;
}

// A NaN fails both comparisons and comes back unchanged.
float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Overwrites columns 0 to 3, so m needs no clearing first, but leaves column 4 alone; the rebuild
// fills that column itself. The offsets are scaled together with the coefficients, so the point
// they cancel does not move.
void load_base(DispCscMatrix* m, const DispMat3 base, const float offsets[3]) {
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m->m[r][c] = base[r][c] * g_scale;
    m->m[r][3] = offsets[r] * g_scale;
  }
}

// Hue on the output chroma pair.
void rotate_rows(DispCscMatrix* m, float s, float c) {
  // Runs through column 3 as well, because the offsets belong to the output and must turn with the
  // chroma rows.
  for (int col = 0; col < 4; ++col) {
    const float a = m->m[1][col], b = m->m[2][col];
    m->m[1][col] = c * a - s * b;
    m->m[2][col] = s * a + c * b;
  }
}

// Hue on the input chroma pair.
void rotate_columns(DispCscMatrix* m, float s, float c) {
  // Leaves column 3 as it is. A caller with biased chroma input must work out offsets that already
  // allow for the rotation, as build_rgb_family does.
  for (int r = 0; r < 3; ++r) {
    const float a = m->m[r][1], b = m->m[r][2];
    m->m[r][1] = c * a - s * b;
    m->m[r][2] = c * b + s * a;
  }
}

// Scales the offset too, so anything that contrast must not change, such as brightness, has to be
// added after this call.
void scale_rows(DispCscMatrix* m, float a, float b, float c) {
  const float f[3] = {a, b, c};
  for (int r = 0; r < 3; ++r) {
    for (int col = 0; col < 4; ++col) m->m[r][col] *= f[r];
  }
}

// Scales coefficients only. The offset column is not an input and keeps its value.
void scale_columns(DispCscMatrix* m, float a, float b, float c) {
  for (int r = 0; r < 3; ++r) {
    m->m[r][0] *= a;
    m->m[r][1] *= b;
    m->m[r][2] *= c;
  }
}

// Columns 0-3 of m replaced by a x m.
void premultiply(DispCscMatrix* m, const DispMat3 a) {
  // The result is gathered apart from m, since each output row needs all three of the old rows.
  float out[3][4];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      double sum = 0;
      for (int n = 0; n < 3; ++n) sum += static_cast<double>(a[r][n] * m->m[n][c]);
      out[r][c] = static_cast<float>(sum);
    }
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) m->m[r][c] = out[r][c];
  }
}

// The temporary lets out and v be the same array.
void multiply_vector(float out[3], const DispMat3 a, const float v[3]) {
  float t[3];
  for (int r = 0; r < 3; ++r) t[r] = a[r][0] * v[0] + a[r][1] * v[1] + a[r][2] * v[2];
  std::memcpy(out, t, sizeof t);
}

void adjust_via_rgb(DispCscMatrix* m, const DispMat3 to_rgb, const DispMat3 from_rgb, const float* gain,
                    const float* offset) {
  // With nothing to adjust the matrix is left untouched, which also spares it the rounding of a
  // round trip through two matrices that are only approximately inverse.
  if (!gain && !offset) return;
  premultiply(m, to_rgb);
  // While the output is in green, blue, red form, each row is one colour, so gain is a plain row
  // factor. Gain also scales the existing offset; the user's offset is added afterwards and is not
  // scaled. An offset of 0.1 adds 25.6 levels.
  if (gain) scale_rows(m, gain[0], gain[1], gain[2]);
  if (offset) {
    for (int r = 0; r < 3; ++r) m->m[r][3] += offset[r] * 256.0f;
  }
  premultiply(m, from_rgb);
}

void adjust_via_rgb_biased(DispCscMatrix* m, const DispMat3 to_rgb, const DispMat3 from_rgb, const float* gain,
                           const float* offset) {
  // The conversion to RGB expects chroma centred on 0, so the 128 bias comes off first and goes
  // back on after the return trip. Without this the bias would be taken for strong colour and
  // scaled by the gains.
  m->m[1][3] -= 128.0f;
  m->m[2][3] -= 128.0f;
  adjust_via_rgb(m, to_rgb, from_rgb, gain, offset);
  m->m[1][3] += 128.0f;
  m->m[2][3] += 128.0f;
}

// k - (k x bl) / 100: the product in single precision, the rest in double.
float reduce_by_black_level(float k, float bl) {
  // A raised black level shrinks contrast by the same percentage: k = 1 with bl = 20 gives 0.8,
  // and bl = -20 gives 1.2.
  return static_cast<float>(static_cast<double>(k) - static_cast<double>(k * bl) / 100.0);
}

// The lower limit of the fourth pair when the limits follow the black
// level: the template's (negative) value scaled by the black level over
// -27.5, taken signed and kept to the limits' signed 11 bits.
int32_t black_level_limit(int32_t template_value, float bl) {
  // The sign follows the black level: a template of -48 gives 174 at a black level of 100 and -34
  // at -20. At 0 the limit is 0, not the template's value.
  const double v = static_cast<double>(template_value) * static_cast<double>(bl) / -27.5;
  const double clamped = v < -1024.0 ? -1024.0 : (v > 1023.0 ? 1023.0 : v);
  return static_cast<int32_t>(clamped);
}

// Converting a NaN or an out-of-range double to an integer is undefined in C++, so these cases are
// caught first: NaN becomes 0 and the rest saturate.
int32_t truncate_to_int(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

void build_rgb_family(Material material, float bo, float k, float s, float bl, float sine, float cosine, float contrast,
                      uint32_t white_index, DispCscMatrix* m, const float* gain, const float* offset,
                      DispCscSetup* setup) {
  // The clamped pair is written back to setup, so the caller sees the white point really used.
  // Without a setup, entry 5 keeps whatever was stored last. For example x = 0.3127, y = 0.5 is
  // pulled down to y of about 0.388, the curve's value there.
  if (white_index == 5 && setup) {
    const float x = clampf(setup->white_x, 0.238f, 0.475f);
    const float ymax = Disp_InterpolateCurve(kLocus, 19, x);
    float y = setup->white_y;
    if (static_cast<double>(y) < 0.252) {
      y = 0.252f;
    } else if (y > ymax) {
      y = ymax;
    }
    setup->white_x = x;
    setup->white_y = y;
    g_white[5][0] = x;
    g_white[5][1] = y;
    g_white[5][2] = static_cast<float>(1.0 - static_cast<double>(x) - static_cast<double>(y));
  }
  // A colour temperature outside the table is taken as the reference.
  if (white_index >= kDispWhitePoints) white_index = 2;
  // RGB material shares the 709 primaries and matrices; only 601 material uses the NTSC set.
  const bool ntsc = material == Material::Bt601;
  const DispMat3& primaries = ntsc ? kPrimariesNtsc : kPrimaries709;
  const DispMat3& inverse = ntsc ? primaries_inverses().ntsc : primaries_inverses().bt709;
  DispMat3 mref, msel, msel_inv, a;
  // The white shift is the inverse of the selected white's RGB-to-XYZ matrix times the
  // reference's. When the selected white is entry 2 the two cancel, leaving the identity times
  // g_scale.
  Disp_PrimariesToXyz(g_white[2], primaries, inverse, mref);
  Disp_PrimariesToXyz(g_white[white_index], primaries, inverse, msel);
  Disp_Invert3x3(msel, msel_inv);
  Disp_Multiply3x3Scaled(a, msel_inv, mref);
  // Red, green, blue order to green, blue, red.
  constexpr int p[3] = {1, 2, 0};
  DispMat3 gbr;
  for (int r = 0; r < 3; ++r) {
    // Both rows and columns are reordered, since the shift matrix takes RGB in and gives RGB out.
    // The green-to-green term a[1][1] therefore lands at gbr[0][0].
    for (int c = 0; c < 3; ++c) gbr[r][c] = a[p[r]][p[c]];
  }
  DispMat3 t;
  // From here t takes YCC in and gives white-adjusted green, blue, red out. RGB material also
  // starts from this matrix and gets its RGB-to-YCC step further down.
  Disp_Multiply3x3Scaled(t, gbr, ntsc ? kYcc601ToGbr : kYcc709ToGbr);
  // The saturation limit; a contrast of 0 sets none.
  if (contrast != 0.0f) {
    // Uses the larger of the blue-from-Cb and red-from-Cr coefficients. At a positive contrast the
    // cap keeps coefficient x k x s to about 4: with 1.816 and contrast 100, trunc(55.07) / 50 =
    // 1.1, and 1.816 x 2 x 1.1 is just under 4. At contrast 50 the cap is 2.2, above the highest s
    // of 2, so it has no effect.
    const float mx = t[1][1] > t[2][2] ? t[1][1] : t[2][2];
    const double kk = std::trunc(10000.0 / static_cast<double>(mx) / static_cast<double>(contrast)) / 50.0;
    if (kk < static_cast<double>(s)) s = static_cast<float>(kk);
  }
  if (material != Material::Rgb) {
    float* o = ntsc ? g_offset601 : g_offset709;
    // Computed after the saturation cap, because the offsets must cancel the chroma gain that
    // scale_columns will really apply.
    const float ks = k * s;
    for (int r = 0; r < 3; ++r) {
      // Together p1 and p2 are what a neutral chroma of 128, 128 adds once columns are rotated and
      // scaled, and the offset is their negative, so grey stays grey at any hue or saturation. For
      // 709 at hue 0 and ks = 1, green gets 128 x (0.183 + 0.459), about +82.2.
      const float p1 = t[r][1] * 128.0f * ks * (cosine + sine);
      const float p2 = t[r][2] * 128.0f * ks * (cosine - sine);
      o[r] = static_cast<float>(-static_cast<double>(p1) - static_cast<double>(p2));
    }
    load_base(m, t, o);
    rotate_columns(m, sine, cosine);
    scale_columns(m, k, k * s, k * s);
  } else {
    // RGB input has no chroma bias, so the offsets start at 0. Hue and saturation are applied
    // while the columns are still YCC; multiplying by kGbrToYcc709 on the right then makes the
    // columns green, blue, red.
    load_base(m, t, kO0);
    rotate_columns(m, sine, cosine);
    scale_columns(m, k, k * s, k * s);
    DispMat3 cur, prod;
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) cur[r][c] = m->m[r][c];
    }
    Disp_Multiply3x3Scaled(prod, cur, kGbrToYcc709);
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) m->m[r][c] = prod[r][c];
    }
  }
  // Brightness and black level go equally to all three outputs, after contrast but before the
  // gains, so a channel's gain scales them as well.
  const float add = bo + bl;
  for (int r = 0; r < 3; ++r) m->m[r][3] += add;
  if (gain) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 4; ++c) m->m[r][c] *= gain[r];
    }
  }
  if (offset) {
    for (int r = 0; r < 3; ++r) m->m[r][3] += offset[r] * 256.0f;
  }
}

}  // namespace

// Points into the module's table, so what entry 5 shows changes with later builds. An index past
// the table gives the reference white.
const float* dispcsc::white_point(uint32_t index) { return g_white[index < kDispWhitePoints ? index : 2]; }

float Disp_CscScale() { return g_scale; }
void Disp_SetCscScale(float scale) {
  std::lock_guard<std::recursive_mutex> hold(g_csc_lock);
  g_scale = scale;
}

// ---- Arithmetic ---------------------------------------------------------------------------------

float Disp_CosDegrees(float a) {
  a = clampf(a, 0.0f, 90.0f);
  const uint32_t n = static_cast<uint32_t>(a);
  if (n == 0) return 1.0f;  // below one degree nothing is interpolated
  if (n >= 90) return 0.0f;
  // Linear between whole degrees. n is 1 to 89 here, so n + 1 stays inside the table.
  return kCosTable[n] + (kCosTable[n + 1] - kCosTable[n]) * (a - static_cast<float>(n));
}

void Disp_SinCosDegrees(float a, float* sine, float* cosine) {
  bool negative = a < 0.0f;
  a = std::fabs(a);
  while (a > 360.0f) a -= 360.0f;
  // Angles past a half turn are mirrored, which keeps the cosine and flips the sine. 200 degrees
  // becomes 160 with the sign reversed, giving a cosine of -cos 20 and a sine of -cos 70, about
  // -0.342.
  if (a > 180.0f) {
    a = 360.0f - a;
    negative = !negative;
  }
  if (a <= 90.0f) {
    *cosine = Disp_CosDegrees(a);
    *sine = Disp_CosDegrees(90.0f - a);
  } else {
    *cosine = -Disp_CosDegrees(180.0f - a);
    *sine = Disp_CosDegrees(a - 90.0f);
  }
  if (negative) *sine = -*sine;
}

// Needs at least one point and ascending x values. Outside the curve the nearest end's y is
// returned, with no extrapolation.
float Disp_InterpolateCurve(const float (*points)[2], uint32_t count, float x) {
  if (x <= points[0][0]) return points[0][1];
  if (x >= points[count - 1][0]) return points[count - 1][1];
  uint32_t i = 0, j = count - 1;
  // i ends as the last point at or below x, and the next loop leaves j as the first point at or
  // above it.
  for (uint32_t n = 0; n < count; ++n) {
    if (points[n][0] <= x) i = n;
  }
  for (uint32_t n = count; n-- > 0;) {
    if (points[n][0] >= x) j = n;
  }
  // x sits exactly on a point; the formula below would divide 0 by 0.
  if (i == j) return points[i][1];
  return points[i][1] + ((points[j][1] - points[i][1]) * (x - points[i][0])) / (points[j][0] - points[i][0]);
}

// Cofactors divided by the determinant, so m must not be singular. The result is built in r first,
// which lets out be the same matrix as m.
void Disp_Invert3x3(const DispMat3 m, DispMat3 out) {
  const float det = m[0][0] * m[1][1] * m[2][2] - m[0][0] * m[1][2] * m[2][1] + m[0][1] * m[1][2] * m[2][0] -
                    m[0][1] * m[1][0] * m[2][2] + m[0][2] * m[1][0] * m[2][1] - m[0][2] * m[1][1] * m[2][0];
  DispMat3 r;
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  std::memcpy(out, r, sizeof r);
}

// Multiplies a x b and also applies g_scale, so a chain of two such products carries the scale
// twice. out may be either operand.
void Disp_Multiply3x3Scaled(DispMat3 out, const DispMat3 a, const DispMat3 b) {
  DispMat3 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double sum = 0;
      for (int n = 0; n < 3; ++n) sum += static_cast<double>(a[i][n] * b[n][j]);
      r[i][j] = static_cast<float>(sum * static_cast<double>(g_scale));
    }
  }
  std::memcpy(out, r, sizeof r);
}

// Finds how much of each primary adds up to the white with its Y set to 1, then scales the
// primaries by it. An input of 1, 1, 1 therefore gives exactly the white's x/y, 1, z/y. The
// white's y must not be 0; the user's is kept at 0.252 or above.
void Disp_PrimariesToXyz(const float white[3], const DispMat3 primaries, const DispMat3 inverse, DispMat3 out) {
  const float bx = white[0] / white[1];
  const float bz = white[2] / white[1];
  float s[3];
  // The primaries are stored one per row, while the equation needs them as columns, so the inverse
  // is read transposed.
  for (int c = 0; c < 3; ++c) s[c] = inverse[0][c] * bx + inverse[1][c] + inverse[2][c] * bz;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[r][c] = primaries[c][r] * s[c];
  }
}

// ---- One converter -----------------------------------------------------------------------------

int Disp_BuildCscMatrix(uint32_t sourceKind, uint32_t modeIndex, int32_t blackLevel, float brightness, float contrast,
                        float hue, float saturation, uint32_t whitePointIndex, uint32_t sdColorimetry,
                        uint32_t limitsLocked, DispCscMatrix* matrix, DispCscLimits* limits, const float* gain,
                        const float* offset, DispCscSetup* cscSetup) {
  // The lock is recursive because the slot rebuild already holds it when it calls this function.
  // It covers g_scale, the user's white point and the offset vectors, which the build both reads
  // and writes.
  std::lock_guard<std::recursive_mutex> hold(g_csc_lock);
  DispCscMatrix* m = matrix;
  // 1. The inputs clamped.
  blackLevel = blackLevel < -20 ? -20 : (blackLevel > 100 ? 100 : blackLevel);
  brightness = clampf(brightness, 0, 100);
  contrast = clampf(contrast, -100, 100);
  hue = clampf(hue, -180, 180);
  saturation = clampf(saturation, 0, 100);
  // 2. The derived values.
  float bo = (brightness - 50.0f) * 2.56f;
  // At the middle setting of 50, brightness adds 0 and saturation is 1, but contrast gives only
  // 0.5. The HD, 656 and RGB families double k to reach 1; the TV encoder family works at half
  // scale.
  float k = contrast / 100.0f;
  float s = saturation / 50.0f;
  float bl = static_cast<float>(blackLevel);
  float sine, cosine;
  Disp_SinCosDegrees(hue, &sine, &cosine);
  const uint32_t word = DispModeWord(modeIndex);
  const bool width720 = DispModeWidthOf(word) == 720;
  // Either a 720-wide mode or the colorimetry option makes YCC material be output with 601 colours
  // in the HD family.
  const bool sd = width720 || sdColorimetry == 1;
  const Material material = material_of(sourceKind);

  switch (family_of(DispModeKindOf(word))) {
    case Family::TvEncoder: {
      bo += bl * 1.28f;
      k = reduce_by_black_level(k, bl);
      *limits = kLimitsTvEncoder;
      // Locked limits keep the template's word 7 whatever the black level is.
      if (!limitsLocked) limits->word[7] = black_level_limit(kLimitsTvEncoder.word[7], bl);
      if (material == Material::Bt601) {
        load_base(m, kIdentity, kO4);
        rotate_rows(m, sine, cosine);
        scale_columns(m, 1.1689497f, 1.0f, 1.4017857f);
      } else if (material == Material::Bt709) {
        load_base(m, kYcc709To601B, kO3);
        rotate_rows(m, sine, cosine);
        scale_columns(m, 1.1689497f, 1.0f, 1.4017857f);
      } else {
        load_base(m, kGbrToYuv, kO0);
        rotate_rows(m, sine, cosine);
      }
      // Contrast scales all rows and saturation only the chroma rows. Brightness follows on the
      // luma row alone, so contrast does not multiply it.
      scale_rows(m, k, k * s, k * s);
      m->m[0][3] += bo;
      adjust_via_rgb(m, kYuvToGbr, kGbrToYuv, gain, offset);
      break;
    }
    case Family::Hd: {
      k = 2.0f * k;
      bo = static_cast<float>(static_cast<double>(bo) + static_cast<double>(bl) * 1.28);
      k = reduce_by_black_level(k, bl);
      *limits = kLimitsHd;
      if (cscSetup && cscSetup->force_levels) {
        // Replaces the template's magnitudes: luma sets both luma maxima, and chroma sets its
        // maxima and, negated, its minima. The luma minima, words 1 and 7, are not touched here.
        const int32_t luma = static_cast<int32_t>(cscSetup->luma_level);
        const int32_t chroma = static_cast<int32_t>(cscSetup->chroma_level);
        limits->word[0] = limits->word[6] = luma;
        for (int w : {2, 4, 8, 10}) limits->word[w] = chroma;
        for (int w : {3, 5, 9, 11}) limits->word[w] = -chroma;
      }
      if (!limitsLocked) limits->word[7] = black_level_limit(kLimitsHd.word[7], bl);
      const double kd = k, sd_ = s;
      float a, b, c;
      const DispMat3* to_rgb;
      const DispMat3* from_rgb;
      // Gains and offsets must be applied with the matrix pair of the colours the converter
      // outputs, not of its source. 709 material on an SD output has become 601 by then, and 601
      // material on an HD output has become 709. RGB goes by the option alone, not by the width.
      const bool pair601 = (material == Material::Bt709 && sd) || (material == Material::Bt601 && sd) ||
                           (material == Material::Rgb && sdColorimetry == 1);
      if (material == Material::Bt709 && sd) {
        // Must be set before load_base, which multiplies it into the matrix. It remains in force
        // after the function returns.
        g_scale = 1.05f;
        load_base(m, kYcc709To601A, kO2);
        rotate_rows(m, sine, cosine);
        scale_columns(m, 1.1689497f, 1.0f, 1.4017857f);
        a = static_cast<float>(kd * 0.504);
        b = static_cast<float>(kd * 0.59 * sd_);
        c = static_cast<float>(kd * 0.42 * sd_);
      } else if (material == Material::Bt709) {
        g_scale = 0.87743f;
        load_base(m, kIdentity, kO1);
        rotate_rows(m, sine, cosine);
        a = static_cast<float>(kd * 0.718);
        b = static_cast<float>(kd * 0.71 * sd_);
        c = static_cast<float>(kd * 0.714 * sd_);
      } else if (material == Material::Bt601 && sd) {
        load_base(m, kIdentity, kO1);
        rotate_rows(m, sine, cosine);
        a = static_cast<float>(kd * 0.71);
        b = static_cast<float>(kd * 0.7 * sd_);
        c = static_cast<float>(kd * 0.715 * sd_);
      } else if (material == Material::Bt601) {
        load_base(m, kYcc601To709, kO7);
        rotate_rows(m, sine, cosine);
        a = static_cast<float>(kd * 0.733);
        b = c = static_cast<float>(kd * 0.728 * sd_);
      } else if (sdColorimetry == 1) {
        load_base(m, kGbrToYuv, kO0);
        rotate_rows(m, sine, cosine);
        a = k;
        b = c = k * s;
      } else {
        load_base(m, kGbrToYcc709, kO0);
        rotate_rows(m, sine, cosine);
        a = static_cast<float>(kd * 0.6349);
        b = c = a * s;
      }
      to_rgb = pair601 ? &kYcc601FullToGbr : &kYcc709FullToGbr;
      from_rgb = pair601 ? &kGbrToYcc601Full : &kGbrToYcc709Full;
      scale_rows(m, a, b, c);
      m->m[0][3] += bo;
      adjust_via_rgb(m, *to_rgb, *from_rgb, gain, offset);
      break;
    }
    case Family::D656: {
      k = 2.0f * k;
      // In this family and the RGB one a negative black level counts as 0, so it neither raises
      // contrast nor lowers brightness.
      if (bl < 0) bl = 0;
      bo = static_cast<float>(static_cast<double>(bo) + static_cast<double>(bl) * 1.28);
      float kf = reduce_by_black_level(k, bl);
      *limits = kLimits656;
      // The template's word 7 is 4, so a black level of 10 gives -40.
      if (!limitsLocked) limits->word[7] = truncate_to_int(-(static_cast<double>(kLimits656.word[7]) * bl));
      if (width720) {
        if (material == Material::Bt601) {
          load_base(m, kIdentity, kO0);
        } else if (material == Material::Bt709) {
          load_base(m, kYcc709To601B, kO5);
        } else {
          load_base(m, kGbrToYcc601, kO6);
        }
      } else {
        if (material == Material::Bt601) {
          load_base(m, kYcc601To709, kO7);
        } else if (material == Material::Bt709) {
          load_base(m, kIdentity, kO1);
        } else {
          load_base(m, kGbrToYcc709, kO0);
        }
      }
      rotate_rows(m, sine, cosine);
      float a = kf;
      if (material == Material::Rgb) {
        // Squeezes full-range RGB into video levels: 255 x 0.8588235 = 219 steps of luma, and
        // chroma by 0.875. YCC sources already have that range.
        a = kf * 0.8588235f;
        kf = kf * 0.875f;
      }
      scale_rows(m, a, kf * s, kf * s);
      // At width 720 the 16 and 128 bias already comes in with the source or the base offsets. In
      // the other modes the base leaves output centred on 0, so the bias is added here, after
      // contrast and saturation have scaled the rows.
      if (width720) {
        m->m[0][3] += bo;
        adjust_via_rgb_biased(m, kYcc601ToGbr, kGbrToYcc601, gain, offset);
      } else {
        m->m[0][3] += bo + 16.0f;
        m->m[1][3] += 128.0f;
        m->m[2][3] += 128.0f;
        adjust_via_rgb_biased(m, kYcc709ToGbr, kGbrToYcc709, gain, offset);
      }
      break;
    }
    case Family::Rgb: {
      bo = 2.0f * bo;
      k = 2.0f * k;
      if (bl < 0) bl = 0;
      // Added after the doubling above, so the black level's share is not doubled.
      bo += bl * 1.28f;
      k = reduce_by_black_level(k, bl);
      *limits = kLimitsRgb;
      if (!limitsLocked) {
        for (int w : {7, 11, 9}) limits->word[w] = truncate_to_int(static_cast<double>(limits->word[w]) * bl / 100.0);
      }
      // contrast is passed unconverted, as the saturation cap is worked out on the -100 to 100
      // scale and not from k.
      build_rgb_family(material, bo, k, s, bl, sine, cosine, contrast, whitePointIndex, m, gain, offset, cscSetup);
      break;
    }
  }
  return HWL_OK;
}

// ---- The converters of a display ---------------------------------------------------------------

namespace {

constexpr uint32_t kConverterFill = 7;
constexpr uint32_t kConverterFillVideo = 0x40000007;

// Selectors 1 to 5 name one slot, 6 means slots 3 and up, 7 means slots 1 and 2, and 8 means every
// slot.
bool rebuilds(uint32_t selector, uint32_t slot) {
  return selector == slot || selector == 8 || (selector == 7 && slot <= 2) || (selector == 6 && slot >= 3);
}

// Later rules win over earlier ones. The two kind tests look at the mode as already replaced,
// while 141 and 142 are matched against the display's own mode, and the slot 1 override comes last
// so that nothing undoes it.
uint32_t build_mode_for(const DispState* st, uint32_t slot) {
  uint32_t mode = st->mode_index;
  if (st->output_format & (bit(8) | bit(9))) mode = 2;
  if (DispModeKindOf(DispModeWord(mode)) == kDispKindPs2 && st->output_format == 0x800) mode = 46;
  if (DispModeKindOf(DispModeWord(mode)) == kDispKindDvi && (st->output_format & 0x531A000)) {
    mode = DispModeWidthOf(DispModeWord(mode)) == 720 ? 32 : 35;
  }
  if (st->mode_index == 141) mode = 35;
  if (st->mode_index == 142) mode = 32;
  if (slot == 1 && st->slot1_rgb_override) mode = 2;
  return mode;
}

// Y x 0.8588235 + 16 and chroma x 0.875 + 128.
void to_video_levels(float v[3]) {
  v[0] = v[0] * 0.8588235f + 16.0f;
  v[1] = v[1] * 0.875f + 128.0f;
  v[2] = v[2] * 0.875f + 128.0f;
}

OvlColConLimits as_overlay_limits(const DispCscLimits& l) {
  OvlColConLimits o;
  // Negative limits pass through as two's complement: -48 becomes 0xFFFFFFD0.
  for (int i = 0; i < 12; ++i) o.limit[i] = static_cast<uint32_t>(l.word[i]);
  return o;
}

}  // namespace

int Disp_ApplyColourConversion(DispInstance* instance, uint32_t selector) {
  DispState* st = instance->state;
  const uint32_t slots_mask = st->overlay_mask & 0x3E;
  // Checked before the selector, so a display with no mode or no slots reports success even for a
  // selector out of range.
  if (st->mode_index == 0 || slots_mask == 0) return HWL_OK;
  if (selector < 1 || selector > 8) return HWL_ERROR_BAD_PARAMETER;
  std::lock_guard<std::recursive_mutex> hold(g_csc_lock);
  HwlProcessContext* ctx = instance->context;
  const DispPictureSlots& pc = st->picture;
  const uint32_t target = st->background_overlay;
  // In the background_once case only the target slot is rebuilt, whether or not it is in the
  // overlay mask. A target outside 1 to 5 leaves no slot to rebuild, yet the steps after the loop
  // still run.
  const uint32_t set = !st->background_once ? slots_mask : (target >= 1 && target <= 5 ? bit(target) : 0u);
  const DispCscLimits* last_limits = nullptr;
  int result = HWL_OK;

  for (uint32_t k = 1; k <= kDispPictureSlots; ++k) {
    if (!(set & bit(k)) || !rebuilds(selector, k)) continue;
    const uint32_t i = k - 1;
    const uint32_t mode = build_mode_for(st, k);
    const uint32_t colour = st->background_colour;
    // Split in the matrices' green, blue, red order: green from bits 8 to 15, blue from 16 to 23,
    // red from the low byte.
    g_buf.background[0] = static_cast<float>((colour >> 8) & 0xFF);
    g_buf.background[1] = static_cast<float>((colour >> 16) & 0xFF);
    g_buf.background[2] = static_cast<float>(colour & 0xFF);
    const Family family = family_of(DispModeKindOf(DispModeWord(mode)));
    // Set again for every slot, because the 709 build of the previous slot may have left another
    // value.
    g_scale = family == Family::Hd ? 0.87743f : 1.0f;
    float brightness = pc.brightness[i];
    // A mixed slot takes the mean of its brightness and its contrast complement: 60 and 40 give
    // 50.
    if (pc.mixed_level[i]) brightness = 0.5f * pc.brightness[i] + 0.5f * pc.contrast_complement[i];
    const auto build = [&](uint32_t source, DispCscMatrix* out) {
      Disp_BuildCscMatrix(source, mode, st->black_level, brightness, pc.contrast[i], pc.tint[i], pc.saturation[i],
                          pc.colour_temperature, st->converter_option[0], st->converter_option[1], out, &g_buf.limits,
                          pc.rgb_gain[i], pc.rgb_offset[i], &st->csc_setup);
    };
    // The order matters in the HD family: the 709 build changes g_scale, so the other two come
    // first and see the value set above. All three write the same limits buffer, but the limits do
    // not depend on the source, so the last result holds for all.
    build(kCscSourceRgb, &g_buf.rgb);
    build(kCscSource601, &g_buf.m601);
    build(kCscSource709, &g_buf.m709);

    float* cv = g_buf.converted;
    switch (family) {
      case Family::TvEncoder:
        multiply_vector(cv, kGbrToYuv, g_buf.background);
        // Matches the half-scale contrast of this family's converters at their middle setting.
        for (int r = 0; r < 3; ++r) cv[r] *= 0.5f;
        break;
      case Family::Hd:
        multiply_vector(cv, kGbrToYcc709, g_buf.background);
        for (int r = 0; r < 3; ++r) cv[r] = static_cast<float>(static_cast<double>(cv[r]) * 0.6349);
        break;
      case Family::D656:
        multiply_vector(cv, kGbrToYcc601, g_buf.background);
        to_video_levels(cv);
        break;
      case Family::Rgb: std::memcpy(cv, g_buf.background, sizeof g_buf.background); break;
    }
    const DispCscLimits* used = &g_buf.limits;
    // Looks at the display's own mode, not the replacement chosen by build_mode_for. The bias is
    // added to all three converters, and the RGB limits are used in place of the built ones.
    if (DispModeKindOf(DispModeWord(st->mode_index)) == kDispKindPs2 && st->output_format == 0x800) {
      for (DispCscMatrix* mm : {&g_buf.rgb, &g_buf.m601, &g_buf.m709}) {
        mm->m[0][3] += 16.0f;
        mm->m[1][3] += 128.0f;
        mm->m[2][3] += 128.0f;
      }
      used = &kLimitsRgb;
    }
    // Slot 1 was built for a replaced mode, so its limits may differ from those of the slots after
    // it; they are kept for the write at the end.
    if (k == 1 && st->slot1_rgb_override) g_buf.saved_slot1 = *used;
    last_limits = used;

    // With zero coefficients the output is the converted background whatever the input is.
    // load_base applies the current g_scale to it and leaves column 4, hence the clearing below.
    load_base(&g_buf.fill, kZero, cv);
    for (int r = 0; r < 3; ++r) g_buf.fill.m[r][4] = 0.0f;
    float v601[3], v709[3];
    multiply_vector(v601, kGbrToYcc601, g_buf.background);
    to_video_levels(v601);
    multiply_vector(v709, kGbrToYcc709, g_buf.background);
    to_video_levels(v709);
    // Column 4 holds the background in each converter's input space: plain RGB for the first,
    // video levels for the YCC ones. A white background of 255, 255, 255 becomes about 235, 128,
    // 128.
    for (int r = 0; r < 3; ++r) {
      g_buf.rgb.m[r][4] = g_buf.background[r];
      g_buf.m601.m[r][4] = v601[r];
      g_buf.m709.m[r][4] = v709[r];
    }

    result = Ovl_SetColConLimits(ctx, k, as_overlay_limits(*used));
    result = Ovl_SetColConCoeff(ctx, k, 1, &g_buf.rgb.m[0][0]);
    result = Ovl_SetColConCoeff(ctx, k, 2, &g_buf.m709.m[0][0]);
    result = Ovl_SetColConCoeff(ctx, k, 3, &g_buf.m601.m[0][0]);
    // Later writes replace earlier ones. Bit 0 puts the 601 matrix in converter 1; with bit 31 as
    // well, converter 1 gets 709 and converters 2 and 3 change places. Bit 31 alone does nothing,
    // and converters 4 and 5 are the same in every case.
    if (st->close_options & bit(0)) {
      result = Ovl_SetColConCoeff(ctx, k, 1, &g_buf.m601.m[0][0]);
      if (st->close_options & bit(31)) {
        result = Ovl_SetColConCoeff(ctx, k, 1, &g_buf.m709.m[0][0]);
        result = Ovl_SetColConCoeff(ctx, k, 2, &g_buf.m601.m[0][0]);
        result = Ovl_SetColConCoeff(ctx, k, 3, &g_buf.m709.m[0][0]);
      }
    }
    result = Ovl_SetColConCoeff(ctx, k, 4, &g_buf.m709.m[0][0]);
    result = Ovl_SetColConCoeff(ctx, k, 5, &g_buf.m601.m[0][0]);
    result = Ovl_SetColConCoeff(ctx, k, kConverterFill, &g_buf.fill.m[0][0]);
  }

  // Reached when the selector covers video slots. If the display does not have its own video
  // overlay, 3 for the first display and 4 for the second, that overlay still gets a fill
  // converter, taken from the last one built.
  if (selector >= 3 && selector != 7) {
    if (st->display == 1 && !(st->overlay_mask & bit(3))) {
      result = Ovl_SetColConCoeff(ctx, 3, kConverterFillVideo, &g_buf.fill.m[0][0]);
    } else if (st->display == 2 && !(st->overlay_mask & bit(4))) {
      result = Ovl_SetColConCoeff(ctx, 4, kConverterFillVideo, &g_buf.fill.m[0][0]);
    }
  }
  // The remaining selectors, 1, 2, 7 and 8, go on to set the limits of the display's graphics
  // overlay.
  if (selector >= 3 && selector <= 6) return result;
  const DispCscLimits* graphics = last_limits ? last_limits : &kLimitsTvEncoder;
  // The last slot rebuilt may have used another mode's limits, so slot 1 gets its own saved ones
  // back.
  if (st->display == 1 && st->slot1_rgb_override) graphics = &g_buf.saved_slot1;
  return Ovl_SetColConLimits(ctx, st->display == 1 ? 1 : 2, as_overlay_limits(*graphics));
}

int Disp_ProgramOutputCsc(DispInstance* instance, uint32_t sourceKind, uint32_t modeIndex, uint32_t rangeSelect,
                          int32_t blackLevel) {
  if (sourceKind == 0 || modeIndex == 0) return HWL_OK;
  DispState* st = instance->state;
  const uint32_t word = DispModeWord(modeIndex);
  if (DispModeKindOf(word) == kDispKindHd && DispModeWidthOf(word) == 720) modeIndex = HWL_VIDEO_FMT_NTSC_M;
  else if (DispModeKindOf(word) == kDispKindPs2 && st->output_format == 0x800) modeIndex = 32;
  std::lock_guard<std::recursive_mutex> hold(g_csc_lock);
  DispCscMatrix matrix{};
  DispCscLimits limits{};
  // Middle settings and no gains, so the output stage adds no picture adjustment of its own. White
  // point index 0 also means the user's white point in csc_setup is neither read nor changed.
  Disp_BuildCscMatrix(sourceKind, modeIndex, blackLevel, 50, 50, 0, 50, 0, st->converter_option[0],
                      st->converter_option[1], &matrix, &limits, nullptr, nullptr, &st->csc_setup);
  uint32_t regs[6];
  Ovl_ColConMatrixToRegs(&matrix.m[0][0], regs);
  // On other devices the call succeeds without touching a register.
  if (st->device_word != 0x114865 && st->device_word != 0x124865) return HWL_OK;
  const uint32_t chip = st->chip;
  rmw(chip, dispreg::D0_BACKEND_DATA_CNTL, mask(2, 2), put(rangeSelect & 3, 2, 2));
  set_bits(chip, dispreg::D0_BACKEND_DATA_CNTL, bit(8) | bit(9));
  // Six matrix words fill 0x10CC to 0x10E0, and the limits follow directly from 0x10E4.
  for (uint32_t w = 0; w < 6; ++w) wr(chip, 0x10CC + 4 * w, regs[w]);
  OvlColConLimits ol = as_overlay_limits(limits);
  uint32_t packed[6] = {};
  Ovl_PackColConLimits(&ol, packed);
  // Only the first three packed words have registers here; the buffer has room for six.
  for (uint32_t w = 0; w < 3; ++w) wr(chip, 0x10E4 + 4 * w, packed[w]);
  return HWL_OK;
}

int Disp_SelectDefaultConverter(DispInstance* instance, uint32_t overlay) {
  const DispState* st = instance->state;
  if (st->mode_index == 0) return HWL_OK;
  // Repeats the first rule of build_mode_for, so the default agrees with the mode a rebuild would
  // start from.
  const uint32_t mode = (st->output_format & (bit(8) | bit(9))) ? 2 : st->mode_index;
  const uint32_t word = DispModeWord(mode);
  const uint32_t kind = DispModeKindOf(word);
  const bool sd =
      (kind >= 1 && kind <= 3) || kind == kDispKind656 || (kind == kDispKindHd && DispModeWidthOf(word) == 720);
  // The ids match the rebuild's usual layout, where converter 2 holds the 709 matrix and converter
  // 3 the 601 one.
  const uint32_t id = sd ? 3 : 2;
  const uint32_t device = st->device_word & 0xFFFF;
  // Overlays 1 and 2 and these two devices keep their current converter, and the call still
  // reports success.
  if (overlay == 1 || overlay == 2 || device == 0x4884 || device == 0x4872) return HWL_OK;
  return Ovl_SetColConCoeffDefault(instance->context, overlay, id);
}
