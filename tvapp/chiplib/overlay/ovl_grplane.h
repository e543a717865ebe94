// The register layer of the two graphics planes: a plane's state turns
// into its 47-word register-field block (scale increments, fill counts,
// pitch, start address, enables, memory request interval) and, when the
// plane is enabled and the caller asks for it, into its three scaler
// filters, which go to the kernel's overlay engine through a video-memory
// buffer and overlay message 71 (plane 1) or 72 (plane 2).
//
// The overlay component keeps one `GrPlaneState` per graphics plane in its
// shared block and calls CalcGraphicsRegFields after every change of the
// plane, then writes the block to the chip; after a lookup-table change it
// also runs CalcCLUTLoadRegFields. Graphics-plane registers are on chip 0.
// The computations hold no lock of their own; each filter transfer holds
// the overlay component's process overlay mutex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/overlay/ovl_grfilter.h"

// ---- The register-field block ---------------------------------------------------------------

// Word indices of the block (the plane-1 registers each feeds are noted;
// the plane's register writer places them).
enum GrRegWord : uint32_t {
  kGrWSrcHeight = 0,  // 0x1104 bits 0..10
  kGrWSrcWidth = 1,   // 0x1104 bits 16..27
  kGrWDstLeft = 2,
  kGrWDstTop = 3,
  kGrWDstRight = 4,
  kGrWDstBottom = 5,
  kGrWWindowLeft = 6,       // plane 2 only
  kGrWWindowRight = 7,      // plane 2 only
  kGrWWindowBottom = 8,     // plane 2 only
  kGrWEnable = 9,           // 0x1100 bit 0
  kGrWSixTapVertical = 10,  // 0x1100 bit 2
  kGrWPlaneAlphaEnable = 11,
  kGrWPixelFormat = 12,  // 0x1100 bits 6..7
  kGrWGlobalAlpha = 13,
  kGrWBlendFlag = 14,
  kGrWRequestInterval = 15,  // 0x1100 bits 20..30
  kGrWVIncFraction = 16,     // 0x1108 bits 4..15
  kGrWVIncInteger = 17,      // 0x1108 bits 16..18
  kGrWHIncFraction = 18,     // 0x110C bits 4..15
  kGrWHIncInteger = 19,      // 0x110C bit 16
  kGrWVInitPhase = 20,
  kGrWVFillCount = 21,  // 0x1110 bits 16..26
  kGrWHInitPhase = 22,
  kGrWHFillCount = 23,    // 0x1114 bits 16..26
  kGrWPitch = 24,         // 128-byte units
  kGrWStartAddress = 25,  // 128-byte units
  kGrWCleared26 = 26,
  kGrWCleared27 = 27,  // cleared while 0x1100 reads 0
  kGrWFetchFlag = 28,
  kGrWCleared29 = 29,
  kGrWCleared30 = 30,
  kGrWHPickNearest = 31,
  kGrWVPickNearest = 32,
  kGrWVGainShift = 35,  // 0x1170 bits 16..18
  kGrWSecondPath = 36,  // 36..43: the second (full-HD) fetch path
  kGrWPlaneId = 46,
  kGrRegWords = 47,
};

struct GrScalerRegFields {
  uint32_t word[kGrRegWords];
};
static_assert(sizeof(GrScalerRegFields) == 47 * 4);

// ---- The plane state ------------------------------------------------------------------------------

// The fields of the overlay component's record of a graphics plane that
// the register layer reads, in their order in the record, and the block it
// writes. All fields are 32-bit words.
struct GrPlaneState {
  uint32_t Interlaced;  // 1 when the display showing the plane is interlaced
  uint32_t Enabled;
  uint32_t FetchFlag;   // passed through to word 28
  uint32_t FetchStart;  // video-memory address of the first source pixel (a multiple of 128)
  uint32_t Pitch;       // source line pitch in bytes (a multiple of 128)
  uint32_t SrcHeight;   // scaled source window, after cropping
  uint32_t SrcWidth;
  uint32_t SrcX;  // offset of the source window in the surface
  uint32_t SrcY;
  uint32_t DstLeft;  // destination width: DstRight - DstLeft + 1
  uint32_t DstRight;
  uint32_t DstTop;  // destination height: DstBottom - DstTop + 1
  uint32_t DstBottom;
  uint32_t PixelFormat;  // 0, 1: 32-bit; 2, 3: 16-bit; 7: 8-bit indexed
  uint32_t Use2DFilter;  // plane 1: the vertical filter is the two-dimensional one
  uint32_t BlendFlag;
  uint32_t GlobalAlpha;
  uint32_t PlaneAlphaEnable;
  // Sharpness words: bits 0..7 the sharpness in per cent (0 = 100), bits
  // 8..31 the filter kind (0 = the default: 2 horizontal, 3 vertical).
  uint32_t LumaHSharpness;
  uint32_t ChromaHSharpness;
  uint32_t LumaVSharpness;
  uint32_t FixedHFilter;       // user option bit 25: the built-in horizontal tables
  uint32_t DisplayFormatBits;  // of the connected display
  uint32_t NoHInterpolation;   // user option bit 26
  uint32_t NoVInterpolation;   // user option bit 27
  uint32_t LinearInterpolation;
  uint32_t HFilterOverride;   // non-zero: the horizontal mode word
  uint32_t VGainShift;        // 0 means 4
  uint32_t SecondPathFormat;  // format of the full-HD fetch path under a type-1 lookup table
  uint32_t DispHTotalM1;
  uint32_t DispVTotalM1;
  uint32_t DispClock;  // display pixel clock in Hz
  CustomCoeffSet CustomCoeffSets[kGrCustomSets];
  uint32_t CustomHActive;
  uint32_t CustomVActive;
  uint32_t CLUTEnable;
  GrScalerRegFields RegFields;  // output; word 46 is the plane id (1 or 2)
};
static_assert(offsetof(GrPlaneState, CustomCoeffSets) == 32 * 4);
static_assert(offsetof(GrPlaneState, RegFields) == (32 + 3 * 164 + 3) * 4);
// It lies in the overlay component's 1090-word block of the plane.
static_assert(sizeof(GrPlaneState) <= 1090 * 4);

