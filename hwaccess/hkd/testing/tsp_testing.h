// A host machine with hwaccess loaded on the manual clock for the transport
// path's kernel services: the test holds the CPU as kernel code would, sends
// component messages through the firmware dispatcher, raises the
// transport inputs' and the card interfaces' interrupts as the interrupt
// core hands them on, and reads what the firmware sent to user space
// (recorded on its way by link-time wrapping) and printed (the trace tap).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "hwaccess/hkd/testing/kernel_board_testing.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/testing/test_machine.h"

namespace tsptest {

struct Sent {
  uint32_t word;
  std::vector<uint32_t> payload;
};

// A message word of a component (payload flag from the length).
constexpr uint32_t word_of(uint32_t component, uint32_t command, uint32_t length = 0) {
  return (length ? 0x80000000u : 0u) | component << 21 | (command & 0xFFFFu) << 5 | (length & 0x1Fu);
}
constexpr uint32_t command_of(uint32_t word) { return (word >> 5) & 0xFFFFu; }
constexpr uint32_t component_of(uint32_t word) { return (word >> 21) & 0x3Fu; }

class Harness : public hkdtest::KernelBoard {
 protected:
  void SetUp() override;

  // A component message through the dispatcher; its result.
  int32_t put(uint32_t word, std::vector<uint32_t> payload = {});
  // Everything sent to user space of a component since the last forget().
  std::vector<Sent> sent(uint32_t component);
  void forget();
  // The interrupt of transport input n (0-3) with its status register as
  // it stands, served as the interrupt core serves it: the bits are
  // acknowledged (all but the STC event, which the routine acknowledges
  // itself), then the routine runs with them.
  uint32_t tps_interrupt(int input);
};

}  // namespace tsptest
