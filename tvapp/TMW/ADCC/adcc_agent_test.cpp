// The caption module under the real caption agent, called as the agent
// calls it on its path worker: start-up with both instances, decoding per
// tune, services, the decode mode (automatic let through), the style
// items, engine events 47 and 8, the panel's aspect, expletives, the
// style sample and the line-21 programme. The module's neighbours are
// played as in adcc_testing.h; the agent's own surroundings are recorded
// stand-ins (QE/testing/cc_agent_surroundings_testing.cpp), its settings in memory.
#include <gtest/gtest.h>

#include <cstring>

#include "tvapp/TMW/ADCC/adcc_testing.h"
#include "tvapp/TMW/AVSM/AVSM.h"
#include "tvapp/TMW/QE/agents/agent_cc.h"
#include "tvapp/TMW/QE/testing/psip_ratings_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

constexpr uint32_t kNoColour = 0xFF000000u;

template <typename T>
void out(const char* name, uint32_t word, T value) {
  steps::output(name, word, &value, sizeof value);
}

class AgentOverModule : public adcctest::Captions {
 protected:
  void SetUp() override {
    Captions::SetUp();
    ratingstest::reset();
    // Every style item as broadcast, automatic decode mode, services 1.
    for (uint32_t item : {27u, 29u, 33u, 35u}) apitest::set_word(item, 4);
    for (uint32_t item : {28u, 32u, 34u, 36u, 38u, 39u}) apitest::set_word(item, static_cast<int32_t>(kNoColour));
    apitest::set_word(30, 3);
    apitest::set_word(31, 9);
    apitest::set_word(37, 6);
    apitest::set_word(23, 2);
    apitest::set_word(25, 1);
    apitest::set_word(26, 1);
    ASSERT_EQ(cc_agent_init(0x000E), 0);
    main_ = cc_agent_get_handle(0);
    pip_ = cc_agent_get_handle(1);
    steps::clear();
  }
  void TearDown() override {
    cc_agent_terminate();
    Captions::TearDown();
  }
  // Tunes the path to a source of the type, analogue or digital.
  void tune(int32_t path, int32_t type, int32_t analog, int32_t analog_instance = 0) {
    steps::answer("source_agent_get_current_source_type", type);
    out("source_agent_is_current_source_analog", 1, analog);
    out("streaming_agent_get_analog_instance", 1, analog_instance);
    ASSERT_EQ(cc_agent_start(path), 0);
  }
  AdccWindow* shown_window() {
    AdccInstance* inst = instance(main_);
    EXPECT_EQ(adccState_Lock(inst), 0);
    const AdccWindowDefinition d = adcctest::definition(0, 19, 1);
    EXPECT_EQ(adccState_DefineWindow(inst, inst->stream->active_slot, &d), 0);
    EXPECT_EQ(adccState_Unlock(inst), 0);
    return adccState_GetCurrentWindow(inst, inst->stream->active_slot);
  }
  uint32_t main_ = 0, pip_ = 0;
};

TEST_F(AgentOverModule, StartUpOpensEachInstanceOnceAndTheLastTerminateReleasesTheContext) {
  EXPECT_EQ(main_, 0x0009u);
  EXPECT_EQ(pip_, 0x0109u);
  ASSERT_NE(instance(main_), nullptr);
  EXPECT_NE(instance(main_)->stream, nullptr) << "the main path has captions";
  EXPECT_EQ(instance(pip_)->stream, nullptr) << "the second path only its extended data";
  int32_t pref = 0;
  ASSERT_EQ(ADCC_GetUserPreferences(ADCC_PREF_PEN_SIZE, &pref), 0);
  EXPECT_EQ(pref, -1) << "restored from the settings";

  ASSERT_EQ(cc_agent_init(0x000E), 0);
  EXPECT_EQ(cc_agent_get_handle(0), 0x0009u);
  EXPECT_EQ(cc_agent_get_handle(1), 0x0109u);
  EXPECT_EQ(steps::count("adcc_decode_open"), 0u) << "a second initialisation opens nothing";

  ASSERT_EQ(cc_agent_terminate(), 0);
  EXPECT_EQ(steps::count("adcc_decode_close"), 2u);
  EXPECT_EQ(steps::count("adcc_decode_release_context"), 1u);
  EXPECT_EQ(adcc_instance_at(0), nullptr);
  EXPECT_EQ(adcc_instance_at(1), nullptr);
  ASSERT_EQ(cc_agent_init(0x000E), 0);
}

