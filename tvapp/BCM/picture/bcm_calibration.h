// ADC calibration and white balance: the two areas of the factory record
// (NVM id 16) that hold the analogue decoder's calibrated gains and offsets
// per calibration class and the white balance per colour-temperature
// preset, their conversion into the picture tuning data, and the automatic
// calibration on a colour-bar signal.
//
// Value arrays are six 32-bit integers in the order gain 0, gain 1, gain 2,
// offset 0, offset 1, offset 2.
#pragma once

#include <cstddef>
#include <cstdint>

// A calibration slot of the factory record (bytes 64, 92, 120).
struct AdcCalibrationSlot {
  int32_t gain0, gain2, gain1;
  int32_t offset0, offset2, offset1;
  uint32_t valid;  // non-zero once calibrated
};
static_assert(sizeof(AdcCalibrationSlot) == 28);
static_assert(offsetof(AdcCalibrationSlot, offset0) == 12 && offsetof(AdcCalibrationSlot, valid) == 24);

// A white-balance entry (byte 148 + 168 x table + 28 x preset): values 0-2
// the gains, 3-5 the offsets, 128 neutral.
struct WhiteBalanceEntry {
  float value2, value0, value1, value5, value3, value4;
  uint32_t valid;
};
static_assert(sizeof(WhiteBalanceEntry) == 28);
static_assert(offsetof(WhiteBalanceEntry, value5) == 12 && offsetof(WhiteBalanceEntry, valid) == 24);

inline constexpr uint32_t kBcmAdcSlotOffset = 64;
inline constexpr uint32_t kBcmWhiteBalanceOffset = 148;
inline constexpr uint32_t kBcmAdcCurrentSource = 4;  // the slot of the main path's source

// The calibration class of an input class: 0 standard-definition inputs,
// 1 high definition, 2 computer; -1 none.
int32_t bcm_cal_ClassOf(int32_t input_class);

// Index 0-2: stores the values into the slot and saves the record (the
// save's result). Index 4: the current source's slot, only when it is
// valid (3 otherwise, nothing stored; 2 without a class), then the
// source's front-end tuning is applied again. 2 for any other index or no
// array.
int32_t bcm_factory_set_adc(uint32_t index, const int32_t* values);
// Index 0-2 copies the slot; 4 the current class's slot when valid, the
// tuning data's values when not, six 0xFFFF without a class. 0, or 2.
int32_t bcm_factory_get_adc(uint32_t index, int32_t* values);
int32_t bcm_factory_set_adc_valid(uint32_t index, uint32_t valid);
// Copies a valid slot of the input class's calibration class into the
// tuning data's front-end record.
void bcm_factory_apply_adc(int32_t input_class);

// Preset 0-5: stores the values as floats, marks the entry valid and saves
// the record (the save's result); 2 otherwise.
int32_t bcm_factory_set_white_balance(uint32_t table, uint32_t preset, const int32_t* values);
// The entry's values (truncated), or those converted from the tuning data
// when the entry is not valid. 0, or 2.
int32_t bcm_factory_get_white_balance(uint32_t table, uint32_t preset, int32_t* values);
// A valid entry's values converted into the tuning data's colour-
// temperature record.
void bcm_factory_apply_white_balance(uint32_t table, uint32_t preset);

// The automatic calibration of the main path's component or VGA source: 0
// when both phases converged and the slot was stored, 3 otherwise.
int32_t bcm_cal_AutoCalibrate();
// One search step: +1 and value += step below the target, -1 and value -=
// step above, 0 when equal; afterwards a step of 2 or more is halved.
int32_t bcm_cal_Step(int32_t measured, int32_t target, int32_t* step, int32_t* value);
