#include "platform/chip/models/video/mpeg_model.h"

#include <cstring>

#include "hwaccess/uapi/vyr_vdc.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/video/mpeg_engine.h"
#include "platform/chip/models/system/strmif_model.h"
#include "platform/clock/clock.h"
#include "platform/codec/codec.h"
#include "platform/shared/shared.h"

namespace chip {
namespace {

using mpeg_engine::Decoder;
using mpeg_engine::kFifoBytes;
using mpeg_engine::kFifoPackets;
using mpeg_engine::kLogEntries;
using mpeg_engine::phys;

constexpr uint32_t kEmergencyConnection = 1;
constexpr uint32_t kStreamRoute = 0x3428;
constexpr uint32_t kSequenceSearch = 1u << 17;

// Model state (kernel-shared, like every global of the chip model); the
// hooks run under the chip's lock, and everything that touches a decoder's
// state (the hooks, the engine on the clock, the test's calls) holds the
// model's own lock too.
Decoder g_dec[2];
pthread_mutex_t g_mx;
int g_listener_added = 0;
mpeg::MpegStoreObserver g_store_observer = nullptr;
void* g_store_context = nullptr;
mpeg::EngineWaker g_waker = nullptr;

// Whatever runs the engines in real time runs them by `moment_ns` (0: at once).
void wake_engines(uint64_t moment_ns) {
  if (mpeg::EngineWaker w = g_waker) w(moment_ns);
}

Decoder* decoder(int n) { return n == 0 || n == 1 ? &g_dec[n] : nullptr; }

mpeg::MpegPictureReport report_of(const mpeg_engine::PictureLogEntry& l) {
  return {l.status, l.pts_latched != 0, l.pts,         l.raw_position, l.order,
          l.errors, l.decode_status,    l.stored != 0, l.regs};
}

// Runs a decoder's engine and raises what it reports, with the model's lock
// released (a raise from outside the kernel serves the interrupt at once).
// A run away from the real-time runner (a read of the progress) may leave
// the engine an event of its own (a decode done at a moment): the runner
// wakes by then.
void run(Decoder& d) {
  uint32_t bits, si[4];
  uint64_t next;
  {
    hs::MutexGuard guard(&g_mx);
    bits = mpeg_engine::engine_run(d);
    std::memcpy(si, d.engine.si_raise, sizeof si);
    std::memset(d.engine.si_raise, 0, sizeof d.engine.si_raise);
    next = mpeg_engine::engine_next_event(d);
  }
  if (next != UINT64_MAX) wake_engines(next);
  chip::strmif::raise_interrupt_points(si);
  if (bits) intc::set_status(d.block + vyrvdc::kRegIntStatus, bits);
}

// The engines go on on the board clock: at the moments they asked for
// (a decode done, a register write to look at), and whenever the clock
// moves (input may have come).
uint64_t next_event_locked() {
  uint64_t next = UINT64_MAX;
  for (const Decoder& d : g_dec) {
    const uint64_t t = mpeg_engine::engine_next_event(d);
    if (t < next) next = t;
  }
  return next;
}

uint64_t listener_next(void*) {
  hs::MutexGuard guard(&g_mx);
  const uint64_t next = next_event_locked();
  const uint64_t now = pc::now_ns();
  return next < now ? now : next;
}
void listener_on_time(void*, uint64_t) {
  for (Decoder& d : g_dec) {
    if (d.engine.phase != mpeg_engine::kIdle) run(d);
  }
}

void ensure_listener() {
  if (g_listener_added) return;
  g_listener_added = 1;
  pc::add_listener({listener_next, listener_on_time, nullptr});
}

uint32_t countdown_read(uint32_t* left, uint32_t* stat) {
  if (*left == 0) return 0;
  ++*stat;
  if (*left != mpeg::kMpegNever) --*left;
  return 1;
}

uint32_t control_read(void* ctx, uint32_t, uint32_t* stored) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  if (*stored & vyrvdc::kControlReset) {
    uint32_t unused = 0;
    if (!countdown_read(&d.reset_left, &unused)) *stored = 0;  // out of reset
  }
  return *stored;
}

// Whether the stream controller routes the emergency stream to the decoder.
bool reads_emergency(const Decoder& d) {
  const uint32_t route = peek(kRegWindowPhys + kStreamRoute);
  const uint32_t shift = d.block == vyrvdc::block(1) ? 8 : 0;
  return ((route >> shift) & 0x7Fu) == kEmergencyConnection;
}

void control_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  uint32_t before = *stored;
  *stored = merge(before, value, mask);
  poke(phys(d, vyrvdc::kRegControl), *stored);  // the engine reads the register
  if (*stored & vyrvdc::kControlReset) {
    ++d.stats.resets;
    d.reset_left = d.reset_reads;
    if (d.reset_left == 0) *stored = 0;
    hs::MutexGuard guard(&g_mx);
    mpeg_engine::engine_reset(d);
    return;
  }
  const bool started = !(before & vyrvdc::kControlEnable) && (*stored & vyrvdc::kControlEnable);
  if (started) {
    ++d.stats.starts;
    if (reads_emergency(d)) intc::set_status(d.block + vyrvdc::kRegIntStatus, vyrvdc::kIntStarted);
  }
  {
    hs::MutexGuard guard(&g_mx);
    if (!(before & kSequenceSearch) && (*stored & kSequenceSearch)) mpeg_engine::engine_search_sequence(d);
    if (started && !reads_emergency(d)) {
      mpeg_engine::engine_start(d);
      ensure_listener();
    }
  }
  // Any of its bits may change what the engine does (the start, the search, the PES parser, the user data taken).
  wake_engines(0);
}

