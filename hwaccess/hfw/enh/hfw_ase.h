// The noise-adaptive parameter tables: step tables loaded by the user side
// that turn a per-field measurement into enhancement parameters. ASE maps
// the noise-measurement level (mode 1) or the noise-reduction level (mode 2)
// to HBE's three window thresholds; VSNR maps the noise-measurement level
// (mode 1) or the average picture level (mode 2) to the de-ringing blend
// gain and offset. One cell per direction and plane, engine 0 only.
//
// Results are those of hfw_frame.h. Checks, in this order: engine not 0 2;
// a direction or plane other than 0 or 1 2 (they index the cells); the cell
// not initialised, or the table the operation needs not loaded (or, for
// the ASE value getters, no value applied yet) 3; a null pointer 1; the
// cell in another mode 3; an entry count outside 1 to 200 2. The VSNR table
// setters test the mode right after the engine.
#pragma once

#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

inline constexpr uint32_t HFW_ASE_LUT_BYTES = 1602;   // count, pad, then 200 x {key, pad, three 16-bit}
inline constexpr uint32_t HFW_VSNR_LUT_BYTES = 1604;  // count, 3 pads, then 200 x {32-bit key, gain, offset}
inline constexpr uint32_t HFW_NA_ENTRIES_MAX = 200;

// Modes; the table kinds are mode - 1.
inline constexpr uint32_t HFW_NA_MODE_OFF = 0;
inline constexpr uint32_t HFW_ASE_MODE_NM = 1;
inline constexpr uint32_t HFW_ASE_MODE_NR = 2;
inline constexpr uint32_t HFW_VSNR_MODE_NM = 1;
inline constexpr uint32_t HFW_VSNR_MODE_APL = 2;

struct HFW_ASE_CELL {
  uint32_t initialised;
  uint32_t mode;
  uint8_t table[2][HFW_ASE_LUT_BYTES];  // noise measurement, noise reduction
  uint32_t loaded[2];
  uint32_t applied[2];
  uint8_t last[2];
};

struct HFW_VSNR_CELL {
  uint32_t initialised;
  uint32_t mode;
  uint8_t table[2][HFW_VSNR_LUT_BYTES];  // noise measurement, APL
  uint32_t loaded[2];
};

extern HFW_ASE_CELL g_ASE_CELLS[2][2];    // [direction][plane]
extern HFW_VSNR_CELL g_VSNR_CELLS[2][2];  // [direction][plane]
extern uint32_t g_ASE_PRINTING;

// The entry with the largest key not above the value, the value clamped to
// the table's keys (a table of one entry or more).
uint32_t privASE_FindLUTIndex(const uint8_t* table, uint8_t value);
uint32_t privVSNR_FindLUTIndex(const uint8_t* table, uint32_t value);

int HfwASE_Init(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane);
int HfwASE_SetEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint32_t mode);
int HfwASE_GetEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint32_t* mode);
int HfwASE_SetNMLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                    const uint8_t* table);
int HfwASE_GetNMLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* table);
int HfwASE_SetNRLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                    const uint8_t* table);
int HfwASE_GetNRLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* table);
// Looks the value up, answers the entry's thresholds and passes them to
// HBE's window of the cell's direction and plane.
int HfwASE_SetNM(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t value,
                 uint16_t thresholds[3]);
int HfwASE_SetNR(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t value,
                 uint16_t thresholds[3]);
// The last value applied in the mode.
int HfwASE_GetNM(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* value);
int HfwASE_GetNR(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* value);
int HfwASE_DbgSetPrintEnable(uint32_t flag);
char* ASE_Print_Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

int HfwVSNR_Init(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane);
int HfwVSNR_SetEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint32_t mode);
int HfwVSNR_GetEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint32_t* mode);
int HfwVSNR_SetNMLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                     const uint8_t* table);
int HfwVSNR_SetAPLLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                      const uint8_t* table);
// Kind 0 the noise-measurement table, 1 the APL table.
int privVSNR_SetLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                    const uint8_t* table, uint32_t kind);
int HfwVSNR_GetNMLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* table);
int HfwVSNR_GetAPLLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* table);
// The table of the current mode.
int HfwVSNR_GetLUT(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint8_t* table);
// Looks the value up, answers the entry's blend gain and offset and passes
// them to the de-ringing blend of the cell's plane and direction.
int HfwVSNR_SetNM(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint32_t value,
                  int16_t* gain, uint16_t* offset);
int HfwVSNR_SetAPL(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint32_t value,
                   int16_t* gain, uint16_t* offset);
