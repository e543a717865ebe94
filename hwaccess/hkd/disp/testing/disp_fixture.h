// The display service's tests: a host machine with hwaccess loaded and the
// chip open in this process, on the manual clock. Messages reach the parser
// directly (in kernel context) or through the chip library; what the
// firmware sends to user space is recorded on its way, and the PLL
// library's answers can be scripted (link-time wrapping, see
// disp_fixture.cpp). The rasters are the chip model's, programmed as the
// display controller programs them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/chip/models/video/display_raster_model.h"

#include "hwaccess/hfw/pll/hfw_pll.h"
#include "hwaccess/hkd/disp/disp.h"
#include "hwaccess/hkd/testing/trace_tap_testing.h"
#include "hwaccess/lld/lld_os.h"
#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/fw/hwl_context.h"

namespace disptest {

// Kernel state is read and changed with the CPU held, as kernel code would.
template <class F>
auto kernel(F f) {
  HkCpu cpu;
  IntsOff off;
  return f();
}

// A message the test hands the kernel directly, with the CPU held and on
// behalf of no file: a chip-library thread asleep inside a call has left its
// own file as the device's current client, and the interrupt reference
// counts are kept per client.
template <class F>
auto kernel_call(tag_HKD_DEVICE_INFO* info, F f) {
  HkCpu cpu;
  IntsOff off;
  void* const serving = info->current_client;
  info->current_client = nullptr;
  auto r = f();
  info->current_client = serving;
  return r;
}

// One message the firmware sent to user space.
struct Sent {
  uint32_t word;
  std::vector<uint32_t> payload;
  uint64_t at_ns = 0;                             // the manual clock when it was sent
  chip::display_raster::RasterPosition raster{};  // and display 0's raster then
  double dot_hz = 0;                              // and display 0's dot clock
  uint32_t opcode() const { return (word >> 5) & 0xFFF; }
  uint32_t display() const { return (word >> 17) & 0xF; }
};

// The PLL library's answers to the next set requests (then the real one).
void script_pll_answers(const std::vector<int>& answers);
// The amounts (tenths of a ppm) of the set requests since the last clear.
std::vector<int32_t> pll_set_requests();
// The whole set requests since the last clear.
std::vector<HFW_PLL_REQUEST> pll_set_records();

// A display's timing message: the words the service reads.
struct Timing {
  uint32_t htotal = 858, vtotal = 525;  // whole dots and lines
  uint32_t interlaced = 0;
  uint32_t y_start = 0, y_end = 0;
  uint32_t dto_clock = 0;  // payload word 14: 0 the PLL clocks the display
  uint32_t mode = 0;       // the mode index
  uint32_t dclk = 27000000;
};
std::vector<uint32_t> crtc_words(const Timing& t);

// The word of a display message: display, opcode, payload length (or the
// small value of the length field), payload flag.
uint32_t word(uint32_t display, uint32_t opcode, uint32_t length = 0, bool payload = false);

class DispBoard : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  tag_HKD_DEVICE_INFO* info() { return &vyr_dev.info; }
  // The parser in kernel context; answers its result.
  uint32_t parse(uint32_t display, uint32_t opcode, std::vector<uint32_t> payload = {});
  uint32_t parse_value(uint32_t display, uint32_t opcode, uint32_t value);
  uint32_t parse_word(uint32_t w, std::vector<uint32_t> payload = {});
  // The timing message through the parser.
  uint32_t send_timing(uint32_t display, const Timing& t) {
    return parse(display, DISP_HKI_SEND_CRTC_INFO, crtc_words(t));
  }
  // The display's raster: its totals, PLL (M over P of the 54 MHz crystal
  // at N 2), its DTO passing the PLL through, interlace, the active
  // window's first and last line and the sync line; running.
  void program_raster(uint32_t display, const Timing& t, uint32_t sync = 0);
  // The display's vertical blank on through its message.
  void enable_vblank(uint32_t display) { ASSERT_EQ(parse_value(display, DISP_HKI_ENABLE_VBLANK, 1), 0u); }
  // The manual clock on by a number of fields of a display's timing.
  void fields(uint32_t display, const Timing& t, double count);
  // Display interrupts raised by hand (the status bits of source 68).
  void raise(uint32_t bits);

  // Messages to user space since the last forget, of component 9 (and of
  // an opcode, 0 for all).
  std::vector<Sent> sent(uint32_t opcode = 0);
  // Those of another component.
  std::vector<Sent> sent_by(uint32_t component);
  void forget();

  std::unique_ptr<vyrtest::TestMachine> m_;
  HwlProcessContext* ctx_ = nullptr;
};

}  // namespace disptest
