// Picture-control colour conversion of the image-correction block: the
// calculator that turns the user's picture controls into the nine colour-
// conversion tables of an image-correction instance, the colorimetry it
// needs (display primaries to XYZ, white-point adaptation, 3x3 inversion)
// and the 12-word register table `IcColConTable` with its packing, the
// evaluation of one colour through a table and the mute table.
//
// Component order everywhere is (Y, Cb, Cr) for YCbCr and (G, B, R) for RGB:
// green travels on the luma channel, blue on Cb, red on Cr. The floating-
// point side works in single precision on 8-bit code values (0 to 256); the
// registers hold 10-bit codes (8-bit value x 4).
//
// Conversion table index (input side): 0 RGB limited BT.601, 1 RGB limited
// BT.709, 2 RGB full BT.709, 3 RGB full BT.601, 4 and 6 YCbCr BT.709, 5 and
// 7 YCbCr BT.601, 8 the mute table. Destination space (output side) 0 to 23;
// colorimetry 0 none, 1 BT.601, 2 BT.709, 3 display chromaticities, 4 user
// matrix, 5 by index.
//
// The first argument of the operations is the process's firmware context
// (the chip information of the process context); it is only tested for
// null. Nothing here keeps state: every computation works on its own
// matrices, so calls may run at once.
#pragma once

#include <cstddef>
#include <cstdint>

struct HwlChipInfo;

// ---- Result codes ---------------------------------------------------------------------

inline constexpr int HFW_ICPC_OK = 0;
inline constexpr int HFW_ICPC_BAD_TABLE_INDEX = 1;  // conversion table index above 8
inline constexpr int HFW_ICPC_BAD_SELECTOR = 2;     // destination space or colorimetry out of range
inline constexpr int HFW_ICPC_BAD_SETTING = 3;      // a setting out of range, or singular colorimetry
inline constexpr int HFW_ICPC_NULL_POINTER = 4;

inline constexpr uint32_t kIcpcTableCount = 9;  // indices 0 to 8
inline constexpr uint32_t kIcpcMuteTableIndex = 8;
inline constexpr uint32_t kIcpcMaxDestination = 23;
inline constexpr uint32_t kIcpcMaxFixedDestination = 10;
inline constexpr uint32_t kIcpcMaxColorimetry = 5;

// ---- Records -----------------------------------------------------------------------------

// 4x4 single-precision matrix, row-major, applied to column vectors
// (out = M x in): rows 0 to 2 are the components, column 3 the offset,
// row 3 is (0, 0, 0, 1).
struct IcMatrix4 {
  float m[4][4];
};
static_assert(sizeof(IcMatrix4) == 64);

// One colour conversion in the register form of the image-correction block:
//   words 0..5  per output component k: C[k][0] (bits 0-11) and C[k][1]
//               (bits 16-27), then C[k][2] (bits 0-11) and O[k] (bits 16-29);
//               C 12-bit two's complement with 9 fraction bits, O 14-bit in
//               1/8 of a 10-bit code;
//   words 6..8  P[0..2], 11-bit two's-complement input offsets (10-bit codes);
//   words 9..11 output limits of components 2, 1, 0: hi in bits 0-15, lo
//               (signed) in bits 16-31.
struct IcColConTable {
  uint32_t word[12];
};
static_assert(sizeof(IcColConTable) == 48);

// Per component: lower and upper output limit, black and range. Output
// levels map a normalised value v to black + range x v; input levels
// normalise with (x - black) / range.
struct IcLevels {
  float lower;
  float upper;
  float black;
  float range;
};
struct IcLevelTable {
  IcLevels component[3];
};
static_assert(sizeof(IcLevelTable) == 48);

// Indices of the display chromaticities in `IcPcParams::chromaticity`.
enum IcChromaticity : uint32_t { kIcXR, kIcYR, kIcXG, kIcYG, kIcXB, kIcYB, kIcXW, kIcYW };

