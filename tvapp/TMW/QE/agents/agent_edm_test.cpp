// The event database agent: the query path, guide updates to the
// application, line-21 programme data, paths and handles.
#include "tvapp/TMW/QE/agents/agent_edm.h"

#include "tvapp/TMW/EDM/edm_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"

namespace {

using edmtest::Database;
using edmtest::kNow;

// The payload is kept as a copy of the bytes, so a test can compare it with what dispatch() saw
// after the database's own block is freed.
struct Posted {
  uint32_t event;
  std::vector<uint8_t> payload;
};
// Filled by gui and cleared in SetUp. Within one test it keeps growing, so later expectations
// count everything posted since the test began.
std::vector<Posted> g_posted;

void gui(void*, uint32_t event, const void* payload, uint32_t length) {
  const auto* p = static_cast<const uint8_t*>(payload);
  g_posted.push_back({event, std::vector<uint8_t>(p, p + length)});
}

// Puts the event frame and a subscribed application callback on top of the database fixture, so a
// test can follow a change from store() through dispatch() and the agent to g_posted.
class EdmAgent : public Database {
 public:
  void SetUp() override {
    Database::SetUp();
    ASSERT_EQ(tmw_event_Init(), 0);
    ASSERT_EQ(tmw_event_Subscribe(gui, nullptr), 0);
    g_posted.clear();
    // By default each path counts as a tuner path; a test that wants the opposite answers 0
    // itself.
    steps::answer("tmw_is_tuner_path", 1);
  }
  // Takes things down in the reverse order of SetUp: the subscription goes before the database it
  // reports on.
  void TearDown() override {
    tmw_event_Unsubscribe(nullptr, nullptr);
    Database::TearDown();
  }
  // Sets what the agent is told when it asks for the current channel: the key is written through
  // argument 1, counted from 0.
  static void watching(int32_t major, int32_t minor) {
    const CmChannelKey key{major, minor};
    steps::output("channel_agent_get_current_channel", 1, &key, sizeof key);
  }
  // The engine events the database posted to path 0, handed to the agent as
  // the path's worker does; the payloads of the events 51 seen.
  std::vector<std::vector<uint8_t>> dispatch() {
    std::vector<std::vector<uint8_t>> seen;
    uint32_t stamp = 0, id = 0, length = 0;
    void* payload = nullptr;
    // Runs until the wait returns non-zero, which empties the queue, so a second dispatch() sees
    // only what was stored after the first.
    while (Ace_WaitForEvent(cmthread::kEngine, &stamp, &id, &length, &payload, 0) == 0) {
      if (id == EDM_EVENT_UPDATED) {
        const auto* p = static_cast<const uint8_t*>(payload);
        // Copied before the agent gets the payload, so the test holds the bytes as the database
        // posted them.
        seen.emplace_back(p, p + length);
        EXPECT_EQ(edm_agent_event_handler(0, length, payload), 0);
      }
      // Each payload belongs to the receiver and is freed here, also for events other than
      // EDM_EVENT_UPDATED.
      VyrCore_MemFree(payload);
    }
    return seen;
  }
};

TEST_F(EdmAgent, QueriesUseTheTunerPathsInstanceAndAnswerNothingWithoutOne) {
  ASSERT_EQ(store({10, 1, 1, 1, kNow - 60, 600, "Evening News"}), 0);
  uint16_t count = 9;
  EDM_EVENT_INFO* first = nullptr;
  // The question comes over path 1 although the instance belongs to path 0 at the start; the agent
  // has to find the path that watches a tuner.
  ASSERT_EQ(edm_agent_get_events(1, 10, 1, 0, 600, 10, &count, &first), 0);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(first->title, "Evening News");
  VyrCore_MemFree(first);

  // Both paths on external inputs: nothing, and the database is not asked
  // (a query would make a record of the unseen channel 10-2).
  const InputConfig composite = qetest::plain_input(BCM_INPUT_KIND_COMPOSITE);
  source_agent_store_input(0, 1, &composite);
  source_agent_store_input(1, 1, &composite);
  ASSERT_EQ(edm_agent_set_input_path(qetest::path_source(0)), 0);
  count = 9;
  // Any non-null value will do: it shows that the agent itself writes the null, as the 9 in count
  // shows that it writes the 0.
  first = reinterpret_cast<EDM_EVENT_INFO*>(&count);
  EXPECT_EQ(edm_agent_get_events(0, 10, 2, 0, 600, 10, &count, &first), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(first, nullptr);
  EDM_SERVICE_LIST* list = nullptr;
  EXPECT_EQ(edm_agent_get_current_ratings(0, 10, 2, &count, &list), 0);
  EXPECT_EQ(edm_agent_get_current_cc_services(0, 10, 2, &count, &list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(channel(10, 2), nullptr);
  source_agent_store_input(1, -1, nullptr);
}

TEST_F(EdmAgent, AGuideChangeOfTheWatchedChannelReachesTheApplicationUnchanged) {
  watching(10, 1);
  struct tm local{};
  // A fixed local time makes the expected hour independent of kNow and of the machine's time zone.
  local.tm_hour = 20;
  local.tm_year = 109;
  steps::output("tmw_gps_to_local_tm", 1, &local, sizeof local);
  ASSERT_EQ(store({10, 1, 1, 1, kNow - 60, 600, "On air"}), 0);
  ASSERT_EQ(store({10, 2, 2, 1, kNow - 60, 600, "Elsewhere"}), 0);
  // Starts 3600 seconds after kNow, long after the programme on the air ends at kNow + 540, so it
  // posts no event.
  ASSERT_EQ(store({10, 1, 1, 2, kNow + 3600, 600, "Not soon"}), 0);
  const auto seen = dispatch();
  ASSERT_EQ(seen.size(), 2u) << "the events on the air of 10-1 and 10-2";
  // Two events reached the agent but only one went on: 10-2 is not the watched channel.
  ASSERT_EQ(g_posted.size(), 1u);
  EXPECT_EQ(g_posted[0].event, 22u);
  EXPECT_EQ(g_posted[0].payload, seen[0]);
  ASSERT_EQ(seen[0].size(), EDM_EPG_PAYLOAD);
  int32_t words[14];
  // Words 0 and 1 are the channel and a struct tm begins at word 2; tm_hour is its third int,
  // hence word 2 + 2.
  std::memcpy(words, seen[0].data(), sizeof words);
  EXPECT_EQ(words[0], 10);
  EXPECT_EQ(words[1], 1);
  EXPECT_EQ(words[2 + 2], 20) << "the local start hour";
  EXPECT_EQ(words[13], 600);
  // An event that starts right after the one on the air counts too, and so
  // does the text of the one on the air.
  ASSERT_EQ(store({10, 1, 1, 3, kNow + 540 + 30, 600, "Right after"}), 0);
  ASSERT_EQ(store_text(10, 1, 1, 1, "About it"), 0);
  // One event for the new programme, which starts 30 seconds after the other ends at kNow + 540,
  // and one for the text. Both are of the watched channel, so g_posted grows from 1 to 3.
  EXPECT_EQ(dispatch().size(), 2u);
  EXPECT_EQ(g_posted.size(), 3u);
  // Not on a tuner path: nothing.
  steps::answer("tmw_is_tuner_path", 0);
  ASSERT_EQ(store({10, 1, 1, 1, kNow - 60, 600, "On air"}), 0);
  // The database still posts its event; it is the agent that keeps it from the application, so
  // g_posted stays at 3.
  EXPECT_EQ(dispatch().size(), 1u);
  EXPECT_EQ(g_posted.size(), 3u);
}

TEST_F(EdmAgent, LineTwentyOneDataIsStoredOnlyForTheCurrentTransactionOnAnAnalogueChannel) {
  EDM_XDS_PROGRAM p{};
  // Must equal the current transaction for the data to be taken; the first case below differs from
  // it by one.
  p.path_id = 0x01000007;
  std::strcpy(p.title, "Analogue");
  p.current = 1;
  const TMW_SYSTEM_TIME slot{kNow - 100, 0, 0, 0};
  steps::output("tmw_time_to_gps", 1, &slot, sizeof slot);
  watching(4, 0);
  const int32_t analog = 1;
  // One case for each condition: an old transaction, a channel that is not analogue, then both
  // right. The stored case has to come last, because events_of counts what the channel holds by
  // then.
  const struct {
    int32_t transaction;
    int32_t analog;
    uint32_t stored;
  } cases[] = {{0x01000006, 1, 0}, {0x01000007, 0, 0}, {0x01000007, 1, 1}};
  for (const auto& c : cases) {
    steps::answer("qe_get_current_transaction_id", c.transaction);
    steps::output("channel_agent_is_analog", 3, &c.analog, sizeof analog);
    // Dropped data also answers 0, so only the number of stored events tells the cases apart.
    EXPECT_EQ(edm_agent_update_xds(0, &p), 0);
    EXPECT_EQ(events_of(4, 0), c.stored) << std::hex << c.transaction << " " << c.analog;
  }
  // The advisory of the line-21 programme on the air joins its event.
  EXPECT_EQ(edm_agent_update_xds_ratings(0, 4, 0, 0x030200), 0);
  uint16_t count = 0;
  EDM_SERVICE_LIST* list = nullptr;
  EXPECT_EQ(edm_agent_get_current_ratings(0, 4, 0, &count, &list), 0);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(list->event_key, EDM_XDS_KEY_CURRENT);
  EXPECT_EQ(static_cast<EDM_INFO_RATING_ENTRY*>(list->entries)[0].region, 2u);
  EXPECT_EQ(static_cast<EDM_INFO_RATING_ENTRY*>(list->entries)[0].value, 2u);
  // The advisory went to the stored event and is not kept waiting for a later one.
  EXPECT_EQ(instance()->pending_ratings, nullptr);
  VyrCore_MemFree(list);
}

TEST_F(EdmAgent, PathsAndHandles) {
  EXPECT_EQ(edm_agent_get_handle(0), 0x010Du);
  EXPECT_EQ(edm_agent_get_handle(1), 0u);
  EXPECT_EQ(edm_agent_get_handle(3), 0u) << "one instance";
  edm_agent_swap_paths();
  EXPECT_EQ(edm_agent_get_handle(0), 0u);
  EXPECT_EQ(edm_agent_get_handle(1), 0x010Du) << "the tuner's instance follows the picture-in-picture path";
  // The same handle gives two kinds of row. For CM, PSIP and EDM it is the instance's: 2 paths +
  // instance 0 = row 2. For the others it is the path's, row 1 after the swap.
  const struct {
    uint32_t which;
    int32_t result;
    int32_t row;
  } cases[] = {{ACE_MODULE_CM, 0, 2},
               {ACE_MODULE_PSIP, 0, 2},
               {ACE_MODULE_EDM, 0, 2},
               {ACE_MODULE_TMW, 0, 1},
               {ACE_MODULE_AVSM, 0, 1}};
  for (const auto& c : cases) {
    int32_t row = -5;
    EXPECT_EQ(edm_agent_handle_to_path(0x010D, &row, c.which), c.result);
    EXPECT_EQ(row, c.row) << c.which;
  }
  int32_t row = -5;
  EXPECT_EQ(edm_agent_handle_to_path(0x020D, &row, ACE_MODULE_CM), ACE_ERROR_BAD_HANDLE);
  // A failed look-up still writes the row: the -5 is replaced by 0.
  EXPECT_EQ(row, 0);
  // The second swap gives the instance back to path 0.
  edm_agent_swap_paths();
  uint32_t level = 7;
  EXPECT_EQ(edm_agent_get_current_level(0, &level), 0);
  EXPECT_EQ(level, 1u);
  EXPECT_EQ(edm_agent_standby(1), 0);
}

}  // namespace
