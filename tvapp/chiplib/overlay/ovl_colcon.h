// The colour converter of the graphics planes: a converter matrix of the
// display (three rows of five floats: three coefficients, an offset, a
// background value) turned into the planes' fixed-point register words,
// the converter sets the overlay keeps per chip, and the converter's clamp
// limits.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/hwl_context.h"

// x times 2^fraction_bits rounded half away from zero, as a two's
// complement value of integer_bits + fraction_bits + 1 bits.
uint32_t Ovl_FloatToFixed(float x, uint32_t integer_bits, uint32_t fraction_bits);

// The six register words of a 3 x 5 matrix: coefficients with 2 integer
// and 9 fraction bits, offsets with 10 and 3; R(2r) = k(r,0) | k(r,1) << 16,
// R(2r+1) = k(r,2) | offset(r) << 14. Answers 0.
int Ovl_ColConMatrixToRegs(const float* matrix, uint32_t* words);

// A converter set: {set id, six register words, three background words}.
inline constexpr uint32_t kOvlColConSetWords = 10;
inline constexpr uint32_t kOvlColConSetCount = 7;          // ids 1 to 7
inline constexpr uint32_t kOvlColConSelect = 0x80000000u;  // id bit: select built-in set n

// Graphics overlays (names 1 and 2): an id with bit 31 selects that set as
// the overlay's converter, any other id stores the set under its id; when
// the selected set is then the stored one its six words are written to
// the plane's converter registers. Video overlays only print that the
// entry is obsolete for them. 0; 7 for an id outside 1 to 7; 21 for a name
// outside 1 to 5.
int OvlSetColConCoeff(HwlProcessContext* context, uint32_t name, const uint32_t* set);

// The six packed limit words of a graphics overlay's converter; 0, 28 for
// the video overlays 3 and 4, 21 for any other name.
int OvlSetColConLimits(uint32_t chip, uint32_t name, const uint32_t* limits);

// Word positions in the overlay's shared block (the frame block's overlay
// area): the converter-set table and each overlay record's selected set.
inline constexpr uint32_t kOvlColConTableWord = 2652;
inline constexpr uint32_t kOvlRecordWords = 65;
inline constexpr uint32_t kOvlColConSelectedWord = 15;
