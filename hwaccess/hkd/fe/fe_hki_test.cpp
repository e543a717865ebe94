// The front-end lock monitor on the scheduler's idle tick (8 ms on the
// manual clock), against the demodulator model's lock bits.
#include "hwaccess/hkd/fe/fe_hki.h"

#include <gtest/gtest.h>

#include <map>

#include "hwaccess/hkd/frame/hkd_frame.h"
#include "hwaccess/hkd/testing/tsp_testing.h"
#include "hwaccess/lld/lld_os.h"
#include "platform/chip/models/frontend/demod_model.h"
#include "platform/clock/clock.h"

namespace {

using tsptest::Sent;

constexpr uint64_t kTickNs = 8000000;

class FeMonitor : public tsptest::Harness {
 protected:
  static uint32_t fe(uint32_t index, uint32_t command, bool payload = false) {
    return tsptest::word_of(HKD_COMPONENT_FE, index << 12 | command, payload ? 1 : 0);
  }
  void SetUp() override {
    tsptest::Harness::SetUp();
    // The chip library's start (its clean-up registration) leaves the
    // scheduler's tick to the first activation.
    hccp_reset_flags();
    chip::demod::force_lock(1);             // FAT locked
    chip::demod::poke(FE_FDC_LOCK_REG, 1);  // FDC locked
    ASSERT_EQ(put(fe(0, FE_HKI_OPEN)), 0);
    ASSERT_EQ(put(fe(0, FE_HKI_ENABLE_LOCK_MONITOR)), 0);
    forget();
  }
  // One idle tick; the events front end 0 reported in it.
  std::vector<uint32_t> tick() {
    forget();
    pc::advance(kTickNs);
    std::vector<uint32_t> events;
    for (const Sent& m : sent(HKD_COMPONENT_FE)) {
      EXPECT_EQ(m.word & 0x8000001Fu, 0u) << "no payload flag, no length";
      events.push_back(tsptest::command_of(m.word));
    }
    return events;
  }
};

// Monitor passes of front end 0 at which a TOP event falls due without a
// TOP reset: the counter reaches 2 after the first two passes, then the
// intervals double up to 128 passes and stay at 160.
std::vector<uint32_t> top_passes(uint32_t up_to) {
  std::vector<uint32_t> out;
  uint32_t interval = 2, at = 3;
  while (at <= up_to) {
    out.push_back(at);
    interval = interval >= 128 ? 160 : interval * 2;
    at += interval;
  }
  return out;
}

TEST_F(FeMonitor, LocksAndTopEventsFollowTheirSchedules) {
  // The two front ends take turns: the first tick serves front end 1, which
  // is closed, so front end 0's passes are the even ticks.
  constexpr uint32_t kPasses = 700;
  constexpr uint32_t kUnlockPass = 200;  // FAT lock lost before this pass
  std::map<uint32_t, uint32_t> want;     // pass -> event
  for (uint32_t p : top_passes(kPasses)) want[p] = FE_HKI_TOP;
  want[11] = FE_HKI_MULTI;  // the first poll: FAT and FDC locked together
  // The first poll at or after the unlock: FAT unlocked (with a TOP event
  // at the same pass it would be a multiple).
  uint32_t poll = 11;
  while (poll < kUnlockPass) poll += 10;
  want[poll] = want.count(poll) ? FE_HKI_MULTI : FE_HKI_FAT_UNLOCK;

  std::map<uint32_t, uint32_t> got;
  for (uint32_t t = 1; t <= 2 * kPasses; ++t) {
    if (t == 2 * kUnlockPass - 1) chip::demod::force_lock(0);
    const std::vector<uint32_t> events = tick();
    ASSERT_LE(events.size(), 1u) << "tick " << t;
    if (events.empty()) continue;
    ASSERT_EQ(t % 2, 0u) << "front end 1 is closed";
    got[t / 2] = events[0];
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(hkdtest::tap_count("hkd_fe_monitor: FE_HKI_FAT_UNLOCK"), 1u);
  EXPECT_EQ(hkdtest::tap_count("hkd_fe_monitor: FE_HKI_FDC_LOCK"), 1u);
  EXPECT_EQ(hkdtest::tap_count("hkd_fe_monitor: FE_HKI_TOP (1600ms)"), 2u);
}

TEST_F(FeMonitor, ATopResetStartsTheIntervalsOverAtTheNextPass) {
  // Passes 3, 7, 15, 31 bring TOP events; a reset before pass 40 makes the
  // interval 2 again: the counter stands at 9 then, so the next event is at
  // pass 40 and the one after it 4 passes later.
  std::vector<uint32_t> tops;
  for (uint32_t t = 1; t <= 2 * 60; ++t) {
    if (t == 2 * 40 - 1) {
      ASSERT_EQ(put(fe(0, FE_HKI_TOP_RESET)), 0);
    }
    for (uint32_t e : tick()) {
      if (e == FE_HKI_TOP) tops.push_back(t / 2);
    }
  }
  EXPECT_EQ(tops, (std::vector<uint32_t>{3, 7, 15, 31, 40, 44, 52}));
}

TEST_F(FeMonitor, AFailedDisableLeavesTheMonitorOn) {
  // The idle task's slot without a function: the scheduler refuses.
  HkdTaskFunction idle = g_hkd_device_state.tasks[0].function;
  g_hkd_device_state.tasks[0].function = nullptr;
  {
    IntsOff off;
    EXPECT_EQ(fehki_parse(info(), fe(0, FE_HKI_DISABLE_LOCK_MONITOR), nullptr), 6u);
  }
  g_hkd_device_state.tasks[0].function = idle;
  EXPECT_EQ(g_fe_hki[0].monitorEnabled, 1u);
  EXPECT_EQ(hkdtest::tap_count("FE_HKI_DISABLE_LOCK_MONITOR Error[0x6]"), 1u);
  bool reported = false;
  for (int t = 0; t < 8 && !reported; ++t) reported = !tick().empty();
  EXPECT_TRUE(reported) << "the monitor still runs";
  // Disabled for real: no more events.
  ASSERT_EQ(put(fe(0, FE_HKI_DISABLE_LOCK_MONITOR)), 0);
  for (int t = 0; t < 40; ++t) EXPECT_TRUE(tick().empty());
}

TEST_F(FeMonitor, CommandsAnswerAndUnknownOnesAnswer8) {
  IntsOff off;
  uint32_t value = 0x1234;
  EXPECT_EQ(fehki_parse(info(), fe(1, FE_HKI_SET_CONFIG, true), &value), 0u);
  EXPECT_EQ(g_fe_hki[1].config, 0x1234u);
  EXPECT_EQ(fehki_parse(info(), fe(1, FE_HKI_SET_TEST, true), &value), 0u);
  EXPECT_EQ(g_fe_hki[1].testValue, 0x1234u);
  EXPECT_EQ(fehki_parse(info(), fe(1, FE_HKI_AUX_SET), nullptr), 0u);
  EXPECT_EQ(g_fe_hki[1].auxFlag, 1u);
  EXPECT_EQ(fehki_parse(info(), fe(1, FE_HKI_OPEN), nullptr), 0u);
  EXPECT_EQ(g_fe_hki[1].auxFlag, 0u);
  EXPECT_EQ(g_fe_hki[1].config, 0u);
  EXPECT_EQ(g_fe_hki[1].testValue, 100u);
  for (uint32_t command : {0u, 13u, 0xFFFu}) {
    EXPECT_EQ(fehki_parse(info(), fe(0, command), nullptr), 8u) << command;
  }
  EXPECT_EQ(hkdtest::tap_count("FE HKI: Message undefined"), 3u);
  // A front end above 1 is ignored.
  EXPECT_EQ(fehki_parse(info(), fe(2, 13), nullptr), 0u);
  EXPECT_EQ(fehki_parse(info(), fe(2, FE_HKI_OPEN), nullptr), 0u);
  EXPECT_EQ(hkdtest::tap_count("fehki_parse got message for FE"), 2u + 7u);  // the set-up's two and these
}

}  // namespace
