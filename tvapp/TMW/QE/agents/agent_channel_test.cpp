// The channel agent on one host machine (manual clock) with the NVM
// partitions mounted, a stored channel map and the settings block: start-up
// with the map's medium and the stored channels, the tune sequence with its
// transaction id and settings, the channel map's engine events, the
// acquisition state word with its reports and blocking, and the API's
// channel records, list edits, names and result codes. The other agents
// are recorded steps; the tuner path's board entries too (link-time
// wrappers), so the channel map's thread runs its tune job without a
// front end.
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/QE/agents/agent_channel_records.h"
#include "tvapp/TMW/QE/agents/agent_profile.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/testing/nvs_testing.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"
#include "tvapp/chiplib/os/os_testing.h"

// Board control's channel status line and the map's restart, recorded
// (stand-ins); the restart still runs.
VYR_STANDIN(int32_t, BCM_NotifyChannelStatus, (uint32_t kind, uint32_t number, uint32_t sub)) {
  // Journalled and not passed on to the real entry, so a notification has no effect beyond its
  // record. The three words kept are what the tests read back, such as {3, 10, 1} for a tune of
  // channel 10-1.
  return steps::step("BCM_NotifyChannelStatus", kind, number, sub);
}
VYR_STANDIN(int32_t, CM_RestartEx, (uint32_t handle, uint32_t a, uint32_t b)) {
  // Recorded ahead of the real call, so the entry stands in the journal before whatever steps the
  // restart itself records.
  steps::step("CM_RestartEx", handle, a, b);
  return VYR_REAL(CM_RestartEx)(handle, a, b);
}

