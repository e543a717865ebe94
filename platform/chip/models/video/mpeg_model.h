// The chip's two MPEG decoder blocks (0x2000 and 0x2200) as far as their
// driver's reset and play control drive them.
//
// Control (+0x40): a write with bit 31 resets the engine; bit 31 then reads
// set for a number of reads (2 by default, never with kMpegNever) and the
// register reads 0 after it.
// Status (+0x44): after an input flush (a write of +0x144 with bit 8) bits
// 20-21 read set for a number of reads (3 by default, never with
// kMpegNever) while the engine settles; bit 31 tells an MPEG-1 stream.
//
// The emergency stream: while the stream controller routes connection 1 to
// the decoder (its 7-bit field of 0x3428: bits 0-6 decoder 0, 8-14 decoder
// 1), the engine reads the emergency stream. Turning bit 5 of +0x40 on
// then parses its picture header: bit 20 of the interrupt status (+0x4C,
// write one to clear, summarised by the interrupt controller) rises at
// once. A write of buffer control (+0x5C) with bit 2 while the engine runs
// decodes its picture into the frame store of buffer bits 8-11 (luma base
// +0x64 plus the buffer times the store's luma bytes, from the config word
// +0x60) and raises bit 3 of +0x4C, the sequence end that closes it. The
// picture's 32 x 16 luma reads 0x83 in lines 0-7 and 0x7D in lines 8-15,
// written at their tiled addresses; a decoder without a frame store (luma
// base 0) and one that a test tells so leave memory untouched.
//
// A stream (any other connection): the decoding engine does the decoder's
// work on the bytes of the element the route names, read through the
// stream controller's read client (a FIFO's read element never passes its
// writer). Once enabled it parses the PES packets (video stream ids; packs,
// system headers and other streams are passed over; +0x40 bit 19 takes the
// input as elementary stream) and the elementary stream, from the first
// sequence header on (a reset, an input flush, or a sequence-header search,
// +0x40 bit 17, start that search again):
//   - PES headers latch their PTS as the parser passes them (+0x08 bit 7,
//     +0x0C PTS bits 1-32, +0x14 bit 29 bit 0; a DSM trick-mode byte sets
//     +0x08 bit 10 and goes into +0x14 bits 0-7);
//   - a picture's headers, once its first slice start code is read, go into
//     +0x8C to +0xB8 (the words of vyr_vdc.h; +0xA4 the bit rate in 400
//     bit/s, +0xA8 the VBV buffer size, +0x98 0; an MPEG-1 stream reads as
//     main profile at main level, 4:2:0, progressive, with +0x44 bit 31) and
//     bit 20 rises with the bits of the headers since the picture before (6
//     sequence header, 7 group, 15 sequence display extension, 11 picture
//     display extension, 3 sequence end). The element's read position then
//     stands 1200 bytes past the parser (the engine waits for them), the
//     FIFO level of +0x144 reads 0. User data (0xB2) goes into the FIFO as
//     kind 5, 6 or 7 (after a sequence header, a group or a picture header)
//     when bit 0, 1 or 2 of +0x40 selects that level; an extension whose id
//     a selector byte of +0x74 names (0x80 | id) goes in as the selector's
//     index (0-3), its bytes from the id on.
//   - The engine then waits for the decode order: a write of buffer control
//     with bit 2, and the decoder's hold bit of 0x8D0 clear. It reads the
//     picture to its end (the next start code that is no slice), decodes it
//     with the host's codec and stores it into the frame buffer of bits 8-11
//     (as below); bit 3 drops it (a dropped B picture is not decoded, a
//     dropped anchor is, for what follows). +0x140 takes the CRC-32 of the
//     stored luma, +0x84 the picture's macroblocks (bits 8-22), +0x54 the
//     errors: bit 1 slice data that does not parse, bit 2 macroblocks
//     concealed or slices lost, bit 12 nothing decoded (a frame picture
//     is then concealed by the picture decoded last, with bit 2; without
//     one the buffer keeps what it held), bit 14 a missing reference; with
//     the next header, bit 3 for a sequence header with no size, aspect or
//     frame-rate code, bit 4 for a picture larger than the engine's 1 MiB
//     (dropped, with a search for the next sequence header). Bit 23 rises (with bit 5, the
//     decoder's error interrupt, when error bits were set), and the engine
//     goes on to the next picture's headers.
//   - Progress: +0x130 counts the element bytes taken and the damaged
//     pictures.
// The engine runs when the host writes its registers, when the board clock
// moves and whenever the host reads +0x130; in real time the runner that
// set_waker names (the board's wire watcher) runs it, woken by whatever
// lets an engine go on: a register write (an order, a hold let go, an
// acknowledgement, the control word, an input flush, the stream
// controller's route), input come for an engine that found none, and the
// moment its decode is done. Nothing polls.
// Its codec keeps the reference pictures in the process that decodes.
// Without a stream the registers are the test's: it sets the header
// registers a picture leaves, the PTS, the errors and the CRC, pushes
// packets into the user-data FIFO and raises the status bits.
// User-data FIFO: +0x6C reads the next packet word (byte count in bits
// 0-10, kind in bits 19-22; 0 when none is left), +0x78 the next data word
// (the packets' bytes follow each other without gaps, the first of four
// in bits 24-31, the last word padded with zeros: a word stored as
// little-endian has its bytes in reverse order), +0x7C the data words held; a write of
// +0x7C with bit 16 empties the FIFO.
// The frame store: the test hands the engine the pixels of the picture it
// decodes (decode), and the engine stores them into the buffer
// that buffer control names (bits 8-11; bit 3 drops the picture), tiled as
// the config word says (+0x60: bit 31 the tiling kind, bits 8-12 the pitch
// / 64, bits 0-6 a buffer's lines / 16). Luma: buffer i holds lines i * H
// to i * H + H - 1 of the plane at +0x64. Chroma, at +0x68, one (Cr, Cb)
// byte pair per two luma pixels: buffers 2k and 2k + 1 share the lines
// from k * H, 2k on the even and 2k + 1 on the odd ones; the half buffer
// of an odd count (buffer-control bits 24-25 clear) has its lines one
// after the other from k * H.
// Progress (+0x130): bytes / 8 in bits 0-15 and errors in bits 16-30 that a
// test adds; a read answers them and clears them.
// Every other register of the blocks is plain memory.
#pragma once

