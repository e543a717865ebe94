// The scaler filters of the two graphics planes: the work record of one
// filter, the generator that fills its coefficient table, the windowed-sinc
// polyphase designer with its integer quantiser, and the two-dimensional
// vertical filter of plane 1.
//
// A graphics plane has four filters: type 0 `T10_TAP_UV` (chroma
// horizontal, 16 phases x 10 taps), type 1 `T10_TAP_Y` (luma horizontal,
// 16 x 10), type 2 `T2D` (the two-dimensional vertical filter: 16 phases of
// 6 lines x 15 pixels) and type 3 `T6_TAP` (vertical, 32 phases x 6 or 2
// taps). The register layer (ovl_grplane.h) fills the record's parameters,
// runs GenerateScalerFilter and hands the record to the filter transfer.
//
// Everything is double precision with the decimal constants below for the
// multiples of pi; the hardware's coefficients are integers, kept as
// doubles in the tables. Nothing here keeps state or takes a lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// ---- Filter types and sizes -------------------------------------------------------------

enum GrFilterType : uint32_t {
  T10_TAP_UV = 0,
  T10_TAP_Y = 1,
  T2D = 2,
  T6_TAP = 3,
};

inline constexpr uint32_t kGrMaxPhases = 32;
inline constexpr uint32_t kGrMaxTaps = 15;
inline constexpr uint32_t kGrHPhases = 16;
inline constexpr uint32_t kGrHTaps = 10;
inline constexpr uint32_t kGrVPhases = 32;
inline constexpr uint32_t kGrVTaps = 6;
inline constexpr uint32_t kGrVTapsStrong = 2;  // strong vertical enlargement

// The two-dimensional filter: 16 phases of 6 rows x 15 columns, in a table
// of 64 rows per phase.
inline constexpr uint32_t kGr2DPhases = 16;
inline constexpr uint32_t kGr2DRows = 6;
inline constexpr uint32_t kGr2DColumns = 15;
inline constexpr uint32_t kGr2DRowGroups = 1;
inline constexpr uint32_t kGr2DTableRows = 64;

// Mode words.
inline constexpr uint32_t kGrModeDesigned = 0;
inline constexpr uint32_t kGrModePickNearest = 1;
inline constexpr uint32_t kGrModeLinear = 2;
inline constexpr uint32_t kGrModeSingleTap = 0x10000;  // bits 12..15 tap, bits 0..11 coefficient

// Filter kinds (bits 8..31 of a sharpness word).
inline constexpr uint32_t kGrKindNearest = 7;
inline constexpr uint32_t kGrKindRamp = 8;
inline constexpr uint32_t kGrKindLineDouble = 9;  // a ramp for the horizontal filters
inline constexpr uint32_t kGrKindArea = 10;

// Multiples of pi as the designers write them.
inline constexpr double kGrPi = 3.1415926535;
inline constexpr double kGr2Pi = 6.283185307;
inline constexpr double kGr3Pi = 9.4247779605;

// ---- Records -------------------------------------------------------------------------------

// A custom coefficient set of the plane state (three in a row: set 0 luma
// horizontal, set 1 vertical, set 2 chroma horizontal), written by the
// overlay component's scaler-coefficient operations: the kind word (the
// set's index), the valid flag, up to 32 phases of ten signed 16-bit taps
// (phase p, tap t at entry 10p + t), a word the component does not use and
// the word a reset sets to -1.
inline constexpr uint32_t kGrCustomTapsPerPhase = 10;
struct CustomCoeffSet {
  uint32_t Kind;
  uint32_t Valid;
  int16_t Coeff[kGrMaxPhases * kGrCustomTapsPerPhase];
  uint32_t Reserved;
  int32_t ResetMark;
};
static_assert(sizeof(CustomCoeffSet) == 164 * 4);
static_assert(offsetof(CustomCoeffSet, Coeff) == 8);
static_assert(offsetof(CustomCoeffSet, ResetMark) == 163 * 4);
inline constexpr uint32_t kGrCustomSets = 3;
inline constexpr uint32_t kGrCustomLumaSet = 0;
inline constexpr uint32_t kGrCustomVerticalSet = 1;
inline constexpr uint32_t kGrCustomChromaSet = 2;

