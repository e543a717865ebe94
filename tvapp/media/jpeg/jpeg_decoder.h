// The imaging engine's JPEG decoder: baseline sequential Huffman-coded
// frames of 8-bit samples, one interleaved scan, grey or three components
// with 4:4:4, 4:2:2, 4:4:0 or 4:2:0 sampling. It finds markers and reads the
// table and header segments, decodes the entropy-coded MCU rows of a region
// of the picture, and transforms each 8x8 block straight to N x N samples
// for a scale N/8 (N = 1..16), chroma already doubled onto the luma grid.
//
// `JpegDecoder` is one decode context (one decode or one header probe); the
// photo decode driver (imaging/img_decode.h) opens, drives and closes it.
// Every operation answers an engine status (imaging/img_status.h).
#pragma once

#include <cstdint>

#include "tvapp/media/imaging/img_reader.h"

struct ExifInfo;

// State word bits.
inline constexpr uint32_t kJpegStateOpen = 0x1;
inline constexpr uint32_t kJpegStateHeader = 0x2;
inline constexpr uint32_t kJpegStateAbort = 0x80010000u;  // both bits: stop at the next check
inline constexpr uint32_t kJpegStateClosed = 0xFFFFFFFFu;

// Parse mask bits: segments read rather than skipped (DRI is always read).
inline constexpr uint32_t kParseFrame = 0x01;
inline constexpr uint32_t kParseScan = 0x02;
inline constexpr uint32_t kParseQuant = 0x08;
inline constexpr uint32_t kParseHuffman = 0x10;
inline constexpr uint32_t kParseExif = 0x20;
inline constexpr uint32_t kParseDecode = 0x1F;  // everything a decode needs
inline constexpr uint32_t kParseProbe = 0x27;   // headers and Exif, no tables

// Block step flags of the MCU layout, applied after a block is output.
inline constexpr uint8_t kStepRight = 0x01;
inline constexpr uint8_t kStepLeft = 0x02;
inline constexpr uint8_t kStepDown = 0x10;
inline constexpr uint8_t kStepUp = 0x20;

inline constexpr int kMaxBlocksPerMcu = 6;

// Bits of the Huffman lookahead tables (at most 16).
inline constexpr int kJpegLookaheadBits = 11;
inline constexpr uint32_t kJpegLookahead = 1u << kJpegLookaheadBits;
// Bits of the table that steps over dropped AC codes (at most 16).
inline constexpr int kJpegSkipBits = 11;
inline constexpr uint32_t kJpegSkip = 1u << kJpegSkipBits;
// The run field of a lookahead entry ending the block: past any block's end.
inline constexpr uint32_t kJpegFastAcEnd = 64u << 8;

struct HuffmanTable {
  uint8_t class_id;          // the segment's Tc/Th byte
  uint8_t counts[16];        // codes of length 1..16
  uint8_t values[256];       // symbols in segment order (at most 255)
  uint8_t code_length[256];  // per symbol value, 0 without a code
  // Decode structures. A lookup entry of 0 or more is the symbol whose code
  // the next 8 bits begin; a negative one is a tree node. Node -(2k+1) owns
  // tree entries 2k (next bit 1) and 2k+1 (next bit 0).
  int16_t lookup[256];
  int16_t tree[512];
  // The lookahead the block loop decodes by, built from the above: for the
  // next kJpegLookaheadBits bits, 0x8000 | bits taken << 8 | symbol where
  // they settle the symbol, else 0 (a longer code: the tree walk decides).
  uint16_t fast[kJpegLookahead];
  // The same for AC codes with their value bits: where those bits hold
  // a code and all its value bits, value << 16 | run << 8 | bits taken
  // (value the dequantisation's input), for ZRL 15 << 8 | bits taken (a
  // zero value), for a code ending the block kJpegFastAcEnd | run << 8 |
  // bits taken (symbol 0 has run 0), else 0.
  uint32_t fast_ac[kJpegLookahead];
  // Where a value code's entry in fast_ac leaves room in the lookahead for
  // the next code with its value bits (or for symbol 0's own code, the end
  // of block), that code as fast_ac gives it, but with the bits of both
  // codes taken; else 0.
  uint32_t fast_ac_next[kJpegLookahead];
  // For AC codes whose coefficients are dropped: where the next
  // kJpegSkipBits bits begin with one or more whole codes with their value
  // bits (ending at the first end of block), end of block << 16 | positions
  // advanced << 8 | bits taken, else 0. All 0 in a table built without it.
  uint32_t skip_ac[kJpegSkip];
};

