// The PSIP agent on a host machine (manual clock): its instances and the
// paths they serve, engine events 41, 43, 46 and 47, the current event, and
// the cable emergency alerts with the alert thread: exception lists,
// repeats, termination, forced tunes to the details channel and back, the
// ticker, a lifted channel lock, a failed forced tune, and an alert without
// time remaining that ends at its duration.
#include "tvapp/TMW/QE/agents/agent_psip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/board/board_clock.h"
#include "platform/clock/clock.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/si_table_state.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/graphics/pmcm.h"
#include "tvapp/TMW/QE/testing/engine_agents_testing.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/fw/hwl_context.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using engine_agents_testing::calls;
using engine_agents_testing::posted_values;
using engine_agents_testing::Words;
using qetest::eventually;

// The manual clock counts nanoseconds: pc::advance(30 * kSecond) moves it by 30,000,000,000 and so
// brings an alert with 30 seconds remaining to its end.
constexpr uint64_t kSecond = 1000000000;

// One machine, on the manual clock, for the whole binary.
class MachineEnvironment : public ostest::MachineEnvironment {
 protected:
  void start() override {
    // The chip library's time base (the signal monitors' clock) needs the
    // chip's registers mapped.
    ASSERT_EQ(Hwl_Open(0, &context_), 0);
    tmw_api_mutex();
  }
  void stop() override {
    if (context_) HwlClose(context_);
  }

 private:
  HwlProcessContext* context_ = nullptr;
};
::testing::Environment* const g_machine = ::testing::AddGlobalTestEnvironment(new MachineEnvironment);

// A multiple-string text of one English string and one 8-bit segment.
struct Text {
  // The structs are chained by plain pointers, mss to string to segment to bytes, all inside this
  // object. An empty text keeps the string in place but gives mss a string count of 0, so a reader
  // finds no text at all.
  explicit Text(const std::string& s) : bytes(s) {
    segment = {
        ACE_MSS_MODE_8BIT, {}, static_cast<uint32_t>(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data())};
    string = {{'e', 'n', 'g', 0}, 1, &segment};
    mss = {0, bytes.empty() ? 0u : 1u, &string};
  }
  // A copy would still point into the object it was made from, so copying is ruled out; Alert
  // holds two of these and cannot be copied either.
  Text(const Text&) = delete;
  std::string bytes;
  ACE_MSS_SEGMENT segment{};
  ACE_MSS_STRING string{};
  ACE_MSS mss{};
};

// A cable emergency alert as the table handler announces it.
struct Alert {
  // The record only borrows: its code, texts and exception list point into the members here, so
  // the Alert must outlive the call it is delivered with. The count is taken from the member,
  // since excepted is empty after the move, and it has to fit 8 bits.
  Alert(uint16_t id, const char* code, uint8_t priority, uint16_t remaining, int32_t major, int32_t minor,
        const std::string& text, std::vector<SiAlertException> excepted = {}, uint16_t duration = 1800)
      : event_code(code), alert_text(text), nature(""), exceptions(std::move(excepted)) {
    record.event_id = id;
    record.originator = originator;
    record.event_code = event_code.data();
    record.nature_of_activation = &nature.mss;
    record.time_remaining = remaining;
    record.duration = duration;
    record.priority = priority;
    record.alert_text = &alert_text.mss;
    record.details_major = major;
    record.details_minor = minor;
    record.exception_count = static_cast<uint8_t>(exceptions.size());
    record.exceptions = exceptions.data();
  }
  char originator[4] = "WXR";
  std::string event_code;
  Text alert_text;
  Text nature;
  std::vector<SiAlertException> exceptions;
  SiAlertRecord record{};
};

