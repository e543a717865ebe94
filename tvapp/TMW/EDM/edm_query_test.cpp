// The event database's queries: time windows, answer records, event steps,
// channel records and navigation.
#include "tvapp/TMW/EDM/edm_testing.h"

namespace {

using edmtest::Database;
using edmtest::kNow;
using edmtest::kOffset;

using EdmQuery = Database;

// 10-1's guide around now (kNow): one on the air, two in the next hour,
// one later.
void guide(Database& d) {
  // Each of the first three events starts in the second the one before it ends: Next at kNow +
  // 600, Later at kNow + 1800. Nothing is on from kNow + 3600 until Tonight at kNow + 7200. The
  // window tests depend on these edges, so moving a start or a duration changes their expected
  // titles.
  ASSERT_EQ(d.store({10, 1, 1, 1, kNow - 600, 1200, "On air"}), 0);
  ASSERT_EQ(d.store({10, 1, 1, 2, kNow + 600, 1200, "Next"}), 0);
  ASSERT_EQ(d.store({10, 1, 1, 3, kNow + 1800, 1800, "Later"}), 0);
  ASSERT_EQ(d.store({10, 1, 1, 4, kNow + 7200, 600, "Tonight"}), 0);
}

TEST_F(EdmQuery, WindowsFromNowGiveTheProgrammeOnAirTheHourOrTheWholeGuide) {
  guide(*this);
  // These rows all ask from start 0, which is taken as now. A window leaves out its end: with
  // length 600, Next starts exactly at kNow + 600 and is not listed. Length 3600 stops short of
  // Tonight, and length 0 sets no end at all. The maximum cuts the list from the back, keeping the
  // earliest events.
  const struct {
    uint32_t length;
    uint32_t max;
    std::vector<std::string> titles;
  } cases[] = {
      {600, 100, {"On air"}},        {3600, 100, {"On air", "Next", "Later"}},
      {3600, 2, {"On air", "Next"}}, {0, 100, {"On air", "Next", "Later", "Tonight"}},
      {1, 100, {"On air"}},
  };
  for (const auto& c : cases) {
    const auto a = events(10, 1, 0, c.length, c.max);
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.titles, c.titles) << "length " << c.length << " max " << c.max;
  }
  // A given start: what covers it or starts within the window; a maximum of
  // 0 gives one event.
  EXPECT_EQ(events(10, 1, kNow + 600, 1300).titles, (std::vector<std::string>{"Next", "Later"}));
  EXPECT_EQ(events(10, 1, kNow + 600, 0, 0).titles, std::vector<std::string>{"Next"});
  // Tonight ends at kNow + 7800, so nothing is left from here on. A channel that has events still
  // answers 0 with an empty list, unlike one that holds none, which answers EDM_ERR_NOTHING.
  EXPECT_EQ(events(10, 1, kNow + 9000, 0).titles, std::vector<std::string>{});
  EXPECT_EQ(events(10, 1, kNow + 9000, 0).result, 0);
  // The programme on the air (GPS time without the offset).
  const CmChannelKey key{10, 1};
  uint16_t count = 0;
  EDM_EVENT_INFO* info = nullptr;
  // One second before On air ends and Next begins.
  edmtest::Database::set_now(kNow + 599, kOffset);
  ASSERT_EQ(EDM_GetCurrentEvent(edm_, &key, &count, &info), 0);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(info->title, "On air");
  VyrCore_MemFree(info);
}

