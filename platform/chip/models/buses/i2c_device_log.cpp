/*
 * Turns the controller's callbacks for one device into log entries and calls of the device's own
 * byte handlers. attach comes first, as it makes the lock that the callbacks and test access
 * share. An acknowledged start resets the byte counts but keeps the selected register, which lets
 * a one-byte write choose what the next read returns.
 */
#include "platform/chip/models/buses/i2c_device_log.h"

#include <cstring>

#include "platform/chip/models/buses/i2c_model.h"
#include "platform/clock/clock.h"
#include "platform/shared/shared.h"

namespace chip {

void I2cDeviceLog::clear() { std::memset(this, 0, sizeof *this); }

bool I2cDeviceLog::start(uint8_t address_byte, uint64_t now_ns) {
  I2cTransaction& t = ring[total % kI2cLogEntries];
  ++total;
  std::memset(&t, 0, sizeof t);
  t.time_ns = now_ns;
  t.bytes[0] = address_byte;
  t.count = 1;
  // A refused start uses up a ring entry as well, with its address byte and a count of 1.
  t.acknowledged = fail_starts == 0;
  if (!t.acknowledged) {
    --fail_starts;
    ++refused;
  }
  return t.acknowledged;
}

void I2cDeviceLog::byte(uint8_t b) {
  if (total == 0) return;
  I2cTransaction& t = ring[(total - 1) % kI2cLogEntries];
  if (t.count < kI2cLogBytes) t.bytes[t.count] = b;
  // The count goes on past the buffer: a 20-byte transaction shows 20 with 16 bytes kept.
  ++t.count;
}

uint32_t I2cDeviceLog::copy(I2cTransaction* out, int max, uint32_t from, int* copied) const {
  // After 130 transactions, numbers 0 and 1 are overwritten and the oldest is 2.
  const uint32_t oldest = total > kI2cLogEntries ? total - kI2cLogEntries : 0;
  if (from < oldest) from = oldest;
  int n = 0;
  for (uint32_t i = from; i < total && n < max; ++i) out[n++] = ring[i % kI2cLogEntries];
  if (copied) *copied = n;
  return total;
}

namespace {

I2cLoggedDevice* device_of(void* ctx) { return static_cast<I2cLoggedDevice*>(ctx); }

bool start(void* ctx, bool read) {
  I2cLoggedDevice* d = device_of(ctx);
  hs::MutexGuard guard(&d->mx);
  if (!d->log.start(static_cast<uint8_t>(d->address | (read ? 1 : 0)), pc::now_ns())) return false;
  d->written = 0;
  d->read_index = 0;
  return true;
}

bool write(void* ctx, uint8_t b) {
  I2cLoggedDevice* d = device_of(ctx);
  hs::MutexGuard guard(&d->mx);
  d->log.byte(b);
  const int at = d->written++;
  if (at == 0) {
    d->selected = b;
  } else {
    d->write_byte(&d->selected, at, b);
  }
  return true;
}

uint8_t read(void* ctx) {
  I2cLoggedDevice* d = device_of(ctx);
  hs::MutexGuard guard(&d->mx);
  // The index grows with each byte while the selection stays, so the handler works out the
  // register from both.
  const uint8_t b = d->read_byte(d->selected, d->read_index++);
  d->log.byte(b);
  return b;
}

void stop(void*) {}

}  // namespace

void I2cLoggedDevice::attach(uint8_t address_byte, void (*on_write)(uint8_t*, int, uint8_t),
                             uint8_t (*on_read)(uint8_t, int)) {
  // This wipes the lock and handlers too, so they are set afterwards. Attaching to the controller
  // comes last, when the callbacks have all they need.
  std::memset(this, 0, sizeof *this);
  hs::mutex_init(&mx);
  log.clear();
  write_byte = on_write;
  read_byte = on_read;
  address = address_byte;
  // The controller takes the 7-bit address: 0x34 becomes 0x1A.
  i2c::attach(0, {static_cast<uint8_t>(address_byte >> 1), start, write, read, stop, this});
}

uint32_t I2cLoggedDevice::transactions(I2cTransaction* out, int max, uint32_t from, int* copied) {
  hs::MutexGuard guard(&mx);
  return log.copy(out, max, from, copied);
}

void I2cLoggedDevice::fail_starts(uint32_t count) {
  hs::MutexGuard guard(&mx);
  log.fail_starts = count;
}

uint32_t I2cLoggedDevice::refused_starts() {
  hs::MutexGuard guard(&mx);
  return log.refused;
}

}  // namespace chip