uint32_t status_read(void* ctx, uint32_t, uint32_t* stored) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  return countdown_read(&d.busy_left, &d.stats.busy_reads) ? *stored | vyrvdc::kStatusBusy
                                                           : *stored & ~vyrvdc::kStatusBusy;
}

void fifo_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  *stored = merge(*stored, value, mask);
  if (value & mask & 0x100u) {
    d.busy_left = d.settle_reads;
    {
      hs::MutexGuard guard(&g_mx);
      mpeg_engine::engine_flush_input(d);
    }
    wake_engines(0);
  }
}

// The emergency picture's luma, 32 x 16, at its tiled places.
void write_test_picture(const Decoder& d, uint32_t buffer) {
  const uint32_t config = peek(phys(d, vyrvdc::kRegConfig));
  const uint32_t luma = peek(phys(d, vyrvdc::kRegLumaBase));
  if (luma == 0) return;  // no frame store programmed
  const uint32_t base = luma + buffer * vyrvdc::config_luma_bytes(config);
  const uint32_t pitch = vyrvdc::config_pitch(config);
  const bool kind_a = (config & vyrvdc::kConfigTilingA) != 0;
  for (uint32_t y = 0; y < 16; ++y) {
    const uint32_t word = y < 8 ? vyrvdc::kTestPictureTop : vyrvdc::kTestPictureBottom;
    for (uint32_t x = 0; x < 32; x += 4) {
      // A store outside the chip's memory takes nothing.
      if (uint8_t* at = kernel_view(vyrvdc::tile_address(base, x, y, pitch, 0, kind_a), 4)) std::memcpy(at, &word, 4);
    }
  }
}

void buffer_control_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  *stored = merge(*stored, value, mask);
  if (!(*stored & vyrvdc::kBufferDecode) || !(peek(phys(d, vyrvdc::kRegControl)) & vyrvdc::kControlEnable)) return;
  if (!reads_emergency(d)) {
    // A stream: the engine decodes the picture whose header is out.
    {
      hs::MutexGuard guard(&g_mx);
      mpeg_engine::engine_order(d, *stored);
    }
    wake_engines(0);
    return;
  }
  ++d.stats.test_decodes;
  if (d.writes_picture) write_test_picture(d, (*stored >> 8) & 0xFu);
  intc::set_status(d.block + vyrvdc::kRegIntStatus, vyrvdc::kIntTestDone);
}