// The chroma filter equals the luma filter on displays with any of these
// format bits.
inline constexpr uint32_t kGrChromaAsLumaFormats = 0x07E8F303;
// Below this vertical ratio a vertical kind of 7, 8 or 9 on a plane without
// the two-dimensional filter takes the two-tap vertical filter.
inline constexpr double kGrStrongVUpscaleRatio = 0.7499;
inline constexpr uint32_t kGrMaxRequestInterval = 2047;

// Chip registers read on the way (chip 0).
inline constexpr uint32_t kGrRegDisplayStatus = 0x50;
inline constexpr uint32_t kGrRegPlane1Control = 0x1100;
inline constexpr uint32_t kGrRegPlane1HScale = 0x1064;
inline constexpr uint32_t kGrRegPlane2HScale = 0x1864;

// ---- Operations --------------------------------------------------------------------------------------

// Recomputes the plane's register-field block. With `keepFilters` 0 and an
// enabled plane, the vertical, luma and chroma filters are designed again
// and sent, and words 10, 15 and 35 are written; with `keepFilters` set
// (only position, offset, alpha or the lookup table changed) they keep
// their values. `ovl` is the overlay handle the transfers use.
void CalcGraphicsRegFields(HWL_HANDLE ovl, GrPlaneState* plane, uint32_t keepFilters);

// Lookup-table load: load word 0 the type (1, 2, 6 or 7), words 1..3 the
// enable, the entry count and the table's video-memory address; words 4..6
// (types 1, 2, 6) or 7..9 (type 7) receive the register values. Answers 0,
// or 7 for another type (nothing changed).
int CalcCLUTLoadRegFields(GrPlaneState* plane, uint32_t* load);

// The first output sample of a window at source offset X with S source
// samples per output sample and an even tap count k: the number of source
// samples to fetch before it (floor(S/2) + k/2 + 1) and its initial phase.
struct GrScalerInitPhase {
  int32_t fill_count;
  float phase;  // in [0, 1)
};
GrScalerInitPhase CalcScalerInitPhase(uint32_t offset, float ratio, uint32_t taps);

// The memory request interval of the plane from its block and display
// timing, stored in word 15 and answered. A display timing that would
// divide by zero leaves word 15 as it is (its value is answered). A limit
// that the memory clock cannot meet at all is 0, the tightest interval.
uint32_t CalculateGrRequestInterval(GrPlaneState* plane);

// ---- Filter transfer ---------------------------------------------------------------------------------

// The filter buffer in video memory as the kernel's overlay engine reads it
// (byte offsets; doubles in the processor's byte order). Bytes 12..15 and
// 126756..126759 are not written.
struct GrFilterBuffer {
  uint32_t Type;
  uint32_t Phases;
  uint32_t Taps;
  uint32_t Unused12;
  double Coeff[kGrMaxPhases][kGrMaxTaps];  // phase p, tap t at 16 + 8 (15p + t)
  uint32_t Phases2D;
  uint32_t Rows2D;
  double Coeff2D[kGr2DPhases][kGr2DTableRows][kGr2DColumns];  // at 3864 + 7680k + 8 (15r + c)
  double Gain;
  uint32_t StrongVUpscale;
  uint32_t Unused126756;
};
static_assert(offsetof(GrFilterBuffer, Coeff) == 16);
static_assert(offsetof(GrFilterBuffer, Phases2D) == 3856);
static_assert(offsetof(GrFilterBuffer, Rows2D) == 3860);
static_assert(offsetof(GrFilterBuffer, Coeff2D) == 3864);
static_assert(offsetof(GrFilterBuffer, Gain) == 126744);
static_assert(offsetof(GrFilterBuffer, StrongVUpscale) == 126752);
static_assert(sizeof(GrFilterBuffer) == 126760);

inline constexpr uint32_t OVL_HKI_SET_GR0_FILTER_DATA = 71;
inline constexpr uint32_t OVL_HKI_SET_GR1_FILTER_DATA = 72;

// Lays the filter out in a fresh video-memory buffer, sends it to the
// kernel (message 71 for plane 1, 72 for plane 2, overlay index 1) and
// frees the buffer after the reply. Success and failure are only logged.
void WriteIndirectGr0Filter(HWL_HANDLE ovl, const ScalerFilterParams* params);
void WriteIndirectGr1Filter(HWL_HANDLE ovl, const ScalerFilterParams* params);
