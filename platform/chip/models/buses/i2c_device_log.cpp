#include "platform/chip/models/buses/i2c_device_log.h"

#include <cstring>

namespace chip {

void I2cDeviceLog::clear() { std::memset(this, 0, sizeof *this); }

bool I2cDeviceLog::start(uint8_t address_byte, uint64_t now_ns) {
  I2cTransaction& t = ring[total % kI2cLogEntries];
  ++total;
  std::memset(&t, 0, sizeof t);
  t.time_ns = now_ns;
  t.bytes[0] = address_byte;
  t.count = 1;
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
  ++t.count;
}

uint32_t I2cDeviceLog::copy(I2cTransaction* out, int max, uint32_t from, int* copied) const {
  const uint32_t oldest = total > kI2cLogEntries ? total - kI2cLogEntries : 0;
  if (from < oldest) from = oldest;
  int n = 0;
  for (uint32_t i = from; i < total && n < max; ++i) out[n++] = ring[i % kI2cLogEntries];
  if (copied) *copied = n;
  return total;
}

}  // namespace chip
