// Test helpers of the front end's framework and hal: a host board with the
// core services started, the framework's output captured, and a recording
// chip driver that the demodulator's registration registers in place of the
// demodulator where a test binary links its stand-in, frontend_chip_testing.cpp
// (the framework's and the hal's tests; the demodulator driver's own tests
// register the real driver).
//
// The recording driver logs every call as one line ("Open chip",
// "Open FAT0", "Start FAT0 4", "WriteI2C C0 0C A0 C2 11" ...). Its
// GetStatus answers item 2 with the receiver's tuner script, as the
// demodulator does (tuner operation 205), and can hold the chip's lock: a
// GetStatus of kHoldItem waits inside the driver until released.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "hwaccess/uapi/vyr_chip_ids.h"
#include "platform/testing/source_location.h"
#include "tvapp/chiplib/frontend/scd/scd.h"

namespace fetest {

// ---- Captured output -----------------------------------------------------------

// The framework's and the hal's lines while in scope.
class ReportCapture {
 public:
  ReportCapture();
  ~ReportCapture();
  ReportCapture(const ReportCapture&) = delete;
  ReportCapture& operator=(const ReportCapture&) = delete;
  std::string text() const;
  bool contains(const std::string& s) const { return text().find(s) != std::string::npos; }
  void clear();
};

// ---- The recording chip driver --------------------------------------------------

// Every slot but WriteChip and ReadChip, so that the framework's chip
// access falls back on the hal.
ChipOperationTable recording_table();

std::vector<std::string> calls();
void clear_calls();
// The calls whose line starts with `prefix`.
std::vector<std::string> calls_starting(const std::string& prefix);

// The last script address configured (item 7), or null.
const int32_t* loaded_script();

// A driver code the next call of an operation answers ("Open", "Start" ...),
// once.
void fail_next(const std::string& operation, uint32_t code);

// Holding the chip's lock: GetStatus with this item waits inside the
// driver until release_hold() (or the wait bound); wait_until_held()
// returns once a call is inside (false once the wait bound has passed).
inline constexpr uint32_t kHoldItem = 99;
bool wait_until_held(vyrtest::source_location where = vyrtest::source_location::current());
void release_hold();

// ---- The demodulator registration's stand-in -------------------------------------

struct AddChipCall {
  uint32_t chip_instance;
  uint32_t tuner_instance;
  const void* image;
};
std::vector<AddChipCall> add_chip_calls();
// What the stand-in registers for the next calls: the chip with this table
// (default: recording_table()) and its FAT "M433 FAT"; a forced result
// registers nothing and answers it.
void set_add_chip_table(const ChipOperationTable& table);
void force_add_chip_result(uint32_t result);
// The stand-in's side: records the call; false with the forced result, or
// true with the table to register.
bool note_add_chip(const AddChipCall& call, ChipOperationTable* table, uint32_t* forced);

// Back to the defaults: no calls, no failures, the recording table.
void reset_recording();

// ---- The board ----------------------------------------------------------------------

struct BoardOptions {
  uint32_t device_word = vyr::kDeviceWordM433Rev1;
  bool manual_clock = false;
  bool core = true;  // the core services must start
};

// A host machine with `hwaccess` loaded and the core services started, the
// recording driver reset and the framework's lines captured.
class FrontendBoard : public ::testing::Test {
 protected:
  void start(const BoardOptions& o = BoardOptions());
  // scdInitialize(0) must succeed (its lines are dropped); open_fat opens
  // FAT 0.
  void initialize();
  SCD_HANDLE open_fat();
  void TearDown() override;

  std::unique_ptr<vyrtest::TestMachine> m_;
  std::unique_ptr<ReportCapture> out_;
};

// Bytes as "0C A0 C2 11".
std::string hex_bytes(const uint8_t* data, uint32_t count);

}  // namespace fetest
