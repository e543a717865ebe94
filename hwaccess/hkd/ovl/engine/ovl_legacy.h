// The legacy path of an overlay: one picture descriptor at a time from the
// vertical-blank handler and the display list, matched to the display's
// field polarity, held back by the vertical-blank delay, planned and turned
// into the loopback list (or the display records of a direct picture).
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/hkd/frame/hkd_pict_desc.h"
#include "hwaccess/lld/lld_device.h"

// What the legacy path keeps per overlay.
struct OvlLegacyRecord {
  uint32_t VblankDelay;   // fields to hold back a decoder picture
  tag_PICT_DESC Pending;  // the last picture offered (re-processed by the vertical blank)
  VideoSurface PendingSurface;
  tag_PICT_DESC* Current;  // OV0 and OV1: the shown descriptor and the one before
  tag_PICT_DESC* Previous;
  uint32_t Processing;  // a picture is being processed
  uint32_t FieldIndex;  // of the shown sequence
  uint32_t SequenceStarted;
  uint32_t ParallelMode;
  uint32_t ParallelDecided;
  uint32_t CmdListDispatchOn;
  uint32_t ChipRevision;
  uint8_t CatchUp;  // fields a picture still owes
  uint8_t LoopbackBusy;
  uint8_t MuteCountdown;
  uint8_t reserved;
  uint32_t DisableAtVblank;
  uint32_t InsufficientMemory;
  uint32_t DisplayTime;
  uint32_t LoopbackStartTime;
  uint32_t LoopbackStartValid;
  uint32_t LoopbackDuration;  // the measured loopback time of a picture, microseconds (0: none)
  uint32_t PicturesWaiting;   // the display list still held pictures at the decoder's last release
  uint32_t TwoDisplaySync;
  uint32_t VcStartCountdown;  // 4 when the overlay is enabled
};
extern OvlLegacyRecord g_ovl_legacy[OVL_UNITS];
void ovl_legacy_init();

// 0 when the picture was taken; 8 when it was refused, must wait or the
// overlay has no display. fresh: 1 for a picture just taken from the list.
uint32_t ovlhki_process_PictDesc(tag_HKD_DEVICE_INFO* info, void* device_data, tag_PICT_DESC* picture, uint32_t overlay,
                                 uint32_t fresh);

// The overlay's operation-list dispatch: the command-list dispatch in
// parallel mode or with command lists on, else the register-only one.
void ovl_dispatch_op_list(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
// The decoder path's loopback step, the visitor the register-only dispatch
// (through the services' operations, ovl_vdc_lb) and the legacy vertical
// blank hand the decoder's list walk: one decoder picture of the overlay
// released, the loopback's time measured and the list handed on to the
// dispatch.
void ovlhki_vdc_lb(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
