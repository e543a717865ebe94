// The overlay engine's entries from display timing: the per-field handler
// of a delay-line overlay (run by the heartbeat), VBI pass-through of a
// captured picture, the graphics plane's one-shot update and the
// frame-rate conversion's virtual-timer ticks.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

// The handler's start and end events (plus the overlay in bits 14 and 15).
inline constexpr uint32_t OVL_HANDLER_EVENT_START = 0x23A10;
inline constexpr uint32_t OVL_HANDLER_EVENT_END = 0x13A10;
// The performance counters read around the handler (six cache counters).
inline constexpr uint32_t OVL_PERF_COUNTERS = 0x3818;
inline constexpr uint32_t OVL_PERF_COUNTER_COUNT = 6;

// The overlay's armed VBI restore.
struct OvlVbiRestore {
  uint8_t Armed;
  uint8_t Tag;
  uint8_t reserved[2];
  uint32_t Value;
};

// The handler's statistics, published once a second.
struct OvlHandlerStats {
  uint32_t Calls;
  uint32_t HandlerTimeUs;
  uint32_t BetweenCallsUs;
  uint32_t Cache[OVL_PERF_COUNTER_COUNT];  // instruction, data, write: hits and misses
};
static_assert(sizeof(OvlHandlerStats) == 9 * 4);

// What the handlers keep per overlay and per display.
struct OvlHandlerRecord {
  uint32_t LastVblankTime[OVL_UNITS];  // 27 MHz ticks
  uint32_t VblankInterval[OVL_UNITS];
  uint32_t Retry[OVL_UNITS];  // re-process the held picture at the next vertical blank
  uint32_t Reprocess[OVL_UNITS];
  OvlVbiRestore VbiRestore[OVL_UNITS];
  tag_VBI_RECORD* SavedVbi[OVL_UNITS];
  uint32_t VideoDelayEnabled[OVL_UNITS];
  uint32_t DisplayVbiRestore[HKD_DISPLAYS];
  uint32_t DisplayVbiFollowUp[HKD_DISPLAYS];
  uint32_t DisplayVbiEnable[HKD_DISPLAYS];
  // The running totals and the published block.
  uint32_t LastCallTime;
  uint32_t RunningBetweenUs;
  uint32_t RunningHandlerUs;
  uint32_t RunningCalls;
  uint32_t RunningCache[OVL_PERF_COUNTER_COUNT];
  OvlHandlerStats Published;
  // A pending graphics-plane register set for display 0 (0x1144, 0x1148,
  // 0x1138, 0x113C).
  uint32_t GraphicsPending;
  uint32_t GraphicsWords[4];
};
extern OvlHandlerRecord g_ovl_handlers;
void ovl_handlers_init();

void ovlhki_ovl_handler(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
// The vertical-blank callback of a legacy overlay (the index is not used).
void ovlhki_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t index);
// The deinterlacer's reset word (set when a bound pair's displays differ).
extern uint32_t g_ovl_deint_reset;
void graphics_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t index, uint32_t display);
uint32_t SetVbiOffset(tag_HKD_DEVICE_INFO* info, tag_VBI_RECORD* record, uint32_t overlay, uint32_t display);
uint32_t CheckVbiFieldPolarity(tag_HKD_DEVICE_INFO* info, const tag_VBI_RECORD* record, const ModeInfo* mode,
                               uint32_t overlay, uint32_t display);
void ovlhki_get_vbi_passthrough(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb);
// P swapped (1 and 2 exchanged, others kept) when n is odd.
constexpr uint32_t ovl_swap_polarity(uint32_t p, uint32_t n) { return (n & 1) && (p == 1 || p == 2) ? p ^ 3u : p; }
