// The sound demodulator's FIR coefficient tables.
//
// FIR1 (the carrier channel filters): fourteen tables of 64 signed 16-bit
// coefficients, two halves of 32 (indices 0-31 and 32-63), each the first
// half of a symmetric filter rising to its centre at the half's last index.
// FIR2 (the output low-pass filters): 43 tables of 128 coefficients for the
// cut-offs 10 to 52 kHz, each with its largest coefficient at index 64 and
// summing to 16384 within 8. Standard 6's FIR1 table and the FIR2 filter of
// the set-ups of standards 6 and 11 are the system's own; every other table
// is our design (scripts/gen_adec_fir_tables.py, docs/SOUND_FILTERS.md).
#pragma once

#include <cstdint>

inline constexpr uint32_t kAdecFir1Taps = 64;
inline constexpr uint32_t kAdecFir1Half = 32;
inline constexpr uint32_t kAdecFir2Taps = 128;
inline constexpr uint32_t kAdecFir2MinKhz = 10;
inline constexpr uint32_t kAdecFir2MaxKhz = 52;

// The FIR1 tables, named by the standards that use them.
enum AdecFir1Table : uint32_t {
  kAdecFir1F1,   // standard 1
  kAdecFir1F4,   // standard 4; selection 10
  kAdecFir1F5,   // standard 5; selections 15 and 16
  kAdecFir1F6,   // standards 6, 8 and 17; selection 6
  kAdecFir1F7,   // standard 7
  kAdecFir1F9,   // standard 9
  kAdecFir1F10,  // standard 10
  kAdecFir1F11,  // standards 11, 15 and 18
  kAdecFir1F12,  // standard 12
  kAdecFir1F13,  // standard 13
  kAdecFir1F14,  // standard 14
  kAdecFir1F16,  // standard 16
  kAdecFir1F0,   // standards 0, 2, 3, 19, 20 and any other number
  kAdecFir1FS,   // selection 5 and every other non-zero selection
  kAdecFir1Tables
};

// 64 coefficients of a table (null for a value past the list).
const int16_t* Adec_Fir1Coefficients(uint32_t table);
// The table of a standard number, and of a non-zero host selection.
AdecFir1Table Adec_Fir1TableOfStandard(int32_t standard);
AdecFir1Table Adec_Fir1TableOfSelection(uint32_t selection);

// 128 coefficients of the FIR2 filter of a cut-off in kHz (null outside 10..52).
const int16_t* Adec_Fir2Coefficients(uint32_t khz);
// The FIR2 filter that the set-ups of standards 6 and 11 load.
extern const int16_t kAdecFir2Setup[kAdecFir2Taps];
