#include "platform/chip/models/audio/wm8593_model.h"

#include <cstring>

#include "platform/chip/models/buses/i2c_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::wm8593 {
namespace {

struct Wm8593 {
  uint16_t regs[256];
  uint8_t selected;
  int written;  // bytes of the current write so far
  uint8_t high;
  int read_index;
  Wm8593Write writes[kWm8593WriteLog];
  uint32_t write_total;
  I2cDeviceLog log;
};

// Kernel-shared; the callbacks run under the I2C model's lock, the test
// access under the model's own.
pthread_mutex_t g_mx;
Wm8593 g_dev;

bool start(void*, bool read) {
  hs::MutexGuard guard(&g_mx);
  if (!g_dev.log.start(static_cast<uint8_t>(kWm8593Address | (read ? 1 : 0)), pc::now_ns())) return false;
  g_dev.written = 0;
  g_dev.read_index = 0;
  return true;
}

bool write(void*, uint8_t b) {
  hs::MutexGuard guard(&g_mx);
  g_dev.log.byte(b);
  const int at = g_dev.written++;
  if (at == 0) {
    g_dev.selected = b;
  } else if (at % 2 == 1) {
    g_dev.high = b;
  } else {
    const uint16_t value = static_cast<uint16_t>(g_dev.high << 8 | b);
    g_dev.regs[g_dev.selected] = value;
    g_dev.writes[g_dev.write_total % kWm8593WriteLog] = {g_dev.selected, value, pc::now_ns()};
    ++g_dev.write_total;
    ++g_dev.selected;
  }
  return true;
}

uint8_t read(void*) {
  hs::MutexGuard guard(&g_mx);
  const int i = g_dev.read_index++;
  const uint16_t v = g_dev.regs[static_cast<uint8_t>(g_dev.selected + i / 2)];
  const uint8_t b = static_cast<uint8_t>(i % 2 == 0 ? v >> 8 : v);
  g_dev.log.byte(b);
  return b;
}

void stop(void*) {}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  std::memset(&g_dev, 0, sizeof g_dev);
  g_dev.log.clear();
  i2c::attach(0, {static_cast<uint8_t>(kWm8593Address >> 1), start, write, read, stop, nullptr});
}

uint16_t read_register(uint8_t reg) {
  hs::MutexGuard guard(&g_mx);
  return g_dev.regs[reg];
}

uint32_t writes(Wm8593Write* out, int max, uint32_t from, int* copied) {
  hs::MutexGuard guard(&g_mx);
  const uint32_t oldest = g_dev.write_total > kWm8593WriteLog ? g_dev.write_total - kWm8593WriteLog : 0;
  if (from < oldest) from = oldest;
  int n = 0;
  for (uint32_t i = from; i < g_dev.write_total && n < max; ++i) out[n++] = g_dev.writes[i % kWm8593WriteLog];
  if (copied) *copied = n;
  return g_dev.write_total;
}

uint32_t transactions(I2cTransaction* out, int max, uint32_t from, int* copied) {
  hs::MutexGuard guard(&g_mx);
  return g_dev.log.copy(out, max, from, copied);
}

void fail_starts(uint32_t count) {
  hs::MutexGuard guard(&g_mx);
  g_dev.log.fail_starts = count;
}

uint32_t refused_starts() {
  hs::MutexGuard guard(&g_mx);
  return g_dev.log.refused;
}

}  // namespace chip::wm8593
