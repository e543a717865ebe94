// An overlay in delay-line mode between its paths: the state machine whose
// transitions wait some fields so that the pipeline (source delay line,
// loopback passes, display delay line) drains before the new path takes
// over, its per-field clock, the configuration row the delays come from
// (by source, source buffers, processing stage and picture rate), and the
// vertical-line interrupt the heartbeat's second event comes from.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

// The states (OvlhkiOverlayState::StateMachineState).
enum OvlState : uint32_t {
  OVL_STATE_OFF = 0,
  OVL_STATE_IDLE = 1,  // enabled, no path chosen; the only state a row is applied in
  OVL_STATE_SETTLING = 2,
  OVL_STATE_DIRECT = 3,
  OVL_STATE_LEAVING_DIRECT = 4,
  OVL_STATE_LOOPBACK = 5,
  OVL_STATE_LEAVING_LOOPBACK = 6,
  OVL_STATE_NEW_LAYOUT = 7,
  OVL_STATE_NO_MEMORY = 8,
};

// A configuration row's bytes, in order.
struct OvlConfigRow {
  uint8_t SourceLookAhead;
  uint8_t LoopbackDelay;
  uint8_t DisplayDelayPlus;
  uint8_t DisplayDelayMinus;
  uint8_t SettleFields;
  uint8_t PipelineDelay;  // fields
};
static_assert(sizeof(OvlConfigRow) == 6);
inline constexpr uint32_t OVL_CONFIG_ROWS = 15;
extern const OvlConfigRow kOvlConfigTable[OVL_CONFIG_ROWS];

// What the state machine and the configuration keep per overlay beside the
// state and its timer (OvlhkiOverlayState::StateMachineState, ...Timer).
struct OvlStateRecord {
  uint8_t LoopbackEntryDelay;  // both 1 whenever a row is applied
  uint8_t LoopbackExitDelay;
  uint8_t reserved[2];
  uint32_t ConfigRow;  // the applied row
  OvlConfigRow Config;
  uint8_t reserved2[2];
  uint32_t DeepBuffer;  // the source has enough buffers for the deep row
  uint32_t SourceLookAhead;
  uint32_t DisplayLookAhead;
  uint32_t DisplayLookAheadCopy;
  uint32_t LoopbackDelay;
  // The source as the field descriptors last showed it.
  uint32_t LastSequenceCode;
  uint32_t LastRate;
  uint32_t LastSourceBuffers;
  // The callbacks registered with the display and the display they are on.
  HkiDispCallback VblankCallback;
  HkiDispCallback VlineCallback;
  uint32_t CallbackDisplay;  // 0xFFFF none
  uint32_t DelayOverlay;     // the overlay that holds the delay lines for this one
};
extern OvlStateRecord g_ovl_state[OVL_UNITS];

// The record of an overlay (null past 2) and the overlay of a state.
OvlStateRecord* ovl_state_record(uint32_t overlay);
uint32_t ovl_state_overlay(const OvlhkiOverlayState* state);

// Every overlay off, row 0 (the engine's start).
void ovl_state_init();

// A transition requested (extra 1 adds a field to the transition delays);
// a request the table does not allow changes nothing. Request 0 halts the
// operation list and switches the readers and callbacks off at once.
void ovlhki_state_switch_async(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t request, uint32_t extra);
void ovlhki_state_switch(tag_HKD_DEVICE_INFO* info, OvlhkiOverlayState* state, uint32_t request);
// Once per field.
void ovlhki_state_clock(OvlhkiOverlayState* state);
// The row for the overlay's source, buffers, stage and rate, applied when
// the overlay is idle (else idle is requested and the row waits).
void ovlhki_update_config(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb);
// The chosen row without applying it.
uint32_t ovl_config_row_for(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb);

// The overlay's direct reader off and its callbacks taken off the display.
void ovlhki_disable_overlay(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb);
// The display's vertical-line interrupt for the overlay (display 2: both).
void ovlhki_setup_vline(tag_HKD_DEVICE_INFO* info, uint32_t display, VLB_Info* vlb);
// The overlay's presentation delay in ms: the pictures queued, the row's
// pipeline delay and the input field, in field periods of its display
// (OVL_DELAY_UNKNOWN without a display, outside delay-line mode, off or idle).
int32_t ovlhki_get_video_delay(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
// The vertical-line interrupt registers (line in bits 16-26).
inline constexpr uint32_t OVL_VLINE_REG[2] = {0x1024, 0x1824};
