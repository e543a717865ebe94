// The kernel capture service: the parser of the capture component's
// messages (component 20) for the chip's two capture channels VC0 and VC1,
// the capture interrupt with its buffer manager that hands every captured
// picture to the display-list manager, the VBI and ANC field rings, mode
// detection on the timer heartbeat with the video mode table, the
// resolution report, VGA sampling-phase detection, and the VBI slicing of
// captions, XDS, teletext, VPS, WSS and GemStar data into the rings user
// space reads.
//
// Nothing here sleeps, allocates or takes a lock: the parser runs with
// local interrupts off and everything else in interrupt or timer context on
// the one processor. The state lives in g_hkd_vc, set by VCHKI_Init at the
// firmware's start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hfw/md/hfw_md.h"
#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_units.h"
#include "hwaccess/hkd/frame/hkd_pict_desc.h"
#include "hwaccess/lld/lld_device.h"

struct tag_VBI_RECORD;

inline constexpr uint32_t VC_COMPONENT = 20;
inline constexpr uint32_t VC_BUFFERS = 8;
inline constexpr uint32_t VC_BAD = 11;
inline constexpr uint32_t VC_START_WORDS = 57;

// Opcodes of the capture component (bits 5-17 of the word).
namespace hkivc {
enum : uint32_t {
  VC_HKI_START = 0,
  VC_HKI_STOP = 1,
  VC_HKI_ONE_SHOT = 2,
  VC_HKI_SET_DISP_INDEX = 3,
  VC_HKI_SET_DATA_FORMAT_VBI = 5,
  VC_HKI_GET_DATA_FORMAT_VBI = 6,
  VC_HKI_SCH_PHASE_CONTROL = 7,
  VC_HKI_SCH_PHASE_CONTROL_EN = 8,
  VC_HKI_SET_CAPTURE_MODE = 9,
  VC_HKI_CAP_VID_TYPE = 10,
  VC_HKI_GET_ANC_BUFFERS = 11,
  VC_HKI_RESOLUTION_REPORT = 12,
  VC_HKI_ENABLE_RESOLUTION_REPORT = 13,
  VC_HKI_DISABLE_RESOLUTION_REPORT = 14,
  VC_HKI_BUFFER_HELD = 15,
  VC_HKI_CAPTURE_BUFFER = 16,
  VC_HKI_RELEASE_BUFFER = 17,
  VC_HKI_RELEASE_BUFFER_2 = 18,
  VC_HKI_CAPTURE_BUFFER_2 = 19,
  VC_HKI_SET_ACTIVE_WIN = 20,
  VC_HKI_PAUSE = 21,
  VC_HKI_RESUME = 22,
  VC_HKI_VIDEO_CALLBACK_ENABLE = 23,
  VC_HKI_VBI_CALLBACK_ENABLE = 24,
  VC_HKI_VIDEO_CALLBACK_DISABLE = 25,
  VC_HKI_VBI_CALLBACK_DISABLE = 26,
  VC_HKI_VBI_BUFFER_READY = 27,
  VC_HKI_VIDEO_BUFFER_READY = 28,
  VC_HKI_CC_CALLBACK_ENABLE = 29,
  VC_HKI_CC_CALLBACK_DISABLE = 30,
  VC_HKI_CC_DATA = 31,
  VC_HKI_XDS_CALLBACK_ENABLE = 32,
  VC_HKI_XDS_CALLBACK_DISABLE = 33,
  VC_HKI_XDS_DATA = 34,
  VC_HKI_GEM_CALLBACK_ENABLE = 38,
  VC_HKI_GEM_CALLBACK_DISABLE = 39,
  VC_HKI_GEM_DATA = 40,
  VC_HKI_VGA_CALLBACK_ENABLE = 41,
  VC_HKI_VGA_CALLBACK_DISABLE = 42,
  VC_HKI_SET_PITCH_ADJUST = 43,
  VC_HKI_CC_SLICER_ENABLE = 44,
  VC_HKI_XDS_SLICER_ENABLE = 45,
  VC_HKI_SET_GEM_BUFFERS = 47,
  VC_HKI_SET_CC_XDS_REF_LINE = 48,
  VC_HKI_TTX_SLICER_ENABLE = 49,
  VC_HKI_TTX_SET_PARAM = 50,
  VC_HKI_TTX_GET_PARAM = 51,
  VC_HKI_TTX_CALLBACK_ENABLE = 52,
  VC_HKI_TTX_CALLBACK_DISABLE = 53,
  VC_HKI_TTX_DATA = 54,
  VC_HKI_VPS_SLICER_ENABLE = 55,
  VC_HKI_VPS_SET_PARAM = 56,
  VC_HKI_VPS_GET_PARAM = 57,
  VC_HKI_VPS_CALLBACK_ENABLE = 58,
  VC_HKI_VPS_CALLBACK_DISABLE = 59,
  VC_HKI_VPS_DATA = 60,
  VC_HKI_WSS_SLICER_ENABLE = 61,
  VC_HKI_WSS_SET_PARAM = 62,
  VC_HKI_WSS_GET_PARAM = 63,
  VC_HKI_WSS_CALLBACK_ENABLE = 64,
  VC_HKI_WSS_CALLBACK_DISABLE = 65,
  VC_HKI_WSS_DATA = 66,
  VC_HKI_HV_DELAY_START = 69,
  VC_HKI_HV_DELAY_STOP = 70,
  VC_HKI_HV_DELAY = 71,
  VC_HKI_SET_GEM_LINE = 72,
  VC_HKI_SOURCE_CONNECT = 73,
  VC_HKI_SET_SCALER_COEFFICIENTS = 74,
  VC_HKI_SET_MODE_THRESHOLD = 75,
  VC_HKI_ENABLE_MODE_DETECTION = 76,
  VC_HKI_MODE_DETECTED = 77,
  VC_HKI_MODE_UNKNOWN = 78,
  VC_HKI_MODE_LOST = 79,
  VC_HKI_LOAD_USER_LUT = 83,
  VC_HKI_VGA_PHASE_DETECT_SETMODE = 84,
  VC_HKI_VGA_PHASE_DETECT_RESTART = 85,
  VC_HKI_VGA_PHASE_HELD = 86,
  VC_HKI_VGA_PHASE = 87,
  VC_HKI_VGA_ANALYSE = 88,
  VC_HKI_VGA_FINAL_PHASE = 89,
  VC_HKI_VGA_SET_PHASE = 90,
  VC_HKI_VGA_TIMEOUT = 91,
  VC_HKI_VGA_FAILED = 92,
  VC_HKI_GET_GAMUT = 93,
  VC_HKI_VGA_ADJUSTED_ERROR = 94,
  VC_HKI_SET_ADC_DITHER = 95,
  VC_HKI_LOAD_ADC_DITHER_TABLE = 96,
};
}  // namespace hkivc

