// The overlay engine's entries its neighbours call: the display-list
// manager, the decoder host, the display and capture services and the
// overlay component. Most are built in the engine's files (ovl_fd.cpp,
// ovl_legacy.cpp, ovl_state.cpp, ovl_handlers.cpp, ovl_frame.cpp,
// ovl_enable.cpp, ovl_engine_init.cpp, ovl_refresh.cpp; the loopback's own
// are in loopback/vlbop.h); the rest are the named empty steps in
// ovl_pending.cpp, the one place to replace when each arrives. The records the engine shares with the frame are
// hkd/frame/hkd_records.h's.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/lld/lld_device.h"

// The overlay engine's VBI work of a capture channel on a display's vertical
// blank (a callback of its list: the channel, the display).
void vbi_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t display);

// Interrupt routines of the overlay engine, reached from the interrupt core's
// service lists and its display event dispatch (through the services'
// operations, hkd/frame/hkd_service_ops.h).
void ovlhki_vline_handler();
void ovlhki_vtimer_vline_handler(tag_HKD_DEVICE_INFO* info);
// The overlay engine's frame-rate conversion mode (ovl/engine/ovl_frame.cpp): 0 off,
// 1 running on the virtual timer, 2 overlay 1 bound to a partner.
uint32_t ovlhki_get_wfrc_mode(tag_HKD_DEVICE_INFO* info);

// ---- What the display-list manager and the decoder host use of the capture
// services and of the overlay engine -------------------------------------------
//
// The records those services keep for the manager are hkd/frame/hkd_records.h's.
// Neutral routines record
// their calls in the step journal (platform/steps) and answer what a test
// scripts there, else 0.

struct tag_PICT_DESC;

// What the display service asks of the overlay engine: whether an overlay
// is busy (a display resynchronisation waits for it), the overlay bound to
// it (the frame engine's, ovl/engine/ovl_frame.cpp: 0 and the partner, or the
// overlay itself when unbound; 11 for an overlay above 2), whether it is
// enabled and in its normal running state (the colour-field number of a CRC
// report), and the engine's per-field scan timing and events and its
// frame-rate conversion at display 1's vertical blank (the frame engine's:
// OV1's reader set up again for polarity 0).
uint32_t ovlhki_overlay_busy(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
uint32_t ovlhki_get_bound_overlay(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t* bound);
uint32_t ovlhki_overlay_running(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
void ovlhki_frc_compensate(tag_HKD_DEVICE_INFO* info);

// 0: the caller also runs the vertical-blank and loopback steps.
uint32_t ovlhki_process_PictDesc(tag_HKD_DEVICE_INFO* info, void* device_data, tag_PICT_DESC* picture, uint32_t overlay,
                                 uint32_t flag);
// The frame engine's (hkd/ovl/engine/ovl_frame.cpp): the next display buffer shown.
void ovlhki_process_vblank(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay);
void ovlhki_process_lb(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay);
// Events 1 to 3; events above 3 are refused (answer 1).
uint32_t ovlhki_hb_clock(tag_HKD_DEVICE_INFO* info, uint32_t event, uint32_t channel);
// The overlay's dynamic-contrast hooks (hkd/ovl/engine/ovl_colcon.cpp): the
// histogram window of a source (the set-up flag 1 when the overlay has a
// dynamic-contrast unit), the read-back into a picture's block, the analysis
// of the picture with a tag, the analysis reset; 11 for an overlay without a
// dynamic-contrast unit.
uint32_t ovlhki_dc_setup(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t source, uint32_t instance,
                         const HkiIcSourceWindow* window, uint32_t picture_id, uint32_t* setup, uint32_t decimation,
                         uint32_t progressive);
uint32_t ovlhki_dc_readback(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint8_t* area);
uint32_t ovlhki_dc_pd_ready(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t tag);
uint32_t ovlhki_notify_source_reset(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
void PictureErrorReport(tag_HKD_DEVICE_INFO* info, uint32_t overlay_mask, uint32_t error, uint32_t detail);

struct OvlhkiOverlayState;

// The overlay engine's refresh of a display, as the display-list manager and
// the decoder host see it: each enabled overlay on that display takes its
// next picture, and play control runs for each physical decoder whose
// pictures that display shows (the first overlay showing one of its virtual
// decoders decides; a decoder no overlay shows runs with display 0). It is
// a vertical-blank callback of the display (list 0 or 1, the display);
// ovlhki_hook_refresh hangs it on the display's list, as the engine's
// overlay enable does (11 when the list refuses it).
void ovlhki_refresh(tag_HKD_DEVICE_INFO* info, uint32_t argument, uint32_t list);
uint32_t ovlhki_hook_refresh(tag_HKD_DEVICE_INFO* info, uint32_t display);

// The records above at the engine's start (ovlhki_init runs it).
void ovl_engine_records_init(tag_HKD_DEVICE_INFO* info);

// ---- What the overlay component uses of the overlay engine and of the
// later request groups ---------------------------------------------------------

// The unit's overlay enabled or disabled (bound part 1: the second unit of a
// bound pair; hkd/ovl/engine/ovl_enable.cpp).
void ovlhki_enable_overlay(tag_HKD_DEVICE_INFO* info, uint32_t unit, uint32_t mode, uint32_t bound_part,
                           uint32_t enable);
// An event posted to the unit's overlay state machine (flag 1: at once).
void ovlhki_state_switch_async(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t event, uint32_t flag);
// The frame-rate conversion's virtual-timer callback.
void ovlhki_vtimer_handler(tag_HKD_DEVICE_INFO* info, uint32_t key, uint32_t index);
// Which units one display clock drives.
void ovlhki_hb_set(tag_HKD_DEVICE_INFO* info, uint32_t record, uint32_t first, uint32_t dual, uint32_t second);
void ovlhki_hb_dualsource(tag_HKD_DEVICE_INFO* info, uint32_t record, uint32_t dual, uint32_t second);
// The unit's own presentation delay in ms (OVL_DELAY_UNKNOWN when unknown).
int32_t ovlhki_get_video_delay(tag_HKD_DEVICE_INFO* info, uint32_t unit);
