// The display's colour-space converters: the converter matrices of every
// overlay plane the display blends (one per kind of source material and a
// fill converter that paints the background colour), their clamp limits,
// the display's back-end output converter and the default converter of a
// video plane. The builder works in single precision with the double
// precision steps the converters were tuned with.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/display/base/hwl_disp.h"

// Rows are output channels (green, blue, red for an RGB output; Y, Cb, Cr
// otherwise); columns 0-2 the source channels in the same convention,
// column 3 an offset in 8-bit code units, column 4 the background colour in
// the converter's source space.
struct DispCscMatrix {
  float m[3][5];
};
static_assert(sizeof(DispCscMatrix) == 60);

// Six pairs (upper, lower) of clamp limits in 10-bit code units.
struct DispCscLimits {
  int32_t word[12];
};
static_assert(sizeof(DispCscLimits) == 48);

struct DispCscSetup;  // disp_state.h

// Source kinds of the builder: 1, 2, 3, 6 BT.601 YCbCr; 4 BT.709 YCbCr;
// 5 and everything else RGB.
inline constexpr uint32_t kCscSourceRgb = 5;
inline constexpr uint32_t kCscSource601 = 1;
inline constexpr uint32_t kCscSource709 = 4;

inline constexpr uint32_t kDispWhitePoints = 6;  // colour temperatures 0 to 5 (5: the user's white point)

// One converter for an output mode and the picture settings. gain and
// offset are three floats (green, blue, red) or null. Writes columns 0-3
// of the matrix and the limits; the user white point of cscSetup is
// written back clamped. Answers 0.
int Disp_BuildCscMatrix(uint32_t sourceKind, uint32_t modeIndex, int32_t blackLevel, float brightness, float contrast,
                        float hue, float saturation, uint32_t whitePointIndex, uint32_t sdColorimetry,
                        uint32_t limitsLocked, DispCscMatrix* matrix, DispCscLimits* limits, const float* gain,
                        const float* offset, DispCscSetup* cscSetup);

// All converters of the selected slots (1 to 5 one slot, 6 slots 3-5, 7
// slots 1-2, 8 all) handed to the overlay; 0, 7 for another selector, or
// the last overlay call's result.
int Disp_ApplyColourConversion(DispInstance* instance, uint32_t selector);
// The back-end output converter (chips 0x114865 and 0x124865); 0.
int Disp_ProgramOutputCsc(DispInstance* instance, uint32_t sourceKind, uint32_t modeIndex, uint32_t rangeSelect,
                          int32_t blackLevel);
// The default converter of a video overlay newly connected to the display.
int Disp_SelectDefaultConverter(DispInstance* instance, uint32_t overlay);

// ---- The arithmetic (exposed for the tests) ----------------------------------------------------

using DispMat3 = float[3][3];

float Disp_CosDegrees(float a);
void Disp_SinCosDegrees(float a, float* sine, float* cosine);
float Disp_InterpolateCurve(const float (*points)[2], uint32_t count, float x);
void Disp_Invert3x3(const DispMat3 m, DispMat3 out);
// out = scale x (a x b), the matrix scale of the builder.
void Disp_Multiply3x3Scaled(DispMat3 out, const DispMat3 a, const DispMat3 b);
void Disp_PrimariesToXyz(const float white[3], const DispMat3 primaries, const DispMat3 inverse, DispMat3 out);
// The builder's matrix scale (shared by all builds; 1.0 at start).
float Disp_CscScale();
void Disp_SetCscScale(float scale);

// The constant tables the tests compare with.
namespace dispcsc {
extern const DispMat3 kGbrToYcc601Full, kYcc601FullToGbr, kGbrToYcc709Full, kYcc709FullToGbr;
extern const DispMat3 kYcc709ToGbr, kGbrToYcc709;
extern const DispMat3 kPrimaries709, kPrimariesNtsc;
extern const DispCscLimits kLimitsRgb, kLimitsTvEncoder, kLimitsHd, kLimits656;
// The white point table (entry 5 as the builder last wrote it).
const float* white_point(uint32_t index);
}  // namespace dispcsc
