// The on/off timers: durations, the off-time across midnight, overlaps with
// the other timer, the chaining of close timers, and the board timers.
#include <cstring>

#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"
#include "tvapp/TMW/QE/frame/tmw_timer.h"

namespace {

using apitest::Api;
using Words = std::vector<uint32_t>;

// Checks the timer entries through the records they store and the BCM_SetTimer steps they leave in
// the journal. Timer i owns two records, 2i for its on-time and 2i + 1 for its off-time, and the
// board timers are numbered the same way. Days are a seven-bit mask in which bit 0 follows bit 6.
// A setting refused for its duration, its days or an overlap still switches the timer off, and
// later steps of a test build on that.
constexpr int32_t kBit0 = 0x01;
constexpr int32_t kBit1 = 0x02;
constexpr int32_t kBit6 = 0x40;

TmwTimerRecord stored(uint32_t k) {
  TmwTimerRecord r{};
  apitest::read_item(TMW_ITEM_TIMERS + k, &r);
  return r;
}

int32_t set(int32_t i, int32_t hour, int32_t minute, int32_t duration, int32_t days) {
  return TMW_SetTimerProperties(i, hour, minute, duration, days, 1, 3, 0, 0);
}

class Timers : public Api {
 protected:
  void SetUp() override {
    Api::SetUp();
    started_awake();
  }
};

TEST_F(Timers, DurationsOutsideFiveMinutesToAlmostADayAreRefusedAndStoredOff) {
  // The off-time is the start plus the whole minutes of the duration: 299 s counts as 4 minutes
  // and gives 8:04, and 86341 s is cut to 1439 minutes and gives 7:59, just as 86340 s does.
  const struct {
    int32_t duration;
    int32_t result;
    uint32_t end_hour, end_minute;  // of the off-time
  } cases[] = {{299, 36, 8, 4}, {300, 0, 8, 5}, {86340, 0, 7, 59}, {86341, 36, 7, 59}};
  for (const auto& c : cases) {
    steps::clear();
    EXPECT_EQ(set(0, 8, 0, c.duration, 0x7F), c.result) << c.duration;
    const bool ok = c.result == 0;
    EXPECT_EQ(stored(0).enabled, ok ? 1 : 0) << c.duration;
    EXPECT_EQ(stored(1).enabled, ok ? 1 : 0) << c.duration;
    EXPECT_EQ(stored(0).duration, c.duration);
    // The last step is the off-time's: board timer 1, day mask, hour, minute, on flag. A mask of
    // 0x7F is still 0x7F after a move to the next day.
    EXPECT_EQ(last_words("BCM_SetTimer"), (Words{1, ok ? 0x7Fu : 0u, c.end_hour, c.end_minute, 0})) << c.duration;
  }
  EXPECT_EQ(set(0, 8, 0, 3600, 0), 38) << "no day";
  EXPECT_EQ(set(2, 8, 0, 3600, 1), 2) << "no timer 2";
}

TEST_F(Timers, AnOffTimePastMidnightMovesToTheNextDay) {
  EXPECT_EQ(set(0, 23, 30, 3600, kBit6), 0);
  const TmwTimerRecord on = stored(0);
  const TmwTimerRecord off = stored(1);
  EXPECT_EQ(on.id, 0);
  EXPECT_EQ(on.on, 1);
  EXPECT_EQ(on.days, kBit6);
  EXPECT_EQ(off.id, 1);
  EXPECT_EQ(off.on, 0);
  EXPECT_EQ(off.hour, 0);
  EXPECT_EQ(off.minute, 30);
  EXPECT_EQ(off.duration, 0);
  EXPECT_EQ(off.days, kBit0);
  EXPECT_EQ(recorded({"BCM_SetTimer"}).size(), 2u);
  EXPECT_EQ(last_words("BCM_SetTimer"), (Words{1, kBit0, 0, 30, 0}));
}

TEST_F(Timers, OverlapsWithTheOtherTimerAreRefused) {
  const struct {
    int32_t h0, m0, d0, days0;
    int32_t h1, m1, d1, days1;
    int32_t result;
  } cases[] = {
      {21, 0, 3600, kBit1, 20, 0, 7200, kBit1, 34},  // same day, intervals meet
      {23, 0, 7200, kBit0, 0, 30, 3600, kBit1, 34},  // timer 0 ends 01:00 the day after
      {23, 0, 7200, kBit6, 0, 30, 3600, kBit0, 34},  // the same across the week's end
      {23, 0, 3600, kBit0, 0, 30, 3600, kBit1, 0},   // timer 0 ends before midnight
      {8, 0, 3600, kBit0, 8, 30, 3600, kBit6, 0},    // other days
      {8, 0, 3600, kBit0, 9, 0, 3600, kBit0, 0},     // one ends as the other starts
  };
  for (const auto& c : cases) {
    ASSERT_EQ(set(0, c.h0, c.m0, c.d0, c.days0), 0);
    EXPECT_EQ(set(1, c.h1, c.m1, c.d1, c.days1), c.result) << c.h1 << ":" << c.m1;
    EXPECT_EQ(stored(2).enabled, c.result == 0 ? 1 : 0);
    // The call is refused for having no day, but it switches timer 1 off, so the next case can set
    // timer 0 without overlapping this case's timer 1.
    ASSERT_EQ(set(1, 0, 0, 3600, 0), 38);  // timer 1 off again
  }
}

TEST_F(Timers, TimersWithinFiveMinutesChain) {
  // Timer 0 runs from 7:00 to 8:00, so minute1 is the gap in minutes before timer 1 starts. A gap
  // of 5 still chains; with 6 the call answers 0 and leaves out at -1.
  const struct {
    int32_t minute1;
    int32_t next;
    int32_t later;
  } cases[] = {{4, 1, 1}, {5, 1, 1}, {6, 0, -1}};
  for (const auto& c : cases) {
    ASSERT_EQ(set(0, 7, 0, 3600, kBit0), 0);
    ASSERT_EQ(set(1, 8, c.minute1, 1800, kBit0), 0);
    int32_t out = -1;
    EXPECT_EQ(tmw_next_timer(0, &out), c.next) << c.minute1;
    EXPECT_EQ(out, c.later) << c.minute1;
    out = -1;
    EXPECT_EQ(tmw_next_timer(1, &out), c.next) << "from the later one too";
    EXPECT_EQ(out, c.later);
  }
}

TEST_F(Timers, DayRelationAndEndTime) {
  // 119 means a shared day and wins over 120: 0x03 and 0x06 share bit 1, so they give 119. 120
  // means b holds the day after one of a's, and is also the answer here for an empty a.
  const struct {
    int32_t a, b, relation;
  } days[] = {{kBit0, kBit0, 119},
              {kBit0, kBit1, 120},
              {kBit6, kBit0, 120},
              {kBit0, kBit6, 0},
              {kBit0 | kBit1, kBit1 | 0x04, 119},
              {0, 0x7F, 120}};
  for (const auto& d : days) EXPECT_EQ(tmw_timer_day_relation(d.a, d.b), d.relation) << d.a << " " << d.b;
  int32_t hour = 0;
  int32_t minute = 0;
  tmw_timer_end_time(22, 50, 86340, &hour, &minute);
  // The hour is not brought back below 24: 22:50 is minute 1370, plus 1439 makes 2809, which is
  // 46:49.
  EXPECT_EQ(hour, 46);
  EXPECT_EQ(minute, 49);
}

TEST_F(Timers, TheResetProgramsEveryBoardTimerOff) {
  ASSERT_EQ(set(0, 8, 0, 3600, kBit0), 0);
  steps::clear();
  tmw_reset_timers();
  for (uint32_t k = 0; k < 4; ++k) {
    const TmwTimerRecord r = stored(k);
    EXPECT_EQ(std::memcmp(&r, &kTmwDefaultTimer, sizeof r), 0) << k;
  }
  EXPECT_EQ(recorded({"BCM_SetTimer"}).size(), 4u);
  EXPECT_EQ(last_words("BCM_SetTimer"), (Words{3, 0, 0, 0, 0}));
}

TEST_F(Timers, TheEntriesNeedAReadySet) {
  ASSERT_EQ(set(1, 6, 15, 1200, kBit0), 0);
  int32_t hour = -1, minute = -1, duration = -1, days = -1, enabled = -1, source = -1, major = -1, minor = -1;
  EXPECT_EQ(TMW_GetTimerProperties(1, &hour, &minute, &duration, &days, &enabled, &source, &major, &minor), 0);
  EXPECT_EQ((Words{static_cast<uint32_t>(hour), static_cast<uint32_t>(minute), static_cast<uint32_t>(duration),
                   static_cast<uint32_t>(days), static_cast<uint32_t>(enabled)}),
            (Words{6, 15, 1200, kBit0, 1}));
  // The variable is set back to -1 because the read of timer 2 also answers 0, so the result alone
  // does not show whether values were written.
  hour = -1;
  EXPECT_EQ(TMW_GetTimerProperties(2, &hour, &minute, &duration, &days, &enabled, &source, &major, &minor), 0);
  EXPECT_EQ(hour, -1) << "untouched";
  tmw_enter_standby(1);
  standby_agent_standby();  // the set goes to standby
  EXPECT_EQ(set(0, 8, 0, 3600, kBit0), 4);
  EXPECT_EQ(TMW_GetTimerProperties(1, &hour, &minute, &duration, &days, &enabled, &source, &major, &minor), 4);
}

}  // namespace