namespace {

using qetest::last_words;
using qetest::recorded;

// The first handle equals kEngine, the queue that the environment opens and drain() empties;
// change the two together.
constexpr uint32_t kHandles[3] = {0x000E, 0x010E, 0};
constexpr uint32_t kEngine = 0x000E;
constexpr int32_t kTunerSource = 0;

// Set up once for the whole program and not for each test. The mounted partitions and the engine's
// queue therefore outlive a test, and the fixture has to reset stored items and leftover events
// itself.
class MachineEnvironment : public ostest::MachineEnvironment {
 protected:
  void start() override {
    BCM_NvmMount();
    tmw_api_mutex();
    tmw_event_Init();
    ASSERT_EQ(Ace_OpenEventQueue(kEngine, nullptr), 0);
  }
  void stop() override {
    Ace_CloseEventQueue(kEngine);
    BCM_NvmUmount();
  }
};
::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

// The middleware events the GUI is sent.
struct Posted {
  uint32_t id;
  // The payload as 32-bit words; empty when the event came without one.
  std::vector<int32_t> words;
};
std::mutex g_posted_lock;
std::vector<Posted> g_posted;
// Copies the payload during the callback, so a test can look at it later without holding the
// sender's pointer. The length is in bytes and is divided down to whole words: 36 bytes become 9
// words. The lock is needed because events may arrive from threads other than the test's.
void on_event(void*, uint32_t event, const void* payload, uint32_t length) {
  std::lock_guard<std::mutex> g(g_posted_lock);
  Posted p{event, {}};
  if (payload) p.words.assign(static_cast<const int32_t*>(payload), static_cast<const int32_t*>(payload) + length / 4);
  g_posted.push_back(p);
}
// Hands out copies in the order of posting, so back() is the latest event of that id, and the
// result stays stable while other threads go on posting.
std::vector<Posted> posted(uint32_t id) {
  std::lock_guard<std::mutex> g(g_posted_lock);
  std::vector<Posted> out;
  for (const Posted& p : g_posted) {
    if (p.id == id) out.push_back(p);
  }
  return out;
}

// The test thread's sleeps in the chip library, recorded (microseconds)
// and not slept; other threads sleep as they would.
std::vector<uint32_t> g_sleeps;
std::thread::id g_test_thread;
// Only the test thread reaches g_sleeps, so the list needs no lock. The extra "sleep" step puts
// the wait into the journal as well, where its order against other agents' calls can be checked.
void record_sleep(uint32_t us) {
  if (std::this_thread::get_id() != g_test_thread) {
    std::this_thread::sleep_for(std::chrono::microseconds(us));
    return;
  }
  g_sleeps.push_back(us);
  steps::step("sleep", us);
}

// One row for store_map(). The service and the status bits are kept apart here and are combined
// into one status word when the row is stored; modulation and frequency are not given, since
// store_map() derives them from the service and the physical channel.
struct Channel {
  int32_t major;
  int32_t minor;
  uint16_t physical;
  uint32_t service;
  uint32_t status = 0;
  uint16_t source_id = 0;
};

// 10-1 to 10-4 on physical channel 2 (8-VSB at 57 MHz).
const std::vector<Channel> kMap = {
    {10, 1, 2, CM_SERVICE_DIGITAL_TV, 0, 0x0101},
    {10, 2, 2, CM_SERVICE_DIGITAL_TV, CM_STATUS_HIDDEN | CM_STATUS_SCRAMBLED, 0x0102},
    {10, 3, 2, CM_SERVICE_AUDIO_ONLY, CM_STATUS_NOT_IN_GUIDE | CM_STATUS_PROGRAM_TABLE_NUMBER, 0x0103},
    {10, 4, 2, 4, 0, 0x0104},
};
// An analogue channel on physical channel 4 beside them.
const Channel kAnalog = {4, -2, 4, CM_SERVICE_ANALOG, 0, 0};

// The map's identifier: the tuner source's profile flags.
uint32_t tuner_profile_word() {
  const ProfileInputJack* jacks = profile_input_jacks();
  for (uint32_t i = 0; i < PROFILE_MAX_JACKS; ++i) {
    // The first jack with bit 0x10 wins, and its whole flags word is the result, not the bit
    // alone. Without such a jack the result is 0.
    if (jacks[i].flags & 0x10) return jacks[i].flags;
  }
  return 0;
}

// The items lie back to back, so an item starts at the sum of the sizes before it: item 0 at 0,
// item 2 at size 0 plus size 1.
uint32_t item_offset(uint32_t item) {
  uint32_t offset = 0;
  for (uint32_t i = 0; i < item; ++i) offset += kNvsItemSizes[i];
  return offset;
}

// True for a write that covers exactly this one item. A write that starts elsewhere or spans
// several items does not match, so a false result speaks of writes with that offset and length,
// not of all writes touching the item.
bool wrote(uint32_t item) {
  for (const nvstest::Write& w : nvstest::writes()) {
    if (w.offset == item_offset(item) && w.length == kNvsItemSizes[item]) return true;
  }
  return false;
}

// Each test gets a freshly stored map and neutral settings, then usually calls start(). Engine
// events are mostly passed straight to channel_agent_event_handler() on the test thread, so their
// effects can be checked on return, while work done by the map's own thread has to be waited for.
class ChannelAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
    // Set before the sleeper is installed, because record_sleep() compares the calling thread with
    // it.
    g_test_thread = std::this_thread::get_id();
    VyrCore_HostSetSleeper(record_sleep);
    g_sleeps.clear();
    {
      std::lock_guard<std::mutex> g(g_posted_lock);
      g_posted.clear();
    }
    tmw_event_Subscribe(on_event, nullptr);
    channel_agent_HostForget();
    tmw_frame_HostReset();
    cm_host_forget();
    steps::answer("psip_agent_get_handle", 0x0008);
    qetest::standard_board();
    ASSERT_EQ(nvs_agent_init(kEngine), 0);
    // Item 58 is a list of 15 channel keys whose first entry is the current channel, and {-2, -2}
    // means no channel. Item 59 holds a single key, the previous channel. Items 51 and 21 are the
    // pending scan operation and the CableCARD flag; both start at 0.
    std::vector<CmChannelKey> none(15, CmChannelKey{-2, -2});
    nvs_agent_set_item(0, 58, none.data());
    set_item(59, CmChannelKey{-2, -2});
    set_item(41, 0);
    set_item(51, 0);
    set_item(21, 0);
    // This ends with no map instance left in memory, so the agent's start has to read the channels
    // from the stored file. A test that needs other channels calls store_map() again before
    // start().
    store_map(kMap);
  }
  void TearDown() override {
    // False for a test that calls channel_agent_init() itself; such a test also terminates the
    // agent itself, and a second termination here is avoided.
    if (started_) {
      // A wait the map's thread left running ends at its next round.
      std::atomic<bool> pumping{true};
      // The clock is manual, so a timed wait ends only when somebody advances it. The test thread
      // is inside channel_agent_terminate() meanwhile and cannot do so; this helper thread moves
      // the clock until the call returns.
      std::thread pump([&] {
        while (pumping) {
          pc::advance(10 * 1000000ull);
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
      });
      // EXPECT and not ASSERT: a fatal failure would leave the function before the join, and
      // destroying a std::thread that is still joinable ends the whole program.
      EXPECT_EQ(channel_agent_terminate(), 0);
      pumping = false;
      pump.join();
    }
    source_agent_store_input(0, -1, nullptr);
    source_agent_store_input(1, -1, nullptr);
    tmw_free_app_resources(0, 0, nullptr, 0);
    cm_host_forget();
    tmw_event_Unsubscribe(on_event, nullptr);
    VyrCore_HostSetSleeper(nullptr);
    // The queue lives as long as the program, so events still waiting would otherwise be found by
    // the next test.
    drain();
    steps::clear();
  }

  template <typename T>
  static void set_item(uint32_t item, const T& value) {
    // No length goes along with the pointer, so T must have the size of the item. A single key
    // fits item 59, but item 58 needs its full list of 15.
    nvs_agent_set_item(0, item, &value);
  }
  // For items that hold one key, such as 59. Item 58 is larger than the local variable and is read
  // through current_item() instead.
  static CmChannelKey key_item(uint32_t item) {
    CmChannelKey k{};
    nvs_agent_get_item(0, item, &k);
    return k;
  }
  static CmChannelKey current_item() {
    // The buffer has room for the complete item 58, although only entry 0, the current channel, is
    // used.
    CmChannelKey all[15] = {};
    nvs_agent_get_item(0, 58, all);
    return all[0];
  }
  // Polls with a wait of 0 until the queue reports that nothing is there. Whoever takes an event
  // owns its payload and releases it with VyrCore_MemFree.
  static void drain() {
    uint32_t stamp = 0, id = 0, length = 0;
    void* payload = nullptr;
    while (Ace_WaitForEvent(kEngine, &stamp, &id, &length, &payload, 0) == 0) VyrCore_MemFree(payload);
  }

  // Stores the map on the board's file 3, as a set switched off leaves it.
  static void store_map(const std::vector<Channel>& channels, int32_t medium = 5) {
    // Starts without instances from an earlier test, so the map created below is the only one to
    // work on the file.
    cm_host_forget();
    uint32_t h = 0;
    ASSERT_EQ(cm_create_instance(tuner_profile_word(), 1000, &h), 0);
    // A load that fails, as when the file holds no map yet, is answered by creating one; a
    // successful load brings in an earlier test's channels, which the clear below removes. Both
    // ways lead to an empty map.
    if (CM_LoadChannelMap(h, 1000, CmLoadDescriptor{BCM_NVM_ID_CM, 0, 0}) != 0) {
      ASSERT_EQ(CM_CreateChannelMap(h, BCM_NVM_ID_CM), 0);
    }
    ASSERT_EQ(CM_ClearChannelMap(h, 0), 0);
    CM_INSTANCE* inst = cm_instance(h);
    {
      // Held over the medium and all the insertions, because the loop writes the map's tables
      // directly instead of through the API. The guard also releases the mutex when an ASSERT
      // leaves the function early.
      AceMutexGuard lock(&inst->map->mutex);
      inst->map->medium = medium;
      for (const Channel& c : channels) {
        CM_CHANNEL_DATA d{};
        d.flags = CM_FLAG_STATUS | CM_FLAG_SOURCE_ID | CM_FLAG_PROGRAM_NUMBER;
        d.status = c.service | c.status;
        d.source_id = c.source_id;
        // The program number is the minor number, so 10-3 gets 3. The analogue channel's minor of
        // -2 would turn into 65534 in 16 bits and is stored as 0.
        d.program_number = static_cast<uint16_t>(c.minor > 0 ? c.minor : 0);
        // Gives "KVYR-1" for 10-1 and, with the minor of -2, "KVYR--2" for the analogue channel;
        // both spellings are expected literally by later tests.
        std::snprintf(d.name, sizeof d.name, "KVYR-%d", c.minor);
        CM_VIRTUAL_CHANNEL* r = cm_insert_channel(inst, c.major, c.minor, c.physical, 0, &d, 0);
        ASSERT_NE(r, nullptr);
        // Channels on one physical channel share this entry: 10-1 to 10-4 all write the entry of
        // channel 2, with equal values. Mixing an analogue and a digital row on one physical
        // channel would leave the modulation of the last row.
        const uint32_t e = cm_physical_index(c.physical, 0);
        inst->map->physical[e].modulation = c.service == CM_SERVICE_ANALOG ? 1 : 4;
        // In kHz: physical channel 2 is 57000, and whatever else is given gets 67250, the value
        // meant for channel 4. A row on a third physical channel needs its own frequency here.
        inst->map->physical[e].frequency = c.physical == 2 ? 57000 : 67250;
        cm_store_write_physical(inst, e);
        ASSERT_EQ(cm_store_save_channel(inst, r, 0, 1), 0);
      }
    }
    cm_store_save_all(inst);
    // Drops the instance once everything is written, so nothing but the file carries the channels
    // over to the agent.
    cm_host_forget();
  }

  // The agent's start, path 0 showing the tuner, and the wake-up.
  void start(bool wake = true) {
    ASSERT_EQ(channel_agent_init(kHandles), 0);
    // Set as soon as the initialisation succeeded, so TearDown still terminates the agent if a
    // later step of the start fails.
    started_ = true;
    const InputConfig tuner = qetest::tuner_input();
    source_agent_store_input(0, kTunerSource, &tuner);
    source_agent_set_input_path(0, 1);
    if (wake) {
      ASSERT_EQ(channel_agent_standby(0), 0);
    }
    steps::clear();
    nvstest::clear();
  }
  // The acquisition word of a path. Condition n has its value in bit n and, for conditions 0 to 6,
  // a "known" bit at n + 16: 0x200020 is condition 5 known and true, 0x200000 is condition 5 known
  // and false, 0 is not known yet.
  static uint32_t word(int32_t path = 0) {
    uint32_t w = 0;
    channel_agent_get_path_state(path, &w);
    return w;
  }
  // A reference to the live record, so tests both read the agent's state and change it to bring
  // about a situation.
  static ChannelInstanceRecord& instance() { return *channel_agent_instance_record(0); }
  static CM_INSTANCE* map() { return cm_instance(channel_agent_tuner_handle()); }
  // The channel map thread has taken up the tune of the channel: it is the
  // map's current channel.
  static bool map_tuned(int32_t major, int32_t minor) {
    // Polled because a tune only hands a job to the map's thread. The pair -2, -2 asks for the
    // current channel; its information must be readable too, not just its key.
    return qetest::eventually([&] {
      CmChannelKey k{};
      CM_GetCurrentVirtualChannel(channel_agent_tuner_handle(), &k);
      uint16_t mask = 0;
      CM_CHANNEL_DATA data{};
      return k.major == major && k.minor == minor &&
             CM_GetVirtualChannelInfo(channel_agent_tuner_handle(), -2, -2, &mask, &data, nullptr) == 0;
    });
  }
  // Calls the handler directly, without the queue or a worker. The transaction id ties the event
  // to a tune: the handler drops an event whose id is not the path's current one. Reason 0 means
  // the channel was acquired.
  static void acquired_event(uint32_t transaction, int32_t major, int32_t minor, int32_t reason) {
    const CmAcquiredEvent e{static_cast<int32_t>(transaction), major, minor, reason};
    channel_agent_event_handler(0, CM_EVENT_CHANNEL_ACQUIRED, sizeof e, &e);
  }

  bool started_ = false;
};

// ---- Start-up ---------------------------------------------------------------------------------

TEST_F(ChannelAgent, StartUpLoadsTheMapAndReplacesAStoredChannelTheMapLost) {
  set_item(41, 2);
  std::vector<CmChannelKey> stored(15, CmChannelKey{-2, -2});
  stored[0] = {12, 1};  // not in the map
  nvs_agent_set_item(0, 58, stored.data());
  // Without the wake-up, so the standby flag can be seen before the paths are woken further down.
  start(false);
  EXPECT_NE(instance().handle, 0u);
  EXPECT_EQ(instance().instanceKey, 3);
  EXPECT_EQ(instance().cable, 0);
  EXPECT_EQ(current_item().major, 10) << "the first navigable channel replaces the lost one";
  EXPECT_EQ(current_item().minor, 1);
  EXPECT_EQ(instance().lastChannel.major, 10);
  int32_t mode = 0;
  channel_agent_get_lock_mode(0, &mode);
  EXPECT_EQ(mode, 1) << "item 41 = 2: parental control on";
  // State 3 is the normal state in which channels are tuned. Elsewhere in these tests 1 is a
  // medium or auto-detect scan, 2 a single-channel scan and 0 a path without a channel. A null
  // pointer is accepted when the word is not wanted.
  EXPECT_EQ(channel_agent_get_path_state(0, nullptr), 3);
  EXPECT_EQ(channel_agent_path_record(0)->standby, 1);
  // The search goes by instanceKey and returns the record's index: key 3 finds record 0, and key
  // 0, asked for below, matches nothing and gives -1.
  EXPECT_EQ(channel_agent_find_instance(3), 0);
  // Wake-up: the paths take events, the monitors serve their own paths.
  EXPECT_EQ(channel_agent_standby(0), 0);
  EXPECT_EQ(channel_agent_path_record(1)->standby, 0);
  EXPECT_EQ(steps::count("channel_agent_monitor_reset_paths"), 1u);
  EXPECT_EQ(steps::count("channel_agent_monitor_wake"), 2u);
  EXPECT_EQ(channel_agent_find_instance(0), -1);
}

