// The programme guide on a running engine over the demultiplexer of a host
// board: EIT-0..3, ETT-0..3 and the channel ETT built here (ATSC A/65,
// source 1, on the PIDs and versions the test file's MGT lists) and
// spliced into a copy of the file after its first tables, with events
// around the file's system time; the programme on the air and its end.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tvapp/TMW/DMX/dmx_testing.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_engine_testing.h"
#include "tvapp/TMW/PSIP/si_guide.h"
#include "tvapp/TMW/PSIP/si_guide_testing.h"
#include "tvapp/TMW/PSIP/si_huffman.h"
#include "tvapp/TMW/PSIP/si_tables.h"

namespace {

using dmxtest::read_file;
using dmxtest::ts_path;
using namespace guidetest;

constexpr uint32_t kTime = 1236854919;  // the file's STT
constexpr uint32_t kWindow0 = kTime / 10800 * 10800;

// ---- What the engine announced ----------------------------------------------------------------

struct Note {
  uint32_t kind;
  uint32_t size;
  void* record;
};
std::mutex g_lock;
std::vector<Note> g_notes;

void on_notify(uint32_t, void*, uint32_t kind, uint32_t size, void* record) {
  std::lock_guard<std::mutex> g(g_lock);
  g_notes.push_back({kind, size, record});
}
void clear_notes() {
  std::lock_guard<std::mutex> g(g_lock);
  for (const Note& n : g_notes) {
    if (!n.record) continue;
    if (n.kind == SI_NOTIFY_PROGRAM_INFO) {
      if (auto* p = static_cast<uint8_t**>(n.record)[10]) dal_free(p);  // the raw section
    }
    dal_free(n.record);
  }
  g_notes.clear();
}
std::vector<Note> notes() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_notes;
}

std::string text_of(const ACE_MSS* mss) {
  char buffer[256] = {};
  uint32_t length = sizeof buffer;
  char language[4] = {};
  if (Ace_MssGetString(mss, "eng", buffer, &length, language) != 0) return "?";
  return buffer;
}

class Guide : public dmxtest::DmxBoard {
 protected:
  void SetUp() override {
    DmxBoard::SetUp();
    clear_notes();
    h_ = open_zero();
    ASSERT_NO_FATAL_FAILURE(sitest::open_engine(h_, &in_, on_notify));
    ASSERT_NO_FATAL_FAILURE(sitest::start_engine(in_));
    ASSERT_EQ(psip_engine_set_current_channel(in_, 5, 10, 1, 10, 1, 3, 1, 0, nullptr), SI_OK);
    file_ = read_file(ts_path("atsc-av-psip.ts"));
    // The file's first tables: PAT, PMT, MGT, STT and the TVCT twice.
    feed(Bytes(file_.begin(), file_.begin() + 244 * 188));
    ASSERT_EQ(in_->system_time, kTime);
    ASSERT_EQ(in_->channel_confirmed, 1);
  }
  void TearDown() override {
    sitest::close_engine(in_);
    clear_notes();
    release_all(h_);
    DMX_Close(h_);
    DmxBoard::TearDown();
  }
  uint8_t eit_version(uint32_t k) { return in_->tables.eit[k].version; }
  uint8_t ett_version(uint32_t k) { return in_->tables.ett[k].version; }
  uint32_t key(uint32_t k, uint16_t id) { return ((kWindow0 + k * 10800) & 0xFFFF0000u) | id; }
  // Packets of built sections, each followed by the file's next packets,
  // then `rest_packets` more of the file.
  void splice(const std::vector<std::pair<uint16_t, Bytes>>& sections, size_t rest_packets = 0) {
    Bytes ts;
    const auto take = [&](size_t n) {
      const size_t from = std::min(file_.size(), at_ * 188);
      const size_t to = std::min(file_.size(), from + n * 188);
      ts.insert(ts.end(), file_.begin() + from, file_.begin() + to);
      at_ += n;
    };
    for (const auto& [pid, s] : sections) {
      const Bytes p = packets(pid, s, &cc_[pid]);
      ts.insert(ts.end(), p.begin(), p.end());
      take(12);
    }
    take(rest_packets);
    feed(ts);
  }
  uint32_t h_ = 0;
  SiEngineInstance* in_ = nullptr;
  Bytes file_;
  size_t at_ = 244;  // the file's next packet
  std::map<uint16_t, uint8_t> cc_;
};

