// Entries into the decoder's inner steps and tables for its tests: the
// tables are checked against the standard's, and single steps against
// independent computations. Nothing else calls them.
#pragma once

#include <cstdint>

#include "tvapp/media/mp3/mpeg_audio.h"

// Layer III Huffman code table `table` (0..31, 32 and 33 the count1
// tables): decodes the code at the top of `bits` (left-aligned); answers
// the code length (0 when the table codes nothing) and the value (x << 4 | y,
// or vwxy).
int mpa_HuffDecode(int table, uint32_t bits, int* value);
int mpa_HuffLinbits(int table);
// The lookahead of table `table` over the next 10 bits (the top of `bits`):
// answers the bits it settles, code and signs (0 when the code is walked in
// the table instead), and the signed values (x, y, or v, w, x, y).
int mpa_HuffLookahead(int table, uint32_t bits, int values[4]);

// Scale-factor band starts ([version][sample-rate index] as the header
// maps them).
void mpa_BandTable(int version, int samplerate_index, int16_t long_starts[23], int16_t short_starts[14]);
int mpa_Pretab(int sfb);
void mpa_Mpeg1Slen(int scalefac_compress, int* slen1, int* slen2);
void mpa_LsfPartition(int row, int kind, uint8_t counts[4]);
void mpa_LsfScalefacCompress(int sfc, bool intensity_right, uint8_t* row, uint8_t slen[4], uint8_t* preflag,
                             uint8_t* intensity_scale);

// The requantised line sign(x) |x|^(4/3) 2^(e/4) in Q24; false when it
// leaves the 32-bit range.
bool mpa_RequantiseLine(int32_t x, int e, int32_t* out);
// The same for `count` lines in place, two at a time where the compiler has
// SSE2, and one at a time as a CPU without vector registers runs it; both
// give the same lines (a false answer leaves them undefined).
bool mpa_RequantiseLines(int32_t* lines, int count, int e);
bool mpa_RequantiseLinesPortable(int32_t* lines, int count, int e);

// Alias reduction of the lines over `boundaries` subband boundaries, two
// butterflies at a time where the compiler has SSE2, and one at a time as a
// CPU without vector registers runs it; both give the same lines.
void mpa_Layer3AliasReduce(int32_t* lines, int boundaries);
void mpa_Layer3AliasReducePortable(int32_t* lines, int boundaries);

// 18-point DCT-IV of the long inverse MDCT (Q24 in, Q24 out).
void mpa_Dct4_18(const int32_t* x, int32_t* y);
// Inverse MDCT, overlap and frequency inversion of one channel's lines into
// 18 slots of 32 subband samples.
void mpa_Layer3Hybrid(MpaLayer3State* state, const MpaGranuleInfo& granule, int channel, bool mpeg25_8k, int32_t* unit);
// The same one subband at a time, as a CPU without vector registers runs
// it; mpa_Layer3Hybrid gives the same samples and overlap.
void mpa_Layer3HybridPortable(MpaLayer3State* state, const MpaGranuleInfo& granule, int channel, bool mpeg25_8k,
                              int32_t* unit);

// Layer I and II tables.
int mpa_Layer2AllocBits(int set, int sb);
int mpa_Layer2AllocClass(int set, int sb, int allocation);
void mpa_Layer2ClassInfo(int cls, uint32_t* steps, int* codeword_bits, int* grouped, uint32_t* c, int32_t* d_half);
uint32_t mpa_ScaleFactor(int index);
uint32_t mpa_Layer1Factor(int bits);

// The synthesis window D[i] x 65536.
int32_t mpa_SynthWindow(int i);
