// The kernel side of the overlay component (component 13): the start of the
// three video overlay units, the message parser with its window, surface,
// scaler and binding requests and the common apply step, the graphics
// planes' filter loading, the video-delay reports and the component's
// unsolicited notices.
//
// A message's command field holds the opcode (bits 0-7), the virtual unit
// (8-11) and the physical unit (12-14: 0, 1 and 2 the video units, 4 and 5
// the graphics planes). The chip library always sends virtual 0, so the
// addressed overlay is the physical unit.
//
// Nothing here sleeps, allocates or takes a lock: the parser runs with
// local interrupts off and the video-delay handler in the overlay engine's
// interrupt-time handlers. The state lives in g_ovlhki (the device block's
// overlay part, on the engine's floor: hwaccess/hkd/ovl/ovl_device.h),
// ovl_overlay_display (each unit's display index) and the units' scaler
// filter slots, set to their defaults by ovlhki_init.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/hkd/frame/hkd_pict_desc.h"
#include "hwaccess/lld/lld_device.h"

// A loaded coefficient record (key, id, 32 rows of 10 coefficient words, the
// flag word 322 that takes every row from row 16 for id 0x1000) resized to
// unit p's hardware and added, or with add false the entry of its id
// removed; the computed-filter flag of the key's class cleared. 1 done, 0
// refused (a key past the record or the table, a failed resize, no entry).
uint32_t ovlhki_store_scaler_record(uint32_t p, const uint32_t* record, bool add);

// ---- Start and parser ------------------------------------------------------------

// The units' defaults, units 0, 1 and 2 in turn; 0.
uint32_t ovlhki_init(tag_HKD_DEVICE_INFO* info);
uint32_t ovlhki_initspecificoverlay(tag_HKD_DEVICE_INFO* info, uint32_t unit);
// 0 handled; 4, 8 or 11 refused (no reply then unless the request says so).
uint32_t ovlhki_parse_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
// The common end of every request that changes how a unit shows its
// picture: the overlay's surface is queued again when no live source feeds
// it and the physical unit is enabled; a live source takes the new settings
// with its next picture (not with surface_only).
void OvlApplyStep(tag_HKD_DEVICE_INFO* info, uint32_t physical, uint32_t overlay, bool surface_only = false);
// The anamorphic region widths from the destination width, or the display
// width while none is set.
void ovlhki_anamorphic_widths(uint32_t unit);

// Whether the chip scales unit p anamorphically.
bool ovlhki_anamorphic_chip(uint32_t device_word, uint32_t p);

// The noise-adaptive enhancement's tables the overlay component loads and
// reads back: the ASE filter sets and the VSNR and ASE polling pairs, by
// block and direction (0 or 1).
inline constexpr uint32_t OVL_ASE_FILTER_SET_BYTES = 20676;
extern uint8_t AseFilterSets[2][2][OVL_ASE_FILTER_SET_BYTES];
extern uint32_t VsnrPollingValues[2][2][2];
extern uint32_t AsePollingValues[2][2][2];

// The request groups of the parser (the word and its payload, copied and
// zero-filled to 31 words).
uint32_t ovlhki_window_request(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload);
uint32_t ovlhki_set_graphics_filter(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload);
// The deinterlace, noise-reduction and loopback requests (13, 18, 19,
// 24-27, 31-33, 43, 44, 46-49, 73, 82-84, 87).
uint32_t ovlhki_deinterlace_request(tag_HKD_DEVICE_INFO* info, uint32_t word, const uint32_t* payload);
// The device-wide deinterlace and noise-measurement data afresh (the
// overlay component's start).
void ovlhki_deint_init();

// ---- Video delay and notices ---------------------------------------------------------

void ovlhki_video_delay_handler(tag_HKD_DEVICE_INFO* info, uint32_t unit);
// The frame-rate-change notice (bytes a and b): the send result.
uint32_t ovl_onfrc_event(tag_HKD_DEVICE_INFO* info, uint32_t a, uint32_t b);
// The cadence notice with word 0 of the record: the send result.
uint32_t ovl_CadenceDetection_event(tag_HKD_DEVICE_INFO* info, const uint32_t* code);
