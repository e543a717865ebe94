// The programme guide from the broadcast to the application: the test
// file tuned as 10-1 through the channel map and the PSIP service, with
// EIT-0..3, ETT-0..3 and the channel ETT built here (ATSC A/65, source 1,
// on the PIDs and versions the file's MGT lists) spliced in after the
// file's first tables; the service stores them in the event database, and
// the event database agent answers the guide's queries and tells the
// application of changes to the watched channel's guide.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/chip/models/transport/section_model.h"
#include "platform/clock/clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/BCM/bcm.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/CM/cm_testing.h"
#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/EDM/edm_internal.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/psip_service.h"
#include "tvapp/TMW/PSIP/psip_service_board_testing.h"
#include "tvapp/TMW/PSIP/psip_service_testing.h"
#include "tvapp/TMW/PSIP/si_dal.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_guide_testing.h"
#include "tvapp/TMW/PSIP/si_tables.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/TMW/ace/ace_queue.h"
#include "tvapp/chiplib/os/os_console.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using dmxtest::read_file;
using dmxtest::ts_path;
using namespace guidetest;
using psiptest::eventually;
using psiptest::kPath0;
using psiptest::kPsip0;

constexpr uint32_t kTime = 1236854919;  // the file's system time
constexpr uint32_t kWindow0 = kTime / 10800 * 10800;
constexpr size_t kFirstTables = 244;  // packets of the file's PAT, PMT, MGT, STT and TVCT

// ---- What reached the application ----------------------------------------------------------------

struct Posted {
  uint32_t event;
  Bytes payload;
};
std::vector<Posted> g_posted;
void gui(void*, uint32_t event, const void* payload, uint32_t length) {
  const auto* p = static_cast<const uint8_t*>(payload);
  g_posted.push_back({event, Bytes(p, p + length)});
}

// The PSIP service's test board with the guide's language and the file's
// time, the main path's database and a subscriber for the application.
class Guide : public psiptest::ServiceBoard {
 protected:
  void SetUp() override {
    ServiceBoard::SetUp();
    if (HasFatalFailure()) return;
    std::memcpy(&psiptest::g_items[8], "eng", 4);  // the guide's language
    const TMW_SYSTEM_TIME now{kTime, 18, 0, 0};
    steps::output("tmw_get_gps_time", 0, &now, sizeof now);
    // The database of the main path, which shows the tuner.
    qetest::standard_board();
    const InputConfig tuner = qetest::tuner_input();
    source_agent_store_input(0, 0, &tuner);
    ASSERT_EQ(edm_agent_init(nullptr), 0);
    ASSERT_EQ(edm_agent_set_input_path(qetest::path_source(0)), 0);
    ASSERT_EQ(tmw_event_Init(), 0);
    ASSERT_EQ(tmw_event_Subscribe(gui, nullptr), 0);
    g_posted.clear();
  }
  // The service ends before the database it stores into.
  void TearDown() override {
    tmw_event_Unsubscribe(nullptr, nullptr);
    stop_pump();
    if (psip_instance(kPsip0)) {
      EXPECT_EQ(PSIP_Terminate(kPsip0), 0);
    }
    EXPECT_EQ(edm_agent_terminate(), 0);
    source_agent_store_input(0, -1, nullptr);
    source_agent_store_input(1, -1, nullptr);
    ServiceBoard::TearDown();
  }
  // The path's engine events 51 handed to the agent as the path's worker
  // does; their payloads.
  static std::vector<Bytes> guide_updates() {
    std::vector<Bytes> seen;
    uint32_t stamp = 0, id = 0, length = 0;
    void* payload = nullptr;
    while (Ace_WaitForEvent(kPath0, &stamp, &id, &length, &payload, 0) == 0) {
      if (id == EDM_EVENT_UPDATED) {
        const auto* p = static_cast<const uint8_t*>(payload);
        seen.emplace_back(p, p + length);
        EXPECT_EQ(edm_agent_event_handler(0, length, payload), 0);
      }
      VyrCore_MemFree(payload);
    }
    return seen;
  }

