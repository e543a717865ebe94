// The programme guide's lists (handles, texts, rating words), its language,
// the programme on air and the composition entries.
#include <cstring>
#include <string>

#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/QE/agents/agent_standby.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/TMW/QE/testing/tmw_api_guide_fixture_testing.h"
#include "tvapp/TMW/QE/frame/tmw_time.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using guidetest::Guide;
using guidetest::Words;

struct Event {
  std::string title;  // as the database gives it (`with_nul`: plus its NUL)
  std::string description;
  uint32_t duration;
  uint16_t captions;
  std::vector<EDM_INFO_RATING_ENTRY> ratings;
};

// A chain of event records in one heap block, as the event database answers:
// each record followed by its ratings and texts, its size leading to the next.
EDM_EVENT_INFO* chain(const std::vector<Event>& events, bool with_nul) {
  const uint32_t extra = with_nul ? 1 : 0;
  std::vector<uint32_t> sizes;
  uint32_t total = 0;
  for (const Event& e : events) {
    uint32_t size = sizeof(EDM_EVENT_INFO) + static_cast<uint32_t>(e.ratings.size() * sizeof(EDM_INFO_RATING_ENTRY)) +
                    static_cast<uint32_t>(e.title.size() + e.description.size()) + 2 * extra;
    size = (size + 3) & ~3u;
    sizes.push_back(size);
    total += size;
  }
  auto* block = static_cast<uint8_t*>(VyrCore_MemAlloc(total));
  std::memset(block, 0, total);
  uint8_t* at = block;
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    auto* r = reinterpret_cast<EDM_EVENT_INFO*>(at);
    uint8_t* p = at + sizeof(EDM_EVENT_INFO);
    r->start.tm_year = 126;
    r->start.tm_mday = 19;
    r->start.tm_hour = static_cast<int>(20 + i);
    r->duration = e.duration;
    r->caption_count = e.captions;
    r->rating_count = static_cast<uint16_t>(e.ratings.size());
    r->ratings = reinterpret_cast<EDM_INFO_RATING_ENTRY*>(p);
    for (const EDM_INFO_RATING_ENTRY& x : e.ratings) {
      std::memcpy(p, &x, sizeof x);
      p += sizeof x;
    }
    r->title = reinterpret_cast<char*>(p);
    r->title_length = static_cast<uint8_t>(e.title.size() + extra);
    std::memcpy(p, e.title.data(), e.title.size());
    p += e.title.size() + extra;
    r->description = reinterpret_cast<char*>(p);
    r->description_length = static_cast<uint16_t>(e.description.size() + extra);
    std::memcpy(p, e.description.data(), e.description.size());
    r->size = static_cast<uint16_t>(sizes[i]);
    at += sizes[i];
  }
  return reinterpret_cast<EDM_EVENT_INFO*>(block);
}

struct tm evening() {
  struct tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 19;
  t.tm_hour = 20;
  t.tm_isdst = -1;
  return t;
}

const std::vector<Event> kTwo = {
    {"News", "The day's news", 1800, 1, {{1, 0, 3, {}}, {1, 2, 1, {}}, {2, 1, 3, {}}, {2, 2, 5, {}}, {3, 0, 2, {}}}},
    {"Film", "", 7200, 0, {{2, 0, 6, {}}}},
};

TEST_F(Guide, ANewListMakesTheOldHandleStale) {
  uint32_t first = 0, second = 0;
  guidetest::set_events(0, 2, chain(kTwo, true));
  ASSERT_EQ(TMW_GetEpgEvents(7, 1, evening(), 10, &first), 0);
  guidetest::set_events(0, 1, chain({kTwo[1]}, true));
  ASSERT_EQ(TMW_GetEpgEvents(7, 1, evening(), 10, &second), 0);
  EXPECT_NE(first, second);
  uint16_t count = 0;
  TMW_EVENT_INFO info{};
  EXPECT_EQ(TMW_GetEpgEventCount(first, &count), 2);
  EXPECT_EQ(TMW_GetEpgEvent(first, 0, &info), 2);
  EXPECT_EQ(TMW_ReleaseEpgEvents(first), 2);
  EXPECT_EQ(TMW_GetEpgEventCount(second, &count), 0);
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(TMW_GetEpgEvent(second, 1, &info), 2) << "past the count";
  EXPECT_EQ(TMW_GetEpgEvent(second, 0, nullptr), 2);
  EXPECT_EQ(TMW_ReleaseEpgEvents(second), 0);
  EXPECT_EQ(TMW_ReleaseEpgEvents(second), 2) << "released twice";
  EXPECT_EQ(TMW_GetEpgEventCount(second, &count), 2);
}

