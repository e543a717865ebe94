// The high-pass based enhancer (HBE) of the overlay's video path, per
// direction (0 horizontal, 1 vertical) and plane (0 P1, 1 P23): a gain over
// a trapezoid window of the high-pass amplitude, 17 phase-boost values, an
// ESP gain select, limits, clamps and mode bits. The application's enables
// are kept apart from the output fields so that a debug view can show one
// direction and plane and the normal view (map 1) can be restored exactly.
//
// Results are those of hfw_frame.h. Checks, in this order: engine not 0 2;
// a direction other than 0 or 1 2; EE or the direction not initialised 3;
// a null pointer 1; a plane other than 0 or 1 2. Directions and planes come
// from message fields: each is refused before anything is stored or read.
#pragma once

#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

inline constexpr uint32_t HFW_HBE_PHASE_BOOSTS = 17;
inline constexpr uint32_t HFW_HBE_H_CONTROL = 0x678C;
inline constexpr uint32_t HFW_HBE_V_CONTROL = 0x6200;
inline constexpr uint32_t HFW_HBE_V_ALT_PHASE_GAIN = 0x627C;
inline constexpr uint32_t HFW_HBE_V_CLAMP = 0x6280;

// The HEE state the horizontal debug views save and restore.
struct HFW_HBE_HEE_SAVE {
  uint32_t enables[2];
  int16_t harmonics[2][4];  // h0 to h3 per plane
  uint16_t h4[2];
  uint32_t saved;
};

extern uint32_t g_HBE_INIT[8];
extern uint32_t g_HBE_ENABLES[2][2];
extern uint8_t g_HBE_ESP_SELECT[2][2];
extern uint16_t g_HBE_WINDOW[2][2][4];
extern uint16_t g_HBE_GAINS[2][2];
extern int32_t g_HBE_SLOPES[2][2][2];
extern uint32_t g_HBE_DEBUG_MAP;
extern HFW_HBE_HEE_SAVE g_HBE_HEE_SAVE;
extern uint32_t g_HBE_PRINTING;

// One direction's defaults; steps that need EE or the other direction do
// nothing until those are initialised. The last argument is not used.
int HfwHBE_Init(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t unused);
// Stores {P1, P23}, applies the current debug map (its result ignored) and
// sets the direction's blend slots; answers 0 after the checks.
int HfwHBE_SetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, const uint32_t enables[2]);
// The direction's two output fields (0 to 3).
int HfwHBE_GetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t enables[2]);
int HfwHBE_SetGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint16_t gain);
int HfwHBE_GetGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane, uint16_t* gain);
int HfwHBE_TuningSetPhaseBoost(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                               const uint8_t values[HFW_HBE_PHASE_BOOSTS]);
int HfwHBE_TuningGetPhaseBoost(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                               uint8_t values[HFW_HBE_PHASE_BOOSTS]);
// {t0, t1, t2}, with t3 := 511.
int HfwHBE_TuningSetHpassAmpWinThresh(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                      const uint16_t thresholds[3]);
int HfwHBE_TuningSetHpassAmpWinThreshEx(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction,
                                        uint32_t plane, const uint16_t thresholds[4]);
int HfwHBE_TuningGetHpassAmpWinThresh(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                      uint16_t thresholds[4]);
// {rise, fall}.
int HfwHBE_TuningSetHpassAmpGainWinSlopes(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction,
                                          uint32_t plane, const int32_t slopes[2]);
int HfwHBE_TuningGetHpassAmpGainWinSlopes(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction,
                                          uint32_t plane, int32_t slopes[2]);
int HfwHBE_TuningSetHpassAmpGainWinEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                      uint32_t value);
int HfwHBE_TuningGetHpassAmpGainWinEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                      uint32_t* value);
int HfwHBE_TuningSetAddWideBeforeBlendEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction,
                                         uint32_t plane, uint32_t value);
int HfwHBE_TuningGetAddWideBeforeBlendEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction,
                                         uint32_t plane, uint32_t* value);
