// The TD1636F front-end tuner (I2C address 0xC0 behind the demodulator): its
// PLL control bytes, status record, control operations and tuning script.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tvapp/chiplib/frontend/scd/scd.h"

// The tuner's output IF and its PLL step.
inline constexpr uint32_t kTd1636IfHz = 44000000;
inline constexpr uint32_t kTd1636AnalogOffsetHz = 100000;  // added for the analogue formats
inline constexpr uint32_t kTd1636StepHz = 31250;
// Control byte after the divider, and the band bytes with their limits.
inline constexpr uint8_t kTd1636ControlByte = 0xC2;
inline constexpr uint8_t kTd1636BandLow = 0x11;  // below 164,000,100 Hz
inline constexpr uint8_t kTd1636BandMid = 0x12;
inline constexpr uint8_t kTd1636BandHigh = 0x14;  // above 458,000,099 Hz
inline constexpr uint32_t kTd1636MidBandFromHz = 164000100;
inline constexpr uint32_t kTd1636HighBandAboveHz = 458000099;
// Frequencies the tuner accepts.
inline constexpr uint32_t kTd1636MinHz = 50000000;
inline constexpr uint32_t kTd1636MaxHz = 1000000000;
inline constexpr uint32_t kTd1636Model = 1636;

// Control operations (scdTunerIOCTL commands).
inline constexpr uint32_t kTunerIoctlSetFormat = 4;       // argument: the format word
inline constexpr uint32_t kTunerIoctlStatus = 5;          // data: a Td1636Status
inline constexpr uint32_t kTunerIoctlModel = 6;           // data: receives the model word's address
inline constexpr uint32_t kTunerIoctlTuningScript = 205;  // data: receives the script's address

// The status record: `size` must be 12 when asked for.
struct Td1636Status {
  uint8_t size;
  uint8_t format;      // the current format
  uint8_t programmed;  // 1 once a frequency was set
  uint8_t reserved;
  uint32_t if_hz;  // IF plus offset
  uint32_t offset_hz;
};
static_assert(sizeof(Td1636Status) == 12, "a 12-byte record");
static_assert(offsetof(Td1636Status, if_hz) == 4 && offsetof(Td1636Status, offset_hz) == 8);

// The tuning script the tuner hands the demodulator driver: signed words up
// to the end word -100 (register pairs, section and list markers, parameter
// blocks).
extern const int32_t* const TD1636_AGC_SCRIPT;
extern const uint32_t kTd1636AgcScriptWords;  // the end word included

// The driver's operations, for the tables of the board's TD1636 tuners.
uint32_t td1636_GetVersion(SCD_HANDLE tuner, ScdVersion* version);
uint32_t td1636_CheckFrequency(SCD_HANDLE tuner, uint32_t frequency_hz);
uint32_t td1636_SetFrequency(SCD_HANDLE tuner, SCD_HANDLE receiver, uint32_t frequency_hz, uint32_t format);
uint32_t td1636_Ioctl(SCD_HANDLE tuner, uint32_t command, void* data, void* argument);
