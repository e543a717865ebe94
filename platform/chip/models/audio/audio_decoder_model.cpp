// The decoding engine: PES layer, frame sync, decode into the output FIFO
// (see audio_decoder_model.h).
#include "platform/chip/models/audio/audio_decoder_model.h"

#include <algorithm>
#include <cstring>

#include "platform/chip/chip.h"
#include "platform/chip/models/audio/audio_model.h"
#include "platform/chip/models/audio/audio_sync_model.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/transport/pes_scan.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/chip/models/transport/tps_model.h"
#include "platform/clock/clock.h"
#include "platform/codec/codec.h"
#include "platform/shared/shared.h"

namespace chip::audio_decoder {
namespace {

constexpr uint32_t kRunReg = 0x240C;
constexpr uint32_t kRunBit = 1u << 18;
constexpr uint32_t kEsBit = 1u << 19;
constexpr uint32_t kIrqReg = 0x241C;
constexpr uint32_t kRateReg = 0x25D4;
constexpr uint32_t kKindReg = 0x25D0;
constexpr uint32_t kHeaderReg = 0x25D8;
constexpr uint32_t kLockReg = 0x25DC;
constexpr uint32_t kPesReg = 0x2540;
constexpr uint32_t kSyncReg = 0x24A8;
constexpr uint32_t kSyncOn = 1u << 2;
constexpr uint32_t kRateChanged = 1u << 17;
constexpr uint32_t kLock = 1u << 29;
constexpr uint32_t kNoCode = 0xFF;
constexpr uint32_t kFifoSelectReg = 0x2404;  // bits 2t+1..2t: FIFO t's source (1 the decoder)
constexpr uint32_t kAudioRouteReg = 0x342C;  // the elements feeding the audio FIFOs
constexpr uint32_t kDecoderSelector = 1;
constexpr int kAudioStc = 10;            // the transport processor's audio STC 0
constexpr int kCodecSlot = 2;            // the video decoders use slots 0 and 1
constexpr uint32_t kHeldBytes = 16384;   // elementary stream waiting for its frame sync
constexpr uint32_t kInputBytes = 16384;  // PES bytes not yet through the PES layer
constexpr uint32_t kMaxFrameBytes = 4608;
constexpr uint32_t kMarks = 64;
constexpr uint64_t kPacedAheadSamples = 2 * 1536;  // into an input FIFO: two frames ahead of the clock

struct Frame {
  uint32_t length = 0;   // bytes
  uint32_t kind = 0;     // 0 AC-3, 1 MPEG audio
  uint32_t layer = 0;    // MPEG audio: 1, 2 or 3
  uint32_t rate = 0;     // Hz
  uint32_t samples = 0;  // per channel
  uint32_t header = 0;   // for 0x25D8
  uint16_t info[3] = {};
};

// A PES header's PTS, tied to the elementary-stream byte its payload starts at.
struct Mark {
  uint64_t at;
  uint64_t pts;
};

// Kernel-shared, like every global of the chip model. Frame sync runs from
// a test's thread (feed) and from whichever thread moves the clock (run).
struct State {
  pthread_mutex_t mx;
  uint8_t held[kHeldBytes];  // elementary stream, from byte `held_at` of the stream
  uint32_t held_len;
  uint64_t held_at;
  uint8_t in[kInputBytes];  // PES bytes read, not yet through the PES layer
  uint32_t in_len;
  uint32_t pes_state;  // 0 sync, 1 header, 2 payload, 3 skip
  uint32_t pes_left;
  uint32_t last_code;
  uint32_t was_running;
  Mark marks[kMarks];
  uint32_t mark_count;
  uint64_t next_pts;  // the PTS of the next frame to play, extrapolated
  uint32_t next_pts_valid;
  uint32_t playing;        // the first frame has gone out
  uint64_t paced_from_ns;  // into an input FIFO: the board time of the first frame out
  uint64_t paced_samples;  // and the samples out since
  uint32_t paced_rate;
  uint32_t epoch;
  Stats stats;
};
State g;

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
    f->samples = 384;
  } else {
    const uint32_t slots = (layer == 1 && !mpeg1) ? 72 : 144;
    f->length = slots * kbps * 1000 / hz + pad;
    f->samples = layer == 1 && !mpeg1 ? 576 : 1152;
  }
  f->kind = 1;
  f->layer = 4 - layer;
  f->rate = hz;
  f->header = 0x80000000u | (h & 0xFFFFFu);
  return f->length >= 4 && f->length <= kMaxFrameBytes;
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
  static constexpr uint16_t kKbps[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                         192, 224, 256, 320, 384, 448, 512, 576, 640};
  static constexpr uint32_t kRates[3] = {48000, 44100, 32000};
  const uint32_t kbps = kKbps[code / 2];
  const uint32_t words =
      fscod == 1 ? kbps * 1000 * 1536 / 44100 / 16 + (code & 1) : kbps * 1000 * 1536 / kRates[fscod] / 16;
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
  f->samples = 1536;
  f->header = 0x80000000u | fscod << 10 | code << 4 | lfeon << 3 | acmod;
  f->info[0] = static_cast<uint16_t>(bsid << 11 | bsmod << 8 | cmixlev << 6 | surmixlev << 4 | dsurmod << 2 |
                                     lfeon << 1 | compre);
  f->info[1] = static_cast<uint16_t>(dialnorm);
  f->info[2] = static_cast<uint16_t>(compr);
  return f->length <= kMaxFrameBytes;
}

