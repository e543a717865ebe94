// The surround sound kit the audio post-processing calls: surround with
// bass and focus, Definition, TruVolume. The kit itself is not part of
// this system; this layer keeps each configuration's words and passes the
// audio through, with the kit's calls and arguments. Processing calls take
// (state, input, output, byte count, bytes per sample, sample rate,
// interleave stride, input channel offset, output channel offset).
#pragma once

#include <cstdint>

struct SRS_REC {
  int32_t surround[6];    // payload words 1..6
  int32_t definition[5];  // payload words 0..4
  int32_t truvolume[9];   // payload words 1..9
};

// 0, or -1 without words.
int32_t SRSConfig(SRS_REC* rec, const uint32_t* words6);
int32_t SRSDefConfig(SRS_REC* rec, const uint32_t* words5);
int32_t SRSTVConfig(SRS_REC* rec, const uint32_t* words9);
// The channel pair from the input offset to the output offset; 0.
int32_t SRSProcess(SRS_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate, uint32_t stride,
                   uint32_t in_off, uint32_t out_off);
int32_t SRSDefProcess(SRS_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate, uint32_t stride,
                      uint32_t in_off, uint32_t out_off);
int32_t SRSTVProc(SRS_REC* rec, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t rate, uint32_t stride,
                  uint32_t in_off, uint32_t out_off);
