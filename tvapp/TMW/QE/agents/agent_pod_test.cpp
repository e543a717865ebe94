// The CableCARD agent over the CableCARD manager's operations (which do
// nothing in this set): a card inserted with status 0, its out-of-band scan
// timer of 200 s on the manual clock and its cancellation, a failing card,
// the application table's limit, and the scramble status codes.
#include "tvapp/TMW/QE/agents/agent_pod.h"

#include <gtest/gtest.h>

#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "tvapp/TMW/QE/testing/engine_agents_testing.h"
#include "tvapp/TMW/QE/agents/podm.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using engine_agents_testing::calls;
using engine_agents_testing::posted;
using engine_agents_testing::Words;
using qetest::eventually;

// Each test feeds the agent manager events through its event handler, then checks the engine
// events it posted, the calls it made to the manager, and its settings word and state. The fixture
// starts the agent before a test and ends it afterwards. The scan timer runs on a thread of its
// own against a manual clock, so a test first waits until that thread sleeps, then moves the
// clock, then polls for what the thread does.
constexpr uint64_t kSecond = 1000000000;

class PodAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before the agent starts, so that the calls made by pod_agent_init itself are on
    // record for the first test.
    steps::clear();
    apitest::reset_settings();
    qetest::standard_board();
    ASSERT_EQ(pod_agent_init(0x000E), 0);
  }
  // Runs after each test, also after one that stopped at a failed ASSERT, and checks that ending
  // the agent leaves no timer thread behind.
  void TearDown() override {
    EXPECT_EQ(pod_agent_terminate(), 0);
    EXPECT_EQ(pod_agent_HostTimerRunning(), 0);
    steps::clear();
  }
  // The lock lasts only for the handler call, so a test that polls for the timer thread afterwards
  // doesn't hold the API mutex.
  static void event(uint32_t id, uint32_t length = 0, const void* payload = nullptr) {
    AceMutexGuard lock(tmw_api_mutex());
    pod_agent_event_handler(0, id, length, payload);
  }
  static void insert(int32_t status) {
    const PodmCardRecord card{status, "Card A", "Rev 2"};
    event(21, sizeof card, &card);
  }
  static size_t count(uint32_t id) { return posted(id).size(); }
};

TEST_F(PodAgent, StartsReportingStandbyToTheManager) {
  EXPECT_EQ(calls("PODM_Initialize").size(), 1u);
  EXPECT_EQ(calls("PODM_ReportStandbyStatus"), (std::vector<Words>{{0, 1}}));
  EXPECT_EQ(pod_agent_is_present(), 0);
  PodCardInfo info{};
  EXPECT_EQ(pod_agent_get_card_info(&info), 0);
  // Asking without a card still succeeds; this status together with the null text is how a caller
  // sees the absence, and a removal brings both back.
  EXPECT_EQ(info.status, -65459);
  EXPECT_EQ(info.text1, nullptr);
}

TEST_F(PodAgent, AnInsertedCardTimesOutItsOutOfBandScanAfter200Seconds) {
  insert(0);
  EXPECT_EQ(count(TMW_EVENT_PODM_INSERTED), 1u);
  // Word 2 of a posted event is its payload length: 12 for the record, 7 for "Card A" and 6 for
  // "Rev 2" with their terminators, 25 in all.
  EXPECT_EQ(posted(TMW_EVENT_PODM_INSERTED)[0][2], 12u + 7u + 6u) << "the record and both texts";
  EXPECT_EQ(apitest::word(21), 1) << "a card is present";
  EXPECT_EQ(pod_agent_HostCardState(), 1u);
  EXPECT_EQ(calls("PODM_InsertAcknowledge").size(), 1u);
  PodCardInfo info{};
  pod_agent_get_card_info(&info);
  EXPECT_STREQ(info.text1, "Card A");
  EXPECT_EQ(info.status, 0);

  // The timer thread waits for its time (not for its start any more).
  ASSERT_TRUE(eventually([] { return pod_agent_HostTimerArmed() && engine_agents_testing::event_sleepers() == 1; }));
  // Stopping at 199 s and then adding one pins the limit from both sides. Had the clock moved
  // before the thread slept, its wait would have begun at the later time.
  pc::advance(199 * kSecond);
  EXPECT_EQ(count(TMW_EVENT_PODM_OOB_SCAN_TIMEOUT), 0u);
  pc::advance(1 * kSecond);
  ASSERT_TRUE(eventually([] { return count(TMW_EVENT_PODM_OOB_SCAN_TIMEOUT) == 1; }));
  ASSERT_TRUE(eventually([] { return pod_agent_HostTimerRunning() == 0; }));
  // Read only after the thread has ended, so the state can no longer change under the check.
  EXPECT_EQ(pod_agent_HostCardState(), 3u);
  EXPECT_EQ(count(TMW_EVENT_PODM_READY), 0u);
}

