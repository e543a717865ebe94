// The stream controller: descriptor RAM, enables, client resets, the stop
// handshake, the leak-rate fields and the consumer that runs enabled
// elements through their buffers.
#include "platform/chip/models/system/strmif_model.h"

#include <unistd.h>

#include <bit>
#include <cstring>

#include "hwaccess/uapi/vyr_strmif.h"
#include "platform/chip/chip.h"
#include "platform/chip/dma.h"
#include "platform/chip/models/system/intc_model.h"
#include "platform/chip/models/system/realtime_driver.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::strmif {
namespace {

constexpr uint64_t kNsPerS = 1000000000ull;
constexpr uint32_t kMaxHops = 1024;  // descriptor loads per catch-up before an element counts as stuck
// While the clock is manual its moves run the consumers: the driver only looks whether it runs in real time again.
constexpr uint64_t kManualLookNs = 1000000;

struct Element {
  uint32_t desc[VYR_SI_DESC_WORDS];
  uint32_t rate;     // bytes per second
  uint64_t last_ns;  // time the consumer has accounted for
  uint64_t carry;    // fraction of a byte, in byte-nanoseconds (< 1e9)
  int stuck;         // a ring without bytes: waits for a new descriptor
  uint32_t interrupts;
};

// Model state (kernel-shared, like every global of the chip model).
pthread_mutex_t g_mx;
Element g_el[kElements];
uint32_t g_rated[kElements / 32];  // the elements with a rate, a bit each
static_assert(kElements % 32 == 0, "whole words of element bits");
uint64_t g_stop_delay = 0;
uint64_t g_stop_due = 0;  // when the pending acknowledge rises
uint32_t g_stop_ack = 0;  // the bit it raises, 0 when none is pending
uint32_t g_stop_requests = 0;
uint32_t g_stop_polls = 0;
uint32_t g_resets_seen = 0;
int g_listener_added = 0;
pid_t g_creator = 0;
RealtimeDriver g_driver;  // a thread of the creating process
// The readers' watches for input (read_client_or_watch), by reader: g_readers has a bit for each reader with a
// watch, g_watching one for it and for the write element it links.
struct Watch {
  InputNotify notify;
  void* ctx;
  uint32_t writer;  // kElements: none
};
Watch g_watch[kElements];
uint32_t g_readers[kElements / 32];
uint32_t g_watching[kElements / 32];

uint32_t reg(uint32_t off) { return chip::kRegWindowPhys + off; }
bool enabled(uint32_t e) { return (chip::reg_peek(VyrSiEnableReg(e)) & VyrSiElementBit(e)) != 0; }

bool running(uint32_t e) { return g_el[e].rate != 0 && !g_el[e].stuck && enabled(e); }

constexpr bool has(const uint32_t* bits, uint32_t e) { return (bits[e / 32] >> (e % 32) & 1u) != 0; }

// Element e may bring a reader input now (under the model's lock): the watches on it, and on the readers that link
// it, end with their notice.
void input_may_come(uint32_t e) {
  if (!has(g_watching, e)) return;
  std::memset(g_watching, 0, sizeof g_watching);
  for (uint32_t w = 0; w < kElements / 32; ++w) {
    for (uint32_t bits = g_readers[w]; bits != 0; bits &= bits - 1) {
      const uint32_t r = 32 * w + static_cast<uint32_t>(std::countr_zero(bits));
      Watch& watch = g_watch[r];
      if (r == e || watch.writer == e) {
        g_readers[w] &= ~(1u << (r % 32));
        const Watch told = watch;
        watch = Watch{nullptr, nullptr, kElements};
        told.notify(told.ctx);
        continue;
      }
      g_watching[w] |= 1u << (r % 32);
      if (watch.writer < kElements) g_watching[watch.writer / 32] |= 1u << (watch.writer % 32);
    }
  }
}

// A watch on reader r, for the write element its descriptor links (if any).
void watch_input(uint32_t r, InputNotify notify, void* ctx) {
  const uint32_t* d = g_el[r].desc;
  const uint32_t writer =
      (d[2] & vyrsi::kLinkEnable) && !(d[1] & vyrsi::kC2S) ? vyrsi::linked_element(d) : uint32_t{kElements};
  g_watch[r] = Watch{notify, ctx, writer};
  g_readers[r / 32] |= 1u << (r % 32);
  g_watching[r / 32] |= 1u << (r % 32);
  if (writer < kElements) g_watching[writer / 32] |= 1u << (writer % 32);
}

// Bytes the consumer of element e may move from its accounted time to `now`.
uint64_t budget(Element& el, uint64_t now) {
  if (now <= el.last_ns) return 0;
  uint64_t dt = now - el.last_ns;
  uint64_t whole = (dt / kNsPerS) * el.rate;
  uint64_t part = (dt % kNsPerS) * el.rate + el.carry;
  el.last_ns = now;
  el.carry = part % kNsPerS;
  return whole + part / kNsPerS;
}

// Loads the descriptor at the live descriptor's NextTable; false when that
// address is not in chip memory.
bool load_next(Element& el) {
  const uint8_t* at = chip::kernel_view(vyrsi::next_table(el.desc), VYR_SI_DESC_WORDS * 4);
  if (!at) return false;
  std::memcpy(el.desc, at, sizeof el.desc);
  return true;
}

// Moves element e by `bytes`; the interrupt points passed set bits in
// `raise`. With `data`, the bytes are written at the pointer as it moves (a
// write client). Answers the bytes moved.
uint64_t move(uint32_t e, uint64_t bytes, uint32_t* raise, const uint8_t* data = nullptr, uint8_t* out = nullptr) {
  const uint64_t asked = bytes;
  Element& el = g_el[e];
  uint32_t* d = el.desc;
  for (uint32_t hops = 0;;) {
    if (d[0] >= vyrsi::end_addr(d)) {
      if (!(d[4] & (vyrsi::kLoop | vyrsi::kNextTable))) break;  // stays at the end
      if (++hops > kMaxHops) {
        el.stuck = 1;
        break;
      }
      if (d[4] & vyrsi::kLoop) {
        d[0] = vyrsi::start_addr(d);
        if (d[0] >= vyrsi::end_addr(d)) {
          el.stuck = 1;
          break;
        }
      } else if (!load_next(el)) {
        el.stuck = 1;
        break;
      }
      continue;
    }
    if (bytes == 0) break;
    uint32_t left = vyrsi::end_addr(d) - d[0];
    uint32_t step = bytes < left ? static_cast<uint32_t>(bytes) : left;
    if ((d[4] & vyrsi::kLimitAddr) && d[5] >= d[0] && d[5] - d[0] < step) {
      raise[e / 32] |= VyrSiElementBit(e);
      ++el.interrupts;
    }
    if (data) {
      chip::dma_write(d[0], data, step);
      data += step;
    }
    if (out) {
      chip::dma_read(d[0], out, step);
      out += step;
    }
    d[0] += step;
    bytes -= step;
  }
  if (el.stuck || bytes) el.carry = 0;  // nothing left to run through
  return asked - bytes;
}

// Bytes a FIFO's read element may take: as far as the write element it is
// linked to has written, less the lag, along its own descriptors. An
// element that is no FIFO reader reads on its own (UINT64_MAX).
uint64_t fifo_available(uint32_t e) {
  const uint32_t* d = g_el[e].desc;
  if (!(d[2] & vyrsi::kLinkEnable) || (d[1] & vyrsi::kC2S)) return UINT64_MAX;
  const uint32_t writer = vyrsi::linked_element(d);
  if (writer >= kElements || writer == e) return UINT64_MAX;
  const uint32_t wp = g_el[writer].desc[0];
  uint32_t cur[VYR_SI_DESC_WORDS];
  std::memcpy(cur, d, sizeof cur);
  uint64_t n = 0;
  for (uint32_t hops = 0; hops < 64; ++hops) {
    const uint32_t ptr = cur[0], end = vyrsi::end_addr(cur);
    if (wp >= ptr && wp <= end) {
      n += wp - ptr;
      const uint32_t lag = vyrsi::lag(d);
      return n > lag ? n - lag : 0;
    }
    if (end > ptr) n += end - ptr;
    if (cur[4] & vyrsi::kLoop) {
      cur[0] = vyrsi::start_addr(cur);
    } else if (cur[4] & vyrsi::kNextTable) {
      const uint8_t* at = chip::kernel_view(vyrsi::next_table(cur), VYR_SI_DESC_WORDS * 4);
      if (!at) return 0;
      std::memcpy(cur, at, sizeof cur);
    } else {
      return 0;  // the reader's buffers end before the writer's position
    }
  }
  return 0;
}

// Runs the consumers up to `now`. Only elements with a rate are looked at:
// what the others' accounted time and carry hold is never read before a
// rate sets them again.
void catch_up_locked(uint64_t now, uint32_t* raise) {
  for (uint32_t w = 0; w < kElements / 32; ++w) {
    for (uint32_t bits = g_rated[w]; bits != 0; bits &= bits - 1) {
      const uint32_t e = 32 * w + static_cast<uint32_t>(std::countr_zero(bits));
      Element& el = g_el[e];
      if (!running(e)) {
        el.last_ns = now;
        el.carry = 0;
        continue;
      }
      if (move(e, budget(el, now), raise) != 0) input_may_come(e);
    }
  }
}

void raise_points(const uint32_t* raise) {
  for (uint32_t r = 0; r < 4; ++r) {
    if (raise[r]) chip::intc::set_status(VYR_SI_INT_STATUS0 + 4 * r, raise[r]);
  }
}

void catch_up() {
  uint32_t raise[4] = {};
  {
    hs::MutexGuard guard(&g_mx);
    catch_up_locked(pc::now_ns(), raise);
  }
  raise_points(raise);
}

// The next moment the consumer of element e reaches an event: the end of
// its buffer or an interrupt point.
uint64_t next_event_of(uint32_t e) {
  const Element& el = g_el[e];
  const uint32_t* d = el.desc;
  uint32_t end = vyrsi::end_addr(d);
  if (d[0] >= end) return (d[4] & (vyrsi::kLoop | vyrsi::kNextTable)) ? el.last_ns : UINT64_MAX;
  uint64_t need = end - d[0];
  if ((d[4] & vyrsi::kLimitAddr) && d[5] >= d[0] && d[5] < end) need = d[5] - d[0] + 1;
  // The first moment at which the budget holds `need` bytes.
  uint64_t units = need * kNsPerS - el.carry;
  uint64_t whole_s = units / (static_cast<uint64_t>(el.rate) * kNsPerS);
  uint64_t rest = units - whole_s * el.rate * kNsPerS;
  return el.last_ns + whole_s * kNsPerS + (rest + el.rate - 1) / el.rate;
}

uint64_t listener_next(void*) {
  hs::MutexGuard guard(&g_mx);
  uint64_t next = UINT64_MAX;
  for (uint32_t w = 0; w < kElements / 32; ++w) {
    for (uint32_t bits = g_rated[w]; bits != 0; bits &= bits - 1) {
      const uint32_t e = 32 * w + static_cast<uint32_t>(std::countr_zero(bits));
      if (!running(e)) continue;
      uint64_t t = next_event_of(e);
      if (t < next) next = t;
    }
  }
  uint64_t now = pc::now_ns();
  return next < now ? now : next;
}

void listener_on_time(void*, uint64_t) { catch_up(); }

// Sleeps until the next consumer's event; a change to a running element that brings one sooner wakes it.
uint64_t drive(void*, uint64_t) {
  if (pc::is_manual()) return kManualLookNs;
  catch_up();
  return wait_for_event(listener_next(nullptr), pc::now_ns());
}

// Element e changed (under the model's lock): the driver is to wake by its next event.
void wake_for(uint32_t e) {
  if (running(e)) g_driver.wake_by(next_event_of(e));
}

// A rate was set: make sure something moves the consumer on.
void ensure_driver() {
  if (!g_listener_added) {
    g_listener_added = 1;
    pc::add_listener({listener_next, listener_on_time, nullptr});
  }
  if (!pc::is_manual() && getpid() == g_creator) g_driver.start(0, drive, nullptr, "chip-strmif");
}

// ---- Registers ----

void index_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  uint32_t v = chip::merge(*stored, value, mask);
  *stored = v;
  uint32_t raise[4] = {};
  {
    hs::MutexGuard guard(&g_mx);
    uint64_t now = pc::now_ns();
    catch_up_locked(now, raise);
    uint32_t e = (v & 0x1FF) / 4, k = v & 3;
    Element& el = g_el[e];
    if (v & (VYR_SI_DESC_WRITE | 0x400u)) {
      el.desc[2 * k] = chip::reg_peek(VYR_SI_DESC_EVEN);
      el.desc[2 * k + 1] = chip::reg_peek(VYR_SI_DESC_ODD);
      el.stuck = 0;
      wake_for(e);
      input_may_come(e);
    } else {
      chip::reg_poke(VYR_SI_DESC_EVEN, el.desc[2 * k]);
      chip::reg_poke(VYR_SI_DESC_ODD, el.desc[2 * k + 1]);
    }
  }
  raise_points(raise);
}

