// The caption entries: argument ranges, the source and scan tests, the
// services the broadcast announces, the display mode and its suspension,
// style preferences and the style sample.
#include <cstring>
#include <functional>
#include <string>

#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_caption.h"
#include "tvapp/TMW/QE/testing/tmw_api_guide_fixture_testing.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using guidetest::Guide;
using guidetest::Words;

// An announced service list of the programme on air, as the event database
// hands it over.
EDM_SERVICE_LIST* services(const std::vector<EDM_INFO_CC_ENTRY>& entries) {
  // Header and entries share one allocation sized for both, so freeing the list also frees its
  // entries. Two entries, for example, need the header size plus twice the entry size, and the
  // same total is stored in the list's size field.
  const uint32_t size = sizeof(EDM_SERVICE_LIST) + static_cast<uint32_t>(entries.size() * sizeof(EDM_INFO_CC_ENTRY));
  auto* list = static_cast<EDM_SERVICE_LIST*>(VyrCore_MemAlloc(size));
  std::memset(list, 0, size);
  list->count = static_cast<uint16_t>(entries.size());
  // Adding 1 steps over one whole header, so the entries begin directly behind it in the block.
  auto* e = reinterpret_cast<EDM_INFO_CC_ENTRY*>(list + 1);
  for (size_t i = 0; i < entries.size(); ++i) e[i] = entries[i];
  // This points back into the same block, so the pointer is valid only as long as the list itself.
  list->entries = e;
  list->size = static_cast<uint16_t>(size);
  return list;
}

// Covers both edges of the two ranges: basic takes 1 to 8 and advanced 1 to 6. A number outside
// its range must answer 2 without reaching the caption module.
TEST_F(Guide, PreferredServicesTakeOnlyTheirNumbers) {
  const struct {
    bool advanced;
    uint32_t service;
    int32_t result;
  } cases[] = {{false, 0, 2}, {false, 9, 2}, {false, 8, 0}, {false, 1, 0}, {true, 0, 2}, {true, 7, 2}, {true, 6, 0}};
  for (const auto& c : cases) {
    // The record is emptied for each case. Otherwise the calls of the accepted basic 8 and 1 would
    // still be counted when advanced 0 is expected to make none.
    steps::clear();
    const int32_t r = c.advanced ? TMW_SetAdvancedCaptionService(c.service) : TMW_SetBasicCaptionService(c.service);
    EXPECT_EQ(r, c.result) << c.advanced << " " << c.service;
    if (c.result == 0) {
      // The second word carries the kind of service, 0 basic and 1 advanced, so advanced 6 is
      // recorded as 0, 1, 6, 1.
      EXPECT_EQ(last_words("APP_CC_SERVICE_SET"), (Words{0, c.advanced ? 1u : 0u, c.service, 1}));
    } else {
      EXPECT_EQ(steps::count("APP_CC_SERVICE_SET"), 0u);
    }
  }
}

// A window's basic service has a narrower range than the preferred one: 5 is refused here,
// although the preferred basic service goes up to 8. Type 2 is refused whatever its number.
TEST_F(Guide, AWindowsServiceTypeAndNumberAreChecked) {
  guidetest::set_source(0, 1);
  const struct {
    TMW_CAPTION_SERVICE service;
    int32_t result;
  } cases[] = {{{0, 5}, 2}, {{1, 5}, 0}, {{2, 1}, 2}, {{0, 4}, 0}, {{1, 7}, 2}, {{0, 0}, 2}};
  for (const auto& c : cases) {
    steps::clear();
    EXPECT_EQ(TMW_SetCaptionService(0, c.service), c.result) << c.service.Type << " " << c.service.Number;
    if (c.result != 0) continue;
    // The order matters: the module is switched to the service's type first, and the number is
    // chosen afterwards.
    EXPECT_EQ(recorded({"cc_agent_set_decode_mode", "APP_CC_SERVICE_SET"}),
              (std::vector<std::string>{"cc_agent_set_decode_mode", "APP_CC_SERVICE_SET"}));
    // The service's type doubles as the decode mode, so advanced service 5 sets mode 1 and basic
    // service 4 sets mode 0.
    EXPECT_EQ(last_words("cc_agent_set_decode_mode"), (Words{0, c.service.Type}));
    EXPECT_EQ(last_words("APP_CC_SERVICE_SET"), (Words{0, c.service.Type, c.service.Number, 1}));
  }
  EXPECT_EQ(steps::count("nvs_agent_set_item"), 0u) << "the decode mode item stays";
}

