// The MPEG video-decoder host: the kernel side of the video decoder
// (component 21). Each of the chip's physical decoders (one or two) is
// shared by four virtual decoders, each a decoder context that user space
// opens, configures, starts and stops by component messages. Play control
// runs once per display refresh for the active context of each physical
// decoder (VDCHKI_WalkList, called from the overlay engine's refresh).
//
// The message parser runs with local interrupts off in the caller of the
// message; play control runs from the refresh interrupt path and from
// STOP_IMMEDIATE; nothing else overlaps them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/frame/hkd_records.h"
#include "hwaccess/hkd/ovl/ovl_engine.h"
#include "hwaccess/hkd/frame/hkd_pict_desc.h"
#include "hwaccess/uapi/vyr_vdc.h"
#include "hwaccess/uapi/vyr_vdc_ops.h"

inline constexpr uint32_t VDC_FRAME_BUFFERS = 8;
inline constexpr uint32_t VDC_LAYOUT_WORDS = 29;
inline constexpr uint32_t VDC_COMPONENT = 21;
inline constexpr uint32_t VDC_INFO_LEVEL = 0x20200000;
inline constexpr uint32_t VDC_NO_MACROBLOCKS = 123456789;  // the last-macroblock-count word: no value yet

// VDC message word fields.
constexpr uint32_t vdc_msg_physical(uint32_t w) { return (w >> 20) & 1u; }
constexpr uint32_t vdc_msg_virtual(uint32_t w) { return (w >> 18) & 3u; }
constexpr uint32_t vdc_msg_command(uint32_t w) { return (w >> 5) & 0x1FFFu; }
constexpr uint32_t vdc_msg_arg(uint32_t w) { return w & 0x1Fu; }
constexpr uint32_t vdc_msg_slot(uint32_t w) { return (w >> 27) & 0xFu; }
// A message of the host to user space: component 21, the decoder index in
// bits 18-20, the command, a reply slot and a payload length.
constexpr uint32_t vdc_message_word(uint32_t index, uint32_t command, uint32_t length, uint32_t slot) {
  return (length ? 0x80000000u : 0u) | (slot & 0xFu) << 27 | VDC_COMPONENT << 21 | (index & 7u) << 18 |
         (command & 0x1FFFu) << 5 | (length & 0x1Fu);
}

// Run states, play types and decode-cycle states.
enum : uint8_t {
  VDC_RUN_STOPPED = 0,
  VDC_RUN_STARTING = 1,
  VDC_RUN_RUNNING = 3,
  VDC_RUN_RESTART = 4,
};
enum : uint8_t { VDC_PLAY_PAUSED = 0, VDC_PLAY_SLOW = 1, VDC_PLAY_FAST = 2, VDC_PLAY_NORMAL = 3, VDC_PLAY_STEP = 4 };
enum : uint8_t { VDC_CYCLE_IDLE = 0, VDC_CYCLE_DECODING = 2, VDC_CYCLE_RELEASED = 3 };

// A frame buffer of a context: a list link, then its picture descriptor.
struct VdcFrameBuffer {
  HKI_LIST_ELEMENT link;
  tag_PICT_DESC desc;
};
static_assert(offsetof(VdcFrameBuffer, desc) == 4);

using VdcWalkCallback = void (*)(tag_HKD_DEVICE_INFO* info, uint32_t value);