// A plane of the frame store as memory: its tiled addresses from `base`
// on, `span` bytes (a store outside the chip's memory takes nothing).
struct Plane {
  uint32_t base;
  uint32_t span;
  uint8_t* view;
  Plane(uint32_t b, uint32_t s) : base(b), span(s), view(kernel_view(b, s)) {}
};

// One line of a tiled plane: its bytes go in runs that stay inside a tile
// line of 32 bytes (the tiling keeps bits 0-4 of an address).
void store_line(const Plane& plane, uint32_t line, uint32_t pitch, uint32_t swap, bool kind_a, const uint8_t* bytes,
                uint32_t count) {
  for (uint32_t x = 0; x < count; x += 32) {
    const uint32_t run = count - x < 32 ? count - x : 32;
    const uint32_t at = vyrvdc::tile_address(plane.base, x, line, pitch, swap, kind_a) - plane.base;
    if (plane.view && run == 32 && at + 32 <= plane.span) {
      std::memcpy(plane.view + at, bytes + x, 32);
    } else if (plane.view && at + run <= plane.span) {
      std::memcpy(plane.view + at, bytes + x, run);
    } else if (uint8_t* v = kernel_view(plane.base + at, run)) {
      std::memcpy(v, bytes + x, run);
    }
  }
}

// The engine catches up whenever the host looks at its progress (every
// display refresh), then answers it and clears it.
uint32_t progress_read(void* ctx, uint32_t, uint32_t* stored) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  run(d);
  const uint32_t v = peek(phys(d, vyrvdc::kRegProgress));
  *stored = 0;
  return v;
}

void ignore(void*, uint32_t, uint32_t*, uint32_t, uint32_t) {}

uint32_t packet_read(void* ctx, uint32_t, uint32_t*) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  hs::MutexGuard guard(&g_mx);
  if (d.packet_count == 0) return 0;
  const uint32_t word = d.packets[0];
  std::memmove(d.packets, d.packets + 1, (d.packet_count - 1) * sizeof d.packets[0]);
  --d.packet_count;
  return word;
}

uint32_t data_words(const Decoder& d) { return (d.byte_count - d.byte_read + 3) / 4; }

uint32_t data_read(void* ctx, uint32_t, uint32_t*) {
  Decoder& d = *static_cast<Decoder*>(ctx);
  hs::MutexGuard guard(&g_mx);
  uint32_t word = 0;
  // The first byte in the word's top bits: stored as a little-endian word,
  // byte i of a packet lies at address (start + i) XOR 3.
  for (uint32_t k = 0; k < 4 && d.byte_read < d.byte_count; ++k) {
    word |= uint32_t{d.bytes[d.byte_read++]} << (8 * (3 - k));
  }
  if (d.byte_read == d.byte_count) d.byte_read = d.byte_count = 0;
  return word;
}

void empty_fifo(Decoder& d) { d.packet_count = d.byte_count = d.byte_read = 0; }

uint32_t level_read(void* ctx, uint32_t, uint32_t*) {
  hs::MutexGuard guard(&g_mx);
  return data_words(*static_cast<Decoder*>(ctx));
}

void level_write(void* ctx, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  hs::MutexGuard guard(&g_mx);
  if (value & mask & 0x10000u) empty_fifo(*static_cast<Decoder*>(ctx));
}

// The decoder's interrupt status (write one to clear, as the interrupt
// controller has it): an acknowledgement lets the engine raise a bit again.
// The register hooks only note what changed: the engine runs on the clock,
// never inside the decoder's own interrupt handler, whose acknowledgement
// of the bits it was given would clear new ones.
void int_status_write(void* ctx, uint32_t phys_addr, uint32_t* stored, uint32_t value, uint32_t mask) {
  intc::status_write(nullptr, phys_addr, stored, value, mask);
  poke(phys_addr, *stored);  // the engine looks at the bits left
  {
    hs::MutexGuard guard(&g_mx);
    static_cast<Decoder*>(ctx)->engine.wake = 1;
  }
  wake_engines(0);
}

