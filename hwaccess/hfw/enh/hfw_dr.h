// The enhancement libraries' shared blend stage (EE) and the de-ringing
// filter (DR) of the overlay's video path.
//
// EE keeps, per video engine, which library has enabled which plane and
// direction, and derives from it the two blend enables of register 0x6204
// (bit 0 horizontal, bit 8 vertical); every refresh also clears the HBE
// alphas (bits 1-7 and 9-15). DR programs the de-ringing filter per index
// 2 x plane + direction (0 P1 horizontal, 1 P1 vertical, 2 P23 horizontal,
// 3 P23 vertical; a plane or direction outside 0 and 1 selects index 0).
//
// Results are those of hfw_frame.h. DR checks, in this order: EE not
// initialised 3, engine not 0 2, DR not initialised 3, a null pointer 1.
#pragma once

#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

// ---- Blend stage -------------------------------------------------------------------------------------

inline constexpr uint32_t HFW_EE_ENGINES = 4;
inline constexpr uint32_t HFW_EE_SLOTS = 10;
inline constexpr uint32_t HFW_EE_BLEND_REG = 0x6204;

// Library codes of privEESetBlendEnable.
inline constexpr uint32_t HFW_EE_LIB_HBE = 0;
inline constexpr uint32_t HFW_EE_LIB_HEE = 1;
inline constexpr uint32_t HFW_EE_LIB_DR = 2;

// One engine's record: a reserved word (always 0), then slots 1 to 10;
// only bit 0 of a slot counts. Slots 1-4 HBE (P1 H, P23 H, P1 V, P23 V),
// 5-6 HEE (P1, P23), 7-10 DR (P1 H, P23 H, P1 V, P23 V).
struct HFW_EE_BLEND {
  uint32_t reserved;
  uint32_t slot[HFW_EE_SLOTS];  // slot[0] is slot 1
};
static_assert(sizeof(HFW_EE_BLEND) == 44);

extern uint32_t g_EE_Init;
extern HFW_EE_BLEND g_EE_BLENDS[HFW_EE_ENGINES];

// Clears the engine's slots, refreshes the blend bits and marks EE
// initialised. Engines come from a 3-bit message field while there are
// four records: an engine above 3 answers 2 and changes nothing.
int HfwEE_Init(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine);
// Stores `value` in the library's slot for the plane and direction, then
// refreshes; an unknown library only refreshes. Answers 0.
int privEESetBlendEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t library, uint32_t direction,
                         uint32_t plane, uint32_t value);
// The refresh: one logged write of 0x6204 (bits 16-31 kept).
int privEESetBlends(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine);
// The engine record's reserved word.
uint32_t privfw_GetDRInit(HFW_VE_NAME engine);

// ---- De-ringing --------------------------------------------------------------------------------------

inline constexpr uint32_t HFW_DR_INDICES = 4;

extern uint32_t g_DR_INIT;
extern int16_t g_DR_GAINS[HFW_DR_INDICES];
extern uint32_t g_DR_PRINTING;

// Gain table rows {BS value 1, BS value 2, BS value 3, gain, offset}; the
// four tables hold the same rows.
extern const int16_t g_VE_DR_LUT_P1H[4][5];
extern const int16_t g_VE_DR_LUT_P1V[4][5];
extern const int16_t g_VE_DR_LUT_P23H[4][5];
extern const int16_t g_VE_DR_LUT_P23V[4][5];

// Horizontal accumulators (read only, 30 bits).
inline constexpr uint32_t HFW_DR_ACCUMULATOR_1 = 0x6780;
inline constexpr uint32_t HFW_DR_ACCUMULATOR_2 = 0x6784;
inline constexpr uint32_t HFW_DR_ACCUMULATOR_3 = 0x6788;