TEST_F(Guide, RecordsCarryTerminatedTextsAndFoldedRatings) {
  for (bool with_nul : {false, true}) {
    uint32_t h = 0;
    guidetest::set_events(0, 2, chain(kTwo, with_nul));
    ASSERT_EQ(TMW_GetEpgEvents(7, 1, evening(), 10, &h), 0);
    TMW_EVENT_INFO news{}, film{};
    ASSERT_EQ(TMW_GetEpgEvent(h, 0, &news), 0);
    ASSERT_EQ(TMW_GetEpgEvent(h, 1, &film), 0);
    EXPECT_STREQ(news.Title, "News") << with_nul;
    EXPECT_STREQ(news.Description, "The day's news");
    EXPECT_STREQ(film.Title, "Film");
    EXPECT_STREQ(film.Description, "");
    EXPECT_EQ(news.TitleLength, 4u + with_nul) << "the database's length";
    EXPECT_EQ(news.Duration, 1800u);
    EXPECT_EQ(news.StartTime.tm_hour, 20);
    EXPECT_EQ(film.StartTime.tm_hour, 21);
    EXPECT_EQ(news.HasCaptions, 1u);
    EXPECT_EQ(film.HasCaptions, 0u);
    // Region 1: dimension 0 in the top nibble, 2 two nibbles below; region 2
    // takes dimensions 0 and 1 only (the last wins); region 3 is skipped.
    EXPECT_EQ(news.Rating1, 0x30100000u);
    EXPECT_EQ(news.Rating2, 0x3Fu);
    EXPECT_EQ(film.Rating2, 0xF6u);
    EXPECT_EQ(film.Rating1, 0u);
    EXPECT_EQ(TMW_ReleaseEpgEvents(h), 0);
  }
}

TEST_F(Guide, TheQueryAsksForTheRequestedSpan) {
  uint32_t h = 0;
  struct tm start = evening();
  TMW_SYSTEM_TIME gps{};
  tmw_time_to_gps(&start, &gps);
  guidetest::set_events(77, 0, nullptr);
  EXPECT_EQ(TMW_GetEpgEvents(12, -2, start, 65541, &h), 0);
  EXPECT_EQ(last_words("edm_agent_get_events"), (Words{0, 12, u(-2), gps.gpsSeconds, 0xFFFFFFFEu - gps.gpsSeconds, 5}));
  uint16_t count = 9;
  EXPECT_EQ(TMW_GetEpgEventCount(h, &count), 0) << "nothing in the database: a valid, empty list";
  EXPECT_EQ(count, 0u);
  TMW_EVENT_INFO info{};
  EXPECT_EQ(TMW_GetEpgEvent(h, 0, &info), 2);

  guidetest::set_events(77, 0, nullptr);
  EXPECT_EQ(TMW_GetEpgEventsInWindow(12, 1, start, 3600, &h), 0);
  EXPECT_EQ(last_words("edm_agent_get_events"), (Words{0, 12, 1, gps.gpsSeconds, 3600, 0xFFFF}));
  EXPECT_EQ(TMW_GetEpgEvents(12, 1, start, 1, nullptr), 2);
}

TEST_F(Guide, AFailedQueryKeepsTheListAndItsHandle) {
  uint32_t h = 0, h2 = 0;
  guidetest::set_events(0, 2, chain(kTwo, true));
  ASSERT_EQ(TMW_GetEpgEvents(7, 1, evening(), 10, &h), 0);
  guidetest::set_events(5, 0, nullptr);
  EXPECT_EQ(TMW_GetEpgEvents(7, 1, evening(), 10, &h2), -65534);
  uint16_t count = 0;
  EXPECT_EQ(TMW_GetEpgEventCount(h, &count), 0);
  EXPECT_EQ(count, 2u);
  standby_agent_standby();
  EXPECT_EQ(TMW_GetEpgEvents(7, 1, evening(), 10, &h2), 4);
  EXPECT_EQ(TMW_GetEpgEventCount(h, &count), 0) << "no readiness test for the reading";
}

