// The sample-rate conversion of a stream-interface instance: the settings
// record of an SRC instance and the fixed-point bandlimited resampler that
// the conversion thread runs on each data buffer (a small Kaiser-windowed
// sinc filter with optional coefficient interpolation, or linear
// interpolation). All arithmetic of a block is integer; floating point is
// used only when the options change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/transport/si/hwl_si.h"

// One instance's settings, 32 words.
struct SiSrcSettings {
  uint32_t options_changed;       // 0
  uint32_t input_rate;            // 1
  uint32_t output_rate;           // 2
  uint32_t channels;              // 3: 1 or 2
  uint32_t interpolate;           // 4
  uint32_t linear;                // 5
  uint32_t large_filter;          // 6
  uint32_t filter;                // 7
  uint32_t ibuffsize;             // 8: input frames per data buffer
  uint32_t input_width;           // 9: bits
  uint32_t output_width;          // 10
  uint32_t rounding_width;        // 11
  double factor;                  // 12, 13: output rate / input rate
  uint32_t output_room;           // 14: M
  uint32_t block_length;          // 15: N
  uint32_t data_address;          // 16
  uint32_t output_per_transform;  // 17: samples
  uint32_t zero18;
  uint32_t output_filled;   // 19: samples already in the current transform buffer
  int32_t time;             // 20: input position, 1/32768 sample
  uint32_t first_block;     // 21
  uint32_t last_block;      // 22
  uint32_t output_address;  // 23
  int32_t* output[2];       // 24, 25: per channel
  int16_t* input[2];        // 26, 27: per channel
  uint32_t read_offset;     // 28: where a block's new input frames begin in the input arrays
  uint32_t input_bit;       // 29
  uint32_t output_bit;      // 30
  uint32_t zero31;
};
static_assert(sizeof(SiSrcSettings) == 128);
static_assert(offsetof(SiSrcSettings, factor) == 48);
static_assert(offsetof(SiSrcSettings, output) == 96);
static_assert(offsetof(SiSrcSettings, zero31) == 124);

// The transform options of an instance.
struct HwlSiTransformOptions {
  uint32_t input_rate;
  uint32_t output_rate;
  uint32_t input_width;
  uint32_t output_width;
  uint32_t channels;
};
static_assert(sizeof(HwlSiTransformOptions) == 20);

inline constexpr uint32_t HWL_SI_SRC_INTERPOLATE = 1;
inline constexpr uint32_t HWL_SI_SRC_LINEAR = 2;
inline constexpr uint32_t HWL_SI_SRC_FILTER = 4;
inline constexpr uint32_t HWL_SI_SRC_LARGE = 8;

int HwlSi_SetInitTransformOptions(HWL_HANDLE si, uint32_t filter_type, const HwlSiTransformOptions* options);
int HwlSi_GetInitTransformOptions(HWL_HANDLE si, uint32_t* filter_type, HwlSiTransformOptions* options);
int HwlSi_ModifyTransformOptions(HWL_HANDLE si, const HwlSiTransformOptions* options);
int HwlSi_SetTransformBuffers(HWL_HANDLE si, uint32_t memory_type, uint32_t count, const HWL_SI_BUFFER_INFO* buffers);

// ---- The resampler (used by the conversion thread; exposed for its tests) ----

// The filter's right wing (1536 coefficients) and its differences.
inline constexpr uint32_t kSrcTableLength = 1536;
const int16_t* SiSrc_Coefficients();
const int16_t* SiSrc_Differences();

// The history offset H of the settings' mode and factor.
int SiSrc_HistoryOffset(const SiSrcSettings& s);
// Derives N, M and the output samples per transform buffer from a data
// buffer of `data_bytes` and a transform buffer of `transform_bytes`, and
// (re)allocates the work arrays; the next block is a first block. 0, or
// 13 when an array cannot be had. The factor must be set.
int SiSrc_Prepare(SiSrcSettings* s, uint32_t data_bytes, uint32_t transform_bytes);
void SiSrc_Release(SiSrcSettings* s);
// Converts one block of N frames read from `data` (little-endian 32-bit
// words); the output frames land in the work arrays. Answers their count,
// or -1 when the block would overflow the output arrays.
int SiSrc_Resample(SiSrcSettings* s, const uint32_t* data);
// Packs `frames` output frames from position `from` of the work arrays into
// 32-bit words at `out`, from the saved output bit position; answers the
// words written (a partly filled last word counts).
uint32_t SiSrc_Pack(SiSrcSettings* s, uint32_t from, uint32_t frames, uint32_t* out);