class PsipAgent : public ::testing::Test {
 protected:
  // Scripted answers are cleared first, then those the agent asks for at its start are set before
  // psip_agent_init. The agent then gets its path and leaves standby, so each test begins with
  // path 0 on the tuner, handle 0x0008, channel 10-1 shown and the details channel in the map.
  void SetUp() override {
    steps::clear();
    apitest::reset_settings();
    qetest::standard_board();
    const uint32_t handle = 0x0008;
    steps::output("PSIP_Initialize", 0, &handle, sizeof handle);
    steps::answer("source_agent_get_current_source_type", 1);  // path 0 (and 1) show the tuner
    ASSERT_EQ(psip_agent_init(0x000E), 0);
    ASSERT_EQ(psip_agent_set_input_path(qetest::tuner_path_source(0)), 0);
    ASSERT_EQ(psip_agent_standby(0), 0);
    current(10, 1);
    in_map(1);
  }
  void TearDown() override { engine_agents_testing::end_psip_agent(); }
  // The number given to steps::output is the zero-based position of the output argument: in
  // channel_agent_get_current_channel(path, &channel) the key is argument 1.
  static void current(int32_t major, int32_t minor) {
    const CmChannelKey key{major, minor};
    steps::output("channel_agent_get_current_channel", 1, &key, sizeof key);
  }
  static void in_map(int32_t member) { steps::output("channel_agent_get_favorite_mask", 4, &member, sizeof member); }
  static void locked(int32_t lock) { steps::output("channel_agent_get_channel_lock", 3, &lock, sizeof lock); }
  // The alert handler as the path's worker runs it: under the API mutex.
  static void deliver(const Alert& a) {
    AceMutexGuard lock(tmw_api_mutex());
    psip_agent_event_handler(0, PSIP_EVENT_ALERT, sizeof a.record, &a.record);
  }
  // The alert thread waits out its time on the manual clock.
  static bool thread_waiting() { return engine_agents_testing::event_sleepers() == 1; }
  // Both states have to be zero. Tests poll this before they compare the calls that the alert
  // thread makes while it winds an alert up.
  static bool ended() { return psip_agent_alert_active(0) == 0 && psip_agent_HostAlertRunning(0) == 0; }
  static Words scrolls() {
    Words modes;
    for (const Words& w : calls("pmcm_agent_scroll_text")) modes.push_back(w[1]);
    return modes;
  }
};

TEST_F(PsipAgent, InstancesAndHandlesFollowThePathsThatShowTheTuner) {
  EXPECT_EQ(calls("PSIP_Initialize").size(), 1u) << "one PSIP instance for the one tuner";
  EXPECT_EQ(calls("PSIP_Configure").size(), 1u);
  EXPECT_EQ(psip_agent_get_handle(0), 0x0008u);
  EXPECT_EQ(psip_agent_get_handle(1), 0u) << "path 1 has no instance yet";
  EXPECT_EQ(psip_agent_get_handle(2), 0x0008u);
  EXPECT_EQ(psip_agent_get_handle(3), 0u);
  // The last argument names the module for which the row is wanted: the same handle gives row 2
  // for 13 and row 0 for 14, and psip_agent_get_handle answers 0x0008 for both rows. The row
  // starts at -1 so that an unwritten result would show.
  int32_t row = -1;
  EXPECT_EQ(psip_agent_handle_to_path(0x0008, &row, 13), 0);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(psip_agent_handle_to_path(0x0008, &row, 14), 0);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(psip_agent_handle_to_path(0x0108, &row, 14), 4);
  // The instance moves with the swap, so path 1 now answers the handle and path 0 has none. The
  // second swap undoes this before TearDown.
  psip_agent_swap_paths();
  EXPECT_EQ(psip_agent_get_handle(0), 0u);
  EXPECT_EQ(psip_agent_get_handle(1), 0x0008u);
  psip_agent_swap_paths();
}

TEST_F(PsipAgent, ProgramPidsOfTheCurrentTuneReachTheStreamingAgent) {
  SiProgramRecord pids{};
  pids.transaction_id = 0x01000007;
  pids.video_pid = 0x31;
  // The record's transaction id has to match this answer: 0x01000007 does and is passed on, while
  // 0x01000006 is dropped, so pids of a tune already left do not reach the streaming agent.
  steps::answer("qe_get_current_transaction_id", 0x01000007);
  psip_agent_event_handler(0, PSIP_EVENT_PIDS, sizeof pids, &pids);
  EXPECT_EQ(calls("streaming_agent_pids").size(), 1u);
  EXPECT_EQ(calls("qe_process_acquiring_event"), (std::vector<Words>{{0, 4}}));
  pids.transaction_id = 0x01000006;  // an earlier tune's
  psip_agent_event_handler(0, PSIP_EVENT_PIDS, sizeof pids, &pids);
  EXPECT_EQ(calls("streaming_agent_pids").size(), 1u);
}

