// The MPEG audio decoder: MPEG-1, MPEG-2 (lower sampling frequencies) and
// MPEG-2.5, Layers I, II and III: Q24 integers between the stages, the
// transforms and the filter bank in floating point, Q31 samples out.
//
// A decoder instance (`MpegAudioContext`) takes a file's bytes as 32-bit
// big-endian words, keeps them in a ring, finds and confirms frames, and
// decodes one unit per call (a Layer I or II frame, or one Layer III
// granule) to Q31 samples and then to interleaved 16-bit PCM. The player
// owns one instance for playback and the tag reader one for counting frames.
//
// One call cycle: the owner reads the words the context asks for
// (mp3_ReadInput), runs mpa_ParseFrame, and when it answers 0 calls
// mpa_DecodeUnit once per decode unit of the frame before reading again.
#pragma once

#include <cstdint>
#include <cstdio>

struct Mp3ReplayGain;

inline constexpr int kMpaInputWords = 2048;          // input buffer: 8192 bytes
inline constexpr int kMpaRingWords = 2048;           // ring storage: 8192 bytes
inline constexpr uint32_t kMpaDecodeRingWrap = 512;  // the ring the decoder uses: 2048 bytes
inline constexpr uint32_t kMpaMaxFrameBytes = 1728;
inline constexpr int kMpaMaxUnitSamples = 1152;  // per channel
inline constexpr int kMpaGranuleLines = 576;
inline constexpr uint32_t kMpaResetWords = 12;  // words asked for after a reset

// End codes (`MpegAudioContext::end_code`).
inline constexpr int8_t kMpaEndNone = 0;
inline constexpr int8_t kMpaEndNotOpened = 10;
inline constexpr int8_t kMpaEndBadLayer = 12;
inline constexpr int8_t kMpaEndOfFileSearching = 15;
inline constexpr int8_t kMpaEndOfFileInFrame = 16;

// Versions as the header codes them after mapping.
inline constexpr uint8_t kMpaMpeg2 = 0;
inline constexpr uint8_t kMpaMpeg1 = 1;
inline constexpr uint8_t kMpaMpeg25 = 2;
inline constexpr uint8_t kMpaVersionReserved = 3;

// Modes.
inline constexpr uint8_t kMpaStereo = 0;
inline constexpr uint8_t kMpaJointStereo = 1;
inline constexpr uint8_t kMpaDualChannel = 2;
inline constexpr uint8_t kMpaSingleChannel = 3;

// A bit reader over the ring. Positions are absolute bit offsets in the
// stream (modulo 2^32); the ring word is (pos / 32) modulo the ring wrap.
// Reads that would pass `end` answer 0 and set `overrun`, so that nothing
// outside the current frame is ever taken.
struct MpaBitReader {
  uint32_t pos;
  uint32_t end;
  uint8_t overrun;
};

struct MpaHeader {
  uint8_t version;  // kMpaMpeg2, kMpaMpeg1, kMpaMpeg25, kMpaVersionReserved
  uint8_t layer;    // 1, 2, 3; 4 for the reserved code
  uint8_t protection_absent;
  uint8_t bitrate_index;
  uint8_t samplerate_index;
  uint8_t padding;
  uint8_t private_bit;
  uint8_t mode;
  uint8_t mode_extension;
  uint8_t copyright;
  uint8_t original;
  uint8_t emphasis;
  uint32_t bits;  // the 21 header bits after the sync word
  // Derived.
  uint8_t channels;
  uint8_t joint_stereo;
  uint8_t granules;      // per frame: 2 for MPEG-1, else 1
  uint8_t units;         // decode units per frame: 2 for MPEG-1 Layer III, else 1
  uint32_t sample_rate;  // Hz
  uint32_t bitrate;      // kbit/s; 0 for free format
  uint32_t frame_bytes;
  int32_t main_data_bytes;    // Layer III
  uint32_t samples_per_unit;  // 384, 1152 or 576
};