struct QuantTable {
  uint8_t precision;  // 8 or 16
  int16_t* values;    // 64 values in zig-zag order ("Q-Table")
};

struct JpegComponent {
  uint8_t id;
  uint8_t sampling;   // horizontal factor in the high nibble, vertical in the low
  uint8_t tq;         // quantisation table
  uint8_t selectors;  // DC table in the high nibble, AC table in the low
  int16_t dc_pred;
  uint16_t block_code;  // output block width << 8 | height
  uint16_t block_x;     // position in the sample buffer
  uint16_t block_y;
  // The picture writer's cursors (byte addresses in the picture).
  uint8_t* start_cursor;
  uint8_t* row_cursor;
  uint8_t* cursor;
  uint8_t row_parity;
  uint32_t rows_written;  // source rows written so far
  uint32_t chroma_taken;  // source rows given to chroma in transposed pictures
};

// The oriented picture writer's set-up.
struct JpegWriter {
  int32_t start;   // pixels from the buffer start
  int32_t x_step;  // output pixels per source sample along a source row
  int32_t y_step;  // output pixels per source row
  uint32_t flags;
  uint32_t width;  // output picture
  uint32_t height;
};

struct JpegDecoder {
  uint32_t state;
  uint32_t parse_mask;
  // Progress, read by other threads.
  uint32_t key;
  uint16_t total_rows;
  uint16_t rows_done;
  ExifInfo* exif;  // a header probe's Exif result
  DataBufMgr* src;

  // Frame header.
  uint8_t frame_marker;
  uint8_t precision;
  uint8_t nf;
  uint16_t width;   // X
  uint16_t height;  // Y
  // Scan header.
  uint8_t ns;
  uint8_t ss;
  uint8_t se;
  uint8_t ahal;
  uint8_t scan_comp[4];  // frame component index per scan position

  JpegComponent comp[4];
  QuantTable quant[4];
  HuffmanTable* dc_table[4];
  HuffmanTable* ac_table[4];

  uint16_t restart_interval;  // MCUs, 0 = none
  uint16_t mcus_since_restart;
  uint8_t expected_rst;  // 0..7

  // Bit reader: the top `bit_count` bits of the buffer are the next bits of
  // the stream, 17 to 32 of them between reads (two bytes are loaded
  // whenever 16 or fewer are left, so a code of up to 16 bits is always
  // whole in the buffer).
  uint32_t bit_buf;
  int8_t bit_count;
  uint8_t pending_marker;

  // Region, set by the decode driver.
  uint16_t crop_top, crop_bottom, crop_left, crop_right;
  uint16_t margin_left, margin_top, margin_right, margin_bottom;  // output samples inside the edge MCUs
  uint16_t mcus_per_row;
  uint16_t mcus_left;
  uint16_t rows_above;
  uint16_t mcus_right;
  uint16_t rows_below;
  uint16_t mcus_in_region;
  uint16_t rows_in_region;
  uint32_t blocks_per_region_row;
  uint32_t crop_width, crop_height;

  JpegWriter writer;

  uint8_t scale;      // N
  uint8_t layout;     // 0 grey, 1 Y 1x1, 2 Y 2x1, 3 Y 1x2, 4 Y 2x2
  uint8_t mcu_width;  // source pixels
  uint8_t mcu_height;
  uint8_t mcu_out_width;  // output samples
  uint8_t mcu_out_height;
  uint8_t blocks_per_mcu;
  uint8_t block_comp[kMaxBlocksPerMcu];
  uint8_t block_steps[kMaxBlocksPerMcu];

  uint8_t* samples;  // "Sample Buffer": one MCU row of one component
  uint32_t sample_stride;
  uint32_t sample_rows;  // per MCU row
  uint32_t copy_count;   // samples to copy per row
  int16_t* coef;         // "DCT Coeff Buffer": one MCU row of the region
};

// ---- Markers and headers -------------------------------------------------------

