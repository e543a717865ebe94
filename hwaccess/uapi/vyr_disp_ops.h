// The display component's message opcodes (bits 5-16 of the message word,
// the display in bits 17-20), as the chip library's display controller
// sends them and the kernel's display service parses them.
#pragma once

#include <cstdint>

enum : uint32_t {
  DISP_HKI_SET_CONFIG = 1,
  DISP_HKI_SET_CRC_PARAM = 2,
  DISP_HKI_ENABLE_VBLANK = 3,
  DISP_HKI_SEND_CRTC_INFO = 4,
  DISP_HKI_VBI_PASS_THROUGH = 5,
  DISP_HKI_SET_VBI_ENCODER = 7,     // + queue 0..6
  DISP_HKI_FLUSH_VBI_ENCODER = 14,  // + queue 0..6
  DISP_HKI_ENABLE_GENLOCK = 21,
  DISP_HKI_SET_ASPECT_RATIO = 22,
  DISP_HKI_SET_SNAPSH_PARAM = 23,
  DISP_HKI_CLEAR_CONFIG = 24,
  DISP_HKI_SET_GET_NABTS = 25,
  DISP_HKI_SET_GET_TELETEXT = 26,
  DISP_HKI_GET_VBI_DATA_FORMAT = 27,
  DISP_HKI_CONFIG_VBI_ENCODER = 28,  // + queue 0..6
  DISP_HKI_INITIATE_VBLANK_CHANGE = 35,
  DISP_HKI_CGMS_ENCODE = 36,
  DISP_HKI_CGMS_SET_PARAM = 37,
  DISP_HKI_LOAD_GAMMA_LUT = 38,
  DISP_HKI_SET_STC = 39,
  DISP_HKI_END_VBLANK_CHANGE = 40,
  DISP_HKI_SET_SYNC = 41,
  DISP_HKI_MODE_SET_REQUEST = 42,  // forwarded to user space when asked for
  DISP_HKI_FORWARD_MODE_SET = DISP_HKI_MODE_SET_REQUEST,
  DISP_HKI_ENABLE_FRC = 43,
  DISP_HKI_CLEAR_SD1_RESYNC_BIT = 44,
  DISP_HKI_CLEAR_FRC_PENDING = DISP_HKI_CLEAR_SD1_RESYNC_BIT,
  DISP_HKI_ENABLE_HDTV_DISPLAY = 45,       // the output form (bit 0 of the length field)
  DISP_HKI_ENABLE_HDTV_DISPLAY_FLAG = 46,  // the flag form (the length field)
  DISP_HKI_SET_DISP0_VTOTAL = 47,
};