  // Tunes 10-1 and acquires the file's first tables.
  void tune() {
    ASSERT_EQ(init(), kPsip0);
    ASSERT_EQ(CM_Start(cm_), 0);
    CM_CHANNEL_DATA d{};
    d.flags = CM_FLAG_STATUS | CM_FLAG_PROGRAM_NUMBER | CM_FLAG_SOURCE_ID;
    d.program_number = 3;
    d.source_id = 1;
    d.status = CM_SERVICE_DIGITAL_TV;
    {
      AceMutexGuard lock(&inst_->map->mutex);
      ASSERT_NE(cm_insert_channel(inst_, 10, 1, 2, 0, &d, 0), nullptr);
    }
    ASSERT_EQ(CM_SetChannel(cm_, 7, 10, 1), 0);
    start_pump(1);  // the tune job's settling time
    ASSERT_TRUE(eventually([&] { return psip_instance(kPsip0)->channel_set == 1; }));
    stop_pump();
    file_ = read_file(ts_path("atsc-av-psip.ts"));
    feed(Bytes(file_.begin(), file_.begin() + kFirstTables * 188));
    ASSERT_TRUE(eventually([&] { return engine()->channel_confirmed == 1; }));
    // The guide's filters are open: the four slots' EIT and ETT and the
    // channel ETT.
    ASSERT_TRUE(eventually([&] { return guide_open(); }));
  }
  bool guide_open() {
    DalLockGuard lock(&engine()->data_lock);
    const SiGuideState& g = engine()->tables.guide;
    for (const SiGuideSlot& slot : g.slots) {
      if (!slot.eit.active || !slot.ett.active) return false;
    }
    return g.channel_ett.active != nullptr;
  }
  SiEngineInstance* engine() { return psip_instance(kPsip0)->engine; }
  // Each built section followed by the file's next packets, as a broadcast
  // spreads its sections, one at a time (the engine has taken each before
  // the next comes), then `rest` more packets of the file; waits until the
  // service has handed on what the engine announced.
  void splice(const std::vector<std::pair<uint16_t, Bytes>>& sections, size_t rest = 240) {
    size_t at = kFirstTables;
    const auto take = [&](Bytes* ts, size_t n) {
      const size_t from = std::min(file_.size(), at * 188);
      ts->insert(ts->end(), file_.begin() + from, file_.begin() + std::min(file_.size(), from + n * 188));
      at += n;
    };
    for (const auto& [pid, s] : sections) {
      Bytes ts = packets(pid, s, &cc_[pid]);
      take(&ts, 12);
      feed(ts);
    }
    Bytes ts;
    take(&ts, rest);
    feed(ts);
    ASSERT_TRUE(eventually([&] {
      uint32_t free = 0;
      return Ace_GetQueueFreeCount(kPsip0, &free) == 0 && free == ACE_EVENT_QUEUE_ENTRIES;
    }));
    uint32_t a = 0, b = 0;
    PSIP_GetStatus(kPsip0, &a, &b);  // the thread has finished what it took
  }
  uint32_t key(uint32_t k, uint16_t id) { return ((kWindow0 + k * 10800) & 0xFFFF0000u) | id; }
  std::vector<std::pair<uint16_t, Bytes>> eits() {
    const uint32_t on_air = kTime - 60;
    const auto v = [&](uint32_t k) { return engine()->tables.eit[k].version; };
    return {
        {0x1D00, eit(v(0), {{0x101, kWindow0, 600, 0, "Morning"},
                            {0x102, on_air, 1800, 1, "Evening News"},
                            {0x103, on_air + 1800, 1800, 0, "Late Movie"}})},
        {0x1D01, eit(v(1), {{0x111, kWindow0 + 10800, 3600, 1, "Drama"}})},
        {0x1D02, eit(v(2), {{0x121, kWindow0 + 21600, 3600, 0, "Sports"}})},
        {0x1D03, eit(v(3), {{0x131, kWindow0 + 32400, 3600, 0, "Night"}})},
    };
  }

