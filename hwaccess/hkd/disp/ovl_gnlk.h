// Display snapshots, clock adjustment and genlock: the overlay engine's
// measurement and steering of the two display timings. A snapshot latches a
// display's scan position with the system time clock (SS_Struct); a
// hardware-latched snapshot is kept for the next reader; the refresh of a
// display is adjusted by parts per million (its PLL, its clock DTO or the
// wave generator's synthesiser) or by lines of its vertical total; each
// display follows its source through the genlock state machine.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/frame/hkd_units.h"
#include "hwaccess/lld/lld_device.h"

struct ModeInfo;

inline constexpr uint32_t NO_DISPLAYS = HKD_DISPLAYS;

// The snapshot request and result (19 words).
struct SS_Struct {
  uint32_t WhichDisplay;  // 0
  uint32_t kind;          // 1: 2 or more also programs the trigger
  uint32_t trigger_flag;  // 2: bit 31 of the trigger value
  uint32_t latched;       // 3: in: use a latched snapshot; out: 12-14 hold one
  uint32_t word4;
  uint32_t word5;
  uint32_t stc_select[2];  // 6, 7
  uint32_t raw_position;   // 8
  uint32_t pixel;          // 9
  uint32_t line;           // 10
  uint32_t frame;          // 11
  uint32_t latched_pixel;  // 12
  uint32_t latched_line;   // 13
  uint32_t latched_frame;  // 14
  uint32_t stc;            // 15: the 90 kHz base shifted right by one
  uint32_t stc_flag;       // 16: the base's bit 0
  uint32_t stc_count;      // 17: the 27 MHz extension
  const ModeInfo* timing;  // 18
};
static_assert(sizeof(SS_Struct) == 19 * 4);
static_assert(offsetof(SS_Struct, raw_position) == 8 * 4 && offsetof(SS_Struct, stc) == 15 * 4);

// The refresh-rate adjustment request (10 words).
struct AdjRRateRequest {
  uint32_t display;      // 0
  uint32_t vtotal_mode;  // 1: change the vertical total instead of the clock
  int32_t amount;        // 2: lines, or ppm; 0 only reads the clock
  uint32_t word3;
  uint32_t word4;
  uint32_t word5;
  int32_t applied;         // 6: out
  uint32_t ref_freq;       // 7: 0 takes the device's
  uint32_t frequency;      // 8: out
  const ModeInfo* timing;  // 9
};
static_assert(sizeof(AdjRRateRequest) == 10 * 4);
static_assert(offsetof(AdjRRateRequest, applied) == 6 * 4 && offsetof(AdjRRateRequest, timing) == 9 * 4);

// The genlock record of a display (68 words).
struct tag_GENLOCK_RECORD {
  uint32_t reset_word;        // 0: cleared with 6-25 by every genlock reset
  uint32_t followed_overlay;  // 1
  uint32_t enable;            // 2: bit 1 lets the display clock be pulled
  uint32_t call_count;        // 3
  uint32_t target_hold;       // 4
  uint32_t target_line;       // 5
  uint32_t vblank_settled;    // 6
  uint32_t phase[19];         // 7-25: the kept phase snapshot (an SS_Struct)
  uint32_t unused[16];        // 26-41
  uint32_t history[16];       // 42-57: phase errors, oldest first
  uint32_t history_count;     // 58
  uint32_t state;             // 59: 0 off, 1 searching, 2 locked
  uint32_t report;            // 60: every processed event goes to user space
  uint32_t repeat_count;      // 61: consecutive empty-list repeats (at most 10)
  uint32_t countdown;         // 62: measurement countdown
  uint8_t stc_select[2];      // 63
  uint8_t reserved[2];
  uint32_t last_event;   // 64
  uint32_t drop_count;   // 65: qualifying repeats
  uint32_t conditions;   // 66
  uint32_t frc_enabled;  // 67
};
static_assert(sizeof(tag_GENLOCK_RECORD) == 68 * 4);
static_assert(offsetof(tag_GENLOCK_RECORD, history) == 42 * 4 && offsetof(tag_GENLOCK_RECORD, state) == 59 * 4);
static_assert(offsetof(tag_GENLOCK_RECORD, stc_select) == 63 * 4 &&
              offsetof(tag_GENLOCK_RECORD, frc_enabled) == 67 * 4);

// Condition bits of word 66.
inline constexpr uint32_t GENLOCK_REQUESTED = 1u << 0;
inline constexpr uint32_t GENLOCK_NO_UNDERFLOW = 1u << 1;
inline constexpr uint32_t GENLOCK_NO_IRREGULAR_DROP = 1u << 2;
inline constexpr uint32_t GENLOCK_FOLLOWS_OTHER = 1u << 3;

// The snapshot a display's hardware latched, kept for the next reader.
struct tag_KEPT_SNAPSHOT {
  uint32_t frame;
  uint32_t line;
  uint32_t pixel;
  uint32_t valid;
};
static_assert(sizeof(tag_KEPT_SNAPSHOT) == 16);

extern tag_GENLOCK_RECORD ovl_genlock[HKD_DISPLAYS];
extern tag_KEPT_SNAPSHOT ovl_kept_snapshot[HKD_DISPLAYS];

// The retry bound of the PLL mode: the adjustment is widened at most this
// many times while the PLL answers that the change is too small.
inline constexpr uint32_t OVL_PLL_WIDENINGS = 2;
// The PLL's answer for a change too small to take effect.
inline constexpr int OVL_PLL_TOO_SMALL = 5;

// The records at the overlay engine's start (no genlock, nothing kept).
void ovl_gnlk_init(tag_HKD_DEVICE_INFO* info);
// A genlock reset of a display: the reset word, the vblank-settled flag and
// the kept phase snapshot cleared.
void ovl_genlock_reset(uint32_t display);

void ovl_snapshot(tag_HKD_DEVICE_INFO* info, SS_Struct* ss);
void ovl_doDisplayManualSnapShot(tag_HKD_DEVICE_INFO* info, SS_Struct* ss);
void ISR_GetSnapShot0(SS_Struct* ss, tag_HKD_DEVICE_INFO* info);
uint32_t ISR_GetSTC0SnapShotCount(SS_Struct* ss, tag_HKD_DEVICE_INFO* info);
uint32_t ovl_getNextFieldAfterCurrentVBlank(tag_HKD_DEVICE_INFO* info, SS_Struct ss);
uint32_t ovl_getNextFieldCountAfterCurrentVBlank(tag_HKD_DEVICE_INFO* info, uint32_t display, SS_Struct ss);
void ovl_adjrrate(tag_HKD_DEVICE_INFO* info, AdjRRateRequest* request);

struct tag_ADJUST_DTO {
  uint32_t denominator;
  uint32_t increment;
  uint32_t new_increment;
  int32_t ppm;
};
void AdjustDTO(tag_ADJUST_DTO* dto);

void GenlockStateMachine(tag_HKD_DEVICE_INFO* info, uint32_t display, uint32_t event);
