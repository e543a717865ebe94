// Cable emergency alerts from built sections to the PSIP agent: each
// section (table 0xD8 with its CRC_32) is handed to the running alert
// record of a real table engine instance over the demultiplexer of a host
// board (manual clock); the record the handler announces is copied as the
// PSIP service posts it to the path's queue and given to the PSIP agent's
// event handler under the API mutex. The agent's surroundings (channel
// agent, ticker, the API's events) are recorded stand-ins
// (QE/testing/engine_agents_testing.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hwaccess/testing/test_machine.h"
#include "platform/chip/chip.h"
#include "platform/chip/models/transport/section_model.h"
#include "platform/chip/models/transport/tsp_packet_model.h"
#include "platform/clock/clock.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/DMX/dmx.h"
#include "tvapp/TMW/DMX/dmx_internal.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/psip_service.h"
#include "tvapp/TMW/PSIP/si_engine.h"
#include "tvapp/TMW/PSIP/si_engine_testing.h"
#include "tvapp/TMW/PSIP/si_program.h"
#include "tvapp/TMW/PSIP/si_tables.h"
#include "tvapp/TMW/PSIP/si_testing.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/testing/engine_agents_testing.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/TMW/QE/frame/tmw_event.h"
#include "tvapp/chiplib/os/os_device.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/chiplib/os/os_testing.h"
#include "tvapp/chiplib/transport/tspf/tspf_testing.h"
#include "tvapp/graphics/pmcm.h"

namespace {

using engine_agents_testing::calls;
using engine_agents_testing::posted_values;
using engine_agents_testing::Words;
using qetest::eventually;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t kSecond = 1000000000;

// ---- What the engine announces --------------------------------------------------------------

std::mutex g_lock;
std::vector<std::pair<uint32_t, void*>> g_alerts;  // size and record of each announced alert

void on_notify(uint32_t, void*, uint32_t kind, uint32_t size, void* record) {
  if (kind != SI_NOTIFY_EMERGENCY_ALERT) {
    // Nothing else is looked at; a program record keeps its section apart.
    if (kind == SI_NOTIFY_PROGRAM_INFO && record && static_cast<SiProgramRecord*>(record)->pmt) {
      dal_free(static_cast<SiProgramRecord*>(record)->pmt);
    }
    if (record) dal_free(record);
    return;
  }
  std::lock_guard<std::mutex> g(g_lock);
  g_alerts.emplace_back(size, record);
}

std::vector<std::pair<uint32_t, void*>> take_alerts() {
  std::lock_guard<std::mutex> g(g_lock);
  return std::move(g_alerts);
}

// One host board on the manual clock for the binary: the demultiplexer's
// instance 0 and an engine instance on it, started as a viewing
// acquisition, whose alert record runs.
class AlertBoard : public ::testing::Environment {
 public:
  void SetUp() override {
    tspftest::set_stamp(tspftest::Stamp::kAdvance);
    vyrtest::MachineOptions o = vyrtest::manual_clock();
    o.tspf_microcode = VYR_TSPF_MICROCODE;
    ASSERT_NO_FATAL_FAILURE(ostest::start_machine(machine_, o));
    tmw_api_mutex();
    ASSERT_EQ(DMX_Open(0, &dmx_, 1, 2, 1), 0);
    chip::reg_poke(0x7AD4, 1);  // the processor's interrupts reach the driver
    const uint32_t settings[DMX_SETTINGS_WORDS] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 8};
    ASSERT_EQ(DMX_SetInputSettings(dmx_, settings), 0);
    ASSERT_NO_FATAL_FAILURE(sitest::open_engine(dmx_, &engine, on_notify));
    ASSERT_NO_FATAL_FAILURE(sitest::start_engine(engine));
    ASSERT_NE(engine->tables.eas.active, nullptr) << "the alert record runs";
  }
  void TearDown() override {
    sitest::close_engine(engine);
    for (auto& [size, record] : take_alerts()) dal_free(record);
    if (dmx_) DMX_Close(dmx_);
    chip::tsp_packet::stop();
    tspftest::end_tspf_board(machine_);
  }

  static inline SiEngineInstance* engine = nullptr;

 private:
  std::unique_ptr<vyrtest::TestMachine> machine_;
  uint32_t dmx_ = 0;
};
::testing::Environment* const g_board = ::testing::AddGlobalTestEnvironment(new AlertBoard);

