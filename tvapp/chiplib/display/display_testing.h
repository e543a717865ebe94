// Test support of the display controller: a host board with the chip open
// in this process, and the kernel display service replaced by a scripted
// responder (link-time wrapping of its message parser) that records every
// display message, with its payload, from every process of the board.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "tvapp/chiplib/display/base/disp_state.h"
#include "tvapp/chiplib/display/base/disp_timing.h"
#include "tvapp/chiplib/display/base/hwl_disp.h"
#include "tvapp/chiplib/fw/chip_board_testing.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/fw/hwl_process_testing.h"

namespace disptest {

// The timing record of timing `id` as the CRTC table derives it, with the
// clock generator's settings for `preset`.
inline DispTiming derived(uint32_t id, uint8_t preset) {
  DispTiming t;
  std::memset(&t, 0, sizeof t);
  t.TimingId = id;
  Disp_LookupCrtcTiming(&t);
  t.DtoPreset = preset;
  Disp_LookupVclkDto(&t);
  return t;
}

// One display message as the kernel display service received it.
struct Message {
  uint32_t word;
  uint32_t count;  // payload words recorded
  uint32_t payload[31];
  uint32_t opcode() const { return (word >> 5) & 0xFFF; }
  uint32_t display() const { return ((word >> 17) & 0xF) + 1; }
  uint32_t argument() const { return word & 0x1F; }
};

// The messages since the last clear, in order, from every process.
std::vector<Message> messages();
void clear_messages();
// A reply the responder sends for every later message with the opcode:
// the reply word (its slot taken from the request) and its payload.
void script_reply(uint32_t opcode, uint32_t reply_word, const std::vector<uint32_t>& payload);

// The set-PLL requests this process sent since the last clear (the chip
// library's request passed on to the kernel's PLL service unchanged).
struct PllRequest {
  uint32_t a[53], b[20], c[29];  // the three blocks; c as the service answered
  int result;
  uint32_t A(uint32_t byte) const { return a[byte / 4]; }
  uint32_t B(uint32_t byte) const { return b[byte / 4]; }
  uint32_t C(uint32_t byte) const { return c[byte / 4]; }
};
std::vector<PllRequest> pll_requests();
void clear_pll_requests();
// Later set-PLL requests answer `result` without reaching the service (0:
// they reach it again).
void refuse_pll_sets(int result);
// Later posts of display messages with this opcode are refused by the
// kernel interface (0: none is).
void refuse_posts(uint32_t opcode);

// The kernel display service sends an unsolicited notice to the processes
// of the board: the notice word of display `display` with `opcode`, and
// its payload (at most 30 words). Notices are not recorded as messages.
int push_notice(HwlProcessContext* context, uint32_t display, uint32_t opcode, const std::vector<uint32_t>& payload,
                uint32_t extra_bits = 0);

// Runs body in a forked child with the chip open as a process of its own.
using chiptest::run_in_process;

struct BoardOptions {
  const char* nvm_file = nullptr;        // contents of the NVM configuration file; null: an empty store
  uint32_t device_word = 0;              // 0: the default chip
  const char* tspf_microcode = nullptr;  // the transport processor's microcode (null: none)
};

// The board with the chip open (context_) and the display log cleared.
class DisplayBoard : public chiptest::ChipBoard {
 protected:
  void SetUp() override { start(board_options()); }
  // The board a fixture's tests run on (the default board unless it says otherwise).
  virtual BoardOptions board_options() const { return BoardOptions(); }
  void start(const BoardOptions& b);
  void stop();
  // Opens a display shared and checks the result.
  HWL_HANDLE open_display(uint32_t name, uint32_t mode = HWL_MODE_SHARED, uint32_t* already_open = nullptr);
  // Display 1 or 2 opened shared: its handle, instance and state in h1_,
  // i1_ and st1_ or h2_, i2_ and st2_.
  void use_display(uint32_t display) {
    HWL_HANDLE h = open_display(display);
    auto* i = static_cast<DispInstance*>(h);
    (display == 1 ? h1_ : h2_) = h;
    (display == 1 ? i1_ : i2_) = i;
    (display == 1 ? st1_ : st2_) = i ? i->state : nullptr;
  }
  DispState* state(uint32_t display) const { return Disp_FrameState(context_->frame, display); }
  // The chip library forgets the kernel's timestamp timer, as on a board
  // where none was chosen: the DAC calibration's waits then end at once,
  // so that output changes run without a clock moving beside them.
  void forget_timestamp_timer() {
    context_->frame->timer_low_reg = 0;
    context_->frame->timer_high_reg = 0;
  }

  ostest::ConsoleCapture console_;
  HWL_HANDLE h1_ = nullptr, h2_ = nullptr;
  DispInstance* i1_ = nullptr;
  DispInstance* i2_ = nullptr;
  DispState* st1_ = nullptr;
  DispState* st2_ = nullptr;
};

}  // namespace disptest
