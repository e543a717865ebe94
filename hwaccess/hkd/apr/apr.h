// The kernel side of the audio post-processing component. Instances 0 and
// 1 take PCM from a source stream element, run the chain of sound
// processors over it in blocks of 256 frames and write the result to a
// destination stream element (high-priority tasklet 2); instance 2 takes
// the 32-bit words of an input that carries IEC 61937 bursts, extracts the
// AC-3 frames and feeds them to the compressed-audio decoder's input
// element (a job of the scheduler's idle task).
#pragma once

#include <cstddef>
#include <cstdint>

#include "hwaccess/hkd/apr/apr_dsp.h"
#include "hwaccess/lld/lld_device.h"

inline constexpr uint32_t APR_INSTANCES = 3;
inline constexpr uint32_t APR_PREPROCESS = 2;
inline constexpr uint32_t APR_WORK_WORDS = 16384;
inline constexpr uint32_t APR_WORK_BYTES = APR_WORK_WORDS * 4;
inline constexpr uint32_t APR_MAX_BUFFERS = 512;
inline constexpr uint32_t APR_PAYLOAD_WORDS = 22;
inline constexpr uint32_t APR_BLOCK_FRAMES = 256;
inline constexpr uint32_t APR_SYNC_LOSS_BYTES = 6177;

// Message commands (bits 5-9 of the word).
enum : uint32_t {
  APR_CMD_INIT = 1,
  APR_CMD_CLOSE = 2,
  APR_CMD_START = 3,
  APR_CMD_STOP = 4,
  APR_CMD_SET_ENABLED = 5,
  APR_CMD_SET = 6,
  APR_CMD_CONNECT_SRC = 7,
  APR_CMD_CONNECT_DST = 8,
};
inline constexpr uint32_t apr_msg_command(uint32_t w) { return (w >> 5) & 0x1F; }
inline constexpr uint32_t apr_msg_type(uint32_t w) { return (w >> 10) & 0x1FF; }
inline constexpr uint32_t apr_msg_instance(uint32_t w) { return (w >> 19) & 0x3; }

// processingFlags: the stages.
enum : uint32_t {
  APR_TONE = 0x1,
  APR_LOUDNESS = 0x2,
  APR_SRS_SURROUND = 0x4,
  APR_PEQ = 0x8,
  APR_LRS = 0x20,
  APR_AGC = 0x40,
  APR_SRS_TRUVOLUME = 0x80,
  APR_SRS_DEFINITION = 0x100,
};

inline constexpr uint32_t APR_NO_SOURCE = 0x3000001;
inline constexpr uint32_t APR_NO_DESTINATION = 0x3000002;

// Sample-width and decoder registers.
inline constexpr uint32_t APR_REG_I2S_SEL = 0x3504;    // bits 24-30: the element of the I2S input
inline constexpr uint32_t APR_REG_I2S_FMT = 0x2648;    // bit 20 on, bits 18-19 width
inline constexpr uint32_t APR_REG_SPDIF_SEL = 0x3420;  // bits 24-30: the element of the S/PDIF input
inline constexpr uint32_t APR_REG_SPDIF_FMT = 0x240C;  // bit 31 on, bits 14-15 width; bit 18 decoder parser
inline constexpr uint32_t APR_PARSER_ENABLE = 1u << 18;
inline constexpr uint32_t APR_REG_TICKS = 0x296C;     // free-running down-counter, half the reference
inline constexpr uint32_t APR_REG_COUNTERS = 0x3818;  // six counters up to 0x382C

// Conversion of the source into the work buffer.
enum : uint32_t { APR_COPY = 0, APR_WIDEN16 = 1, APR_WIDEN32 = 2 };

struct AprRing {
  uint32_t start, end, pos;  // bus addresses
  uint32_t prev_start, prev_end, prev_pos;
  uint32_t seen;        // the first pass took the ring
  uint32_t mode;        // source conversion
  uint32_t no_element;  // destination without an element: the source's ring
  uint32_t index;       // destination: the buffer being written
  uint32_t buffers;     // destination: its descriptor count
  uint32_t next_validate;
  uint32_t validated;  // output destination: validated once
  uint32_t received;   // output destination: bytes written since the start
  uint32_t ahead;      // output destination: the writing's bytes ahead of its reader after the last pass
  uint8_t filled[APR_MAX_BUFFERS];
};

