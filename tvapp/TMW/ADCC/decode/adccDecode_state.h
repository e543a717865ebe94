// The caption decoder's own records: the shared caption hardware context,
// the decode state of one instance (ordering of the user-data records, the
// DTVCC packet assembler, the CEA-708 service buffers, the input queue,
// the two threads and the timers), and the operations the decoder's files
// share. The module sees decode/adccDecode.h only.
#pragma once

#include <atomic>
#include <cstdint>

#include "tvapp/TMW/ADCC/adcc_instance.h"
#include "tvapp/TMW/ADCC/decode/cc608.h"
#include "tvapp/chiplib/capture/hwl_vc.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_thread.h"

// ---- Results of the decoder ------------------------------------------------------------------

inline constexpr int32_t ADCC_DECODE_OK = 0;
inline constexpr int32_t ADCC_DECODE_CHIP = 2;
inline constexpr int32_t ADCC_DECODE_NO_STATE = 5;
inline constexpr int32_t ADCC_DECODE_NO_MEMORY = 6;
inline constexpr int32_t ADCC_DECODE_ARGUMENT = 14;
inline constexpr int32_t ADCC_DECODE_LOCK = 71;

// ---- The shared hardware context -------------------------------------------------------------

inline constexpr uint32_t ADCC_USER_DATA_BUFFER = 16512;  // "VDC User Data Buffer"
inline constexpr uint32_t ADCC_USER_DATA_REPORTED = 0x4000;
inline constexpr uint32_t ADCC_SLICER_BUFFER = 2048;
inline constexpr uint32_t ADCC_SLICER_HALF = 1024;
inline constexpr int32_t ADCC_NONE = -1;
inline constexpr int32_t ADCC_OPEN_FAILED = -2;

struct AdccSlicerSlot {
  uint8_t* virt;
  uint32_t phys;
  uint32_t cc_buffer;   // caption half (+0)
  uint32_t xds_buffer;  // XDS half (+1024)
  int32_t owner;        // -1 free, else the instance number
};

struct AdccHwContext {
  uint32_t mode;  // 0: one capture port for both paths, 1: two
  uint8_t* user_data_virt;
  uint32_t user_data_phys;
  uint32_t user_data_aligned;  // rounded up to 128: what the video decoder is given
  uint8_t* slicer_virt;
  uint32_t slicer_phys;
  AdccSlicerSlot slots[2];
  HwlProcessContext* chip;
  uint32_t chip_opened;
  int32_t decoder;  // 0 or 1; -1 none; -2 after a failed open
  HWL_HANDLE vdc;
  int32_t port_a;  // -1 none, -2 after a failed open
  int32_t port_b;
  HWL_HANDLE capture_a;
  HWL_HANDLE capture_b;
  uint32_t reports_on;  // user-data reports were switched on (for good)
};

// ---- The decode state ------------------------------------------------------------------------

inline constexpr uint32_t ADCC_NODES = 8;
inline constexpr uint32_t ADCC_HISTORY = 8;
inline constexpr uint32_t ADCC_READ_ENTRIES = 256;
inline constexpr uint32_t ADCC_QUEUE_PAIRS = 512;   // analogue: {field, byte 1, byte 2}
inline constexpr uint32_t ADCC_QUEUE_NOTICES = 64;  // digital: {kind, value}
inline constexpr uint32_t ADCC_PTS_AHEAD = 450000;  // 5 s at 90 kHz
inline constexpr uint32_t ADCC_NO_SEQUENCE = 15;
inline constexpr uint32_t ADCC_PRESENCE_COUNT = 12;
inline constexpr uint32_t ADCC_RECORD_HEADER = 12;
inline constexpr uint32_t ADCC_RECORD_MAX = ADCC_RECORD_HEADER + 3 + 2047 + 3;  // header, padding, payload

// Formats seen in a picture.
inline constexpr uint8_t ADCC_FORMAT_A53 = 1u << 1;
inline constexpr uint8_t ADCC_FORMAT_SCTE20 = 1u << 2;

// One user-data record waiting for its picture.
struct AdccUserDataNode {
  AdccUserDataNode* next;
  uint32_t pts;
  uint32_t picture;
  const uint8_t* record;
  uint32_t size;                  // bytes of the record that may be read
  uint8_t copy[ADCC_RECORD_MAX];  // an injected record's own copy
};

// One CEA-708 service's ring of command bytes (indices wrap at 256; one
// byte kept free), and the countdown of the Delay that holds it back.
struct Cea708Service {
  uint8_t ring[256];
  uint8_t write;
  uint8_t read;
  uint8_t scan;           // end of the bytes examined for DelayCancel and Reset
  uint8_t delay_running;  // the Delay at the read index counts since delay_since_ms
  uint32_t delay_since_ms;
};

