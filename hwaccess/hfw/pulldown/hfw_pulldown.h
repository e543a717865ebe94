// The pulldown analyser: decides field by field whether an interlaced
// source carries film in a 3:2 or 2:2 cadence or an animation cadence, and
// which neighbouring field the deinterlacer pairs with the current one. It
// works on the field-difference counters of the overlay's pulldown block
// (nine sets of four bins, read once per field) and serves video engine 1
// only. The overlay engine owns one state and one parameter record per
// deinterlacing overlay.
//
// Results: 0 done, 1 a null pointer, 2 an engine other than 1.
#pragma once

#include <cstdint>

#include "hwaccess/hfw/hfw_frame.h"

inline constexpr int HFW_PD_OK = 0;
inline constexpr int HFW_PD_NULL = 1;
inline constexpr int HFW_PD_BAD_ENGINE = 2;

inline constexpr uint32_t HFW_PD_PARAM_WORDS = 70;
inline constexpr uint32_t HFW_PD_SENSITIVITY = 33;    // parameter word: sensitivity, 512 nominal
inline constexpr uint32_t HFW_PD_RESET_REQUEST = 69;  // parameter word: non-zero cancels 2:2 detection

// The tuning record: signed words by number.
struct M450CDParamsStruct {
  int32_t word[HFW_PD_PARAM_WORDS];
};
static_assert(sizeof(M450CDParamsStruct) == 70 * 4);

// Counter sets in the state record's order.
enum : uint32_t { PD_SET_A, PD_SET_B, PD_SET_C, PD_SET_D, PD_SET_E, PD_SET_F, PD_SET_G, PD_SET_H, PD_SET_I, PD_SETS };

// The analyser's state. Histories hold this field's value at index 0 and
// earlier fields' after it (index k: k fields earlier).
struct M450CDStruct {
  int32_t output_mode;  // the pairing for the deinterlacer: 0 none, 1, 2, 3 both
  int32_t mode;         // the analysis before the still detector
  int32_t mode_is_32;
  int32_t mode_is_22;
  int32_t mode_is_animation;
  int32_t counters[PD_SETS][4];
  int32_t global_sum;  // bits 0-24 of 0x646C
  int32_t lk_match;
  int32_t lk_mismatch;
  int32_t prev_lk_mismatch;
  int32_t repeat_run;        // current run of repeat fields
  int32_t other_run;         // current run of other fields
  int32_t last_repeat_run;   // the last completed repeat run
  int32_t other_before_run;  // the other run that preceded the current repeat run
  int32_t low_motion;
  int32_t very_low_motion;
  int32_t no_real_motion;
  int32_t nxt_match[6];
  int32_t nxt_mismatch[6];
  int32_t prev_a[5][4];  // sets A, C and B one to five fields earlier
  int32_t prev_c[5][4];
  int32_t prev_b[5][4];
  int32_t pairing3_hold;
  int32_t wc[6];
  int32_t wb[6];
  int32_t d[5];
  int32_t min_c[4];
  int32_t min_a[4];
  int32_t sa[10];
  int32_t l[10];
  int32_t m[5];
  int32_t alt22_count;
  int32_t alt22_timer;
  int32_t pattern32_timer;  // V
  int32_t still_flag[3];
  int32_t still_hold;
  int32_t still_count;
};
static_assert(sizeof(M450CDStruct) == (5 + 36 + 1 + 3 + 4 + 3 + 12 + 60 + 1 + 12 + 5 + 8 + 20 + 5 + 3 + 3 + 2) * 4);

// The pulldown window {top, bottom, right, left}.
struct HFW_PD_WINDOW {
  uint32_t top;
  uint32_t bottom;
  uint32_t right;
  uint32_t left;
};
static_assert(sizeof(HFW_PD_WINDOW) == 16);

// Counter and configuration registers.
inline constexpr uint32_t HFW_PD_SET_REG[PD_SETS] = {0x6360, 0x6330, 0x6300, 0x6370, 0x6340,
                                                     0x6310, 0x6380, 0x6350, 0x6320};
inline constexpr uint32_t HFW_PD_GLOBAL_SUM = 0x646C;    // bits 0-24
inline constexpr uint32_t HFW_PD_STILL_MOTION = 0x6464;  // bits 0-20
inline constexpr uint32_t HFW_PD_STILL_CONFIG = 0x645C;
inline constexpr uint32_t HFW_PD_WINDOW_H = 0x644C;
inline constexpr uint32_t HFW_PD_WINDOW_V = 0x6450;
inline constexpr uint32_t HFW_PD_EVENT_OUTPUT = 0x6C20;

int InitPulldownParams(tag_HKD_DEVICE_INFO* dev, uint32_t engine, M450CDStruct* state, M450CDParamsStruct* params);
int InitPulldownRegs(tag_HKD_DEVICE_INFO* dev, uint32_t engine);
int SetPulldownWindow(tag_HKD_DEVICE_INFO* dev, uint32_t engine, const HFW_PD_WINDOW* window);
int PulldownGlobalDataAnalyzer(tag_HKD_DEVICE_INFO* dev, uint32_t engine, M450CDStruct* state,
                               M450CDParamsStruct* params);
int PulldownStaticDetect(tag_HKD_DEVICE_INFO* dev, uint32_t engine, M450CDStruct* state);
void priv_PulldownGlobalDataAnalyzer_SaveFieldCounters(tag_HKD_DEVICE_INFO* dev, uint32_t engine, M450CDStruct* state);
void priv_PulldownGlobalDataAnalyzer_DoAnalysis(uint32_t engine, M450CDStruct* state, const M450CDParamsStruct* params,
                                                int32_t reset_request);
// The sensitivity scaling of a base threshold b (s 512 keeps it, 0 zeroes it).
int32_t priv_PulldownGlobalDataAnalyzer_Scale(int32_t s, int32_t b, int32_t c, int32_t d);
