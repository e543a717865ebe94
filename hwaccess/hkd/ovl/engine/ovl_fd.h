// The overlay engine's pictures and fields: the picture descriptors the
// display list hands an overlay, turned into the field descriptors of the
// source delay line (one per display field, matched to the display's field
// polarity), and the legacy path that takes one picture at a time.
#pragma once

#include <cstdint>

#include "hwaccess/hkd/ovl/loopback/vlb_info.h"
#include "hwaccess/hkd/ovl/ovl_device.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/hkd/frame/hkd_pict_desc.h"
#include "hwaccess/lld/lld_device.h"

// The polarity of field i (from 0) of a sequence of length L with code S:
// (S >> (2 (L - i) - 2)) & 3; 1 top, 2 bottom, 3 progressive frame; 0 for a
// field outside the sequence.
constexpr uint32_t ovl_field_polarity(uint32_t code, uint32_t length, uint32_t index) {
  return index < length && length <= 4 ? (code >> (2 * (length - index) - 2)) & 3u : 0u;
}
// A progressive picture (code 3) widened by its frame repeat count: 2 gives
// length 2 and code 15, 3 length 3 and code 63; anything else unchanged.
void ovl_widen_progressive(tag_PICT_DESC* picture);

// The software event of an overlay's field (0x3A11 plus the overlay in
// bits 14 and 15) and its values.
inline constexpr uint32_t OVL_FD_EVENT = 0x3A11;
enum OvlFdEvent : uint32_t {
  OVL_FD_NO_PICTURE = 1,
  OVL_FD_MISMATCH = 2,
  OVL_FD_REPEAT = 3,
  OVL_FD_DANGER_ZONE = 4,
  OVL_FD_OVERRUN = 5,
  OVL_FD_FORMAT = 6,
};

// What the field side keeps per overlay beside its VLB_Info.
struct OvlFieldRecord {
  OvlFieldDescriptor Input;  // the input field descriptor; its Picture.surface points to its Surface
  uint32_t TagCounter;
  // The polarities of this field (the overlay handler's).
  uint32_t DisplayPolarity;
  uint32_t InputPolarity;
  uint32_t LoopbackPolarity;
  uint32_t ReaderPolarity;
  uint32_t BypassParity;     // 1 for deinterlace mode 8, 0 for mode 9
  uint32_t LastEvent;        // the last field's event (0 none)
  uint32_t PictureLoopback;  // this picture goes through the loopback
  uint32_t BufferReset;      // 1: the picture's flush word decides whether the display buffers go
  uint32_t NoDisplay;
  uint32_t VbiPassThrough;
  PanScanDescriptor PanScan;
};
extern OvlFieldRecord g_ovl_fd[OVL_UNITS];
OvlFieldRecord* ovl_fd_record(uint32_t overlay);
void ovl_fd_init();

// (ovlhki_fd_valid is on the engine's floor, ovl_device.h.)

// This field's input field descriptor, added to the source delay line.
void ovlhki_get_next_fd(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb);
// Reports a decoder picture's presentation time to display-clock control
// (the overlay's display, and the partner's on another display); 21 for a
// source that is not the decoder.
uint32_t ovlhki_source_feedback(tag_HKD_DEVICE_INFO* info, VLB_Info* vlb, tag_PICT_DESC* picture);
// The field descriptor the source delay line delivers at the configured
// look-ahead, planned, buffered and turned into the loopback list (or the
// display records of a direct picture): 0 without a valid one (or without a
// display for the overlay and its partner), else the overlay's new
// buffer-reset word.
// With a partner (OV0 and OV1 bound) the partner is prepared from its own
// display too; an overlay without a display prepares the partner's picture
// at its source size on the partner's display mode, and the partner's list
// then reads the batch field this overlay's stage wrote.
uint32_t ovlhki_process_fd(tag_HKD_DEVICE_INFO* info, void* device_data, uint32_t overlay);
// The batch field descriptor the list generation fills for a partner.
extern OvlFieldDescriptor g_ovl_batch_fd;
// The kinds of an overlay's source, and the surface format of the decoder's pictures.
inline constexpr uint32_t kOvlSourceOverlay = 0;
inline constexpr uint32_t kOvlSourceCapture = 20;
inline constexpr uint32_t kOvlSourceDecoder = 21;
inline constexpr uint32_t kOvlDecoderFormat = 13;
// The source kind of an overlay's source (0 none).
uint32_t ovl_source_kind(tag_HKD_DEVICE_INFO* info, uint32_t overlay);
// The surface format of a picture (its surface record's fourth word; 0 without one).
uint32_t ovl_picture_format(const tag_PICT_DESC* picture);
// Whether a picture's format suits its source kind: a decoder's pictures are
// in the decoder's format, a capture's never; a mismatch is reported with the
// source's name.
bool ovl_picture_fits_source(uint32_t kind, const tag_PICT_DESC* picture);

// The firmware-wide danger-zone bypass word (1: the capture's danger zone
// holds back no picture, and a capture never counts as deep-buffered).
extern uint32_t ovl_danger_zone_bypass;
