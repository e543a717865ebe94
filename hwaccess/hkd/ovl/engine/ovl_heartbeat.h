// The heartbeat of a delay-line overlay: its per-field work runs exactly
// once per field, at the vertical blank when a picture is there (or none
// can come late), else at the first of a late picture queued by the display
// list and the vertical-line interrupt; never twice.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

// The heartbeat record of an overlay (5 words).
struct OvlHeartbeat {
  uint32_t Clocked;  // the handler ran in this field; cleared at the vertical blank
  uint32_t Overlay;  // whose handler runs (the master after a rebind)
  uint8_t Source;    // the display-list source of the overlay
  uint8_t SecondSource;
  uint8_t reserved[2];
  uint32_t Status;      // bit 0 the list is empty, 1 a late picture can come, 2 a picture is available
  uint32_t DualSource;  // the partner's source counts too
};
static_assert(sizeof(OvlHeartbeat) == 5 * 4);
extern OvlHeartbeat g_ovl_heartbeat[OVL_UNITS];

enum OvlHbEvent : uint32_t { OVL_HB_RESET = 0, OVL_HB_VBLANK = 1, OVL_HB_VLINE = 2, OVL_HB_LATE_PICTURE = 3 };
inline constexpr uint32_t OVL_HB_EMPTY = 1u << 0;
inline constexpr uint32_t OVL_HB_LATE = 1u << 1;
inline constexpr uint32_t OVL_HB_AVAILABLE = 1u << 2;
// The wait of a repeated late picture: the 27 MHz counter's advance (about 2.5 ms).
inline constexpr uint32_t OVL_HB_LATE_WAIT_TICKS = 66665;
// The reads of an unmoving counter after which that wait ends (the counter
// moves every 37 ns on the chip: far fewer reads than these).
inline constexpr uint32_t OVL_HB_LATE_STILL_READS = 4096;

void ovl_heartbeat_init();

// The display callbacks of a delay-line overlay (the display is not used).
void ovlhki_hb_event_vblank(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t display);
void ovlhki_hb_event_vline(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t display);
// The decision for an event of a record: 1 for an event above 3, else 0.
uint32_t ovlhki_hb_clock(tag_HKD_DEVICE_INFO* info, uint32_t event, uint32_t record);
void ovlhki_hb_clock_overlay(tag_HKD_DEVICE_INFO* info, OvlHeartbeat* hb, uint32_t clocked, uint32_t event);
void ovlhki_hb_clock_source(tag_HKD_DEVICE_INFO* info, OvlHeartbeat* hb);
uint32_t dlm_is_late_pict_expected(tag_HKD_DEVICE_INFO* info, uint32_t source);
void ovlhki_hb_reset(tag_HKD_DEVICE_INFO* info, uint32_t record, uint32_t overlay, uint32_t source, uint32_t dual,
                     uint32_t second);
void ovlhki_hb_set(tag_HKD_DEVICE_INFO* info, uint32_t record, uint32_t source, uint32_t dual, uint32_t second);
void ovlhki_hb_dualsource(tag_HKD_DEVICE_INFO* info, uint32_t record, uint32_t dual, uint32_t second);
void ovlhki_hb_replace(tag_HKD_DEVICE_INFO* info, uint32_t new_record, uint32_t old_record);

// The per-field handler of a delay-line overlay (the overlay handlers').
void ovlhki_ovl_handler(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