// ---- Sections built here (cable emergency alert message) ---------------------------------------

void put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v >> 16);
  put16(b, v);
}

// One English string of one uncompressed segment.
Bytes text(const std::string& t) {
  Bytes b = {1, 'e', 'n', 'g', 1, 0, 0, static_cast<uint8_t>(t.size())};
  b.insert(b.end(), t.begin(), t.end());
  return b;
}

struct Message {
  uint16_t event_id;
  const char* code;
  uint8_t priority;
  uint8_t remaining;  // seconds
  uint16_t details_major, details_minor;
  std::string alert;
  uint16_t duration_minutes = 30;
};

// The section of a message: table 0xD8, table extension 0, the message's
// sequence number in the version bits, the alert text, one location, no
// exceptions, and its CRC_32.
Bytes section(const Message& m, uint8_t sequence) {
  Bytes s = {0xD8, 0, 0, 0x00, 0x00, static_cast<uint8_t>(0xC0 | (sequence & 0x1F) << 1 | 1), 0, 0};
  s.push_back(0x00);  // protocol_version
  put16(s, m.event_id);
  for (char c : std::string("WXR")) s.push_back(static_cast<uint8_t>(c));
  const std::string code = m.code;
  s.push_back(static_cast<uint8_t>(code.size()));
  for (char c : code) s.push_back(static_cast<uint8_t>(c));
  s.push_back(0);  // no nature of activation text
  s.push_back(m.remaining);
  put32(s, 0);  // event start time: now
  put16(s, m.duration_minutes);
  put16(s, 0xFFF0 | m.priority);
  put16(s, 0);  // details OOB source id
  put16(s, 0xFC00 | m.details_major);
  put16(s, 0xFC00 | m.details_minor);
  put16(s, 0);  // audio OOB source id
  const Bytes alert = m.alert.empty() ? Bytes{} : text(m.alert);
  put16(s, static_cast<uint32_t>(alert.size()));
  s.insert(s.end(), alert.begin(), alert.end());
  s.push_back(1);  // one location: the whole of state 6
  s.push_back(6);
  put16(s, 0);
  s.push_back(0);    // no exceptions
  put16(s, 0xFC00);  // no descriptors
  const uint32_t length = static_cast<uint32_t>(s.size() + 4 - 3);
  s[1] = static_cast<uint8_t>(0xB0 | (length >> 8));
  s[2] = static_cast<uint8_t>(length);
  const uint32_t crc = chip::section::crc32(s.data(), static_cast<uint32_t>(s.size()));
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return s;
}

// ---- The fixture --------------------------------------------------------------------------

class AlertSections : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
    apitest::reset_settings();
    steps::answer("source_agent_get_current_source_type", 1);  // path 0 shows the tuner
    ASSERT_EQ(psip_agent_init(0x000E), 0);
    ASSERT_EQ(psip_agent_set_input_path(qetest::tuner_path_source(0)), 0);
    ASSERT_EQ(psip_agent_standby(0), 0);
    const CmChannelKey current{10, 1};
    steps::output("channel_agent_get_current_channel", 1, &current, sizeof current);
    const int32_t member = 1;  // every details channel is in the map
    steps::output("channel_agent_get_favorite_mask", 4, &member, sizeof member);
  }
  void TearDown() override { engine_agents_testing::end_psip_agent(); }

  // The message's section through the alert record's handler, and the
  // announced record, as the service's queue copy, to the agent.
  static void broadcast(const Message& m) {
    static uint8_t sequence = 0;
    sequence = static_cast<uint8_t>((sequence + 1) & 0x1F);
    SiEngineInstance* in = AlertBoard::engine;
    SiTableFilter& r = in->tables.eas;
    ASSERT_NE(r.active, nullptr);
    const Bytes s = section(m, sequence);
    ASSERT_EQ(r.handler(in, r.active, s.data(), static_cast<uint32_t>(s.size()), r.active->filter->generation, 1),
              SI_SECTION_HANDLED);
    auto alerts = take_alerts();
    if (alerts.size() != 1) {
      for (auto& [size, record] : alerts) dal_free(record);
      FAIL() << alerts.size() << " records announced, one per new sequence number expected";
    }
    void* copy = nullptr;
    psip_copy_payload(PSIP_EVENT_ALERT, alerts[0].first, alerts[0].second, &copy);
    dal_free(alerts[0].second);
    ASSERT_NE(copy, nullptr);
    {
      AceMutexGuard lock(tmw_api_mutex());
      psip_agent_event_handler(0, PSIP_EVENT_ALERT, alerts[0].first, copy);
    }
    VyrCore_MemFree(copy);
  }
  // The alert thread waits out its time on the manual clock.
  static bool ended() { return psip_agent_alert_active(0) == 0 && psip_agent_HostAlertRunning(0) == 0; }
  static Words scrolls() {
    Words modes;
    for (const Words& w : calls("pmcm_agent_scroll_text")) modes.push_back(w[1]);
    return modes;
  }
  // The alert thread is in its test's wait number `waits`: it sleeps on its
  // own event (the board's other threads come and go on theirs).
  void waiting_for(uint32_t waits) {
    ASSERT_TRUE(eventually([&] {
      return psip_agent_HostAlertWaits(0) == waits_before_ + waits &&
             sitest::event_sleepers(psip_agent_HostAlertWakeEvent(0)) == 1;
    }));
  }
  uint32_t waits_before_ = psip_agent_HostAlertWaits(0);
};