// The defaults: all four passes off, debug view 1, kernels of width 6,
// stored gains 0, BS values 4, 4, 3, blend gain 32 and offset 0, gain -800
// and offset 400, clamps 511 and 0. The third argument is not used.
int HfwDR_Init(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t unused);
int HfwDR_SetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, const uint32_t enables[4]);
int HfwDR_GetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t enables[4]);
// Stores the gain and writes its table row (BS values, gain, offset). The
// table has rows for gains of 0 and above only: a negative gain answers 2.
int HfwDR_SetGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction, int16_t gain);
int HfwDR_GetGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction, int16_t* gain);
int HfwDR_TuningSetBSValues(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                            const uint16_t values[3]);
int HfwDR_TuningGetBSValues(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                            uint16_t values[3]);
int HfwDR_TuningSetGainAndOffset(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                 int16_t gain, uint16_t offset);
int HfwDR_TuningGetGainAndOffset(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                 int16_t* gain, uint16_t* offset);
int HfwDR_TuningSetBlendGainAndOffset(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                      int16_t gain, uint16_t offset);
int HfwDR_TuningGetBlendGainAndOffset(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                      int16_t* gain, uint16_t* offset);
int HfwDR_TuningSetHighAndLowClamps(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                    uint16_t high, uint16_t low);
int HfwDR_TuningGetHighAndLowClamps(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                                    uint16_t* high, uint16_t* low);
// Sets (never clears) the vertical taps: mask bit 0 sub-filter 1, bit 1
// sub-filter 2, bit 2 sub-filter 3. Plane 0 is P1, any other P23.
int HfwDR_TuningSetVFilterKernelWidth(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t mask);
// Rewrites the horizontal tap windows of the registers the mask selects:
// 3 taps below width 8, 5 for 8 and 9, 7 for 10 and 11, 9 from 12. A plane
// other than 0 or 1 writes nothing.
int HfwDR_TuningSetHFilterKernelWidth(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t mask,
                                      uint32_t width);
int HfwDR_TuningSetHorzEightTapEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t enable);
int HfwDR_TuningGetHorzEightTapEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t* enable);
int HfwDR_TuningGetHorzAccumulators(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* acc1, uint32_t* acc2,
                                    uint32_t* acc3);
// Map 1 the normal view, 2 and 4 debug view bit 24, 3 and 5 bit 25; any
// other map answers 2 with both bits cleared.
int HfwDR_DbgSetDebugMap(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t map);
int HfwDR_DbgSetShowRGB(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HfwDR_DbgSetPrintEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t flag);
char* DR_Print_Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Numbered debug entry points: each forwards to one operation (values
// narrowed to the operation's width) and answers its result. 1101 takes
// the map by pointer (null: 1).
int HFW_DERING_DEBUG_1101(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, const uint32_t* map);
int HFW_DERING_DEBUG_1102(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t flag);
int HFW_DERING_DEBUG_1103(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HFW_DERING_DEBUG_2101(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          const uint16_t values[3]);
int HFW_DERING_DEBUG_2102(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          uint16_t values[3]);
int HFW_DERING_DEBUG_2103(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          uint32_t gain, uint32_t offset);
int HFW_DERING_DEBUG_2104(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          int16_t* gain, uint16_t* offset);
int HFW_DERING_DEBUG_2105(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t mask);
int HFW_DERING_DEBUG_2106(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t mask, uint32_t width);
int HFW_DERING_DEBUG_2107(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          uint32_t gain, uint32_t offset);
int HFW_DERING_DEBUG_2108(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          int16_t* gain, uint16_t* offset);
int HFW_DERING_DEBUG_2109(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          uint32_t high, uint32_t low);
int HFW_DERING_DEBUG_2110(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t direction,
                          uint16_t* high, uint16_t* low);
int HFW_DERING_DEBUG_2111(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t enable);
int HFW_DERING_DEBUG_2112(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t* enable);
int HFW_DERING_DEBUG_2113(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* acc1, uint32_t* acc2, uint32_t* acc3);
