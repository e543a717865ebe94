// The picture-control colour-conversion calculator: from the picture
// controls and the selections of a table index, a destination space and a
// colorimetry to one floating-point conversion, packed into the register
// table.
#include <array>
#include <bit>
#include <cmath>

#include "tvapp/chiplib/ic/ic_pc.h"

namespace {

// ---- Level tables (lower, upper, black, range per component) -------------------------------

constexpr IcLevels L(float lower, float upper, float black, float range) { return {lower, upper, black, range}; }

// Used as an input, a table's black is subtracted from a component and its range divides it. Used
// as an output, the range multiplies, the black is added, and lower and upper become the packed
// limits. RGB components stand in the order G, B, R and YCbCr ones in the order luma, Cb, Cr. With
// limited RGB, input 235 gives (235 - 16) / 219 = 1.
constexpr IcLevelTable kLevelsRgbLimited = {{L(0, 256, 16, 219), L(0, 256, 16, 219), L(0, 256, 16, 219)}};
constexpr IcLevelTable kLevelsRgbFull = {{L(0, 256, 0, 256), L(0, 256, 0, 256), L(0, 256, 0, 256)}};
// Chroma is centred on 128, so 128 becomes 0 and 240 becomes (240 - 128) / 224 = 0.5, the largest
// chroma that the RGB matrices below produce.
constexpr IcLevelTable kLevelsYcbcrStudio = {
    {L(1, 254.75f, 16, 219), L(1, 254.75f, 128, 224), L(1, 254.75f, 128, 224)}};
constexpr IcLevelTable kLevelsYcbcrWide = {{L(0, 255.75f, 16, 219), L(0, 255.75f, 128, 224), L(0, 255.75f, 128, 224)}};
constexpr IcLevelTable kLevelsSigned128 = {{L(-16, 256, 0, 128), L(-256, 256, 0, 128), L(-256, 256, 0, 128)}};
// Two copies: destinations 1 and 11 use a luma range one float step above
// 128, destinations 2 and 12 exactly 128.
constexpr IcLevelTable kLevelsSigned112A = {
    {L(-16, 256, 0, std::bit_cast<float>(0x43000001u)), L(-256, 256, 0, 112), L(-256, 256, 0, 157)}};
constexpr IcLevelTable kLevelsSigned112B = {{L(-16, 256, 0, 128), L(-256, 256, 0, 112), L(-256, 256, 0, 157)}};
constexpr float k128x14by11 = static_cast<float>(128.0 * 14.0 / 11.0);
constexpr float k128x35by33 = static_cast<float>(128.0 * 35.0 / 33.0);
constexpr IcLevelTable kLevelsSigned163 = {
    {L(-16, 256, 0, k128x14by11), L(-256, 256, 0, k128x14by11), L(-256, 256, 0, k128x14by11)}};
constexpr IcLevelTable kLevelsSigned136 = {
    {L(-16, 256, 0, k128x35by33), L(-256, 256, 0, k128x35by33), L(-256, 256, 0, k128x35by33)}};
constexpr IcLevelTable kLevelsZero = {};

// ---- Constant matrices (3x3; row 3 and column 3 of the identity) -----------------------------

constexpr IcMatrix4 M3(float a00, float a01, float a02, float a10, float a11, float a12, float a20, float a21,
                       float a22) {
  // The empty fourth column and the unit corner let a colour matrix pass through the 4 x 4 product
  // without disturbing the offsets kept in column 3.
  return {{{a00, a01, a02, 0}, {a10, a11, a12, 0}, {a20, a21, a22, 0}, {0, 0, 0, 1}}};
}

// RGB (G, B, R columns) to YCbCr; the luma rows carry the BT.601 and BT.709
// weights.
constexpr IcMatrix4 kBt601RgbToYcbcr = M3(0.5866252f, 0.1144357f, 0.2989391f,  //
                                          -0.3312154f, 0.5f, -0.1687846f,      //
                                          -0.4183839f, -0.08161611f, 0.5f);
// The luma row sums to 1 and the chroma rows to 0, so a grey with equal G, B and R keeps its level
// and has no chroma.
constexpr IcMatrix4 kBt709RgbToYcbcr = M3(0.7151687f, 0.07219232f, 0.212639f,  //
                                          -0.3854078f, 0.5f, -0.1145922f,      //
                                          -0.4541555f, -0.04584448f, 0.5f);
constexpr IcMatrix4 kYcbcr601To709 = M3(1, -0.1183039f, -0.2129867f,  //
                                        0, 1.018681f, 0.1153141f,     //
                                        0, 0.07447812f, 1.025174f);
// Up to rounding, the inverse of the matrix above. The first column of both is 1, 0, 0, so a pixel
// without chroma passes unchanged.
constexpr IcMatrix4 kYcbcr709To601 = M3(1, 0.1017746f, 0.1963088f,  //
                                        0, 0.989807f, -0.1113233f,  //
                                        0, -0.07195423f, 0.9835207f);
constexpr IcMatrix4 kYcbcr601ToXyz = M3(0.9505f, 0.2133133f, 0.2907247f,    //
                                        1.001f, -0.08885198f, -0.2031318f,  //
                                        1.089f, 1.658788f, -0.0537339f);
constexpr IcMatrix4 kYcbcr709ToXyz = M3(0.9505f, 0.2679551f, 0.4819843f,  //
                                        1, 0.00000839f, -0.00007608f,     //
                                        1.099f, 1.759991f, -0.02541819f);
constexpr IcMatrix4 kYcbcr601ToGbr = M3(1, -0.3455024f, -0.7145092f,  //
                                        1, 1.771129f, 0,              //
                                        1, 0, 1.402122f);
constexpr IcMatrix4 kYcbcr709ToGbr = M3(1, -0.1873141f, -0.4682075f,  //
                                        1, 1.855615f, 0,              //
                                        1, 0, 1.574722f);
constexpr IcMatrix4 kChromaExpand = M3(1, 0, 0, 0, 1.022831f, 0, 0, 0, 1.022831f);  // 224 / 219

// ---- Selections ------------------------------------------------------------------------------

enum class Family : uint8_t { None, Bt601, Bt709 };
enum class OutputKind : uint8_t { None, Xyz, Bt601, Bt709 };

// The colour-space slot: a constant matrix, the display matrix that the
// chromaticity path computes, or the caller's user matrix.
enum class SpaceSlot : uint8_t { None, Matrix, Display, User };

struct Selection {
  const IcLevelTable* in_levels;
  const IcLevelTable* out_levels;
  const IcMatrix4* input_matrix;  // null: none
  const IcMatrix4* standard;      // null: none
  SpaceSlot space;
  const IcMatrix4* space_matrix;  // for SpaceSlot::Matrix
};

struct InputSide {
  const IcLevelTable* levels;
  const IcMatrix4* matrix;
  Family family;
};

// The picture controls work on luma and chroma, so RGB inputs (0 to 3) get a matrix to YCbCr,
// while inputs 4 to 7 are taken as YCbCr already. The family records which weights that YCbCr has,
// and standard_conversion compares it with what the destination wants.
constexpr InputSide input_side(uint32_t index) {
  switch (index) {
    case 0: return {&kLevelsRgbLimited, &kBt601RgbToYcbcr, Family::Bt601};
    case 1: return {&kLevelsRgbLimited, &kBt709RgbToYcbcr, Family::Bt709};
    case 2: return {&kLevelsRgbFull, &kBt709RgbToYcbcr, Family::Bt709};
    case 3: return {&kLevelsRgbFull, &kBt601RgbToYcbcr, Family::Bt601};
    case 4:
    case 6: return {&kLevelsYcbcrStudio, nullptr, Family::Bt709};
    case 5:
    case 7: return {&kLevelsYcbcrStudio, nullptr, Family::Bt601};
    default: return {&kLevelsYcbcrStudio, nullptr, Family::None};  // the mute table
  }
}

constexpr const IcLevelTable* output_levels(uint32_t destination) {
  switch (destination) {
    case 0: return &kLevelsRgbFull;
    case 1:
    case 11: return &kLevelsSigned112A;
    case 2:
    case 12: return &kLevelsSigned112B;
    case 3:
    case 4:
    case 13: return &kLevelsSigned163;
    case 5:
    case 14: return &kLevelsSigned128;
    case 6:
    case 7:
    case 15: return &kLevelsYcbcrStudio;
    case 16: return &kLevelsYcbcrWide;
    case 19: return &kLevelsSigned136;
    case 8:
    case 9:
    case 17:
    case 20:
    case 22: return &kLevelsRgbLimited;
    default: return &kLevelsRgbFull;  // 10, 18, 21, 23
  }
}

// None means that the input's own family is kept: no conversion between BT.601 and BT.709 is put
// in. For the RGB destinations chosen by colorimetry, colour_space then picks the matrix.
constexpr OutputKind output_kind(uint32_t destination) {
  switch (destination) {
    case 0: return OutputKind::Xyz;
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 8: return OutputKind::Bt601;
    case 4:
    case 7:
    case 9:
    case 10: return OutputKind::Bt709;
    default: return OutputKind::None;
  }
}

// Null when input and destination agree or when either has no family; build_matrix then leaves the
// factor out. Table 0 to destination 9 goes from BT.601 to BT.709, so it gets kYcbcr601To709 here
// and kYcbcr709ToGbr from colour_space.
constexpr const IcMatrix4* standard_conversion(Family family, OutputKind kind) {
  if (family == Family::Bt601 && kind == OutputKind::Bt709) return &kYcbcr601To709;
  if (family == Family::Bt709 && kind == OutputKind::Bt601) return &kYcbcr709To601;
  if (family == Family::Bt601 && kind == OutputKind::Xyz) return &kYcbcr601ToXyz;
  if (family == Family::Bt709 && kind == OutputKind::Xyz) return &kYcbcr709ToXyz;
  return nullptr;
}

// Destinations whose output is RGB with its own colorimetry choice.
constexpr bool rgb_by_colorimetry(uint32_t destination) {
  return destination == 17 || destination == 18 || (destination >= 20 && destination <= 23);
}

// The order of the tests matters: the user matrix (e of 4) wins over the rest, even at destination
// 0. Otherwise destinations 8, 9 and 10 have a fixed matrix whatever e is, and destinations not
// named here get none.
constexpr void colour_space(uint32_t destination, uint32_t e, Selection* s) {
  s->space = SpaceSlot::None;
  s->space_matrix = nullptr;
  if (e == 4) {
    s->space = SpaceSlot::User;
  } else if (destination == 0 || (rgb_by_colorimetry(destination) && e == 3)) {
    s->space = SpaceSlot::Display;
  } else if (destination == 8 || (rgb_by_colorimetry(destination) && e == 1)) {
    s->space = SpaceSlot::Matrix;
    s->space_matrix = &kYcbcr601ToGbr;
  } else if (destination == 9 || destination == 10 || (rgb_by_colorimetry(destination) && e == 2)) {
    s->space = SpaceSlot::Matrix;
    s->space_matrix = &kYcbcr709ToGbr;
  }
}

// Colorimetry 5 resolved per table index.
constexpr uint32_t kColorimetryByIndex[kIcpcTableCount] = {1, 2, 2, 1, 2, 1, 1, 1, 1};

constexpr Selection select(uint32_t index, uint32_t destination, uint32_t e) {
  Selection s = {};
  const InputSide in = input_side(index);
  s.in_levels = in.levels;
  // The mute table returns early with its matrices still null, so destination and colorimetry have
  // no effect on what is selected for it.
  if (index == kIcpcMuteTableIndex) {
    s.out_levels = &kLevelsZero;
    s.space = SpaceSlot::None;
    return s;
  }
  s.out_levels = output_levels(destination);
  s.input_matrix = in.matrix;
  s.standard = standard_conversion(in.family, output_kind(destination));
  colour_space(destination, e, &s);
  return s;
}

// The table of the fixed variant: BT.601 for destinations 1, 2, 3, 5, 6, 8,
// BT.709 for 4, 7, 9, 10, the chromaticity path for 0.
constexpr uint32_t fixed_colorimetry(uint32_t destination) {
  // Destinations 0 to 10 settle their colour space without telling 1 from 2, so this value must
  // merely not be 4, which would ask for a user matrix.
  return output_kind(destination) == OutputKind::Bt709 ? 2 : 1;
}
using FixedTable = std::array<std::array<Selection, kIcpcTableCount>, kIcpcMaxFixedDestination + 1>;
// Runs select for each destination and table index at compile time, so the fixed variant only
// looks its selection up and still follows the same rules.
constexpr FixedTable make_fixed_table() {
  FixedTable t = {};
  for (uint32_t d = 0; d <= kIcpcMaxFixedDestination; ++d)
    for (uint32_t i = 0; i < kIcpcTableCount; ++i) t[d][i] = select(i, d, fixed_colorimetry(d));
  return t;
}
constexpr FixedTable kFixedSelections = make_fixed_table();
static_assert(kFixedSelections[0][5].space == SpaceSlot::Display);
static_assert(kFixedSelections[10][5].standard == &kYcbcr601To709);
static_assert(kFixedSelections[3][8].out_levels == &kLevelsZero);

// ---- Shared steps ------------------------------------------------------------------------------

constexpr IcMatrix4 identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

int check_settings(const IcPcParams* p) {
  if (p->brightness > 10000 || p->contrast > 10000 || p->contrastCentre > 10000 || p->saturation > 10000)
    return HFW_ICPC_BAD_SETTING;
  // Hundredths of a degree: 18000 is half a turn.
  if (p->tint < -18000 || p->tint > 18000) return HFW_ICPC_BAD_SETTING;
  for (uint32_t g : p->rgbGain)
    if (g > 20000) return HFW_ICPC_BAD_SETTING;
  for (int32_t o : p->rgbOffset)
    if (o < -200000 || o > 200000) return HFW_ICPC_BAD_SETTING;
  return HFW_ICPC_OK;
}

float ratio(uint32_t v, float d) { return static_cast<float>(v) / d; }

// The display matrix and the white-point adaptation of the chromaticity
// path: 0, or 3.
int chromaticity_path(const IcPcParams* p, IcMatrix4* display, IcMatrix4* adaptation, bool* adapted) {
  *display = IcMatrix4{};
  // Without a 1 in the corner, multiplying by this matrix would drop the output black kept in
  // column 3.
  display->m[3][3] = 1.0f;
  if (HfwIcpc_XyzToDisplayRgb(p->chromaticity, display) != HFW_ICPC_OK) return HFW_ICPC_BAD_SETTING;
  float white[3];
  HfwIcpc_DisplayWhite(p->chromaticity[kIcXW], p->chromaticity[kIcYW], white);
  *adapted = false;
  // With another adaptation value the matrix is not written and the flag stays false, so the
  // caller must test the flag before it uses the matrix.
  if (p->adaptation == kIcAdaptXyzScaling) {
    HfwIcpc_XyzScaling(white[0], white[1], white[2], adaptation);
    *adapted = true;
  } else if (p->adaptation == kIcAdaptBradford) {
    if (HfwIcpc_Bradford(white[0], white[1], white[2], adaptation) != HFW_ICPC_OK) return HFW_ICPC_BAD_SETTING;
    *adapted = true;
  }
  return HFW_ICPC_OK;
}

// The matrix factors of one conversion (null: absent).
struct Factors {
  // The fields stand in the order of the product. Some point at locals of the calculators, so a
  // Factors must not outlive the call that filled it.
  const IcMatrix4* rgb_gain;
  const IcMatrix4* colour_space;
  const IcMatrix4* adaptation;
  const IcMatrix4* standard;
  const IcMatrix4* input_matrix;
};

// M = Lout x G x colour space x A x standard x saturation x brightness x
// tint x contrast about the centre x input matrix x source gain x
// 1 / input range: acting on a pixel, the factors run from the right.
IcMatrix4 build_matrix(const IcLevelTable& out_levels, const Factors& f, const IcPcParams* p,
                       const IcLevelTable& in_levels) {
  IcMatrix4 m = {};
  for (int k = 0; k < 3; ++k) {
    // Output scale and offset come first because they act last: a component of 1 ends at range
    // plus black, 219 + 16 = 235 for limited RGB.
    m.m[k][k] = out_levels.component[k].range;
    m.m[k][3] = out_levels.component[k].black;
  }
  m.m[3][3] = 1.0f;
  if (f.rgb_gain) HfwIcpc_Multiply(&m, f.rgb_gain, &m);
  if (f.colour_space) HfwIcpc_Multiply(&m, f.colour_space, &m);
  if (f.adaptation) HfwIcpc_Multiply(&m, f.adaptation, &m);
  if (f.standard) HfwIcpc_Multiply(&m, f.standard, &m);
  // 5000 is neutral and skipped. 10000 gives a factor of 2 on the two chroma columns, and 0
  // removes the colour.
  if (p->saturation != 5000) {
    const float s = ratio(p->saturation, 5000.0f);
    const float factor[3] = {1.0f, s, s};
    HfwIcpc_ScaleColumns(&m, factor, &m);
  }
  if (p->brightness != 5000) {
    IcMatrix4 t = identity();
    // The cast comes before the subtraction because the setting is unsigned: 4000 must give -0.2
    // and not a huge positive value. The shift applies to luma.
    t.m[0][3] = static_cast<float>(static_cast<int32_t>(p->brightness) - 5000) / 5000.0f;
    HfwIcpc_Multiply(&m, &t, &m);
  }
  if (p->tint != 0) {
    // Tint turns the plane of Cb and Cr: 9000 is 90 degrees, about 1.5708 radians.
    const float theta = static_cast<float>(p->tint) * 3.1415927f / 18000.0f;
    IcMatrix4 r = identity();
    r.m[1][1] = std::cos(theta);
    r.m[1][2] = -std::sin(theta);
    r.m[2][1] = std::sin(theta);
    r.m[2][2] = std::cos(theta);
    HfwIcpc_Multiply(&m, &r, &m);
  }
  // Contrast is a shift by the centre, a scale and a shift back. With a centre of 5000 and a
  // contrast of 10000, a luma of 0.75 becomes (0.75 - 0.5) x 2 + 0.5 = 1, while 0.5 stays put.
  // Chroma is scaled too, but about zero, since the shifts touch luma alone.
  const float centre = ratio(p->contrastCentre, 10000.0f);
  if (p->contrastCentre != 0) {
    IcMatrix4 t = identity();
    t.m[0][3] = centre;
    HfwIcpc_Multiply(&m, &t, &m);
  }
  if (p->contrast != 5000) {
    const float k = ratio(p->contrast, 5000.0f);
    const float factor[3] = {k, k, k};
    HfwIcpc_ScaleColumns(&m, factor, &m);
  }
  if (p->contrastCentre != 0) {
    IcMatrix4 t = identity();
    t.m[0][3] = -centre;
    HfwIcpc_Multiply(&m, &t, &m);
  }
  if (f.input_matrix) HfwIcpc_Multiply(&m, f.input_matrix, &m);
  if (p->sourceGainMatrix) {
    IcMatrix4 g;
    HfwIcpc_Expand3x3(p->sourceGainMatrix, &g);
    HfwIcpc_Multiply(&m, &g, &m);
  }
  // An input table must not have a zero range, as it is divided by here. The input black is not in
  // this matrix; finish hands it over as a separate offset.
  const float normalise[3] = {1.0f / in_levels.component[0].range, 1.0f / in_levels.component[1].range,
                              1.0f / in_levels.component[2].range};
  HfwIcpc_ScaleColumns(&m, normalise, &m);
  return m;
}

// Input offsets, the output offset vector, the limits as stored, packing.
void finish(IcMatrix4* m, const IcPcParams* p, const IcLevelTable& in_levels, const IcLevelTable& stored_out,
            IcColConTable* out) {
  float input_offset[3];
  for (int k = 0; k < 3; ++k) {
    // This offset belongs to the raw component, ahead of the matrix. A source offset counts in
    // units of 256, so 0.0625 adds 16.
    input_offset[k] = -in_levels.component[k].black;
    if (p->sourceOffset) input_offset[k] += 256.0f * p->sourceOffset[k];
  }
  if (p->outputOffset)
    for (int k = 0; k < 3; ++k) m->m[k][3] += 256.0f * p->outputOffset[k];
  float limits[3][2];
  for (int k = 0; k < 3; ++k) {
    limits[k][0] = stored_out.component[k].lower;
    limits[k][1] = stored_out.component[k].upper;
  }
  HfwIcpc_PackColCon(m, input_offset, limits, out);
}

// Destinations whose custom levels apply to all three components (RGB
// outputs); the others take them on luma only.
constexpr bool custom_levels_on_all(uint32_t destination) {
  // For an output with chroma, the black of a chroma component is its zero point, so replacing it
  // would tint the picture.
  return destination == 0 || destination == 8 || destination == 9 || destination == 10 ||
         rgb_by_colorimetry(destination);
}

// The factor of the default levels of destinations 20 to 23.
float scale_default_level(uint32_t destination, float v) {
  // Destination 20 has limited RGB levels, so 16 and 219 become 8 and 109.5. At destination 23 the
  // full range of 256 becomes about 135.8.
  if (destination == 20 || destination == 21) return v * 0.5f;
  if (destination == 22 || destination == 23) return static_cast<float>(static_cast<double>(v) * (35.0 / 66.0));
  return v;
}

}  // namespace