TEST_F(PodAgent, ReadyWithinTheTimeCancelsTheTimer) {
  insert(0);
  // The timer thread waits for its time (not for its start any more).
  ASSERT_TRUE(eventually([] { return pod_agent_HostTimerArmed() && engine_agents_testing::event_sleepers() == 1; }));
  pc::advance(100 * kSecond);
  pod_agent_set_state(0, 2);
  EXPECT_EQ(count(TMW_EVENT_PODM_READY), 1u);
  // Checked without polling: the timer thread must be gone by the time pod_agent_set_state
  // returns.
  EXPECT_EQ(pod_agent_HostTimerRunning(), 0);
  // The clock now stands at 300 s, past the 200 s at which a timer still running would have posted
  // its timeout.
  pc::advance(200 * kSecond);
  EXPECT_EQ(count(TMW_EVENT_PODM_OOB_SCAN_TIMEOUT), 0u);
  EXPECT_EQ(pod_agent_HostCardState(), 2u);
  PodCardInfo info{};
  pod_agent_get_card_info(&info);
  EXPECT_EQ(info.ready, 1u);
}

TEST_F(PodAgent, ACardWithAFailingStatusIsACriticalError) {
  insert(-3);
  ASSERT_EQ(count(TMW_EVENT_PODM_CRITICAL_ERROR), 1u);
  // The payload starts at word 3, after the length, and carries the card's negative status as an
  // unsigned word.
  EXPECT_EQ(posted(TMW_EVENT_PODM_CRITICAL_ERROR)[0][3], static_cast<uint32_t>(-3));
  EXPECT_EQ(count(TMW_EVENT_PODM_INSERTED), 0u);
  EXPECT_EQ(pod_agent_HostTimerRunning(), 0);
  EXPECT_EQ(calls("PODM_InsertAcknowledge").size(), 1u) << "acknowledged either way";
}

TEST_F(PodAgent, ARemovedCardClearsThePresenceAndItsTexts) {
  insert(0);
  event(22);
  EXPECT_EQ(count(TMW_EVENT_PODM_REMOVED), 1u);
  EXPECT_EQ(apitest::word(21), 0);
  EXPECT_EQ(pod_agent_HostTimerRunning(), 0) << "the removal ends the scan timer";
  PodCardInfo info{};
  pod_agent_get_card_info(&info);
  EXPECT_EQ(info.text1, nullptr);
  EXPECT_EQ(info.status, -65459);
}

TEST_F(PodAgent, ASeventeenthApplicationIsIgnored) {
  for (uint32_t id = 1; id <= 17; ++id) {
    const PodmApplicationRecord app{id, "Guide", "1.0"};
    event(26, sizeof app, &app);
  }
  EXPECT_EQ(pod_agent_HostApplicationCount(), 16u);
  void* block = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(pod_agent_get_applications(&block, &size), 0);
  ASSERT_NE(block, nullptr);
  // The block is one allocation: a count word, then the entries, which therefore begin 4 bytes in.
  const auto* entries = reinterpret_cast<const PodApplicationEntry*>(static_cast<const uint8_t*>(block) + 4);
  EXPECT_EQ(*static_cast<const uint32_t*>(block), 16u);
  EXPECT_EQ(entries[15].id, 16u);
  EXPECT_STREQ(entries[15].text1, "Guide");
  // Each entry takes 12 bytes, plus 6 for "Guide" and 4 for "1.0" with terminators: 4 + 16 * 22 =
  // 356.
  EXPECT_EQ(size, 4u + 16u * (12u + 6u + 4u));
  // The caller owns the block, and the entries pointer dies with it.
  VyrCore_MemFree(block);
  event(27);
  EXPECT_EQ(pod_agent_HostApplicationCount(), 0u);
}

TEST_F(PodAgent, ScrambleStatusCodesAreMapped) {
  const struct {
    uint32_t code, mapped;
  } table[] = {{1, 0}, {2, 1}, {3, 2}, {113, 3}, {115, 4}, {7, 5}};
  for (const auto& row : table) {
    const PodmScrambleRecord status{10, 20, row.code};
    event(23, sizeof status, &status);
    // Events pile up over the loop, so the last one belongs to this row.
    const Words last = posted(TMW_EVENT_PODM_SCRAMBLE_STATUS).back();
    EXPECT_EQ((Words{last[3], last[4], last[5]}), (Words{10, 20, row.mapped})) << row.code;
  }
}

}  // namespace