TEST_F(Guide, TheGuideLanguageTakesThreeLettersAtMost) {
  const struct {
    const char* text;
    int32_t result;
    const char stored[4];
  } cases[] = {{"spa", 0, {'s', 'p', 'a', 0}},
               {"", 0, {0, 0, 0, 0}},
               {"fr", 0, {'f', 'r', 0, 0}},
               {"engl", 2, {'f', 'r', 0, 0}}};
  for (const auto& c : cases) {
    EXPECT_EQ(TMW_SetEpgLanguage(c.text), c.result) << c.text;
    char item[4] = {1, 1, 1, 1};
    apitest::read_item(TMW_ITEM_EPG_LANGUAGE, item);
    EXPECT_EQ(std::memcmp(item, c.stored, 4), 0) << c.text;
    char back[4] = {};
    EXPECT_EQ(TMW_GetEpgLanguage(back), 0);
    EXPECT_EQ(std::memcmp(back, c.stored, 4), 0);
  }
  EXPECT_EQ(TMW_SetEpgLanguage(nullptr), 2);
  EXPECT_EQ(TMW_GetEpgLanguage(nullptr), 2);
}

TEST_F(Guide, TheProgrammeOnAirComesFromTheChannelsKind) {
  TMW_EVENT_INFO* info = nullptr;
  out("channel_agent_get_current_channel", 1, CmChannelKey{-2, -2});
  EXPECT_EQ(TMW_GetCurrentEventInfo(&info), 1) << "no channel";

  out("channel_agent_get_current_channel", 1, CmChannelKey{3, -2});
  out("channel_agent_is_analog", 3, int32_t{1});
  auto* block = static_cast<TMW_EVENT_INFO*>(VyrCore_MemAlloc(sizeof(TMW_EVENT_INFO)));
  *block = TMW_EVENT_INFO{};
  block->Rating1 = 0x41230000;
  out("cc_agent_get_current_event_info", 1, block);
  steps::answer("tmw_normalize_xds_rating", 0x40000000);
  ASSERT_EQ(TMW_GetCurrentEventInfo(&info), 0);
  ASSERT_EQ(info, block);
  EXPECT_EQ(info->Rating1, 0x40000000u) << "only what belongs to the age level";
  EXPECT_EQ(last_words("tmw_normalize_xds_rating"), (Words{0x41230000}));

  // Digital without an event of its own: the extended data, as it is.
  steps::clear();
  block->Rating1 = 0x41230000;
  out("channel_agent_get_current_channel", 1, CmChannelKey{7, 1});
  out("channel_agent_is_analog", 3, int32_t{0});
  out("cc_agent_get_current_event_info", 1, block);
  ASSERT_EQ(TMW_GetCurrentEventInfo(&info), 0);
  EXPECT_EQ(recorded({"psip_agent_get_event_info", "cc_agent_get_current_event_info"}),
            (std::vector<std::string>{"psip_agent_get_event_info", "cc_agent_get_current_event_info"}));
  EXPECT_EQ(info->Rating1, 0x41230000u);
  EXPECT_EQ(steps::count("tmw_normalize_xds_rating"), 0u);
  VyrCore_MemFree(block);

  steps::answer_once("channel_agent_get_current_channel", 6);
  EXPECT_EQ(TMW_GetCurrentEventInfo(&info), 6);
  EXPECT_EQ(info, nullptr);
  tmw_HostReset();
  EXPECT_EQ(TMW_GetCurrentEventInfo(&info), 4);
}

TEST_F(Guide, TheSurfaceIsLockedOnlyWithAFlagOfZeroOrOne) {
  PmcmSurface surface{};
  EXPECT_EQ(TMW_LockSurface(0, &surface, 2), 2);
  EXPECT_EQ(TMW_LockSurface(0, nullptr, 1), 2);
  EXPECT_EQ(TMW_RegisterSurface(0, nullptr), 2);
  EXPECT_EQ(steps::count("PMCM_LockRendSurface") + steps::count("PMCM_SetRendSurface"), 0u);
  EXPECT_EQ(TMW_LockSurface(0, &surface, 1), 0);
  EXPECT_EQ(steps::count("PMCM_LockRendSurface"), 1u);
  EXPECT_EQ(TMW_RegisterSurface(0, &surface), 0);
  EXPECT_EQ(steps::count("PMCM_SetRendSurface"), 1u);
  EXPECT_EQ(TMW_StartComposition(2), 2);
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports().back().text, "window( PresWin )");
  steps::answer_once("PMCM_Start", 40);
  EXPECT_EQ(TMW_StartComposition(0), 2);
  EXPECT_EQ(reports().back().text, "pmcm_agent_start( focus )");
  EXPECT_EQ(TMW_StopComposition(0), 0);
  EXPECT_EQ(steps::count("PMCM_Stop"), 1u);
  tmw_HostReset();
  EXPECT_EQ(TMW_StopComposition(0), 0) << "no readiness test";
}

}  // namespace
