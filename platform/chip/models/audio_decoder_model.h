// The compressed-audio decoding engine's frame sync, as far as the host
// sees it. Bytes the engine's input receives (what it reads from its
// stream element, below, or what a test hands it) are searched for MPEG audio and AC-3 frames while the decoder
// runs (0x240C bit 18); bytes fed while it is stopped are dropped.
//
// A frame counts as found when the next one starts right after it. While
// frames follow each other the frame-lock bit 29 of 0x25DC is held; bytes
// that are no frame clear it. For every frame found the engine latches:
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
// Elementary streams only: no PES id is latched into 0x2540.
//
// While it runs, the engine reads its input through the stream
// controller's read client: the element routed to the audio FIFO that
// carries the decoder (the FIFO whose selector in 0x2404 is 1; 0x342C bits
// 14-8 for FIFO B, 22-16 for C, 30-24 otherwise), up to kReadChunk bytes
// each time the audio block runs; a chunk is read and synced as one step.
#pragma once

#include <cstddef>
#include <cstdint>

namespace audiodecoder {

constexpr uint32_t kReadChunk = 4096;

// Hands bytes to the engine's input; answers the frames found.
uint32_t feed(const uint8_t* bytes, size_t count);
// Reads the engine's input element once (the audio block's clock calls
// it, holding no lock of the audio block); answers the frames found.
uint32_t run();
// Forgets what the engine held (partial frame, last rate code).
void reset();

}  // namespace audiodecoder