constexpr uint32_t vc_msg_opcode(uint32_t word) { return (word >> 5) & 0x1FFF; }
constexpr uint32_t vc_msg_channel(uint32_t word) { return (word >> 20) & 1; }
// An unsolicited message of the component: channel, opcode, payload words.
constexpr uint32_t vc_notice_word(uint32_t channel, uint32_t opcode, uint32_t length) {
  return (length ? HKD_MSG_PAYLOAD : 0u) | (channel & 1) << 20 | VC_COMPONENT << 21 | (opcode & 0x1FFF) << 5 |
         (length & 0x1F);
}
static_assert(vc_notice_word(0, hkivc::VC_HKI_CC_DATA, 1) == 0x828003E1);
static_assert(vc_notice_word(0, hkivc::VC_HKI_WSS_DATA, 1) == 0x82800841);

// ---- Registers (VC0 / VC1 byte offsets) -----------------------------------------------

namespace vcreg {
// The capture interrupt's status register (the frame's key of its service
// row, given to hkd_irq_set and hkd_irq_clear) and its enable register.
inline constexpr uint32_t INT_STATUS = 0x3B0C;
inline constexpr uint32_t INT_ENABLE = 0x3B08;
inline constexpr uint32_t PLANE1_SLOT[2] = {0x3B20, 0x3B90};  // + 4 x slot
inline constexpr uint32_t PITCH[2] = {0x3B30, 0x3BA0};
inline constexpr uint32_t WINDOW_VSTART[2] = {0x3B34, 0x3BA4};
inline constexpr uint32_t MEASURED_HOFFSET[2] = {0x3B38, 0x3BA8};
inline constexpr uint32_t VBI_EVEN[2] = {0x3B3C, 0x3BAC};
inline constexpr uint32_t VBI_ODD[2] = {0x3B40, 0x3BB0};
inline constexpr uint32_t VBI_WINDOW[2] = {0x3B44, 0x3BB4};
inline constexpr uint32_t VBI_LINE_LENGTH[2] = {0x3B48, 0x3BB8};
inline constexpr uint32_t FORMAT = 0x3B4C;
inline constexpr uint32_t CONTROL_A[2] = {0x3B50, 0x3BC0};
inline constexpr uint32_t MEASURE[2] = {0x3B54, 0x3BC4};
inline constexpr uint32_t CONTROL_B[2] = {0x3B58, 0x3BC8};
inline constexpr uint32_t ANC_ODD[2] = {0x3B5C, 0x3BCC};
inline constexpr uint32_t ANC_EVEN[2] = {0x3B60, 0x3BD0};
inline constexpr uint32_t ONE_SHOT[2] = {0x3B6C, 0x3BDC};
inline constexpr uint32_t STATUS[2] = {0x3B70, 0x3BE0};
inline constexpr uint32_t SUBPHASE[2] = {0x3B8C, 0x3BFC};
inline constexpr uint32_t PLANE2_SLOT[2] = {0x3C00, 0x3D90};
inline constexpr uint32_t SCALER_CONTROL[2] = {0x3C60, 0x3DF0};
inline constexpr uint32_t SCALER_WIDTH[2] = {0x3CA4, 0x3E34};
inline constexpr uint32_t VBI_FORMAT[2] = {0x3CE0, 0x3E70};
inline constexpr uint32_t DITHER_PATTERN = 0x3CE8;
inline constexpr uint32_t ADC_DITHER_LANES = 0x8B40;
inline constexpr uint32_t ADC_DITHER_PATTERN = 0x8B48;
inline constexpr uint32_t TIME_STAMP_LOW = 0x296C;
inline constexpr uint32_t DISPLAY_VTOTAL[2] = {0x1354, 0x1B54};
}  // namespace vcreg