bool frame_at(const uint8_t* p, size_t left, Frame* f) {
  if (left < 8) return false;
  return mpeg_frame(p, f) || ac3_frame(p, f);
}

void set_lock(bool on) {
  const uint32_t v = chip::reg_peek(kLockReg);
  chip::reg_poke(kLockReg, on ? v | kLock : v & ~kLock);
}

// The frame's header into the registers; answers the interrupt bits due.
uint32_t latch(const Frame& f) {
  chip::reg_poke(kHeaderReg, f.header);
  if (f.kind == 0) {
    for (uint32_t i = 0; i < 3; ++i) chip::audio_sync::set_internal(454 + i, f.info[i]);
  }
  const uint32_t code = rate_code(f.rate);
  chip::reg_poke(kKindReg, f.kind << 30 | code);
  // The engine's own rate detection: 0x25DC bits 1-0 (3: none of the three).
  chip::reg_poke(kLockReg, (chip::reg_peek(kLockReg) & ~3u) | (code < 3 ? code : 3u));
  if (code == g.last_code) return 0;
  chip::reg_poke(kRateReg, (chip::reg_peek(kRateReg) & ~(0x1Fu << 12)) | code << 12);
  g.last_code = code;
  return kRateChanged;
}

// The element feeding the decoder's FIFO, 0 when none is routed.
uint32_t input_element() {
  const uint32_t select = chip::reg_peek(kFifoSelectReg);
  uint32_t t = 0;
  while (t < 3 && (select >> (2 * t) & 3u) != kDecoderSelector) ++t;
  const uint32_t shift = t == 1 ? 8 : t == 2 ? 16 : 24;
  return chip::reg_peek(kAudioRouteReg) >> shift & 0x7Fu;
}

bool running() { return (chip::reg_peek(kRunReg) & kRunBit) != 0; }

void forget_input() {
  g.held_len = 0;
  g.held_at = 0;
  g.in_len = 0;
  g.pes_state = 0;
  g.pes_left = 0;
  g.mark_count = 0;
  g.next_pts_valid = 0;
  g.playing = 0;
  g.paced_from_ns = 0;
  g.paced_samples = 0;
}

// A start: the first rate reports, the stream is taken afresh.
void check_started() {
  if (running()) {
    if (!g.was_running) {
      g.last_code = kNoCode;
      forget_input();
      ++g.epoch;
    }
    g.was_running = 1;
  } else {
    g.was_running = 0;
    forget_input();
  }
}

