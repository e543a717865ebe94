// Board events: subscriptions, the dispatch with its switch and lines, and
// the key dispatcher's lock.
#include "tvapp/BCM/input/bcm_event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/BCM/input/bcm_input_testing.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace {

using bcmtest::kMs;

// Subscribers that note who was called, in order.
std::vector<std::string> g_calls;
// The cookie is a C string here, so one entry such as "a19:x" tells the callback, the event id and
// the cookie it was subscribed with.
int cb_a(void* cookie, uint32_t id, const void*, uint32_t) {
  g_calls.push_back("a" + std::to_string(id) + ":" + static_cast<const char*>(cookie));
  return 0;
}
int cb_b(void* cookie, uint32_t id, const void*, uint32_t) {
  g_calls.push_back("b" + std::to_string(id) + ":" + static_cast<const char*>(cookie));
  return 0;
}
int cb_c(void* cookie, uint32_t id, const void*, uint32_t) {
  g_calls.push_back("c" + std::to_string(id) + ":" + static_cast<const char*>(cookie));
  return 0;
}
// Leaves no trace in g_calls, so it serves where only the answer to subscribing or unsubscribing
// matters.
int cb_d(void*, uint32_t, const void*, uint32_t) { return 0; }
// Arrays rather than literals, because a cookie is a plain void* and a const string does not
// convert to it.
char kX[] = "x";
char kY[] = "y";

class BoardEvents : public bcmtest::EventBoard {
 protected:
  // The base set-up subscribes the recorder to the ids from 1 up, so each of them starts with one
  // of its four slots taken. g_calls is global and outlives a test, hence the clearing.
  void SetUp() override {
    EventBoard::SetUp();
    g_calls.clear();
  }
};

TEST_F(BoardEvents, FourSubscribersPerIdEachCallbackOnceWhateverTheCookie) {
  const uint32_t id = BCM_EVENT_SBM_NOTIFY;  // the recorder holds slot 0
  EXPECT_EQ(BCM_SubscribeEvent(id, cb_a, kX), 0);
  EXPECT_EQ(BCM_SubscribeEvent(id, cb_a, kY), 3) << "one callback once per id, even with another cookie";
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Subscribe: Callback already registered $@\n"));
  EXPECT_EQ(BCM_SubscribeEvent(id, cb_b, kX), 0);
  EXPECT_EQ(BCM_SubscribeEvent(id, cb_c, kY), 0);
  // The recorder, cb_a, cb_b and cb_c fill the four slots. The refused second cb_a took none, or
  // cb_c would have been turned away already.
  EXPECT_EQ(BCM_SubscribeEvent(id, cb_d, kX), 3) << "a fifth subscriber";
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Subscribe: No free slot $@\n"));
  EXPECT_EQ(BCM_SubscribeEvent(BCM_EVENT_DST_TIMER, cb_a, kY), 0) << "the same callback on another id";

  // The recorder copies 8 bytes for this id whatever length is passed, so the payload must really
  // hold 8 although the length says 1.
  bcm_event_Disptach(id, "12345678", 1);
  // The entry "a19:x" also shows that the refused subscription did not replace the first cookie
  // with "y".
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a19:x", "b19:x", "c19:y"}));
  EXPECT_EQ(rec_.count(id), 1u);

  // Bad ids and null callbacks.
  EXPECT_EQ(BCM_SubscribeEvent(BCM_EVENT_COUNT, cb_a, kX), 2);
  // BCM_EVENT_COUNT is 23, printed as 0x17: the first id beyond the table. Bad arguments answer 2,
  // a duplicate or a full id answers 3.
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Subscribe: 0x17 invalid event $@\n"));
  EXPECT_EQ(BCM_SubscribeEvent(1, nullptr, kX), 2);
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Subscribe: NULL callback $@\n"));
  EXPECT_EQ(BCM_UnsubscribeEvent(0x40, cb_a), 2);
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Unsubscribe: 0x40 invalid event $@\n"));
  EXPECT_EQ(BCM_UnsubscribeEvent(1, nullptr), 2);
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Unsubscribe: NULL callback $@\n"));
}

TEST_F(BoardEvents, UnsubscribingKeepsTheOthersInOrderAndANewOneComesLast) {
  const uint32_t id = BCM_EVENT_DST_TIMER;
  ASSERT_EQ(bcm_event_Unsubscribe(id, bcmtest::Recorder::callback), 0);
  ASSERT_EQ(bcm_event_Subscribe(id, cb_a, kX), 0);
  ASSERT_EQ(bcm_event_Subscribe(id, cb_b, kX), 0);
  ASSERT_EQ(bcm_event_Subscribe(id, cb_c, kX), 0);
  EXPECT_EQ(bcm_event_Unsubscribe(id, cb_a), 0);
  // Removing a callback that is not there answers 0 just like a real removal, so the result does
  // not tell the two apart.
  EXPECT_EQ(bcm_event_Unsubscribe(id, cb_d), 0) << "never subscribed";
  // The order goes a, b, c, then b, c after the removal, then b, c, a; the cookie "y" shows that
  // nothing of the old subscription is kept.
  ASSERT_EQ(bcm_event_Subscribe(id, cb_a, kY), 0);
  bcm_event_Disptach(id, nullptr, 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"b13:x", "c13:x", "a13:y"}));
}