// ---- Records -----------------------------------------------------------------------------

// The surface descriptor of a captured picture (the display-list manager
// and the overlay engine read it; word 3 is the format code).
struct VcSurface {
  uint32_t height;
  uint32_t width;
  uint32_t height2;
  uint32_t format;
  uint32_t zero;
  uint32_t plane1;
  uint32_t plane1_second;
  uint32_t pitch1;
  uint32_t plane1_heights[2];
  uint32_t plane2;
  uint32_t plane2_second;
  uint32_t pitch2;
  uint32_t plane2_heights[2];
  uint32_t size_doubled;
  uint32_t size1;
  uint32_t size1_again;
  uint32_t planes;
  uint8_t planar_byte;
  uint8_t reserved[3];
  uint32_t planar_word;
};
static_assert(sizeof(VcSurface) == 21 * 4 && offsetof(VcSurface, format) == 12);

enum VcBufferState : uint32_t { VC_BUF_FREE = 0, VC_BUF_HOLD_ARMED = 1, VC_BUF_HELD = 2, VC_BUF_RELEASED = 3 };

// A buffer record: its free-list link first, then its picture descriptor.
struct VcBuffer {
  HKI_LIST_ELEMENT link;
  tag_PICT_DESC picture;
  uint32_t state;
  uint32_t index;
};
static_assert(offsetof(VcBuffer, picture) == 4);

// A VBI field record: kind 1 one address, 2 two; field bits (bit 0 even,
// bit 1 odd, shifted left by 2 when the second address is added).
struct VcVbiField {
  uint8_t kind;
  uint8_t fields;
  uint16_t reserved;
  uint32_t first;
  uint32_t second;
};
static_assert(sizeof(VcVbiField) == 12);