// A non-zero item 51 at start-up stands for a scan operation that was not finished. The agent then
// restarts the map with {handle, 1, 0}; when the map holds no channel, a restart with {handle, 0,
// 0} goes before it. Item 51 is 0 afterwards in both cases.
TEST_F(ChannelAgent, APendingMediumOperationRestartsTheMapAndIsCleared) {
  struct Case {
    bool empty;
    std::vector<std::vector<uint32_t>> restarts;  // {handle, a, b}
  };
  const Case cases[] = {
      {false, {{0x0005, 1, 0}}},
      {true, {{0x0005, 0, 0}, {0x0005, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.empty ? "empty map" : "map with channels");
    if (c.empty) store_map({});
    set_item(51, 5);
    steps::clear();
    // Called directly and not through start(), which would clear the journal and with it the
    // restarts being examined. started_ stays false, so each round terminates the agent itself.
    ASSERT_EQ(channel_agent_init(kHandles), 0);
    std::vector<std::vector<uint32_t>> restarts;
    std::vector<steps::Entry> entries(steps::kMaxEntries);
    // The buffer is sized for a full journal first and then cut to the number of entries that were
    // copied.
    entries.resize(steps::entries(entries.data(), entries.size()));
    for (const steps::Entry& e : entries) {
      if (std::string(e.name) == "CM_RestartEx") restarts.push_back(std::vector<uint32_t>(e.words, e.words + 3));
    }
    EXPECT_EQ(restarts, c.restarts);
    int32_t pending = -1;
    nvs_agent_get_item(0, 51, &pending);
    EXPECT_EQ(pending, 0);
    EXPECT_EQ(channel_agent_terminate(), 0);
  }
}

// ---- Tune ---------------------------------------------------------------------------------------

TEST_F(ChannelAgent, ATuneNotifiesMutesStopsStoresAndSetsTheChannelUnderANewId) {
  start();
  set_item(59, CmChannelKey{-2, -2});
  // Makes 10-3 the stored current channel, so the tune to 10-1 has something to move into item 59
  // as the previous channel.
  std::vector<CmChannelKey> stored(15, CmChannelKey{-2, -2});
  stored[0] = {10, 3};
  nvs_agent_set_item(0, 58, stored.data());
  nvstest::clear();
  const uint32_t before = qe_get_current_transaction_id(0);
  EXPECT_EQ(channel_agent_tune(0, 10, 1, 0, 0), 0);
  // Each tune that is carried out takes the next id. This is how events of an older tune are told
  // apart, and why tests read the id again after every tune.
  EXPECT_EQ(qe_get_current_transaction_id(0), before + 1);
  EXPECT_EQ(qe_get_current_transaction_id(0) >> 24, 0x01u);
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (std::vector<uint32_t>{3, 10, 1}));
  // The journal is reduced to the named steps, so the comparison fixes their order: picture,
  // captions and sound are muted and stopped before the new channel's resolution is set and
  // captions start again.
  EXPECT_EQ(
      recorded({"psip_agent_stop", "BCM_NotifyChannelStatus", "streaming_agent_mute_video", "cc_agent_set_render_state",
                "cc_agent_stop", "streaming_agent_mute_audio", "streaming_agent_stop",
                "streaming_agent_set_channel_resolution", "cc_agent_start"}),
      (std::vector<std::string>{"psip_agent_stop", "BCM_NotifyChannelStatus", "streaming_agent_mute_video",
                                "cc_agent_set_render_state", "cc_agent_stop", "streaming_agent_mute_audio",
                                "streaming_agent_stop", "streaming_agent_set_channel_resolution", "cc_agent_start"}));
  // The last word of a mute call is 1 for muting and 0 for showing the picture; the audio call's
  // last word works the same way.
  EXPECT_EQ(last_words("streaming_agent_mute_video"), (std::vector<uint32_t>{0, 3, 1}));
  EXPECT_EQ(last_words("streaming_agent_mute_audio"), (std::vector<uint32_t>{0, 3, 0, 1}));
  EXPECT_TRUE(wrote(58));
  EXPECT_TRUE(wrote(59));
  EXPECT_GE(nvstest::flushes(), 1u);
  EXPECT_EQ(current_item().major, 10);
  EXPECT_EQ(current_item().minor, 1);
  EXPECT_EQ(key_item(59).minor, 3) << "the previous channel";
  EXPECT_EQ(word(), 0x200020u) << "an unlocked channel: condition 5 known and set";
  ASSERT_TRUE(map_tuned(10, 1));
  // The frequency is set by the job on the map's thread, some time after the tune call has
  // returned, so the count is waited for.
  EXPECT_TRUE(qetest::eventually([] { return steps::count("BCM_SetFrequency") == 1; }));
  EXPECT_EQ(last_words("BCM_SetFrequency")[1], 57000u);

  // The channel playing, without force: nothing is sent.
  steps::clear();
  EXPECT_EQ(channel_agent_tune(0, 10, 1, 0, 0), 0);
  EXPECT_EQ(qe_get_current_transaction_id(0), before + 1);
  EXPECT_EQ(steps::count("BCM_NotifyChannelStatus"), 0u);
  EXPECT_EQ(steps::count("streaming_agent_stop"), 0u);
  // With force the whole sequence runs again.
  EXPECT_EQ(channel_agent_tune(0, 10, 1, 0, 1), 0);
  EXPECT_EQ(qe_get_current_transaction_id(0), before + 2);
  EXPECT_EQ(steps::count("streaming_agent_stop"), 1u);
}

TEST_F(ChannelAgent, ATemporaryTuneStoresNothingAndTheFirstChannelWraps) {
  start();
  // The fourth argument makes the tune temporary: items 58 and 59 are not written, yet the path
  // reports 10-3 as its current channel.
  EXPECT_EQ(channel_agent_tune(0, 10, 3, 1, 0), 0);
  EXPECT_FALSE(wrote(58));
  EXPECT_FALSE(wrote(59));
  CmChannelKey current{};
  EXPECT_EQ(channel_agent_get_current_channel(0, &current), 0);
  EXPECT_EQ(current.minor, 3) << "the temporary channel";
  EXPECT_EQ(steps::count("psip_agent_stop"), 0u) << "a temporary tune leaves the PSIP agent";

  EXPECT_EQ(channel_agent_tune(0, -1, -1, 0, 1), 0);
  EXPECT_EQ(current_item().major, 10);
  EXPECT_EQ(current_item().minor, 1);
  EXPECT_EQ(channel_agent_get_current_channel(0, &current), 0);
  EXPECT_EQ(current.minor, 1) << "a normal tune ends the temporary channel";
  // The notification carries the channel as requested, -1 and -1 as unsigned words, and not the
  // 10-1 it resolved to.
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (std::vector<uint32_t>{3, 0xFFFFFFFFu, 0xFFFFFFFFu}));
}

TEST_F(ChannelAgent, ATuneIsRefusedOffTheTunerAndForAChannelNotInTheMap) {
  start();
  // Refusals are decided before the sequence begins, so board control hears nothing: 26 for a
  // channel that the map lacks, 19 for a path that does not show the tuner.
  EXPECT_EQ(channel_agent_tune(0, 10, 9, 0, 0), 26);
  EXPECT_EQ(channel_agent_tune(1, 10, 1, 0, 0), 19);
  EXPECT_EQ(steps::count("BCM_NotifyChannelStatus"), 0u);
  CmChannelKey current{};
  EXPECT_EQ(channel_agent_get_current_channel(1, &current), 3);
}

TEST_F(ChannelAgent, TheStoredStreamsStartAtOnceOnATune) {
  start();
  const uint32_t pids[3] = {0x34, 0x31, 0x31};
  // Stored ahead of the tune, so the streams are known without waiting for the tables. The
  // identifiers and the three values after them reach the streaming agent in the same order,
  // behind the path and the channel.
  ASSERT_EQ(channel_agent_store_channel_data(0, 10, 2, pids, 2, 1, 0), 0);
  EXPECT_EQ(channel_agent_tune(0, 10, 2, 0, 0), 0);
  EXPECT_EQ(last_words("streaming_agent_set_channel_pids"),
            (std::vector<uint32_t>{0, 10, 2, 0x34, 0x31, 0x31, 2, 1, 0}));
}