void enable_write(void*, uint32_t phys, uint32_t* stored, uint32_t value, uint32_t mask) {
  uint32_t raise[4] = {};
  {
    hs::MutexGuard guard(&g_mx);
    catch_up_locked(pc::now_ns(), raise);  // under the enables as they were
    const uint32_t before = *stored;
    *stored = chip::merge(before, value, mask);
    const uint32_t word = (phys - reg(VYR_SI_ENABLE0)) / 4;
    for (uint32_t bits = before ^ *stored; bits != 0 && word < kElements / 32; bits &= bits - 1)
      input_may_come(32 * word + static_cast<uint32_t>(std::countr_zero(bits)));
  }
  g_driver.wake();  // elements may run now
  raise_points(raise);
}

void resets_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  *stored = chip::merge(*stored, value, mask);
  hs::MutexGuard guard(&g_mx);
  g_resets_seen |= value & mask;
}

constexpr uint32_t kAckVideo = 1u << 1;
constexpr uint32_t kAckSystem = 1u << 9;

void handshake_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  uint32_t v = chip::merge(*stored, value, mask) & ~(kAckVideo | kAckSystem);
  *stored = v;
  hs::MutexGuard guard(&g_mx);
  uint32_t ack = (v & 1u) ? kAckVideo : (v & 0x100u) ? kAckSystem : 0;
  if (!ack) return;
  ++g_stop_requests;
  g_stop_polls = 0;
  g_stop_ack = ack;
  g_stop_due = g_stop_delay == kNever ? kNever : pc::now_ns() + g_stop_delay;
}