// The DTVCC packet assembler.
struct AdccDtvccAssembler {
  uint32_t state;  // 0 header, 1 extended service number, 2 in a block, 4 packet finished
  uint32_t service;
  uint32_t block_left;
  uint32_t packet_left;
  uint32_t render_on;  // copied at the block header
  uint32_t sequence;   // 0-3, 15 none yet
  uint32_t delivered;  // service data has been appended (set once)
  uint8_t buffer[128];
  uint32_t length;
};

// One field's line-21 pass-through: up to 3 pairs, first byte low.
struct AdccPassThrough {
  uint16_t pairs[3];
  uint32_t count;
};

struct AdccNotice {
  uint32_t kind;  // 0 user-data record (value: its offset), 1 picture (value: its PTS)
  uint32_t value;
};

enum : uint32_t { ADCC_THREAD_IDLE = 0, ADCC_THREAD_RUNNING = 1, ADCC_THREAD_EXIT = 2 };

struct AdccDecodeState {
  uint32_t decodeLock;
  // chip handles
  HWL_HANDLE vdc;
  HWL_HANDLE capture;
  int32_t slot;  // slicer slot held (-1 none)
  uint32_t cc_buffer;
  uint32_t xds_buffer;
  HWL_HANDLE display;
  // line-21 decoder's presence (the router's own state is its issue's)
  uint32_t field1_flag;
  uint32_t field2_flag;
  AdccPassThrough pass[2];
  std::atomic<uint32_t> line21_erased;  // the erase burst went out last: the output shows nothing
  uint32_t presence_608;                // starts at 12
  uint32_t present_608;
  Cc608Decoder line21;  // the pair router, its channels and the XDS decoder
  // 708 state
  AdccDtvccAssembler dtvcc;
  Cea708Service* services[ADCC_708_SERVICES];
  uint32_t delays_expired;  // a Delay ran out: every later pass interprets
  // user-data ordering
  AdccUserDataNode nodes[ADCC_NODES];
  AdccUserDataNode* free_list;
  AdccUserDataNode* pending;
  uint32_t current_pts;
  uint32_t released_pts;
  uint32_t released_picture;
  uint32_t released_any;
  uint8_t history[ADCC_HISTORY];
  uint32_t history_index;
  uint8_t history_or;
  uint32_t last_picture;
  uint32_t frame_rate;
  // timers (ms of the monotonic clock, 0 = not running)
  uint32_t selected_608_ms;
  uint32_t user_data_ms;
  uint32_t valid_608_ms;
  // the last line-21 entry of a picture's cc_data, valid or padding: the
  // stream still carries the line-21 channel
  uint32_t carried_608_ms;
  uint32_t watchdog_708_ms;
  uint32_t wait_708_ms;
  uint32_t reset_708_requested;
  // the capture read buffer
  VcCcData read_buffer[ADCC_READ_ENTRIES];
  // the input queue: line-21 pairs of an analogue instance, notices of a
  // digital one (each ring keeps one entry free)
  uint8_t pairs[ADCC_QUEUE_PAIRS * 3];
  uint32_t pair_write;
  uint32_t pair_read;
  AdccNotice notices[ADCC_QUEUE_NOTICES];
  uint32_t notice_write;
  uint32_t notice_read;
  uint32_t queue_dropped;  // input refused because its ring was full
  uint32_t queue_mutex;
  uint32_t input_event;
  // the input thread
  std::atomic<uint32_t> input_running;
  VyrCore_TaskId input_task;
  uint32_t input_ended;  // event: the input thread has left its loop
  // the decoder thread
  VyrCore_TaskId decoder_task;
  std::atomic<uint32_t> decoder_state;
  std::atomic<uint32_t> pause_request;
  uint32_t resume_event;
  uint32_t wake_event;
  uint32_t decoder_ended;  // event: the decoder thread has ended
  // the video-memory aperture (user-data records are read in place)
  uint8_t* aperture;
  uint32_t record_low;  // the user-data buffer's offsets: records lie in [low, high)
  uint32_t record_high;
  AdccHwContext* context;
};

// ---- Shared between the decoder's files --------------------------------------------------------

// The monotonic clock in ms, never 0 (0 means "not running").
uint32_t adcc_now_ms();
// Takes and releases the decodeLock (1 on success).
bool adcc_decode_take(AdccDecodeState* decode);
void adcc_decode_give(AdccDecodeState* decode);

// One of the decoder's mutexes (`&AdccDecodeState::decodeLock`, `queue_mutex`)
// held for a scope, taken with adcc_decode_lock's tries; a null decoder, or a
// lock that failed, holds nothing. `text` and `path` go to the lock calls.
class AdccDecodeGuard {
 public:
  AdccDecodeGuard(AdccDecodeState* decode, uint32_t AdccDecodeState::* mutex, const char* text, const char* path);
  ~AdccDecodeGuard();
  AdccDecodeGuard(const AdccDecodeGuard&) = delete;
  AdccDecodeGuard& operator=(const AdccDecodeGuard&) = delete;
  bool held() const { return held_; }

