#include "platform/chip/models/system/timers_model.h"

#include <unistd.h>

#include "platform/chip/chip.h"
#include "platform/chip/models/system/realtime_driver.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::timers {
namespace {

struct Timer {
  uint32_t count_at_mark;  // count when `mark_tick` was taken
  uint64_t mark_tick;      // counter tick of the last start, reload or expiry
  int counting;            // running and not stalled on a zero reload value
  uint32_t expiries;
  // The clock moment of the last expiry tick asked for, at the rate it was
  // worked out for (the clock's listener asks at every event).
  uint64_t due_tick, due_rate, due_ns;
};

// Model state (kernel-shared, like every global of the chip model).
pthread_mutex_t g_mx;
Timer g_timers[kTimerCount];
uint32_t g_ctrl_b = 0;
uint32_t g_status = 0;
alignas(8) uint64_t g_next_ns = UINT64_MAX;  // the next expiry moment, as the last holder of g_mx left it
int g_listener_added = 0;
pid_t g_creator = 0;
RealtimeDriver g_driver;  // a thread of the creating process
// While the clock is manual its moves deliver the expiries: the driver only looks whether it runs in real time again.
constexpr uint64_t kManualLookNs = 1000000;

bool has_own_count(int n) { return n != 3 && n != 4; }
uint32_t run_bit(int n) { return 1u << (n + 4); }
uint32_t irq_bit(int n) { return 1u << (n + 20); }

uint64_t now_tick() { return counter_ticks(); }

// The first clock moment at which the counter shows `tick`.
uint64_t ns_of_tick(uint64_t tick) {
  uint64_t rate = config().ref_freq_hz / 2;
  uint64_t q = tick / rate, r = tick % rate;
  return q * 1000000000ull + (r * 1000000000ull + rate - 1) / rate;
}

uint32_t load_of(int n) { return reg_peek(kTimerLoad0 + 4u * static_cast<uint32_t>(n)); }

uint32_t current_count(const Timer& t, uint64_t now) {
  if (!t.counting) return t.count_at_mark;
  uint64_t gone = now - t.mark_tick;
  return gone >= t.count_at_mark ? 0 : static_cast<uint32_t>(t.count_at_mark - gone);
}

bool irq_wanted(int n) { return (g_ctrl_b & irq_bit(n)) && (reg_peek(kPcuEnable) & 0x10u); }

// Delivers the expiries of timer n up to `now`; answers whether the
// interrupt line is to be raised.
bool catch_up(int n, uint64_t now) {
  Timer& t = g_timers[n];
  bool raise = false;
  while (t.counting && now >= t.mark_tick + t.count_at_mark) {
    uint64_t expiry = t.mark_tick + t.count_at_mark;
    g_status |= 1u << n;
    ++t.expiries;
    raise = raise || irq_wanted(n);
    uint32_t load = load_of(n);
    t.mark_tick = expiry;
    t.count_at_mark = load;
    if (load == 0) {
      t.counting = 0;
      break;
    }
    // A long gap (real time only): whole periods at once.
    uint64_t late = now - expiry;
    if (late >= 2ull * load) {
      uint64_t periods = late / load - 1;
      t.expiries += static_cast<uint32_t>(periods);
      t.mark_tick += periods * load;
    }
  }
  return raise;
}

bool catch_up_all(uint64_t now) {
  bool raise = false;
  for (int n = 0; n < kTimerCount; ++n) {
    if (has_own_count(n)) raise = catch_up(n, now) || raise;
  }
  return raise;
}

uint64_t next_expiry_ns() {
  uint64_t next = UINT64_MAX;
  const uint64_t rate = config().ref_freq_hz / 2;
  for (int n = 0; n < kTimerCount; ++n) {
    Timer& t = g_timers[n];
    if (!has_own_count(n) || !t.counting) continue;
    const uint64_t tick = t.mark_tick + t.count_at_mark;
    if (tick != t.due_tick || rate != t.due_rate) {
      t.due_tick = tick;
      t.due_rate = rate;
      t.due_ns = ns_of_tick(tick);
    }
    if (t.due_ns < next) next = t.due_ns;
  }
  return next;
}

// The timers' lock, which publishes the next expiry moment as it is let go:
// every change of a count, a start or a stop happens under it, so the
// clock's listener reads that moment without the lock at every event, and
// the real-time driver is woken when the moment comes sooner than it sleeps.
class StateGuard {
 public:
  StateGuard() { hs::mutex_lock(&g_mx); }
  ~StateGuard() {
    const uint64_t next = next_expiry_ns();
    __atomic_store_n(&g_next_ns, next, __ATOMIC_RELEASE);
    hs::mutex_unlock(&g_mx);
    if (next != UINT64_MAX) g_driver.wake_by(next);
  }
  StateGuard(const StateGuard&) = delete;
  StateGuard& operator=(const StateGuard&) = delete;
};

uint64_t listener_next(void*) { return __atomic_load_n(&g_next_ns, __ATOMIC_ACQUIRE); }

// Delivers every expiry that is due, one timer expiry at a time so that
// each interrupt is served before the next one is due.
void deliver_due() {
  for (int steps = 0; steps < 1000000; ++steps) {
    bool raise;
    {
      StateGuard guard;
      uint64_t tick = now_tick();
      int who = -1;
      uint64_t best = UINT64_MAX;
      for (int n = 0; n < kTimerCount; ++n) {
        const Timer& t = g_timers[n];
        if (!has_own_count(n) || !t.counting) continue;
        uint64_t e = t.mark_tick + t.count_at_mark;
        if (e < best) {
          best = e;
          who = n;
        }
      }
      if (who < 0 || best > tick) return;
      // The manual clock stops at each expiry: deliver exactly that one.
      raise = catch_up(who, pc::is_manual() ? best : tick);
    }
    if (raise) raise_irq(kTimerIrq);
  }
}

void listener_on_time(void*, uint64_t) { deliver_due(); }

// Sleeps until the next expiry; a change that brings one sooner wakes it.
uint64_t drive(void*, uint64_t) {
  if (pc::is_manual()) return kManualLookNs;
  deliver_due();
  return wait_for_event(listener_next(nullptr), pc::now_ns());
}

// A timer began to run: make sure something delivers its expiries.
void ensure_driver() {
  if (!g_listener_added) {
    g_listener_added = 1;
    pc::add_listener({listener_next, listener_on_time, nullptr});
  }
  if (!pc::is_manual() && getpid() == g_creator) g_driver.start(0, drive, nullptr, "chip-timers");
}

void start_counting(int n, uint64_t now) {
  Timer& t = g_timers[n];
  if (t.counting) return;
  t.mark_tick = now;
  t.counting = t.count_at_mark != 0 ? 1 : 0;
  if (t.counting && has_own_count(n)) ensure_driver();
}

void stop_counting(int n, uint64_t now) {
  Timer& t = g_timers[n];
  t.count_at_mark = current_count(t, now);
  t.counting = 0;
}

void apply_b(uint32_t new_b, uint64_t now, bool* raise) {
  uint32_t old_b = g_ctrl_b;
  g_ctrl_b = new_b;
  for (int n = 0; n < kTimerCount; ++n) {
    if ((new_b & run_bit(n)) && !(old_b & run_bit(n))) start_counting(n, now);
    if (!(new_b & run_bit(n)) && (old_b & run_bit(n))) stop_counting(n, now);
    // Enabling the interrupt of a timer whose status is pending raises it.
    if ((new_b & irq_bit(n)) && !(old_b & irq_bit(n)) && (g_status & (1u << n)) && irq_wanted(n)) *raise = true;
  }
}

void ctrl_a_write(void*, uint32_t, uint32_t* stored, uint32_t value, uint32_t mask) {
  value &= mask;
  *stored = 0;  // strobes read 0
  bool raise;
  {
    StateGuard guard;
    uint64_t now = now_tick();
    raise = catch_up_all(now);
    uint32_t b = g_ctrl_b;
    for (int n = 0; n < kTimerCount; ++n) {
      if (value & (1u << n)) b &= ~run_bit(n);
    }
    apply_b(b, now, &raise);
    for (int n = 0; n < kTimerCount; ++n) {
      if (!(value & (1u << (n + 8)))) continue;
      Timer& t = g_timers[n];
      g_status &= ~(1u << n);
      t.count_at_mark = load_of(n);
      t.mark_tick = now;
      if (t.counting && t.count_at_mark == 0) t.counting = 0;
      if (!t.counting && (g_ctrl_b & run_bit(n))) start_counting(n, now);
    }
    for (int n = 0; n < kTimerCount; ++n) {
      if (value & (1u << (n + 16))) apply_b(g_ctrl_b | run_bit(n), now, &raise);
    }
  }
  if (raise) raise_irq(kTimerIrq);
}

uint32_t ctrl_b_read(void*, uint32_t, uint32_t*) {
  hs::MutexGuard guard(&g_mx);
  return g_ctrl_b;
}

void ctrl_b_write(void*, uint32_t, uint32_t*, uint32_t value, uint32_t mask) {
  bool raise;
  {
    StateGuard guard;
    uint64_t now = now_tick();
    raise = catch_up_all(now);
    apply_b(merge(g_ctrl_b, value, mask), now, &raise);
  }
  if (raise) raise_irq(kTimerIrq);
}

uint32_t status_read(void*, uint32_t, uint32_t*) {
  bool raise;
  uint32_t v;
  {
    StateGuard guard;
    raise = catch_up_all(now_tick());
    v = g_status;
  }
  if (raise) raise_irq(kTimerIrq);
  return v;
}

void status_write(void*, uint32_t, uint32_t*, uint32_t value, uint32_t mask) {
  hs::MutexGuard guard(&g_mx);
  g_status &= ~(value & mask);
}

uint32_t count_read(void*, uint32_t phys, uint32_t*) {
  int n = static_cast<int>((phys - kRegWindowPhys - kTimerCount0) / 4);
  bool raise;
  uint32_t v;
  {
    StateGuard guard;
    uint64_t now = now_tick();
    raise = catch_up_all(now);
    v = current_count(g_timers[n], now);
  }
  if (raise) raise_irq(kTimerIrq);
  return v;
}

void ignore(void*, uint32_t, uint32_t*, uint32_t, uint32_t) {}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  for (Timer& t : g_timers) t = Timer{};
  g_ctrl_b = 0;
  g_status = 0;
  g_next_ns = UINT64_MAX;
  g_listener_added = 0;
  g_creator = getpid();
  g_driver.forget();
  set_behaviour(kRegWindowPhys + kTimerCtrlA, nullptr, ctrl_a_write, nullptr);
  set_behaviour(kRegWindowPhys + kTimerCtrlB, ctrl_b_read, ctrl_b_write, nullptr);
  set_behaviour(kRegWindowPhys + kTimerStatus, status_read, status_write, nullptr);
  for (int n = 0; n < kTimerCount; ++n) {
    if (has_own_count(n))
      set_behaviour(kRegWindowPhys + kTimerCount0 + 4u * static_cast<uint32_t>(n), count_read, ignore, nullptr);
  }
}

void stop() { g_driver.stop(); }

uint64_t driver_asleep_until() { return g_driver.started() ? g_driver.asleep_until() : 0; }

uint32_t expiries(int n) {
  if (n < 0 || n >= kTimerCount) return 0;
  hs::MutexGuard guard(&g_mx);
  return g_timers[n].expiries;
}

}  // namespace chip::timers