uint32_t handshake_read(void*, uint32_t, uint32_t* stored) {
  hs::MutexGuard guard(&g_mx);
  ++g_stop_polls;
  if (g_stop_ack && g_stop_due != kNever && pc::now_ns() >= g_stop_due) *stored |= g_stop_ack;
  return *stored;
}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  std::memset(g_el, 0, sizeof g_el);
  std::memset(g_rated, 0, sizeof g_rated);
  for (Watch& w : g_watch) w = Watch{nullptr, nullptr, kElements};
  std::memset(g_readers, 0, sizeof g_readers);
  std::memset(g_watching, 0, sizeof g_watching);
  g_stop_delay = 0;
  g_stop_due = 0;
  g_stop_ack = 0;
  g_stop_requests = g_stop_polls = 0;
  g_resets_seen = 0;
  g_listener_added = 0;
  g_creator = getpid();
  g_driver.forget();
  chip::set_behaviour(reg(VYR_SI_DESC_INDEX), nullptr, index_write, nullptr);
  for (uint32_t r = 0; r < 4; ++r) chip::set_behaviour(reg(VYR_SI_ENABLE0 + 4 * r), nullptr, enable_write, nullptr);
  chip::set_behaviour(reg(VYR_SI_CLIENT_RESET_REG), nullptr, resets_write, nullptr);
  chip::set_behaviour(reg(VYR_SI_STOP_HANDSHAKE), handshake_read, handshake_write, nullptr);
}