  struct Answer {
    int32_t result;
    std::vector<std::string> titles;
    std::map<std::string, std::string> descriptions;  // title -> description
    std::vector<std::string> languages;
  };
  static Answer events(int32_t path, uint32_t start, uint32_t length) {
    Answer a{};
    uint16_t count = 0;
    EDM_EVENT_INFO* first = nullptr;
    a.result = edm_agent_get_events(path, 10, 1, start, length, 100, &count, &first);
    const EDM_EVENT_INFO* info = first;
    for (uint16_t i = 0; i < count; ++i) {
      const std::string title = info->title ? info->title : "";
      a.titles.push_back(title);
      if (info->description) {
        a.descriptions[title] = info->description;
        a.languages.emplace_back(info->description_language);
      }
      info = edm_next_info(info);
    }
    VyrCore_MemFree(first);
    return a;
  }

  Bytes file_;
  std::map<uint16_t, uint8_t> cc_;
};

TEST_F(Guide, TheBroadcastGuideReachesTheQueriesAndTheApplication) {
  tune();
  if (HasFatalFailure()) return;
  ASSERT_EQ(engine()->tables.eit[0].pid, 0x1D00);
  ASSERT_EQ(engine()->tables.ett[0].pid, 0x1E00);
  steps::answer("tmw_is_tuner_path", 1);
  const CmChannelKey watched{10, 1};
  steps::output("channel_agent_get_current_channel", 1, &watched, sizeof watched);
  psiptest::take_events(kPath0);

  // EIT-1's text comes before its event, the others after theirs.
  std::vector<std::pair<uint16_t, Bytes>> sections = {
      {0x1E01, ett(engine()->tables.ett[1].version, etm_of(0x111), "A family saga")}};
  for (auto& s : eits()) sections.push_back(std::move(s));
  sections.push_back({0x1E00, ett(engine()->tables.ett[0].version, etm_of(0x102), "Tonight's top stories")});
  sections.push_back({0x1E80, ett(engine()->tables.channel_ett_version, 1u << 16, "KULX, your local channel")});
  splice(sections);

  // Every built event in start order, with its title and English description.
  const Answer all = events(0, kWindow0, 0);
  ASSERT_EQ(all.result, 0);
  EXPECT_EQ(all.titles,
            (std::vector<std::string>{"Morning", "Evening News", "Late Movie", "Drama", "Sports", "Night"}));
  EXPECT_EQ(all.descriptions, (std::map<std::string, std::string>{{"Evening News", "Tonight's top stories"},
                                                                  {"Drama", "A family saga"}}));
  EXPECT_EQ(all.languages, (std::vector<std::string>{"eng", "eng"}));
  EXPECT_EQ(events(0, 0, 600).titles, std::vector<std::string>{"Evening News"}) << "the programme on the air";
  uint16_t count = 0;
  EDM_CHANNEL_INFO* channel = nullptr;
  ASSERT_EQ(edm_agent_get_virtual_channel(0, &watched, &count, &channel), 0);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(channel->text, "KULX, your local channel");
  VyrCore_MemFree(channel);

  // The programme on the air and its text changed 10-1's guide: the
  // application hears of it with the same 56 bytes.
  const std::vector<Bytes> updates = guide_updates();
  ASSERT_FALSE(updates.empty());
  ASSERT_EQ(g_posted.size(), updates.size());
  for (size_t i = 0; i < updates.size(); ++i) {
    EXPECT_EQ(g_posted[i].event, 22u);
    EXPECT_EQ(g_posted[i].payload, updates[i]);
    EXPECT_EQ(updates[i].size(), EDM_EPG_PAYLOAD);
  }
  // The same change for 10-2, which nobody watches, posts nothing.
  Bytes other = updates[0];
  const int32_t minor2 = 2;
  std::memcpy(other.data() + 4, &minor2, 4);
  g_posted.clear();
  EXPECT_EQ(edm_agent_event_handler(0, static_cast<uint32_t>(other.size()), other.data()), 0);
  EXPECT_TRUE(g_posted.empty());

  // The event tables come again unchanged, the extended texts do not: the
  // events keep their texts.
  {
    DalLockGuard lock(&engine()->data_lock);
    si_guide_clear_entries(engine());
    si_guide_refresh(engine());
  }
  ASSERT_TRUE(eventually([&] {
    DalLockGuard lock(&engine()->data_lock);
    for (const SiGuideSlot& slot : engine()->tables.guide.slots) {
      if (!slot.eit.active) return false;
    }
    return true;
  }));
  splice(eits());
  const Answer again = events(0, kWindow0, 0);
  EXPECT_EQ(again.titles, all.titles);
  EXPECT_EQ(again.descriptions, all.descriptions);

  // With both paths on external inputs the queries answer nothing, and the
  // database is not asked (it would make a record of the unseen 10-3).
  const InputConfig composite = qetest::plain_input(BCM_INPUT_KIND_COMPOSITE);
  source_agent_store_input(0, 1, &composite);
  source_agent_store_input(1, 1, &composite);
  EDM_EVENT_INFO* first = nullptr;
  EXPECT_EQ(edm_agent_get_events(0, 10, 3, 0, 0, 100, &count, &first), 0);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(first, nullptr);
  EdmInstance* inst = nullptr;
  ASSERT_EQ(edm_check(edm_agent_get_handle(2), &inst), 0);
  EXPECT_EQ(edm_channel_find(inst, 10, 3), nullptr);
}