// ---- The guide of the tuned channel ----------------------------------------------------------------

TEST_F(Guide, EventsAndTextsOfFourTablesAreStoredOnce) {
  const SiGuideEntry* e = in_->tables.eit;
  ASSERT_EQ(e[0].pid, 0x1D00);
  ASSERT_EQ(in_->tables.ett[0].pid, 0x1E00);
  EXPECT_EQ(in_->tables.guide.slots[0].eit.pid, 0x1D00) << "slot 0 acquires EIT-0";
  const uint32_t on_air = kTime - 60;
  splice(
      {
          {0x1E01, ett(ett_version(1), etm_of(0x111), "Early text")},  // before its event
          {0x1D00, eit(eit_version(0), {{0x101, kWindow0, 600, 0, "Morning"},
                                        {0x102, on_air, 1800, 1, "Evening News", true},
                                        {0x103, on_air + 1800, 1800, 0, "Late Movie"}})},
          {0x1D01, eit(eit_version(1), {{0x111, kWindow0 + 10800, 3600, 1, "Drama"}})},
          {0x1D02, eit(eit_version(2), {{0x121, kWindow0 + 21600, 3600, 2, "Sports"}})},
          {0x1D03, eit(eit_version(3), {{0x131, kWindow0 + 32400, 3600, 0, "Night"}})},
          {0x1E00, ett(ett_version(0), etm_of(0x102), "Tonight's top stories")},
          {0x1E80, ett(in_->tables.channel_ett_version, 1u << 16, "KULX, your local channel")},
      },
      240);

  // Every event once, under the current channel, with its key.
  std::map<uint32_t, std::pair<uint32_t, std::string>> events;  // event id -> key, title
  std::vector<uint32_t> order;                                  // kinds and keys in order
  for (const Note& n : notes()) {
    if (n.kind == SI_NOTIFY_EVENT) {
      const auto* ev = static_cast<const EDM_EVENT*>(n.record);
      EXPECT_EQ(ev->major, 10);
      EXPECT_EQ(ev->minor, 1);
      EXPECT_EQ(ev->source_id, 1u);
      EXPECT_TRUE(events.insert({ev->event_key & 0xFFFF, {ev->event_key, ev->title ? text_of(ev->title) : ""}}).second)
          << "event " << (ev->event_key & 0xFFFF) << " stored once";
      order.push_back(ev->event_key);
    } else if (n.kind == SI_NOTIFY_EXTENDED_TEXT) {
      const auto* t = static_cast<const EDM_EXTENDED_TEXT*>(n.record);
      order.push_back(t->channel_text ? 0xC0000000u : (0x80000000u | t->event_key));
    }
  }
  // clang-format off
  const std::map<uint32_t, std::pair<uint32_t, std::string>> expected = {
      {0x101, {key(0, 0x101), "Morning"}}, {0x102, {key(0, 0x102), "Evening News"}},
      {0x103, {key(0, 0x103), "Late Movie"}}, {0x111, {key(1, 0x111), "Drama"}},
      {0x121, {key(2, 0x121), "Sports"}},   {0x131, {key(3, 0x131), "Night"}},
  };
  // clang-format on
  EXPECT_EQ(events, expected) << "the compressed title is decoded";
  // The early text follows right after its event; the texts of 0x102 and
  // the channel come too; 0x121's text never came.
  const auto at = std::find(order.begin(), order.end(), key(1, 0x111));
  ASSERT_NE(at, order.end());
  ASSERT_NE(at + 1, order.end());
  EXPECT_EQ(*(at + 1), 0x80000000u | key(1, 0x111));
  EXPECT_EQ(std::count(order.begin(), order.end(), 0x80000000u | key(0, 0x102)), 1);
  EXPECT_EQ(std::count(order.begin(), order.end(), 0xC0000000u), 1) << "the channel's own text, key 0";
  EXPECT_EQ(in_->channel_ett_state, 2u);

  // EIT-0, 1 and 3 with their ETTs are complete; EIT-2 is complete but its
  // ETT waits for the announced text.
  for (uint32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(in_->tables.eit[k].state, 2u);
    EXPECT_EQ(in_->tables.ett[k].state, k == 2 ? 1u : 2u);
  }
  EXPECT_NE(in_->tables.guide.slots[2].ett.active, nullptr);
  splice({{0x1E02, ett(ett_version(2), etm_of(0x121), "Late text")}});
  EXPECT_EQ(in_->tables.ett[2].state, 2u);
  EXPECT_EQ(in_->tables.guide.slots[2].ett.active, nullptr);

  // The programme on the air: announced, its end armed, its text kept.
  const std::vector<Note> all = notes();
  const auto current =
      std::count_if(all.begin(), all.end(), [](const Note& n) { return n.kind == SI_NOTIFY_CURRENT_EVENT; });
  EXPECT_GE(current, 2) << "found, then its text";
  EXPECT_EQ(in_->current_event_state, 2);
  ASSERT_GE(in_->current_event_trigger, 0);
  EXPECT_EQ(in_->triggers[in_->current_event_trigger].gps_time, on_air + 1800);
  void* record = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(psip_engine_get_event_info(in_, &size, &record, nullptr), SI_OK);
  ASSERT_NE(record, nullptr);
  const auto* c = static_cast<const SiCurrentEvent*>(record);
  EXPECT_EQ(c->start_time, on_air);
  EXPECT_EQ(c->duration, 1800u);
  EXPECT_EQ(text_of(static_cast<const ACE_MSS*>(c->title)), "Evening News");
  ASSERT_NE(c->text, nullptr);
  EXPECT_EQ(text_of(static_cast<const ACE_MSS*>(c->text)), "Tonight's top stories");
  dal_free(record);
}