void stop() { g_driver.stop(); }

void live(uint32_t element, uint32_t* out8) {
  if (element >= kElements) return;
  catch_up();
  hs::MutexGuard guard(&g_mx);
  std::memcpy(out8, g_el[element].desc, sizeof g_el[element].desc);
}

void set_live(uint32_t element, const uint32_t* d8) {
  if (element >= kElements) return;
  catch_up();
  hs::MutexGuard guard(&g_mx);
  std::memcpy(g_el[element].desc, d8, sizeof g_el[element].desc);
  g_el[element].stuck = 0;
  wake_for(element);
  input_may_come(element);
}

void set_rate(uint32_t element, uint32_t bytes_per_second) {
  if (element >= kElements) return;
  catch_up();
  {
    hs::MutexGuard guard(&g_mx);
    Element& el = g_el[element];
    el.rate = bytes_per_second;
    if (bytes_per_second) g_rated[element / 32] |= 1u << (element % 32);
    else g_rated[element / 32] &= ~(1u << (element % 32));
    el.last_ns = pc::now_ns();
    el.carry = 0;
    el.stuck = 0;
    wake_for(element);
    input_may_come(element);
  }
  if (bytes_per_second) ensure_driver();
}

namespace {

uint32_t write_locked(uint32_t element, const void* data, uint32_t bytes, uint32_t* raise4) {
  catch_up_locked(pc::now_ns(), raise4);
  if (!enabled(element)) return 0;
  Element& el = g_el[element];
  el.stuck = 0;
  const uint32_t moved = static_cast<uint32_t>(move(element, bytes, raise4, static_cast<const uint8_t*>(data)));
  wake_for(element);
  input_may_come(element);
  return moved;
}

}  // namespace

