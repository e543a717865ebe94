// Harmonic edge enhancement (HEE): the horizontal edge enhancer of the
// overlay's video path for P1 and P23, with its sine and cosine filters, the
// high-frequency (HF) amplitude filter and its linear transfer (slope and
// offset, bounded by the low clip and the gain) and five harmonic
// coefficients. Two shapes are converted into register values: the edge
// shape {e0..e3} into the harmonics, and the HF transfer shape {low clip,
// gain, upper input, lower input} into gain, low clip, slope and offset.
//
// Results are those of hfw_frame.h. Checks, in this order: engine not 0 2;
// a null pointer 1; a plane other than 0 or 1 2, before anything is stored
// or read. Only the plane enable needs EE initialised (3, checked first).
#pragma once

#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

inline constexpr uint32_t HFW_HEE_GAIN_CLIP_REG = 0x6278;
inline constexpr uint32_t HFW_HEE_CONTROL = 0x6200;

// Per plane: HF amplitude filter a0-a2, sine s0-s7, cosine c0-c7.
struct HFW_HEE_FILTER {
  int16_t hf_ampl[3];
  int16_t sin[8];
  int16_t cos[8];
};
static_assert(sizeof(HFW_HEE_FILTER) == 38);

extern uint32_t g_HEE_ENABLES[2];
extern uint8_t g_HEE_GAINS[2];
extern uint8_t g_HEE_LOW_CLIPS[2];
extern HFW_HEE_FILTER g_HEE_FILTERS[2];
extern uint32_t g_HEE_DEBUG_MAP;
extern uint8_t g_HEE_SAVED_ESP[4];  // H P1, H P23, V P1, V P23
extern uint32_t g_HEE_PRINTING;

extern const int16_t g_HEEA21_P1_HAmpl[3];
extern const int16_t g_HEEA21_P23_HAmpl[3];
extern const int16_t g_HEEA21_P1_HSin[8];
extern const int16_t g_HEEA21_P23_HSin[8];
extern const int16_t g_HEEA21_P1_HCos[8];
extern const int16_t g_HEEA21_P23_HCos[8];

int HfwHEE_Init(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine);
// Stores the enable, writes the plane's gain and low clip (the stored
// values when enabled, else 0) and sets the plane's blend slot.
int HfwHEE_SetEnableByPlane(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t enable);
int HfwHEE_SetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, const uint32_t enables[2]);
int HfwHEE_GetEnableByPlane(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t* enable);
int HfwHEE_GetEnables(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t enables[2]);
int HfwHEE_SetGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t gain);
int HfwHEE_GetGain(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint8_t* gain);
int HfwHEE_TuningSetLowClip(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint16_t clip);
int HfwHEE_TuningGetLowClip(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint16_t* clip);
int HfwHEE_TuningSetHarmonics(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t h0, int16_t h1,
                              int16_t h2, int16_t h3, uint16_t h4);
int HfwHEE_TuningGetHarmonics(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t* h0, int16_t* h1,
                              int16_t* h2, int16_t* h3, uint16_t* h4);
int HfwHEE_TuningSetHFAMPLFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[3]);
int HfwHEE_TuningGetHFAMPLFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[3]);
int HfwHEE_TuningSetSinFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[8]);
int HfwHEE_TuningGetSinFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[8]);
int HfwHEE_TuningSetCosFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[8]);
int HfwHEE_TuningGetCosFilter(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[8]);
// The plane's HF amplitude slope (14-bit signed) and offset (8 bits), the
// overlay engine's EE hard edge.
int HfwHEE_SetHFAmplValues(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t slope,
                           uint16_t offset);
int HfwHEE_GetHFAmplValues(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t* slope,
                           uint16_t* offset);
// {low clip, gain, upper input X1, lower input X0} (the inputs signed): the
// line through (X0, low clip) and (X1, gain). Equal inputs have no slope
// and answer 2 with nothing written.
int HfwHEE_TuningSetHFXferShape(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const uint16_t shape[4]);
int HfwHEE_TuningSetEdgeShape(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t shape[4]);
int HfwHEE_TuningGetEdgeShape(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t shape[4]);
int HfwHEE_TuningSetHFAmplTapsEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint16_t value);
int HfwHEE_TuningGetHFAmplTapsEnable(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint16_t* value);
int HfwHEE_TuningSetSinHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HfwHEE_TuningGetSinHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value);
int HfwHEE_TuningSetCosHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HfwHEE_TuningGetCosHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value);
int HfwHEE_TuningSetGHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HfwHEE_TuningGetGHScaledEn(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value);
// The debug view bit (0x6204 bit 20): cleared, and set again for map 1;
// maps other than 0 and 1 answer 2. No engine check.
int _SetHEEDebugMap(tag_HKD_DEVICE_INFO* dev, uint32_t map);
// The view, with HBE's ESP gain selects saved and zeroed while it is on
// (map 1) and restored by map 0.
int HfwHEE_SetDebugMap(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t map);
int HfwHEE_GetDebugMap(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* map);
int HfwHEE_DbgSetPrintEnable(uint32_t flag);
char* HEE_Print_Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Numbered debug entry points (1101, 1103, 2105 and 2106 do not exist).
int HFW_HEE_DEBUG_1102(uint32_t flag);
int HFW_HEE_DEBUG_2101(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t clip);
int HFW_HEE_DEBUG_2102(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint16_t* clip);
int HFW_HEE_DEBUG_2103(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, uint32_t h0, uint32_t h1,
                       uint32_t h2, uint32_t h3, uint32_t h4);
int HFW_HEE_DEBUG_2104(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t* h0, int16_t* h1,
                       int16_t* h2, int16_t* h3, uint16_t* h4);
int HFW_HEE_DEBUG_2107(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HFW_HEE_DEBUG_2108(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint16_t* value);
int HFW_HEE_DEBUG_2109(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[8]);
int HFW_HEE_DEBUG_2110(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[8]);
int HFW_HEE_DEBUG_2111(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t values[3]);
int HFW_HEE_DEBUG_2112(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const uint16_t shape[4]);
int HFW_HEE_DEBUG_2113(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[8]);
int HFW_HEE_DEBUG_2114(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[8]);
int HFW_HEE_DEBUG_2115(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t values[3]);
int HFW_HEE_DEBUG_2116(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HFW_HEE_DEBUG_2117(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value);
int HFW_HEE_DEBUG_2118(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HFW_HEE_DEBUG_2119(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value);
int HFW_HEE_DEBUG_2120(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t value);
int HFW_HEE_DEBUG_2121(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t* value);
int HFW_HEE_DEBUG_2122(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, const int16_t shape[4]);
int HFW_HEE_DEBUG_2123(tag_HKD_DEVICE_INFO* dev, HFW_VE_NAME engine, uint32_t plane, int16_t shape[4]);
