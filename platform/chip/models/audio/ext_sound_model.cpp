/*
 * Answers I2C traffic for two register-based devices, with the bus callbacks and the test
 * functions sharing two Device records under one mutex. install attaches both and passes the array
 * index as the callback context, which of() turns back into a record. The first byte after a start
 * selects a register, and later bytes written or read step on from there.
 */
#include "platform/chip/models/audio/ext_sound_model.h"

#include <cstring>

#include "platform/chip/models/buses/i2c_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip::ext_sound {
namespace {

struct Device {
  uint8_t address;  // write form
  uint8_t regs[256];
  uint8_t selected;
  int written;  // bytes of the current write so far
  I2cDeviceLog log;
};

// Kernel-shared; the callbacks run under the I2C model's lock, the test
// access under the model's own.
pthread_mutex_t g_mx;
Device g_dev[2];

Device* of(void* ctx) { return &g_dev[reinterpret_cast<uintptr_t>(ctx)]; }

bool start(void* ctx, bool read) {
  hs::MutexGuard guard(&g_mx);
  Device* d = of(ctx);
  if (!d->log.start(static_cast<uint8_t>(d->address | (read ? 1 : 0)), pc::now_ns())) return false;
  // Only the byte count restarts. selected survives, so a read started after a one-byte write
  // begins at the register that write chose.
  d->written = 0;
  return true;
}

bool write(void* ctx, uint8_t b) {
  hs::MutexGuard guard(&g_mx);
  Device* d = of(ctx);
  d->log.byte(b);
  if (d->written++ == 0) {
    d->selected = b;
  } else {
    // selected is eight bits wide, so after register 255 it wraps to 0 and stays inside regs.
    d->regs[d->selected++] = b;
  }
  return true;
}

uint8_t read(void* ctx) {
  hs::MutexGuard guard(&g_mx);
  Device* d = of(ctx);
  const uint8_t b = d->regs[d->selected++];
  d->log.byte(b);
  return b;
}

void stop(void*) {}

Device& device(ExtSoundDevice which) { return g_dev[static_cast<int>(which)]; }

}  // namespace

void install() {
  hs::mutex_init(&g_mx);
  const uint8_t addresses[2] = {kAk5365Address, kTda9850Address};
  for (uintptr_t i = 0; i < 2; ++i) {
    std::memset(&g_dev[i], 0, sizeof g_dev[i]);
    g_dev[i].address = addresses[i];
    g_dev[i].log.clear();
    i2c::attach(0, {static_cast<uint8_t>(addresses[i] >> 1), start, write, read, stop, reinterpret_cast<void*>(i)});
  }
}

uint8_t read_register(ExtSoundDevice which, uint8_t reg) {
  hs::MutexGuard guard(&g_mx);
  return device(which).regs[reg];
}

uint32_t transactions(ExtSoundDevice which, I2cTransaction* out, int max, uint32_t from, int* copied) {
  hs::MutexGuard guard(&g_mx);
  return device(which).log.copy(out, max, from, copied);
}

void fail_starts(ExtSoundDevice which, uint32_t count) {
  hs::MutexGuard guard(&g_mx);
  device(which).log.fail_starts = count;
}

}  // namespace chip::ext_sound
