// The middleware's empty steps: every entry of the engine and the channel
// map that the API calls records its name and argument words, answers and
// fills what a test scripts, and otherwise answers 0 with its outputs
// cleared; the names the API uses reach the engine's operations.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/steps/step_contract_testing.h"
#include "platform/steps/step_journal.h"
#include "tvapp/TMW/CM/cm.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/agents/agent_channel.h"
#include "tvapp/TMW/QE/agents/agent_edm.h"
#include "tvapp/TMW/PSIP/psip.h"
#include "tvapp/TMW/PSIP/si_oob.h"
#include "tvapp/TMW/QE/agents/agent_pod.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/agents/agent_streaming.h"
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
  void* record;
};

#define FIELD(f) \
  OutField { &o.f, sizeof o.f, sizeof o.f }

class TmwPending : public ::testing::Test {
 protected:
  void SetUp() override { steps::clear(); }
  void TearDown() override { steps::clear(); }

  std::vector<OutField> fields() {
    return {FIELD(i1),           FIELD(i2),          FIELD(u1),
            FIELD(u2),           FIELD(u3),          FIELD(u4),
            FIELD(h1),           FIELD(b1),          FIELD(key),
            FIELD(keys),         FIELD(channel),     FIELD(physical),
            FIELD(event),        FIELD(rating),      FIELD(pids),
            FIELD(selected),     FIELD(audio),       FIELD(video),
            FIELD(output),       FIELD(rect),        FIELD(events),
            FIELD(services),     FIELD(favorites),   FIELD(data),
            FIELD(phys),         FIELD(region_name), FIELD(dimension_name),
            FIELD(abbreviation), FIELD(level_text),  FIELD(language),
            FIELD(record)};
  }

  Outs o{};
  // Inputs given by pointer lie outside the scratch record.
  const char name_[8] = "KVYR-HD";
  const char lang_[4] = "spa";
  const InputConfig* config_ = reinterpret_cast<const InputConfig*>(&name_[0]);
  SiProgramRecord program_{};
  const uint32_t handles_[3] = {0x000E, 0x010E, 0};
  const uint8_t payload_[4] = {1, 2, 3, 4};
  const uint8_t pmt_[32] = {};
  const uint16_t card_pids_[3] = {0x31, 0x34, 0x30};
};

TEST_F(TmwPending, EngineEntriesRecordTheirWordsAndAnswerAsScripted) {
  const std::vector<StepCall> calls = {
      // The API families built later.

      // The out-of-band table source.
      STEP_CALL(si_oob_close(3), "si_oob_close", 3),
      STEP_CALL(si_oob_reset(3), "si_oob_reset", 3),
      STEP_CALL(si_oob_enable(3, 1), "si_oob_enable", 3, 1),
      STEP_CALL(si_oob_stop(3), "si_oob_stop", 3),
      STEP_CALL(si_oob_table_received(3, 0xC8, 40, 0x5000), "si_oob_table_received", 3, 0xC8, 40, 0x5000),
      STEP_CALL(si_oob_set_current_channel(3, 17, 10, 2, 0x21, 0x1234), "si_oob_set_current_channel", 3, 17, 10, 2,
                0x21, 0x1234),
      STEP_CALL(si_oob_get_ratings(3, &o.record), "si_oob_get_ratings", 3, W(&o.record)),
      STEP_CALL(si_oob_get_cc_services(3, 0x1234, &o.record), "si_oob_get_cc_services", 3, 0x1234, W(&o.record)),
      STEP_CALL(si_oob_get_system_time(3, &o.record), "si_oob_get_system_time", 3, W(&o.record)),

      // The CableCARD manager's hook of the PSIP service.
      STEP_CALL(PODM_NotifySiTable(0x0006, 0x85, 12, nullptr), "PODM_NotifySiTable", 6, 0x85, 12, 0),
  };
  steps_testing::check_calls(calls, fields(), &o, sizeof o);
}

}  // namespace