// One virtual decoder. OPEN wipes it, all but its place on the active list.
struct VdcCntxt {
  HKI_LIST_ELEMENT link;  // on the physical decoder's list of active contexts
  // Identity and hardware.
  uint32_t reg_block;
  uint8_t physical;
  uint8_t virtual_decoder;
  uint8_t index;  // physical x 4 + virtual: the display-list manager's source instance
  uint8_t reserved0;
  uint32_t control_shadow;          // register +0x40
  uint32_t config_shadow;           // registers +0x60 and +0x180
  uint32_t picture_control_shadow;  // register +0x5C
  // Settings from messages.
  uint32_t pes_parser_off;
  uint32_t reserve_fourth_buffer;
  uint32_t four_buffer_mode;
  uint32_t bypass_mpeg1_fix;
  uint32_t ignore_errors;
  uint16_t error_options;
  uint16_t retry_limit;
  uint32_t decode_error_control;
  uint32_t decode_behind_scan;
  uint32_t force_search_sh;
  uint32_t decimated_stream;
  uint32_t crc_reports;
  uint32_t sync_reports;
  uint32_t frame_reports;
  uint32_t error_reports;
  uint32_t auto_recover;
  uint8_t seqhdr_report_mode;
  uint8_t user_data_mask;
  uint8_t frame_buffers;  // number of frame buffers in use
  uint8_t si_connection;  // stream-interface connection
  uint32_t extension_selectors;
  uint32_t user_data_offset;
  uint32_t user_data_size;
  uint32_t extension_data_offset;
  uint32_t extension_data_size;
  uint32_t frame_store_set;  // SET_PICTURE_BUFFER_PARAMS was taken
  uint32_t luma_base;
  uint32_t chroma_base;
  uint32_t lossy_limit;     // pixels
  uint32_t max_frame_size;  // pixels
  uint8_t stc_first;
  uint8_t stc_second;
  uint8_t p_mute_count;
  uint8_t frame_selection_mode;
  uint16_t selected_temporal_reference;
  uint16_t reserved1;
  int32_t stc_shift;
  uint32_t layout_main[VDC_LAYOUT_WORDS];
  uint32_t layout_alt[VDC_LAYOUT_WORDS];
  uint32_t bitrate_interval_ms;
  uint32_t bitrate_restart;
  // Play state.
  uint32_t active;
  uint8_t run_state;
  uint8_t play_type;
  uint8_t speed_factor;
  uint8_t decode_cycle_state;
  uint32_t step_pending;
  uint32_t step_reply_slot;
  uint32_t stop_reply_slot;
  uint32_t lock_reply_slot;
  uint8_t sync_mode;
  uint8_t sync_active;
  uint8_t lock_state;
  uint8_t field_pair_state;
  uint32_t sync_start_countdown;
  uint32_t decoder_held;
  uint32_t error_flags;
  uint32_t accumulated_errors;
  uint32_t stall_no_input;       // due refreshes without input
  uint32_t stall_input_pending;  // of those, with data in the FIFO
  uint32_t stall_slow;           // refreshes with slow progress
  uint32_t drop_bits;
  uint32_t last_macroblocks;
  uint32_t refresh_cycle;
  uint32_t next_active_cycle;
  uint32_t active_cycle;
  uint32_t postpone_mark;
  uint32_t picture_shown;
  uint32_t first_seqhdr_pending;
  uint32_t end_flush;
  uint32_t mpeg1;
  uint32_t decode_in_progress;
  uint32_t stall_check;
  uint32_t submission_postponed;
  uint32_t submission_postponed_prev;
  uint32_t repeat;  // the waiting picture is a repeat
  uint32_t vtimer_number;
  uint32_t vtimer_period;
  VdcWalkCallback walk_callback;
  uint32_t walk_value;
  // Buffer manager.
  HKI_LIST free_buffers;
  VdcFrameBuffer* forward_ref;
  VdcFrameBuffer* backward_ref;
  VdcFrameBuffer* decode_target;
  VdcFrameBuffer* waiting;
  VdcFrameBuffer* saved;
  VdcFrameBuffer* locked;
  VdcFrameBuffer* last_submitted;
  uint32_t frame_period;  // 90 kHz ticks
  uint16_t b_since_anchor;
  uint16_t group_p;
  uint16_t group_b;
  uint16_t prev_group_p;
  uint16_t prev_group_b;
  uint16_t keep_p;
  uint16_t keep_b;
  uint16_t reserved2;
  uint32_t group_repeats;
  uint32_t fast_skip;
  uint8_t muted_p_countdown;
  uint8_t reserved3[3];
  uint32_t dbs_working;  // decode-behind-scan working copy
  uint32_t decoded_pictures;
  uint32_t refresh_total;
  // Stream headers.
  uint8_t aspect_ratio;
  uint8_t frame_rate_code;
  uint16_t coded_width;
  uint16_t coded_height;
  uint16_t display_width;
  uint16_t display_height;
  uint16_t reserved4;
  // Synchronisation results kept for the queries.
  int32_t pts_correction;
  int32_t pts_minus_stc_ms;  // 0x7FFFFFFF while unknown
  uint32_t last_pts_low;
  uint32_t last_pts_high;
  int32_t scaled_pts_error;
  uint32_t last_sync_delay;
  VdcFrameBuffer buffers[VDC_FRAME_BUFFERS];
  // The frame store as the overlays read it, the surface record every
  // submitted picture points to (its buffer is the picture's buffer index).
  VideoSurface store_surface;