int jpeg_read_header(JpegDecoder* c);
int jpeg_read_markers(JpegDecoder* c, uint8_t* code);
int jpeg_next_marker(DataBufMgr* src, uint8_t* code);
int jpeg_skip_segment(DataBufMgr* src);
int jpeg_expect_eoi(JpegDecoder* c);

// ---- Entropy decoding -------------------------------------------------------------

extern const uint8_t kJpegZigzag[80];  // zig-zag position -> natural position

int jpeg_get_bits(JpegDecoder* c, int n, uint32_t* value);
int jpeg_start_bits(JpegDecoder* c);
// Builds a table's decode structures; without `skip_table` its skip_ac is
// left zero (the block loop then steps over dropped codes one by one).
int jpeg_build_huffman_table(HuffmanTable* t, bool skip_table = true);
int jpeg_decode_huffman(JpegDecoder* c, const HuffmanTable* t, uint8_t* symbol);
int jpeg_decode_mcu_row(JpegDecoder* c);
int jpeg_skip_mcu(JpegDecoder* c);
int jpeg_skip_mcu_row(JpegDecoder* c);
int jpeg_process_restart(JpegDecoder* c);
int jpeg_seek_restart_rows(JpegDecoder* c, uint16_t* rows_skipped);

// ---- Scaled inverse DCT and block output ----------------------------------------------

// Transforms the component's blocks of the MCU row into the sample buffer,
// clearing each block's coefficient rows its transform read (the first
// min(H, 8)): the next row's decode stores into zeros.
int jpeg_output_component(JpegDecoder* c, int component);
// The transform for an output block of W x H samples (code W << 8 | H) of
// any size the decoder uses; false for a size it has none for.
bool jpeg_idct(uint16_t code, const int16_t* coef, uint8_t* out, int stride);
// The same transforms one column and one row at a time, as a CPU without
// vector registers runs them; jpeg_idct gives the same samples.
bool jpeg_idct_portable(uint16_t code, const int16_t* coef, uint8_t* out, int stride);

void idct_6x12(const int16_t* coef, uint8_t* out, int stride);
void idct_7x7(const int16_t* coef, uint8_t* out, int stride);
void idct_7x14(const int16_t* coef, uint8_t* out, int stride);
void idct_8x8(const int16_t* coef, uint8_t* out, int stride);
void idct_8x16(const int16_t* coef, uint8_t* out, int stride);
void idct_9x9(const int16_t* coef, uint8_t* out, int stride);
void idct_10x5(const int16_t* coef, uint8_t* out, int stride);
void idct_10x10(const int16_t* coef, uint8_t* out, int stride);
void idct_11x11(const int16_t* coef, uint8_t* out, int stride);
void idct_12x6(const int16_t* coef, uint8_t* out, int stride);
void idct_12x12(const int16_t* coef, uint8_t* out, int stride);
void idct_13x13(const int16_t* coef, uint8_t* out, int stride);
void idct_14x7(const int16_t* coef, uint8_t* out, int stride);
void idct_14x14(const int16_t* coef, uint8_t* out, int stride);
void idct_15x15(const int16_t* coef, uint8_t* out, int stride);
void idct_16x8(const int16_t* coef, uint8_t* out, int stride);
void idct_16x16(const int16_t* coef, uint8_t* out, int stride);

// Scaled-size arithmetic.
int32_t muldiv_round(int32_t a, int32_t b, int32_t c);
uint32_t muldiv_ceil(uint32_t a, uint32_t b, uint32_t c);
uint32_t muldiv_floor(uint32_t a, uint32_t b, uint32_t c);

// ---- In-block chroma upsampling (N = 9..16) --------------------------------------------

void upsample_h2(int n, uint8_t* block, int stride);
void upsample_v2(int n, uint8_t* block, int stride);
void upsample_h2v2(int n, uint8_t* block, int stride);

// ---- The state word, shared with the engine's abort and progress queries -----------

inline uint32_t jpeg_state_word(const JpegDecoder* c) { return __atomic_load_n(&c->state, __ATOMIC_RELAXED); }
inline bool jpeg_abort_requested(const JpegDecoder* c) {
  return (jpeg_state_word(c) & kJpegStateAbort) == kJpegStateAbort;
}
