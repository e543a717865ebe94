// The event database's stores: channel records, the level, eviction at the
// memory limit, re-sent events, programme-on-air updates, line-21
// programmes and the clean-up.
#include "tvapp/TMW/EDM/edm_testing.h"

namespace {

using edmtest::Database;
using edmtest::EventSpec;
using edmtest::kNow;

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new edmtest::Environment);

using EdmStore = Database;

// Every store here takes its event block over: make_event allocates it and the test never frees
// it, so the store must free it on its error paths too. The expected answers show how a handle is
// read. With 0x0D in the low byte, the byte above it picks the instance: 0 and 5 are out of range,
// 2 is in range but not started, and 1 is the one SetUp starts. A low byte of 0x0E fails as a
// wrong handle even with index 1.
TEST_F(EdmStore, HandlesAreCheckedAndARefusedRecordIsFreed) {
  const struct {
    uint32_t handle;
    int32_t result;
  } cases[] = {
      {0x050D, EDM_ERR_INDEX}, {0x000D, EDM_ERR_INDEX}, {0x020D, EDM_ERR_NOT_INITIALISED}, {0x010E, EDM_ERR_HANDLE}};
  for (const auto& c : cases) {
    uint32_t size = 0;
    EDM_EVENT* e = edmtest::make_event({10, 1, 1, 5, kNow, 60}, &size);
    EXPECT_EQ(EDM_StoreEventInfo(c.handle, size, e), c.result) << std::hex << c.handle;  // freed: the leak check
  }
  uint32_t index = 0;
  // SetUp has already started instance 1, so starting it again is an error; 5 is out of range here
  // just as it is inside a handle.
  EXPECT_EQ(EDM_Initialize(1, &index), EDM_ERR_ALREADY);
  EXPECT_EQ(EDM_Initialize(5, &index), EDM_ERR_INDEX);
  EXPECT_EQ(EDM_Standby(0x030D, 1), EDM_ERR_NOT_INITIALISED);
  EXPECT_EQ(EDM_Standby(edm_, 1), 0);
}

TEST_F(EdmStore, AnUnknownSourceLandsUnderMinusOneAndIsFoundByItsSourceId) {
  // The event names no channel, just source 2. It has been on the air for 10 of its 600 seconds.
  ASSERT_EQ(store({-1, -1, 2, 7, kNow - 10, 600, "Lost"}), 0);
  EdmChannel* unknown = channel(-1, -1);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->source_id, 2);
  // 10-2 carries source 2: its query finds the event and gives it 10-2's numbers.
  const auto a = events(10, 2, 1, 0);
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.titles, std::vector<std::string>{"Lost"});
  EXPECT_EQ(events(10, 1, 1, 0).titles.size(), 0u) << "10-1 has another source";
}

// 10-1 and 10-3 both carry source 1 in the fixture's map. The event's channel numbers choose the
// list, so the same key and source stored under both give two lists with one event each, not one
// list shared through the source id.
TEST_F(EdmStore, TwoMapChannelsWithOneSourceIdKeepSeparateCopies) {
  ASSERT_EQ(store({10, 1, 1, 7, kNow + 100, 600, "Shared"}), 0);
  ASSERT_EQ(store({10, 3, 1, 7, kNow + 100, 600, "Shared"}), 0);
  EXPECT_EQ(events_of(10, 1), 1u);
  EXPECT_EQ(events_of(10, 3), 1u);
  EXPECT_NE(channel(10, 1), channel(10, 3));
  // The channel list runs in channel order.
  std::vector<int32_t> order;
  // The FORWARD end is the first node, and following the FORWARD links leads to the last one,
  // which is also the BACKWARD end.
  for (EdmListNode* n = instance()->channels->end[EDM_LIST_FORWARD]; n; n = n->link[EDM_LIST_FORWARD]) {
    order.push_back(static_cast<EdmChannel*>(n->data)->minor);
  }
  EXPECT_EQ(order, (std::vector<int32_t>{1, 3}));
}