TEST_F(PsipAgent, TheBroadcastTimeIsKeptAndSetAsTheSystemTime) {
  const TMW_SYSTEM_TIME stt{1236854919, 18, 0, 0, 0, {}};
  psip_agent_event_handler(0, PSIP_EVENT_TIME, sizeof stt, &stt);
  // Seconds and offset travel separately: the system time is set with 1236854919 and 18, not with
  // the difference 1236854901.
  EXPECT_EQ(calls("tmw_set_system_time"), (std::vector<Words>{{1236854919, 18}}));
  TMW_SYSTEM_TIME kept{};
  EXPECT_EQ(psip_agent_get_system_time(0, &kept), 0);
  EXPECT_EQ(kept.gpsSeconds, 1236854919u);
  EXPECT_EQ(kept.gpsUtcOffset, 18u);
}

TEST_F(PsipAgent, CaptionServicesOfTheCurrentTuneAreKept) {
  SiCaptionRecord record{};
  record.transaction = 5;
  record.count = 2;
  std::memcpy(record.entries[1].language, "spa", 4);
  steps::answer("qe_get_current_transaction_id", 5);
  psip_agent_event_handler(0, PSIP_EVENT_CC_SERVICES, sizeof record, &record);
  std::vector<uint8_t> table(PSIP_CC_SERVICE_BYTES * PSIP_CC_SERVICES);
  uint32_t count = 0;
  EXPECT_EQ(psip_agent_get_cc_services(0, table.data(), &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(reinterpret_cast<const char*>(&table[PSIP_CC_SERVICE_BYTES]), "spa");
  record.transaction = 4;
  record.count = 7;
  psip_agent_event_handler(0, PSIP_EVENT_CC_SERVICES, sizeof record, &record);
  EXPECT_EQ(psip_agent_get_cc_services(0, nullptr, &count), 0);
  EXPECT_EQ(count, 2u) << "a stale record changes nothing";
}

// A record's count is held to the table's 32 services, and to the entries its length carries.
TEST_F(PsipAgent, CaptionServicesAreHeldToTheTableAndToTheRecordsLength) {
  constexpr uint32_t kHeader = sizeof(SiCaptionRecord) - sizeof(SiCaptionRecord::entries);
  static_assert(sizeof(SiCaptionService) == PSIP_CC_SERVICE_BYTES);
  steps::answer("qe_get_current_transaction_id", 5);
  // The kept number is the smallest of count, 32 and the whole entries that fit the length. With
  // count 3 and one byte less than three entries, only two are whole, so 2 are kept; with count 40
  // and room for 40, the table's 32 decides.
  const struct {
    uint32_t count;
    uint32_t length;
    uint32_t kept;
  } kCases[] = {
      {31, sizeof(SiCaptionRecord), 31},
      {32, sizeof(SiCaptionRecord), 32},
      {33, sizeof(SiCaptionRecord), 32},
      {0xFFFFFFFF, sizeof(SiCaptionRecord), 32},
      {40, sizeof(SiCaptionRecord) + 8 * PSIP_CC_SERVICE_BYTES, 32},
      {3, kHeader + 2 * PSIP_CC_SERVICE_BYTES, 2},
      {3, kHeader + 3 * PSIP_CC_SERVICE_BYTES - 1, 2},
      {3, kHeader, 0},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << "count " << k.count << ", " << k.length << " bytes");
    // The record at the end of a block of its length, so that a read past the length is caught.
    std::vector<uint8_t> block(k.length);
    SiCaptionRecord record{};
    record.transaction = 5;
    record.count = k.count;
    // Numbering from 1 makes the last kept entry's number equal the count, which the end of the
    // loop checks.
    for (uint32_t i = 0; i < SI_MAX_CAPTION_SERVICES; ++i)
      record.entries[i].service_number = static_cast<uint8_t>(i + 1);
    std::memcpy(block.data(), &record, std::min<size_t>(k.length, sizeof record));
    psip_agent_event_handler(0, PSIP_EVENT_CC_SERVICES, k.length, block.data());
    std::vector<uint8_t> table(PSIP_CC_SERVICE_BYTES * PSIP_CC_SERVICES);
    uint32_t count = 99;
    ASSERT_EQ(psip_agent_get_cc_services(0, table.data(), &count), 0);
    EXPECT_EQ(count, k.kept);
    // With no entries there is no last one, and a count above the table would index past its end.
    if (count > 0 && count <= PSIP_CC_SERVICES) {
      SiCaptionService last{};
      std::memcpy(&last, &table[(count - 1) * PSIP_CC_SERVICE_BYTES], sizeof last);
      EXPECT_EQ(last.service_number, count) << "the entries in their order";
    }
  }
}

TEST_F(PsipAgent, SwitchingTablesInStandbyOnlyMarksARescanThatRunsOnWakeUp) {
  ASSERT_EQ(psip_agent_standby(1), 0);
  const uint32_t in_band[2] = {0, 0};
  psip_agent_event_handler(0, PSIP_EVENT_SWITCH, sizeof in_band, in_band);
  EXPECT_EQ(calls("channel_agent_map_clear").size(), 0u);
  EXPECT_EQ(calls("channel_agent_rfband_scan").size(), 0u);
  // The band must be scripted before the wake-up, because psip_agent_standby(0) itself leads to
  // the scan: path 0, band 2.
  const uint32_t band = 2;
  steps::output("channel_agent_get_rf_band", 1, &band, sizeof band);
  ASSERT_EQ(psip_agent_standby(0), 0);
  EXPECT_EQ(calls("channel_agent_rfband_scan"), (std::vector<Words>{{0, 2}}));
  int32_t flag = 1;
  EXPECT_EQ(psip_agent_take_rescan_flag(&flag), 0);
  EXPECT_EQ(flag, 0) << "the rescan ran";
}

TEST_F(PsipAgent, OutOfBandTablesWithFlagZeroTuneTheFirstChannelNotTheShownOne) {
  const uint32_t out_of_band[2] = {0, 1};
  psip_agent_event_handler(0, PSIP_EVENT_SWITCH, sizeof out_of_band, out_of_band);
  // 0xFFFFFFFF is -1 as an unsigned word, given for both major and minor; channel 10-1, which
  // SetUp makes current, must not turn up here.
  EXPECT_EQ(calls("channel_agent_tune"), (std::vector<Words>{{0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0}}));
}

TEST_F(PsipAgent, TheCurrentEventBecomesTheApiRecord) {
  const Text title("News");
  // The event and its rating share one allocation, with ratings pointing just past the struct, and
  // the test does not free it. The title stays outside, in the local Text.
  auto* e = static_cast<SiCurrentEvent*>(VyrCore_MemAlloc(sizeof(SiCurrentEvent) + sizeof(SiRating)));
  std::memset(e, 0, sizeof *e);
  e->start_time = 1236854919;
  e->duration = 1800;
  e->captions_present = 1;
  e->rating_count = 1;
  e->ratings = reinterpret_cast<SiRating*>(e + 1);
  e->ratings[0] = {1, 0, 4};  // region 1, dimension 0, level 4
  e->title = const_cast<ACE_MSS*>(&title.mss);
  steps::output("PSIP_GetCurrentEventInformation", 1, &e, sizeof e);
  TMW_EVENT_INFO* info = nullptr;
  ASSERT_EQ(psip_agent_get_event_info(0, &info), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Duration, 1800u);
  EXPECT_STREQ(info->Title, "News");
  // The length counts the terminator: four letters and one.
  EXPECT_EQ(info->TitleLength, 5);
  EXPECT_EQ(info->Description, nullptr);
  EXPECT_EQ(info->Rating1, 0x40000000u) << "level 4 in nibble 7";
  EXPECT_EQ(info->HasCaptions, 1u);
  VyrCore_MemFree(info->Title);
  VyrCore_MemFree(info);
}

// ---- Emergency alerts ------------------------------------------------------------------------

TEST_F(PsipAgent, AnAlertOnAnExceptionListedChannelShowsNothing) {
  // Priority 12 with a mapped details channel would force a tune, but the list names 10-1, the
  // current channel, and that check wins: nothing is posted and the alert is not even counted.
  const Alert a(1, "TOR", 12, 30, 10, 2, "Take shelter", {{10, 1}});
  deliver(a);
  EXPECT_TRUE(posted_values(TMW_EVENT_EMERGENCY_ALERT).empty());
  EXPECT_EQ(psip_agent_alert_active(0), 0);
  EXPECT_EQ(psip_agent_HostAlertCount(0), 0u);
}

TEST_F(PsipAgent, PriorityElevenOnlyScrollsItsText) {
  const Alert a(2, "TOR", 11, 30, 10, 2, "Take shelter");
  deliver(a);
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1}));
  EXPECT_EQ(scrolls(), (Words{PMCM_SCROLL}));
  EXPECT_EQ(engine_agents_testing::scroll_text(), "Take shelter");
  EXPECT_TRUE(calls("channel_agent_tune").empty());
  EXPECT_EQ(psip_agent_alert_active(0), 1);
  // The clock may move only when the thread is already asleep. If it moved earlier, the thread
  // could reckon its 30 seconds from the later time, and the test would wait for an end that never
  // comes.
  ASSERT_TRUE(eventually(thread_waiting));
  pc::advance(30 * kSecond);
  ASSERT_TRUE(eventually(ended));
  EXPECT_EQ(scrolls(), (Words{PMCM_SCROLL, PMCM_SCROLL_FINISH}));
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1, 0}));
  EXPECT_TRUE(calls("channel_agent_tune_previous").empty());
}