TEST_F(AgentOverModule, DecodingFollowsThePathsSource) {
  steps::answer("qe_get_current_transaction_id", 0x31);
  tune(0, 1, 0);
  AdccInstance* m = instance(main_);
  EXPECT_EQ(m->stopped, 0u);
  EXPECT_EQ(m->analog_source, 0u);
  EXPECT_EQ(m->path_id, 0x31u);
  EXPECT_EQ(m->stream->digital, 1u) << "automatic: the digital services";
  tune(1, 1, 1, 1);
  AdccInstance* p = instance(pip_);
  EXPECT_EQ(p->stopped, 0u);
  EXPECT_EQ(p->analog_source, 1u);
  EXPECT_EQ(p->capture_port, 1u) << "the second capture port for analogue instance 1";

  EXPECT_EQ(ADCC_InjectPair(main_, 1, 0x94, 0x20), 15) << "a digital instance";
  EXPECT_EQ(ADCC_InjectPair(pip_, 3, 0x94, 0x20), 3);
  EXPECT_EQ(ADCC_InjectPair(pip_, 1, 0x94, 0x20), 0);
  EXPECT_EQ(steps::count("adcc_decode_inject_pair"), 1u);
  ASSERT_EQ(cc_agent_stop(1), 0);
  EXPECT_EQ(p->stopped, 1u);
  EXPECT_EQ(ADCC_InjectPair(pip_, 1, 0x94, 0x20), 15) << "stopped";

  // A media source configures nothing.
  ASSERT_EQ(cc_agent_stop(0), 0);
  tune(0, 5, 0);
  EXPECT_EQ(m->stopped, 1u);
}

TEST_F(AgentOverModule, ServicesAreCheckedByTheModule) {
  EXPECT_EQ(APP_CC_SERVICE_SET(0, 1, 7, 0), 14);
  ASSERT_EQ(APP_CC_SERVICE_SET(0, 0, 8, 1), 0);
  EXPECT_EQ(apitest::word(25), 8);
  uint32_t service = 0;
  ASSERT_EQ(APP_CC_SERVICE_GET(0, 0, &service, 0), 0);
  EXPECT_EQ(service, 8u) << "T4";
  ASSERT_EQ(APP_CC_SERVICE_SET(0, 1, 4, 0), 0);
  ASSERT_EQ(APP_CC_SERVICE_GET(0, 1, &service, 0), 0);
  EXPECT_EQ(service, 4u);
}

TEST_F(AgentOverModule, TheAutomaticDecodeModeComesThrough) {
  tune(0, 1, 0);
  uint32_t mode = 9;
  struct Case {
    uint32_t set, current, in_use;
  };
  for (const Case& c : {Case{2, 2, 1}, Case{0, 0, 0}, Case{1, 1, 1}, Case{2, 2, 1}}) {
    ASSERT_EQ(cc_agent_set_decode_mode(0, c.set), 0);
    ASSERT_EQ(cc_agent_get_current_decode_mode(0, &mode), 0) << "mode " << c.set;
    EXPECT_EQ(mode, c.current) << "mode " << c.set;
    ASSERT_EQ(cc_agent_get_decode_mode(0, &mode), 0);
    EXPECT_EQ(mode, c.in_use) << "mode " << c.set;
  }
  ASSERT_EQ(cc_agent_get_current_decode_mode(1, &mode), 0);
  EXPECT_EQ(mode, 2u) << "the path without captions";
}