void add_held(const uint8_t* p, uint32_t n) {
  if (g.held_len + n > kHeldBytes) {
    // More than the sync can hold: the oldest bytes go (they were no frames).
    const uint32_t drop = g.held_len + n - kHeldBytes;
    const uint32_t from_held = drop < g.held_len ? drop : g.held_len;
    std::memmove(g.held, g.held + from_held, g.held_len - from_held);
    g.held_len -= from_held;
    g.held_at += from_held;
    if (drop > from_held) {
      p += drop - from_held;
      n -= drop - from_held;
      g.held_at += drop - from_held;
    }
  }
  std::memcpy(g.held + g.held_len, p, n);
  g.held_len += n;
}

// Marks stay in the order of their bytes.
void add_mark(uint64_t at, uint64_t pts) {
  if (g.mark_count == kMarks) {
    std::memmove(g.marks, g.marks + 1, (kMarks - 1) * sizeof g.marks[0]);
    --g.mark_count;
  }
  uint32_t k = g.mark_count;
  while (k > 0 && g.marks[k - 1].at > at) --k;
  std::memmove(g.marks + k + 1, g.marks + k, (g.mark_count - k) * sizeof g.marks[0]);
  g.marks[k] = {at, pts};
  ++g.mark_count;
}

// Input bytes through the PES layer (or straight, for an elementary
// stream) into the frame sync's bytes.
void take_input(const uint8_t* bytes, uint32_t count) {
  if (chip::reg_peek(kRunReg) & kEsBit) {
    add_held(bytes, count);
    return;
  }
  while (count > 0) {
    const uint32_t n = count < kInputBytes - g.in_len ? count : kInputBytes - g.in_len;
    std::memcpy(g.in + g.in_len, bytes, n);
    g.in_len += n;
    bytes += n;
    count -= n;
    uint32_t pos = 0;
    for (;;) {
      const uint8_t* p = g.in + pos;
      const uint32_t avail = g.in_len - pos;
      if (g.pes_state == 0) {
        const uint32_t i = pes_start_code_at(p, avail);
        pos += i;
        if (i + 3 >= avail) break;
        g.pes_state = 1;
        continue;
      }
      if (g.pes_state == 1) {
        if (avail < 9) break;
        const uint32_t id = p[3];
        const uint32_t length = uint32_t{p[4]} << 8 | p[5];
        const bool audio = id == 0xBD || (id >= 0xC0 && id <= 0xDF);
        if (!audio || (p[6] & 0xC0u) != 0x80u || length < 3u + p[8]) {
          if (id == 0xBA || id == 0xB9 || length == 0) {
            pos += 4;
            g.pes_state = 0;
          } else {
            pos += 6;
            g.pes_left = length;
            g.pes_state = 3;
          }
          continue;
        }
        const uint32_t header = 9u + p[8];
        if (avail < header) break;
        const bool has_pts = (p[7] & 0x80u) && p[8] >= 5;
        chip::reg_poke(kPesReg, id << 24 | (has_pts ? 0x80u : 0u));
        ++g.stats.pes;
        if (has_pts) {
          add_mark(g.held_at + g.held_len, pes_time_stamp(p + 9));
        }
        pos += header;
        g.pes_left = length + 6 - header;
        g.pes_state = g.pes_left ? 2 : 0;
        continue;
      }
      const uint32_t m = avail < g.pes_left ? avail : g.pes_left;
      if (m == 0) break;
      if (g.pes_state == 2) add_held(p, m);
      pos += m;
      g.pes_left -= m;
      if (g.pes_left == 0) g.pes_state = 0;
    }
    std::memmove(g.in, g.in + pos, g.in_len - pos);
    g.in_len -= pos;
  }
}

// The next frame followed by the next one's start; false when the bytes
// held have none yet. Bytes before it that are no frame clear the lock.
bool next_frame(Frame* f, uint32_t* offset) {
  uint32_t pos = 0;
  bool found = false;
  while (pos + 8 <= g.held_len) {
    if (!frame_at(g.held + pos, g.held_len - pos, f)) {
      set_lock(false);
      ++pos;
      continue;
    }
    if (pos + f->length + 8 > g.held_len) break;  // wait for the next frame's start
    Frame next;
    if (!frame_at(g.held + pos + f->length, g.held_len - pos - f->length, &next) || next.kind != f->kind) {
      set_lock(false);
      ++pos;
      continue;
    }
    found = true;
    break;
  }
  if (pos) {
    std::memmove(g.held, g.held + pos, g.held_len - pos);
    g.held_len -= pos;
    g.held_at += pos;
  }
  *offset = 0;
  return found;
}