 private:
  AdccDecodeState* decode_;
  uint32_t mutex_ = 0;
  const char* text_;
  const char* path_;
  bool held_ = false;
};

// Input queue (adccDecodeAnalogThread.cpp): pushes answer false when the
// ring is full (the entry is dropped and counted).
bool adcc_queue_push_pair(AdccDecodeState* decode, uint32_t field, uint8_t byte1, uint8_t byte2);
bool adcc_queue_push_notice(AdccDecodeState* decode, uint32_t kind, uint32_t value);
void adcc_queue_flush(AdccDecodeState* decode);
// Takes every queued item and feeds it to the decoders (one input-thread wake-up).
void adcc_input_drain(AdccInstance* instance);
// The input thread's body (its argument the AdccInstance): waits on the
// input event and drains the queue until it is stopped.
void adcc_input_thread(void* instance);
int32_t adcc_input_thread_start(AdccInstance* instance);
void adcc_input_thread_stop(AdccDecodeState* decode);

// Decoder thread (adccDecode708Thread.cpp). Its body (its argument the
// AdccInstance): a pass every 10 ms while running, paused on the resume
// event, ended by the exit state.
void adcc_decoder_thread(void* instance);
void adcc_decoder_thread_start(AdccInstance* instance);
void adcc_decoder_thread_pause(AdccDecodeState* decode);
void adcc_decoder_thread_end(AdccDecodeState* decode);
// One pass of the caption body (or of the XDS body for an instance without
// captions), with the decodeLock held.
void adcc_decoder_pass(AdccInstance* instance);

// The user-data path (adccDecode.cpp): a notice of the input thread, and
// queueing of one record by presentation time (decodeLock held).
void adcc_user_data_notice(AdccInstance* instance, uint32_t kind, uint32_t value);
// An injected record (copy) is kept by the node; a reported one is read in place.
void adcc_queue_record(AdccInstance* instance, const uint8_t* record, uint32_t size, bool copy);
// The line-21 pass-through of one decoded pair (decodeLock held).
void adcc_pass_through(AdccInstance* instance, uint32_t field, uint8_t byte1, uint8_t byte2);
// The 708 reset: service buffers freed, caption services reset, line-21 decoder reset.
void adcc_reset_708(AdccInstance* instance);

// User data and DTVCC packets (adccUserData.cpp).
// 0, or 14 when the record ends before what it announces.
int32_t adcc_parse_user_data(AdccInstance* instance, AdccDecodeState* decode, const uint8_t* record, uint32_t size);
void adcc_dtvcc_start(AdccInstance* instance, AdccDecodeState* decode, uint8_t header);
void adcc_dtvcc_byte(AdccInstance* instance, AdccDecodeState* decode, uint8_t byte);
// The two list operations on the node lists.
void adcc_list_insert_after(AdccUserDataNode* after, AdccUserDataNode* node);
void adcc_list_unlink(AdccUserDataNode** head, AdccUserDataNode* node);
// Words of a record header.
inline uint32_t adcc_record_word(const uint8_t* record, uint32_t index) {
  return static_cast<uint32_t>(record[4 * index]) | static_cast<uint32_t>(record[4 * index + 1]) << 8 |
         static_cast<uint32_t>(record[4 * index + 2]) << 16 | static_cast<uint32_t>(record[4 * index + 3]) << 24;
}
inline uint32_t adcc_record_length(const uint8_t* r) { return adcc_record_word(r, 0) & 0x7FFu; }
inline uint32_t adcc_record_padding(const uint8_t* r) { return (adcc_record_word(r, 0) >> 23) & 3u; }
inline uint32_t adcc_record_picture(const uint8_t* r) { return adcc_record_word(r, 1) & 0x3FFu; }
inline uint32_t adcc_record_pts(const uint8_t* r) { return adcc_record_word(r, 2); }
// The payload's byte i (stored in groups of four in reverse order).
inline uint8_t adcc_payload_byte(const uint8_t* record, uint32_t i) {
  return record[(ADCC_RECORD_HEADER + adcc_record_padding(record) + i) ^ 3u];
}
// Bytes of the record its header claims, rounded up to whole words.
inline uint32_t adcc_record_extent(const uint8_t* r) {
  return (ADCC_RECORD_HEADER + adcc_record_padding(r) + adcc_record_length(r) + 3u) & ~3u;
}

// CEA-708 service buffers and interpreter (cea708.cpp).
void cea708_service_append(AdccInstance* instance, uint32_t service, const uint8_t* bytes, uint32_t count);
int32_t cea708_run_services(AdccInstance* instance);
void cea708_free_services(AdccDecodeState* decode);
// The length of the unit at a position with n bytes available (0: incomplete).
uint32_t cea708_unit_length(const Cea708Service* service, uint8_t at, uint32_t n);
// Counts down the Delays at the heads of the services, in tenths of a
// second on the set's clock from the time each became its service's next
// command: true when one ran out.
bool cea708_count_delays(AdccDecodeState* decode, uint32_t now_ms);
