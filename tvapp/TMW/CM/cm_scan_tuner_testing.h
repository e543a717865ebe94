// A tuner for the channel scan's tests: the board's tuning entries that
// the channel map calls, linked in place of board control's as stand-ins
// (cm_scan_tuner_testing.cpp). It locks where the test put a
// signal (a frequency and the front end's modulation format; the automatic
// format locks on any digital signal and reports its format), keeps every
// tune in order, and with fine tuning on reads back the frequency of the
// signal within 1 MHz of the tune. The lock type and fine-tuning calls are
// recorded steps.
#pragma once

#include <cstdint>
#include <vector>

namespace scantuner {

struct Signal {
  uint32_t khz;
  uint32_t format;  // 2 8-VSB, 3 64-QAM, 4 256-QAM, 7 NTSC
  uint32_t bar = 80;
};

struct Tune {
  uint32_t khz;
  uint32_t format;
  bool operator==(const Tune&) const = default;
};

// Replaces the signals and forgets the tunes and refusals; fine tuning
// starts off.
void reset(const std::vector<Signal>& signals);
// Tunes to this frequency fail (the front end refuses them).
void refuse(uint32_t khz);
std::vector<Tune> tunes();
bool aft_enabled();

}  // namespace scantuner
