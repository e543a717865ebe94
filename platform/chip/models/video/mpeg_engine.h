// Inside the MPEG decoder model: the decoding engine that reads the
// compressed stream from the decoder's input element, parses it and decodes
// its pictures (mpeg_engine.cpp), and the decoder state it shares with the
// register side (mpeg_model.cpp). See mpeg_model.h for what the host sees.
#pragma once

#include <cstdint>

#include "platform/chip/models/video/mpeg_model.h"

namespace chip {
namespace mpeg_engine {

inline constexpr uint32_t kFifoPackets = 64;
inline constexpr uint32_t kFifoBytes = 4096;
inline constexpr uint32_t kInputBytes = 8192;     // read from the element, not yet taken by the PES layer
inline constexpr uint32_t kUnitBytes = 1u << 20;  // one picture with the headers before it
inline constexpr uint32_t kMarks = 512;           // PES headers and payload runs in a unit
inline constexpr uint32_t kPrefetch = 1200;       // the element's read position runs this far ahead of the parser
inline constexpr uint32_t kLogEntries = 512;
inline constexpr uint64_t kNsPerMacroblock = 2000;  // the engine's decoding speed on the board clock

enum Phase : uint32_t {
  kIdle = 0,          // not started (or reset)
  kSeekSequence = 1,  // drops everything up to a sequence header
  kHeaders = 2,       // parses the headers up to the next picture's first slice
  kWaitOrder = 3,     // the picture header is out; waits for the host's decode order
  kPicture = 4,       // ordered: reads the picture to its end, then decodes it
};

enum PesState : uint32_t { kPesSync = 0, kPesHeader = 1, kPesPayload = 2, kPesSkip = 3 };

// Where a stretch of the unit came from in the element's bytes, and the
// PES header (if any) in front of it.
struct Mark {
  uint32_t at;     // unit offset of its first byte
  uint8_t header;  // a PES header starts this stretch
  uint8_t has_pts;
  uint8_t trick;  // a DSM trick-mode byte came with it
  uint8_t trick_byte;
  uint32_t latched;  // the parser has passed it
  uint32_t reserved;
  uint64_t raw;  // element byte count of its first byte
  uint64_t pts;
};

struct StreamHeaders {
  uint32_t width, height;
  uint32_t aspect, rate_code;
  uint32_t bit_rate, vbv;
  uint32_t profile, progressive_sequence, chroma;
  uint32_t size_ext;
  uint32_t video_format, display_size;
  uint32_t gop;
  uint32_t extension_seen;  // a sequence extension followed the sequence header: MPEG-2
  uint32_t sequence_seen;
};

struct Engine {
  uint32_t phase;
  uint32_t epoch;  // the codec's life: a reset or a new search starts it afresh
  // Raw input: element bytes read and not yet taken by the PES layer.
  uint8_t in[kInputBytes];
  uint32_t in_len;
  uint64_t raw_read;   // element bytes read since the engine's start
  uint64_t raw_taken;  // of them, taken by the PES layer
  // PES layer.
  uint32_t pes_state;
  uint32_t pes_need;       // header bytes wanted before the header parses
  uint32_t pes_left;       // payload (or skipped) bytes left of a packet of known length
  uint32_t pes_unbounded;  // the payload runs to the next system start code
  // The unit: a picture and the headers before it, as elementary stream.
  uint8_t unit[kUnitBytes];
  uint32_t unit_len;
  uint32_t scan;  // start codes before this offset have been seen
  Mark marks[kMarks];
  uint32_t mark_count;
  int32_t open_at;  // the start code whose header is still open (-1 none)
  uint32_t open_code;
  uint32_t user_level;  // 0 sequence, 1 group, 2 picture: where user data now belongs
  // The stream as parsed.
  StreamHeaders seq;
  uint32_t pending_status;  // status bits of the headers since the last picture
  uint32_t picture_seen;    // the unit holds a picture header
  uint32_t picture_word;    // +0x94
  uint32_t picture_type;
  uint32_t temporal_reference;
  uint32_t structure;
  uint32_t centre[3];
  uint32_t centre_count;
  uint32_t header_errors;
  uint32_t header_ready;    // the picture's headers are parsed; the header waits for its prefetch
  uint64_t ready_raw;       // element bytes the parser had taken at the first slice start code
  uint32_t ordered;         // the host ordered the decode of the picture whose header is out
  uint32_t order;           // the buffer control of that order
  uint32_t overflow;        // the unit outgrew its buffer: dropped up to the next sequence header
  uint32_t end_found;       // ordered: the picture's end is in the unit, at picture_end
  uint32_t slices_missing;  // the picture ended before any slice (at picture_end)
  uint32_t picture_end;
  uint64_t start_ns;        // board time the decode could start (the order, the release)
  uint64_t due_ns;          // board time the decode of a picture whose end is found completes
  uint32_t wake;            // a register write changed what the engine may do
  uint32_t more;            // the last run stopped at its bound of steps with work left
  uint32_t progress_bytes;  // not yet counted in +0x130
  uint32_t progress_errors;
  uint32_t first_field_stored;
  uint32_t raise_bits;   // interrupt status bits to raise once the engine lets go
  uint32_t si_raise[4];  // the stream controller's interrupt points passed by the reads
};

struct PictureLogEntry {
  uint32_t status;         // bits raised with the header
  uint32_t picture_word;   // +0x94
  uint32_t pts_latched;    // +0x08 bit 7
  uint64_t pts;            // the PTS registers at the header
  uint32_t raw_position;   // element bytes the parser had taken, up to the first slice start code
  uint32_t order;          // the decode order (0 until ordered)
  uint32_t errors;         // what the decode left in +0x54
  uint32_t stored;         // the picture went into its buffer
  uint32_t decode_status;  // the bits raised with its decode
  mpeg::MpegHeaders regs;
};

struct Decoder {
  uint32_t block;
  int index;
  uint32_t reset_reads;
  uint32_t settle_reads;
  bool writes_picture;
  uint32_t reset_left;
  uint32_t busy_left;
  mpeg::MpegModelStats stats;
  // The user-data FIFO.
  uint32_t packets[kFifoPackets];
  uint32_t packet_count;
  uint8_t bytes[kFifoBytes];
  uint32_t byte_count;
  uint32_t byte_read;
  // The engine and what it reported.
  Engine engine;
  PictureLogEntry log[kLogEntries];
  uint32_t log_count;
};

uint32_t phys(const Decoder& d, uint32_t offset);
// CRC-32 (IEEE, reflected) of `n` bytes on from `crc` (the running value,
// neither inverted on entry nor on return), as the decoder's luma CRC
// register has it: by carry-less multiplication where the processor has it.
uint32_t crc32(const uint8_t* p, uint32_t n, uint32_t crc);
// The same by tables alone (the reference the fast one is held to).
uint32_t crc32_tables(const uint8_t* p, uint32_t n, uint32_t crc);
// The test's observer of stored pictures (mpeg::set_store_observer).
void notify_stored(const Decoder& d, uint32_t index);
// The stream controller's notice that input may have come for the decoder
// (a Decoder*) whose engine found none: whatever runs the engines in real
// time is woken (called under the stream controller's lock, from any thread).
void input_may_come(void* decoder);

// The user-data FIFO (the model's lock held).
bool fifo_push(Decoder& d, uint32_t kind, const uint8_t* bytes, uint32_t count);
// A decoded picture into the buffer that `order` names; false when nothing
// was stored (dropped, no frame store, too large). With `luma_crc` it also
// answers the luma's CRC (inverted, as the CRC register holds it), stored
// or not: each row as it is stored, while the row is at hand.
bool store_picture(const Decoder& d, uint32_t order, const mpeg::MpegPicture& picture, uint32_t luma_stride,
                   uint32_t chroma_stride, uint32_t* luma_crc = nullptr);

// The engine (the model's lock held).
void engine_reset(Decoder& d);
void engine_start(Decoder& d);                           // the engine was enabled
void engine_search_sequence(Decoder& d);                 // the host asked for a sequence-header search
void engine_flush_input(Decoder& d);                     // the input FIFO was flushed
void engine_order(Decoder& d, uint32_t buffer_control);  // a write of buffer control
// Runs the engine as far as input, orders, the hold and the board clock let
// it; answers the interrupt status bits to raise (the caller raises them
// with no lock held, never from inside the decoder's own interrupt handler:
// the register hooks only note what they changed).
uint32_t engine_run(Decoder& d);
// The board time at which the engine wants to run next (UINT64_MAX: when
// input comes).
uint64_t engine_next_event(const Decoder& d);
// Whether the engine reads a stream (rather than being idle or reading the
// emergency stream).
bool engine_reads_stream(const Decoder& d);

}  // namespace mpeg_engine
}  // namespace chip
