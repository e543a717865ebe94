// Captured VBI lines through the data slicers of the video firmware
// library (hwaccess/hfw/vbi): line-21 captions and XDS (filtered and
// interleaved samples), the GemStar guide line (the dual slicer of each
// port and the single one), teletext, VPS and WSS, as the kernel capture
// service calls them line after line. Each line lies in a heap block of
// exactly its samples, so that a read past the line is caught; a GemStar
// line is HFW_VBI_GEMSTAR_SAMPLES long, as its slicers require (the input's
// samples, the rest at the last one's level).
//
// Input: lines, each {slicer, length (2 bytes, little-endian), samples}:
// bits 0-2 of the slicer byte pick captions filtered (0) or interleaved
// (1), GemStar dual (2) or single (3), teletext (4), VPS (5), WSS (6) or
// the teletext slicer with an output buffer shorter than a packet (7: 41
// bytes less bits 5-7); bit 3 is the capture port (2 with bit 4 set: a
// port the slicers refuse).
// The slicers' search state starts as the module's load leaves it for
// every input and carries from line to line within it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hwaccess/hfw/vbi/hfw_vbi.h"

namespace {

[[noreturn]] void fail(const char* what, int slicer, int result) {
  std::fprintf(stderr, "vbi fuzz: slicer %d answered %d: %s\n", slicer, result, what);
  std::abort();
}

bool known(int r) {
  switch (r) {
    case HFW_VBI_OK:
    case HFW_VBI_NO_RUN_IN:
    case HFW_VBI_RUN_IN_RANGE:
    case HFW_VBI_NO_FRAMING:
    case HFW_VBI_LINE_ENDS:
    case HFW_VBI_PARITY:
    case HFW_VBI_FRAMING_BITS:
    case HFW_VBI_BIPHASE:
    case HFW_VBI_BAD_PORT: return true;
    default: return false;
  }
}

// One line through one slicer.
void slice(uint8_t selector, const uint8_t* samples, uint32_t count) {
  const int slicer = selector & 7;
  const uint32_t port = (selector >> 4 & 1) ? 2 : (selector >> 3 & 1);
  const bool gemstar = slicer == 2 || slicer == 3;
  const uint32_t n = gemstar ? HFW_VBI_GEMSTAR_SAMPLES : count;
  auto* line = static_cast<uint8_t*>(std::malloc(n));  // no bytes for an empty line
  std::memcpy(line, samples, gemstar && count > n ? n : count);
  if (gemstar && count < n) std::memset(line + count, count ? samples[count - 1] : 0, n - count);
  int r = 0;
  switch (slicer) {
    case 0:
    case 1: {
      uint32_t out = 0;
      r = HfwVBI_DualSliceCC_Data(slicer == 0 ? HFW_VBI_CC_FILTERED : HFW_VBI_CC_INTERLEAVED, line, nullptr, n, &out,
                                  port);
      if ((r == HFW_VBI_OK || r == HFW_VBI_PARITY) && (out & 0xFFFFu) != HFW_VBI_CC_LOW_WORD)
        fail("a caption pair without its low word", slicer, r);
      break;
    }
    case 2:
    case 3: {
      uint32_t out = 0;
      r = slicer == 2 ? HfwVBI_DualSliceGEMSTAR_Data(0, line, &out, port) : HfwVBI_SliceGEMSTAR_Data(0, line, &out);
      break;
    }
    case 4:
    case 7: {
      // The output in a block of exactly the size the caller gives.
      const uint32_t size = slicer == 4 ? HFW_VBI_TT_BYTES : HFW_VBI_TT_BYTES - 1 - (selector >> 5);
      auto* out = static_cast<uint8_t*>(std::calloc(size, 1));
      r = HfwVBI_SliceTT_Data(0, line, nullptr, n, out, size);
      if (slicer == 7) {
        if (r != HFW_VBI_LINE_ENDS) fail("a short packet buffer taken", slicer, r);
        for (uint32_t i = 0; i < size; ++i)
          if (out[i] != 0) fail("a short packet buffer written", slicer, r);
      }
      std::free(out);
      break;
    }
    case 5: {
      auto* out = static_cast<uint8_t*>(std::calloc(HFW_VBI_VPS_BYTES, 1));
      r = HfwVBI_SliceVPS_Data(0, line, n, out);
      std::free(out);
      break;
    }
    default: {
      uint32_t out = 0;
      r = HfwVBI_SliceWSS_Data(0, line, n, &out);
      if (r == HFW_VBI_OK && out >> 14 != 0) fail("a WSS word of more than 14 bits", slicer, r);
      break;
    }
  }
  if (!known(r)) fail("no such result", slicer, r);
  std::free(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::memset(g_VBI_CC_SEARCH, 0, sizeof g_VBI_CC_SEARCH);
  std::memset(g_VBI_GEMSTAR_START, 0, sizeof g_VBI_GEMSTAR_START);
  g_VBI_GEMSTAR_SINGLE_START = 0;
  g_VBI_WSS_START = 0;
  size_t at = 0;
  while (at + 3 <= size) {
    const uint8_t selector = data[at];
    size_t n = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
    at += 3;
    if (n > size - at) n = size - at;
    slice(selector, data + at, static_cast<uint32_t>(n));
    at += n;
  }
  return 0;
}