TEST_F(AlertSections, ARepeatedMessageExtendsTheTicker) {
  const Message first{0x0101, "TOR", 11, 30, 0, 0, "Take shelter now"};
  broadcast(first);
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1}));
  EXPECT_EQ(scrolls(), (Words{PMCM_SCROLL}));
  EXPECT_EQ(engine_agents_testing::scroll_text(), "Take shelter now");
  waiting_for(1);
  pc::advance(20 * kSecond);

  // The same event again with a new sequence number: 30 s from now.
  broadcast(first);
  EXPECT_EQ(psip_agent_HostAlertCount(0), 1u) << "not a new alert";
  waiting_for(2);
  pc::advance(20 * kSecond);  // 40 s after the start
  EXPECT_EQ(psip_agent_alert_active(0), 1);
  EXPECT_EQ(scrolls(), (Words{PMCM_SCROLL}));
  pc::advance(10 * kSecond);
  ASSERT_TRUE(eventually(ended));
  EXPECT_EQ(scrolls(), (Words{PMCM_SCROLL, PMCM_SCROLL_FINISH}));
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1, 0}));
  EXPECT_TRUE(calls("channel_agent_tune").empty()) << "priority 11 only scrolls";
}

TEST_F(AlertSections, PriorityTwelveTunesTheDetailsChannelAndBackAfterItsTime) {
  broadcast({0x0102, "TOR", 12, 45, 10, 2, "Tornado warning"});
  EXPECT_EQ(calls("channel_agent_tune"), (std::vector<Words>{{0, 10, 2, 1, 0}})) << "a temporary tune to 10-2";
  EXPECT_EQ(engine_agents_testing::scroll_text(), "Tornado warning");
  waiting_for(1);
  pc::advance(44 * kSecond);
  EXPECT_EQ(psip_agent_alert_active(0), 1);
  EXPECT_TRUE(calls("channel_agent_tune_previous").empty());
  pc::advance(1 * kSecond);
  ASSERT_TRUE(eventually(ended));
  EXPECT_EQ(calls("channel_agent_tune_previous"), (std::vector<Words>{{0, 1}})) << "back to the channel before";
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1, 0}));
}

TEST_F(AlertSections, AnEndOfAlertMessageStopsTheRunningAlert) {
  broadcast({0x0103, "TOR", 12, 120, 10, 2, "Tornado warning"});
  waiting_for(1);
  pc::advance(5 * kSecond);
  broadcast({0x0104, "EAT", 12, 0, 0, 0, ""});
  EXPECT_TRUE(ended());
  EXPECT_EQ(scrolls(), (Words{PMCM_SCROLL, PMCM_SCROLL_STOP}));
  EXPECT_EQ(calls("channel_agent_tune_previous"), (std::vector<Words>{{0, 1}})) << "back from the details channel";
  EXPECT_EQ(posted_values(TMW_EVENT_EMERGENCY_ALERT), (Words{1, 0}));
  EXPECT_EQ(psip_agent_HostAlertCount(0), 2u);
}

}  // namespace