// ---- Engine events ------------------------------------------------------------------------------

TEST_F(ChannelAgent, ChannelAcquiredSetsConditionOneAndItsReplacementsTune) {
  start();
  ASSERT_EQ(channel_agent_tune(0, 10, 1, 0, 0), 0);
  uint32_t t = qe_get_current_transaction_id(0);
  acquired_event(t, 10, 1, 0);
  EXPECT_EQ(word() & 0x20002u, 0x20002u);
  EXPECT_EQ(instance().lastChannel.minor, 1);

  // Events of an old tune and of a path in standby change nothing.
  const uint32_t w = word();
  // An id one below the current one belongs to the previous tune; its reason 26 must not spoil the
  // state of the channel now being acquired.
  acquired_event(t - 1, 10, 1, 26);
  EXPECT_EQ(word(), w);
  channel_agent_path_record(0)->standby = 1;
  acquired_event(t, 10, 1, 26);
  EXPECT_EQ(word(), w);
  channel_agent_path_record(0)->standby = 0;

  // 54 with a replacement tunes it; with none the channel acquired last.
  steps::clear();
  // Reason 54 asks for another channel. The event's own channel is used if it names one; -2, -2
  // falls back on lastChannel. That is still 10-1 here, because 10-3 was tuned but never reported
  // as acquired.
  acquired_event(t, 10, 3, 54);
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (std::vector<uint32_t>{3, 10, 3}));
  t = qe_get_current_transaction_id(0);
  acquired_event(t, -2, -2, 54);
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (std::vector<uint32_t>{3, 10, 1}));

  // With no channel acquired either: values 1 and -3, and no channel.
  t = qe_get_current_transaction_id(0);
  instance().lastChannel = {-2, -2};
  steps::clear();
  acquired_event(t, -2, -2, 54);
  EXPECT_EQ(steps::count("BCM_NotifyChannelStatus"), 0u);
  // Conditions 0 and 1 are both known, the signal is there (bit 0 set) and the map's acquisition
  // failed (bit 1 clear), hence 0x30001 under the mask 0x30003.
  EXPECT_EQ(word() & 0x30003u, 0x30001u);
  EXPECT_EQ(current_item().major, -2);
  const std::vector<Posted> not_acquired = posted(TMW_EVENT_CHANNEL_NOT_ACQUIRED);
  ASSERT_FALSE(not_acquired.empty());
  EXPECT_EQ(not_acquired.back().words.back(), 2) << "the channel map could not acquire";
}

TEST_F(ChannelAgent, FrequencySetWakesTheMonitorAndMapFullPostsUnlessAScanRuns) {
  start();
  ASSERT_EQ(channel_agent_tune(0, 10, 1, 0, 0), 0);
  const CmFrequencyEvent f{static_cast<int32_t>(qe_get_current_transaction_id(0)), 10, 1, 2, 57000};
  channel_agent_event_handler(0, CM_EVENT_FREQUENCY_SET, sizeof f, &f);
  EXPECT_EQ(last_words("channel_agent_signal_monitor"), (std::vector<uint32_t>{0, 2}));

  channel_agent_event_handler(0, CM_EVENT_MAP_FULL, 0, nullptr);
  EXPECT_EQ(posted(TMW_EVENT_CHANNEL_MAP_FULL).size(), 1u);
  // State 1 marks a running scan. The map-full event is held back during it, so the count stays at
  // 1; the state is put back to 3 afterwards.
  channel_agent_set_path_state(0, 1, 0);
  channel_agent_event_handler(0, CM_EVENT_MAP_FULL, 0, nullptr);
  EXPECT_EQ(posted(TMW_EVENT_CHANNEL_MAP_FULL).size(), 1u) << "a scan runs";
  channel_agent_set_path_state(0, 3, 0);
  // The tune's job on the map's thread has asked for the acquisition and
  // now waits for the PSIP service: it records nothing more.
  ASSERT_TRUE(qetest::eventually(
      [] { return steps::count("PSIP_StartAcquisition") >= 1 && steps::count("PSIP_SetCurrentChannel") >= 1; }));
  // Ids of 19 and above are ignored.
  const uint64_t n = steps::count();
  channel_agent_event_handler(0, 19, 0, nullptr);
  channel_agent_event_handler(0, 40, 0, nullptr);
  EXPECT_EQ(steps::count(), n);
}

TEST_F(ChannelAgent, TheStationNameRenamesAnAnalogueChannelTheUserDidNotName) {
  std::vector<Channel> channels = kMap;
  channels.push_back(kAnalog);
  // Stored again before start(), since the agent takes the channels from the file when it starts.
  store_map(channels);
  start();
  ASSERT_EQ(channel_agent_tune(0, 4, -2, 0, 0), 0);
  EXPECT_EQ(word() & 0x40004u, 0x40004u) << "an analogue channel's program is known at once";
  // Builds the engine's event 2: the transaction id followed by a 36-byte name field. The id is a
  // parameter so that an outdated event can be sent as well.
  const auto station = [](uint32_t transaction, const char* name) {
    struct {
      int32_t transaction;
      char name[36];
    } e{static_cast<int32_t>(transaction), {}};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    channel_agent_event_handler(0, 2, sizeof e, &e);
  };
  const auto name = [] {
    char n[CM_NAME_BYTES] = {};
    CM_GetVirtualChannelNameData(channel_agent_tuner_handle(), 4, -2, n);
    return std::string(n);
  };
  const uint32_t t = qe_get_current_transaction_id(0);
  station(t - 1, "WOLD");
  EXPECT_EQ(name(), "KVYR--2") << "an old tune's name";
  station(t, "WVYR");
  EXPECT_EQ(name(), "WVYR");
  // Naming a channel through the API marks it as named by the user, and from then on the broadcast
  // name no longer replaces it.
  ASSERT_EQ(channel_agent_set_channel_name(0, 4, -2, "Mine"), 0);
  station(t, "WNEW");
  EXPECT_EQ(name(), "Mine") << "the user's name stays";
}

TEST_F(ChannelAgent, AFailedAutoDetectLeavesThePathIdleWithoutAChannel) {
  start();
  const uint32_t none[1] = {0};
  channel_agent_event_handler(0, 18, 0, none);
  EXPECT_EQ(channel_agent_get_path_state(0, nullptr), 0);
  EXPECT_EQ(current_item().major, -2);
  const std::vector<Posted> failed = posted(TMW_EVENT_FULL_CHANNEL_SCAN_FAILED);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].words, std::vector<int32_t>{1});
  set_item(21, 1);  // a CableCARD is in: the GUI is not told
  // The first failure left the path in state 0; it is set back to 3 so the second event meets the
  // same situation except for the CableCARD.
  channel_agent_set_path_state(0, 3, 0);
  channel_agent_event_handler(0, 18, 0, none);
  EXPECT_EQ(posted(TMW_EVENT_FULL_CHANNEL_SCAN_FAILED).size(), 1u);
}

TEST_F(ChannelAgent, ReTunesFollowThePreviousChannelAndTheSignal) {
  start();
  ASSERT_EQ(channel_agent_tune(0, 10, 1, 0, 0), 0);
  ASSERT_EQ(channel_agent_tune(0, 10, 3, 0, 0), 0);
  // Back to the previous channel; back from a temporary one to the stored one.
  channel_agent_tune_previous(0, 0);
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (std::vector<uint32_t>{3, 10, 1}));
  // A temporary tune does not touch the stored current channel, which is still 10-1. The second
  // argument of 1 in the next call returns to that stored channel and ends the temporary one.
  ASSERT_EQ(channel_agent_tune(0, 10, 4, 1, 0), 0);
  channel_agent_tune_previous(0, 1);
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (std::vector<uint32_t>{3, 10, 1}));
  EXPECT_EQ(instance().tempValid, 0);

  // The signal: unknown -> reported locked; locked -> nothing; lost -> a new tune.
  channel_agent_retune_current(0);
  EXPECT_EQ(word() & 0x10001u, 0x10001u);
  steps::clear();
  channel_agent_retune_current(0);
  EXPECT_EQ(steps::count("BCM_NotifyChannelStatus"), 0u);
  // A negative value withdraws a condition: it is the complement of the condition's bit. -2 is ~1,
  // so condition 0 becomes false but stays known, which is what makes the next call tune again.
  qe_process_acquiring_event(0, -2);
  const uint32_t t = qe_get_current_transaction_id(0);
  channel_agent_retune_current(0);
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (std::vector<uint32_t>{3, 10, 1}));
  EXPECT_EQ(qe_get_current_transaction_id(0), t + 1);
  EXPECT_EQ(word() & 0x10001u, 0u) << "the word starts again";
}