  // ---- Stream headers (the picture handler's readout) ----
  uint8_t sequence_byte;  // bits 16-23 of the sequence word
  uint8_t progressive_sequence;
  uint8_t display_format;  // 5 or 6 for SD, 1 for HD, or the display extension's
  uint8_t coding_type;     // 1 I, 2 P, 3 B (4 counts as 1)
  uint8_t structure;       // 1 top field, 2 bottom field, 3 frame
  uint8_t top_field_first;
  uint8_t repeat_first_field;
  uint8_t progressive_frame;
  uint8_t extension_bit11;
  uint8_t centre_count;  // frame-centre offsets of the picture (0 to 3)
  uint8_t mpeg1_transition;
  uint8_t display_size_coded;
  uint16_t temporal_reference;
  uint16_t reserved5;
  uint32_t gop_time_code;
  uint32_t closed_group;
  uint32_t broken_link;
  int16_t centre_h[3];
  int16_t centre_v[3];
  uint32_t reg98;
  // ---- Buffer manager ----
  uint8_t film_cadence;  // 15 or 63: the step last taken
  uint8_t fields_not_shown_total;
  uint8_t fields_not_shown_since;
  uint8_t parity_toggle;
  uint32_t sync_delay_answer;  // SyncDelay's answer at the last submission
  uint32_t scan_pts;           // PTS from the scan: bits 1-32
  uint8_t scan_pts_bit0;
  uint8_t scan_pts_pending;
  int8_t scan_position;  // 1 this picture, -1 the next, 0 not found
  uint8_t user_data_found;
  uint16_t user_data_lengths[10];
  uint64_t last_hw_pts;  // 33 bits
  uint64_t first_pts;
  uint32_t first_pts_seen;
  const uint32_t* layout_in_effect;
  VdcFrameBuffer scratch;      // absorbs the decode of skipped pictures; never shown
  VdcFrameBuffer* unprepared;  // the picture to show whose time on screen is not yet worked out
  uint32_t countdown_muted;    // the muted-P-frame countdown ran for it
  // ---- Synchronisation ----
  uint8_t settle;  // pictures whose delay is not decided after a reset
  uint8_t reserved6[3];
  int32_t pending_sync_delay;  // refresh periods
  int32_t delay_confirmation;  // refresh periods
  struct Slot {
    uint64_t previous_pts;
    uint32_t history[19];  // the STC sample: a snapshot record (word 4 set while it holds one)
    int32_t phase;
    uint32_t dead_zone;  // 27 MHz ticks
    int32_t last_drift;
    uint32_t spare;  // cleared with the phase
  } slots[3];
  // ---- User data ----
  uint32_t user_data_write;  // write positions in the two areas
  uint32_t extension_data_write;
  // ---- Error recovery ----
  uint32_t recovery_state;
  uint32_t retry_count;
  uint32_t error_picture_type;
};

// The host's part of the firmware data: the contexts and what is kept per
// physical decoder and for the whole device.
struct VdcDeviceState {
  VdcCntxt contexts[VDC_PHYSICAL][VDC_VIRTUAL];
  HKI_LIST active[VDC_PHYSICAL];
  uint8_t active_count[VDC_PHYSICAL];  // contexts ever added to the active list
  uint8_t save[VDC_PHYSICAL];
  uint8_t restore[VDC_PHYSICAL];
  uint8_t physical_count;  // decoders the chip has
  VdcCntxt* current[VDC_PHYSICAL];
  uint32_t engine_started[VDC_PHYSICAL];
  uint32_t emergency_buffer;  // video-memory address
  uint32_t inputflush_buffer;
  uint32_t bitrate_total;  // bytes of the running measurement
  uint32_t bitrate_start_ms;
  // The genlock servo's working values (one decoder at a time).
  struct Genlock {
    uint32_t decoder;
    uint32_t period;
    uint32_t snapshot[19];
    uint32_t total_dots;
    uint32_t total_lines;
    uint32_t request[10];
    uint32_t result;
  } genlock;
};
extern VdcDeviceState g_vdc;