// An event is on the air from its start for its length in seconds: [start, start + length). In the second one
// ends the next one (starting then) is on the air, and after a gap nothing is, whichever query asks: the caption
// entries of the event on the air and its caption services.
TEST_F(EdmQuery, AnEventIsOnTheAirFromItsStartUntilTheSecondItEnds) {
  // Keys are 20 plus the caption service number, so the event key in an answer can be checked from
  // the expected service alone. A and B touch at kNow + 600; B ends at kNow + 1200, which leaves a
  // gap of 600 seconds before C.
  ASSERT_EQ(store({10, 1, 1, 21, kNow - 600, 1200, "A", {edmtest::caption(1)}}), 0);
  ASSERT_EQ(store({10, 1, 1, 22, kNow + 600, 600, "B", {edmtest::caption(2)}}), 0);
  ASSERT_EQ(store({10, 1, 1, 23, kNow + 1800, 600, "C", {edmtest::caption(3)}}), 0);
  const struct {
    uint32_t now;
    uint8_t service;  // of the event on the air, 0 none
  } cases[] = {
      {kNow - 601, 0},  {kNow - 600, 1},  {kNow + 599, 1},  {kNow + 600, 2},
      {kNow + 1199, 2}, {kNow + 1200, 0}, {kNow + 1799, 0}, {kNow + 1800, 3},
  };
  const CmChannelKey key{10, 1};
  for (const auto& c : cases) {
    // Widened to 64 bits before subtracting, so that a time before kNow prints as a negative
    // offset such as -601 and does not wrap.
    SCOPED_TRACE(testing::Message() << "now " << static_cast<int64_t>(c.now) - kNow);
    set_now(c.now, kOffset);
    EDM_CC_SERVICE out[2] = {};
    // Starts at a value no row expects, so a call that leaves the count unwritten fails the check.
    // The same holds for listed below.
    uint32_t count = 9;
    ASSERT_EQ(EDM_GetCcServices(edm_, &key, out, 2, &count), 0);
    EXPECT_EQ(count, c.service ? 1u : 0u);
    if (c.service && count) {
      EXPECT_EQ(out[0].service_number, c.service);
    }
    uint16_t listed = 9;
    EDM_SERVICE_LIST* list = nullptr;
    ASSERT_EQ(EDM_GetCurrentCcServices(edm_, &key, &listed, &list), 0);
    EXPECT_EQ(listed, c.service ? 1u : 0u);
    if (c.service) {
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->event_key, 20u + c.service);
      EXPECT_EQ(static_cast<const EDM_INFO_CC_ENTRY*>(list->entries)[0].service, c.service);
    } else {
      // Having nothing on the air is not an error here: the call answers 0 with a count of 0 and
      // no list.
      EXPECT_EQ(list, nullptr);
    }
    VyrCore_MemFree(list);
  }
}

TEST_F(EdmQuery, AnUnseenChannelGetsAnEmptyRecordAndAnswers77) {
  // This lookup has to come before the query, because the query itself makes the channel's record,
  // as the second lookup shows.
  EXPECT_EQ(channel(10, 2), nullptr);
  const auto a = events(10, 2, 0, 600);
  EXPECT_EQ(a.result, EDM_ERR_NOTHING);
  ASSERT_NE(channel(10, 2), nullptr);
  EXPECT_EQ(channel(10, 2)->events, nullptr);
  EXPECT_EQ(events(99, 9, 0, 600).result, EDM_ERR_CHANNEL_UNKNOWN) << "not in the map";
}