#include <cstdint>

namespace chip::mpeg {

inline constexpr uint32_t kMpegNever = 0xFFFFFFFFu;

struct MpegModelStats {
  uint32_t resets;          // writes with the reset bit
  uint32_t starts;          // engine starts (bit 5 turned on)
  uint32_t test_decodes;    // decodes started through +0x5C
  uint32_t busy_reads;      // reads of +0x44 that found the engine busy
  uint32_t pictures;        // picture headers the engine raised
  uint32_t decoded;         // pictures its codec decoded
  uint32_t stored;          // pictures it stored into a frame buffer
  uint32_t user_data_lost;  // packets the FIFO had no room for
};

// Installs the registers (called when the chip is created).
void install();
// Reads of +0x40 that still see the reset bit after a reset.
void set_reset_reads(int decoder, uint32_t reads);
// Reads of +0x44 that see the engine busy after an input flush.
void set_settle_reads(int decoder, uint32_t reads);
// Whether a test decode writes its picture (true after install).
void set_test_picture(int decoder, bool writes);
// Adds decoded bytes (in units of 8) and errors to +0x130, held at the
// fields' maxima.
void add_progress(int decoder, uint32_t units, uint32_t errors);
MpegModelStats stats(int decoder);

// The registers a parsed picture leaves.
struct MpegHeaders {
  uint32_t sequence;      // +0x8C
  uint32_t sequence_ext;  // +0x90
  uint32_t picture;       // +0x94
  uint32_t picture98;     // +0x98
  uint32_t coded_size;    // +0x9C
  uint32_t display_size;  // +0xA0
  uint32_t sequence_a4;   // +0xA4
  uint32_t sequence_a8;   // +0xA8
  uint32_t gop;           // +0xAC
  uint32_t centre[3];     // +0xB0 to +0xB8
};
void set_headers(int decoder, const MpegHeaders& headers);
// The PTS the PES parser latched (33 bits), or none.
void set_pts(int decoder, bool latched, uint64_t pts);
void set_errors(int decoder, uint32_t errors);
void set_crc(int decoder, uint32_t crc);
void set_mpeg1(int decoder, bool mpeg1);
// A packet of user or extension data (kind 0 to 15) into the FIFO; false
// when it does not fit (64 packets, 4096 bytes).
bool push_user_data(int decoder, uint32_t kind, const uint8_t* bytes, uint32_t count);
// Packet words and data bytes still in the FIFO.
uint32_t user_packets(int decoder);
uint32_t user_bytes(int decoder);
// Raises status bits of +0x4C (the interrupt follows when enabled).
void raise(int decoder, uint32_t bits);

// A decoded picture, planar 4:2:0: the luma rows, then the Cb and the Cr
// plane of ceil(width / 2) x ceil(height / 2) bytes each.
struct MpegPicture {
  uint32_t width;
  uint32_t height;
  const uint8_t* y;
  const uint8_t* cb;
  const uint8_t* cr;
};
// The engine ends the decode buffer control ordered: it stores the picture
// into its buffer and raises bit 23 (picture decoded). Nothing is stored
// (and false answered) when no decode was ordered, the picture was
// dropped, no frame store is programmed or the picture is larger than a
// buffer; bit 23 rises when a decode was ordered.
bool decode(int decoder, const MpegPicture& picture);

// What the engine reported of each picture of a stream, in decode order
// (the first 512 since the chip was created).
struct MpegPictureReport {
  uint32_t status;         // the bits raised with its header
  bool pts_latched;        // +0x08 bit 7 at its header
  uint64_t pts;            // the PTS registers at its header
  uint32_t raw_position;   // element bytes taken up to its first slice start code
  uint32_t order;          // the buffer control that ordered its decode (0: none yet)
  uint32_t errors;         // what its decode left in +0x54
  uint32_t decode_status;  // the bits raised with its decode (23, and 5 with errors)
  bool stored;             // it went into a frame buffer
  MpegHeaders regs;        // the header registers at its header
};
uint32_t picture_count(int decoder);
// Called once the engine stored the picture of report `index` into its
// frame buffer, before anything else can touch the buffer (with the
// model's lock held: it may read memory and registers, not call the model).
using MpegStoreObserver = void (*)(int decoder, uint32_t index, const MpegPictureReport& report, void* ctx);
void set_store_observer(MpegStoreObserver observer, void* ctx);
bool picture(int decoder, uint32_t index, MpegPictureReport* out);
// Runs the decoder's engine as the clock would.
void run(int decoder);
// Runs every started engine as a move of the manual clock does (input may
// have come): what drives the engines in real time.
void run_started();
// The moment on the platform clock at which a started engine wants to run
// next (a decode done, a register write to look at), UINT64_MAX when none
// has to before input or a register write comes.
uint64_t next_event();
// What runs the engines in real time: told the moment by which an engine
// wants to run (0: at once) whenever something brings it sooner, from any
// thread of any process, possibly under the chip's or the stream
// controller's lock (it may only wake a thread). None after install.
using EngineWaker = void (*)(uint64_t moment_ns);
void set_waker(EngineWaker waker);

}  // namespace chip::mpeg
