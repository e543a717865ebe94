// Timers on the manual clock, signals raised and posted, observers, and
// the animation effect.
#include <vector>

#include "tvapp/gui/kit/kit_effect.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/kit/kit_property.h"
#include "tvapp/gui/kit/kit_timer.h"

namespace {

using kittest::Kit;

// Drives timers, signals, observers, property references and an effect through passes at chosen
// clock times. The fixture adds a Counter as a root; slot handlers count on it, note the sender
// and append the time since the test's start, in milliseconds, to g_fired_ms. Tests then compare
// those times and counts with what the passes should have produced. What a test needs after a pass
// has to be reachable from a root, since a pass also frees what nothing holds.
struct Counter : XObject {
  uint32_t count;
  XObject* last_sender;
  Core::Timer* timer;
  Core::Group* remove_from;  // the group the handler removes its owner from
  Core::View* owner_view;
};
// Of a counter's pointers just the timer is marked; last_sender, remove_from and owner_view keep
// nothing alive.
void counter_mark(XObject* self) { kit_mark(static_cast<Counter*>(self)->timer); }
KitClass CounterClass =
    widget_class<KitClass>("Test::Counter", &XObjectClass, sizeof(Counter), [](KitClass& c) { c.Mark = counter_mark; });

// Shared by the handlers, which are plain functions without access to the fixture; SetUp clears it
// so one test's firings do not show in the next.
std::vector<uint64_t> g_fired_ms;
uint64_t g_start_ns = 0;

void count(XObject* receiver, XObject* sender) {
  auto* c = static_cast<Counter*>(receiver);
  ++c->count;
  c->last_sender = sender;
  g_fired_ms.push_back((pc::now_ns() - g_start_ns) / kittest::kMs);
}
// The timer arrives as the sender, so the handler can stop it without looking it up; the cast
// holds just for slots that a timer raises.
void stop_own(XObject* receiver, XObject* sender) {
  count(receiver, sender);
  kit_timer_enable(static_cast<Core::Timer*>(sender), 0);
}
// Takes the view out of its group while the timer's trigger is still being raised, which may cut
// the last path that holds both counter and timer.
void remove_owner(XObject* receiver, XObject* sender) {
  count(receiver, sender);
  auto* c = static_cast<Counter*>(receiver);
  kit_group_remove(c->owner_view);
}

class Timers : public Kit {
 protected:
  // The base set-up runs first because start_ns_ and the kit itself are needed below; the root
  // entry then keeps the counter through the passes.
  void SetUp() override {
    Kit::SetUp();
    g_fired_ms.clear();
    g_start_ns = start_ns_;
    counter_ = static_cast<Counter*>(kit_new(&CounterClass, nullptr));
    ASSERT_EQ(kit_add_root(counter_), 0);
  }
  // Storing the timer in the counter is what keeps it alive, as being its owner does not. A second
  // call in one test replaces the first timer, which is then no longer held. The timer comes back
  // disabled.
  Core::Timer* timer(int32_t begin, int32_t period, KitSlotFn fn = count) {
    counter_->timer = kit_timer(counter_, begin, period, kit_slot(counter_, fn));
    return counter_->timer;
  }
  Counter* counter_ = nullptr;
};

TEST_F(Timers, APeriodicTimerFiresAtItsExpiriesAndNeverTwiceInAPass) {
  Core::Timer* t = timer(0, 1000);
  kit_timer_enable(t, 1);
  EXPECT_TRUE(kit_timers_enabled());
  // With a begin of 0 the first expiry falls at 0 itself; the passes at 1, 999, 1500 and 2001 lie
  // between expiries and add nothing.
  for (uint64_t ms : {0, 1, 999, 1000, 1500, 2000, 2001}) pass_at(ms);
  EXPECT_EQ(g_fired_ms, (std::vector<uint64_t>{0, 1000, 2000}));
  EXPECT_EQ(counter_->last_sender, t);
  // The next expiry is at 3000 and the clock stands at 2001.
  EXPECT_EQ(kit_timers_next_ms(), 999);
  // A pass late by several periods fires once, the missed expiries skipped.
  EXPECT_EQ(pass_at(5500).timers, 1u);
  // The late pass moved the expiry from 3000 to 6000, keeping to whole thousands instead of
  // counting 1000 from 5500.
  EXPECT_EQ(pass_at(5999).timers, 0u);
  EXPECT_EQ(pass_at(6000).timers, 1u);
}

TEST_F(Timers, AOneShotTimerFiresOnce) {
  Core::Timer* t = timer(5000, 0);
  kit_timer_enable(t, 1);
  for (uint64_t ms : {0, 4999, 5000, 10000, 15000}) pass_at(ms);
  EXPECT_EQ(g_fired_ms, (std::vector<uint64_t>{5000}));
  EXPECT_FALSE(t->enabled);
  EXPECT_FALSE(kit_timers_enabled());
  EXPECT_EQ(kit_timers_next_ms(), -1);
}

TEST_F(Timers, EnablingAgainKeepsCountingAndRestartingCountsFromNow) {
  Core::Timer* t = timer(1000, 1000);
  kit_timer_enable(t, 1);
  pass_at(600);
  // If this counted from now, the first firing would come at 1600 and the pass at 1000 would
  // record nothing.
  kit_timer_enable(t, 1);
  pass_at(1000);
  EXPECT_EQ(g_fired_ms, (std::vector<uint64_t>{1000}));
  pass_at(1500);
  // The expiry waiting at 2000 is replaced by 1500 + 1000 = 2500, so the pass at 2000 stays
  // silent.
  kit_timer_restart(t);
  pass_at(2000);
  pass_at(2500);
  EXPECT_EQ(g_fired_ms, (std::vector<uint64_t>{1000, 2500}));
}

// A hold stands the timers' time still: nothing falls due while it lasts, a timer enabled meanwhile counts from
// the held time, and once let go each expiry comes as much later as the hold lasted.
TEST_F(Timers, AHoldStandsTheTimersStillAndLetGoTheyComeAsMuchLater) {
  Core::Timer* once = timer(1000, 0);
  kit_timer_enable(once, 1);
  pass_at(400);
  kit_timers_hold(1);
  EXPECT_EQ(kit_timers_held(), 1);
  kit_timers_hold(1);  // held already: the hold still began at 400
  auto* other = static_cast<Counter*>(kit_new(&CounterClass, nullptr));
  // Rooted so that the second counter, and through it its timer, outlives the passes below.
  ASSERT_EQ(kit_add_root(other), 0);
  other->timer = kit_timer(other, 500, 0, kit_slot(other, count));
  kit_timer_enable(other->timer, 1);  // at the held time 400: due at 900 of the timers' time
  for (uint64_t ms : {1000, 5000, 10400}) EXPECT_EQ(pass_at(ms).timers, 0u) << ms;
  // Measured on the held clock: 900 - 400 leaves 500 for the other timer, while the first still
  // has 600.
  EXPECT_EQ(kit_timers_next_ms(), 500);
  kit_timers_hold(0);  // held from 400 to 10400: 10 s
  EXPECT_EQ(kit_timers_held(), 0);
  // The 10000 ms of the hold are added to both: 900 becomes 10900 and 1000 becomes 11000, each
  // with a pass one millisecond early to show it is not sooner.
  for (uint64_t ms : {10899, 10900, 10999, 11000, 20000}) pass_at(ms);
  EXPECT_EQ(g_fired_ms, (std::vector<uint64_t>{10900, 11000}));
  EXPECT_EQ(other->count, 1u);
  EXPECT_EQ(counter_->count, 1u);
  kit_timers_hold(0);  // running already: nothing changes
  // Enabled at 20000 with a begin of 1000, so due at 21000; the finished hold shifts the start and
  // the expiry alike and cancels out.
  kit_timer_enable(once, 1);
  pass_at(20999);
  pass_at(21000);
  EXPECT_EQ(g_fired_ms, (std::vector<uint64_t>{10900, 11000, 21000}));
}

TEST_F(Timers, AHandlerThatStopsItsOwnTimerIsSafe) {
  Core::Timer* t = timer(0, 100, stop_own);
  kit_timer_enable(t, 1);
  pass_at(0);
  pass_at(100);
  pass_at(200);
  EXPECT_EQ(g_fired_ms, (std::vector<uint64_t>{0}));
  // Stopping a timer does not free it: the rooted counter still marks it.
  EXPECT_TRUE(kit_alive(t));
}

TEST_F(Timers, AHandlerThatRemovesItsOwnerIsSafeAndTheTimerGoesWithIt) {
  auto* group = static_cast<Core::Group*>(kit_new(&Core::GroupClass, nullptr));
  ASSERT_EQ(kit_add_root(group), 0);
  auto* owner = static_cast<Core::View*>(kit_new(&Core::ViewClass, group));
  // The counter hangs off the view: the view's close slot holds it.
  kit_remove_root(counter_);
  // The holding path is now group, view, close slot, counter, timer. Removing the view breaks it
  // at the top, so everything below becomes free to go.
  owner->closed = kit_slot(counter_, count);
  counter_->owner_view = owner;
  Core::Timer* t = timer(0, 100, remove_owner);
  // Owned by the group but marked by nobody, so it lives just until the pass collects; timers run
  // before that, hence two expiries in this pass.
  Core::Timer* other = kit_timer(group, 0, 100, kit_slot(group, nullptr));
  kit_timer_enable(t, 1);
  kit_timer_enable(other, 1);
  const KitPass p = pass_at(0);
  EXPECT_EQ(p.timers, 2u) << "the other's slot is empty but it still expires";
  EXPECT_EQ(g_fired_ms.size(), 1u);
  EXPECT_EQ(group->first, nullptr);
  EXPECT_FALSE(kit_alive(owner)) << "freed by the same pass";
  EXPECT_FALSE(kit_alive(t));
  EXPECT_FALSE(kit_alive(other)) << "nothing held the other timer";
  pass_at(100);
  EXPECT_EQ(g_fired_ms.size(), 1u);
  EXPECT_FALSE(kit_timers_enabled());
}

TEST_F(Timers, PostedSignalsWaitForTheDeliveryStepRaisedOnesRunAtOnce) {
  XObject* sender = kit_new(&XObjectClass, nullptr);
  kit_raise(kit_slot(counter_, count), sender);
  EXPECT_EQ(counter_->count, 1u);
  kit_post(kit_slot(counter_, count), sender);
  kit_post(kit_slot(counter_, count), sender);
  EXPECT_EQ(counter_->count, 1u);
  EXPECT_EQ(kit_posted_count(), 1u) << "the same slot and sender once";
  // A slot without a function is refused when posted and does nothing when raised, so neither
  // changes the counts checked below.
  EXPECT_EQ(kit_post(kit_slot(counter_, nullptr), sender), -1);
  kit_raise(kit_slot(counter_, nullptr), sender);
  EXPECT_EQ(pass_at(0).signals, 1u);
  EXPECT_EQ(counter_->count, 2u);
  EXPECT_EQ(counter_->last_sender, sender);
}

TEST_F(Timers, ObserversAreNotifiedInTheSamePassAndLeaveWithTheirObjects) {
  XObject* subject = kit_new(&XObjectClass, nullptr);
  ASSERT_EQ(kit_add_root(subject), 0);
  // Given no root on purpose: being on the observer list must not be enough to keep it.
  auto* second = static_cast<Counter*>(kit_new(&CounterClass, nullptr));
  kit_attach_observer(kit_slot(counter_, count), subject);
  kit_attach_observer(kit_slot(counter_, count), subject);
  kit_attach_observer(kit_slot(second, count), subject);
  EXPECT_EQ(kit_notify_observers(subject), 2u) << "one entry per slot";
  EXPECT_EQ(counter_->count, 0u) << "posted, not called";
  pass_at(0);
  EXPECT_EQ(counter_->count, 1u);
  EXPECT_EQ(counter_->last_sender, subject);
  EXPECT_FALSE(kit_alive(second)) << "an observer is not a reference";
  EXPECT_EQ(kit_notify_observers(subject), 1u) << "the freed observer left the list";
  kit_detach_observer(kit_slot(counter_, count), subject);
  EXPECT_EQ(kit_notify_observers(subject), 0u);
}

// A record with two properties, for the property references.
struct Pair : XObject {
  int32_t a;
  int32_t b;
};
KitClass PairClass = widget_class<KitClass>("Test::Pair", &XObjectClass, sizeof(Pair));
int32_t get_a(XObject* o) { return static_cast<Pair*>(o)->a; }
// A bare store without any notification, which lets the test tell setting a property from
// notifying its observers.
void set_a(XObject* o, int32_t v) { static_cast<Pair*>(o)->a = v; }
int32_t get_b(XObject* o) { return static_cast<Pair*>(o)->b; }
void set_b(XObject* o, int32_t v) { static_cast<Pair*>(o)->b = v; }

TEST_F(Timers, APropertysObserversAreItsOwnAndBindingMovesThemAndPostsOnce) {
  auto* pair = static_cast<Pair*>(kit_new(&PairClass, nullptr));
  ASSERT_EQ(kit_add_root(pair), 0);
  // Both references name the same object and differ in their functions alone, so observers must be
  // kept apart by property, not by object.
  const KitIntRef a{pair, get_a, set_a};
  const KitIntRef b{pair, get_b, set_b};
  KitIntRef held{};
  kit_ref_bind(held, a, kit_slot(counter_, count));
  EXPECT_TRUE(kit_ref_same(held, a));
  pass_at(0);
  EXPECT_EQ(counter_->count, 1u) << "bound: posted once";
  kit_ref_set(held, 7);
  EXPECT_EQ(pair->a, 7);
  EXPECT_EQ(kit_ref_get(held), 7);
  EXPECT_EQ(counter_->count, 1u) << "setting does not notify";
  EXPECT_EQ(kit_ref_notify(b), 0u) << "the other property has no observer";
  EXPECT_EQ(kit_notify_observers(pair), 0u) << "nor the object itself";
  EXPECT_EQ(kit_ref_notify(a), 1u);
  pass_at(0);
  EXPECT_EQ(counter_->count, 2u);
  EXPECT_EQ(counter_->last_sender, pair);
  // Binding takes the slot off the old property, puts it on the new one and posts it once,
  // bringing the count from 2 to 3.
  kit_ref_bind(held, b, kit_slot(counter_, count));
  pass_at(0);
  EXPECT_EQ(counter_->count, 3u);
  EXPECT_EQ(kit_ref_notify(a), 0u) << "left the old property";
  EXPECT_EQ(kit_ref_notify(b), 1u);
  kit_ref_bind(held, KitIntRef{}, kit_slot(counter_, count));
  EXPECT_EQ(kit_ref_get(held), 0) << "an empty reference reads the default";
  kit_ref_set(held, 5);  // nothing to write
  EXPECT_EQ(kit_ref_notify(b), 0u);
  pass_at(0);
  EXPECT_EQ(counter_->count, 4u) << "the notification posted before the rebind; none for the empty one";
}

void chain(XObject* receiver, XObject* sender) {
  count(receiver, sender);
  auto* c = static_cast<Counter*>(receiver);
  // Counts 1 and 2 post again and count 3 does not, which makes three deliveries from the one post
  // in the test.
  if (c->count < 3) kit_post(kit_slot(c, chain), nullptr);
}

TEST_F(Timers, ASignalPostedWhileDeliveringIsDeliveredInTheSamePass) {
  kit_post(kit_slot(counter_, chain), nullptr);
  EXPECT_EQ(pass_at(0).signals, 3u);
  EXPECT_EQ(kit_posted_count(), 0u);
}

void progress(XObject* receiver, XObject* sender) {
  count(receiver, sender);
  EXPECT_GE(static_cast<Effects::Effect*>(sender)->Progress, 0);
}

TEST_F(Timers, AnEffectAnimatesWhileItsTimerRuns) {
  auto* e = static_cast<Effects::Effect*>(kit_new(&Effects::EffectClass, nullptr));
  ASSERT_EQ(kit_add_root(e), 0);
  e->Duration = 100;
  e->Interval = 40;
  e->Action = kit_slot(counter_, progress);
  auto* done = static_cast<Counter*>(kit_new(&CounterClass, nullptr));
  ASSERT_EQ(kit_add_root(done), 0);
  e->Finished = kit_slot(done, count);
  EXPECT_FALSE(kit_animating());
  kit_effect_start(e);
  EXPECT_TRUE(kit_animating());
  std::vector<int32_t> seen;
  for (uint64_t ms : {0, 40, 80, 120, 160}) {
    pass_at(ms);
    seen.push_back(e->Progress);
  }
  // Progress is a fraction of Duration scaled to 65536: 40 of 100 ms gives 26214. The tick at 120
  // is past the end and is capped at 65536, and no tick follows, so Action runs four times.
  EXPECT_EQ(seen, (std::vector<int32_t>{0, 40 * 65536 / 100, 80 * 65536 / 100, 65536, 65536}));
  EXPECT_EQ(counter_->count, 4u);
  EXPECT_EQ(done->count, 1u) << "finished once, in the pass of the last tick";
  EXPECT_FALSE(kit_animating());
  // Started again and stopped before any pass, to show that stopping alone ends the animating
  // state.
  kit_effect_start(e);
  EXPECT_TRUE(kit_effect_animating(e));
  kit_effect_stop(e);
  EXPECT_FALSE(kit_animating());
}

}  // namespace
