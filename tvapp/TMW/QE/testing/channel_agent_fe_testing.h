// The channel agent on the engine with the real front end: the fixture
// of the tests that start the middleware's engine (its workers dispatch
// the channel map's events) on a board whose chip model's RF environment
// a test fills; the PSIP service is the test's.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/chip/models/frontend/rf_model.h"

#include "tvapp/BCM/sources/bcm_source_testing.h"
#include "tvapp/TMW/CM/cm_records.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_channel_records.h"
#include "tvapp/TMW/QE/agents/agent_source.h"
#include "tvapp/TMW/QE/frame/app.h"
#include "tvapp/TMW/QE/testing/long_stream_testing.h"
#include "tvapp/TMW/QE/testing/qe_testing.h"
#include "tvapp/TMW/ace/tmw_agent_nvs.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_frame.h"
#include "tvapp/TMW/QE/api/tmw_api_mutex.h"
#include "tvapp/TMW/ace/ace_queue.h"

namespace chfe {

using qetest::eventually;

// The test stream as an 8-VSB source at 57 MHz in the RF environment; with
// `copies`, the file played that many times in a row as one stream
// (QE/testing/long_stream_testing.h), for tests that still watch it after
// the file's three seconds.
inline chip::rf::RfSource test_stream(int copies = 1) {
  chip::rf::RfSource s{};
  s.frequency_hz = 57000000;
  s.format = 2;
  const std::string file = std::string(VYR_DATA_DIR) + "/ts/atsc-av-psip.ts";
  std::snprintf(s.ts_file, sizeof s.ts_file, "%s",
                copies > 1 ? streamtest::repeated(file, copies).c_str() : file.c_str());
  s.snr_tenths_db = 300;
  s.agc = 0x4000;
  return s;
}

// The GUI's events as the event service hands them out: subscribe
// on_gui_event, read them back by id.
struct GuiEvent {
  uint32_t id;
  std::vector<int32_t> words;
};
inline std::mutex g_gui_lock;
inline std::vector<GuiEvent> g_gui;
inline void on_gui_event(void*, uint32_t event, const void* payload, uint32_t length) {
  std::lock_guard<std::mutex> g(g_gui_lock);
  GuiEvent e{event, {}};
  if (payload) e.words.assign(static_cast<const int32_t*>(payload), static_cast<const int32_t*>(payload) + length / 4);
  g_gui.push_back(e);
}
inline void clear_gui() {
  std::lock_guard<std::mutex> g(g_gui_lock);
  g_gui.clear();
}
inline std::vector<GuiEvent> gui(uint32_t id) {
  std::lock_guard<std::mutex> g(g_gui_lock);
  std::vector<GuiEvent> out;
  for (const GuiEvent& e : g_gui) {
    if (e.id == id) out.push_back(e);
  }
  return out;
}

// The stream manager's preview answer: audio and video both shown.
inline int32_t shows_everything(int32_t, int32_t, uint32_t* audio, uint32_t* video) {
  *audio = *video = 1;
  return 1;
}

inline CM_CHANNEL_DATA digital(uint16_t program) {
  CM_CHANNEL_DATA d{};
  d.flags = CM_FLAG_STATUS | CM_FLAG_PROGRAM_NUMBER;
  d.program_number = program;
  d.status = CM_SERVICE_DIGITAL_TV;
  return d;
}

class ChannelAgentFrontEnd : public srctest::SourceBoard {
 protected:
  void SetUp() override {
    srctest::SourceBoard::SetUp();
    if (HasFatalFailure()) return;
    BCM_NvmMount();
    tmw_api_mutex();
    channel_agent_HostForget();
    tmw_frame_HostReset();
    cm_host_forget();
    steps::answer("psip_agent_get_handle", 0x0008);
    qetest::standard_board();
    ASSERT_EQ(nvs_agent_init(0x000E), 0);
    ASSERT_EQ(tmw_initialize(), 0);
    engine_ = true;
  }
  void TearDown() override {
    if (engine_) {
      for (int32_t path = 0; path < APP_PATHS; ++path) {
        const QeWorkerRecord* record = qe_HostWorkerRecord(path);
        if (record->running) {
          EXPECT_EQ(Ace_PostEvent(ACE_EVENT_SHUTDOWN, qe_app_handle(path), 0, 0, nullptr, nullptr, 0), 0);
          EXPECT_TRUE(eventually([&] { return record->running == 0; }));
        }
        Ace_CloseEventQueue(qe_app_handle(path));
      }
      tmw_terminate();
      event_agent_terminate();
      EXPECT_EQ(channel_agent_terminate(), 0);
      source_agent_store_input(0, -1, nullptr);
      tmw_free_app_resources(0, 0, nullptr, 0);
    }
    cm_host_forget();
    BCM_NvmUmount();
    qe_board_reset_sources();
    srctest::SourceBoard::TearDown();
  }
  static uint32_t word() {
    tmw_api_lock();
    uint32_t w = 0;
    channel_agent_get_path_state(0, &w);
    tmw_api_unlock();
    return w;
  }

  bool engine_ = false;
};

}  // namespace chfe
