// The records the frame shares with the display, capture, image-correction
// and overlay services: what the display-list manager and the decoder host
// read or write of the capture services and of the overlay engine. They live
// below the services, which fill them; the frame only reads and marks them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/frame/hkd_units.h"

// Danger-zone flags per (capture instance, display).
extern uint32_t vc_danger_zone[HKD_CAPTURES][HKD_DISPLAYS];
// Capture drop state: a value per capture instance and a mode word.
struct tag_VC_DROP_STATE {
  uint32_t value[HKD_CAPTURES];
  uint32_t mode;
};
extern tag_VC_DROP_STATE vc_drop_state;
// The VBI data format word the capture services keep per capture instance.
extern uint32_t vc_vbi_data_format[HKD_CAPTURES];
// The capture services' VBI pass-through record of a picture: how many
// pass-through overlays still insert its data (the display-list manager's
// count, the overlay engine's hold count), the mode (2: one-shot, the
// register restored on the next field), a tag, the VBI offset and the
// value restored after a one-shot.
struct tag_VBI_RECORD {
  uint8_t pending;
  uint8_t mode;
  uint8_t tag;
  uint8_t reserved;
  uint32_t offset;
  uint32_t restore_value;
};
static_assert(sizeof(tag_VBI_RECORD) == 12);
// The overlay engine's dither level (100 from the start), the key of the
// capture's ADC dither table.
extern uint32_t ovl_dither_level;

// Per overlay: what the engine keeps that the manager reads or writes.
struct tag_OVL_ENGINE_STATE {
  uint32_t hb_clock_mode;
  uint32_t hb_clock_channel;
  uint32_t genlock_partner;  // the overlay has a genlock partner
  uint32_t partner_overlay;
  uint32_t delayed_picture;  // a delayed field descriptor is in use
  uint32_t loopback_catchup;
  uint32_t throttle;  // the decoder throttle rows carry mode 5
  uint32_t loopback_active;
  uint32_t loopback_state[2];
};
extern tag_OVL_ENGINE_STATE ovl_engine_state[HKD_OVERLAYS];

// The display record of each display: the overlay engine's view of the
// display's timing for the decoder host.
struct tag_OVL_DISPLAY_RECORD {
  uint32_t htotal_minus1;
  uint32_t vtotal_minus1;
  uint32_t reference_dot;
  uint32_t reference_line;
  uint32_t second_field_line;
  uint8_t interlaced;
  uint8_t mode_index;
  uint8_t reserved[2];
  uint32_t nominal_speed;
  uint32_t alt_nominal_speed;
};
extern tag_OVL_DISPLAY_RECORD ovl_display_record[HKD_DISPLAYS];

// The scan timing the engine keeps per overlay: start and duration in
// microseconds (the scan timing's, hkd/ovl/engine/ovl_scan.h).
extern uint32_t ovl_scan_record[HKD_OVERLAYS][2];
// The record the scan timing of one overlay fills (4 words).
struct OvlScanTiming {
  uint64_t LineFactor;  // the line period x 1,000,000, scaled by the clock generator
  uint32_t Duration;    // microseconds
  uint32_t Start;       // microseconds from the start of the field
};
static_assert(sizeof(OvlScanTiming) == 16 && offsetof(OvlScanTiming, Duration) == 8);

// The decoder host's PTS minus STC while it is unknown.
inline constexpr int32_t VDC_PTS_UNKNOWN = 0x7FFFFFFF;

// The display-list manager's sources (hkd/dlm/dlm.h): an overlay's loopback,
// a capture channel, a decoder.
inline constexpr uint32_t DLM_SOURCE_OVERLAY = 0;
inline constexpr uint32_t DLM_SOURCE_CAPTURE = 20;
inline constexpr uint32_t DLM_SOURCE_VDC = 21;

// Each overlay unit's display index (0, 1, or HKD_NO_DISPLAY for none), set
// by the overlay component, read by the display-list manager, the decoder
// host and the display service.
extern uint16_t ovl_overlay_display[HKD_OVERLAYS];

// A source window of a dynamic-contrast histogram (the image-correction
// service's, hkd/ic/hki_ic.h; the decoder host hands one to the overlay).
struct HkiIcSourceWindow {
  uint16_t x, y, width, height;
};
