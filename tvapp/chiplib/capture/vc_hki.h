// The video capture component's messages to the kernel side's capture
// service and the notifications that come back.
//
// A capture message word: component 20 in bits 21-26, the capture unit in
// bit 20, the message id in bits 5-19 and, in bits 0-4, the number of
// payload words (bit 31 set when they follow) or, for the buffer-release
// messages 17 and 18, the buffer's index. Posted messages are parsed by the
// kernel side inside the send call, so an inline payload (and any memory a
// payload word names) may live on the sender's stack.
#pragma once

#include <cstdint>

#include "tvapp/chiplib/fw/fw_hkd.h"
#include "tvapp/chiplib/fw/hwl_context.h"

// ---- Message ids ------------------------------------------------------------------------

enum VcHkiMessage : uint32_t {
  // Requests.
  VC_HKI_START = 0,
  VC_HKI_STOP = 1,
  VC_HKI_ONE_SHOT = 2,
  VC_HKI_SET_DISP_INDEX = 3,
  VC_HKI_SET_DATA_FORMAT_VBI = 5,
  VC_HKI_GET_DATA_FORMAT_VBI = 6,
  VC_HKI_SCH_PHASE_CONTROL = 7,
  VC_HKI_SCH_PHASE_CONTROL_EN = 8,
  VC_HKI_SET_MULTI_BUFFER_MODE = 9,
  VC_HKI_CAP_VID_TYPE = 10,
  VC_HKI_GET_ANC_INFO = 11,
  VC_HKI_ENABLE_RESOLUTION_REPORT = 13,
  VC_HKI_DISABLE_RESOLUTION_REPORT = 14,
  VC_HKI_CAPTURE_THEN_HOLD = 16,
  VC_HKI_RELEASE_BUFFER = 17,
  VC_HKI_RELEASE_HELD_BUFFER = 18,
  VC_HKI_HOLD_NEXT_BUFFER = 19,
  VC_HKI_SET_ACTIVE_WIN = 20,
  VC_HKI_PAUSE = 21,
  VC_HKI_RESUME = 22,
  VC_HKI_VID_CALLBACK_ENABLE = 23,
  VC_HKI_VBI_CALLBACK_ENABLE = 24,
  VC_HKI_VID_CALLBACK_DISABLE = 25,
  VC_HKI_VBI_CALLBACK_DISABLE = 26,
  VC_HKI_CC_CALLBACK_ENABLE = 29,
  VC_HKI_CC_CALLBACK_DISABLE = 30,
  VC_HKI_XDS_CALLBACK_ENABLE = 32,
  VC_HKI_XDS_CALLBACK_DISABLE = 33,
  VC_HKI_GEM_CALLBACK_ENABLE = 38,
  VC_HKI_GEM_CALLBACK_DISABLE = 39,
  VC_HKI_VGA_CALLBACK_ENABLE = 41,
  VC_HKI_VGA_CALLBACK_DISABLE = 42,
  VC_HKI_SET_HV_DELAY_FILL = 43,
  VC_HKI_CC_SLICER_EN = 44,
  VC_HKI_XDS_SLICER_EN = 45,
  VC_HKI_SET_GEM_BUFFERS = 47,
  VC_HKI_SET_CC_XDS_WINDOW = 48,
  VC_HKI_TELETEXT_SLICER_EN = 49,
  VC_HKI_TELETEXT_SET_PARAM = 50,
  VC_HKI_TELETEXT_GET_PARAM = 51,
  VC_HKI_TELETEXT_CALLBACK_ENABLE = 52,
  VC_HKI_TELETEXT_CALLBACK_DISABLE = 53,
  VC_HKI_VPS_SLICER_EN = 55,
  VC_HKI_VPS_SET_PARAM = 56,
  VC_HKI_VPS_GET_PARAM = 57,
  VC_HKI_VPS_CALLBACK_ENABLE = 58,
  VC_HKI_VPS_CALLBACK_DISABLE = 59,
  VC_HKI_WSS_SLICER_EN = 61,
  VC_HKI_WSS_SET_PARAM = 62,
  VC_HKI_WSS_GET_PARAM = 63,
  VC_HKI_WSS_CALLBACK_ENABLE = 64,
  VC_HKI_WSS_CALLBACK_DISABLE = 65,
  VC_HKI_HV_DELAY_CALLBACK_ENABLE = 69,
  VC_HKI_HV_DELAY_CALLBACK_DISABLE = 70,
  VC_HKI_SET_GEM_LINE = 72,
  VC_HKI_RESET_SOURCE = 73,
  VC_HKI_SET_SCALER_COEFF = 74,
  VC_HKI_MODE_DETECT_SET_THRESHOLD = 75,
  VC_HKI_MODE_DETECT_ENABLE = 76,
  VC_HKI_MODE_DETECT_CALLBACK_ENABLE = 80,
  VC_HKI_MODE_DETECT_CALLBACK_DISABLE = 81,
  VC_HKI_MODE_DETECT_LOAD_VGA_LUT = 83,
  VC_HKI_VGA_PHASE_DETECT_SETMODE = 84,
  VC_HKI_VGA_PHASE_DETECT_RESTART = 85,
  VC_HKI_VGA_PHASE_DETECTION = 87,
  VC_HKI_GET_GAMUT_DATA = 93,
  VC_HKI_SET_ADC_DITHER_LUT = 95,
  VC_HKI_SET_ADC_DITHER_LUT_2 = 96,  // the table's second word is non-zero