// White-point adaptation of the display-chromaticity path.
inline constexpr uint32_t kIcAdaptXyzScaling = 1;
inline constexpr uint32_t kIcAdaptBradford = 2;

// The parameter block of one computation, zeroed by the caller before
// filling. Neutral settings: brightness, contrast and saturation 5000, tint 0,
// contrast centre 0, gains 10000.
struct IcPcParams {
  uint32_t brightness;            // 0..10000; adds (brightness - 5000) / 5000 to normalised luma
  uint32_t contrast;              // 0..10000; gain contrast / 5000 on all three components
  uint32_t saturation;            // 0..10000; gain saturation / 5000 on components 1 and 2
  int32_t tint;                   // -18000..18000, hundredths of a degree: rotation of (Cb, Cr)
  uint32_t contrastCentre;        // 0..10000: the luma value (/ 10000) that contrast keeps
  uint32_t rgbGain[3];            // R, G, B; 0..20000, 10000 = 1.0
  int32_t rgbOffset[3];           // R, G, B; -200000..200000 (checked only: offsets act through outputOffset)
  float chromaticity[8];          // display x, y of red, green, blue and white (IcChromaticity)
  uint32_t adaptation;            // 1 XYZ scaling, 2 Bradford, anything else none
  float blackLevel;               // custom black level (8-bit units)
  float whiteLevel;               // custom white level: the range above black (8-bit units)
  const IcMatrix4* userMatrix;    // the caller's matrix for colorimetry 4
  uint32_t userMatrixValid;       // non-zero: userMatrix holds a valid matrix
  uint32_t customLevels;          // non-zero: blackLevel and whiteLevel replace the defaults
  uint32_t force709;              // non-zero: colorimetry 2 whatever the caller asked
  const float* sourceGainMatrix;  // null, or 3x3 (row stride 3) applied to the normalised input
  const float* rgbGainMatrix;     // null, or 3x3 (G, B, R) applied just before the output levels
  const float* sourceOffset;      // null, or 3 (G, B, R) added to the input, 1.0 = 256 codes
  const float* outputOffset;      // null, or 3 (G, B, R) added to the output, 1.0 = 256 codes
  // A per-component range remap: always zero, not used by the computation.
  uint32_t rangeRemapEnable;
  uint16_t rangeRemap[12];
};
static_assert(offsetof(IcPcParams, tint) == 12);
static_assert(offsetof(IcPcParams, rgbGain) == 20);
static_assert(offsetof(IcPcParams, rgbOffset) == 32);
static_assert(offsetof(IcPcParams, chromaticity) == 44);
static_assert(offsetof(IcPcParams, adaptation) == 76);
static_assert(offsetof(IcPcParams, blackLevel) == 80);
static_assert(offsetof(IcPcParams, userMatrix) == 88);
static_assert(offsetof(IcPcParams, force709) == 100);
static_assert(offsetof(IcPcParams, sourceGainMatrix) == 104);
static_assert(offsetof(IcPcParams, outputOffset) == 116);
static_assert(offsetof(IcPcParams, rangeRemapEnable) == 120);
static_assert(sizeof(IcPcParams) == 148);

// ---- The calculator ------------------------------------------------------------------------

// The full computation of table `index` for destination space `destination`
// and colorimetry `colorimetry`: 0, or 4 (null context, block or output),
// 1, 2, 3. For destinations other than 17, 18 and 20 to 23 the block's
// `rgbOffset` fields are set to 0 once the arguments are accepted. The
// display-chromaticity path (destination 0 or effective colorimetry 3)
// needs the display matrix slot: colorimetry 3 with a destination that has
// no such slot (1 to 16, 19) and colorimetry 4 with destination 0 answer 3.
// On any failure the output table is untouched.
int HfwIcpc_GetColConValues(const HwlChipInfo* context, uint32_t index, uint32_t destination, uint32_t colorimetry,
                            IcPcParams* params, IcColConTable* out);

