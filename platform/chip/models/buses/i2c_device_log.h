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

#include <pthread.h>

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

// A board device on I2C port 0 whose registers are addressed by one byte
// and whose every transaction goes into its log: the first byte of a write
// selects a register, the device's own handlers take the bytes after it
// and give the bytes of a read. The device's state, its handlers' registers
// included, is kept under the device's lock `mx`, which the I2C controller
// model's callbacks and the device's test access take (the callbacks run
// under the controller model's lock too).
struct I2cLoggedDevice {
  // The device's own handlers: a write's byte number `at` (1 for the byte
  // after the register's) with the register selected, which it may move on;
  // and a read's byte number `index` from the register selected.
  void (*write_byte)(uint8_t* selected, int at, uint8_t b);
  uint8_t (*read_byte)(uint8_t selected, int index);
  uint8_t address;  // the write form of the address byte
  uint8_t selected;
  int written;     // bytes of the current write so far
  int read_index;  // bytes of the current read so far
  I2cDeviceLog log;
  pthread_mutex_t mx;

  // The device afresh (its log empty, its lock made) and attached to port 0
  // at `address_byte` (the write form) with its own handlers.
  void attach(uint8_t address_byte, void (*on_write)(uint8_t*, int, uint8_t), uint8_t (*on_read)(uint8_t, int));
  // Test access: the transactions from number `from` on (the answer is how
  // many there were in all; *copied how many were copied), start conditions
  // to refuse from now on, and those refused so far.
  uint32_t transactions(I2cTransaction* out, int max, uint32_t from, int* copied);
  void fail_starts(uint32_t count);
  uint32_t refused_starts();
};

}  // namespace chip
