/*
 * Keeps the codec's registers and a ring of register writes behind the shared I2C device, which
 * handles addressing and passes on the data bytes. install must run first, since it clears the
 * state and attaches the device whose lock the register and write-log readers take. The
 * transaction log and refused starts are left to that device.
 */
#include "platform/chip/models/audio/wm8593_model.h"

#include <cstring>

#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::wm8593 {
namespace {

struct Wm8593 {
  uint16_t regs[256];
  uint8_t high;
  Wm8593Write writes[kWm8593WriteLog];
  uint32_t write_total;
};

// Kernel-shared, kept under the bus device's lock.
I2cLoggedDevice g_bus;
Wm8593 g_dev;

// A register's high byte, then its low byte, which sets it and moves on to
// the next register.
void write_byte(uint8_t* selected, int at, uint8_t b) {
  if (at % 2 == 1) {
    g_dev.high = b;
    return;
  }
  const uint16_t value = static_cast<uint16_t>(g_dev.high << 8 | b);
  g_dev.regs[*selected] = value;
  g_dev.writes[g_dev.write_total % kWm8593WriteLog] = {*selected, value, pc::now_ns()};
  ++g_dev.write_total;
  // The 8-bit selection wraps from 255 to 0, so it stays inside regs.
  ++*selected;
}

uint8_t read_byte(uint8_t selected, int i) {
  // With register 5 selected, byte 3 is the low byte of register 6.
  const uint16_t v = g_dev.regs[static_cast<uint8_t>(selected + i / 2)];
  return static_cast<uint8_t>(i % 2 == 0 ? v >> 8 : v);
}

}  // namespace

void install() {
  std::memset(&g_dev, 0, sizeof g_dev);
  g_bus.attach(kWm8593Address, write_byte, read_byte);
}

uint16_t read_register(uint8_t reg) {
  hs::MutexGuard guard(&g_bus.mx);
  return g_dev.regs[reg];
}

uint32_t writes(Wm8593Write* out, int max, uint32_t from, int* copied) {
  hs::MutexGuard guard(&g_bus.mx);
  // After 300 writes the ring holds numbers 44 to 299, so a request from 10 starts at 44.
  const uint32_t oldest = g_dev.write_total > kWm8593WriteLog ? g_dev.write_total - kWm8593WriteLog : 0;
  if (from < oldest) from = oldest;
  int n = 0;
  for (uint32_t i = from; i < g_dev.write_total && n < max; ++i) out[n++] = g_dev.writes[i % kWm8593WriteLog];
  if (copied) *copied = n;
  return g_dev.write_total;
}

uint32_t transactions(I2cTransaction* out, int max, uint32_t from, int* copied) {
  return g_bus.transactions(out, max, from, copied);
}

void fail_starts(uint32_t count) { g_bus.fail_starts(count); }

uint32_t refused_starts() { return g_bus.refused_starts(); }

}  // namespace chip::wm8593
