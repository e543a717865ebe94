// The compressed-audio decoding engine, as far as the host sees it.
//
// Input. Bytes the engine's input receives (what it reads from its stream
// element, below, or what a test hands it) while the decoder runs (0x240C
// bit 18) are an elementary stream when 0x240C bit 19 is set, else PES
// packets: the engine's PES parser passes over packets of other streams,
// takes the payload of the audio ones (private stream 1, 0xBD, for AC-3;
// 0xC0-0xDF for MPEG audio), latches each one's stream id into 0x2540 bits
// 31-24 (with bit 7 when it carried a PTS) and ties its PTS to the first
// frame that starts in it. Bytes fed while it is stopped are dropped.
//
// Frame sync. A frame counts as found when the next one starts right after
// it. While frames follow each other the frame-lock bit 29 of 0x25DC is
// held; bytes that are no frame clear it. For every frame found the engine
// latches:
//   - 0x25D8: bit 31 valid; MPEG audio: the 20 header bits after the sync
//     word; AC-3: bits 11-10 fscod, 9-4 frmsizecod, 3 lfeon, 2-0 acmod;
//   - AC-3 information in parameters 454 (bsid 15-11, bsmod 10-8, cmixlev
//     7-6, surmixlev 5-4, dsurmod 3-2, lfeon 1, compre 0), 455 (dialnorm
//     4-0) and 456 (compr 7-0);
//   - 0x25D0: bits 31-30 the kind (0 AC-3, 1 MPEG audio), bits 4-0 the rate
//     code; the rate code also goes into 0x25D4 bits 16-12 (0 44.1 kHz,
//     1 48 kHz, 2 32 kHz, 8 22.05, 9 24, 10 16, 12 11.025, 13 12, 14 8 kHz),
//     and codes 0-2 into 0x25DC bits 1-0 (3 for any other rate);
//   - on a change of the rate code (the first frame after a start too),
//     0x241C bit 17 with the audio interrupt, raised once all of the above
//     and the lock stand.
//
// Decoding. While an output FIFO carries the decoder and an output plays it
// (audio_model.h), the
// engine decodes each frame with the host's codec into 16-bit stereo PCM
// (AC-3 downmixed by the codec, mono doubled) and queues it there, keeping
// the FIFO kAheadBytes ahead of the outputs that play it: it reads its input
// only as fast as the board clock's outputs consume the sound. With the
// decoder's sync on (0x24A8 bit 2) the first frame waits until audio STC 0
// (the transport processor's counter 10, at 90 kHz) reaches its PTS (the
// frame lock and its header stand while it waits), and
// frames already past it are dropped; then the sound goes on frame after
// frame. A frame that does not decode is played as silence of its length.
// Without such a FIFO, while the decoder's sync is on, a running input FIFO
// that hears the decoder (the broadcast's path into the post-processing's
// source element) takes the PCM instead, in real time: the same sync start
// on the PTS, then frames go out two frames ahead of the board clock since
// the first one. Otherwise the engine only syncs frames, at once.
//
// While it runs, the engine reads its input through the stream
// controller's read client: the element routed to the audio FIFO that
// carries the decoder (the FIFO whose selector in 0x2404 is 1; 0x342C bits
// 14-8 for FIFO B, 22-16 for C, 30-24 otherwise), kReadChunk bytes at a
// time, each time the audio block runs; a chunk is read and synced as one
// step.
#pragma once

#include <cstddef>
#include <cstdint>

namespace chip::audio_decoder {

constexpr uint32_t kReadChunk = 4096;

struct Stats {
  uint32_t frames;     // frames found
  uint32_t decoded;    // frames decoded into the output FIFO
  uint32_t dropped;    // frames dropped as late at a synchronised start
  uint32_t failed;     // frames the codec could not decode (played as silence)
  uint32_t pes;        // PES packets of the decoder's stream taken
  uint64_t first_pts;  // the PTS of the first frame played (when it had one)
  uint32_t first_pts_valid;
};

// Called by the audio block's install (chip creation).
void install();
// Hands bytes to the engine's input; answers the frames found.
uint32_t feed(const uint8_t* bytes, size_t count);
// Reads the engine's input element as far as it needs (the audio block's
// clock calls it, holding no lock of the audio block); answers the frames
// found.
uint32_t run();
// Forgets what the engine held (partial frame, last rate code, its stats).
void reset();
Stats stats();

}  // namespace chip::audio_decoder