// The work record of one filter. Its owner zero-fills it once and sets the
// parameters of each filter in turn; entries that a generator path does not
// write keep what an earlier filter left there.
struct ScalerFilterParams {
  uint32_t Type;                           // GrFilterType
  uint32_t Mode;                           // mode word
  uint32_t FixedTable;                     // types 0 and 1: use the built-in table
  uint32_t Phases;                         // N
  uint32_t Taps;                           // T
  double Coeff[kGrMaxPhases][kGrMaxTaps];  // phase p, tap t
  uint32_t BoundsEnable;
  int32_t LowerBound[kGrMaxPhases][kGrMaxTaps];
  int32_t UpperBound[kGrMaxPhases][kGrMaxTaps];
  int32_t StepShift[kGrMaxPhases][kGrMaxTaps];  // the value is a multiple of 2^shift
  double Ratio;                                 // R: source samples per destination sample
  uint32_t RowGroups2D;
  uint32_t Columns2D;
  uint32_t Phases2D;
  uint32_t Rows2D;
  double SecondaryRatio2D[2];
  double Coeff2D[kGr2DPhases][kGr2DTableRows][kGr2DColumns];  // phase k, row r, column c
  double Gain;                                                // G: the sum each phase must reach
  double VRatio;                                              // source lines per destination line
  uint32_t Kind;                                              // kind of the direction being generated
  uint32_t VKind;                                             // the plane's vertical kind
  double Sharpness;                                           // S of the direction being generated
  double VSharpness;                                          // the plane's vertical sharpness
  const CustomCoeffSet* CustomSets;                           // the plane's three sets
  uint32_t CustomHActive;
  uint32_t CustomVActive;
  uint32_t StrongVUpscale;
};

// ---- The generator ------------------------------------------------------------------------------

// Fills the coefficient table of a filter of type 0 to 3 (and, for some
// paths, N, T, the bounds and their enable). Other types are left alone.
//
// The trivial horizontal interpolators (pick-nearest, linear, single tap)
// clear the other taps of each phase they write, so that a filter left in
// the record by an earlier pass does not show through them.
void GenerateScalerFilter(ScalerFilterParams* params);

// The built-in horizontal tables (each phase sums to 512; phase 16 - p is
// phase p reversed), and the bounds of the designed horizontal filters
// (the same for every phase).
using GrHTable = std::array<std::array<int16_t, kGrHTaps>, kGrHPhases>;
extern const GrHTable kGrFixedLumaTable;
extern const GrHTable kGrFixedChromaTable;
extern const std::array<int32_t, kGrHTaps> kGrHLowerBounds;
extern const std::array<int32_t, kGrHTaps> kGrHUpperBounds;
extern const std::array<int32_t, kGrHTaps> kGrHStepShifts;

// ---- Polyphase design and quantisation ---------------------------------------------------------------

// Windowed-sinc low-pass over N phases and T taps, cut-off divisor
// D = max(R / S, 1), each phase normalised to a sum of 1.
void DesignPolyphaseFilter(ScalerFilterParams* params);
// The window at position a of [0, 2M] for kind 1 or 6 (flat), 3 Hamming,
// 4 Hann, 5 Blackman-Harris, any other Blackman; 0 outside [0, 2M] for all
// but the flat kinds.
double ScalerWindow(double a, double half_width, uint32_t kind);
// Rounds each phase to integers that sum to the gain, within the bounds
// and steps when they are enabled.
void QuantizePolyphaseFilter(ScalerFilterParams* params);

// Nearest integer, halves away from zero (saturated to 32 bits).
int32_t RoundHalfAway(double x);
// v rounded down to a multiple of 2^shift, then clamped to lo..hi.
int32_t ClampToStep(int32_t v, int32_t lo, int32_t hi, int32_t shift);
int32_t SignOf(int32_t v);

// ---- The two-dimensional filter ----------------------------------------------------------------------

// Designs the 16 phases (6 x 15 each, normalised to a sum of 1) from the
// vertical ratio and the two sharpness factors; raises factors below 1.0
// to 1.0 and sets the window kinds (horizontal 1, vertical 2) in the record.
void Design2DFilter(ScalerFilterParams* params);
// One separable rows x cols kernel (row-major into `out`) for the vertical
// sub-line offset: the vertical low-pass at cutV (minus the one at lowA)
// times the horizontal one at cutH (minus the one at lowF). At most 64 rows
// and 15 columns; larger kernels are not made.
void Design2DKernels(double lowA, double cutV, uint32_t rows, uint32_t vKind, double lowF, double cutH, uint32_t cols,
                     uint32_t hKind, double offset, double* out);
// Kind 0 flat, 2 Hamming, any other Blackman, at n of [0, 2L].
double Window2D(double n, double half_width, uint32_t kind);
// Integer coefficients per phase whose counted sum (columns 0..6 twice,
// column 7 once: the kernel is symmetric about column 7) is the gain,
// within the column bounds.
void Quantize2DFilter(ScalerFilterParams* params);

extern const std::array<int32_t, kGr2DColumns> kGr2DUpperBounds;
extern const std::array<int32_t, kGr2DColumns> kGr2DLowerBounds;