struct VcGemStarLine {
  uint8_t line;
  uint8_t in_use;
  uint8_t caption;
  uint8_t reserved;
};

// The VBI buffer context of a channel.
struct VcVbiContext {
  uint32_t current[VC_BUFFERS];
  uint32_t base[VC_BUFFERS];
  uint32_t slot[2];    // even, odd: the buffer index the field's register holds
  uint32_t pair_open;  // the first field of a pair has been seen
  uint32_t count;      // NumVbiBuffers
  uint32_t next_base;
  int32_t sequence;  // field-sequence index, -1 VBI off
  VcVbiField field[VC_BUFFERS];
  tag_VBI_RECORD* pass[VC_BUFFERS];  // the display-list manager's record of each field record
  uint32_t line_length;
  uint32_t first_line;
  uint32_t line_count;
  uint32_t display_lines;
  uint8_t picture_counter;  // 7-bit
  uint8_t gem_count[2];
  uint8_t reserved;
  uint32_t cc_start;        // caption search start line
  uint32_t cc_count;        // 0: a fixed line
  VcGemStarLine gem[5][2];  // [entry][field]
};

// The ANC field ring of a channel.
enum : uint16_t {
  VC_ANC_FREE = 0,
  VC_ANC_FILLED = 1,
  VC_ANC_EVEN = 2,
  VC_ANC_ODD = 4,
  VC_ANC_OVERWRITTEN = 8,
  VC_ANC_REPORTED = 16
};
struct VcAncRing {
  uint32_t address[VC_BUFFERS];
  uint16_t state[VC_BUFFERS];
  uint16_t queue[VC_BUFFERS];
  uint32_t info[VC_BUFFERS];
  uint32_t count;
  uint32_t last;
  uint32_t queued;
};

// A VBI ring of entries (teletext, VPS, WSS) or of caption words.
struct VcRing {
  uint32_t enable;
  uint32_t offset;
  uint32_t size;  // words (captions, XDS) or entries
  uint32_t write;
  uint32_t overflows;
  uint32_t mask[2];  // line masks (teletext: one per field)
  uint32_t status;
  uint32_t in_picture;  // captions and XDS: look inside the picture
};

struct VcGemStar {
  uint32_t count;
  uint32_t capture_line;
  uint32_t current;
  uint32_t previous;
  uint32_t address[VC_BUFFERS];
  uint16_t state[VC_BUFFERS];
  uint16_t reuse[VC_BUFFERS];
  uint32_t changes;
  uint32_t enable;
};

struct VcVbiServices {
  uint32_t video_notify;
  uint32_t vbi_notify;
  int32_t cc_callbacks, xds_callbacks, gem_callbacks, ttx_callbacks, vps_callbacks, wss_callbacks;
  uint32_t vga_notify;
  VcRing cc, xds, ttx, vps, wss;
  VcGemStar gem;
  uint32_t last_caption;         // 0xFFFFFFFF: no caption in the current field
  uint32_t caption_line_offset;  // bytes into the VBI buffer
};