TEST_F(ChannelAgent, AnExternalInputIsReportedAsASourceAndAVgaInputIsAdjusted) {
  start();
  InputConfig vga = qetest::plain_input(BCM_INPUT_KIND_VGA);
  source_agent_store_input(0, 1, &vga);
  channel_agent_attach_path(qetest::path_source(0));
  channel_agent_set_path_state(0, 3, 0);
  steps::clear();
  // Every condition except 128 is reported, with 256 last. The picture side is then complete and
  // posts a single source event, while the sound stays muted until 128 arrives.
  for (int32_t v : {1, 4, 8, 16, 32, 64, 2, 256}) qe_process_acquiring_event(0, v);
  const std::vector<Posted> acquired = posted(TMW_EVENT_SOURCE_ACQUIRED);
  ASSERT_EQ(acquired.size(), 1u);
  EXPECT_EQ(acquired[0].words, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(last_words("streaming_agent_restore_vga_adjust"), std::vector<uint32_t>{0});
  // Its sound needs the streams started too.
  EXPECT_EQ(steps::count("streaming_agent_mute_audio"), 0u);
  qe_process_acquiring_event(0, 128);
  EXPECT_EQ(last_words("streaming_agent_mute_audio"), (std::vector<uint32_t>{0, 3, 0, 0}));
  // Losing the signal: reason 1 as a source reason.
  qe_process_acquiring_event(0, -2);
  const std::vector<Posted> lost = posted(TMW_EVENT_SOURCE_NOT_ACQUIRED);
  ASSERT_FALSE(lost.empty());
  // The words are the path, the input and the reason.
  EXPECT_EQ(lost.back().words, (std::vector<int32_t>{0, 1, 1}));
}

// ---- The acquisition state word ---------------------------------------------------------------------

TEST_F(ChannelAgent, TheFullWordShowsThePictureOnceAndLosingTheSignalBlanksIt) {
  start();
  ASSERT_EQ(channel_agent_tune(0, 10, 1, 0, 0), 0);
  ASSERT_TRUE(map_tuned(10, 1));
  steps::clear();
  testing::internal::CaptureStdout();
  // 32 is left out because the tune has already set condition 5 for an unlocked channel. Nothing
  // is posted until 256 completes the word.
  for (int32_t v : {1, 2, 4, 8, 16, 64}) qe_process_acquiring_event(0, v);
  EXPECT_EQ(posted(TMW_EVENT_CHANNEL_ACQUIRED).size(), 0u);
  qe_process_acquiring_event(0, 256);
  qe_process_acquiring_event(0, 256);  // no change: nothing more
  const std::string out = testing::internal::GetCapturedStdout();
  // The low half 0x017F is conditions 0 to 6 plus the bit of 256; the high half 0x7F marks
  // conditions 0 to 6 as known. The bit of 256 has no known counterpart in the word.
  EXPECT_EQ(word(), 0x7F017Fu);
  const std::vector<Posted> acquired = posted(TMW_EVENT_CHANNEL_ACQUIRED);
  ASSERT_EQ(acquired.size(), 1u);
  EXPECT_EQ(acquired[0].words, (std::vector<int32_t>{0, 10, 1}));
  EXPECT_NE(out.find("Tuned to Channel  BOOTSTAGE42"), std::string::npos) << out;
  EXPECT_EQ(last_words("streaming_agent_mute_video"), (std::vector<uint32_t>{0, 3, 0}));
  EXPECT_EQ(last_words("cc_agent_set_608_injection"), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(channel_agent_path_record(0)->videoOn, 1);

  // -2 withdraws the signal: the picture is muted again and reason 1 is posted, but no second
  // acquired event follows.
  qe_process_acquiring_event(0, -2);
  EXPECT_EQ(last_words("streaming_agent_mute_video"), (std::vector<uint32_t>{0, 3, 1}));
  EXPECT_EQ(channel_agent_path_record(0)->videoOn, 0);
  const std::vector<Posted> lost = posted(TMW_EVENT_CHANNEL_NOT_ACQUIRED);
  ASSERT_FALSE(lost.empty());
  EXPECT_EQ(lost.back().words, (std::vector<int32_t>{0, 10, 1, 1}));
  EXPECT_EQ(posted(TMW_EVENT_CHANNEL_ACQUIRED).size(), 1u);
}

TEST_F(ChannelAgent, EachRowOfTheReasonTablePostsItsReason) {
  start();
  ASSERT_EQ(channel_agent_tune(0, 10, 1, 0, 0), 0);
  // With all seven known, a row's low bits alone decide the reason. K | 0x11 has the signal and
  // the rating but not condition 5, so the channel is locked: 4. K | 0x01 lacks condition 4 as
  // well, and the rating's 5 goes before the lock's 4.
  const uint32_t K = 0x7F0000;  // conditions 0 to 6 known
  struct Row {
    uint32_t word;
    int32_t reason;  // 0: nothing posted
  };
  // clang-format off
  const Row rows[] = {
      {K | 0x01, 5},                  // rating blocked comes first
      {K | 0x11, 4},                  // channel locked
      {K | 0x31, 2},                  // not acquired by the map
      {K | 0x73, 3},                  // no picture
      {K | 0x17B | 0x100, 0},         // plays
      {K | 0x7B, 3},                  // not examined yet
      {K | 0x3B, 8},                  // format not supported
      {0x000000, 0},                  // signal unknown
      {0x010001, 0},                  // map unknown
      {0x030003, 4},                  // picture unknown, channel locked
      {0x030023, 3},                  // picture unknown, unlocked
      {0x03000B | 0x80000, 0},        // picture there
      {0x030003 | 0x80000, 3},        // no picture
      {0x020001 | 0x10000, 2},        // map refused
      {0x410000, 8},                  // no signal, format unsupported
      {0x410040, 1},                  // no signal
      {0x010000, 1},                  // no signal
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.word);
    {
      std::lock_guard<std::mutex> g(g_posted_lock);
      // Cleared for each row, so p holds only what this row's word has caused.
      g_posted.clear();
    }
    // Writes the word directly and without a report; the report comes from the explicit call on
    // the next line.
    channel_agent_set_path_state(0, 3, r.word);
    channel_agent_report_acquisition(0);
    const std::vector<Posted> p = posted(TMW_EVENT_CHANNEL_NOT_ACQUIRED);
    if (r.reason == 0) {
      EXPECT_TRUE(p.empty());
    } else {
      ASSERT_EQ(p.size(), 1u);
      EXPECT_EQ(p[0].words.back(), r.reason);
    }
  }
}

TEST_F(ChannelAgent, AnAudioLedStreamIsHeard800msAfterItsMaskIsComplete) {
  start();
  ASSERT_EQ(channel_agent_tune(0, 10, 3, 0, 0), 0);
  // 0x37 is conditions 0, 1, 2, 4 and 5, each known and true. For a stream that answers as
  // audio-only just 128 is missing, so the next event completes the mask without any picture
  // condition.
  channel_agent_set_path_state(0, 3, 0x370037);
  steps::clear();
  steps::answer("streaming_agent_is_audio_only", 1);
  g_sleeps.clear();
  qe_process_acquiring_event(0, 128);
  EXPECT_EQ(g_sleeps, std::vector<uint32_t>{800000});
  EXPECT_EQ(recorded({"sleep", "streaming_agent_mute_audio"}),
            (std::vector<std::string>{"sleep", "streaming_agent_mute_audio"}));
  EXPECT_EQ(last_words("streaming_agent_mute_audio"), (std::vector<uint32_t>{0, 3, 0, 0}));
  EXPECT_EQ(channel_agent_path_record(0)->audioOn, 1);
  // Withdrawing a fact of the mask blanks picture and sound.
  qe_process_acquiring_event(0, -129);
  EXPECT_EQ(last_words("streaming_agent_mute_audio"), (std::vector<uint32_t>{0, 3, 0, 1}));
  EXPECT_EQ(channel_agent_path_record(0)->audioOn, 0);
}

TEST_F(ChannelAgent, VerdictsAndLocksBecomeConditionsFourAndFive) {
  start();
  // Lock mode off: a refusing verdict counts as allowed.
  EXPECT_EQ(channel_agent_rating(0, 0), 0);
  EXPECT_EQ(word() & 0x100010u, 0x100010u);
  int32_t blocked = -1;
  channel_agent_is_blocked(0, &blocked);
  EXPECT_EQ(blocked, 0);

  // Lock mode on: the same verdict blocks; a locked channel posts reason 4.
  for (int32_t path = 0; path < APP_PATHS; ++path) channel_agent_path_record(path)->lockEnabled = 1;
  EXPECT_EQ(channel_agent_rating(0, 0), 0);
  EXPECT_EQ(word() & 0x100010u, 0x100000u);
  channel_agent_is_blocked(0, &blocked);
  EXPECT_EQ(blocked, 1);
  EXPECT_EQ(channel_agent_set_channel_lock(0, 10, 2, 1), 0);
  EXPECT_EQ(channel_agent_tune(0, 10, 2, 0, 0), 0);
  // The tune starts the word afresh, so the rating's bit from before is gone and only condition 5
  // is known, with the value false.
  EXPECT_EQ(word(), 0x200000u) << "the tune found the channel locked";
  {
    std::lock_guard<std::mutex> g(g_posted_lock);
    g_posted.clear();
  }
  // Signal and map must both be known before the lock is given as the reason. With 1 and 2
  // reported the word is 0x230003, signal and map fine and condition 5 false, which yields reason
  // 4.
  qe_process_acquiring_event(0, 1);
  qe_process_acquiring_event(0, 2);
  const std::vector<Posted> p = posted(TMW_EVENT_CHANNEL_NOT_ACQUIRED);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.back().words, (std::vector<int32_t>{0, 10, 2, 4}));
  // Unlocking the channel shown frees condition 5 again.
  EXPECT_EQ(channel_agent_set_channel_lock(0, 10, 2, 0), 0);
  EXPECT_EQ(word() & 0x200020u, 0x200020u);
  EXPECT_EQ(last_words("streaming_agent_set_freeze"), std::vector<uint32_t>{0});
}

