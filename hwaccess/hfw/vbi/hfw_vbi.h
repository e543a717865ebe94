// The VBI data slicers: data bits from the raw samples of one captured
// vertical-blanking line (8-bit samples at 27 MHz, the line captured from
// shortly before its clock run-in): line-21 captions and XDS (two bytes),
// the GemStar guide line (four bytes) and, on 625-line sources, teletext
// (42 bytes), VPS (13 bytes) and WSS (14 bits). Each slicer finds the run-in
// in software, takes its slicing level from the signal, checks the framing
// and samples the bits at a fixed fractional bit period. Apart from a little
// search state per capture port they are pure functions of the samples and
// touch no register; every read stays inside the line.
#pragma once

#include <cstdint>

// Results.
inline constexpr int HFW_VBI_OK = 0;
inline constexpr int HFW_VBI_NO_RUN_IN = 1;     // no sine, no crest, too few cycles, a WSS run-in off by more than 5
inline constexpr int HFW_VBI_RUN_IN_RANGE = 2;  // run-in found but too few cycles, or out of range
inline constexpr int HFW_VBI_NO_FRAMING = 3;    // framing or start code not found, or the levels too close
inline constexpr int HFW_VBI_LINE_ENDS = 4;     // the line (or the output buffer) ends before the last bit
inline constexpr int HFW_VBI_PARITY = 5;        // a byte with even parity
inline constexpr int HFW_VBI_FRAMING_BITS = 8;  // more than two wrong GemStar framing bits
inline constexpr int HFW_VBI_BIPHASE = 10;      // two equal half-bits
inline constexpr int HFW_VBI_BAD_PORT = 11;

// Caption input modes: interleaved samples (the luma of each pair is the
// odd byte), anything else filtered luma.
inline constexpr uint32_t HFW_VBI_CC_INTERLEAVED = 2;
inline constexpr uint32_t HFW_VBI_CC_FILTERED = 1;

// The samples a slicer needs at least (shorter lines answer 1, or 4 for the
// bits).
inline constexpr uint32_t HFW_VBI_CC_MIN_SAMPLES = 374;    // the run-in test and crest search
inline constexpr uint32_t HFW_VBI_GEMSTAR_SAMPLES = 1760;  // the GemStar slicers read up to this many
inline constexpr uint32_t HFW_VBI_TT_BYTES = 42;
inline constexpr uint32_t HFW_VBI_VPS_BYTES = 13;
inline constexpr uint32_t HFW_VBI_CC_LOW_WORD = 0x027F;

// Per-port search state.
struct HFW_VBI_CC_SEARCH {
  uint32_t dwStart;
  uint32_t dwEnd;
};
extern HFW_VBI_CC_SEARCH g_VBI_CC_SEARCH[2];
extern uint32_t g_VBI_GEMSTAR_START[2];  // of the dual slicer, per port
extern uint32_t g_VBI_GEMSTAR_SINGLE_START;
extern uint32_t g_VBI_WSS_START;

// Captions and XDS: the 16 bits in bits 16-31 in transmission order (the
// first in bit 16), 0x027F in bits 0-15. The samples are filtered or
// de-interleaved in place. `record` is not used.
int HfwVBI_DualSliceCC_Data(uint32_t mode, uint8_t* samples, void* record, uint32_t count, uint32_t* out,
                            uint32_t port);
// GemStar: the 32 data bits, the first in bit 0. The line must hold
// HFW_VBI_GEMSTAR_SAMPLES samples. `value` is not used.
int HfwVBI_DualSliceGEMSTAR_Data(uint32_t value, const uint8_t* samples, uint32_t* out, uint32_t port);
int HfwVBI_SliceGEMSTAR_Data(uint32_t value, const uint8_t* samples, uint32_t* out);
// Teletext: 42 bytes ORed into `out` (the caller clears it), the first bit
// of a byte in bit 0; Hamming and parity are the caller's. A buffer of
// fewer than 42 bytes answers 4 with nothing written.
int HfwVBI_SliceTT_Data(uint32_t value, const uint8_t* samples, void* record, uint32_t count, uint8_t* out,
                        uint32_t size);
// VPS: 13 bytes, the first bit of each in bit 7.
int HfwVBI_SliceVPS_Data(uint32_t value, const uint8_t* samples, uint32_t count, uint8_t* out);
// WSS: 14 bits, the first in bit 0.
int HfwVBI_SliceWSS_Data(uint32_t value, const uint8_t* samples, uint32_t count, uint32_t* out);

// Teletext's Hamming 8/4: 0 and the byte when every test passes, 1 and the
// byte with its faulty bit inverted for one error (also in the last
// protection bit), 2 for two errors (the byte unchanged).
int Hamming8_4(uint8_t byte, uint8_t* out);
// 1 when the byte has an odd number of one bits.
int GetParity(uint8_t byte);
// 1 when the caption clock run-in (503 kHz) is present.
int locSineDetection(const uint8_t* samples);
// The angle of (x, y) in units of 2^-20 radian, by 21 CORDIC steps.
int32_t locCordicArctan(int32_t y, int32_t x);
// The phase of (a, b) folded by the sign of a, in 1/1024 of a half turn.
int32_t locConvertToPhase(int32_t a, int32_t b);
// The GemStar run-in search from `start`: the events counted (crest,
// trough, crest, trough), the reference crest's and the last event's
// positions.
int locGemstarRunIn(const uint8_t* samples, uint32_t start, int32_t* reference, int32_t* last);

// The run-in test's tables: 1024 sin and cos of 2 pi k / 26.8125.
extern const int16_t dft_table_sine[166];
extern const int16_t dft_table_cos[166];