TEST_F(PsipAgent, PriorityTwelveTunesTheDetailsChannelAndBackAfterItsTime) {
  const Alert a(3, "TOR", 12, 30, 10, 2, "Take shelter");
  deliver(a);
  EXPECT_EQ(calls("channel_agent_tune"), (std::vector<Words>{{0, 10, 2, 1, 0}})) << "a temporary tune";
  ASSERT_TRUE(eventually(thread_waiting));
  // Stopping one second short and then adding it pins the end to 30 seconds, neither before nor
  // after.
  pc::advance(29 * kSecond);
  EXPECT_EQ(psip_agent_alert_active(0), 1);
  pc::advance(1 * kSecond);
  ASSERT_TRUE(eventually(ended));
  EXPECT_EQ(calls("channel_agent_tune_previous"), (std::vector<Words>{{0, 1}}));
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1, 0}));
}

TEST_F(PsipAgent, ARepeatedEventIdExtendsTheTicker) {
  const Alert a(4, "TOR", 11, 30, 0, 0, "Take shelter");
  deliver(a);
  ASSERT_TRUE(eventually(thread_waiting));
  pc::advance(20 * kSecond);
  // The old wait also satisfies thread_waiting, so the wait count tells when the thread has taken
  // up the new time. The end moves from 30 to 20 + 30 = 50 seconds: still active at 40, over at
  // 50.
  const uint32_t waits = psip_agent_HostAlertWaits(0);
  deliver(a);  // the same alert again: 30 seconds from now
  EXPECT_EQ(psip_agent_HostAlertCount(0), 1u) << "not counted as a new alert";
  ASSERT_TRUE(eventually([&] { return psip_agent_HostAlertWaits(0) == waits + 1 && thread_waiting(); }));
  pc::advance(20 * kSecond);  // 40 s after the start
  EXPECT_EQ(psip_agent_alert_active(0), 1);
  EXPECT_EQ(scrolls(), (Words{PMCM_SCROLL}));
  pc::advance(10 * kSecond);
  ASSERT_TRUE(eventually(ended));
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1, 0}));
}