// Level 0 is a quiet state, not an error: stores still answer 0 but leave nothing behind, while a
// query answers EDM_ERR_NOTHING. Going back to level 1 does not bring the dropped events back, so
// key 8 has to be stored a second time before it counts.
TEST_F(EdmStore, LevelZeroKeepsNothingAndAnswersZero) {
  ASSERT_EQ(store({10, 1, 1, 7, kNow + 100, 600}), 0);
  ASSERT_EQ(store_text(10, 1, 1, 7, "text"), 0);
  // The refused level must leave the running one unchanged, so this comes before the switch to 0.
  EXPECT_EQ(EDM_SetCurrentLevel(edm_, 2), EDM_ERR_LEVEL);
  ASSERT_EQ(EDM_SetCurrentLevel(edm_, 0), 0);
  // 9 is no valid level, so reading 0 afterwards proves that the call wrote its answer.
  uint32_t level = 9;
  EXPECT_EQ(EDM_GetCurrentLevel(edm_, &level), 0);
  EXPECT_EQ(level, 0u);
  EXPECT_EQ(events_of(10, 1), 0u) << "level 0 drops the lists";
  EXPECT_NE(channel(10, 1), nullptr) << "the channel records stay";
  EXPECT_EQ(store({10, 1, 1, 8, kNow + 900, 600}), 0);
  EXPECT_EQ(store_text(10, 1, 1, 8, "text"), 0);
  EXPECT_EQ(events_of(10, 1), 0u);
  EXPECT_EQ(events(10, 1, 1, 0).result, EDM_ERR_NOTHING);
  ASSERT_EQ(EDM_SetCurrentLevel(edm_, 1), 0);
  EXPECT_NE(instance()->queue, nullptr) << "level 1 makes the pending queue again";
  EXPECT_EQ(store({10, 1, 1, 8, kNow + 900, 600}), 0);
  EXPECT_EQ(events_of(10, 1), 1u);
}

// The limit covers the bytes of all lists together, so the test fills the database until one more
// event cannot fit and then tries both sides of the latest start time. An earlier event displaces
// the latest one; an event at or after the latest is dropped itself.
TEST_F(EdmStore, AboveTheLimitTheLatestEventsGoFirstAndALaterEventIsRefused) {
  // Events far in the future (none on the air) of about 16 KiB each.
  const uint32_t base = kNow + 100000;
  EventSpec s{10, 1, 1, 0, 0, 60};
  s.padding = 16000;
  uint32_t size = 0;
  // This event is built and freed just to learn its size. Title and padding stay the same below,
  // and key and start do not change the size, so one measurement holds for every event in the
  // loop.
  VyrCore_MemFree(edmtest::make_event(s, &size));
  uint32_t n = 0;
  // The loop ends as soon as one more event and 16 bytes would pass the limit. The next store
  // therefore has to make room or give up.
  while (edm_list_bytes() + size + 16 <= EDM_LIMIT_BYTES) {
    s.key = n;
    // Starts are 100 seconds apart and each event lasts 60, so none overlap and the list order
    // follows the key: event n - 1 is the latest.
    s.start = base + 100 * n;
    ASSERT_EQ(store(s), 0);
    ++n;
  }
  ASSERT_EQ(events_of(10, 1), n);
  EdmChannel* ch = channel(10, 1);
  auto latest = [&] { return static_cast<EDM_EVENT*>(ch->events->end[EDM_LIST_BACKWARD]->data)->start_time; };
  ASSERT_EQ(latest(), base + 100 * (n - 1));

  // An earlier event pushes the latest one out.
  s.key = 5000;
  // Earlier than every stored event, so it must land at the front. One comes in and one goes out,
  // which keeps the count at n. With n = 10, the event at base + 900 leaves and base + 800 becomes
  // the latest.
  s.start = base - 100;
  ASSERT_EQ(store(s), 0);
  EXPECT_EQ(events_of(10, 1), n);
  EXPECT_EQ(static_cast<EDM_EVENT*>(ch->events->end[EDM_LIST_FORWARD]->data)->event_key, 5000u);
  EXPECT_EQ(latest(), base + 100 * (n - 2));
  EXPECT_LE(edm_list_bytes(), EDM_LIMIT_BYTES);

  // One that starts at or after the latest stored event is refused.
  for (const uint32_t start : {base + 100 * (n - 2), base + 100 * n}) {
    // With n = 10 the latest start is now base + 800. The two tries start at 800, which is equal,
    // and at 1000, which is later; an equal start does not displace the stored event.
    s.key = 6000;
    s.start = start;
    // A drop for lack of room still answers 0, so a caller cannot learn from the result whether
    // its event was kept.
    EXPECT_EQ(store(s), 0);
    EXPECT_EQ(latest(), base + 100 * (n - 2));
    EXPECT_EQ(events_of(10, 1), n);
  }
}