TEST_F(Guide, CaptionsOfAWindowFollowItsSourceType) {
  // A full scan runs during the whole loop. Only the tuner, type 1, is held up by it and answers
  // 6. Types 2 to 4 pass without the scan being asked about, and 5 to 7 answer 3, scan or not.
  scan_state(1);
  const struct {
    int32_t type;
    int32_t result;
  } cases[] = {{1, 6}, {2, 0}, {3, 0}, {4, 0}, {5, 3}, {6, 3}, {7, 3}};
  for (const auto& c : cases) {
    guidetest::set_source(0, c.type);
    TMW_CAPTION_SERVICE service{};
    EXPECT_EQ(TMW_GetCaptionService(0, &service), c.result) << c.type;
    EXPECT_EQ(TMW_SetCaptionService(0, {1, 2}), c.result) << c.type;
  }
  // Both refusals concern the window and not the source. They answer 2, and the test then expects
  // the window check to have left a report.
  EXPECT_EQ(TMW_SetCaptionService(1, {1, 2}), 2) << "a set with one path";
  EXPECT_EQ(TMW_SetCaptionService(2, {1, 2}), 2);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().text, "window( PresWindow )");
}

// Walks through three outcomes: an announced service returns its announcement, an unannounced
// basic service returns defaults with success, and an unannounced advanced service returns 2.
TEST_F(Guide, TheServiceInfoComesFromTheAnnouncementsOrDefaults) {
  guidetest::set_source(0, 1);
  scan_state(3);
  out("channel_agent_get_current_channel", 1, CmChannelKey{7, 1});
  // The module decodes basic service 3 now.
  out("cc_agent_get_current_decode_mode", 1, uint32_t{0});
  // The module's answer is written to the call's argument at index 2, counted from zero; the
  // decode mode above goes to index 1.
  out("APP_CC_SERVICE_GET", 2, uint32_t{3});
  TMW_CAPTION_SERVICE_INFO info{};
  // The list does hold a number 3, but as an advanced service. Basic 3 must not match it, so type
  // and number both have to agree.
  guidetest::set_cc_services(2, services({{1, 3, "spa", 1, 0, 0}, {0, 1, "fra", 0, 1, 0}}));
  EXPECT_EQ(TMW_GetCurrentCaptionServiceInfo(0, &info), 0);
  EXPECT_EQ(info.Type, 0u);
  EXPECT_EQ(info.Number, 3u);
  EXPECT_STREQ(info.Language, "eng") << "an unannounced basic service";
  // The announcements are requested for the channel on air, here 7-1 as prepared above.
  EXPECT_EQ(last_words("edm_agent_get_current_cc_services"), (Words{0, 7, 1}));

  // Each query is given a newly built list. This time basic 1 is the second entry, so the search
  // has to go past the first one to find it.
  guidetest::set_cc_services(2, services({{1, 3, "spa", 1, 0, 0}, {0, 1, "fra", 0, 1, 0}}));
  const TMW_CAPTION_SERVICE field1{0, 1};
  EXPECT_EQ(TMW_GetCaptionServiceInfo(0, &field1, &info), 0);
  EXPECT_STREQ(info.Language, "fra");
  EXPECT_EQ(info.WideAspectRatio, 1u);

  guidetest::set_cc_services(2, services({{1, 3, "spa", 1, 0, 0}}));
  const TMW_CAPTION_SERVICE digital3{1, 3};
  EXPECT_EQ(TMW_GetCaptionServiceInfo(0, &digital3, &info), 0);
  EXPECT_STREQ(info.Language, "spa");
  EXPECT_EQ(info.EasyReader, 1u);

  // The module decodes advanced service 4, which nobody announces.
  out("cc_agent_get_current_decode_mode", 1, uint32_t{1});
  out("APP_CC_SERVICE_GET", 2, uint32_t{4});
  guidetest::set_cc_services(1, services({{1, 3, "spa", 1, 0, 0}}));
  // Cleared so that the type and number checked below can only come from this call and not from
  // the query before it.
  info = {};
  // The call fails, yet type and number are still filled in, so a caller can learn which service
  // is decoded even when nothing is announced about it.
  EXPECT_EQ(TMW_GetCurrentCaptionServiceInfo(0, &info), 2);
  EXPECT_EQ(info.Type, 1u);
  EXPECT_EQ(info.Number, 4u);
  const Words get = last_words("APP_CC_SERVICE_GET");
  ASSERT_EQ(get.size(), 4u);
  EXPECT_EQ(get[1], 1u) << "the advanced service";
  EXPECT_EQ(get[3], 0u) << "the one decoded, not the stored one";
  EXPECT_EQ(TMW_GetCaptionServiceInfo(0, nullptr, &info), 2);
}

