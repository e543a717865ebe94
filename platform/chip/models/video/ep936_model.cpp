#include "platform/chip/models/video/ep936_model.h"

#include <cstring>

#include "platform/chip/models/buses/i2c_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::ep936 {
namespace {

struct Ep936 {
  uint8_t regs[256][kEp936RegisterBytes];
  uint8_t selected;
  int written;  // bytes of the current write so far
  bool reading;
  int read_index;
  I2cDeviceLog log;
};

// Kernel-shared; the callbacks run under the I2C model's lock, the test
// access under the model's own.
pthread_mutex_t g_mx;
Ep936 g_dev;

bool start(void*, bool read) {
  hs::MutexGuard guard(&g_mx);
  if (!g_dev.log.start(static_cast<uint8_t>(kEp936Address | (read ? 1 : 0)), pc::now_ns())) return false;
  g_dev.reading = read;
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
  } else if (at >= 2 && at - 2 < kEp936RegisterBytes) {
    g_dev.regs[g_dev.selected][at - 2] = b;
  }
  return true;
}

uint8_t read(void*) {
  hs::MutexGuard guard(&g_mx);
  const int i = g_dev.read_index++;
  const uint8_t b = i < kEp936RegisterBytes ? g_dev.regs[g_dev.selected][i] : 0;
  g_dev.log.byte(b);
  return b;
}

void stop(void*) {}

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  std::memset(&g_dev, 0, sizeof g_dev);
  g_dev.log.clear();
  i2c::attach(0, {static_cast<uint8_t>(kEp936Address >> 1), start, write, read, stop, nullptr});
}

void read_register(uint8_t reg, uint8_t* out, int n) {
  hs::MutexGuard guard(&g_mx);
  for (int i = 0; i < n; ++i) out[i] = i < kEp936RegisterBytes ? g_dev.regs[reg][i] : 0;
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

}  // namespace chip::ep936
