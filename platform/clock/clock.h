// The one clock source of the host machine. The chip model's counters and
// timers and the host kernel's jiffies and time-outs all take their time
// from here. It runs in real time by default; a test can switch it to a
// manual clock that only moves when the test advances it, so that timer,
// scheduler and time-out tests are exact and quick.
#pragma once

#include <cstdint>

namespace pc {

// Nanoseconds since the machine was powered on.
uint64_t now_ns();

// Restarts the clock at 0 (machine power-on), in real-time mode.
void power_on();

void use_manual();
void use_real();
bool is_manual();

// Manual mode: moves time forward by delta nanoseconds, stepping through
// every event a listener reports on the way, in order. No-op in real mode.
void advance(uint64_t delta_ns);

// A listener is told when manual time moves. next_event answers the next
// moment (>= now) at which it wants to run, or UINT64_MAX; on_time is called
// with the clock set to that moment, and once more at the end of an advance.
struct Listener {
  uint64_t (*next_event)(void* ctx);
  void (*on_time)(void* ctx, uint64_t now_ns);
  void* ctx;
};
int add_listener(const Listener& l);  // 0, or -1 when the table is full
void clear_listeners();

}  // namespace pc