TEST_F(EdmQuery, TextsEndWithAZeroAndArePaddedToWholeWords) {
  // The length counts the closing zero, and the bytes round it up to a multiple of 4. "Seven c" is
  // 7 + 1 = 8 and needs no padding; "Eight ch" is 8 + 1 = 9 and takes 12.
  const struct {
    std::string description;
    uint16_t length;
    uint32_t bytes;
  } cases[] = {{"Seven c", 8, 8}, {"Eight ch", 9, 12}, {"", 0, 0}};
  uint32_t key = 10;
  for (const auto& c : cases) {
    ++key;
    // Starts lie 10000 seconds apart, so the one-second window asked for below can meet only this
    // row's event.
    const uint32_t start = kNow + key * 10000;
    ASSERT_EQ(store({10, 1, 1, key, start, 60, "T"}), 0);
    if (!c.description.empty()) {
      ASSERT_EQ(store_text(10, 1, 1, key, c.description), 0);
    }
    const CmChannelKey vc{10, 1};
    uint16_t count = 0;
    EDM_EVENT_INFO* info = nullptr;
    ASSERT_EQ(EDM_GetEvents(edm_, &vc, start, 1, 1, &count, &info), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(info->description_length, c.length);
    EXPECT_EQ(info->title_length, 2u);
    // The record takes 104 bytes, then the padded description, then the title "T" with its zero,
    // padded to 4. For "Eight ch" that is 104 + 12 + 4 = 120.
    EXPECT_EQ(info->size, 104u + c.bytes + 4u) << c.description;
    EXPECT_STREQ(info->description_language, "eng");
    if (c.length) {
      EXPECT_EQ(info->description, reinterpret_cast<char*>(info + 1));
      EXPECT_EQ(std::string(info->description), c.description);
    }
    // The texts lie in the same block as the record, description first, so the single free
    // releases them too and no text pointer may be used after it.
    EXPECT_EQ(info->title, reinterpret_cast<char*>(info + 1) + c.bytes);
    VyrCore_MemFree(info);
  }
}

TEST_F(EdmQuery, AnswerRecordsCarryCaptionsRatingsAndTheGuideLanguagesText) {
  EDM_CC_SERVICE line21 = edmtest::caption(1, false);
  line21.line21_field = 1;
  ASSERT_EQ(store({10, 1, 1, 5, kNow + 100, 60, "Movie", {edmtest::caption(3), line21}, {{1, 0, 4}, {2, 1, 3}}}), 0);
  uint32_t size = 0;
  // A text with a Spanish string first: the guide's language wins.
  EDM_EXTENDED_TEXT* t = edmtest::make_text(10, 1, 1, 5, "Texto", 0, &size, "spa");
  ASSERT_EQ(EDM_StoreExtendedInfo(edm_, size, t), 0);
  const CmChannelKey vc{10, 1};
  uint16_t count = 0;
  EDM_EVENT_INFO* info = nullptr;
  ASSERT_EQ(EDM_GetEvents(edm_, &vc, kNow + 100, 1, 1, &count, &info), 0);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(info->event_key, 5u);
  EXPECT_EQ(info->source_id, 1u);
  EXPECT_EQ(info->duration, 60u);
  ASSERT_EQ(info->caption_count, 2u);
  EXPECT_EQ(info->captions[0].digital, 1u);
  EXPECT_EQ(info->captions[0].service, 3u);
  EXPECT_EQ(info->captions[1].service, 3u) << "line 21, field 2";
  EXPECT_STREQ(info->captions[1].language, "eng");
  ASSERT_EQ(info->rating_count, 2u);
  EXPECT_EQ(info->ratings[1].region, 2u);
  EXPECT_EQ(info->ratings[1].value, 3u);
  EXPECT_EQ(std::string(info->description), "Texto") << "the only string, whatever its language";
  // "Texto" and "Movie" each take 5 characters and a zero, padded to 8, which gives the two 8s.
  // The 48 and the 40 hold the two captions and the two ratings. The total is 208.
  EXPECT_EQ(info->size, 104u + 48u + 8u + 40u + 8u);
  VyrCore_MemFree(info);
}

TEST_F(EdmQuery, EventStepsGoToTheNextOrPreviousKey) {
  guide(*this);
  // Only the channel and the event key are filled in; the start time stays 0, so the step has to
  // work from the key.
  EDM_EVENT_INFO from{};
  from.major = 10;
  from.minor = 1;
  // Steps do not wrap: forward from 4 and back from 1 find nothing. The starting key need not
  // exist, since forward from 0 gives event 1.
  const struct {
    uint32_t key;
    bool forward;
    int32_t result;
    uint32_t answer;
  } cases[] = {{2, true, 0, 3},
               {2, false, 0, 1},
               {4, true, EDM_ERR_NOTHING, 0},
               {1, false, EDM_ERR_NOTHING, 0},
               {0, true, 0, 1}};
  for (const auto& c : cases) {
    from.event_key = c.key;
    uint16_t count = 0;
    EDM_EVENT_INFO* out = nullptr;
    const int32_t r =
        c.forward ? EDM_GetNextEvent(edm_, &from, &count, &out) : EDM_GetPreviousEvent(edm_, &from, &count, &out);
    EXPECT_EQ(r, c.result) << c.key;
    if (c.result == 0) {
      ASSERT_EQ(count, 1u);
      EXPECT_EQ(out->event_key, c.answer);
      EXPECT_EQ(out->minor, 1);
    }
    VyrCore_MemFree(out);
  }
}

TEST_F(EdmQuery, ChannelRecordsCarryTheChannelsOwnText) {
  // Event key 0 puts the text on the channel itself and not on one of its events.
  ASSERT_EQ(store_text(10, 1, 1, 0, "News all day", 1), 0);
  ASSERT_EQ(store_text(10, 2, 2, 0, "", 1), 0);
  // The record alone is 28 bytes. "News all day" has 12 characters, so its length with the zero is
  // 13 and it takes 16 bytes.
  const struct {
    CmChannelKey key;
    uint16_t length;
    uint16_t size;
  } cases[] = {{{10, 1}, 13, 28 + 16}, {{10, 2}, 0, 28}, {{10, 3}, 0, 28}};
  for (const auto& c : cases) {
    uint16_t count = 0;
    EDM_CHANNEL_INFO* info = nullptr;
    ASSERT_EQ(EDM_GetVirtualChannel(edm_, &c.key, &count, &info), 0);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(info->minor, c.key.minor);
    EXPECT_EQ(info->length, c.length);
    EXPECT_EQ(info->size, c.size);
    if (c.length) {
      EXPECT_STREQ(info->text, "News all day");
      EXPECT_STREQ(info->language, "eng");
    } else {
      EXPECT_EQ(info->text, nullptr);
    }
    VyrCore_MemFree(info);
  }
  // Every channel of major 10, in order; the caller's minor ends at the last.
  CmChannelKey major{10, 0};
  uint16_t count = 0;
  EDM_CHANNEL_INFO* all = nullptr;
  ASSERT_EQ(EDM_GetMinorChannels(edm_, &major, &count, &all), 0);
  ASSERT_EQ(count, 3u);
  EXPECT_EQ(major.minor, 3);
  // Records differ in size with their texts, so each is reached by adding the size of the one
  // before. The first takes 28 + 16 = 44 bytes; plain indexing with all[1] would land inside its
  // text.
  const auto* second = reinterpret_cast<const EDM_CHANNEL_INFO*>(reinterpret_cast<const uint8_t*>(all) + all->size);
  EXPECT_EQ(second->minor, 2);
  EXPECT_EQ(second->source_id, 2u);
  VyrCore_MemFree(all);
  CmChannelKey none{7, 0};
  EXPECT_EQ(EDM_GetMinorChannels(edm_, &none, &count, &all), EDM_ERR_NOTHING);
}

TEST_F(EdmQuery, NavigationWalksTheMapsChannels) {
  // Each non-null from points at the from_value of its own row by index, so inserting or
  // reordering rows means renumbering these pointers. A null from starts at the first channel of
  // the map. Stepping past the last channel, 10-3, gives the same error as starting from a channel
  // that is not in the map.
  const struct {
    bool forward;
    const CmChannelKey* from;
    CmChannelKey from_value;
    int32_t result;
    CmChannelKey answer;
  } cases[] = {
      {true, nullptr, {}, 0, {4, 0}},
      {true, &cases[1].from_value, {4, 0}, 0, {10, 1}},
      {true, &cases[2].from_value, {10, 3}, EDM_ERR_CHANNEL_UNKNOWN, {}},
      {false, &cases[3].from_value, {10, 2}, 0, {10, 1}},
      {true, &cases[4].from_value, {55, 5}, EDM_ERR_CHANNEL_UNKNOWN, {}},
  };
  for (const auto& c : cases) {
    uint16_t count = 0;
    EDM_CHANNEL_INFO* info = nullptr;
    const int32_t r = c.forward ? EDM_GetNextVirtualChannel(edm_, c.from, &count, &info)
                                : EDM_GetPreviousVirtualChannel(edm_, c.from, &count, &info);
    EXPECT_EQ(r, c.result);
    if (r == 0) {
      ASSERT_EQ(count, 1u);
      EXPECT_EQ(info->major, c.answer.major);
      EXPECT_EQ(info->minor, c.answer.minor);
    }
    VyrCore_MemFree(info);
  }
}

TEST_F(EdmQuery, NullOutputsAndLevelZeroAnswerBeforeAnyWork) {
  const CmChannelKey vc{10, 1};
  uint16_t count = 0;
  EDM_EVENT_INFO* info = nullptr;
  EXPECT_EQ(EDM_GetEvents(edm_, &vc, 0, 600, 1, nullptr, &info), EDM_ERR_NULL);
  EXPECT_EQ(EDM_GetEvents(edm_, &vc, 0, 600, 1, &count, nullptr), EDM_ERR_NULL);
  EXPECT_EQ(EDM_GetCurrentLevel(edm_, nullptr), EDM_ERR_NULL);
  ASSERT_EQ(EDM_SetCurrentLevel(edm_, 0), 0);
  EXPECT_EQ(EDM_GetEvents(edm_, &vc, 0, 600, 1, &count, &info), EDM_ERR_NOTHING);
  EDM_SERVICE_LIST* list = nullptr;
  EXPECT_EQ(EDM_GetCurrentRatings(edm_, &vc, &count, &list), EDM_ERR_NOTHING);
  // Channel 10-1 is in the map, so a query that got as far as the channel would have made its
  // record. Its absence shows that both the null checks and the level check come first.
  EXPECT_EQ(channel(10, 1), nullptr) << "no channel record was made";
  ASSERT_EQ(EDM_SetCurrentLevel(edm_, 1), 0);
}

}  // namespace