// The PTS tied to the frame that starts at held byte 0: the last mark at or
// before it (each mark once).
bool pts_of_frame(uint64_t* pts) {
  bool got = false;
  uint32_t used = 0;
  for (uint32_t k = 0; k < g.mark_count && g.marks[k].at <= g.held_at; ++k) {
    *pts = g.marks[k].pts;
    got = true;
    used = k + 1;
  }
  std::memmove(g.marks, g.marks + used, (g.mark_count - used) * sizeof g.marks[0]);
  g.mark_count -= used;
  return got;
}

void consume(uint32_t n) {
  std::memmove(g.held, g.held + n, g.held_len - n);
  g.held_len -= n;
  g.held_at += n;
}

// Signed difference of two 33-bit PTS values.
int64_t pts_diff(uint64_t a, uint64_t b) {
  int64_t d = static_cast<int64_t>((a - b) & 0x1FFFFFFFFull);
  if (d >= (int64_t{1} << 32)) d -= int64_t{1} << 33;
  return d;
}

// The bytes of PCM the engine may hand on now: the room of its output FIFO,
// or, when only an input FIFO hears it (`into_input`) and the decoder's sync is on, what keeps its sound
// kPacedAheadSamples ahead of the board clock since the first frame went out
// (the engine decodes in real time; the input FIFO passes it on at once);
// -1 when nothing takes the decoder's sound.
int32_t room_for_pcm(bool* into_input) {
  *into_input = false;
  const int32_t room = chip::audio::decoder_room();
  if (room >= 0 || !(chip::reg_peek(kSyncReg) & kSyncOn) || !chip::audio::decoder_heard_by_input()) return room;
  *into_input = true;
  if (!g.playing || !g.paced_rate) return static_cast<int32_t>(kPacedAheadSamples * 4);
  const uint64_t now = pc::now_ns();
  const uint64_t due = (now - g.paced_from_ns) * g.paced_rate / 1000000000u + kPacedAheadSamples;
  if (due <= g.paced_samples) return 0;
  return static_cast<int32_t>(std::min<uint64_t>((due - g.paced_samples) * 4, 0x7FFFFFFFu));
}

// Syncs (and, with an output FIFO or an input FIFO hearing it, decodes)
// what the engine holds; answers the frames found and the interrupt bits due.
uint32_t process(uint32_t* irq) {
  uint32_t found = 0;
  for (;;) {
    // With an output FIFO far enough ahead (or the sound ahead of the clock), the rest waits.
    bool into_input = false;
    const int32_t room = room_for_pcm(&into_input);
    if (room >= 0 && room < static_cast<int32_t>(1536 * 4)) break;
    Frame f;
    uint32_t offset = 0;
    if (!next_frame(&f, &offset)) break;
    if (room >= 0 && static_cast<uint32_t>(room) < f.samples * 4u) break;
    uint64_t pts = 0;
    const bool has_pts = pts_of_frame(&pts);
    if (has_pts) {
      g.next_pts = pts;
      g.next_pts_valid = 1;
    }
    const uint64_t duration = uint64_t{f.samples} * 90000u / f.rate;
    if (room >= 0 && !g.playing && g.next_pts_valid && (chip::reg_peek(kSyncReg) & kSyncOn)) {
      // A synchronised start: a frame past due is dropped, one not due
      // yet waits (its PTS kept for it).
      const uint64_t stc = chip::tps::stc_now(kAudioStc) / 300u;
      const int64_t ahead = pts_diff(g.next_pts, stc);
      if (ahead + static_cast<int64_t>(duration) <= 0) {
        set_lock(true);
        *irq |= latch(f);
        ++found;
        ++g.stats.frames;
        ++g.stats.dropped;
        consume(f.length);
        g.next_pts = (g.next_pts + duration) & 0x1FFFFFFFFull;
        continue;
      }
      if (ahead > 0) {
        // The frame sync has the frame while it waits: the lock and its
        // header stand (the stream's status reads them) before it plays.
        set_lock(true);
        *irq |= latch(f);
        add_mark(g.held_at, g.next_pts);  // the frame keeps its PTS for the next look
        break;
      }
    }
    set_lock(true);  // before latch raises the interrupt: its handler sees the lock
    *irq |= latch(f);
    ++found;
    ++g.stats.frames;
    if (room >= 0) {
      codec::AudioFrame pcm;
      const codec::AudioKind kind = f.kind == 0    ? codec::AudioKind::kAc3
                                    : f.layer == 1 ? codec::AudioKind::kMpegLayer1
                                    : f.layer == 2 ? codec::AudioKind::kMpegLayer2
                                                   : codec::AudioKind::kMpegLayer3;
      static const uint32_t kSilence[1536] = {};
      const bool decoded = codec::audio_decode(kCodecSlot, g.epoch, kind, g.held, f.length, &pcm) == 1;
      const void* out = decoded ? static_cast<const void*>(pcm.pcm) : kSilence;
      const uint32_t samples = decoded ? pcm.samples : f.samples;
      if (into_input) {
        if (!g.playing) g.paced_from_ns = pc::now_ns(), g.paced_samples = 0;
        g.paced_rate = f.rate;
        g.paced_samples += samples;
        chip::audio::feed(chip::audio::Node::kDecoder, out, samples * 4);
      } else {
        chip::audio::supply_decoder(out, samples * 4);
      }
      ++(decoded ? g.stats.decoded : g.stats.failed);
      if (!g.playing && g.next_pts_valid) {
        g.stats.first_pts = g.next_pts;
        g.stats.first_pts_valid = 1;
      }
      g.playing = 1;
    }
    g.next_pts = (g.next_pts + duration) & 0x1FFFFFFFFull;
    consume(f.length);
  }
  return found;
}