TEST_F(PsipAgent, ATerminationStopsTheRunningAlertAndStartsNone) {
  const Alert a(5, "TOR", 12, 60, 10, 2, "Take shelter");
  deliver(a);
  ASSERT_TRUE(eventually(thread_waiting));
  // The code EAT makes this a termination; it has a new id, no text and no channel, and still
  // raises the alert count to 2.
  const Alert end(6, "EAT", 12, 0, 0, 0, "");
  deliver(end);
  // No polling here: the alert is already stopped when the handler returns.
  EXPECT_TRUE(ended());
  // A terminated ticker gets PMCM_SCROLL_STOP, where one that runs out its time gets
  // PMCM_SCROLL_FINISH.
  EXPECT_EQ(scrolls(), (Words{PMCM_SCROLL, PMCM_SCROLL_STOP}));
  EXPECT_EQ(calls("channel_agent_tune_previous"), (std::vector<Words>{{0, 1}})) << "back from the details channel";
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1, 0}));
  EXPECT_EQ(psip_agent_HostAlertCount(0), 2u);
}

TEST_F(PsipAgent, ALockedChannelIsUnlockedForTheAlertAndLockedAgain) {
  locked(1);
  const Alert a(7, "TOR", 11, 10, 0, 0, "Take shelter");
  deliver(a);
  // The second word is the lock to acquire with: 0 lifts it as the alert starts, and a 1 follows
  // when it ends.
  EXPECT_EQ(calls("channel_agent_reacquire"), (std::vector<Words>{{0, 0}}));
  ASSERT_TRUE(eventually(thread_waiting));
  pc::advance(10 * kSecond);
  ASSERT_TRUE(eventually(ended));
  EXPECT_EQ(calls("channel_agent_reacquire"), (std::vector<Words>{{0, 0}, {0, 1}}));
}