// An event counts as unchanged when its times match, even if its title differs. The title is
// replaced in both cases; the text survives the first repeat, where start and duration are the
// same, and goes when the duration grows from 600 to 900.
TEST_F(EdmStore, AnEventSentAgainUnchangedKeepsItsTextAChangedOneLosesIt) {
  ASSERT_EQ(store({10, 1, 1, 7, kNow + 100, 600, "First"}), 0);
  ASSERT_EQ(store_text(10, 1, 1, 7, "About the first"), 0);
  ASSERT_EQ(store({10, 1, 1, 7, kNow + 100, 600, "First again"}), 0);
  auto a = events(10, 1, 1, 0);
  EXPECT_EQ(a.titles, std::vector<std::string>{"First again"});
  EXPECT_EQ(a.descriptions, std::vector<std::string>{"About the first"});
  ASSERT_EQ(store({10, 1, 1, 7, kNow + 100, 900, "Longer"}), 0);
  a = events(10, 1, 1, 0);
  EXPECT_EQ(a.titles, std::vector<std::string>{"Longer"});
  EXPECT_EQ(a.descriptions, std::vector<std::string>{""});
}

TEST_F(EdmStore, RatingsBeforeTheEventWaitAsPendingAndGiveWayToTheEvent) {
  // Header and entries form one block, with the entries pointer aimed just behind the header. The
  // update takes the block over, so the test does not free it.
  const uint32_t size = sizeof(EDM_RATINGS) + 2 * sizeof(EDM_RATING);
  auto* r = static_cast<EDM_RATINGS*>(VyrCore_MemAlloc(size));
  std::memset(r, 0, size);
  r->major = 10;
  r->minor = 2;
  r->count = 2;
  r->entries = reinterpret_cast<EDM_RATING*>(r + 1);
  r->entries[0] = {1, 0, 4};
  r->entries[1] = {1, 2, 1};
  ASSERT_EQ(EDM_UpdateCurrentEventRatings(edm_, r, size), 0);
  const CmChannelKey key{10, 2};
  uint16_t count = 0;
  EDM_SERVICE_LIST* list = nullptr;
  ASSERT_EQ(EDM_GetCurrentRatings(edm_, &key, &count, &list), 0);
  ASSERT_EQ(count, 2u);
  auto* entries = static_cast<EDM_INFO_RATING_ENTRY*>(list->entries);
  EXPECT_EQ(entries[0].value, 4u);
  EXPECT_EQ(entries[1].dimension, 2u);
  // A 28-byte header and two entries of 20 bytes each.
  EXPECT_EQ(list->size, 28u + 40u);
  // The answer is a block of its own that the caller frees; the pending record stays with the
  // database.
  VyrCore_MemFree(list);

  // The event on the air arrives with its own advisory: the pending record goes.
  ASSERT_EQ(store({10, 2, 2, 9, kNow - 60, 600, "On air", {}, {{1, 0, 2}}}), 0);
  EXPECT_EQ(instance()->pending_ratings, nullptr);
  ASSERT_EQ(EDM_GetCurrentRatings(edm_, &key, &count, &list), 0);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(static_cast<EDM_INFO_RATING_ENTRY*>(list->entries)[0].value, 2u);
  EXPECT_EQ(list->event_key, 9u);
  VyrCore_MemFree(list);
}

