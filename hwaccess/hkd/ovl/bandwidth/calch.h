// The display scaler's horizontal increments and step-by codes.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/bandwidth/calcbw.h"

// One step-by configuration of a format family: the luma and two chroma
// costs, the filter modes it needs (or accepts any of), the step-by codes.
struct CalcHEntry {
  uint32_t LumaCost, ChromaCost0, ChromaCost1;
  uint32_t LumaMode, ChromaMode, AnyLumaMode, AnyChromaMode;
  uint32_t LumaStepBy, ChromaStepBy;
};
static_assert(sizeof(CalcHEntry) == 9 * 4);

inline constexpr uint32_t CALCH_GROUPS = 6;
inline constexpr uint32_t CALCH_ENTRIES = 13;  // each group ends with a zero entry
extern const CalcHEntry CalcH[CALCH_GROUPS][CALCH_ENTRIES];
extern const CalcHEntry* CalcHLastEntry;  // the entry last examined

// The first entry of the format's group that fits the processing clock,
// the filter modes and the increment limits gives the increments; without
// one the minimum increments of the last entry are taken.
void Calc_H_INC_STEP_BY_INT(uint32_t format, uint32_t dest_width, uint32_t src_width, uint32_t luma_mode,
                            uint32_t chroma_mode, uint32_t predownscale_allowed, uint32_t predownscale_forced,
                            uint32_t* p1_h_inc, uint32_t* p1_step_by, uint32_t* p23_h_inc, uint32_t* p23_step_by,
                            uint32_t* width_code, uint32_t* p1_step_factor, uint32_t* p23_step_factor,
                            uint32_t* p1_predownscale, uint32_t* p23_predownscale, const OvlDisplayMode* mode);
void EndCalc_H_INC_STEP_BY_INT();
