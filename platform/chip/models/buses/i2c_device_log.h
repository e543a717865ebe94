// What a board device on an I2C bus saw, transaction by transaction, for
// the device models' tests: each transaction's bytes as they went over the
// bus (the address byte first: the write form, or the read form with bit 0
// set, then the bytes written or read), whether the device acknowledged its
// address, and the platform clock's time of its start condition. A device
// can also be told to leave its next start conditions unacknowledged, as a
// device that is busy or disturbed does.
//
// The log is a ring of kI2cLogEntries transactions in kernel-shared memory
// (it is a member of a model's global state); the model calls it under the
// I2C controller model's lock.
#pragma once

#include <cstdint>

namespace chip {

inline constexpr int kI2cLogBytes = 16;
inline constexpr int kI2cLogEntries = 128;

struct I2cTransaction {
  uint64_t time_ns;  // the start condition, on the platform clock
  uint32_t count;    // bytes of the transaction (only the first kI2cLogBytes are kept)
  bool acknowledged;
  uint8_t bytes[kI2cLogBytes];
};

struct I2cDeviceLog {
  I2cTransaction ring[kI2cLogEntries];
  uint32_t total;        // transactions since the chip was created
  uint32_t fail_starts;  // start conditions still to refuse
  uint32_t refused;      // start conditions refused so far

  void clear();
  // A start condition with the device's address byte; answers whether the
  // device acknowledges it.
  bool start(uint8_t address_byte, uint64_t now_ns);
  // A byte written or read in the current transaction.
  void byte(uint8_t b);
  // Copies the transactions from number `from` on (0 the first), at most
  // `max`; answers how many there were in all.
  uint32_t copy(I2cTransaction* out, int max, uint32_t from, int* copied) const;
};

}  // namespace chip