// The decoders' hold bits (0x8D0 bits 5 and 6; the other bits are plain):
// a decoder let go decodes what it was ordered to.
void hold_write(void*, uint32_t phys_addr, uint32_t* stored, uint32_t value, uint32_t mask) {
  const uint32_t before = *stored;
  *stored = merge(before, value, mask);
  poke(phys_addr, *stored);
  bool released = false;
  {
    hs::MutexGuard guard(&g_mx);
    for (uint32_t n = 0; n < 2; ++n) {
      if ((before & vyrvdc::hold_bit(n)) && !(*stored & vyrvdc::hold_bit(n))) {
        g_dec[n].engine.wake = 1;
        released = true;
      }
    }
  }
  if (released) wake_engines(0);
}

// The stream controller's route of connections to the decoders (plain
// bits): an engine reads another element, or none, from now on.
void route_write(void*, uint32_t phys_addr, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = merge(*stored, value, mask);
  poke(phys_addr, *stored);
  wake_engines(0);
}

}  // namespace

void mpeg::install() {
  hs::mutex_init(&g_mx);
  g_listener_added = 0;
  g_store_observer = nullptr;
  g_store_context = nullptr;
  g_waker = nullptr;
  for (int n = 0; n < 2; ++n) {
    Decoder& d = g_dec[n];
    std::memset(&d, 0, sizeof d);
    mpeg_engine::engine_reset(d);
    codec::video_release(n);  // this process's decoder of an earlier chip
    d.index = n;
    d.block = vyrvdc::block(static_cast<uint32_t>(n));
    d.reset_reads = 2;
    d.settle_reads = 3;
    d.writes_picture = true;
    set_behaviour(phys(d, vyrvdc::kRegControl), control_read, control_write, &d);
    set_behaviour(phys(d, vyrvdc::kRegStatus), status_read, nullptr, &d);
    set_behaviour(phys(d, vyrvdc::kRegFifo), nullptr, fifo_write, &d);
    set_behaviour(phys(d, vyrvdc::kRegBufferControl), nullptr, buffer_control_write, &d);
    set_behaviour(phys(d, vyrvdc::kRegProgress), progress_read, ignore, &d);
    set_behaviour(phys(d, vyrvdc::kRegUserDataPacket), packet_read, ignore, &d);
    set_behaviour(phys(d, vyrvdc::kRegUserData), data_read, ignore, &d);
    set_behaviour(phys(d, vyrvdc::kRegUserDataLevel), level_read, level_write, &d);
  }
  for (Decoder& d : g_dec) set_behaviour(phys(d, vyrvdc::kRegIntStatus), nullptr, int_status_write, &d);
  set_behaviour(kRegWindowPhys + vyrvdc::kHoldRegister, nullptr, hold_write, nullptr);
  set_behaviour(kRegWindowPhys + kStreamRoute, nullptr, route_write, nullptr);
}

void mpeg::set_reset_reads(int n, uint32_t reads) {
  if (Decoder* d = decoder(n)) d->reset_reads = reads;
}

void mpeg::set_settle_reads(int n, uint32_t reads) {
  if (Decoder* d = decoder(n)) d->settle_reads = reads;
}

void mpeg::set_test_picture(int n, bool writes) {
  if (Decoder* d = decoder(n)) d->writes_picture = writes;
}

void mpeg::add_progress(int n, uint32_t units, uint32_t errors) {
  Decoder* d = decoder(n);
  if (!d) return;
  uint32_t v = peek(phys(*d, vyrvdc::kRegProgress));
  uint32_t u = (v & 0xFFFFu) + units;
  uint32_t e = ((v >> 16) & 0x7FFFu) + errors;
  poke(phys(*d, vyrvdc::kRegProgress), (u > 0xFFFFu ? 0xFFFFu : u) | (e > 0x7FFFu ? 0x7FFFu : e) << 16);
}

mpeg::MpegModelStats mpeg::stats(int n) {
  Decoder* d = decoder(n);
  return d ? d->stats : mpeg::MpegModelStats{};
}

void mpeg::set_headers(int n, const MpegHeaders& h) {
  Decoder* d = decoder(n);
  if (!d) return;
  const uint32_t words[] = {h.sequence,    h.sequence_ext, h.picture, h.picture98, h.coded_size, h.display_size,
                            h.sequence_a4, h.sequence_a8,  h.gop,     h.centre[0], h.centre[1],  h.centre[2]};
  for (uint32_t k = 0; k < sizeof words / sizeof words[0]; ++k) poke(phys(*d, vyrvdc::kRegSequence + 4 * k), words[k]);
}