TEST_F(BoardEvents, DispatchLinesNameTheEventAndNothingIsCalledWhileDisabled) {
  bcm_event_Disptach(BCM_EVENT_KEY, "\0\0\0\0\1\0\0\0", 8);
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Disptach: KEY $@\n"));
  const BcmFactoryCommand command{};
  bcm_event_Disptach(BCM_EVENT_FACTORY_COMMAND, &command, sizeof command);
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Disptach:  $@\n")) << "an id without a trace name";
  // With the recorder off, this id has no subscriber at all, which gives a line of its own,
  // different from the one for disabled events.
  ASSERT_EQ(bcm_event_Unsubscribe(BCM_EVENT_MEDIA_STATUS_CHANGED, bcmtest::Recorder::callback), 0);
  bcm_event_Disptach(BCM_EVENT_MEDIA_STATUS_CHANGED, "", 0);
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Disptach:No callback attached:Discarding event MEDIA $@\n"));
  // Only the KEY and the factory command reached the recorder; the media event had nobody to go
  // to.
  EXPECT_EQ(rec_.total(), 2u);

  bcm_event_Enable(0);
  EXPECT_TRUE(tap_->has("@$ BCM:Events: Disabled $@\n"));
  EXPECT_EQ(bcm_event_IsEnabled(), 0);
  const BcmCecMessage cec{};
  bcm_event_Disptach(BCM_EVENT_HDMI_CEC, &cec, 0);
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Disptach:Disabled:Discarding event HDMI_CEC $@\n"));
  EXPECT_EQ(rec_.total(), 2u);
  bcm_event_Enable(1);
  EXPECT_TRUE(tap_->has("@$ BCM:Events: Enabled $@\n"));
  EXPECT_EQ(bcm_event_IsEnabled(), 1);
  // The total goes from 2 to 3, not 4: the event posted while disabled was dropped, not kept for
  // later.
  bcm_event_Disptach(BCM_EVENT_HDMI_CEC, &cec, 0);
  EXPECT_EQ(rec_.total(), 3u);
  bcm_event_Disptach(BCM_EVENT_COUNT, "", 0);  // beyond the table: nobody
  EXPECT_EQ(rec_.total(), 3u);
}

TEST_F(BoardEvents, AKeyIsPostedWithItsSourceAndDroppedWhenTheLockIsNotHadIn50Ms) {
  BCM_DispatchKey(BCM_KEY_SOURCE_FRONT_PANEL, KOVA_KEY_MENU);
  ASSERT_EQ(rec_.keys(), (std::vector<BcmKeyEvent>{{1, KOVA_KEY_MENU}}));
  EXPECT_EQ(rec_.of(BCM_EVENT_KEY)[0].length, 8u);

  // Another producer holds the key lock (one lock for the whole chip library).
  const uint32_t lock = VyrCore_MutexCreate(kBcmKeyMutexKey);
  ASSERT_NE(lock, 0u);
  ASSERT_EQ(VyrCore_MutexLock(lock, -1), 0);
  const uint64_t start = pc::now_ns();
  // The dispatch blocks on the lock, so it runs on its own thread and leaves this one free to move
  // the manual clock.
  bcmtest::Call<int> key([] {
    BCM_DispatchKey(BCM_KEY_SOURCE_IR, KOVA_KEY_VOLUME_UP);
    return 0;
  });
  // The clock may move only once the call is waiting; a wait begun after the advance would end
  // later than start + 50 ms.
  ASSERT_TRUE(key.waiting());
  // The timeout is 5 ticks of 10 ms: at 49 ms the call must still be out, and the next millisecond
  // ends it.
  pc::advance(49 * kMs);
  EXPECT_FALSE(key.done());
  pc::advance(1 * kMs);
  key.result();
  EXPECT_EQ(key.ended_ns(), start + 50 * kMs);
  EXPECT_TRUE(tap_->has("@$ BCM:BCM_DispatchKey: Unable to get mutex $@\n"));
  EXPECT_EQ(rec_.count(BCM_EVENT_KEY), 1u) << "the key is dropped";
  EXPECT_EQ(VyrCore_MutexUnlock(lock), 0);
  // A wait that timed out leaves nothing behind: once the lock is free, the next key passes and
  // the count goes from 1 to 2.
  BCM_DispatchKey(BCM_KEY_SOURCE_IR, KOVA_KEY_VOLUME_UP);
  EXPECT_EQ(rec_.count(BCM_EVENT_KEY), 2u);
}

class DisabledBoardEvents : public bcmtest::EventBoard {
 protected:
  void SetUp() override {
    // Must come before the base set-up, which reads the flag to decide whether to enable events.
    enable_ = false;
    EventBoard::SetUp();
  }
};

TEST_F(DisabledBoardEvents, EventsBeforeTheWakeUpAreDiscarded) {
  EXPECT_TRUE(tap_->has("@$ BCM:Events: Disabled $@\n")) << "the initialisation's line";
  EXPECT_EQ(bcm_event_IsEnabled(), 0);
  BCM_DispatchKey(BCM_KEY_SOURCE_IR, KOVA_KEY_POWER);
  EXPECT_TRUE(tap_->has("@$ BCM:bcm_event_Disptach:Disabled:Discarding event KEY $@\n"));
  // The recorder is subscribed even while events are off, so a total of 0 is due to the switch and
  // not to a missing subscriber.
  EXPECT_EQ(rec_.total(), 0u);
}

}  // namespace
