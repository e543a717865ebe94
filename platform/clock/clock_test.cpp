// The manual clock steps through listener events in order, and never runs
// back when advances overlap.
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock/clock.h"

namespace {

// A periodic listener. `seen` keeps the moments the events were due, not the clock's reading when
// they were handled.
struct Ticker {
  uint64_t next;
  uint64_t period;
  std::vector<uint64_t> seen;
};

uint64_t ticker_next(void* ctx) { return static_cast<Ticker*>(ctx)->next; }
void ticker_on_time(void* ctx, uint64_t now) {
  auto* t = static_cast<Ticker*>(ctx);
  // Moving `next` past `now` uses up the due events; one left due would be picked again by
  // advance() at every step. Calls for the other ticker's events find nothing due here and change
  // nothing.
  while (t->next <= now) {
    t->seen.push_back(t->next);
    t->next += t->period;
  }
}

TEST(Clock, ManualTimeStepsThroughEveryEvent) {
  pc::power_on();
  pc::clear_listeners();
  pc::use_manual();
  uint64_t t0 = pc::now_ns();
  Ticker a{t0 + 8, 8, {}};
  Ticker b{t0 + 5, 10, {}};
  ASSERT_EQ(pc::add_listener({ticker_next, ticker_on_time, &a}), 0);
  ASSERT_EQ(pc::add_listener({ticker_next, ticker_on_time, &b}), 0);
  // The steps are 5, 8, 15, 16, 24 and 25 after t0; the next ones, 32 and 35, lie past the target
  // of 30 and stay pending.
  pc::advance(30);
  EXPECT_EQ(pc::now_ns(), t0 + 30);
  EXPECT_EQ(a.seen, (std::vector<uint64_t>{t0 + 8, t0 + 16, t0 + 24}));
  EXPECT_EQ(b.seen, (std::vector<uint64_t>{t0 + 5, t0 + 15, t0 + 25}));
  // The listener table is global and holds pointers to a and b, so it is emptied before these
  // locals go.
  pc::clear_listeners();
  pc::use_real();
  EXPECT_GE(pc::now_ns(), t0 + 30) << "real time goes on from the manual time";
}

// A listener that, at its event, moves the clock further itself, as
// another thread's sleeper may while this advance runs.
struct FarMover {
  uint64_t at;
  uint64_t by;
  bool moved;
};
uint64_t mover_next(void* ctx) {
  auto* m = static_cast<FarMover*>(ctx);
  return m->moved ? UINT64_MAX : m->at;
}
void mover_on_time(void* ctx, uint64_t now) {
  auto* m = static_cast<FarMover*>(ctx);
  if (m->moved || now < m->at) return;
  // Set before the nested advance, which calls this listener again: otherwise it would recurse
  // without end.
  m->moved = true;
  pc::advance(m->by);
}

TEST(Clock, AnAdvanceNeverTakesBackTimeThatAnotherMovedMeanwhile) {
  pc::power_on();
  pc::clear_listeners();
  pc::use_manual();
  const uint64_t t0 = pc::now_ns();
  FarMover m{t0 + 5, 200, false};
  ASSERT_EQ(pc::add_listener({mover_next, mover_on_time, &m}), 0);
  // The outer target is t0 + 10. At t0 + 5 the listener advances by 200, to t0 + 205, and the
  // outer call's last move to t0 + 10 then changes nothing.
  pc::advance(10);
  EXPECT_TRUE(m.moved);
  EXPECT_EQ(pc::now_ns(), t0 + 205) << "the 10 ns advance ended inside the 200 ns one";
  pc::clear_listeners();
  pc::use_real();
}

TEST(Clock, RealTimeRunsAndAdvanceDoesNothing) {
  pc::power_on();
  uint64_t a = pc::now_ns();
  pc::advance(1000000000ull);
  uint64_t b = pc::now_ns();
  EXPECT_GE(b, a);
  EXPECT_LT(b - a, 1000000000ull);
}

}  // namespace