// The guide stream of the test data (testdata/ts/atsc-av-psip-eit.ts: EIT-0, EIT-1 and ETT-0 of 10-1 made by its
// generator) played after the tune: the database holds every event the generator lists, in start order with its
// length, and the programme on the air at the stream's time its extended text.
TEST_F(Guide, TheGuideStreamsTablesReachTheQueriesAsItsGeneratorListsThem) {
  tune();
  if (HasFatalFailure()) return;
  struct Listed {
    uint32_t length;
    std::string title;
  };
  std::vector<Listed> listed;
  if (FILE* p = popen((std::string(VYR_PYTHON3) + " " + ts_path("make_eit_stream.py") + " --list").c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, p)) {
      uint32_t start = 0, length = 0;
      int used = 0;
      if (std::sscanf(line, "%u %u %n", &start, &length, &used) != 2) continue;
      std::string title = line + used;
      while (!title.empty() && (title.back() == '\n' || title.back() == ' ')) title.pop_back();
      listed.push_back({length, title});
    }
    pclose(p);
  }
  ASSERT_EQ(listed.size(), 14u) << "the generator's events";
  // The rest of the guide stream after the first tables the tune took.
  file_ = read_file(ts_path("atsc-av-psip-eit.ts"));
  splice({}, file_.size() / 188 - kFirstTables);
  uint16_t count = 0;
  EDM_EVENT_INFO* first = nullptr;
  ASSERT_EQ(edm_agent_get_events(0, 10, 1, kWindow0, 0, 100, &count, &first), 0);
  ASSERT_EQ(count, listed.size());
  const EDM_EVENT_INFO* info = first;
  for (const Listed& l : listed) {
    SCOPED_TRACE(l.title);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->title, l.title.c_str());
    EXPECT_EQ(info->duration, l.length);
    if (l.title == "Garden Hour") {
      ASSERT_NE(info->description, nullptr) << "the programme on the air has its text";
      EXPECT_STREQ(info->description, "Gardeners answer questions from viewers about spring planting.");
    } else {
      EXPECT_EQ(info->description, nullptr);
    }
    info = edm_next_info(info);
  }
  VyrCore_MemFree(first);
}