// The list's own count bounds the announcements read, whatever count the
// agent reports beside it: what lies past them was never announced.
TEST_F(Guide, OnlyTheServicesTheListCountsAreAnnounced) {
  guidetest::set_source(0, 1);
  scan_state(3);
  out("channel_agent_get_current_channel", 1, CmChannelKey{7, 1});
  const TMW_CAPTION_SERVICE field1{0, 1};
  // The wanted entry, basic 1, is the second in the list, so it is found only when both counts
  // reach 2. With 2 and 1, in either order, the smaller count hides it and the default "eng" comes
  // back.
  struct Case {
    const char* what;
    uint16_t reported;  // by the agent
    uint16_t listed;    // by the list
    const char* language;
  } const cases[] = {
      {"both count the entry", 2, 2, "fra"},
      {"the agent counts more than the list", 2, 1, "eng"},
      {"the list counts more than the agent", 1, 2, "eng"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EDM_SERVICE_LIST* list = services({{1, 3, "spa", 1, 0, 0}, {0, 1, "fra", 0, 1, 0}});
    // Only the count is lowered; both entries stay in the block. Reading too far would therefore
    // find "fra" and fail the check plainly, instead of running into foreign memory.
    list->count = c.listed;
    guidetest::set_cc_services(c.reported, list);
    TMW_CAPTION_SERVICE_INFO info{};
    EXPECT_EQ(TMW_GetCaptionServiceInfo(0, &field1, &info), 0);
    EXPECT_EQ(info.Number, 1u);
    EXPECT_STREQ(info.Language, c.language);
  }
}

// The mode is written to its settings item even when the call answers 6, so a choice made during a
// scan is not lost. The running captions are left alone until a call made without a scan.
TEST_F(Guide, DisplayModesAreStoredBeforeTheScanTest) {
  guidetest::set_source(0, 1);
  scan_state(2);
  EXPECT_EQ(TMW_SetCaptionDisplay(0, 2), 6);
  EXPECT_EQ(apitest::word(TMW_ITEM_CAPTION_DISPLAY), 2);
  EXPECT_EQ(TMW_SaveCaptionDisplay(0, 1), 6);
  EXPECT_EQ(apitest::word(TMW_ITEM_CAPTION_DISPLAY), 1);
  EXPECT_EQ(steps::count("cc_agent_update_render_state"), 0u);
  uint32_t mode = 9;
  EXPECT_EQ(TMW_GetCaptionDisplay(0, &mode), 6);
  // Mode 3 answers 2 and not 6, so the range is tested before the scan.
  EXPECT_EQ(TMW_SetCaptionDisplay(0, 3), 2);

  // State 3 is neither the full scan, 1, nor the single-channel scan, 2, so the guard lets the
  // calls through.
  scan_state(3);
  EXPECT_EQ(TMW_SetCaptionDisplay(0, 2), 0);
  EXPECT_EQ(last_words("cc_agent_update_render_state"), (Words{0, 2}));
  EXPECT_EQ(TMW_GetCaptionDisplay(0, &mode), 0);
  EXPECT_EQ(mode, 2u);
}

// Showing passes the stored display mode to the module, and hiding passes 0. With the mode at 2,
// show 1 sends 2 and show 0 sends 0. With the mode at 0 there is nothing to send: showing answers
// 1 and hiding 0. The case with 7 proves that any non-zero value shows.
TEST_F(Guide, SuspendingCaptionsFollowsTheDisplayMode) {
  const struct {
    int32_t display;
    uint32_t show;
    int32_t result;
    Words update;  // the render state call, none when empty
  } cases[] = {{0, 1, 1, {}}, {0, 0, 0, {}}, {2, 1, 0, {0, 2}}, {2, 0, 0, {0, 0}}, {1, 7, 0, {0, 1}}};
  for (const auto& c : cases) {
    steps::clear();
    apitest::set_word(TMW_ITEM_CAPTION_DISPLAY, c.display);
    EXPECT_EQ(TMW_SuspendCaptions(c.show), c.result) << c.display << " " << c.show;
    if (c.update.empty()) {
      EXPECT_EQ(steps::count("cc_agent_update_render_state"), 0u);
    } else {
      EXPECT_EQ(last_words("cc_agent_update_render_state"), c.update);
    }
  }
  // No readiness test; the main path's scan test.
  tmw_HostReset();
  apitest::set_word(TMW_ITEM_CAPTION_DISPLAY, 1);
  EXPECT_EQ(TMW_SuspendCaptions(1), 0);
  // The scan counts here because path 0 now shows the tuner; the call before it succeeded without
  // this setup.
  guidetest::set_source(0, 1);
  scan_state(1);
  EXPECT_EQ(TMW_SuspendCaptions(1), 6);
}

// Index, settings item and module number are three separate numberings. Indexes 0 and 1 use items
// 27 and 28, but index 6 uses item 37 and module number 12, so none can be computed from another
// by a fixed offset.
TEST_F(Guide, StylePreferencesKeepTheirItemAndReachTheModule) {
  const struct {
    uint32_t index;
    int32_t value;
    uint32_t item;
    Words module;
  } cases[] = {{4, 9, 31, {6, 7}},
               {4, 3, 31, {6, 3}},
               {4, -1, 31, {6, 7}},
               {0, 2, 27, {0, 2}},
               {1, 0x123456, 28, {1, 0x123456}},
               {6, 5, 37, {12, 5}},
               {10, 4, 35, {10, 4}}};
  for (const auto& c : cases) {
    EXPECT_EQ(TMW_SetCaptionPreference(c.index, c.value), 0) << c.index;
    // The item keeps the caller's value unchanged. For index 4 the values 9 and -1 reach the
    // module as 7, while the item, and the reading below, still give 9 and -1.
    EXPECT_EQ(apitest::word(c.item), c.value) << c.index;
    EXPECT_EQ(last_words("cc_agent_set_user_preferences"), c.module) << c.index;
    int32_t back = 0;
    EXPECT_EQ(TMW_GetCaptionPreference(c.index, &back), 0);
    EXPECT_EQ(back, c.value);
  }
  // Index 11 is one past the last preference and is refused for setting and reading alike.
  EXPECT_EQ(TMW_SetCaptionPreference(11, 0), 2);
  EXPECT_EQ(TMW_GetCaptionPreference(11, nullptr), 2);
  EXPECT_EQ(TMW_GetCaptionPreference(0, nullptr), 2);
  // A value the module refuses is kept all the same.
  steps::answer_once("cc_agent_set_user_preferences", 3);
  // The module's own code 3 is not handed through; the caller gets the API's -65535, and the
  // report names the call that failed.
  EXPECT_EQ(TMW_SetCaptionPreference(2, 7), -65535);
  EXPECT_EQ(apitest::word(29), 7);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().text, "cc_agent_set_user_preferences( item , Value )");
}

