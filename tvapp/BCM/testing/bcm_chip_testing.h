// Test helpers of board control's chip drivers (panel, platform controls,
// HDMI transmitter, audio codec): a host machine with hwaccess loaded on
// the manual clock, board events enabled with a recording subscriber (the
// input tests' EventBoard), and the chip library's core started, its sleeps
// on the board clock, so that every pause of a driver ends exactly when the
// test moves the clock.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/board/board_clock.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/video/ep936_model.h"
#include "platform/chip/models/audio/wm8593_model.h"
#include "tvapp/BCM/hdmi/bcm_hdmitx.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/display/bcm_panel.h"
#include "tvapp/BCM/settings/bcm_storage.h"
#include "tvapp/BCM/nvm/bcm_sysinfo.h"
#include "tvapp/BCM/audio/bcm_wm8593.h"
#include "tvapp/chiplib/core/vyrcore_init.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace bcmtest {

// GPIO group 14 (the panel's): direction and output registers.
inline constexpr uint32_t kGpio14Direction = 0xCA4;
inline constexpr uint32_t kGpio14Output = 0xCA8;

// A pin of GPIO group 14 driven as an output, and its level.
inline bool gpio14_driven(uint32_t pin) { return (chip::reg_peek(kGpio14Direction) & pin) != 0; }
inline bool gpio14_high(uint32_t pin) { return (chip::reg_peek(kGpio14Output) & pin) != 0; }

class ChipBoard : public EventBoard {
 protected:
  void SetUp() override {
    EventBoard::SetUp();
    if (HasFatalFailure()) return;
    // The core's start-up pauses pass at once; afterwards the chip
    // library's sleeps follow the board clock.
    VyrCore_HostSetSleeper([](uint32_t) {});
    ASSERT_EQ(VyrCore_Initialize(), 0);
    VyrCore_HostSetSleeper(board::sleep_piece_us);
    bcm_sysinfo_HostForget();
    bcm_panel_HostForget();
    bcm_hdmitx_HostForget();
    wm8593_HostForget();
    bcm_storage_HostForget();
  }
  void TearDown() override {
    EXPECT_TRUE(bcm_hdmitx_HostJoin()) << "a start-up thread of the transmitter still runs";
    EXPECT_TRUE(wm8593_HostJoin()) << "the codec's loading thread still runs";
    bcm_panel_HostForget();
    bcm_hdmitx_HostForget();
    wm8593_HostForget();
    bcm_sysinfo_HostForget();
    VyrCore_HostSetSleeper(nullptr);
    VyrCore_Terminate();
    VyrCore_HostForgetCore();
    EventBoard::TearDown();
  }

  // Waits until `n` threads sleep on the board clock (a driver has reached
  // its pause).
  static bool sleeping(int n = 1) {
    return boardtest::eventually([n] { return board::clock_sleepers() >= n; });
  }
};

// The transactions the model saw from number `from` on, as byte strings
// ("72 20 00 02 03"), each with a "!" for an unacknowledged address.
inline std::vector<std::string> transactions(uint32_t (*log)(chip::I2cTransaction*, int, uint32_t, int*),
                                             uint32_t from = 0) {
  chip::I2cTransaction t[chip::kI2cLogEntries];
  int n = 0;
  log(t, chip::kI2cLogEntries, from, &n);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string s;
    const uint32_t kept = t[i].count < chip::kI2cLogBytes ? t[i].count : chip::kI2cLogBytes;
    for (uint32_t b = 0; b < kept; ++b) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%s%02X", b ? " " : "", t[i].bytes[b]);
      s += hex;
    }
    if (!t[i].acknowledged) s += "!";
    out.push_back(s);
  }
  return out;
}
inline uint32_t ep936_count() { return chip::ep936::transactions(nullptr, 0); }
inline uint32_t wm8593_count() { return chip::wm8593::transactions(nullptr, 0); }

}  // namespace bcmtest