TEST_F(PsipAgent, AFailedForcedTuneLeavesNoRunningAlert) {
  qetest::Reports reports;
  steps::answer_once("channel_agent_tune", 26);
  const Alert a(8, "TOR", 12, 30, 10, 2, "Take shelter");
  deliver(a);
  ASSERT_TRUE(eventually(ended));
  EXPECT_EQ(
      reports.count("channel_agent_tune( path, p_module[ path ].eas.emergency_alert.detailsChannel, TRUE, FALSE )"),
      1u);
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1})) << "no 0 after a failed start";
  {
    // Like the handler, the stop is called with the API mutex held. With no alert running it must
    // not wait for the thread's end.
    AceMutexGuard lock(tmw_api_mutex());
    EXPECT_EQ(psip_agent_stop(0, 0), 0) << "returns at once";
  }
  const Alert next(9, "TOR", 11, 5, 0, 0, "Stay inside");
  deliver(next);
  EXPECT_EQ(psip_agent_alert_active(0), 1) << "the next alert starts normally";
  EXPECT_EQ(engine_agents_testing::scroll_text(), "Stay inside");
}

TEST_F(PsipAgent, AnAlertWithoutTimeRemainingEndsAtItsDurationAndRelocks) {
  locked(1);
  const Alert a(10, "TOR", 3, 0, 0, 0, "Flood watch", {}, 120);
  deliver(a);
  ASSERT_TRUE(eventually(thread_waiting));
  pc::advance(119 * kSecond);
  EXPECT_EQ(psip_agent_alert_active(0), 1);
  pc::advance(1 * kSecond);
  ASSERT_TRUE(eventually(ended));
  EXPECT_EQ(calls("channel_agent_reacquire"), (std::vector<Words>{{0, 0}, {0, 1}}));
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1, 0}));
}

TEST_F(PsipAgent, AnAlertWithoutTextThatIsNotForcedPostsOneAndZeroAtOnce) {
  in_map(0);  // the details channel is not in the map
  // Priority 12 would force a tune only to a mapped channel, and the empty text leaves nothing to
  // scroll. With neither to do, the alert ends without the clock being moved.
  const Alert a(11, "TOR", 12, 30, 10, 9, "");
  deliver(a);
  ASSERT_TRUE(eventually(ended));
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1, 0}));
  EXPECT_TRUE(calls("channel_agent_tune").empty());
}

}  // namespace