uint32_t write_client(uint32_t element, const void* data, uint32_t bytes, uint32_t* raise4) {
  if (element >= kElements || !data) return 0;
  hs::MutexGuard guard(&g_mx);
  return write_locked(element, data, bytes, raise4);
}

uint32_t write_clients(const ClientWrite* writes, uint32_t count, uint32_t* raise4) {
  hs::MutexGuard guard(&g_mx);
  for (uint32_t i = 0; i < count; ++i) {
    const ClientWrite& w = writes[i];
    if (w.element < kElements && w.data) write_locked(w.element, w.data, w.bytes, raise4);
    if (w.ends_group && (raise4[0] | raise4[1] | raise4[2] | raise4[3])) return i + 1;
  }
  return count;
}

namespace {

uint32_t read_locked(uint32_t element, void* out, uint32_t bytes, uint32_t* raise4) {
  catch_up_locked(pc::now_ns(), raise4);
  if (!enabled(element)) return 0;
  Element& el = g_el[element];
  const uint64_t available = fifo_available(element);
  if (bytes > available) bytes = static_cast<uint32_t>(available);
  if (bytes == 0) return 0;
  el.stuck = 0;
  const uint32_t moved = static_cast<uint32_t>(move(element, bytes, raise4, nullptr, static_cast<uint8_t*>(out)));
  wake_for(element);
  return moved;
}

}  // namespace

uint32_t read_client(uint32_t element, void* out, uint32_t bytes, uint32_t* raise4) {
  if (element >= kElements || !out) return 0;
  hs::MutexGuard guard(&g_mx);
  return read_locked(element, out, bytes, raise4);
}

uint32_t read_client_or_watch(uint32_t element, void* out, uint32_t bytes, uint32_t* raise4, InputNotify notify,
                              void* ctx) {
  if (element >= kElements || !out) return 0;
  hs::MutexGuard guard(&g_mx);
  const uint32_t got = read_locked(element, out, bytes, raise4);
  // Under the same lock as the read: no change comes between the look and the watch.
  if (got == 0 && bytes > 0 && notify) watch_input(element, notify, ctx);
  return got;
}

bool watched(uint32_t element) {
  if (element >= kElements) return false;
  hs::MutexGuard guard(&g_mx);
  return has(g_readers, element);
}

void raise_interrupt_points(const uint32_t* raise4) { raise_points(raise4); }

uint32_t interrupt_points(uint32_t element) {
  if (element >= kElements) return 0;
  hs::MutexGuard guard(&g_mx);
  return g_el[element].interrupts;
}

void set_stop_handshake_delay(uint64_t ns) {
  hs::MutexGuard guard(&g_mx);
  g_stop_delay = ns;
}

uint32_t stop_requests() {
  hs::MutexGuard guard(&g_mx);
  return g_stop_requests;
}

uint32_t stop_polls() {
  hs::MutexGuard guard(&g_mx);
  return g_stop_polls;
}

uint32_t client_resets_seen() {
  hs::MutexGuard guard(&g_mx);
  return g_resets_seen;
}

uint32_t leak_rate(int input) {
  uint32_t off = input == 2 ? 0x7014 : 0x7010;
  return chip::reg_peek(off) >> 16;
}

void set_leak_rate(int input, uint32_t rate) {
  uint32_t off = input == 2 ? 0x7014 : 0x7010;
  chip::reg_poke(off, (chip::reg_peek(off) & 0xFFFFu) | (rate << 16));
}

}  // namespace chip::strmif