// The numbering crosses over: text, which is 0, lives in item 39 and goes to the module as 13,
// while background, which is 1, lives in item 38 and goes as 14.
TEST_F(Guide, BasicCaptionColoursUseTheirOwnItems) {
  EXPECT_EQ(TMW_SetAnalogCaptionColor(0, 0xFF00), 0);
  EXPECT_EQ(apitest::word(39), 0xFF00);
  EXPECT_EQ(last_words("cc_agent_set_user_preferences"), (Words{13, 0xFF00}));
  EXPECT_EQ(TMW_SetAnalogCaptionColor(1, 0xFF), 0);
  EXPECT_EQ(apitest::word(38), 0xFF);
  EXPECT_EQ(TMW_SetAnalogCaptionColor(2, 0), 2);
  // The reading comes from the module.
  out("cc_agent_get_user_preferences", 1, int32_t{0x00AA00});
  int32_t colour = 0;
  EXPECT_EQ(TMW_GetAnalogCaptionColor(1, &colour), 0);
  // The background item still holds 0xFF from the setting above, so getting 0x00AA00 proves that
  // the stored item was not used.
  EXPECT_EQ(colour, 0x00AA00);
  EXPECT_EQ(last_words("cc_agent_get_user_preferences")[0], 14u);
  EXPECT_EQ(TMW_GetAnalogCaptionColor(0, nullptr), 2);
}