// ---- Channel information, lists and names ---------------------------------------------------------

TEST_F(ChannelAgent, InformationFollowsTheChannelsStatusWordAndTheCurrentChannel) {
  std::vector<Channel> channels = kMap;
  channels.push_back(kAnalog);
  store_map(channels);
  start();
  ASSERT_EQ(channel_agent_tune(0, 10, 2, 1, 0), 0);  // temporary
  ASSERT_TRUE(map_tuned(10, 2));
  TMW_CHANNEL_INFO info{};
  TMW_PHYSICAL_INFO phy{};
  phy.modulation = 99;
  // -2, -2 means the path's current channel, and a running temporary tune counts as that: 10-2 is
  // described although it was never stored.
  ASSERT_EQ(channel_agent_get_channel_info(0, -2, -2, &info, &phy), 0);
  EXPECT_EQ(info.major, 10);
  EXPECT_EQ(info.minor, 2) << "the temporary channel";
  EXPECT_STREQ(info.name, "KVYR-2");
  // 10-2 was stored as hidden and scrambled; the first shows as visible 0, the second as flag28
  // set.
  EXPECT_EQ(info.visible, 0u);
  EXPECT_EQ(info.flag28, 1u);
  EXPECT_EQ(phy.rfChannel, 2u);
  // The columns follow from the stored status bits. 10-3 carries the not-in-guide and
  // program-table-number bits, so it has 0 in both; service 4 of 10-4 has no type of its own and
  // becomes OTHER.
  struct Case {
    int32_t major, minor;
    uint32_t type, in_guide, own_number;
  };
  const Case cases[] = {
      {10, 1, TMW_CHANNEL_TYPE_DIGITAL_TV, 1, 1},
      {10, 3, TMW_CHANNEL_TYPE_DIGITAL_AUDIO, 0, 0},
      {10, 4, TMW_CHANNEL_TYPE_OTHER, 1, 1},
      {4, -2, TMW_CHANNEL_TYPE_ANALOG, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "-" << c.minor);
    ASSERT_EQ(channel_agent_get_channel_info(0, c.major, c.minor, &info, nullptr), 0);
    EXPECT_EQ(info.type, c.type);
    EXPECT_EQ(info.inGuide, c.in_guide);
    EXPECT_EQ(info.flag25, c.own_number);
    EXPECT_EQ(info.active, 1u);
  }
  // Collects the reports from here on, so the failed lookup of 11-1 is the one that gets counted.
  qetest::Reports reports;
  EXPECT_EQ(channel_agent_get_channel_info(0, 11, 1, &info, nullptr), 26);
  EXPECT_EQ(reports.count("CM_GetVirtualChannelInfo(CA_GET_TUNER_HANDLE, Channel, &favorite_mask, &data, &phyData)"),
            1u);
  uint32_t rf = 9;
  EXPECT_EQ(channel_agent_get_physical_channel(0, &rf), 0);
  EXPECT_EQ(rf, 2u);
}

TEST_F(ChannelAgent, FavouriteEditsRefuseBulkPairsButEmptyingAList) {
  std::vector<Channel> channels = kMap;
  channels.push_back(kAnalog);
  store_map(channels);
  start();
  ASSERT_EQ(channel_agent_add_to_list(0, 1, 10, 1), 0);
  ASSERT_EQ(channel_agent_add_to_list(0, 1, 10, 3), 0);
  struct Edit {
    bool add;
    int32_t major, minor;
    int32_t result;
  };
  // clang-format off
  const Edit refused[] = {{true, -1, -1, 2}, {true, 10, -1, 2}, {true, 10, -6, 2}, {true, 10, -7, 2},
                          {false, -1, 5, 2}, {false, 10, -6, 2}, {false, 10, -7, 2}, {false, 10, -1, 2}};
  // clang-format on
  for (const Edit& e : refused) {
    SCOPED_TRACE(testing::Message() << e.add << " " << e.major << "," << e.minor);
    EXPECT_EQ(e.add ? channel_agent_add_to_list(0, 1, e.major, e.minor)
                    : channel_agent_remove_from_list(0, 1, e.major, e.minor),
              e.result);
  }
  int32_t count = 0;
  EXPECT_EQ(channel_agent_get_list_count(0, 1, &count), 0);
  EXPECT_EQ(count, 2);
  // -1, -1 on removal is the one bulk pair that a favourite list accepts, and it empties the list.
  EXPECT_EQ(channel_agent_remove_from_list(0, 1, -1, -1), 0);
  EXPECT_EQ(channel_agent_get_list_count(0, 1, &count), 0);
  EXPECT_EQ(count, 0);
  // List 0 takes the bulk pairs: every digital channel leaves the channel list.
  EXPECT_EQ(channel_agent_remove_from_list(0, 0, -1, -7), 0);
  int32_t active = 1;
  EXPECT_EQ(channel_agent_get_channel_active(0, 0, 10, 1, &active), 0);
  EXPECT_EQ(active, 0);
  EXPECT_EQ(channel_agent_get_channel_active(0, 0, 4, -2, &active), 0);
  EXPECT_EQ(active, 1);
  // The active flag belongs to list 0, the channel list; asking with list 1 is refused with 2.
  EXPECT_EQ(channel_agent_get_channel_active(0, 1, 4, -2, &active), 2);
}

TEST_F(ChannelAgent, NamesAndTheMapsResultsReachTheApiAsItsCodes) {
  start();
  // 36 characters are one too many and are refused before the map is asked; 35, the longest length
  // accepted, leaves room for a terminator in 36 bytes.
  const std::string long_name(36, 'N');
  EXPECT_EQ(channel_agent_set_channel_name(0, 10, 1, long_name.c_str()), 2);
  char name[CM_NAME_BYTES] = {};
  ASSERT_EQ(CM_GetVirtualChannelNameData(channel_agent_tuner_handle(), 10, 1, name), 0);
  EXPECT_STREQ(name, "KVYR-1") << "the map was not asked";
  EXPECT_EQ(channel_agent_set_channel_name(0, 10, 1, std::string(35, 'N').c_str()), 0);
  int32_t flagged = 0;
  CM_IsVirtualChannelFlagged(channel_agent_tuner_handle(), 10, 1, &flagged);
  EXPECT_EQ(flagged, 1) << "named by the user";
  // A missing channel gives 8 for names, locks and lists, where a tune or an information request
  // gives 26.
  EXPECT_EQ(channel_agent_set_channel_name(0, 11, 1, "X"), 8);

  int32_t lock = 0;
  EXPECT_EQ(channel_agent_get_channel_lock(0, 11, 1, &lock), 8);
  EXPECT_EQ(channel_agent_add_to_list(0, 1, 11, 1), 8);
  {
    AceMutexGuard l(&map()->mutex);
    // Pretends that a scan is running. The instance's own mutex guards the thread state, not the
    // mutex of the map inside it. Edits then return 6, and the state is put back to idle below.
    map()->thread_state = CM_THREAD_FULL_SCAN;
  }
  EXPECT_EQ(channel_agent_add_to_list(0, 0, 10, 1), 6);
  EXPECT_EQ(channel_agent_set_channel_lock(0, 10, 1, 1), 6);
  {
    AceMutexGuard l(&map()->mutex);
    map()->thread_state = CM_THREAD_IDLE;
  }
}