// Whether a frame header can name the rate: the nine of MPEG-1 (32, 44.1
// and 48 kHz), MPEG-2 (16, 22.05, 24) and MPEG-2.5 (8, 11.025, 12).
bool mpa_IsSampleRate(uint32_t hz);

// Layer III side information of one granule and channel.
struct MpaGranuleInfo {
  uint16_t part2_3_length;
  uint16_t big_values;
  uint16_t global_gain;
  uint16_t scalefac_compress;
  uint8_t window_switching;
  uint8_t block_type;
  uint8_t mixed_block;
  uint8_t table_select[3];
  uint8_t subblock_gain[3];
  uint8_t region0_count;
  uint8_t region1_count;
  uint8_t preflag;
  uint8_t scalefac_scale;
  uint8_t count1_table;
};

// The reservoir's room: the 511 bytes later frames may reach back to and
// one frame's own main data.
inline constexpr int kMpaReservoirBytes = 4096;

struct MpaLayer3State {
  uint16_t main_data_begin;
  uint8_t private_bits;
  uint8_t scfsi[2];  // MPEG-1: 4 selection bits per channel
  MpaGranuleInfo granule[2][2];
  uint8_t granule_ok[2];  // the granule decodes (else silence)
  // The reservoir: main data of past frames followed by this frame's.
  uint8_t reservoir[kMpaReservoirBytes + 8];  // 8 zero bytes of read-ahead
  int32_t reservoir_bytes;
  int32_t frame_main_start;  // where this frame's granules begin in the reservoir
  // Scale factors, kept across granules (MPEG-1 selection information).
  uint8_t scalefac_long[2][22];
  uint8_t scalefac_short[2][13][3];
  uint8_t is_max_long[22];  // MPEG-2 intensity stereo: illegal position per band
  uint8_t is_max_short[13];
  uint8_t intensity_scale;
  // Frequency lines, then subband samples.
  int32_t lines[2][kMpaGranuleLines];
  int32_t nonzero[2];  // lines beyond this index are zero
  int32_t overlap[2][kMpaGranuleLines];
};

struct MpaLayer12State {
  uint8_t allocation[2][32];
  uint8_t scfsi[2][32];
  uint8_t scalefactor[2][3][32];
  uint8_t sblimit;
  uint8_t bound;
  uint8_t table_set;
};

// Synthesis filter bank history of one channel: the matrixed values of the
// last 16 time slots (the newest and 15 before it, in units of 2^-24), each
// slot stored twice.
struct MpaSynthHistory {
  float slots[32][32];
  uint32_t newest;
};

struct MpegAudioContext {
  FILE* file;  // null when none

  // Input: words read from the file, converted from big-endian.
  uint32_t input[kMpaInputWords];
  uint32_t words_to_read;
  uint32_t words_read;
  uint32_t words_pending;   // read but not yet copied into the ring
  uint8_t input_short;      // the last read brought fewer words than asked for
  uint8_t last_word_bytes;  // bytes of the file in the last word read (1 to 4)

  // The bit ring.
  uint32_t ring[kMpaRingWords];
  uint32_t ring_wrap;        // words, a power of two
  uint32_t ring_write;       // stream bytes written (absolute)
  uint32_t search_pos;       // stream byte the frame search looks at next (absolute)
  uint32_t bytes_available;  // ring_write - search_pos
  MpaBitReader header_reader;

  MpaHeader header;

  // Sync state.
  uint8_t locked;
  uint32_t reference;  // the 21 header bits after the sync word, masked
  uint32_t mask;
  uint32_t search_bytes;        // bytes skipped by the search
  uint32_t words_since_search;  // words copied since the search last started
  uint32_t free_format_bytes;   // measured free-format frame length without padding

  // The current frame.
  uint8_t frame_ready;  // parsed, decode units pending
  uint8_t units_left;
  uint8_t unit_index;    // Layer III granule of the next unit
  uint32_t frame_start;  // absolute byte of the frame's sync word
  uint32_t frames_parsed;

