// The decoding engine's frame sync (see audio_decoder_model.h).
#include "platform/chip/models/audio_decoder_model.h"

#include <mutex>
#include <vector>

#include "platform/chip/chip.h"
#include "platform/chip/models/audio_sync_model.h"
#include "platform/chip/models/intc_model.h"
#include "platform/chip/models/strmif_model.h"

namespace audiodecoder {
namespace {

constexpr uint32_t kRunReg = 0x240C;
constexpr uint32_t kIrqReg = 0x241C;
constexpr uint32_t kRateReg = 0x25D4;
constexpr uint32_t kKindReg = 0x25D0;
constexpr uint32_t kHeaderReg = 0x25D8;
constexpr uint32_t kLockReg = 0x25DC;
constexpr uint32_t kRateChanged = 1u << 17;
constexpr uint32_t kLock = 1u << 29;
constexpr uint32_t kNoCode = 0xFF;
constexpr uint32_t kFifoSelectReg = 0x2404;  // bits 2t+1..2t: FIFO t's source (1 the decoder)
constexpr uint32_t kAudioRouteReg = 0x342C;   // the elements feeding the audio FIFOs
constexpr uint32_t kDecoderSelector = 1;

// Frame sync runs from the test's thread (feed) and from whichever thread
// moves the clock (run).
std::recursive_mutex g_mx;

std::vector<uint8_t> g_held;
uint32_t g_last_code = kNoCode;
bool g_was_running = false;

struct Frame {
  uint32_t length = 0;  // bytes
  uint32_t kind = 0;    // 0 AC-3, 1 MPEG audio
  uint32_t rate = 0;    // Hz
  uint32_t header = 0;  // for 0x25D8
  uint16_t info[3] = {};
};

uint32_t rate_code(uint32_t hz) {
  switch (hz) {
    case 44100: return 0;
    case 48000: return 1;
    case 32000: return 2;
    case 22050: return 8;
    case 24000: return 9;
    case 16000: return 10;
    case 11025: return 12;
    case 12000: return 13;
    case 8000: return 14;
    default: return 23;
  }
}

bool mpeg_frame(const uint8_t* p, Frame* f) {
  const uint32_t h = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
  if ((h >> 21) != 0x7FF) return false;
  const uint32_t version = h >> 19 & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  const uint32_t layer = h >> 17 & 3;    // 3 layer I, 2 II, 1 III
  const uint32_t index = h >> 12 & 15;
  const uint32_t rate_index = h >> 10 & 3;
  if (version == 1 || layer == 0 || index == 0 || index == 15 || rate_index == 3) return false;
  static constexpr uint16_t kBitrates[5][15] = {
      {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
      {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
      {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2 layer I
      {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}};         // MPEG-2 layers II, III
  static constexpr uint32_t kRates[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  const uint32_t table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
  const uint32_t kbps = kBitrates[table][index];
  const uint32_t hz = kRates[rate_index] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const uint32_t pad = h >> 9 & 1;
  if (layer == 3) {
    f->length = (12 * kbps * 1000 / hz + pad) * 4;
  } else {
    const uint32_t slots = (layer == 1 && !mpeg1) ? 72 : 144;
    f->length = slots * kbps * 1000 / hz + pad;
  }
  f->kind = 1;
  f->rate = hz;
  f->header = 0x80000000u | (h & 0xFFFFFu);
  return f->length >= 4;
}

// Reads bits from an AC-3 frame's bit-stream information.
struct Bits {
  const uint8_t* p;
  uint32_t pos;
  uint32_t take(uint32_t n) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i, ++pos) v = v << 1 | (p[pos / 8] >> (7 - pos % 8) & 1u);
    return v;
  }
};

bool ac3_frame(const uint8_t* p, Frame* f) {
  if (p[0] != 0x0B || p[1] != 0x77) return false;
  const uint32_t fscod = p[4] >> 6;
  const uint32_t code = p[4] & 0x3F;
  if (fscod == 3 || code >= 38) return false;
  static constexpr uint16_t kKbps[19] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160,
                                         192, 224, 256, 320, 384, 448, 512, 576, 640};
  static constexpr uint32_t kRates[3] = {48000, 44100, 32000};
  const uint32_t kbps = kKbps[code / 2];
  const uint32_t words = fscod == 1 ? kbps * 1000 * 1536 / 44100 / 16 + (code & 1) : kbps * 1000 * 1536 / kRates[fscod] / 16;
  Bits b{p + 5, 0};
  const uint32_t bsid = b.take(5);
  const uint32_t bsmod = b.take(3);
  const uint32_t acmod = b.take(3);
  const uint32_t cmixlev = (acmod & 1) && acmod != 1 ? b.take(2) : 0;
  const uint32_t surmixlev = (acmod & 4) ? b.take(2) : 0;
  const uint32_t dsurmod = acmod == 2 ? b.take(2) : 0;
  const uint32_t lfeon = b.take(1);
  const uint32_t dialnorm = b.take(5);
  const uint32_t compre = b.take(1);
  const uint32_t compr = compre ? b.take(8) : 0;
  f->length = words * 2;
  f->kind = 0;
  f->rate = kRates[fscod];
  f->header = 0x80000000u | fscod << 10 | code << 4 | lfeon << 3 | acmod;
  f->info[0] = static_cast<uint16_t>(bsid << 11 | bsmod << 8 | cmixlev << 6 | surmixlev << 4 | dsurmod << 2 |
                                     lfeon << 1 | compre);
  f->info[1] = static_cast<uint16_t>(dialnorm);
  f->info[2] = static_cast<uint16_t>(compr);
  return true;
}

bool frame_at(const uint8_t* p, size_t left, Frame* f) {
  if (left < 8) return false;
  return mpeg_frame(p, f) || ac3_frame(p, f);
}

void set_lock(bool on) {
  const uint32_t v = chip::reg_peek(kLockReg);
  chip::reg_poke(kLockReg, on ? v | kLock : v & ~kLock);
}

void latch(const Frame& f) {
  chip::reg_poke(kHeaderReg, f.header);
  if (f.kind == 0) {
    for (uint32_t i = 0; i < 3; ++i) audiosync::set_internal(454 + i, f.info[i]);
  }
  const uint32_t code = rate_code(f.rate);
  chip::reg_poke(kKindReg, f.kind << 30 | code);
  // The engine's own rate detection: 0x25DC bits 1-0 (3: none of the three).
  chip::reg_poke(kLockReg, (chip::reg_peek(kLockReg) & ~3u) | (code < 3 ? code : 3u));
  if (code != g_last_code) {
    chip::reg_poke(kRateReg, (chip::reg_peek(kRateReg) & ~(0x1Fu << 12)) | code << 12);
    g_last_code = code;
    chip::intc_set_status(kIrqReg, kRateChanged);
  }
}

// The element feeding the decoder's FIFO, 0 when none is routed.
uint32_t input_element() {
  const uint32_t select = chip::reg_peek(kFifoSelectReg);
  uint32_t t = 0;
  while (t < 3 && (select >> (2 * t) & 3u) != kDecoderSelector) ++t;
  const uint32_t shift = t == 1 ? 8 : t == 2 ? 16 : 24;
  return chip::reg_peek(kAudioRouteReg) >> shift & 0x7Fu;
}

}  // namespace

void reset() {
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  g_held.clear();
  g_last_code = kNoCode;
  g_was_running = false;
}

uint32_t feed(const uint8_t* bytes, size_t count) {
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  const bool running = chip::reg_peek(kRunReg) & 1u << 18;
  if (!running) {
    g_was_running = false;
    g_held.clear();
    return 0;
  }
  if (!g_was_running) g_last_code = kNoCode;  // a start reports its first rate
  g_was_running = true;
  g_held.insert(g_held.end(), bytes, bytes + count);
  size_t pos = 0;
  uint32_t found = 0;
  while (pos + 8 <= g_held.size()) {
    Frame f;
    if (!frame_at(g_held.data() + pos, g_held.size() - pos, &f)) {
      set_lock(false);
      ++pos;
      continue;
    }
    if (pos + f.length + 8 > g_held.size()) break;  // wait for the next frame's start
    Frame next;
    if (!frame_at(g_held.data() + pos + f.length, g_held.size() - pos - f.length, &next) || next.kind != f.kind) {
      set_lock(false);
      ++pos;
      continue;
    }
    set_lock(true);  // before latch raises the interrupt: its handler sees the lock
    latch(f);
    ++found;
    pos += f.length;
  }
  g_held.erase(g_held.begin(), g_held.begin() + static_cast<std::ptrdiff_t>(pos));
  return found;
}

uint32_t run() {
  // A read and its sync are one step: two threads running the engine must
  // not sync their chunks out of the order they were read in.
  std::lock_guard<std::recursive_mutex> lock(g_mx);
  if (!(chip::reg_peek(kRunReg) & 1u << 18)) return 0;
  const uint32_t element = input_element();
  if (element == 0) return 0;
  uint8_t bytes[kReadChunk];
  uint32_t raise4[4] = {};
  const uint32_t got = simodel::read_client(element, bytes, kReadChunk, raise4);
  simodel::raise_interrupt_points(raise4);
  return got ? feed(bytes, got) : 0;
}

}  // namespace audiodecoder