struct VcChannel {
  uint32_t index;
  uint32_t buffer_count;
  uint32_t width;
  uint32_t height;
  uint32_t source;  // CapPortSource
  uint32_t vga_mode;
  uint32_t vga_kind;
  HFW_MODE_INFO mode;
  uint8_t mode_bytes[2];
  uint8_t pitch_adjust;
  uint8_t sequence;
  uint32_t md_allowed;
  const HFW_USER_MODE_ROW* user_lut;
  uint32_t user_lut_count;
  uint32_t scaler_on;
  uint32_t captured;       // captured picture counter (-1 after start)
  uint32_t video_type;     // 1 interlaced, 2 progressive
  uint32_t drop;           // pictures still to drop
  uint8_t start_bytes[2];  // START words 51 and 53
  uint8_t reserved[2];
  uint32_t danger;        // 0 idle, 1 started, 2 first picture reported, 3 stopped
  uint32_t channel_word;  // START word 48
  uint32_t capture_mode;  // opcode 9
  uint32_t start_mask;
  VcBuffer buffers[VC_BUFFERS];
  uint32_t plane_address[2][VC_BUFFERS];  // each buffer's plane addresses from START
  HKI_LIST free_list;
  VcSurface surfaces[VC_BUFFERS];
  VcVbiContext vbi;
  VcAncRing anc;
  struct {
    uint32_t left, top, height, width;
  } window;
  uint32_t skip;
  VcBuffer* last_captured;
  uint32_t hold_request;
  // One-shot.
  uint32_t one_shot_pending;
  uint32_t one_shot_words[6];
  uint32_t one_shot_saved[4];
  uint32_t one_shot_current_field;
  uint32_t saved_pitch;
  uint32_t field_mode;
  uint32_t buffer_mode;
  uint32_t last_sequence;
  uint32_t latched_subphase;
  // Resolution report.
  uint32_t res_enable;
  uint16_t reported_width, reported_height;
  uint32_t last_height, last_width;
  // HV-delay measurement.
  uint32_t hv_measuring;
  uint32_t hv_saved;
  int32_t hv_samples[4];
  uint32_t hv_state;
  uint32_t hv_results[3];
  VcVbiServices svc;
};

// The ADC dither table (1,088 bytes).
struct VcDitherEntry {
  uint32_t key;
  uint32_t mode;
  uint32_t lane_switch;
  uint32_t dither_switch;
  uint32_t flag_a;
  uint32_t flag_b;
  uint32_t pattern_switch;
  uint32_t lanes[20];
};
static_assert(sizeof(VcDitherEntry) == 27 * 4);
struct VcDitherTable {
  uint32_t count;
  uint32_t enable;
  VcDitherEntry entries[10];
};
static_assert(sizeof(VcDitherTable) == 1088);

// ---- Gamut metadata of a channel fed by the HDMI receiver -------------------------------------

// A gamut set: the 100 bytes pictures carry (in this tree the {length,
// packet} block of the receiver's gamut packet or of an override, the rest
// zero) and the raw block of the last packet, which opcode 93 reports.
inline constexpr uint32_t VC_GAMUT_DATA_BYTES = 100;
inline constexpr uint32_t VC_GAMUT_PACKET_BYTES = 28;
struct VcGamutSet {
  uint32_t valid;
  uint8_t data[VC_GAMUT_DATA_BYTES];
  uint8_t raw_length;
  uint8_t raw[VC_GAMUT_PACKET_BYTES];
  uint8_t reserved[3];
};
static_assert(sizeof(VcGamutSet) == 136 && offsetof(VcGamutSet, raw_length) == 104 && offsetof(VcGamutSet, raw) == 105);

enum : uint32_t { VC_GAMUT_NO_SOURCE = 0, VC_GAMUT_HDMI_SOURCE = 4 };
struct VcGamut {
  uint32_t override_active;
  uint32_t source_state;  // 4 while an HDMI source is connected, else 0
  uint32_t instance;      // the receiver instance the callback is registered with
  VcGamutSet received;
  VcGamutSet override_set;
};
static_assert(sizeof(VcGamut) == 12 + 2 * 136 && offsetof(VcGamut, override_set) == 148);

// A gamut boundary description as parseGbd decodes it. Values are
// left-aligned to 16 bits; the range form fills slots 0-5 (minimum of
// components 1, 3 and 2, then their maximum in the same order), the vertex
// form slots 1-11 and 15 (four vertices of three components, in packet
// order).
struct VcGamutBoundary {
  uint32_t colour_space;  // 0, 1, 2 as given, 3 for any other
  uint32_t format;        // 1 vertices, 2 range
  uint8_t precision;      // bits: 8, 10, 12
  uint8_t vertices;       // the vertex form's count (4), 0 for the range form
  uint16_t value[16];
};
static_assert(sizeof(VcGamutBoundary) == 44 && offsetof(VcGamutBoundary, value) == 10);
enum : uint32_t { VC_GBD_VERTICES = 1, VC_GBD_RANGE = 2 };