TEST_F(EdmStore, PendingCaptionServicesAnswerAtMostTheRecordsThirtyTwoEntries) {
  // 10-2 has no event list: each record becomes the pending one. The
  // engine's record has room for 32 entries; a count above that is not
  // read past the record.
  const struct {
    uint32_t count;
    uint16_t listed;
  } cases[] = {{31, 31}, {32, 32}, {33, 32}, {40, 32}};
  const CmChannelKey key{10, 2};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    auto* cc = static_cast<EDM_CC_SERVICES*>(VyrCore_MemAlloc(sizeof(EDM_CC_SERVICES)));
    std::memset(cc, 0, sizeof *cc);
    cc->major = 10;
    cc->minor = 2;
    cc->count = c.count;
    // All 32 entries are filled whatever the count says, numbered 1 to 32, so a wrong offset or
    // order would show up in the loop at the end.
    for (uint8_t i = 0; i < EDM_CC_SERVICES_MAX; ++i) cc->entries[i] = edmtest::caption(static_cast<uint8_t>(i + 1));
    ASSERT_EQ(EDM_UpdateCcServices(edm_, cc, sizeof *cc), 0);
    // The database keeps the very block it was given, not a copy, so the caller must not free it
    // or use it for something else.
    ASSERT_EQ(instance()->pending_cc, cc);
    uint16_t count = 0;
    EDM_SERVICE_LIST* list = nullptr;
    ASSERT_EQ(EDM_GetCurrentCcServices(edm_, &key, &count, &list), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(count, c.listed);
    EXPECT_EQ(list->count, c.listed);
    // The record is filled without a source id; 2 is the one the fixture's map gives 10-2.
    EXPECT_EQ(list->source_id, 2u);
    // 24 bytes per entry behind a 28-byte header: 31 entries make 772 bytes, and 32, 33 and 40 all
    // make 796. The size follows the listed count, not the count in the record.
    EXPECT_EQ(list->size, 28u + 24u * c.listed);
    const auto* entries = static_cast<const EDM_INFO_CC_ENTRY*>(list->entries);
    for (uint16_t i = 0; i < list->count; ++i) EXPECT_EQ(entries[i].service, i + 1u) << i;
    VyrCore_MemFree(list);
  }
}

// The event arrives with one caption entry, and the update brings three (services 4, 5 and 6).
// More entries than the event's block was built with force a new block, and the title and the
// separately stored text must come through that.
TEST_F(EdmStore, CaptionServicesOfTheProgrammeOnAirReplaceOrGrowItsEntries) {
  ASSERT_EQ(store({10, 1, 1, 9, kNow - 60, 600, "On air", {edmtest::caption(1)}}), 0);
  ASSERT_EQ(store_text(10, 1, 1, 9, "Kept"), 0);
  auto* cc = static_cast<EDM_CC_SERVICES*>(VyrCore_MemAlloc(sizeof(EDM_CC_SERVICES)));
  std::memset(cc, 0, sizeof *cc);
  cc->major = 10;
  cc->minor = 1;
  cc->count = 3;
  for (uint8_t i = 0; i < 3; ++i) cc->entries[i] = edmtest::caption(static_cast<uint8_t>(4 + i));
  ASSERT_EQ(EDM_UpdateCcServices(edm_, cc, sizeof *cc), 0);
  // The event was rebuilt with three entries; its title and text stay.
  const auto a = events(10, 1, 1, 0);
  EXPECT_EQ(a.titles, std::vector<std::string>{"On air"});
  EXPECT_EQ(a.descriptions, std::vector<std::string>{"Kept"});

  // The caller's array takes at most its capacity.
  EDM_CC_SERVICE out[3];
  // 0xAB marks the array, so an entry the call did not write can be recognised.
  std::memset(out, 0xAB, sizeof out);
  const CmChannelKey key{10, 1};
  uint32_t count = 0;
  // Three services are stored but there is room for two. The count answers how many were copied,
  // not how many exist.
  ASSERT_EQ(EDM_GetCcServices(edm_, &key, out, 2, &count), 0);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(out[0].service_number, 4);
  EXPECT_EQ(out[1].service_number, 5);
  EXPECT_EQ(out[2].service_number, 0xAB) << "nothing past the capacity";
  ASSERT_EQ(EDM_GetCcServices(edm_, &key, out, 3, &count), 0);
  EXPECT_EQ(count, 3u);
  const CmChannelKey unseen{10, 3};
  // 10-3 shares source 1 with 10-1, yet it does not answer with the services of 10-1; without a
  // list of its own it is an error.
  EXPECT_EQ(EDM_GetCcServices(edm_, &unseen, out, 3, &count), EDM_ERR_LIST);
}