// EIT-0 with nothing on the air: the end-of-event trigger waits for the
// earliest later start, or is not armed when none comes.
TEST_F(Guide, NothingOnTheAirArmsTheTriggerAtTheNextStart) {
  struct Case {
    std::vector<Event> events;
    bool armed;
    uint32_t at;
  } cases[] = {
      {{{0x201, kTime + 3600, 600, 0, "Later"}, {0x202, kTime + 600, 600, 0, "Soon"}}, true, kTime + 600},
      {{{0x203, kTime - 7200, 600, 0, "Over"}}, false, 0},
  };
  uint8_t version = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events.size());
    // A new EIT-0 version: the current EIT starts again on it.
    version = static_cast<uint8_t>((eit_version(0) + 1 + version) & 0x1F);
    si_current_event_refresh(in_);
    SiTableFilter& r = in_->tables.guide.current_eit;
    ASSERT_NE(r.active, nullptr);
    in_->tables.guide.current_version = SI_ANY_VERSION;
    clear_notes();
    const Bytes s = eit(version, c.events);
    EXPECT_EQ(r.handler(in_, r.active, s.data(), static_cast<uint32_t>(s.size()), r.active->filter->generation, 1),
              SI_SECTION_HANDLED);
    EXPECT_EQ(in_->current_event_state, 2);
    EXPECT_EQ(in_->tables.guide.trigger_armed, c.armed ? 1 : 0);
    if (c.armed) {
      ASSERT_GE(in_->current_event_trigger, 0);
      EXPECT_EQ(in_->triggers[in_->current_event_trigger].gps_time, c.at);
    }
    for (const Note& n : notes()) EXPECT_NE(n.kind, SI_NOTIFY_CURRENT_EVENT);
    EXPECT_EQ(r.active, nullptr) << "the current EIT stops";
  }
}

}  // namespace