void raise(uint32_t irq) {
  if (irq) chip::intc::set_status(kIrqReg, irq);
}

}  // namespace

void install() {
  std::memset(&g, 0, sizeof g);
  hs::mutex_init(&g.mx);
  g.last_code = kNoCode;
  codec::audio_release(kCodecSlot);
}

void reset() {
  hs::MutexGuard guard(&g.mx);
  forget_input();
  g.last_code = kNoCode;
  g.was_running = 0;
  g.stats = {};
  ++g.epoch;
}

Stats stats() {
  hs::MutexGuard guard(&g.mx);
  return g.stats;
}

uint32_t feed(const uint8_t* bytes, size_t count) {
  uint32_t found = 0, irq = 0;
  {
    hs::MutexGuard guard(&g.mx);
    check_started();
    if (!running()) return 0;
    while (count > 0) {
      const uint32_t n = count < kReadChunk ? static_cast<uint32_t>(count) : kReadChunk;
      take_input(bytes, n);
      found += process(&irq);
      bytes += n;
      count -= n;
    }
  }
  raise(irq);
  return found;
}

uint32_t run() {
  uint32_t found = 0, irq = 0;
  uint32_t raise4[4] = {};
  {
    // A read and its sync are one step: two threads running the engine must
    // not sync their chunks out of the order they were read in.
    hs::MutexGuard guard(&g.mx);
    check_started();
    if (!running()) return 0;
    const uint32_t element = input_element();
    found += process(&irq);
    // Reads only while the frame sync wants bytes: with an output FIFO, as
    // far as the outputs consume the sound.
    for (int chunks = 0; element != 0 && chunks < 64; ++chunks) {
      bool into_input = false;
      const int32_t room = room_for_pcm(&into_input);
      if (room >= 0 && room < static_cast<int32_t>(1536 * 4)) break;
      if (g.held_len > kHeldBytes - kReadChunk) break;
      uint8_t bytes[kReadChunk];
      const uint32_t got = chip::strmif::read_client(element, bytes, kReadChunk, raise4);
      if (got == 0) break;
      take_input(bytes, got);
      found += process(&irq);
      if (room < 0) break;  // without an output FIFO: a chunk a run, as the engine syncs
    }
  }
  chip::strmif::raise_interrupt_points(raise4);
  raise(irq);
  return found;
}

}  // namespace chip::audio_decoder
