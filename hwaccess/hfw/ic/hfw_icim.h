// The image-correction units' colour-converter register tables: per unit
// (IC 0 and IC 1) a table of complete twelve-word register sets by row
// (source format; 8 the muted picture) and column (conversion), stored and
// read by the kernel image-correction services, written to the converter,
// read back from it, and written chroma-scaled (dynamic chroma).
//
// Results: 0 done, 4 a null device or entry, 5 an IC above 1 or a row or
// column outside the table.
#pragma once

#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

inline constexpr int HFW_ICIM_OK = 0;
inline constexpr int HFW_ICIM_NULL = 4;
inline constexpr int HFW_ICIM_RANGE = 5;

inline constexpr uint32_t HFW_ICIM_ROWS = 9;
inline constexpr uint32_t HFW_ICIM_COLUMNS = 24;
inline constexpr uint32_t HFW_ICIM_WORDS = 12;
inline constexpr uint32_t HFW_ICIM_IC1_OFFSET = 0x50;  // IC 1's registers lie this much above IC 0's

// One register set, words w0 to w11.
struct HFW_ICIM_ENTRY {
  uint32_t w[HFW_ICIM_WORDS];
};
static_assert(sizeof(HFW_ICIM_ENTRY) == 48);

// IC 0's register of each word.
inline constexpr uint32_t HFW_ICIM_REG[HFW_ICIM_WORDS] = {0x680C, 0x6810, 0x6814, 0x6818, 0x681C, 0x6820,
                                                          0x6800, 0x6804, 0x6808, 0x682C, 0x6828, 0x6824};

extern HFW_ICIM_ENTRY gV0CurrentRegValsTable[HFW_ICIM_ROWS][HFW_ICIM_COLUMNS];
extern HFW_ICIM_ENTRY gV1CurrentRegValsTable[HFW_ICIM_ROWS][HFW_ICIM_COLUMNS];

// Changes nothing (the tables keep their entries).
int HfwIcim_ResetRegTables(tag_HKD_DEVICE_INFO* dev, uint32_t ic);
int HfwIcim_SetRegTable(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t row, uint32_t column,
                        const HFW_ICIM_ENTRY* entry);
int HfwIcim_GetRegTable(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t row, uint32_t column, HFW_ICIM_ENTRY* entry);
// Writes the given entry, or with a null entry the stored one, in the order
// w0-w8, w10, w9, w11.
int HfwIcim_ApplyRegTable(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t row, uint32_t column,
                          const HFW_ICIM_ENTRY* entry);
// Reads the twelve registers of the IC.
int HfwIcim_QueryRegTable(tag_HKD_DEVICE_INFO* dev, uint32_t ic, HFW_ICIM_ENTRY* entry);
// Writes w0-w5 with their coefficient fields scaled by scale/2048 (w0 and w1
// only for the columns that scale them); scale 0 writes nothing.
int HfwIcim_ApplyDynamicChroma(tag_HKD_DEVICE_INFO* dev, uint32_t ic, uint32_t row, uint32_t column, uint32_t scale,
                               const HFW_ICIM_ENTRY* entry);