struct HkdVcState {
  VcChannel channel[HKD_CAPTURES];
  uint16_t binding[HKD_DISPLAYS];  // the channel feeding each display, 0xFFFF none
  uint32_t md_running;
  VcDitherTable dither;
  // Owned copies of the user mode tables (the library reads them while
  // detection runs, for the port's life).
  HFW_USER_MODE_ROW user_rows[HKD_CAPTURES][64];
  VcGamut gamut[HKD_CAPTURES];
};
extern HkdVcState g_hkd_vc;
// The heartbeat count (one for the module).
extern uint32_t g_vc_heartbeats;

// ---- Entries -----------------------------------------------------------------------------

uint32_t VCHKI_Init(tag_HKD_DEVICE_INFO* info);
uint32_t HKI_ParseVCCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
// The graphics parser's and the display callback's idle entries of the
// frame's interface table (vc_idle.cpp).
uint32_t gfxhki_parse_message(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
void c3hki_vblank_handler(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t display);
void VCHKI_Interrupt_Handler(tag_HKD_DEVICE_INFO* info, uint32_t ignored, uint32_t status);
uint32_t VCHKI_BufMngr(tag_HKD_DEVICE_INFO* info, uint32_t slot_bits, VcChannel* ch);
VcBuffer* VCHKI_LockLastBuffer(tag_HKD_DEVICE_INFO* info, VcChannel* ch);
uint32_t VCHKI_ReleaseBuffer(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t index, uint32_t flag);
void vchki_update_dz(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t display, uint32_t snapshot_line);
uint32_t VCHKI_AncBufMngr(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t even);
uint32_t VCHKI_VbiBufMngr(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t odd);
// Opcode 11: the nine reply words.
void vc_collect_anc(VcChannel* ch, uint32_t* reply);

// Mode detection and the mode table.
uint32_t GetVideoModeInfo(uint32_t mode_id, HFW_MODE_INFO* record);
uint32_t VCHKI_EnableModeDetection(tag_HKD_DEVICE_INFO* info, uint32_t channel);
uint32_t VCHKI_DisableModeDetection(tag_HKD_DEVICE_INFO* info, uint32_t channel);
void VCHKIModeDetect_HeartBeat(tag_HKD_DEVICE_INFO* info, void* count_out);
int HfwModeDetect_Notify(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t kind, void* data);
void vc_mode_message(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t opcode, const uint32_t* payload);

// Resolution report and VGA phase.
uint32_t VCHKI_EnableResolutionReport(tag_HKD_DEVICE_INFO* info, uint32_t channel);
uint32_t VCHKI_DisableResolutionReport(tag_HKD_DEVICE_INFO* info, uint32_t channel);
void VCHKI_ResolutionMonitor(tag_HKD_DEVICE_INFO* info, uint32_t status);
uint32_t VCHKI_EnableVGAPhaseDetection(tag_HKD_DEVICE_INFO* info, uint32_t channel);
uint32_t VCHKI_RestartVGAPhaseDetection(tag_HKD_DEVICE_INFO* info, uint32_t channel);
int HfwVGA_Notify(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t ignored, uint32_t kind, void* data);
void vc_vga_message(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t word, uint32_t opcode, const uint32_t* payload);

// VBI input decoding and the VBI service opcodes.
void ProcessVbiData(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t ignored, uint32_t field, uint8_t* buffer);
void ProcessVbiData525i(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t ignored, uint32_t field, uint8_t* buffer);
void ProcessVbiData625i(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t ignored, uint32_t field, uint8_t* buffer);
void ProcessVbiDataGemStar(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t ignored, uint32_t field,
                           uint8_t* buffer);
void ProcessVbiData525iCCActive(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t, uint32_t, uint8_t* picture);
void ProcessVbiData525iXDSActive(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t, uint32_t, uint8_t* picture);
// On the target: the cached alias of an uncached kernel address and the
// cache invalidation of a range; here video memory is coherent.
uint8_t* TranslateKseg1ToKseg0(uint8_t* address);
void InValidateCacheWithoutWriteBack(const void* address, uint32_t length);
void InValidateCacheWithoutWriteBackDeloop(const void* address, uint32_t length);
// Opcodes 23-72; the word is the received one (for acknowledgements).
// `count`: the payload words received.
void vc_vbi_message(tag_HKD_DEVICE_INFO* info, VcChannel* ch, uint32_t word, uint32_t opcode, const uint32_t* payload,
                    uint32_t count);

// The capture scaler (opcode 74): increment, output width and the two
// coefficient sets of a 173-word record; 11 for a shorter record, an
// unknown channel or no record.
inline constexpr uint32_t VC_SCALER_RECORD_WORDS = 173;
uint32_t vcHki_set_ScalerCoefficients(tag_HKD_DEVICE_INFO* info, uint32_t channel, const uint32_t* record,
                                      uint32_t words);

// Gamut metadata: a source of kind 6 connected by opcode 73 (port 0) and
// disconnected by STOP; 4 when the receiver's callback is not (re)registered
// because an override is active or no HDMI source is connected.
uint32_t VCHKI_OnSourceConnect(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t ignored, uint32_t instance);
uint32_t VCHKI_OnSourceDisconnect(tag_HKD_DEVICE_INFO* info, uint32_t channel);
// Replaces the channel's gamut data by 29 bytes ({length, 28 bytes}, also
// the block opcode 93 reports) or, with `on` 0, goes back to the
// receiver's.
uint32_t VCHKI_OnGamutOverride(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t on, const uint8_t* data);
// The receiver's callback for a new gamut packet ({length byte, 28 bytes}):
// kept and sent to user space as opcode 93.
void vcHdmiGamutCallback(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint8_t* packet);
// Opcode 93: the eight reply words (the length capped at 28 in byte 0, then
// the packet's bytes).
void VCHKI_GetGamut(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t* reply);
// The channel's current gamut data (100 bytes) for a captured picture:
// 1 when the set in force is valid, else 0 and nothing copied.
uint32_t VCHKI_GetGamutRange(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint8_t* range);
// Decodes the 28 bytes of a gamut metadata packet: 1, or 0 for precision 3,
// a vertex form whose byte 4 is not 0 or whose count is not 4, or no
// record.
uint32_t parseGbd(const uint8_t* description, VcGamutBoundary* decoded);
// Kept for the component's table; changes nothing.
uint32_t convertVertexToRange();

// Idle entries of the component interface table: the loopback hand-over to
// graphics does nothing.
void LBtoGFX();

// ---- Helpers shared by the service's files -------------------------------------------------

uint32_t vc_rd(tag_HKD_DEVICE_INFO* info, uint32_t offset);
void vc_wr(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t value);
void vc_field(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t lo, uint32_t width, uint32_t value);
// A video-memory offset of a range that lies wholly inside video memory as a
// kernel address, else none.
uint8_t* vc_vmem(tag_HKD_DEVICE_INFO* info, uint32_t offset, uint32_t bytes);
// A message of the component to user space.
void vc_send(tag_HKD_DEVICE_INFO* info, uint32_t channel, uint32_t opcode, uint32_t length, const uint32_t* payload);
VcChannel* vc_channel(uint32_t channel);
// A channel's detected mode (nullptr for a channel above 1), as the HDMI
// receiver reads it when the mode is confirmed.
const HFW_MODE_INFO* vc_channel_mode(uint32_t channel);
// A channel's capture port source (0xFFFFFFFF for a channel above 1), as the
// overlay engine's dynamic contrast reads it.
uint32_t vc_channel_source(uint32_t channel);

// The trace categories.
inline constexpr uint32_t VC_TRACE = 0x20100000;
inline constexpr uint32_t VC_INFO = 0x40100000;
inline constexpr uint32_t VC_WARNING = 0x60100000;
inline constexpr uint32_t VC_ERROR = 0x80100000;
inline constexpr uint32_t VC_VBI_TRACE = 0x20008000;
inline constexpr uint32_t VC_MODE_TRACE = 0x20200000;
inline constexpr uint32_t VC_MODE_ERROR = 0x80200000;
inline constexpr uint32_t VC_VGA_TRACE = 0x24000000;
inline constexpr uint32_t VC_VGA_ERROR = 0x84000000;
inline constexpr uint32_t VC_ASSERT = 0xE8000000;