void mpeg::set_pts(int n, bool latched, uint64_t pts) {
  Decoder* d = decoder(n);
  if (!d) return;
  const uint32_t flags = peek(phys(*d, vyrvdc::kRegPtsFlags));
  poke(phys(*d, vyrvdc::kRegPtsFlags), latched ? flags | 0x80u : flags & ~0x80u);
  poke(phys(*d, vyrvdc::kRegPts), static_cast<uint32_t>(pts >> 1));
  const uint32_t extra = peek(phys(*d, vyrvdc::kRegPtsExtra)) & ~(1u << 29);
  poke(phys(*d, vyrvdc::kRegPtsExtra), extra | static_cast<uint32_t>(pts & 1u) << 29);
}

void mpeg::set_errors(int n, uint32_t errors) {
  if (Decoder* d = decoder(n)) poke(phys(*d, vyrvdc::kRegDecodeErrors), errors);
}

void mpeg::set_crc(int n, uint32_t crc) {
  if (Decoder* d = decoder(n)) poke(phys(*d, vyrvdc::kRegCrc), crc);
}

void mpeg::set_mpeg1(int n, bool mpeg1) {
  Decoder* d = decoder(n);
  if (!d) return;
  const uint32_t v = peek(phys(*d, vyrvdc::kRegStatus));
  poke(phys(*d, vyrvdc::kRegStatus), mpeg1 ? v | vyrvdc::kStatusMpeg1 : v & ~vyrvdc::kStatusMpeg1);
}

bool mpeg::push_user_data(int n, uint32_t kind, const uint8_t* bytes, uint32_t count) {
  Decoder* d = decoder(n);
  if (!d) return false;
  hs::MutexGuard guard(&g_mx);
  return mpeg_engine::fifo_push(*d, kind, bytes, count);
}

uint32_t mpeg::user_packets(int n) {
  Decoder* d = decoder(n);
  if (!d) return 0;
  hs::MutexGuard guard(&g_mx);
  return d->packet_count;
}

uint32_t mpeg::user_bytes(int n) {
  Decoder* d = decoder(n);
  if (!d) return 0;
  hs::MutexGuard guard(&g_mx);
  return d->byte_count - d->byte_read;
}

void mpeg::raise(int n, uint32_t bits) {
  if (Decoder* d = decoder(n)) intc::set_status(d->block + vyrvdc::kRegIntStatus, bits);
}

bool mpeg::decode(int n, const MpegPicture& picture) {
  Decoder* d = decoder(n);
  if (!d) return false;
  const uint32_t order = peek(phys(*d, vyrvdc::kRegBufferControl));
  if (!(order & vyrvdc::kBufferDecode)) return false;
  intc::set_status(d->block + vyrvdc::kRegIntStatus, vyrvdc::kIntPictureDecoded);
  const uint32_t cw = (picture.width + 1) / 2;
  return mpeg_engine::store_picture(*d, order, picture, picture.width, cw);
}

uint32_t mpeg::picture_count(int n) {
  Decoder* d = decoder(n);
  if (!d) return 0;
  hs::MutexGuard guard(&g_mx);
  return d->log_count;
}

bool mpeg::picture(int n, uint32_t index, MpegPictureReport* out) {
  Decoder* d = decoder(n);
  if (!d || !out) return false;
  hs::MutexGuard guard(&g_mx);
  if (index >= d->log_count || index >= mpeg_engine::kLogEntries) return false;
  *out = report_of(d->log[index]);
  return true;
}

void mpeg::set_store_observer(MpegStoreObserver observer, void* ctx) {
  hs::MutexGuard guard(&g_mx);
  g_store_observer = observer;
  g_store_context = ctx;
}

void mpeg::run(int n) {
  if (Decoder* d = decoder(n)) chip::run(*d);
}

void mpeg::run_started() { listener_on_time(nullptr, pc::now_ns()); }