TEST_F(Guide, TheSampleStopsRenderingUnderTheCompositionLock) {
  // Row 15 is the first one refused, and the refusal comes before anything is drawn; row 14 below
  // is the last one accepted.
  EXPECT_EQ(TMW_ShowCaptionSample(1, 15), 2);
  EXPECT_EQ(steps::count("cc_agent_show_sample_text"), 0u);

  steps::clear();
  EXPECT_EQ(TMW_ShowCaptionSample(1, 14), 0);
  // Rendering stops first, then the sample is drawn between the two lock calls, so drawing never
  // overlaps with composition.
  EXPECT_EQ(recorded({"cc_agent_set_render_state", "PMCM_LockCompEnv", "cc_agent_show_sample_text"}),
            (std::vector<std::string>{"cc_agent_set_render_state", "PMCM_LockCompEnv", "cc_agent_show_sample_text",
                                      "PMCM_LockCompEnv"}));
  EXPECT_EQ(last_words("cc_agent_show_sample_text"), (Words{0, 1, 14}));
  EXPECT_EQ(last_words("PMCM_LockCompEnv")[1], 0u) << "unlocked last";

  steps::clear();
  // Removing the sample does not check the row, so 99 is passed on as it is. Rendering resumes
  // only after the sample is gone.
  EXPECT_EQ(TMW_ShowCaptionSample(0, 99), 0);
  EXPECT_EQ(last_words("cc_agent_show_sample_text"), (Words{0, 0, 99}));
  EXPECT_EQ(recorded({"cc_agent_show_sample_text", "cc_agent_set_render_state"}).back(), "cc_agent_set_render_state");
  EXPECT_EQ(last_words("cc_agent_set_render_state"), (Words{0, 1}));

  // Rendering that cannot be stopped shows nothing; a failed lock draws nothing.
  steps::clear();
  steps::answer_once("cc_agent_set_render_state", 5);
  EXPECT_EQ(TMW_ShowCaptionSample(1, 3), 0);
  EXPECT_EQ(steps::count("PMCM_LockCompEnv"), 0u);
  steps::answer_once("PMCM_LockCompEnv", 40);
  EXPECT_EQ(TMW_ShowCaptionSample(1, 3), 2);
  // The record has not been cleared since before the two failures, so this zero covers both of
  // them.
  EXPECT_EQ(steps::count("cc_agent_show_sample_text"), 0u);
}

// Runs one set of entries through two refusals: 6 while a scan runs on a tuner path and 4 in
// standby.
TEST_F(Guide, CaptionEntriesWaitForTheSetAndTheScan) {
  const std::vector<std::function<int32_t()>> entries = {
      [] { return TMW_SetBasicCaptionService(1); },
      [] { return TMW_SetAdvancedCaptionService(1); },
      [] {
        uint32_t v = 0;
        return TMW_GetBasicCaptionService(&v);
      },
      [] { return TMW_SetCaptionDecodeMode(1); },
      [] { return TMW_SetCaptionPreference(0, 1); },
      [] { return TMW_SetAnalogCaptionColor(0, 1); },
      [] { return TMW_ShowCaptionSample(0, 1); },
  };
  // Only path 1 is given the tuner here, which is enough for the either-path form of the scan
  // guard.
  guidetest::set_source(1, 1);
  scan_state(2);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i](), 6) << i << ": the tuner of either path";
  tmw_HostReset();
  started_in_standby();
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i](), 4) << i;
  // The set is still in standby, yet mode 3 answers 2, so the argument is checked before
  // readiness.
  EXPECT_EQ(TMW_SetCaptionDecodeMode(3), 2);
}

// The module is asked first and the item is written only after it accepts. The refused mode 1
// therefore leaves the stored 2 in place.
TEST_F(Guide, TheDecodeModeIsPassedOnAndStored) {
  EXPECT_EQ(TMW_SetCaptionDecodeMode(2), 0);
  EXPECT_EQ(last_words("cc_agent_set_decode_mode"), (Words{0, 2}));
  EXPECT_EQ(apitest::word(TMW_ITEM_CAPTION_DECODE_MODE), 2);
  uint32_t mode = 0;
  EXPECT_EQ(TMW_GetCaptionDecodeMode(&mode), 0);
  EXPECT_EQ(mode, 2u);
  steps::answer_once("cc_agent_set_decode_mode", 4);
  EXPECT_EQ(TMW_SetCaptionDecodeMode(1), 2);
  EXPECT_EQ(apitest::word(TMW_ITEM_CAPTION_DECODE_MODE), 2) << "a refused mode is not stored";
}

}  // namespace
