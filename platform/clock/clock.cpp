#include "platform/clock/clock.h"

#include <errno.h>
#include <pthread.h>

#include <cstdio>

#include "platform/shared/shared.h"

namespace pc {
namespace {

// Room for every model that moves with the clock (eleven register today,
// the board clock and the kernel's sleepers among them), with some to spare.
constexpr int kMaxListeners = 16;

bool g_manual = false;
uint64_t g_manual_now = 0;
uint64_t g_epoch_mono = 0;
Listener g_listeners[kMaxListeners];
int g_listener_count = 0;
// Recursive: a listener may advance again on its own thread. The clock is
// the kernel's (its globals are shared by the processes of a started
// machine), so the lock is shared between processes and robust: a process
// that ends while one of its threads advanced leaves it to the next one.
// Before the machine shares the kernel's memory, a child forked while
// another thread advanced starts with its own copy free.
pthread_mutex_t g_advance_lock;

void init_advance_lock() {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&g_advance_lock, &a);
  pthread_mutexattr_destroy(&a);
}

void init_private_copy_in_child() {
  if (!hs::kernel_globals_shared()) init_advance_lock();
}

pthread_mutex_t* advance_lock() {
  static const bool ready = [] {
    init_advance_lock();
    pthread_atfork(nullptr, nullptr, init_private_copy_in_child);
    return true;
  }();
  (void)ready;
  return &g_advance_lock;
}

// Moves manual time forward to t; time that another advance has moved
// further meanwhile stays (the clock never runs back).
void move_to(uint64_t t) {
  uint64_t now = __atomic_load_n(&g_manual_now, __ATOMIC_ACQUIRE);
  while (now < t && !__atomic_compare_exchange_n(&g_manual_now, &now, t, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
  }
}

}  // namespace

uint64_t now_ns() {
  if (g_manual) return __atomic_load_n(&g_manual_now, __ATOMIC_ACQUIRE);
  return hs::monotonic_ns() - g_epoch_mono;
}

void power_on() {
  g_manual = false;
  g_manual_now = 0;
  g_epoch_mono = hs::monotonic_ns();
}

void use_manual() {
  if (g_manual) return;
  uint64_t t = now_ns();
  __atomic_store_n(&g_manual_now, t, __ATOMIC_RELEASE);
  g_manual = true;
}

void use_real() {
  if (!g_manual) return;
  g_epoch_mono = hs::monotonic_ns() - g_manual_now;
  g_manual = false;
}

bool is_manual() { return g_manual; }

void advance(uint64_t delta_ns) {
  if (!g_manual) return;
  // Sleepers of several threads advance at once: each moves time to its
  // own target, taken when it asks, and none moves it back below another's.
  // The listeners are run by one advance at a time.
  const uint64_t target = __atomic_load_n(&g_manual_now, __ATOMIC_ACQUIRE) + delta_ns;
  // An advance is no place to end a thread: a cancellation inside a listener
  // (a sleeper's wake waits a moment) would leave that listener's work half
  // done and its frames unwound without their epilogues. A thread cancelled
  // meanwhile ends at its next cancellation point after the advance.
  hs::NoCancel whole;
  hs::MutexGuard one_at_a_time(advance_lock());
  // A listener must consume the events that are due when it is called; the
  // bound only keeps a faulty one from hanging the caller.
  for (int steps = 0; steps < 10000000; ++steps) {
    uint64_t next = UINT64_MAX;
    int who = -1;
    for (int i = 0; i < g_listener_count; ++i) {
      uint64_t t = g_listeners[i].next_event(g_listeners[i].ctx);
      if (t < next) {
        next = t;
        who = i;
      }
    }
    if (who < 0 || next > target) break;
    move_to(next);
    g_listeners[who].on_time(g_listeners[who].ctx, now_ns());
  }
  move_to(target);
  const uint64_t now = now_ns();
  for (int i = 0; i < g_listener_count; ++i) g_listeners[i].on_time(g_listeners[i].ctx, now);
}

int add_listener(const Listener& l) {
  if (g_listener_count >= kMaxListeners) {
    // No caller can do without its events: a model left out would stall
    // its users in silence, so this says so where the test's output shows.
    std::fprintf(stderr, "clock: no room for another listener (%d)\n", kMaxListeners);
    return -1;
  }
  g_listeners[g_listener_count++] = l;
  return 0;
}

void clear_listeners() { g_listener_count = 0; }

}  // namespace pc