// The two programmes have different keys, so the second is added and does not replace the first.
// The scripted times adjoin: the slot starts at kNow - 300 and its default 1800 seconds end at
// kNow + 1500, where the future programme begins.
TEST_F(EdmStore, AnXdsFutureProgrammeSitsBesideTheCurrentOne) {
  // The current half-hour slot and the future programme's own start.
  const TMW_SYSTEM_TIME slot{kNow - 300, 0, 0, 0}, future{kNow + 1500, 0, 0, 0};
  steps::output("tmw_time_to_gps", 1, &slot, sizeof slot);
  steps::output("tmw_xds_time_to_gps", 1, &future, sizeof future);
  EDM_XDS_PROGRAM p{};
  std::strcpy(p.title, "Now Show");
  p.current = 1;
  p.captions = 1;
  p.rating = 0x020400 | 0x10 | 0x01;  // US TV, level 4, violence and dialogue
  std::strcpy(p.description[0], "Row one. ");
  std::strcpy(p.description[1], "Row two.");
  // Row 2 stays empty, so this row must not reach the description.
  std::strcpy(p.description[3], "after an empty row");
  const CmChannelKey analogue{4, 0};
  ASSERT_EQ(EDM_UpdateXDSInfo(edm_, &analogue, &p), 0);
  std::strcpy(p.title, "Next Show");
  // time_valid is still 0, but a programme that is not current takes its start from these fields
  // anyway.
  p.current = 0;
  p.start_minute = 30;
  p.start_hour = 20;
  p.start_day = 5;
  p.start_month = 3;
  p.length_valid = 1;
  p.length_hours = 1;
  ASSERT_EQ(EDM_UpdateXDSInfo(edm_, &analogue, &p), 0);
  EXPECT_EQ(qetest::last_words("tmw_xds_time_to_gps").size(), 2u);

  ASSERT_EQ(events_of(4, 0), 2u);
  auto* first = static_cast<EDM_EVENT*>(channel(4, 0)->events->end[EDM_LIST_FORWARD]->data);
  EXPECT_EQ(first->event_key, EDM_XDS_KEY_CURRENT);
  EXPECT_EQ(first->programme_given_start, 0u);
  // No valid length was given, so the half-hour default applies; the second programme's one hour
  // gives 3600.
  EXPECT_EQ(first->duration, 1800u);
  ASSERT_EQ(first->ratings.count, 3u);
  // Level 4 of system 2 gives value 3 on dimension 0. Flag 0x10 adds dimension 1, and flag 0x01
  // adds dimension 4.
  const EDM_RATING want[3] = {{1, 0, 3}, {1, 1, 1}, {1, 4, 1}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(first->ratings.entries[i].dimension, want[i].dimension);
    EXPECT_EQ(first->ratings.entries[i].value, want[i].value);
  }
  auto* second = static_cast<EDM_EVENT*>(channel(4, 0)->events->end[EDM_LIST_BACKWARD]->data);
  EXPECT_EQ(second->event_key, EDM_XDS_KEY_FUTURE);
  EXPECT_EQ(second->programme_given_start, 1u);
  EXPECT_EQ(second->duration, 3600u);
  const auto a = events(4, 0, 1, 0);
  EXPECT_EQ(a.titles, (std::vector<std::string>{"Now Show", "Next Show"}));
  EXPECT_EQ(a.descriptions[0], "Row one. Row two.");

  // A programme without a title is refused.
  p.title[0] = 0;
  EXPECT_EQ(EDM_UpdateXDSInfo(edm_, &analogue, &p), EDM_ERR_XDS_RECORD);
  // The title is put back so that the month alone causes the refusal. The date is checked because
  // time_valid is now 1.
  std::strcpy(p.title, "Bad");
  p.time_valid = 1;
  p.start_month = 13;
  EXPECT_EQ(EDM_UpdateXDSInfo(edm_, &analogue, &p), EDM_ERR_XDS_RECORD);
}

