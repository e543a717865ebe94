#include "platform/chip/models/video/ep936_model.h"

#include <cstring>

#include "platform/shared/shared.h"

namespace chip::ep936 {
namespace {

// Kernel-shared, kept under the bus device's lock.
I2cLoggedDevice g_bus;
uint8_t g_regs[256][kEp936RegisterBytes];

// The sub-address (byte 1) is kept in the log only; the data bytes fill the
// register from its first byte on.
void write_byte(uint8_t* selected, int at, uint8_t b) {
  if (at >= 2 && at - 2 < kEp936RegisterBytes) g_regs[*selected][at - 2] = b;
}

uint8_t read_byte(uint8_t selected, int i) { return i < kEp936RegisterBytes ? g_regs[selected][i] : 0; }

}  // namespace

void install() {
  std::memset(g_regs, 0, sizeof g_regs);
  g_bus.attach(kEp936Address, write_byte, read_byte);
}

void read_register(uint8_t reg, uint8_t* out, int n) {
  hs::MutexGuard guard(&g_bus.mx);
  for (int i = 0; i < n; ++i) out[i] = i < kEp936RegisterBytes ? g_regs[reg][i] : 0;
}

uint32_t transactions(I2cTransaction* out, int max, uint32_t from, int* copied) {
  return g_bus.transactions(out, max, from, copied);
}

void fail_starts(uint32_t count) { g_bus.fail_starts(count); }

uint32_t refused_starts() { return g_bus.refused_starts(); }

}  // namespace chip::ep936