  uint16_t crc_read;
  uint16_t crc_computed;
  uint8_t bad_frame;
  int8_t end_code;

  MpaLayer12State l12;
  MpaLayer3State l3;

  // Output: the unit buffer (Q31 PCM per channel after synthesis), the
  // synthesis history per channel and the interleaved 16-bit samples.
  int32_t unit[2][kMpaMaxUnitSamples];
  uint32_t unit_samples;  // per channel in the last unit
  uint8_t unit_channels;
  MpaSynthHistory synth[2];
  int16_t pcm[2 * kMpaMaxUnitSamples];
  int16_t* output;  // where the interleaved samples go (the pcm buffer)

  // Gapless playback. A Layer III stream's first frame may be the encoder's
  // Info (or Xing) frame, which carries no audio and is not played; its LAME
  // header gives the encoder's delay and padding, which are trimmed (with the
  // decoder's own delay of kMpaDecoderDelay samples) as players do.
  uint8_t info_frame;  // the parsed frame is the Info frame
  uint8_t end_known;   // play_left counts down to the stream's end
  uint32_t skip_left;  // samples per channel still to drop at the start
  uint32_t play_left;  // samples per channel still to play when end_known

  // The replay gain the output stage applies: the track's own (the player's
  // instance), or null for the gain of the last tag read (g_mp3_replay_gain).
  // Set after each reset.
  const Mp3ReplayGain* replay_gain;
};

// The synthesis' delay in samples, which the encoder's delay in a LAME header
// does not include.
inline constexpr uint32_t kMpaDecoderDelay = 529;

// Decoder reset: clears every state, asks for kMpaResetWords words and sets
// the ring wrap to the decoder's 512 words. Returns the wrap.
int mpa_Reset(MpegAudioContext* ctx);

// Drops everything buffered (ring and input) and the end-of-input mark; for
// callers that reposition the file outside the decoder.
void mpa_DropInput(MpegAudioContext* ctx);

// Appends the words read last to the ring; returns the bytes available.
uint32_t mpa_CopyInput(MpegAudioContext* ctx);

// Bit readers over the ring (n = 0 to 32).
uint32_t mpa_ReadBits(MpegAudioContext* ctx, MpaBitReader* reader, int n);
uint32_t mpa_ReadBit(MpegAudioContext* ctx, MpaBitReader* reader);
uint32_t mpa_ReadByte(MpegAudioContext* ctx, MpaBitReader* reader);
uint32_t mpa_ReadWord(MpegAudioContext* ctx, MpaBitReader* reader);
// One byte of the ring at an absolute stream byte position.
uint32_t mpa_RingByte(const MpegAudioContext* ctx, uint32_t pos);

// Copies the input, then finds the next frame. 0: a frame is ready to
// decode; 1: more input is needed (words_to_read is set) or the end code
// was set.
int mpa_ParseFrame(MpegAudioContext* ctx);

// Decodes the next unit of the parsed frame into the unit buffer (Q31) and
// the interleaved 16-bit output. Answers the samples per channel of the
// unit, or 0 when no unit is pending (or the layer is reserved: end code 12).
// Gapless trimming leaves out samples at the start and end of a stream with
// a LAME header: a unit trimmed whole is decoded and the frame's next one
// given instead; 0 when the frame has none left (the Info frame gives 0).
int mpa_DecodeUnit(MpegAudioContext* ctx);

// The Q31 samples of the last unit, channel 0 or 1 (a mono unit has its
// samples in channel 0 only).
const int32_t* mpa_UnitSamples(const MpegAudioContext* ctx, int channel);

// CRC-16 of the standard (polynomial 0x8005, MSB first): feeds the low
// `bits` bits of `value`.
uint16_t mpa_CrcUpdate(uint16_t crc, uint32_t value, int bits);