// A/65 repeats an event that crosses the end of a table's three hours in
// the next table, and each table's ETT carries its text: the service hands
// both copies and both texts to the database, which keeps the event once
// under one key, with one text. Across EIT-0 and EIT-1 the tables' keys
// agree; across EIT-1 and EIT-2 the window start crosses a multiple of
// 65536 s, so the event takes the key of the table it starts in. The copies
// and texts come in several orders, a text before its own table's copy too.
TEST_F(Guide, AnEventInTwoTablesIsStoredOnceWithOneText) {
  tune();
  if (HasFatalFailure()) return;
  ASSERT_EQ((kWindow0 + 10800) >> 16, kWindow0 >> 16);
  ASSERT_NE((kWindow0 + 2 * 10800) >> 16, (kWindow0 + 10800) >> 16);
  const auto eit_v = [&](uint32_t k) { return engine()->tables.eit[k].version; };
  const auto ett_v = [&](uint32_t k) { return engine()->tables.ett[k].version; };
  enum Step { kFirstEit, kFirstEtt, kNextEit, kNextEtt };
  struct Case {
    uint32_t k;  // the first of the two tables
    uint16_t id;
    std::vector<Step> order;
  } cases[] = {
      {0, 0x150, {kFirstEit, kFirstEtt, kNextEit, kNextEtt}},
      {1, 0x160, {kFirstEit, kFirstEtt, kNextEit, kNextEtt}},
      {1, 0x161, {kFirstEit, kNextEit, kFirstEtt, kNextEtt}},
      {1, 0x162, {kNextEtt, kFirstEit, kFirstEtt, kNextEit}},
  };
  for (const Case& c : cases) {
    const std::string title = "Across " + std::to_string(c.id);
    SCOPED_TRACE(title);
    // Every table is acquired again.
    {
      DalLockGuard lock(&engine()->data_lock);
      si_guide_clear_entries(engine());
      si_guide_refresh(engine());
    }
    ASSERT_TRUE(eventually([&] { return guide_open(); }));
    const uint32_t start = kWindow0 + (c.k + 1) * 10800 - 900;  // 15 minutes before the window ends
    const auto text = [&](uint32_t k) { return title + ", text of EIT-" + std::to_string(k); };
    std::vector<std::pair<uint16_t, Bytes>> sections;
    for (Step step : c.order) {
      const uint32_t k = step == kFirstEit || step == kFirstEtt ? c.k : c.k + 1;
      if (step == kFirstEit || step == kNextEit) {
        sections.push_back({static_cast<uint16_t>(0x1D00 + k), eit(eit_v(k), {{c.id, start, 1800, 1, title}})});
      } else {
        sections.push_back({static_cast<uint16_t>(0x1E00 + k), ett(ett_v(k), etm_of(c.id), text(k))});
      }
    }
    splice(sections);
    const Answer all = events(0, kWindow0, 0);
    ASSERT_EQ(all.result, 0);
    EXPECT_EQ(std::count(all.titles.begin(), all.titles.end(), title), 1) << "stored once";
    const auto described = all.descriptions.find(title);
    ASSERT_NE(described, all.descriptions.end());
    EXPECT_EQ(described->second, text(c.order.back() == kFirstEtt ? c.k : c.k + 1)) << "the last text";
    // In the database: one event at that start, under the key of the table
    // it starts in, and one text, of that key.
    EdmInstance* inst = nullptr;
    ASSERT_EQ(edm_check(edm_agent_get_handle(0), &inst), 0);
    const EdmChannel* ch = edm_channel_find(inst, 10, 1);
    ASSERT_NE(ch, nullptr);
    ASSERT_NE(ch->events, nullptr);
    std::vector<uint32_t> keys;
    for (const EdmListNode* n = ch->events->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
      const auto* e = static_cast<const EDM_EVENT*>(n->data);
      if (e->start_time == start) keys.push_back(e->event_key);
    }
    EXPECT_EQ(keys, std::vector<uint32_t>{key(c.k, c.id)});
    std::vector<uint32_t> text_keys;
    ASSERT_NE(ch->texts, nullptr);
    for (const EdmListNode* n = ch->texts->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
      const uint32_t k = static_cast<const EDM_EXTENDED_TEXT*>(n->data)->event_key;
      if ((k & 0xFFFF) == c.id) text_keys.push_back(k);
    }
    EXPECT_EQ(text_keys, std::vector<uint32_t>{key(c.k, c.id)});
  }
}

}  // namespace
