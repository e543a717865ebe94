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
      STEP_CALL(tmw_switch_source(0, 5), "tmw_switch_source", 0, 5),
      STEP_CALL(TMW_SetSource(1, 3), "TMW_SetSource", 1, 3),
      STEP_CALL(TMW_IsPipActive(&o.u1), "TMW_IsPipActive", W(&o.u1)),
      STEP_CALL(TMW_GetAudioSwap(&o.u2), "TMW_GetAudioSwap", W(&o.u2)),
      STEP_CALL(TMW_GetCurrentEventInfo(&o.event), "TMW_GetCurrentEventInfo", W(&o.event)),
      STEP_CALL(TMW_GetZoomPanSettings(4, &o.b1, nullptr, nullptr), "TMW_GetZoomPanSettings", 4, W(&o.b1), 0, 0),
      STEP_CALL(TMW_SetPreferredViewMode(0, 3), "TMW_SetPreferredViewMode", 0, 3),
      STEP_CALL(TMW_StartUpdate(1), "TMW_StartUpdate", 1),


      // What the channel agent asks of the caption, PSIP and streaming agents.
      STEP_CALL(cc_agent_set_608_injection(0, 1), "cc_agent_set_608_injection", 0, 1),
      STEP_CALL(cc_agent_check_rating(1), "cc_agent_check_rating", 1),
      STEP_CALL(psip_agent_check_rating(0), "psip_agent_check_rating", 0),

      // Caption agent.
      STEP_CALL(cc_agent_start(1), "cc_agent_start", 1),
      STEP_CALL(cc_agent_stop(0), "cc_agent_stop", 0),
      STEP_CALL(cc_agent_standby(1), "cc_agent_standby", 1),
      STEP_CALL(APP_CC_SERVICE_GET(0, 1, &o.u1, 1), "APP_CC_SERVICE_GET", 0, 1, W(&o.u1), 1),
      STEP_CALL(APP_CC_SERVICE_SET(0, 0, 64, 1), "APP_CC_SERVICE_SET", 0, 0, 64, 1),
      STEP_CALL(cc_agent_get_current_decode_mode(0, &o.u2), "cc_agent_get_current_decode_mode", 0, W(&o.u2)),
      STEP_CALL(cc_agent_set_decode_mode(0, 2), "cc_agent_set_decode_mode", 0, 2),
      STEP_CALL(cc_agent_update_render_state(1, 2), "cc_agent_update_render_state", 1, 2),
      STEP_CALL(cc_agent_set_render_state(0, 1), "cc_agent_set_render_state", 0, 1),
      STEP_CALL(cc_agent_set_user_preferences(6, 3), "cc_agent_set_user_preferences", 6, 3),
      STEP_CALL(cc_agent_get_user_preferences(13, &o.i1), "cc_agent_get_user_preferences", 13, W(&o.i1)),
      STEP_CALL(cc_agent_restore_settings(), "cc_agent_restore_settings"),
      STEP_CALL(cc_agent_show_expletives(0), "cc_agent_show_expletives", 0),
      STEP_CALL(cc_agent_show_sample_text(0, 1, 12), "cc_agent_show_sample_text", 0, 1, 12),
      STEP_CALL(cc_agent_set_aspect_ratio(3), "cc_agent_set_aspect_ratio", 3),
      STEP_VOID(cc_agent_get_analog_rating(1, &o.u1, &o.u2), "cc_agent_get_analog_rating", 1, W(&o.u1), W(&o.u2)),
      STEP_CALL(cc_agent_get_current_event_info(0, &o.event), "cc_agent_get_current_event_info", 0, W(&o.event)),
      STEP_CALL(tmw_normalize_xds_rating(0x50000123), "tmw_normalize_xds_rating", 0x50000123),

      // PSIP agent.
      STEP_CALL(psip_agent_get_current_rating(0, &o.rating), "psip_agent_get_current_rating", 0, W(&o.rating)),
      STEP_CALL(psip_agent_set_us_tv_rating(3, 0x1E, 1, 1), "psip_agent_set_us_tv_rating", 3, 0x1E, 1, 1),
      STEP_CALL(psip_agent_get_us_tv_rating(3, 0x02, &o.i1), "psip_agent_get_us_tv_rating", 3, 2, W(&o.i1)),
      STEP_CALL(psip_agent_set_us_tv_youth_rating(1, 1, 0, 1), "psip_agent_set_us_tv_youth_rating", 1, 1, 0, 1),
      STEP_CALL(psip_agent_set_us_tv_child_rating(2, 1, 1, 0), "psip_agent_set_us_tv_youth_rating", 2, 1, 1, 0),
      STEP_CALL(psip_agent_get_us_tv_youth_rating(1, 1, &o.i2), "psip_agent_get_us_tv_youth_rating", 1, 1, W(&o.i2)),
      STEP_CALL(psip_agent_get_us_tv_child_rating(0, 1, &o.i2), "psip_agent_get_us_tv_youth_rating", 0, 1, W(&o.i2)),
      STEP_CALL(psip_agent_set_us_movie_rating(5, 1, 1), "psip_agent_set_us_movie_rating", 5, 1, 1),
      STEP_CALL(psip_agent_get_us_movie_rating(8, &o.i1), "psip_agent_get_us_movie_rating", 8, W(&o.i1)),
      STEP_CALL(psip_agent_set_canada_level(1, 4, 1, 0), "psip_agent_set_canada_level", 1, 4, 1, 0),
      STEP_CALL(psip_agent_get_canada_level(0, 6, &o.i2), "psip_agent_get_canada_level", 0, 6, W(&o.i2)),
      STEP_CALL(psip_agent_set_unrated_block(1), "psip_agent_set_unrated_block", 1),
      STEP_CALL(psip_agent_get_unrated_block(&o.i1), "psip_agent_get_unrated_block", W(&o.i1)),
      STEP_VOID(psip_agent_save_ratings(), "psip_agent_save_ratings"),
      STEP_CALL(psip_agent_apply_ratings(), "psip_agent_apply_ratings"),
      STEP_CALL(psip_agent_recheck_ratings(), "psip_agent_apply_ratings"),
      STEP_VOID(psip_agent_reapply_ratings(1), "psip_agent_reapply_ratings", 1),
      STEP_VOID(psip_agent_reset_rrt(0), "psip_agent_reapply_ratings", 0),
      STEP_CALL(psip_agent_get_rrt_info(5, o.region_name, &o.u1, &o.u2), "psip_agent_get_rrt_info", 5,
                W(o.region_name), W(&o.u1), W(&o.u2)),
      STEP_CALL(psip_agent_get_rrt_dimension(5, 2, o.dimension_name, &o.i1, &o.u3), "psip_agent_get_rrt_dimension",
                5, 2, W(o.dimension_name), W(&o.i1), W(&o.u3)),
      STEP_CALL(psip_agent_get_rrt_level_text(5, 2, 3, o.abbreviation, o.level_text), "psip_agent_get_rrt_level_text",
                5, 2, 3, W(o.abbreviation), W(o.level_text)),
      STEP_CALL(psip_agent_set_rrt_level_block(5, 1, 4, 1, 1), "psip_agent_set_rrt_level_block", 5, 1, 4, 1, 1),
      STEP_CALL(psip_agent_get_rrt_level_block(5, 1, 4, &o.i2), "psip_agent_get_rrt_level_block", 5, 1, 4, W(&o.i2)),
      STEP_CALL(psip_agent_set_rrt_language(lang_), "psip_agent_set_rrt_language", W(lang_)),
      STEP_CALL(psip_agent_get_rrt_language(o.language), "psip_agent_get_rrt_language", W(o.language)),
      STEP_CALL(psip_agent_update_rrt(5), "psip_agent_update_rrt", 5),
      STEP_CALL(psip_agent_rrt_stub(1), "psip_agent_rrt_stub", 1),

      // The agents' engine side: start-up, event handlers and the handle mappers.
      STEP_VOID(psip_agent_init_ratings(), "psip_agent_init_ratings"),
      STEP_VOID(psip_agent_ratings_updated(0, 12, payload_), "psip_agent_ratings_updated", 0, 12, W(payload_)),
      STEP_VOID(psip_agent_rrt_updated(1, 20, payload_), "psip_agent_rrt_updated", 1, 20, W(payload_)),
      STEP_CALL(psip_agent_is_blocked(0, &o.i1), "psip_agent_is_blocked", 0, W(&o.i1)),
      STEP_VOID(psip_agent_reset_ratings(), "psip_agent_reset_ratings"),
      STEP_VOID(psip_agent_clear_rrt(), "psip_agent_clear_rrt"),
      STEP_CALL(cc_agent_init(0x0E), "cc_agent_init", 0x0E),
      STEP_CALL(cc_agent_terminate(), "cc_agent_terminate"),
      STEP_CALL(cc_agent_event_handler(1, 8, 56, payload_), "cc_agent_event_handler", 1, 8, 56, W(payload_)),
      STEP_CALL(cc_agent_get_handle(0), "cc_agent_get_handle", 0),
      STEP_CALL(cc_agent_handle_to_path(0x0109, &o.i1), "cc_agent_handle_to_path", 0x0109, W(&o.i1)),
      // The other agents' entries that the streaming agent calls (records by value).
      STEP_CALL(cc_agent_acquire_rating(0, &o.i1), "cc_agent_acquire_rating", 0, W(&o.i1)),
  };
  steps_testing::check_calls(calls, fields(), &o, sizeof o);
}

}  // namespace
