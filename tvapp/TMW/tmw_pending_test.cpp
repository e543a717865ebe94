// The middleware's empty steps: every entry of the engine and the channel
// map that the API calls records its name and argument words, answers and
// fills what a test scripts, and otherwise answers 0 with its outputs
// cleared; the names the API uses reach the engine's operations.
#include "tvapp/TMW/tmw_pending.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/steps/step_contract_testing.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agent_cc.h"
#include "tvapp/TMW/QE/agent_channel.h"
#include "tvapp/TMW/QE/agent_edm.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/QE/agent_pod.h"
#include "tvapp/TMW/QE/agent_psip.h"
#include "tvapp/TMW/QE/agent_standby.h"
#include "tvapp/TMW/QE/agent_streaming.h"
#include "tvapp/TMW/ace/ace_types.h"

namespace {

using steps_testing::OutField;
using steps_testing::StepCall;
using steps_testing::W;

// Every out-record an entry is handed points in here.
struct Outs {
  int32_t i1, i2;
  uint32_t u1, u2, u3, u4;
  uint16_t h1;
  uint8_t b1;
  CmChannelKey key;
  CmChannelKey* keys;
  TMW_CHANNEL_INFO channel;
  TMW_PHYSICAL_INFO physical;
  TMW_EVENT_INFO* event;
  TMW_RATING_INFO* rating;
  SiProgramRecord* pids;
  AceSelectedPids selected;
  AudioSignalInfo audio;
  TMW_VIDEO_PROPERTIES video;
  TMW_VIDEO_OUTPUT_PROPERTIES output;
  HWL_RECT rect;
  EDM_EVENT_INFO* events;
  EDM_SERVICE_LIST* services;
  uint16_t favorites;
  CM_CHANNEL_DATA data;
  CmPhysicalData phys;
  char region_name[PSIP_RRT_REGION_NAME_BYTES];
  char dimension_name[PSIP_RRT_DIMENSION_NAME_BYTES];
  char abbreviation[PSIP_RRT_ABBREVIATION_BYTES];
  char level_text[PSIP_RRT_LEVEL_TEXT_BYTES];
  char language[PSIP_RRT_LANGUAGE_BYTES];
};

#define FIELD(f) \
  OutField { &o.f, sizeof o.f, sizeof o.f }

class TmwPending : public ::testing::Test {
 protected:
  void SetUp() override {
    steps::clear();
  }
  void TearDown() override { steps::clear(); }

  std::vector<OutField> fields() {
    return {FIELD(i1),       FIELD(i2),          FIELD(u1),           FIELD(u2),           FIELD(u3),
            FIELD(u4),       FIELD(h1),          FIELD(b1),           FIELD(key),          FIELD(keys),
            FIELD(channel),  FIELD(physical),    FIELD(event),        FIELD(rating),       FIELD(pids),
            FIELD(selected), FIELD(audio),       FIELD(video),        FIELD(output),       FIELD(rect),
            FIELD(events),   FIELD(services),    FIELD(favorites),    FIELD(data),         FIELD(phys),
            FIELD(region_name), FIELD(dimension_name), FIELD(abbreviation), FIELD(level_text), FIELD(language)};
  }