// No event is stored, so each advisory ends up as the pending ratings record, where the entries
// can be read directly. The rows cover levels inside and outside the known ranges, the 0x02 flag
// and systems that give no entry.
TEST_F(EdmStore, XdsAdvisoryWordsBecomeRatingEntries) {
  const struct {
    uint32_t word;
    std::vector<uint32_t> entries;  // region, dimension, value ...
  } cases[] = {
      {0x010300, {1, 7, 4}},
      {0x010900, {1, 7, 8}},
      {0x020100, {1, 5, 1}},
      {0x020600 | 0x02, {1, 0, 5, 1, 6, 1}},
      {0x020000 | 0x08 | 0x04, {1, 0, 1, 1, 2, 1, 1, 3, 1}},
      {0x030400, {2, 0, 4}},
      {0x040700, {2, 1, 0}},
      {0x050100, {}},
      {0, {}},
  };
  const CmChannelKey analogue{4, 0};
  for (const auto& c : cases) {
    ASSERT_EQ(EDM_UpdateXDSRatings(edm_, &analogue, c.word), 0);
    const EDM_RATINGS* r = instance()->pending_ratings;
    // Even a word that yields no entries leaves a record, with a count of 0.
    ASSERT_NE(r, nullptr);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < r->count; ++i) {
      got.insert(got.end(), {r->entries[i].region, r->entries[i].dimension, r->entries[i].value});
    }
    EXPECT_EQ(got, c.entries) << std::hex << c.word;
  }
}

TEST_F(EdmStore, AChannelTextAloneOutlivesTheLastEventBy72HoursEndedEventsGoWithTheirTexts) {
  ASSERT_EQ(store({10, 1, 1, 7, kNow - 600, 700, "Ending"}), 0);
  ASSERT_EQ(store_text(10, 1, 1, 7, "Its text"), 0);
  ASSERT_EQ(store_text(10, 1, 1, 0, "The channel", 1), 0);
  EdmInstance* inst = instance();
  // The event ends at kNow + 100, so this sweep finds it over. The channel's own text has no end
  // time and keeps the record alive.
  edm_sweep(inst, kNow + 200);
  EdmChannel* ch = channel(10, 1);
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->events, nullptr);
  ASSERT_NE(ch->texts, nullptr);
  EXPECT_EQ(ch->texts->count, 1u) << "the event's text went with it";
  EXPECT_EQ(ch->age, 1800u);
  // The time passed in stays the same: the age grows by 1800 per sweep, not by the clock. One
  // sweep above and 142 here make 143 * 1800 = 257400 seconds, or 71.5 hours; the next one reaches
  // 259200, which is 72.
  for (int i = 1; i < 143; ++i) edm_sweep(inst, kNow + 200);
  ASSERT_NE(channel(10, 1), nullptr) << "71.5 hours";
  edm_sweep(inst, kNow + 200);
  EXPECT_EQ(channel(10, 1), nullptr) << "72 hours";
  // A query's empty channel record goes at the next sweep.
  EXPECT_EQ(events(10, 2, 1, 0).result, EDM_ERR_NOTHING);
  EXPECT_NE(channel(10, 2), nullptr);
  edm_sweep(inst, kNow);
  EXPECT_EQ(channel(10, 2), nullptr);
}