// The depacketizer of instance 2.
struct AprParser {
  uint32_t state;     // 0 idle, 1 hunt, 2 Pb, 3 type, 4 sync, 5 header, 6 frame
  uint32_t aligned;   // the preamble filled one word
  uint16_t saved[4];  // sync, CRC and header words
  uint32_t saved_count;
  uint32_t words_left;  // 16-bit words of the frame still to copy
  uint32_t hunt_bytes;  // bytes since the last burst
  uint32_t sync_lost;
  uint32_t last_type;
  uint32_t out_word;   // output word being assembled
  uint32_t out_index;  // bytes in it
  uint32_t resets;     // output resets since the start
};

struct AprInstance {
  AprRing src, dst;
  uint32_t sampleBytes;
  uint32_t channels;
  uint32_t sampleRate;
  uint32_t latencyMs;
  uint32_t fifoLagBytes;
  uint32_t lagSet;
  uint32_t sharesDestination;
  uint32_t processingFlags;
  uint32_t started;
  uint32_t srcElement, dstElement;
  AprParser parser;
  TONE_REC tone;
  LOUDNESS_REC loudness;
  AGC_REC agc;
  LRS_REC lrs;
  PEQ_BAND peq[5];
  SRS_REC srs;
  uint32_t workFill;
  uint32_t workRead;
};

struct AprLoadStats {
  uint32_t passes;
  uint32_t busy_us;
  uint32_t counters[6];
};

struct AprState {
  uint32_t aprStarted;
  uint32_t aprInitialised;
  tag_HKD_DEVICE_INFO* device;  // recorded by the first init, forgotten by the last close
  AprInstance inst[APR_INSTANCES];
  uint8_t work[2][APR_WORK_BYTES];  // instances 0 and 1
  // Load statistics: accumulators and the last full second's report.
  uint32_t load_last_ticks;
  uint32_t load_have_last;
  uint32_t load_elapsed_us;
  uint32_t load_busy_us;
  uint32_t load_passes;
  uint32_t load_counter_last[6];
  uint32_t load_counter_acc[6];
  AprLoadStats load;
};

extern AprState g_apr;

// At every firmware start: no instance is initialised or started.
void hkd_apr_device_start();

// The message parser of the component; always 0.
uint32_t HkiApr_ParseMsg(tag_HKD_DEVICE_INFO* info, uint32_t word, uint32_t* payload);
void hkd_apr_init(tag_HKD_DEVICE_INFO* info, uint32_t instance);
void hkd_apr_close(tag_HKD_DEVICE_INFO* info, uint32_t instance);
uint32_t hkd_apr_start(tag_HKD_DEVICE_INFO* info, uint32_t instance);
void hkd_apr_stop(tag_HKD_DEVICE_INFO* info, uint32_t instance);
void hkd_apr_set_enabled(uint32_t instance, uint32_t flags);
void hkd_apr_set(uint32_t instance, uint32_t type, const uint32_t* payload);
void hkd_apr_connect_src(uint32_t instance, uint32_t element);
void hkd_apr_connect_dst(uint32_t instance, uint32_t element);
// The output rate in Hz from the primary sampling-frequency code, 0 unknown.
uint32_t hkd_apr_output_rate(tag_HKD_DEVICE_INFO* info);
// The stage chain over a block, in place.
void hkd_apr_run_chain(AprInstance* a, void* buffer, uint32_t bytes, uint32_t channel_offset);

// The idle-task job of instance 2 and the body of tasklet 2.
void hkd_apr_preprocess(tag_HKD_DEVICE_INFO* info);
void HKIAPR_PostProcessTasklet(unsigned long data);

// The audio sync's J offset base: 900 less 90 per millisecond of the
// post-processing latency of instance 0 (instance 1 when instance 0 is
// not initialised); 900 while no instance is initialised.
uint32_t HkiApr_GetJOffsetBase(tag_HKD_DEVICE_INFO* info);

// AC-3 frame sizes in 16-bit words, indexed frmsizecod x 3 + fscod.
extern const uint16_t FrameSizeCodetable[38 * 3];