  Outs o{};
  // Inputs given by pointer lie outside the scratch record.
  const char name_[8] = "KVYR-HD";
  const char lang_[4] = "spa";
  const InputConfig* config_ = reinterpret_cast<const InputConfig*>(&name_[0]);
  SiProgramRecord program_{};
  const uint32_t handles_[3] = {0x000E, 0x010E, 0};
  const uint8_t pmt_[32] = {};
  const uint8_t payload_[4] = {1, 2, 3, 4};
  const uint16_t card_pids_[3] = {0x31, 0x34, 0x30};
};

TEST_F(TmwPending, EngineEntriesRecordTheirWordsAndAnswerAsScripted) {
  const std::vector<StepCall> calls = {
      // The API families built later.

      // Standby agent.
      STEP_CALL(standby_agent_is_standby(&o.i1), "standby_agent_is_standby", W(&o.i1)),
      STEP_VOID(standby_agent_standby(), "standby_agent_standby"),

      // Channel agent.
      STEP_CALL(channel_agent_signal_monitor(1, CHANNEL_MONITOR_PAUSE), "channel_agent_signal_monitor", 1, 0x20),
      STEP_CALL(channel_agent_set_monitor_mode(0, 1), "channel_agent_set_monitor_mode", 0, 1),
      STEP_VOID(channel_agent_note_key_activity(), "channel_agent_note_key_activity"),
      STEP_VOID(qe_key_filter(), "channel_agent_note_key_activity"),
      STEP_VOID(channel_agent_swap_monitor_paths(), "channel_agent_swap_monitor_paths"),
      STEP_CALL(channel_agent_monitor_start(1), "channel_agent_monitor_start", 1),
      STEP_VOID(channel_agent_monitor_end(0), "channel_agent_monitor_end", 0),
      STEP_VOID(channel_agent_monitor_wake(1), "channel_agent_monitor_wake", 1),
      STEP_VOID(channel_agent_monitor_reset_paths(), "channel_agent_monitor_reset_paths"),

      // What the channel agent asks of the caption, PSIP and streaming agents.
      STEP_CALL(psip_agent_set_current_channel(0, 0x01000004, 10, 2), "psip_agent_set_current_channel", 0,
                0x01000004, 10, 2),
      STEP_CALL(psip_agent_alert_active(1), "psip_agent_alert_active", 1),

      // PSIP agent.
      STEP_CALL(psip_agent_acquire_pids(&o.pids), "psip_agent_acquire_pids", W(&o.pids)),
      STEP_CALL(psip_agent_get_event_info(1, &o.event), "psip_agent_get_event_info", 1, W(&o.event)),
      STEP_CALL(psip_agent_stop(0, 0), "psip_agent_stop", 0, 0),
      STEP_VOID(psip_agent_swap_paths(), "psip_agent_swap_paths"),

      // The agents' engine side: start-up, event handlers and the handle mappers.
      STEP_VOID(standby_agent_init(0x0E), "standby_agent_init", 0x0E),
      STEP_CALL(psip_agent_init(0x0E), "psip_agent_init", 0x0E),
      STEP_CALL(psip_agent_terminate(), "psip_agent_terminate"),
      STEP_CALL(psip_agent_event_handler(0, 47, 3, payload_), "psip_agent_event_handler", 0, 47, 3, W(payload_)),
      STEP_CALL(psip_agent_get_handle(2), "psip_agent_get_handle", 2),
      STEP_CALL(psip_agent_handle_to_path(0x0008, &o.i1, 13), "psip_agent_handle_to_path", 0x0008, W(&o.i1), 13),
      STEP_CALL(psip_agent_set_input_path(1), "psip_agent_set_input_path", 1),
      STEP_CALL(psip_agent_stub(), "psip_agent_stub"),
      STEP_CALL(pod_agent_init(0x0E), "pod_agent_init", 0x0E),
      STEP_CALL(pod_agent_terminate(), "pod_agent_terminate"),
      STEP_CALL(pod_agent_event_handler(0, 21, 0, nullptr), "pod_agent_event_handler", 0, 21, 0, 0),
      STEP_CALL(pod_agent_get_handle(0), "pod_agent_get_handle", 0),
      STEP_CALL(pod_agent_handle_to_path(0x0006, &o.i1, 5), "pod_agent_handle_to_path", 0x0006, W(&o.i1), 5),
      // The other agents' entries that the streaming agent calls (records by value).
      STEP_CALL(pod_agent_set_current_program(CmChannelKey{10, 1}, pmt_, 32, card_pids_, 3),
                "pod_agent_set_current_program", 10, 1, W(pmt_), 32, 0x31, 0x34, 0x30, 3),
  };
  steps_testing::check_calls(calls, fields(), &o, sizeof o);
}

}  // namespace
