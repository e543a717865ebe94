// Test helpers of the demodulator driver: a host board on the manual clock
// whose sleeps move that clock, the framework initialised with the real
// driver on the chip model's demodulator, and readable views of what the
// model saw (the services it ran, the registers written).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/chip/models/frontend/demod_model.h"
#include "platform/chip/models/frontend/rf_model.h"
#include "tvapp/chiplib/frontend/demod/demod.h"
#include "tvapp/chiplib/frontend/frontend_testing.h"

namespace demodtest {

using Strings = std::vector<std::string>;
using Writes = std::vector<std::pair<uint32_t, uint32_t>>;  // address, value

class DemodBoard : public fetest::FrontendBoard {
 protected:
  // The board, and the framework initialised (the driver registered).
  void SetUp() override;

  // Chip 0's framework entry.
  SCD_HANDLE chip() const;
  // Opens chip 0 (its microcode running); the open's lines are dropped.
  void open_chip();
  // Opens FAT 0 (and so the chip, the tuner and the tuner's script).
  SCD_HANDLE open_receiver();
  // Tunes FAT 0 and starts it in a format.
  void tune_and_start(SCD_HANDLE fat, uint32_t hz, uint32_t format);

  // Starts the model's logs afresh.
  static void clear_logs();
  // A source in the RF environment.
  static void add_source(uint32_t hz, uint32_t format, uint32_t snr_tenths_db = 300, uint16_t agc = 0x4000);
};

// The services the model ran since the last clear: "2: 05 C0 0C A0 C2 11"
// (the number and the argument bytes written for it).
Strings services();
// Only those of one service.
Strings services_of(uint32_t service);
// The register writes since the last clear, in order.
Writes writes();
// Those to registers in [first, last].
Writes writes_in(uint32_t first, uint32_t last);
// A big-endian register value as the model holds it.
uint32_t model_be(uint32_t address, uint32_t bytes);

}  // namespace demodtest