VdcCntxt* vdc_context(uint32_t physical, uint32_t virtual_decoder);

// ---- Message interface -------------------------------------------------------------

uint32_t HKI_ParseVDCCommand(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
// The QUERY_DYNAMIC reply of a kind: `out` (6 words) and its length.
void BuildReply(uint32_t kind, const VdcCntxt* context, uint32_t* out, uint32_t* out_words);
uint32_t HKI_SndMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
void EnableMpegInterrupts(tag_HKD_DEVICE_INFO* info, uint32_t physical);
void DisableMpegInterrupts(tag_HKD_DEVICE_INFO* info, uint32_t physical);

// ---- Virtual decoders and play control ---------------------------------------------

uint32_t VDCHKI_Init(tag_HKD_DEVICE_INFO* info);
uint32_t VDCHKI_InitVirtualDecoder(tag_HKD_DEVICE_INFO* info, uint32_t physical, uint32_t virtual_decoder);
void VDCHKI_Restart(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
// 1 when the engine did not come out of reset or never passed its test
// decode, else 0.
uint32_t ResetDecoder(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
void HoldDecoder(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
void ReleaseDecoder(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
// 1 when the active context's picture is complete and the engine released.
uint32_t VDCHKI_WalkList(tag_HKD_DEVICE_INFO* info, uint32_t unused, uint32_t decoder_index, VdcWalkCallback callback,
                         uint32_t value);
void VDCHKI_PlayCntrl(tag_HKD_DEVICE_INFO* info, VdcCntxt* context, uint32_t physical);
void calculateBitrate(tag_HKD_DEVICE_INFO* info, uint32_t bytes, uint32_t physical);

// The reads of ResetDecoder's settling wait: 5000 steady reads in a row,
// within at most this many reads.
inline constexpr uint32_t VDC_SETTLE_STEADY_READS = 5000;
inline constexpr uint32_t VDC_SETTLE_MAX_READS = 20000;

// ---- Buffer manager: the compressed-data buffer and tiled frame stores ------------

// One entry (word A, word B) of a stream-interface connection's descriptor.
struct VdcSiEntry {
  uint32_t a;
  uint32_t b;
};
void vdc_si_read(tag_HKD_DEVICE_INFO* info, uint32_t connection, VdcSiEntry out[4]);
void vdc_si_write(tag_HKD_DEVICE_INFO* info, uint32_t connection, const VdcSiEntry in[4]);

void CheckInputBufferFullness(tag_HKD_DEVICE_INFO* info, VdcCntxt* context, uint32_t* fullness, uint32_t* free_bytes);
void MakeSIBuffer(tag_HKD_DEVICE_INFO* info);
uint32_t GetTileAddr(tag_HKD_DEVICE_INFO* info, VdcCntxt* context, uint32_t base, uint32_t x, uint32_t y,
                     uint32_t pitch, uint32_t swap);

// The picture header of a context's physical decoder (the decoder's
// interrupt status in `status`).
void VDCHKI_BufMngr(tag_HKD_DEVICE_INFO* info, uint32_t status, VdcCntxt* context);
// The next frame buffer to decode into, or null.
VdcFrameBuffer* NextTarget(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
void ScanCompressedVideo(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
void ProgramBufferCntrl(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
void SetVdcThrottle(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
void VDCHKI_ProgCntxtReg(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
void VDCHKI_BufMngrCntxt(tag_HKD_DEVICE_INFO* info, uint32_t physical);
void DumpBufferList(tag_HKD_DEVICE_INFO* info, VdcCntxt* context, const char* prefix);
// How far back from the read position the PTS scan walks at most.
inline constexpr uint32_t VDC_SCAN_MAX_BYTES = 65536;

// ---- PTS/STC synchronisation and display genlock ------------------------------------

inline constexpr uint32_t VDC_NO_PREVIOUS_PTS = 0x38524337;  // a slot's previous PTS after a reset
inline constexpr uint32_t VDC_SNAPSHOT_WORDS = 19;
inline constexpr uint32_t VDC_SLOTS = 3;
inline constexpr uint32_t VDC_NO_SLOT = 0xFFFF;
inline constexpr uint32_t VDC_GENLOCK_LEVEL = 0x20008000;

// The STC of the context's assigned STC through its overlay's display:
// bits 1-32 in *stc, bit 0 in *ext (when given).
void ReadSTC(tag_HKD_DEVICE_INFO* info, VdcCntxt* context, uint32_t* stc, uint32_t* ext);
// 1 when the waiting picture must wait for its PTS, else 0.
uint32_t SyncDelay(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
// With a picture, its PTS check for a display slot (0 to 2); without one,
// a step of the genlock servo for the decoder. Bit 1 of flags keeps the
// slot's STC sample. `record` is the slot's display record (null: the
// overlay engine's record of display `slot`).
void ComparePtsToStc(tag_HKD_DEVICE_INFO* info, tag_PICT_DESC* picture, const tag_OVL_DISPLAY_RECORD* record,
                     uint32_t slot, uint32_t decoder_index, uint32_t flags);
void ResetPtsStcSync(VdcCntxt* context);
void RestartVdcGenlocking(tag_HKD_DEVICE_INFO* info, uint32_t decoder_index, uint32_t keep_phase);
// PTS minus STC in milliseconds (VDC_PTS_UNKNOWN while unknown).
int32_t VdcPtsMinusSTC(tag_HKD_DEVICE_INFO* info, uint32_t decoder_index);
// The decoders the chip has (g_vdc's count), as the overlay engine's refresh reads it.
uint32_t vdc_physical_count();
// The active, synchronising decoder on those STCs, or 255.
uint32_t MapStcCounterToVdcIndex(tag_HKD_DEVICE_INFO* info, uint32_t stc_first, uint32_t stc_second);

// ---- Picture handling ------------------------------------------------------------------

void VDCHKI_PictureHandler(tag_HKD_DEVICE_INFO* info, uint32_t status_register, uint32_t status);
void VdcGetRegs(tag_HKD_DEVICE_INFO* info, VdcCntxt* context, uint32_t status);
void SetPictureInfo(tag_HKD_DEVICE_INFO* info, VdcCntxt* context, tag_PICT_DESC* picture);
void SubmitPicture(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
// One step of error recovery: the action bits (1 decode, 2 skip to the next
// I picture, 4 conceal, 0x10 flush, 10 restart after a sequence end).
uint32_t VdcErrorHandler(tag_HKD_DEVICE_INFO* info, VdcCntxt* context, uint32_t picture_status, uint32_t unused);
void ResetVideoDecoder(tag_HKD_DEVICE_INFO* info, VdcCntxt* context);
// Key: progressive_sequence << 5 | progressive_frame << 4 | structure << 2 |
// top_field_first << 1 | repeat_first_field; byte 0 the field code.
extern const uint32_t TableOfTruth[64];

// ---- User data and scan events -----------------------------------------------------------

void CollectUserData(tag_HKD_DEVICE_INFO* info, uint32_t physical);
void DiscardUserData(tag_HKD_DEVICE_INFO* info, uint32_t physical);
void VDCHKI_ScanEvent(tag_HKD_DEVICE_INFO* info, VdcCntxt* context, uint32_t physical, uint32_t value, uint32_t flag);

// A decoder register of a context: read, and written with its register-write event.
uint32_t vdc_rd(tag_HKD_DEVICE_INFO* info, const VdcCntxt* context, uint32_t offset);
void vdc_wr(tag_HKD_DEVICE_INFO* info, const VdcCntxt* context, uint32_t offset, uint32_t value);
