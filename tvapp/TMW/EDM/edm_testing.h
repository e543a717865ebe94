// Test support of the event database: one host machine on the manual
// clock for the whole binary (the database's mutexes and thread are the
// chip library's), the settings block (the guide's language, "eng"), a
// channel map whose handle the engine's lookup finds for the database, the
// database started by its agent with path 0 on the tuner, and builders of
// the records the PSIP service and the line-21 decoder hand in. GPS time is
// what the test sets (the clock's empty step answers it).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/board/board_clock.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/CM/cm_thread_testing.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/EDM/edm_internal.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_sync.h"

namespace edmtest {

inline constexpr uint32_t kNow = 1236854919;  // GPS seconds of the test stream's system time
inline constexpr uint32_t kOffset = 18;
inline constexpr EdmLockTries kNoWait{0, 1};

class Environment : public cmthread::MachineEnvironment {
 protected:
  void start() override {
    cmthread::MachineEnvironment::start();
    ASSERT_EQ(nvs_agent_init(0x000E), 0);
    ASSERT_EQ(edm_agent_terminate(), 0);  // each test starts the database itself
  }
};

struct EventSpec {
  int32_t major;
  int32_t minor;
  uint16_t source;
  uint32_t key;
  uint32_t start;
  uint32_t duration;
  std::string title = "Title";
  std::vector<EDM_CC_SERVICE> captions = {};
  std::vector<EDM_RATING> ratings = {};
  uint32_t padding = 0;  // extra bytes at the end (to fill the database)
};

// One EDM_EVENT block as the PSIP service builds it; *size its bytes.
inline EDM_EVENT* make_event(const EventSpec& s, uint32_t* size) {
  const uint32_t title = 36 + ((static_cast<uint32_t>(s.title.size()) + 3) & ~3u);
  *size = sizeof(EDM_EVENT) +
          static_cast<uint32_t>(s.captions.size() * sizeof(EDM_CC_SERVICE) + s.ratings.size() * sizeof(EDM_RATING)) +
          title + s.padding;
  auto* e = static_cast<EDM_EVENT*>(VyrCore_MemAlloc(*size));
  std::memset(e, 0, *size);
  e->major = s.major;
  e->minor = s.minor;
  e->start_time = s.start;
  e->duration = s.duration;
  e->source_id = s.source;
  e->event_key = s.key;
  auto* at = reinterpret_cast<uint8_t*>(e + 1);
  e->cc_count = static_cast<uint32_t>(s.captions.size());
  if (!s.captions.empty()) {
    e->flags |= EDM_EVENT_FLAG_CAPTIONS;
    e->cc = reinterpret_cast<EDM_CC_SERVICE*>(at);
    std::memcpy(at, s.captions.data(), s.captions.size() * sizeof(EDM_CC_SERVICE));
    at += s.captions.size() * sizeof(EDM_CC_SERVICE);
  }
  e->ratings.major = s.major;
  e->ratings.minor = s.minor;
  e->ratings.count = static_cast<uint32_t>(s.ratings.size());
  if (!s.ratings.empty()) {
    e->flags |= EDM_EVENT_FLAG_RATINGS;
    e->ratings.entries = reinterpret_cast<EDM_RATING*>(at);
    std::memcpy(at, s.ratings.data(), s.ratings.size() * sizeof(EDM_RATING));
    at += s.ratings.size() * sizeof(EDM_RATING);
  }
  e->title_present = 1;
  e->title = reinterpret_cast<ACE_MSS*>(at);
  edm_put_text(at, "eng", s.title.data(), static_cast<uint32_t>(s.title.size()));
  return e;
}

inline EDM_EXTENDED_TEXT* make_text(int32_t major, int32_t minor, uint16_t source, uint32_t key,
                                    const std::string& text, uint32_t channel_text, uint32_t* size,
                                    const char* language = "eng") {
  *size = sizeof(EDM_EXTENDED_TEXT) + 36 + ((static_cast<uint32_t>(text.size()) + 3) & ~3u);
  auto* t = static_cast<EDM_EXTENDED_TEXT*>(VyrCore_MemAlloc(*size));
  std::memset(t, 0, *size);
  t->major = major;
  t->minor = minor;
  t->source_id = source;
  t->event_key = key;
  t->channel_text = channel_text;
  t->text = reinterpret_cast<ACE_MSS*>(t + 1);
  edm_put_text(t + 1, language, text.data(), static_cast<uint32_t>(text.size()));
  return t;
}

inline EDM_CC_SERVICE caption(uint8_t service, bool digital = true) {
  EDM_CC_SERVICE c{};
  std::memcpy(c.language, "eng", 4);
  c.digital = digital ? 1 : 0;
  c.service_number = service;
  return c;
}

// The database of path 0 over a map of 10-1 .. 10-3 (digital, source ids
// 1, 2 and 1 again) and 4-0 (analogue, no source id).
class Database : public cmthread::CmThread {
 public:
  void SetUp() override {
    cmthread::CmThread::SetUp();
    bytes_before_ = edm_list_bytes();
    insert({10, 1, 2, 3, CM_SERVICE_DIGITAL_TV});
    insert({10, 2, 2, 4, CM_SERVICE_DIGITAL_TV});
    insert({10, 3, 2, 5, CM_SERVICE_DIGITAL_TV});
    insert({4, 0, 4, 0, CM_SERVICE_ANALOG, CM_FLAG_SOURCE_ID});
    set_source(10, 1, 1);
    set_source(10, 2, 2);
    set_source(10, 3, 1);
    set_source(4, 0, 0);  // line-21 programmes carry no source id
    steps::answer("channel_agent_get_cm_handle", static_cast<int32_t>(cm_));
    const InputConfig tuner = qetest::tuner_input();
    source_agent_store_input(0, 0, &tuner);
    ASSERT_EQ(edm_agent_init(nullptr), 0);
    ASSERT_EQ(edm_agent_set_input_path(qetest::path_source(0)), 0);
    edm_ = edm_agent_get_handle(APP_PATHS);
    ASSERT_EQ(edm_, 0x010Du);
    set_now(kNow);
  }
  void TearDown() override {
    EXPECT_EQ(edm_agent_terminate(), 0);
    EXPECT_EQ(edm_list_bytes(), bytes_before_) << "every list and record is gone";
    source_agent_store_input(0, -1, nullptr);
    drain();
    cmthread::CmThread::TearDown();
  }

