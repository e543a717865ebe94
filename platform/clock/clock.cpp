#include "platform/clock/clock.h"

#include "platform/shared/shared.h"

namespace pc {
namespace {

constexpr int kMaxListeners = 8;

bool g_manual = false;
uint64_t g_manual_now = 0;
uint64_t g_epoch_mono = 0;
Listener g_listeners[kMaxListeners];
int g_listener_count = 0;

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
  uint64_t target = g_manual_now + delta_ns;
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
    if (next > g_manual_now) __atomic_store_n(&g_manual_now, next, __ATOMIC_RELEASE);
    g_listeners[who].on_time(g_listeners[who].ctx, g_manual_now);
  }
  __atomic_store_n(&g_manual_now, target, __ATOMIC_RELEASE);
  for (int i = 0; i < g_listener_count; ++i) g_listeners[i].on_time(g_listeners[i].ctx, target);
}

int add_listener(const Listener& l) {
  if (g_listener_count >= kMaxListeners) return -1;
  g_listeners[g_listener_count++] = l;
  return 0;
}

void clear_listeners() { g_listener_count = 0; }

}  // namespace pc