uint64_t mpeg::next_event() {
  hs::MutexGuard guard(&g_mx);
  for (const Decoder& d : g_dec) {
    // In real time an engine stopped at its bound of steps goes on at once (the manual clock's next move takes it).
    if (d.engine.more && d.engine.phase != mpeg_engine::kIdle) return pc::now_ns();
  }
  return next_event_locked();
}

void mpeg::set_waker(EngineWaker waker) { g_waker = waker; }

namespace mpeg_engine {

void input_may_come(void*) { wake_engines(0); }

void notify_stored(const Decoder& d, uint32_t index) {
  if (g_store_observer && index < kLogEntries)
    g_store_observer(d.index, index, report_of(d.log[index]), g_store_context);
}

bool fifo_push(Decoder& d, uint32_t kind, const uint8_t* bytes, uint32_t count) {
  if (count == 0 || count > 0x7FFu || d.packet_count >= kFifoPackets || d.byte_count + count > kFifoBytes) {
    ++d.stats.user_data_lost;
    return false;
  }
  d.packets[d.packet_count++] = count | (kind & 0xFu) << 19;
  std::memcpy(d.bytes + d.byte_count, bytes, count);
  d.byte_count += count;
  return true;
}

bool store_picture(const Decoder& d, uint32_t order, const mpeg::MpegPicture& picture, uint32_t luma_stride,
                   uint32_t chroma_stride, uint32_t* luma_crc) {
  uint32_t crc = 0xFFFFFFFFu;
  uint32_t crc_rows = 0;  // the luma rows the CRC has taken
  const auto crc_rest = [&] {
    if (!luma_crc) return;
    for (; crc_rows < picture.height; ++crc_rows) crc = crc32(picture.y + crc_rows * luma_stride, picture.width, crc);
    *luma_crc = ~crc;
  };
  const uint32_t config = peek(phys(d, vyrvdc::kRegConfig));
  const uint32_t luma = peek(phys(d, vyrvdc::kRegLumaBase));
  const uint32_t chroma = peek(phys(d, vyrvdc::kRegChromaBase));
  const uint32_t pitch = vyrvdc::config_pitch(config);
  const uint32_t lines = (config & 0x7Fu) * 16u;
  const uint32_t w = picture.width, h = picture.height;
  if ((order & 8u) || luma == 0 || w == 0 || h == 0 || w > pitch || h > lines) {
    crc_rest();
    return false;
  }
  const bool kind_a = (config & vyrvdc::kConfigTilingA) != 0;
  const uint32_t buffer = (order >> 8) & 0xFu;
  const bool half = (order & (3u << 24)) == 0;
  // The tiling stays within the 4 KiB pages of the lines it covers.
  const uint32_t rows = ((buffer + 1) * lines + 31) & ~31u;
  const Plane y_plane(luma & ~0xFFFu, ((luma & 0xFFFu) + rows * pitch + 0xFFFu) & ~0xFFFu);
  const Plane c_plane(chroma & ~0xFFFu, ((chroma & 0xFFFu) + rows * pitch + 0xFFFu) & ~0xFFFu);
  for (uint32_t r = 0; r < h; ++r) {
    store_line(y_plane, buffer * lines + r, pitch, 0, kind_a, picture.y + r * luma_stride, w);
    if (luma_crc) crc = crc32(picture.y + r * luma_stride, w, crc);
  }
  crc_rows = h;
  crc_rest();
  const uint32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  uint8_t pairs[2 * 2048];
  if (2 * cw > sizeof pairs) return false;
  for (uint32_t r = 0; r < ch; ++r) {
    for (uint32_t k = 0; k < cw; ++k) {
      pairs[2 * k] = picture.cr[r * chroma_stride + k];
      pairs[2 * k + 1] = picture.cb[r * chroma_stride + k];
    }
    const uint32_t line = (buffer >> 1) * lines + (half ? r : 2 * r + (buffer & 1u));
    store_line(c_plane, line, pitch, 1, kind_a, pairs, 2 * cw);
  }
  return true;
}

}  // namespace mpeg_engine

}  // namespace chip