// The table-driven variant for destinations 0 to 10 (above 10: 2): the
// selections are those of the full computation with BT.601 for destinations
// 1, 2, 3, 5, 6, 8, BT.709 for 4, 7, 9, 10 and the chromaticity path for 0;
// the integer RGB gains scale the output rows of destinations 0, 8, 9, 10.
// The block's `rgbOffset` fields are always set to 0.
int HfwIcpc_GetColConValuesFixed(const HwlChipInfo* context, uint32_t index, uint32_t destination, IcPcParams* params,
                                 IcColConTable* out);

// The default black (which 1) or white (which 2, the range above black)
// level of a destination space: 0, 4, 2 (destination above 23), 3 (which).
int HfwIcpc_GetDefaultLevel(const HwlChipInfo* context, uint32_t destination, uint32_t which, float* out);

// ---- Matrix operations -----------------------------------------------------------------------

// C = A x B, or C = A when B is null. C may be A or B.
void HfwIcpc_Multiply(const IcMatrix4* a, const IcMatrix4* b, IcMatrix4* c);
// C = A x diag(f0, f1, f2, 1). C may be A.
void HfwIcpc_ScaleColumns(const IcMatrix4* a, const float factor[3], IcMatrix4* c);
// The 3x3 (row stride 3) in the upper left, zeros elsewhere, [3][3] = 1.
void HfwIcpc_Expand3x3(const float m3x3[9], IcMatrix4* out);

// ---- Colorimetry ------------------------------------------------------------------------------

// Gauss-Jordan inversion without row exchange of a 3x3 (row stride 3) into
// rows and columns 0 to 2 of `out` (its other entries untouched): 0, or 3
// when a pivot is below 1e-6 (then `out` is untouched).
int HfwIcpc_Invert3x3(const float in[9], IcMatrix4* out);

// The matrix from CIE XYZ to the display's (G, B, R), given the display's
// chromaticities (IcChromaticity order): 0, or 3 for a degenerate white or
// singular primaries (then `out` is untouched). Column 3 becomes
// (0, 0, 0, 1); the first three entries of row 3 are not written.
int HfwIcpc_XyzToDisplayRgb(const float chromaticity[8], IcMatrix4* out);

// The display white in XYZ from its chromaticity: (100 xW / yW, 100,
// 100 (1 - xW - yW) / yW), single precision.
void HfwIcpc_DisplayWhite(float xW, float yW, float white[3]);

// Adaptation of the D65 white of the video standards to a display white
// (Xw, Yw, Zw): by XYZ scaling (cannot fail), and by the Bradford cone
// response (0, or 3). Row 3 and column 3 are those of the identity.
void HfwIcpc_XyzScaling(float xw, float yw, float zw, IcMatrix4* out);
int HfwIcpc_Bradford(float xw, float yw, float zw, IcMatrix4* out);

// ---- The register table ------------------------------------------------------------------------

// Packs M (rows 0 to 2, columns 0 to 3, 8-bit codes), the three input
// offsets and the three (lower, upper) limit pairs (8-bit codes) into the
// register form. Cannot fail.
void HfwIcpc_PackColCon(const IcMatrix4* m, const float input_offset[3], const float limits[3][2], IcColConTable* out);

// Evaluates one colour (three 10-bit codes) through a table in 32-bit
// integers, clamped to the table's limits: 0, or 4 when a pointer is null.
int HfwIcpc_ConvertColour(const HwlChipInfo* context, const int16_t in[3], int16_t out[3], const IcColConTable* table);

// The table that outputs `colour` (three 10-bit codes in display space)
// whatever the input, with the limits of `reference`: 0, or 4.
int HfwIcpc_GetMuteColCon(const HwlChipInfo* context, const int16_t colour[3], const IcColConTable* reference,
                          IcColConTable* out);