  // Notifications.
  VC_HKI_FORMAT_CHANGE = 12,
  VC_HKI_BUFFER_HELD = 15,
  VC_HKI_VBI_BUFFER_READY = 27,
  VC_HKI_VIDEO_BUFFER_READY = 28,
  VC_HKI_CC_DATA = 31,
  VC_HKI_XDS_DATA = 34,
  VC_HKI_GEM_DATA = 40,
  VC_HKI_TELETEXT_DATA = 54,
  VC_HKI_VPS_DATA = 60,
  VC_HKI_WSS_DATA = 66,
  VC_HKI_HV_DELAY_DATA = 71,
  VC_HKI_MODE_DETECTED = 77,
  VC_HKI_MODE_UNMATCHED = 78,
  VC_HKI_MODE_LOST = 79,
  VC_HKI_VGA_PHASE_HELD_BUFFER = 86,
  VC_HKI_VGA_PHASE_ANALYSE = 88,
  VC_HKI_VGA_PHASE_DONE = 89,
  VC_HKI_VGA_PHASE_PROGRESS = 90,
  VC_HKI_VGA_PHASE_FAILED = 91,
  VC_HKI_VGA_PHASE_FAILED_2 = 92,
  VC_HKI_VGA_ADJUSTED_ERROR = 94,
};

// Sub-commands of VC_HKI_VGA_PHASE_DETECTION (payload word 0).
enum VcVgaPhaseCommand : uint32_t {
  VC_HKI_VGA_PHASE_RESULT = 0,
  VC_HKI_VGA_PHASE_FAILURE = 1,
  VC_HKI_VGA_PHASE_CONTROL_ON = 3,
  VC_HKI_VGA_PHASE_CONTROL_OFF = 4,
  VC_HKI_VGA_PHASE_SET_CONFIG = 5,
  VC_HKI_VGA_PHASE_SET_MODE = 6,
  VC_HKI_VGA_PHASE_SET = 7,
  VC_HKI_VGA_PHASE_DETECTION_START = 8,
  VC_HKI_VGA_PHASE_DETECTION_STOP = 9,
};

// ---- Message words ------------------------------------------------------------------------

inline constexpr uint32_t kVcMessageComponent = HWL_VC << 21;  // 0x2800000
// Inner words of the two large messages (the kernel takes the length from the block).
inline constexpr uint32_t kVcStartWord = 0x82800019;
inline constexpr uint32_t kVcScalerCoeffWord = 0x2800940;

// The word of message `id` on `unit`, without payload flag or length.
constexpr uint32_t VcMessageWord(uint32_t unit, uint32_t id) {
  return kVcMessageComponent | (unit & 1) << 20 | (id & 0x7FFF) << 5;
}
// With `length` payload words following (bit 31 set).
constexpr uint32_t VcPayloadWord(uint32_t unit, uint32_t id, uint32_t length) {
  return kHkdPayloadFlag | VcMessageWord(unit, id) | (length & 0x1F);
}
static_assert(VcMessageWord(0, VC_HKI_RESET_SOURCE) == 0x2800920);
static_assert(VcMessageWord(1, VC_HKI_SET_SCALER_COEFF) == (kVcScalerCoeffWord | 1u << 20));
static_assert(VcPayloadWord(0, VC_HKI_START, 25) == kVcStartWord);

// Collection of a notification: the key of the id on the unit and the mask
// that compares the id, the unit and component bits 23 and 25.
constexpr uint32_t VcNotifyKey(uint32_t unit, uint32_t id) { return VcMessageWord(unit, id); }
inline constexpr uint32_t kVcNotifyMask = 0x29FFFE0;

// The id of a received word (bits 5-19).
constexpr uint32_t VcMessageId(uint32_t word) { return (word >> 5) & 0x7FFF; }

// Time-out of the component's send-and-wait exchanges.
inline constexpr int32_t kVcReplyTimeoutMs = 5000;

// ---- The component's two send routines ----------------------------------------------------

// Posts message `id` on `unit` with FwHki_Send. Only the ids of the table
// in vc_hki.cpp are taken, each with its own word form; `length` is a byte
// of which the low five bits count. Any other id prints "VcHki_Send:
// Invalid message ID\n" and answers 7 without sending; otherwise the answer
// is FwHki_Send's.
int VcHki_Send(HwlProcessContext* context, uint32_t unit, uint32_t id, uint8_t length, const uint32_t* payload);

// Sends message `id` on `unit` without payload and waits at most 5000 ms
// for its reply: *reply_length holds on entry the reply words expected
// (low five bits) and receives the reply's length bits; the reply words go
// into `reply`. The answer is FwHki_SendReceive's.
int VcHki_SendReceive(HwlProcessContext* context, uint32_t unit, uint32_t id, uint32_t* reply_length, void* reply);