TEST_F(ChannelAgent, ChannelCountsHandTheListOverOrFreeIt) {
  start();
  CmChannelKey* list = nullptr;
  int32_t count = -1;
  EXPECT_EQ(channel_agent_get_channel_count(0, 2, &list, &count), 0);
  EXPECT_EQ(count, 3) << "10-2 is hidden";
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0].minor, 1);
  // With a list pointer the caller takes over the allocated list and has to free it.
  VyrCore_MemFree(list);
  count = -1;
  // With no place to hand the list to, the call still returns 0 but leaves the count untouched,
  // which the preset -1 makes visible.
  EXPECT_EQ(channel_agent_get_channel_count(0, 2, nullptr, &count), 0);
  EXPECT_EQ(count, -1);
}

// ---- Scans and medium ---------------------------------------------------------------------------

// The map's thread has run the scan job it was given and is idle again.
bool scan_job_ran() {
  // The thread state is read under the instance's mutex, since the map's thread changes it while
  // this one polls.
  return qetest::eventually([] {
    CM_INSTANCE* inst = cm_instance(channel_agent_tuner_handle());
    AceMutexGuard lock(&inst->mutex);
    return inst->thread_state == CM_THREAD_IDLE;
  });
}

int32_t item_word(uint32_t item) {
  int32_t w = 0;
  nvs_agent_get_item(0, item, &w);
  return w;
}

// An engine event 13 or 15 as the scan posts it: one block, its entry
// pointer pointing behind the header.
template <size_t HeaderWords>
std::vector<int32_t> scan_payload(std::vector<int32_t> header, const std::vector<CmChannelKey>& entries) {
  // The given values fill the front and missing ones become 0. The last two header words are then
  // the entry count and the entry pointer, so a 9-value progress header ends with the count in
  // word 9 and the pointer in word 10.
  header.resize(HeaderWords);
  header[HeaderWords - 2] = static_cast<int32_t>(entries.size());
  for (const CmChannelKey& k : entries) {
    header.push_back(k.major);
    header.push_back(k.minor);
  }
  auto* words = header.data();
  // Taken after the entries have been appended, because growing the vector may move the block and
  // leave an earlier address stale.
  words[HeaderWords - 1] = entries.empty() ? 0 : static_cast<int32_t>(reinterpret_cast<uintptr_t>(words + HeaderWords));
  return header;
}

void post_progress(const std::vector<int32_t>& header, const std::vector<CmChannelKey>& entries) {
  std::vector<int32_t> p = scan_payload<11>(header, entries);
  // The pointer has to refer to this vector's own storage, which lives only until the function
  // returns. That is enough because the handler is called directly and runs before then.
  p[10] = entries.empty() ? 0 : static_cast<int32_t>(reinterpret_cast<uintptr_t>(p.data() + 11));
  channel_agent_event_handler(0, CM_EVENT_SCAN_PROGRESS, static_cast<uint32_t>(p.size() * 4), p.data());
}

void post_discovery(const std::vector<int32_t>& header, const std::vector<CmChannelKey>& entries) {
  std::vector<int32_t> p = scan_payload<9>(header, entries);
  p[8] = entries.empty() ? 0 : static_cast<int32_t>(reinterpret_cast<uintptr_t>(p.data() + 9));
  channel_agent_event_handler(0, CM_EVENT_DISCOVERY_DONE, static_cast<uint32_t>(p.size() * 4), p.data());
}

// A GUI scan record without its pointer word (word 8), entries after it.
std::vector<int32_t> record_of(const Posted& p) {
  std::vector<int32_t> w = p.words;
  EXPECT_GE(w.size(), 9u) << "36 + 8n bytes";
  // A record that is too short is returned as it is, so the reads of words 7 and 8 below cannot
  // run past the end.
  if (w.size() < 9) return w;
  EXPECT_EQ(w.size(), 9u + 2u * static_cast<uint32_t>(w[7]));
  EXPECT_EQ(w[8] == 0, w[7] == 0) << "the entry pointer is none exactly without entries";
  // The pointer differs from run to run and cannot be compared; without it the entries begin at
  // word 8 of the result.
  w.erase(w.begin() + 8);
  return w;
}

TEST_F(ChannelAgent, AMediumScanBlanksRecordsItsOperationAndReportsTheScanToTheGui) {
  start();
  // There are two media, 0 for antenna and 1 for cable; 2 is refused with 76 before anything is
  // changed.
  EXPECT_EQ(channel_agent_medium_scan(0, 2, 1, 1, 1), 76);
  ASSERT_EQ(channel_agent_medium_scan(0, 0, 1, 1, 1), 0);
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 1);
  EXPECT_EQ(item_word(51), 1) << "an antenna scan with option 1";
  EXPECT_EQ(current_item().major, -2);
  EXPECT_EQ(key_item(59).major, -2);
  EXPECT_EQ(steps::count("streaming_agent_stop"), 1u);
  // Returns 0 like the first request, but item 51 and the stopped streams show that nothing was
  // started again.
  EXPECT_EQ(channel_agent_medium_scan(0, 1, 1, 1, 1), 0);
  EXPECT_EQ(steps::count("streaming_agent_stop"), 1u) << "a scan runs: the second request does nothing";
  EXPECT_EQ(item_word(51), 1);

  // The map's thread scans channels 2 to 69 and finds nothing (no lock);
  // its end reaches the agent as the path's worker hands it on.
  ASSERT_TRUE(scan_job_ran());
  // Channels 2 to 69 inclusive are 68 channels, each needing its frequency set at least once.
  EXPECT_GE(steps::count("BCM_SetFrequency"), 68u);
  // Result 0, then 69, then the number of channels found. All three are kept in scanResult; the
  // GUI receives the result and the count.
  const CmScanDoneEvent end{0, 69, 0};
  channel_agent_event_handler(0, CM_EVENT_SCAN_DONE, sizeof end, &end);
  const std::vector<Posted> done = posted(TMW_EVENT_CHANNEL_SCAN_COMPLETED);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].words, (std::vector<int32_t>{0, 0}));
  EXPECT_EQ(item_word(51), 0);
  EXPECT_EQ(instance().scanResult[1], 69);
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 0) << "the cleared antenna half holds no channel";
  EXPECT_GE(steps::count("CM_RestartEx"), 1u);
}

TEST_F(ChannelAgent, ProgressRecordsCarryTheGuisCodesThePercentAndTheEntries) {
  start();
  struct Case {
    int32_t modulation, plan_code;
    int32_t gui_modulation, gui_plan;
  };
  const Case cases[] = {{1, 1, 1, 1}, {2, 3, 3, 2}, {3, 4, 4, 3}, {4, 5, 2, 4}, {7, 0, 5, 0}, {9, 2, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modulation);
    // The percentage is the first value out of the second: 17 of 68 gives 25. The map's modulation
    // and plan codes are translated, so modulation 4 with plan 5 reaches the GUI as 2 and 4, while
    // codes without a counterpart become 0.
    post_progress({17, 68, 4, 2, 77, c.modulation, c.plan_code, 57000, 57250}, {{10, 1}, {10, 2}, {10, 3}, {10, 4}});
    EXPECT_EQ(
        record_of(posted(TMW_EVENT_CHANNEL_SCAN_PROGRESS).back()),
        (std::vector<int32_t>{2, 77, 25, c.gui_modulation, c.gui_plan, 57000, 57250, 4, 10, 1, 10, 2, 10, 3, 10, 4}));
  }
  // A pass that does not run has nothing to probe: 0 per cent.
  post_progress({0, 0, 0, 0, 0, 0, 0, 0, 0}, {});
  EXPECT_EQ(record_of(posted(TMW_EVENT_CHANNEL_SCAN_PROGRESS).back()), (std::vector<int32_t>(8, 0)));
  // The RF-band scans' event set; and with a CableCARD in, no progress.
  instance().scanEventSet = 1;
  post_progress({1, 2, 0, 2, 0, 0, 0, 0, 0}, {});
  ASSERT_EQ(posted(TMW_EVENT_FULL_CHANNEL_SCAN_PROGRESS).size(), 1u);
  // Word 2 is the percentage: 1 of 2 is 50.
  EXPECT_EQ(record_of(posted(TMW_EVENT_FULL_CHANNEL_SCAN_PROGRESS)[0])[2], 50);
  set_item(21, 1);
  post_progress({1, 2, 0, 2, 0, 0, 0, 0, 0}, {});
  EXPECT_EQ(posted(TMW_EVENT_FULL_CHANNEL_SCAN_PROGRESS).size(), 1u);
}

