// A powered board for the board layer's tests: a temporary board root, the
// chip model and the host kernel without modules, and every board device.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/board/board.h"
#include "platform/board/sbm_sim.h"
#include "platform/clock/clock.h"
#include "platform/testing/child.h"
#include "platform/testing/source_location.h"
#include "platform/testing/wait.h"

namespace boardtest {

class Board : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vyr-board-XXXXXX";
    root_ = mkdtemp(tmpl);
    ASSERT_EQ(power_on(), 0);
  }
  void TearDown() override {
    board::power_off();
    std::filesystem::remove_all(root_);
  }
  int power_on() {
    board::Options o;
    o.root = root_.c_str();
    o.kernel_log_echo = false;
    o.devices = devices_;
    return board::power_on(o);
  }
  std::string host(const std::string& target) const { return root_ + target; }

  std::string root_;
  board::DeviceOptions devices_;
};

// The tests' one wait for an event (platform/testing/wait.h).
using vyrtest::eventually;

// Waits until `done` holds while a pump moves the board's clock: false once
// the clock has moved `board_ms` without it, the bound belonging to board
// time however slowly a loaded host runs the pump (or once the clock has
// stood still for the wait bound of wall time).
template <typename F>
bool within_board_ms(uint64_t board_ms, F done, const char* what = nullptr,
                     vyrtest::source_location where = vyrtest::source_location::current()) {
  return vyrtest::wait_on_clock(done, what, [] { return pc::now_ns(); }, board_ms * 1000000ull, where);
}

// Waits until the standby simulator's log holds `count` entries.
inline bool sbm_log_holds(size_t count, vyrtest::source_location where = vyrtest::source_location::current()) {
  return vyrtest::wait_until([count] { return board::sbm::log_size() >= count; }, "the standby simulator's log",
                             [] { return std::to_string(board::sbm::log_size()) + " entries"; }, 0, where);
}

// Waits until the set powers off or resets; answers the simulator's power
// state then (kPowerRunning once the wait bound has passed).
inline int sbm_power_change(vyrtest::source_location where = vyrtest::source_location::current()) {
  vyrtest::wait_until([] { return board::sbm::power_state() != board::sbm::kPowerRunning; },
                      "the set's power-off or reset", 0, where);
  return board::sbm::power_state();
}

}  // namespace boardtest