TEST_F(EdmStore, TheCleanUpThreadSweepsEveryHalfHour) {
  ASSERT_EQ(store({10, 1, 1, 7, kNow - 600, 60, "Over"}), 0);
  set_now(kNow);
  // Read before the clock moves, or a sweep could be missed.
  const uint32_t before = edm_host_sweeps();
  ASSERT_TRUE(qetest::eventually([&] {
    // Each try moves the manual clock on by a minute, so the thread's half-hour wait passes
    // without real waiting.
    pc::advance(60000 * cmthread::kMs);
    return edm_host_sweeps() > before;
  }));
  EXPECT_EQ(channel(10, 1), nullptr) << "the ended event went, and its channel record with it";
}

TEST_F(EdmStore, StoresThatCannotGetTheDatabaseWaitInThePendingQueue) {
  EdmInstance* inst = instance();
  // The test's own thread holds the database from here on, which makes every store of the other
  // thread time out.
  ASSERT_EQ(edm_lock(inst->db_mutex, edmtest::kNoWait), 0);
  // Stores on another thread give up after three tries of 500 ms.
  std::atomic<int32_t> results[2] = {-1, -1};
  std::thread other([&] {
    results[0] = store({10, 1, 1, 7, kNow + 100, 600, "Queued"});
    const uint32_t size = sizeof(EDM_RATINGS);
    auto* r = static_cast<EDM_RATINGS*>(VyrCore_MemAlloc(size));
    std::memset(r, 0, size);
    r->major = 10;
    r->minor = 1;
    results[1] = EDM_UpdateCurrentEventRatings(edm_, r, size);
  });
  const bool done = qetest::eventually([&] {
    // The lock waits run on the manual clock, so they expire only if this thread keeps moving it.
    pc::advance(100 * cmthread::kMs);
    return results[1] != -1;
  });
  // Joined before the assertion: leaving the test with a joinable thread would end the whole
  // program.
  other.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(results[0], 0) << "a queued store answers 0";
  EXPECT_EQ(results[1], EDM_ERR_LOCK_TIMEOUT);
  // Both stores are queued, although the ratings update answered with a timeout and the event
  // store with 0.
  EXPECT_EQ(inst->queue->count, 2u);
  EXPECT_EQ(events_of(10, 1), 0u);
  edm_unlock(inst->db_mutex);
  // The next operation that holds the database carries the queue out.
  EXPECT_EQ(events(10, 1, 1, 0).titles, std::vector<std::string>{"Queued"});
  EXPECT_EQ(inst->queue->count, 0u);
  // The queued ratings are for the current programme, but the one event of 10-1 starts at kNow +
  // 100, so they become the pending record.
  EXPECT_NE(inst->pending_ratings, nullptr) << "the event is not on the air";
}

TEST_F(EdmStore, ClearingDropsEveryChannel) {
  ASSERT_EQ(store({10, 1, 1, 7, kNow + 100, 600}), 0);
  // 10-3 holds a channel text and no event, so clearing has to drop such records as well.
  ASSERT_EQ(store_text(10, 3, 1, 0, "The channel", 1), 0);
  EXPECT_EQ(EDM_ClearDatabase_SingleInstance(edm_), 0);
  EXPECT_EQ(instance()->channels->count, 0u);
  ASSERT_EQ(store({10, 1, 1, 7, kNow + 100, 600}), 0);
  EXPECT_EQ(EDM_ClearDatabase_AllInstances(edm_), 0);
  EXPECT_EQ(instance()->channels->count, 0u);
  EXPECT_EQ(edm_agent_clear_database(0), 0);
}

}  // namespace