TEST_F(ChannelAgent, TheScanEndIsReportedByItsEventSetUnlessACableCardIsIn) {
  struct Case {
    int32_t event_set, result, card;
    uint32_t gui_event;  // 0: none
    std::vector<int32_t> payload;
  };
  const Case cases[] = {
      {0, 0, 0, TMW_EVENT_CHANNEL_SCAN_COMPLETED, {0, 4}},
      {0, 1, 0, TMW_EVENT_CHANNEL_SCAN_ABORTED, {0, 4}},
      {1, 0, 0, TMW_EVENT_FULL_CHANNEL_SCAN_COMPLETED, {}},
      {1, 1, 0, TMW_EVENT_FULL_CHANNEL_SCAN_ABORTED, {}},
      {0, 0, 1, 0, {}},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gui_event);
    {
      std::lock_guard<std::mutex> g(g_posted_lock);
      g_posted.clear();
    }
    // The previous row's event changed the card flag's surroundings, the pending item and the path
    // state, so each row sets all of them again before it sends its own end.
    set_item(21, c.card);
    set_item(51, 1);
    channel_agent_set_path_state(0, 1, 0);
    instance().scanEventSet = c.event_set;
    const CmScanDoneEvent e{c.result, 69, 4};
    channel_agent_event_handler(0, CM_EVENT_SCAN_DONE, sizeof e, &e);
    EXPECT_EQ(instance().scanResult[0], c.result);
    EXPECT_EQ(instance().scanResult[2], 4);
    EXPECT_EQ(item_word(51), 0);
    EXPECT_EQ(channel_agent_get_scan_status(nullptr), 3) << "the map holds 10-1";
    EXPECT_EQ(current_item().major, -2) << "the GUI chooses the channel to tune";
    if (c.gui_event) {
      const std::vector<Posted> p = posted(c.gui_event);
      ASSERT_EQ(p.size(), 1u);
      EXPECT_EQ(p[0].words, c.payload);
    } else {
      EXPECT_TRUE(posted(TMW_EVENT_CHANNEL_SCAN_COMPLETED).empty());
    }
  }
}

TEST_F(ChannelAgent, ADiscoveryReportsItsChannelsAndTunesTheFirstOrTheCurrentChannel) {
  start();
  set_item(21, 1);  // a CableCARD is in: the discovery events still reach the GUI
  std::vector<CmChannelKey> current(15, CmChannelKey{-2, -2});
  channel_agent_set_path_state(0, 2, 0);
  // Result 0, channel 2 and modulation code 4, which the GUI sees as 2. The percentage is 100, as
  // a discovery is reported once, at its end. The first entry, 10-1, is the channel tuned
  // afterwards.
  post_discovery({0, 2, 70, 4, 1, 57000, 57000}, {{10, 1}, {10, 4}});
  const std::vector<Posted> done = posted(TMW_EVENT_CHANNEL_DISCOVERY_COMPLETED);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(record_of(done[0]), (std::vector<int32_t>{2, 70, 100, 2, 1, 57000, 57000, 2, 10, 1, 10, 4}));
  EXPECT_TRUE(map_tuned(10, 1));

  // Nothing found: the current channel again.
  current[0] = {10, 4};
  nvs_agent_set_item(0, 58, current.data());
  post_discovery({0, 3, 0, 0, 0, 0, 0}, {});
  ASSERT_EQ(posted(TMW_EVENT_CHANNEL_DISCOVERY_COMPLETED).size(), 2u);
  EXPECT_EQ(posted(TMW_EVENT_CHANNEL_DISCOVERY_COMPLETED)[1].words.size(), 9u) << "36 bytes";
  EXPECT_EQ(last_words("BCM_NotifyChannelStatus"), (std::vector<uint32_t>{3, 10, 4})) << "the current channel";
  // A first word of 1 is an aborted discovery. scanEventSet then selects the GUI event: set 0 uses
  // the discovery events, set 1 the single-channel scan events.
  post_discovery({1, 3, 0, 0, 0, 0, 0}, {});
  EXPECT_EQ(posted(TMW_EVENT_CHANNEL_DISCOVERY_ABORTED).size(), 1u);
  instance().scanEventSet = 1;
  post_discovery({1, 3, 0, 0, 0, 0, 0}, {});
  EXPECT_EQ(posted(TMW_EVENT_SINGLE_CHANNEL_SCAN_ABORTED).size(), 1u);
}

TEST_F(ChannelAgent, AnAutoDetectRequestEndsInItsFailureWithThePathIdle) {
  start();
  ASSERT_EQ(channel_agent_autodetect_scan(0), 0);
  EXPECT_EQ(item_word(51), 5);
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 1);
  // Waits for the map's thread to be idle before the failure is handed in, so the agent and the
  // thread are not working on the request at the same time.
  ASSERT_TRUE(scan_job_ran());
  channel_agent_event_handler(0, CM_EVENT_AUTODETECT_FAILED, 0, nullptr);
  const std::vector<Posted> failed = posted(TMW_EVENT_FULL_CHANNEL_SCAN_FAILED);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_EQ(failed[0].words, std::vector<int32_t>{1});
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 0);
  // The map's thread is free for the next request.
  ASSERT_EQ(channel_agent_tune(0, 10, 1, 0, 1), 0);
  EXPECT_TRUE(map_tuned(10, 1));
}

TEST_F(ChannelAgent, ASingleChannelScanStopsCaptionsAndAFailedStartLeavesThePathTuning) {
  start();
  ASSERT_EQ(channel_agent_scan_single_channel(0, 2, 2), 0);
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 2);
  EXPECT_EQ(last_words("cc_agent_set_render_state"), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(steps::count("cc_agent_stop"), 1u);
  EXPECT_EQ(instance().scanEventSet, 0);
  ASSERT_TRUE(scan_job_ran());
  // 9 is no valid scan type. The map's own error comes back unchanged, and the path returns to
  // state 3 instead of staying in the scan state.
  EXPECT_EQ(channel_agent_scan_single_channel(0, 2, 9), CM_ERROR_BAD_SCAN_TYPE);
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 3);
  EXPECT_EQ(channel_agent_scan_abort(0), 0) << "no scan runs: nothing to abort";
}

TEST_F(ChannelAgent, PreparingAScanLoadsTheMapAndTakesItsFirstChannels) {
  start();
  ASSERT_EQ(channel_agent_prepare_scan(CmLoadDescriptor{0, 0, 0}, 2), 0) << "file 0 means the set's own map";
  uint32_t type = 0;
  ASSERT_EQ(channel_agent_get_scan_type(&type), 0);
  EXPECT_EQ(type, 2u);
  EXPECT_EQ(current_item().major, 10);
  EXPECT_EQ(current_item().minor, 1);
  EXPECT_EQ(instance().lastChannel.minor, 1);
  EXPECT_EQ(key_item(59).major, -2);
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 3);
  // The word is process-wide and is written back through the returned reference, so the scan type
  // of 2 does not reach the next test.
  channel_agent_scan_type_word() = 0;
}

TEST_F(ChannelAgent, TheMediumSwitchesAndTheMapClears) {
  start();
  uint32_t medium = 9;
  EXPECT_EQ(channel_agent_get_medium(0, nullptr), 2);
  ASSERT_EQ(channel_agent_get_medium(0, &medium), 0);
  EXPECT_EQ(medium, 0u);
  EXPECT_EQ(channel_agent_change_medium(2), 14);
  ASSERT_EQ(channel_agent_change_medium(1), 0);
  ASSERT_EQ(channel_agent_get_medium(0, &medium), 0);
  EXPECT_EQ(medium, 1u);
  EXPECT_EQ(instance().cable, 1);
  // Antenna and cable each keep their own half of the map. The stored channels are all in the
  // antenna half, so switching to cable gives status 0 and switching back brings 3 again.
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 0) << "the cable half has no current channel";
  ASSERT_EQ(channel_agent_change_medium(0), 0);
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 3) << "10-1 is the antenna half's channel";

  // The error is the walk's normal end: it goes on until no further channel is found.
  EXPECT_EQ(channel_agent_walk_channels(0), CM_ERROR_NO_CHANNEL) << "the walk ends past the last channel";
  // Clearing empties the channel list and also drops the current and last channels, which would
  // otherwise name channels that are no longer in the map.
  ASSERT_EQ(channel_agent_map_clear(), 0);
  int32_t count = -1;
  CM_GetFavoriteListCount(channel_agent_tuner_handle(), 0, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(channel_agent_get_scan_status(nullptr), 0);
  EXPECT_EQ(current_item().major, -2);
  EXPECT_EQ(instance().lastChannel.major, -2);
}

}  // namespace
