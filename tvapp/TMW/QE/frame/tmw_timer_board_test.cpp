// The on/off timers reach the standby micro-controller: a timer becomes two
// requests 28 on the link, one per board timer, which the controller (the
// simulator) keeps and answers back.
#include <vector>

#include "platform/board/sbm_sim.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/BCM/input/bcm_sbm.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/frame/tmw_timer.h"

namespace {

namespace sim = board::sbm;
using Words = std::vector<uint32_t>;

// Runs the timer code against a simulated controller over the serial link and reads the board
// timers back with BCM_GetTimer, as day mask, hour, minute and on flag. SetUp starts the simulator
// before bcm_sbm_Init and waits for a reader on the link before a test sends anything; TearDown
// terminates the driver first and then stops the simulator.
class TimerLink : public bcmtest::EventBoard {
 protected:
  void SetUp() override {
    EventBoard::SetUp();
    apitest::reset_settings();
    ASSERT_EQ(sim::start(), 0);
    bcm_sbm_Init();
    ASSERT_TRUE(bcmtest::wait_reader(board::serial_board_end(1)));
  }
  void TearDown() override {
    bcm_sbm_Terminate();
    sim::stop();
    EventBoard::TearDown();
  }
  static Words timer(uint32_t id) {
    uint32_t t[4] = {};
    BCM_GetTimer(id, t);
    return Words(t, t + 4);
  }
};

TEST_F(TimerLink, ATimerIsTwoBoardTimersOfTheController) {
  const TmwTimerSettings late = {23, 30, 3600, 0x40, 1, 3, 0, 0};
  ASSERT_EQ(tmw_set_timer(0, late), 0);
  std::vector<sim::LogEntry> log(sim::log_size());
  log.resize(sim::log(log.data(), log.size()));
  size_t requests = 0;
  for (const sim::LogEntry& e : log) requests += e.type() == 28;
  EXPECT_EQ(requests, 2u);
  EXPECT_EQ(timer(0), (Words{0x40, 23, 30, 1})) << "on-time";
  // 23:30 plus 3600 s is 00:30, past midnight, so the day mask moves on too: bit 6 wraps round to
  // bit 0.
  EXPECT_EQ(timer(1), (Words{0x01, 0, 30, 0})) << "off-time, the day after";
  const TmwTimerSettings refused = {8, 0, 299, 0x40, 1, 3, 0, 0};
  EXPECT_EQ(tmw_set_timer(0, refused), 115);
  EXPECT_EQ(timer(0), (Words{0, 8, 0, 1})) << "off: an older setting does not survive";
}

}  // namespace