// ---- Matrix operations -----------------------------------------------------------------------------

void HfwIcpc_Multiply(const IcMatrix4* a, const IcMatrix4* b, IcMatrix4* c) {
  if (!b) {
    *c = *a;
    return;
  }
  // The product is built in a local because build_matrix passes the same matrix as left factor and
  // as result.
  IcMatrix4 r;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += a->m[i][k] * b->m[k][j];
      r.m[i][j] = s;
    }
  }
  *c = r;
}

// Equals a product with a diagonal matrix whose corner is 1: the offsets in column 3 are kept.
void HfwIcpc_ScaleColumns(const IcMatrix4* a, const float factor[3], IcMatrix4* c) {
  IcMatrix4 r = *a;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = a->m[i][j] * factor[j];
  *c = r;
}

void HfwIcpc_Expand3x3(const float m3x3[9], IcMatrix4* out) {
  IcMatrix4 r = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r.m[i][j] = m3x3[3 * i + j];
  r.m[3][3] = 1.0f;
  *out = r;
}

// ---- The calculator ------------------------------------------------------------------------------

int HfwIcpc_GetColConValues(const HwlChipInfo* context, uint32_t index, uint32_t destination, uint32_t colorimetry,
                            IcPcParams* params, IcColConTable* out) {
  // The checks run from pointers to selectors to settings, and the output table is filled in the
  // last step, so an error return leaves it unchanged.
  if (!context || !params || !out) return HFW_ICPC_NULL_POINTER;
  if (index > kIcpcMuteTableIndex) return HFW_ICPC_BAD_TABLE_INDEX;
  if (destination > kIcpcMaxDestination || colorimetry > kIcpcMaxColorimetry) return HFW_ICPC_BAD_SELECTOR;
  if (int r = check_settings(params); r != HFW_ICPC_OK) return r;

  const uint32_t resolved = colorimetry == 5 ? kColorimetryByIndex[index] : colorimetry;
  // Forcing BT.709 also overrides a resolved value of 3 or 4, so the user matrix is not taken, and
  // the chromaticity path is left to destination 0.
  const uint32_t e = params->force709 ? 2 : resolved;
  const Selection s = select(index, destination, e);
  // The mute table is left out because its space slot is empty: without this condition it would be
  // refused below as a bad setting.
  const bool chromaticity = (destination == 0 || e == 3) && index != kIcpcMuteTableIndex;
  // The chromaticity path fills the display slot only: with the caller's
  // user matrix or a constant matrix in its place there is nothing to fill.
  if (chromaticity && s.space != SpaceSlot::Display) return HFW_ICPC_BAD_SETTING;
  if (s.space == SpaceSlot::User && !params->userMatrix) return HFW_ICPC_NULL_POINTER;

  // RGB gain: the integer gains on the RGB destinations with their own
  // colorimetry, else the caller's gain matrix; the integer offsets are
  // cleared for every other destination.
  IcMatrix4 gain;
  const IcMatrix4* rgb_gain = nullptr;
  if (rgb_by_colorimetry(destination)) {
    const uint32_t* g = params->rgbGain;  // R, G, B
    // One zero gain is enough to turn the integer gains off; the gain matrix, if given, is then
    // used in their place.
    if (g[0] != 0 && g[1] != 0 && g[2] != 0) {
      gain = identity();
      // The gains come as R, G, B but the components run G, B, R, hence the indices 1, 2, 0. A
      // gain of 10000 is unity.
      gain.m[0][0] = ratio(g[1], 10000.0f);
      gain.m[1][1] = ratio(g[2], 10000.0f);
      gain.m[2][2] = ratio(g[0], 10000.0f);
      rgb_gain = &gain;
    }
  } else {
    // This writes to the caller's block: offsets set there are gone after the call.
    params->rgbOffset[0] = params->rgbOffset[1] = params->rgbOffset[2] = 0;
  }
  if (!rgb_gain && params->rgbGainMatrix) {
    HfwIcpc_Expand3x3(params->rgbGainMatrix, &gain);
    rgb_gain = &gain;
  }

  Factors f = {rgb_gain, nullptr, nullptr, s.standard, s.input_matrix};
  if (s.space == SpaceSlot::Matrix) f.colour_space = s.space_matrix;
  if (s.space == SpaceSlot::User) {
    f.colour_space = params->userMatrix;
    // With a user matrix not marked valid, the standard conversion gives way to a chroma scaling
    // of 224 / 219.
    if (!params->userMatrixValid && index != kIcpcMuteTableIndex) f.standard = &kChromaExpand;
  }
  IcMatrix4 display, adaptation;
  if (chromaticity) {
    bool adapted = false;
    if (int r = chromaticity_path(params, &display, &adaptation, &adapted); r != HFW_ICPC_OK) return r;
    f.colour_space = &display;
    if (adapted) f.adaptation = &adaptation;
  }

  // Output levels: scaled for destinations 20 to 23, then the custom levels
  // (the mute table keeps its zero levels).
  IcLevelTable levels = *s.out_levels;
  if (index != kIcpcMuteTableIndex) {
    for (IcLevels& c : levels.component) {
      c.black = scale_default_level(destination, c.black);
      c.range = scale_default_level(destination, c.range);
    }
    // These replace the values scaled above, so a custom level is used as given, without the
    // factor of 0.5 or 35 / 66.
    if (params->customLevels) {
      const int n = custom_levels_on_all(destination) ? 3 : 1;
      for (int k = 0; k < n; ++k) {
        levels.component[k].black = params->blackLevel;
        levels.component[k].range = params->whiteLevel;
      }
    }
  }
  IcMatrix4 m = build_matrix(levels, f, params, *s.in_levels);
  finish(&m, params, *s.in_levels, *s.out_levels, out);
  return HFW_ICPC_OK;
}

