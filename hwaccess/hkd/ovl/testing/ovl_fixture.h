// The overlay component's tests: the display service's board (a host
// machine with hwaccess loaded and the chip open in this process, on the
// manual clock, what the firmware sends recorded on its way; see
// disp/testing/disp_fixture.h) with the overlay messages reaching the real
// parser, either in kernel context as the frame's dispatcher calls it or
// through the chip library's overlay component. Register writes are read
// from the display model's write log; the overlay engine's entries not
// built yet are the recorded steps of ovl/engine/ovl_pending.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hwaccess/hkd/disp/testing/disp_fixture.h"
#include "hwaccess/hkd/ovl/msg/ovl_msg.h"
#include "platform/chip/models/video/display_model.h"

namespace ovlk {

inline constexpr uint32_t kSlot = 1;  // the reply slot of a message whose sender waits

// A message word of the overlay component.
uint32_t word(uint32_t physical, uint32_t opcode, uint32_t length = 0, bool payload = false, uint32_t slot = kSlot,
              uint32_t virtual_unit = 0);

// One message the firmware sent, of the overlay component.
struct Notice {
  uint32_t word;
  std::vector<uint32_t> payload;
  uint32_t opcode() const { return (word >> 5) & 0xFF; }
  uint32_t physical() const { return (word >> 17) & 7; }
  uint32_t slot() const { return (word >> 27) & 0xF; }
};

class OvlBoard : public disptest::DispBoard {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The parser in kernel context with local interrupts off: its result.
  uint32_t parse(uint32_t physical, uint32_t opcode, std::vector<uint32_t> payload = {}, uint32_t slot = kSlot);
  uint32_t parse_value(uint32_t physical, uint32_t opcode, uint32_t value, uint32_t slot = kSlot);
  uint32_t parse_word(uint32_t w, std::vector<uint32_t> payload = {});
  // What the firmware sent of the overlay component since the last forget.
  std::vector<Notice> notices();
  // The print lines since the start of the test, and how often a text
  // occurs (a text ending in a line break matches a whole line's end).
  std::string trace() const;
  size_t trace_count(const std::string& text) const;
  // Display d's timing record through the display service: the active
  // window from (h_start, y_start) to (h_end, y_end), the totals 2200 x 1125.
  void display_timing(uint32_t d, uint32_t h_start, uint32_t h_end, uint32_t y_start, uint32_t y_end);
  // The chip library's overlay of a name, opened shared.
  HWL_HANDLE open_overlay(uint32_t name);
  // The chip library posts a message without waiting: a request that waits
  // for its reply, sent after it, returns once the parser has taken it.
  void fence(HWL_HANDLE h, uint32_t name);
  // The manual clock on, a millisecond at a time, until done() holds (a
  // chip-library call waiting for a reply that never comes times out).
  template <class F>
  void advance_until(F done) {
    for (int ms = 0; ms < 20000 && !done(); ++ms) advance_ms();
  }
  // The display model's write log: start it afresh, and the writes since.
  void log_writes();
  std::vector<chip::display::DisplayWrite> writes(uint32_t first = 0, uint32_t last = 0xFFFFFFFF) const;
  // A block of video memory for a record the kernel reads, zeroed: its
  // offset and address (within the board's free video memory).
  uint32_t video_block(uint32_t bytes, uint8_t** address);

  OvlhkiOverlayState& unit(uint32_t u) { return g_ovlhki.unit[u]; }
  OvlUnitWords& words(uint32_t u) { return g_ovlhki.words[u]; }

 private:
  void advance_ms();
  size_t trace_start_ = 0;
  uint32_t next_block_ = 0;
};

}  // namespace ovlk
