// The surround kit's layer (see srs_kit.h).
#include <cstddef>
#include <cstring>

#include "platform/srs/srs_kit.h"

namespace {

// N is deduced from the destination array, so the caller must supply at least that many words: six
// for surround, five for definition, nine for truvolume. A null source returns -1 and leaves the
// previous configuration in place.
template <size_t N>
int32_t keep(int32_t (&dst)[N], const uint32_t* words) {
  if (!words) return -1;
  for (size_t i = 0; i < N; ++i) dst[i] = static_cast<int32_t>(words[i]);
  return 0;
}

// The pair at the input offset to the output offset, when the two differ.
int32_t pass(void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t stride, uint32_t in_off, uint32_t out_off) {
  // Zero bps would divide by zero below, and zero stride would never advance the loop. One buffer
  // with differing offsets still needs the copy.
  if ((in == out && in_off == out_off) || stride == 0 || bps == 0) return 0;
  uint32_t count = bytes / bps;
  // Offsets and stride count samples, not bytes. With 32 bytes, bps 2, stride 8, in_off 0 and
  // out_off 2, i takes 0 and 8, so bytes 0..3 go to 4..7 and 16..19 to 20..23.
  for (uint32_t i = 0; i < count; i += stride) {
    // memmove, because within one buffer the two pairs can overlap, as with offsets 0 and 1.
    std::memmove(static_cast<uint8_t*>(out) + (out_off + i) * bps, static_cast<uint8_t*>(in) + (in_off + i) * bps,
                 2 * bps);
  }
  return 0;
}

}  // namespace

int32_t SRSConfig(SRS_REC* rec, const uint32_t* words6) { return keep(rec->surround, words6); }
int32_t SRSDefConfig(SRS_REC* rec, const uint32_t* words5) { return keep(rec->definition, words5); }
int32_t SRSTVConfig(SRS_REC* rec, const uint32_t* words9) { return keep(rec->truvolume, words9); }

int32_t SRSProcess(SRS_REC*, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t, uint32_t stride,
                   uint32_t in_off, uint32_t out_off) {
  return pass(in, out, bytes, bps, stride, in_off, out_off);
}
int32_t SRSDefProcess(SRS_REC*, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t, uint32_t stride,
                      uint32_t in_off, uint32_t out_off) {
  return pass(in, out, bytes, bps, stride, in_off, out_off);
}
int32_t SRSTVProc(SRS_REC*, void* in, void* out, uint32_t bytes, uint32_t bps, uint32_t, uint32_t stride,
                  uint32_t in_off, uint32_t out_off) {
  return pass(in, out, bytes, bps, stride, in_off, out_off);
}