int HfwIcpc_GetColConValuesFixed(const HwlChipInfo* context, uint32_t index, uint32_t destination, IcPcParams* params,
                                 IcColConTable* out) {
  // Follows the same path as HfwIcpc_GetColConValues, but takes the selection from the precomputed
  // table and does not look at the custom levels, the user matrix or force709.
  if (!context || !params || !out) return HFW_ICPC_NULL_POINTER;
  if (index > kIcpcMuteTableIndex) return HFW_ICPC_BAD_TABLE_INDEX;
  if (destination > kIcpcMaxFixedDestination) return HFW_ICPC_BAD_SELECTOR;
  if (int r = check_settings(params); r != HFW_ICPC_OK) return r;
  params->rgbOffset[0] = params->rgbOffset[1] = params->rgbOffset[2] = 0;

  const Selection& s = kFixedSelections[destination][index];
  IcMatrix4 gain;
  Factors f = {nullptr, s.space_matrix, nullptr, s.standard, s.input_matrix};
  if (params->rgbGainMatrix) {
    HfwIcpc_Expand3x3(params->rgbGainMatrix, &gain);
    f.rgb_gain = &gain;
  }
  IcMatrix4 display, adaptation;
  if (s.space == SpaceSlot::Display) {
    bool adapted = false;
    if (int r = chromaticity_path(params, &display, &adaptation, &adapted); r != HFW_ICPC_OK) return r;
    f.colour_space = &display;
    if (adapted) f.adaptation = &adaptation;
  }
  IcMatrix4 m = build_matrix(*s.out_levels, f, params, *s.in_levels);
  // The gains come after the matrix is built, so they scale column 3 and with it the output black:
  // at destination 8 with neutral controls, a gain of 20000 turns black 16 into 32. A gain of 0
  // clears its row here, where the other calculator takes it as not set.
  if (destination == 0 || destination == 8 || destination == 9 || destination == 10) {
    // The integer gains (R, G, B) scale the (G, B, R) output rows whole.
    const float row_gain[3] = {ratio(params->rgbGain[1], 10000.0f), ratio(params->rgbGain[2], 10000.0f),
                               ratio(params->rgbGain[0], 10000.0f)};
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 4; ++j) m.m[k][j] *= row_gain[k];
  }
  finish(&m, params, *s.in_levels, *s.out_levels, out);
  return HFW_ICPC_OK;
}

int HfwIcpc_GetDefaultLevel(const HwlChipInfo* context, uint32_t destination, uint32_t which, float* out) {
  if (!context || !out) return HFW_ICPC_NULL_POINTER;
  if (destination > kIcpcMaxDestination) return HFW_ICPC_BAD_SELECTOR;
  // 1 asks for the black and 2 for the range.
  if (which != 1 && which != 2) return HFW_ICPC_BAD_SETTING;
  // Component 0 is luma, or G for an RGB output. For destination 22 the range comes out as 219 x
  // 35 / 66, about 116.1.
  const IcLevels& luma = output_levels(destination)->component[0];
  *out = scale_default_level(destination, which == 1 ? luma.black : luma.range);
  return HFW_ICPC_OK;
}