int HfwHBE_TuningSetESPGainSelect(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                  uint8_t select);
int HfwHBE_TuningGetESPGainSelect(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                                  uint8_t* select);
int HfwHBE_TuningSetAlpha(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint8_t alpha);
int HfwHBE_TuningGetAlpha(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint8_t* alpha);
// The vertical direction only (another direction: 2).
int HfwHBE_TuningSetClamp(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                          uint8_t value);
int HfwHBE_TuningGetClamp(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                          uint8_t* value);
int HfwHBE_TuningSetVerticalAltPhaseGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t value);
int HfwHBE_TuningGetVerticalAltPhaseGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t* value);
int HfwHBE_TuningSetVerticalHpassPickNearestEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HfwHBE_TuningGetVerticalHpassPickNearestEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value);
int HfwHBE_TuningSetVerticalHpassScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HfwHBE_TuningGetVerticalHpassScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value);
int HfwHBE_TuningSetHorizontalHpassPickNearestEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                                 uint32_t value);
int HfwHBE_TuningGetHorizontalHpassPickNearestEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                                 uint32_t* value);
int HfwHBE_TuningSetHorizontalHpassScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                            uint32_t value);
int HfwHBE_TuningGetHorizontalHpassScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                            uint32_t* value);
int HfwHBE_TuningSetHorizontalEnhanceLimit(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t limit);
int HfwHBE_TuningGetHorizontalEnhanceLimit(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane,
                                           uint8_t* limit);
// Map 1 the normal view; 2 to 9 show one direction and plane (2 and 6 H P1,
// 3 and 7 V P1, 4 and 8 H P23, 5 and 9 V P23); any other map answers 2.
int HfwHBE_DbgSetDebugMap(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t map);
int HfwHBE_DbgSetShowHespP1viaP23(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HfwHBE_DbgSetPrintEnable(uint32_t flag);
char* HBE_Print_Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Numbered debug entry points (2106 does not exist); 1101 takes the map by
// pointer (null: 1).
int HFW_HBE_DEBUG_1101(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, const uint32_t* map);
int HFW_HBE_DEBUG_1102(uint32_t flag);
int HFW_HBE_DEBUG_1103(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HFW_HBE_DEBUG_2101(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       const uint8_t values[HFW_HBE_PHASE_BOOSTS]);
int HFW_HBE_DEBUG_2102(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint8_t values[HFW_HBE_PHASE_BOOSTS]);
int HFW_HBE_DEBUG_2103(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       const uint16_t thresholds[3]);
int HFW_HBE_DEBUG_2104(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint16_t thresholds[4]);
int HFW_HBE_DEBUG_2105(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       const uint16_t thresholds[4]);
int HFW_HBE_DEBUG_2107(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t value);
int HFW_HBE_DEBUG_2108(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint8_t* value);
int HFW_HBE_DEBUG_2109(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t value);
int HFW_HBE_DEBUG_2110(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t* value);
int HFW_HBE_DEBUG_2111(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t value);
int HFW_HBE_DEBUG_2112(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t* value);
int HFW_HBE_DEBUG_2113(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HFW_HBE_DEBUG_2114(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value);
int HFW_HBE_DEBUG_2115(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t value);
int HFW_HBE_DEBUG_2116(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t* value);
int HFW_HBE_DEBUG_2117(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t select);
int HFW_HBE_DEBUG_2118(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint8_t* select);
int HFW_HBE_DEBUG_2119(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t value);
int HFW_HBE_DEBUG_2120(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       uint32_t* value);
int HFW_HBE_DEBUG_2121(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       int32_t slopes[2]);
int HFW_HBE_DEBUG_2122(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HFW_HBE_DEBUG_2123(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value);
int HFW_HBE_DEBUG_2124(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t value);
int HFW_HBE_DEBUG_2125(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t* value);
int HFW_HBE_DEBUG_2126(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t alpha);
int HFW_HBE_DEBUG_2127(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint8_t* alpha);
int HFW_HBE_DEBUG_2128(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t direction, uint32_t plane,
                       const int32_t slopes[2]);
int HFW_HBE_DEBUG_2129(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t limit);
int HFW_HBE_DEBUG_2130(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t* limit);