TEST_F(AgentOverModule, StyleItemsReachTheWindows) {
  tune(0, 1, 0);
  AdccWindow* w = shown_window();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(cc_agent_set_user_preferences(5, 2), 0);
  EXPECT_EQ(w->pens->size, 2);
  int32_t value = 0;
  ASSERT_EQ(cc_agent_get_user_preferences(5, &value), 0);
  EXPECT_EQ(value, 2);
  ASSERT_EQ(cc_agent_set_user_preferences(5, 3), 0) << "3: as broadcast";
  EXPECT_EQ(w->pens->size, 1);
  ASSERT_EQ(cc_agent_get_user_preferences(5, &value), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(cc_agent_set_user_preferences(0, 5), 3) << "no such justification";
  ASSERT_EQ(cc_agent_set_user_preferences(13, 0x00FF00), 0);
  ASSERT_EQ(cc_agent_get_user_preferences(13, &value), 0);
  EXPECT_EQ(value, 0x00FF00);
  EXPECT_EQ(w->pens->fg, 0xFAAA) << "a line-21 colour leaves digital pens";
}

TEST_F(AgentOverModule, EngineEventsLayTheCaptionsOut) {
  tune(0, 1, 0);
  EDM_CC_SERVICES services{};
  services.count = 1;
  services.entries[0] = EDM_CC_SERVICE{{'e', 'n', 'g', 0}, 1, 0, 1, {}, 0, 0};
  const uint64_t before = steps::count("adccRender_SelectLayout");
  ASSERT_EQ(cc_agent_event_handler(0, 47, sizeof services, &services), 0);
  EXPECT_EQ(steps::count("adccRender_SelectLayout"), before + 1) << "service 1 no longer wide";
  ASSERT_EQ(cc_agent_event_handler(0, 47, sizeof services, &services), 0);
  EXPECT_EQ(steps::count("adccRender_SelectLayout"), before + 1) << "a repeat does nothing";

  AvsmVideoProperties video{};
  video.aspect_code = 3;
  video.display_aspect = 3;
  video.frame_rate_code = 4;
  ASSERT_EQ(cc_agent_event_handler(0, 8, sizeof video, &video), 0);
  EXPECT_EQ(instance(main_)->video_aspect, ADCC_ASPECT_16_9);
  EXPECT_EQ(steps::count("adccRender_SelectLayout"), before + 2);
  EXPECT_EQ(last_words("adcc_decode_set_frame_rate")[1], 4u);

  ASSERT_EQ(cc_agent_set_aspect_ratio(2), 0);
  uint32_t aspect = 0;
  ASSERT_EQ(ADCC_GetCaptionAspectRatio(&aspect), 0);
  EXPECT_EQ(aspect, 2u);
  EXPECT_EQ(steps::count("adccRender_SelectLayout"), before + 3);
}

TEST_F(AgentOverModule, ExpletivesFollowTheAgent) {
  tune(0, 1, 0);
  AdccWindow* w = shown_window();
  ASSERT_NE(w, nullptr);
  AdccInstance* inst = instance(main_);
  ASSERT_EQ(cc_agent_show_expletives(0), 0);
  ASSERT_EQ(adccState_Lock(inst), 0);
  AdccPenAttributes tagged = w->pens->attributes;
  tagged.text_tag = 11;
  ASSERT_EQ(adccState_SetPenAttributes(inst, 1, &tagged), 0);
  ASSERT_EQ(adccState_WriteText(inst, 1, reinterpret_cast<const uint8_t*>("darn"), 4, 0), 0);
  EXPECT_EQ(adcctest::rows_of(w)[0], "");
  ASSERT_EQ(adccState_Unlock(inst), 0);
  ASSERT_EQ(cc_agent_show_expletives(1), 0);
  ASSERT_EQ(adccState_Lock(inst), 0);
  ASSERT_EQ(adccState_WriteText(inst, 1, reinterpret_cast<const uint8_t*>("darn"), 4, 0), 0);
  EXPECT_EQ(adcctest::rows_of(w)[0], "darn");
  ASSERT_EQ(adccState_Unlock(inst), 0);
}

TEST_F(AgentOverModule, TheSampleComesBackAfterATune) {
  ASSERT_EQ(cc_agent_show_sample_text(0, 1, 14), 0);
  uint32_t status = 0;
  ASSERT_EQ(cc_agent_get_sample_text_status(&status), 0);
  EXPECT_EQ(status, 1u);
  AdccInstance* inst = instance(main_);
  EXPECT_EQ(inst->sample_window->definition.anchor_v, 70);
  steps::clear();
  tune(0, 1, 0);
  ASSERT_EQ(last_words("adccRender_ShowSample").size(), 2u) << "shown again";
  EXPECT_EQ(last_words("adccRender_ShowSample")[1], 1u);
  EXPECT_EQ(inst->sample_row, 14u);
  // While it is shown the captions stay off (the display mode kept: on).
  apitest::set_word(24, 1);
  ASSERT_EQ(cc_agent_update_render_state(0, 1), 0);
  ASSERT_EQ(cc_agent_set_render_state(0, 1), 0);
  uint32_t on = 9;
  ASSERT_EQ(ADCC_GetRenderState(main_, &on), 0);
  EXPECT_EQ(on, 0u);
  ASSERT_EQ(cc_agent_show_sample_text(0, 0, 14), 0);
  ASSERT_EQ(cc_agent_get_sample_text_status(&status), 0);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(cc_agent_set_render_state(0, 1), 0);
  ASSERT_EQ(ADCC_GetRenderState(main_, &on), 0);
  EXPECT_EQ(on, 1u);
}

TEST_F(AgentOverModule, RenderStateAndInjectionReachTheModule) {
  apitest::set_word(24, 1);  // the display mode kept: on
  ASSERT_EQ(cc_agent_update_render_state(0, 1), 0);
  ASSERT_EQ(cc_agent_set_render_state(0, 1), 0);
  uint32_t value = 9;
  ASSERT_EQ(ADCC_GetRenderState(main_, &value), 0);
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(cc_agent_set_608_injection(0, 1), 0);
  ASSERT_EQ(ADCC_Get608InjectionState(main_, &value), 0);
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(last_words("ADCC_Set608InjectionState").size(), 0u) << "the real module, not its stand-in";
}

TEST_F(AgentOverModule, TheLineTwentyOneProgrammeIsOneBlock) {
  TMW_EVENT_INFO* info = nullptr;
  ASSERT_EQ(cc_agent_get_current_event_info(0, &info), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Title, nullptr) << "no programme yet";
  EXPECT_EQ(info->Duration, 0u);
  VyrCore_MemFree(info);
  EDM_XDS_PROGRAM& p = instance(main_)->program;
  std::strcpy(p.title, "News");
  p.length_minutes = 30;
  p.captions = 1;
  ASSERT_EQ(cc_agent_get_current_event_info(0, &info), 0);
  ASSERT_NE(info->Title, nullptr);
  EXPECT_EQ(std::string(info->Title, info->TitleLength), "News");
  EXPECT_EQ(info->Duration, 1800u);
  EXPECT_EQ(info->HasCaptions, 1u);
  VyrCore_MemFree(info);
}

}  // namespace