  void set_source(int32_t major, int32_t minor, uint16_t source) {
    CM_VIRTUAL_CHANNEL* vc = find(major, minor);
    ASSERT_NE(vc, nullptr);
    AceMutexGuard lock(&inst_->map->mutex);
    vc->data.source_id = source;
    vc->data.flags |= CM_FLAG_SOURCE_ID;
  }
  static void set_now(uint32_t gps, uint32_t offset = kOffset) {
    const TMW_SYSTEM_TIME now{gps, offset, 0, 0};
    steps::output("tmw_get_gps_time", 0, &now, sizeof now);
  }

  int32_t store(const EventSpec& s) {
    uint32_t size = 0;
    EDM_EVENT* e = make_event(s, &size);
    return EDM_StoreEventInfo(edm_, size, e);
  }
  int32_t store_text(int32_t major, int32_t minor, uint16_t source, uint32_t key, const std::string& text,
                     uint32_t channel_text = 0) {
    uint32_t size = 0;
    EDM_EXTENDED_TEXT* t = make_text(major, minor, source, key, text, channel_text, &size);
    return EDM_StoreExtendedInfo(edm_, size, t);
  }

  // The answer of EDM_GetEvents as (title, start) pairs; the database's result.
  struct Answer {
    int32_t result;
    std::vector<std::string> titles;
    std::vector<std::string> descriptions;
    std::vector<uint32_t> keys;
  };
  Answer events(int32_t major, int32_t minor, uint32_t start, uint32_t length, uint32_t max = 100) {
    Answer a{};
    uint16_t count = 0;
    EDM_EVENT_INFO* first = nullptr;
    const CmChannelKey key{major, minor};
    a.result = EDM_GetEvents(edm_, &key, start, length, max, &count, &first);
    const EDM_EVENT_INFO* info = first;
    for (uint16_t i = 0; i < count; ++i) {
      a.titles.emplace_back(info->title ? info->title : "");
      a.descriptions.emplace_back(info->description ? info->description : "");
      a.keys.push_back(info->event_key);
      info = edm_next_info(info);
    }
    VyrCore_MemFree(first);
    return a;
  }
  EdmInstance* instance() {
    EdmInstance* inst = nullptr;
    edm_check(edm_, &inst);
    return inst;
  }
  EdmChannel* channel(int32_t major, int32_t minor) { return edm_channel_find(instance(), major, minor); }
  uint32_t events_of(int32_t major, int32_t minor) {
    EdmChannel* ch = channel(major, minor);
    return ch && ch->events ? ch->events->count : 0;
  }

 protected:
  uint32_t edm_ = 0;
  uint32_t bytes_before_ = 0;
};

}  // namespace edmtest
