// The overlay frame engine: each video overlay's ring of display buffers,
// read at every vertical blank; the buffer shown directly (the overlay
// programmed for it) or through the loopback reader, a muted 128 x 128
// dummy picture scanned when there is none; the raster questions it asks
// (the field being scanned, the register latch window).
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/lld/lld_device.h"

struct ModeInfo;
struct VLB_Info;

// The raster registers the engine reads: the current line (bits 21-31,
// the frame count below), the active window's first line and the vertical
// blank start (bits 16-26), the interlace word and the 27 MHz down-counter.
inline constexpr uint32_t OVL_CRNT_FRAME_VLINE[2] = {0x1028, 0x1828};
inline constexpr uint32_t OVL_ACTIVE_START_REG[2] = {0x1004, 0x1804};
inline constexpr uint32_t OVL_VBLANK_START_REG[2] = {0x1008, 0x1808};
inline constexpr uint32_t OVL_INTERLACE_REG = 0x50;
inline constexpr uint32_t OVL_COUNTER_27M = 0x296C;
// Each display's VBI offset register (the VBI pass-through's lines).
inline constexpr uint32_t OVL_VBI_OFFSET_REG[2] = {0x1334, 0x1B34};

// The ring's fullness (W - R modulo 2N), traced; an unexpected value is
// reported and answered as it is.
int32_t ovlhki_display_buf_fullness(uint32_t overlay, const OvlhkiOverlayState* state);
// The next buffer to read (R mod N), R advanced; null when the ring is
// empty or has no buffers.
DisplayOutput* ovlhki_get_next_display_output(OvlhkiOverlayState* state);
void ovlhki_process_vblank(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay);
void ovlhki_process_lb(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay);
void ovlhki_setup_reader(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay, uint32_t polarity);
void ovlhki_process_readers(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay);
// The frame-rate conversion's step of OV1's reader: the polarity becomes
// the other field's, and the output the next one when it is of that field
// and there is one.
void setup_reader_do_WFRC(tag_HKD_DEVICE_INFO* info, void* device_data, VLB_Info* vlb, uint32_t* polarity,
                          DisplayOutput** output);

// One buffer on the overlay itself, or through its loopback reader (2 for
// an overlay above 2, else the colour converter's answer).
void SetupOV(tag_HKD_DEVICE_INFO* info, DisplayOutput* output, uint32_t overlay, ModeInfo* mode);
uint32_t SetupLBR(tag_HKD_DEVICE_INFO* info, DisplayOutput* output, uint32_t overlay, ModeInfo* mode);

// The VBI pass-through offset written to the VBI offset register of the
// overlay's display; another display is reported and nothing is written.
void ovlhki_set_vbi_offset(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t offset);

// The muted dummy picture on the overlay, or through its loopback reader;
// 0xFFFF without a display (2 for a reader above 2).
uint32_t ovlhki_setup_dummy_scan(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
uint32_t ovlhki_setup_dummy_lb_scan(tag_HKD_DEVICE_INFO* info, uint32_t overlay);

// Waits until display d's raster is out of the window around its last
// active line (at most timeout_us; at once when the 27 MHz counter stands).
void ovlhki_wait_vblank(tag_HKD_DEVICE_INFO* info, const ModeInfo* mode, uint32_t display, uint32_t timeout_us);
// The lines of one field (0: odd lines, else even) from top to bottom.
uint32_t CalcNumOfLines(uint32_t bottom, uint32_t top, uint32_t polarity);
// 1 or 2 the field being scanned, 3 progressive, 0 an unknown display.
uint32_t hki_get_display_field_polarity(tag_HKD_DEVICE_INFO* info, uint32_t display);
// 11 for the legacy software (no delay-line mode), else 0 with the flag.
uint32_t ovlhki_is_picture_available(tag_HKD_DEVICE_INFO* info, uint32_t overlay, uint32_t* available);
