// The FIR coefficient tables: the system's own standard-6 tables and the
// designed ones (adec_fir_tables.inc, generated).
#include "tvapp/chiplib/audio/adec/adec_fir.h"

namespace {

#include "tvapp/chiplib/audio/adec/adec_fir_tables.inc"

// FIR1 table of standard 6 (also the standard decision's).
// clang-format off
constexpr int16_t kFir1Std6[kAdecFir1Taps] = {
    0,    1,    3,    6,    10,   14,   18,   20,   20,   15,   5,    -11,  -34,  -62,  -94,  -125,
    -151, -166, -163, -137, -81,  7,    128,  281,  460,  656,  860,  1058, 1237, 1384, 1489, 1544,
    -2,   -3,   -5,   -7,   -7,   -6,   -1,   8,    20,   34,   48,   58,   60,   49,   23,   -19,
    -76,  -141, -203, -251, -268, -240, -156, -8,   202,  466,  767,  1081, 1382, 1638, 1826, 1925,
};
// clang-format on

// The designed tables in the generator's order.
enum Designed : uint32_t { kF1, kF4, kF5, kF7, kF9, kF10, kF11, kF12, kF13, kF14, kF16, kF0, kFS, kDesigned };
// kDesigned comes last in the enum, so it equals the number of names before it, 13. A table added
// to or dropped from the generated file without its name here stops the build; a changed order
// does not, as sizes alone are compared.
static_assert(sizeof(kAdecFir1Designed) / sizeof(kAdecFir1Designed[0]) == kDesigned);
// One row for each whole kHz, ends included: 52 - 10 + 1 = 43.
static_assert(sizeof(kAdecFir2Designed) / sizeof(kAdecFir2Designed[0]) == kAdecFir2MaxKhz - kAdecFir2MinKhz + 1);

// Indexed by AdecFir1Table, so the entries must keep that enum's order. The two enums drift apart
// after standard 6, whose table is not a designed one: F7 is row 3 of the designed tables but
// entry 4 here.
constexpr const int16_t* kFir1[kAdecFir1Tables] = {
    kAdecFir1Designed[kF1],  kAdecFir1Designed[kF4],  kAdecFir1Designed[kF5],  kFir1Std6,
    kAdecFir1Designed[kF7],  kAdecFir1Designed[kF9],  kAdecFir1Designed[kF10], kAdecFir1Designed[kF11],
    kAdecFir1Designed[kF12], kAdecFir1Designed[kF13], kAdecFir1Designed[kF14], kAdecFir1Designed[kF16],
    kAdecFir1Designed[kF0],  kAdecFir1Designed[kFS],
};

}  // namespace

// clang-format off
const int16_t kAdecFir2Setup[kAdecFir2Taps] = {
    16,    26,   -32,   -14,   46,    -7,    -50,   34,   39,   -60,   -14,   76,   -23,  -74,  64,   51,
    -99,   -7,   115,   -51,   -102,  110,   58,    -153, 13,   163,   -98,   -131, 177,  56,   -225, 53,
    223,   -173, -159,  274,   37,    -325,  125,   299,  -293, -185,  424,   -10,  -475, 257,  407,  -506,
    -205,  694,  -125,  -750,  546,   612,   -996,  -219, 1387, -489,  -1606, 1646, 1463, -3825, -225, 14311,
    19248, 6717, -3944, -1255, 2544,  -223,  -1628, 838,  867,  -1023, -245,  938,  -213, -690, 489,  369,
    -587,  -55,  536,   -196,  -382,  347,   180,   -391, 19,   340,   -173,  -225, 258,  84,   -270, 49,
    220,   -146, -131,  191,   30,    -186,  58,    140,  -117, -72,   138,   1,    -124, 55,   85,   -88,
    -35,   94,   -12,   -78,   46,    48,    -62,   -14,  60,   -15,   -45,   33,   24,   -39,  -3,   34,
};
// clang-format on

const int16_t* Adec_Fir1Coefficients(uint32_t table) { return table < kAdecFir1Tables ? kFir1[table] : nullptr; }

// Numbers without a case of their own, negative ones included, get F0, so the result is a valid
// index for Adec_Fir1Coefficients.
AdecFir1Table Adec_Fir1TableOfStandard(int32_t standard) {
  switch (standard) {
    case 1: return kAdecFir1F1;
    case 4: return kAdecFir1F4;
    case 5: return kAdecFir1F5;
    case 6:
    case 8:
    case 17: return kAdecFir1F6;
    case 7: return kAdecFir1F7;
    case 9: return kAdecFir1F9;
    case 10: return kAdecFir1F10;
    case 11:
    case 15:
    case 18: return kAdecFir1F11;
    case 12: return kAdecFir1F12;
    case 13: return kAdecFir1F13;
    case 14: return kAdecFir1F14;
    case 16: return kAdecFir1F16;
    default: return kAdecFir1F0;
  }
}

// Selections are not standard numbers: 10 gives F4 here but F10 as a standard, and 15 gives F5
// here but F11 there.
AdecFir1Table Adec_Fir1TableOfSelection(uint32_t selection) {
  switch (selection) {
    case 6: return kAdecFir1F6;
    case 10: return kAdecFir1F4;
    case 15:
    case 16: return kAdecFir1F5;
    default: return kAdecFir1FS;
  }
}

// Both limits are tested before the subtraction, since an unsigned khz below 10 would wrap to a
// huge row number. A cut-off of 30 kHz reads row 20.
const int16_t* Adec_Fir2Coefficients(uint32_t khz) {
  return khz >= kAdecFir2MinKhz && khz <= kAdecFir2MaxKhz ? kAdecFir2Designed[khz - kAdecFir2MinKhz] : nullptr;
}
