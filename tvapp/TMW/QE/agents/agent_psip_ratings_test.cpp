// The PSIP agent's rating tables and verdicts: the cascade rules, the
// unrated block, the caption expletives, settings item 45 and the verdict
// over ratings records. The channel agent, the source agent, the caption
// agent and the PSIP service are recorded stand-ins
// (QE/testing/psip_ratings_testing.h); the settings block is in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/steps/step_journal.h"
#include "tvapp/TMW/EDM/edm.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/testing/psip_ratings_testing.h"
#include "tvapp/TMW/QE/testing/tmw_api_testing.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

uint32_t tv(uint32_t level) {
  uint32_t bits = 0;
  for (uint32_t flag = 0; flag < 5; ++flag) {
    int32_t b = 0;
    EXPECT_EQ(psip_agent_get_us_tv_rating(level, 1u << (4 * flag), &b), 0);
    bits |= static_cast<uint32_t>(b) << (4 * flag);
  }
  return bits;
}
std::vector<int32_t> movie() {
  std::vector<int32_t> out(9);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_EQ(psip_agent_get_us_movie_rating(i, &out[i]), 0);
  return out;
}

class RatingTables : public ::testing::Test {
 protected:
  void SetUp() override { ratingstest::reset(); }
};

TEST_F(RatingTables, UsTvCascadesAndTheirLimits) {
  // Blocking TV-PG with cascade blocks TV-PG, TV-14 and TV-MA, TV-MA without D.
  ASSERT_EQ(psip_agent_set_us_tv_rating(3, 0x11111, 1, 1), 0);
  const uint32_t blocked[6] = {0, 0, 0, 0x11111, 0x11111, 0x11101};
  for (uint32_t level = 0; level < 6; ++level) EXPECT_EQ(tv(level), blocked[level]) << "level " << level;

  // Everything blocked, then TV-14 unblocked with cascade: TV-G to TV-14
  // clear, None and TV-MA stay.
  for (uint32_t level = 0; level < 6; ++level) ASSERT_EQ(psip_agent_set_us_tv_rating(level, 0x11111, 1, 0), 0);
  ASSERT_EQ(psip_agent_set_us_tv_rating(4, 0x11111, 0, 1), 0);
  const uint32_t after[6] = {0x11111, 0x11111, 0, 0, 0, 0x11111};
  for (uint32_t level = 0; level < 6; ++level) EXPECT_EQ(tv(level), after[level]) << "level " << level;

  // Only the settable flags are taken; out of range and null outs answer 2.
  ratingstest::reset();
  ASSERT_EQ(psip_agent_set_us_tv_rating(2, 0xFFFFFFFF, 1, 0), 0);
  EXPECT_EQ(tv(2), 0x11111u);
  int32_t b = 0;
  EXPECT_EQ(psip_agent_get_us_tv_rating(2, 0x22222, &b), 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(psip_agent_set_us_tv_rating(6, 1, 1, 0), 2);
  EXPECT_EQ(psip_agent_get_us_tv_rating(6, 1, &b), 2);
  EXPECT_EQ(psip_agent_get_us_tv_rating(1, 1, nullptr), 2);
}

TEST_F(RatingTables, ChildrenMovieAndCanadianCascades) {
  int32_t b = 0;
  // Children: a cascade block takes TV-Y7 along, an unblock TV-Y.
  ASSERT_EQ(psip_agent_set_us_tv_youth_rating(1, 0xFFFFFFFF, 1, 1), 0);
  EXPECT_EQ(psip_agent_get_us_tv_youth_rating(2, 0x1000001, &b), 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(psip_agent_get_us_tv_youth_rating(2, 0x1000000, &b), 0);
  EXPECT_EQ(b, 1) << "FV is settable";
  ASSERT_EQ(psip_agent_set_us_tv_youth_rating(2, 0x1000001, 0, 1), 0);
  EXPECT_EQ(psip_agent_get_us_tv_youth_rating(1, 0x1000001, &b), 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(psip_agent_set_us_tv_youth_rating(3, 1, 1, 0), 2);

  // Movies: a cascade from R sets R, NC-17 and X, never Not Rated; an
  // unblock from PG-13 clears G to PG-13.
  ASSERT_EQ(psip_agent_set_us_movie_rating(5, 1, 1), 0);
  EXPECT_EQ(movie(), (std::vector<int32_t>{0, 0, 0, 0, 0, 1, 1, 1, 0}));
  for (uint32_t i = 0; i < 9; ++i) ASSERT_EQ(psip_agent_set_us_movie_rating(i, 1, 0), 0);
  ASSERT_EQ(psip_agent_set_us_movie_rating(4, 0, 1), 0);
  EXPECT_EQ(movie(), (std::vector<int32_t>{1, 1, 0, 0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(psip_agent_set_us_movie_rating(9, 1, 0), 2);

  // Canada: a cascade block runs to the last level, an unblock from level 0.
  ASSERT_EQ(psip_agent_set_canada_level(1, 4, 1, 1), 0);
  for (uint32_t level = 0; level < 6; ++level) {
    ASSERT_EQ(psip_agent_get_canada_level(1, level, &b), 0);
    EXPECT_EQ(b, level >= 4 ? 1 : 0) << "French level " << level;
  }
  ASSERT_EQ(psip_agent_set_canada_level(0, 2, 1, 1), 0);
  ASSERT_EQ(psip_agent_set_canada_level(0, 4, 0, 1), 0);
  for (uint32_t level = 0; level < 7; ++level) {
    ASSERT_EQ(psip_agent_get_canada_level(0, level, &b), 0);
    EXPECT_EQ(b, level > 4 ? 1 : 0) << "English level " << level;
  }
  struct Bad {
    uint32_t language, level;
    int32_t get;
  };
  for (const Bad& c : {Bad{2, 0, 2}, Bad{1, 6, 2}, Bad{0, 7, -65535}}) {
    EXPECT_EQ(psip_agent_get_canada_level(c.language, c.level, &b), c.get) << c.language << "/" << c.level;
    EXPECT_EQ(psip_agent_set_canada_level(c.language, c.level, 1, 0), 2);
  }
}

TEST_F(RatingTables, UnratedBlockSetsItsFiveEntriesAndItem45HoldsTheTables) {
  ASSERT_EQ(psip_agent_set_unrated_block(1), 0);
  EXPECT_EQ(tv(1), 0x11111u);
  EXPECT_EQ(movie(), (std::vector<int32_t>{0, 1, 0, 0, 0, 0, 0, 0, 1}));
  ASSERT_EQ(psip_agent_set_us_tv_rating(4, 0x100, 1, 0), 0);
  ASSERT_EQ(psip_agent_set_us_tv_youth_rating(2, 0x1000000, 1, 0), 0);
  ASSERT_EQ(psip_agent_set_canada_level(1, 5, 1, 0), 0);

  uint32_t item[32] = {};
  apitest::read_item(45, item);
  const uint32_t expected[14] = {1, 0, 0x11111, 0, 0, 0x100, 0, 0, 0, 0x1000000, 0x102, 0x1, 0x21, 1};
  for (uint32_t w = 0; w < 14; ++w) EXPECT_EQ(item[w], expected[w]) << "word " << w;
  for (uint32_t w = 14; w < 32; ++w) EXPECT_EQ(item[w], 0u) << "word " << w;

  // A start reads them back.
  ratingstest::forget_tables();
  EXPECT_EQ(tv(4), 0u);
  psip_agent_load_ratings();
  EXPECT_EQ(tv(4), 0x100u);
  EXPECT_EQ(tv(1), 0x11111u);
  int32_t b = 0;
  EXPECT_EQ(psip_agent_get_canada_level(1, 5, &b), 0);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(psip_agent_get_unrated_block(&b), 0);
  EXPECT_EQ(b, 1);

  // The record with every block clear keeps the tables in memory.
  int32_t marker = 0;
  EXPECT_EQ(psip_agent_get_rating_marker(&marker), 0);
  EXPECT_EQ(marker, 1);
  psip_agent_save_cleared(1);
  apitest::read_item(45, item);
  for (uint32_t w = 0; w < 32; ++w) EXPECT_EQ(item[w], 0u) << "word " << w;
  EXPECT_EQ(tv(4), 0x100u);

  // Clearing the flag clears the five entries; the reset clears all.
  ASSERT_EQ(psip_agent_set_unrated_block(0), 0);
  EXPECT_EQ(tv(1), 0u);
  EXPECT_EQ(movie()[8], 0);
  psip_agent_reset_ratings();
  apitest::read_item(45, item);
  EXPECT_EQ(item[0], 1u);
  for (uint32_t w = 1; w < 32; ++w) EXPECT_EQ(item[w], 0u) << "word " << w;
}

TEST_F(RatingTables, LanguageBlocksHideCaptionExpletives) {
  struct Case {
    uint32_t level, mask;
    int32_t block, cascade;
    int32_t show;  // what the caption agent is told, -1 nothing
  };
  // clang-format off
  const Case cases[] = {
      {4, 0x100, 1, 0, 0},   // L on TV-14: hidden
      {3, 0x100, 1, 1, 0},   // L cascaded from TV-PG
      {5, 0x100, 0, 0, 1},   // TV-MA's L cleared: no touched entry keeps L
      {4, 0x100, 1, 0, 0},   // hidden again
      {4, 0x100, 0, 1, 1},   // TV-G to TV-14 cleared: shown
      {2, 0x10000, 1, 0, -1},  // a block without L says nothing
  };
  // clang-format on
  for (const Case& c : cases) {
    const uint64_t before = steps::count("cc_agent_show_expletives");
    ASSERT_EQ(psip_agent_set_us_tv_rating(c.level, c.mask, c.block, c.cascade), 0);
    steps::Entry e{};
    if (c.show < 0) {
      EXPECT_EQ(steps::count("cc_agent_show_expletives"), before) << c.level;
      continue;
    }
    ASSERT_EQ(steps::count("cc_agent_show_expletives"), before + 1) << c.level;
    ASSERT_TRUE(steps::last("cc_agent_show_expletives", &e));
    EXPECT_EQ(e.words[0], static_cast<uint32_t>(c.show)) << c.level;
  }
}

// ---- The verdict ---------------------------------------------------------------------------

struct R {
  uint32_t region, dimension, value;
};
int32_t verdict(const std::vector<R>& entries) {
  std::vector<EDM_RATING> e;
  for (const R& r : entries) e.push_back({r.region, r.dimension, r.value});
  EDM_RATINGS record{0, 10, 1, static_cast<uint32_t>(e.size()), e.empty() ? nullptr : e.data()};
  int32_t blocked = -1;
  EXPECT_EQ(psip_agent_evaluate_ratings(&record, &blocked), 0);
  return blocked;
}

TEST_F(RatingTables, VerdictOverRatingEntries) {
  ASSERT_EQ(psip_agent_set_us_tv_rating(4, 0x10000, 1, 0), 0);  // TV-14 V
  ASSERT_EQ(psip_agent_set_us_tv_rating(3, 0x1, 1, 0), 0);      // TV-PG itself
  ASSERT_EQ(psip_agent_set_us_tv_rating(0, 0x1000, 1, 0), 0);   // S with no base rating
  ASSERT_EQ(psip_agent_set_us_tv_youth_rating(2, 0x1000000, 1, 0), 0);
  ASSERT_EQ(psip_agent_set_us_movie_rating(5, 1, 0), 0);
  ASSERT_EQ(psip_agent_set_canada_level(0, 3, 1, 0), 0);
  struct Case {
    const char* what;
    std::vector<R> entries;
    int32_t blocked;
  };
  const Case cases[] = {
      {"TV-14 alone", {{1, 0, 4}}, 0},
      {"TV-14 V: the V flag decides", {{1, 0, 4}, {1, 4, 1}}, 1},
      {"TV-PG D: judged by D alone", {{1, 0, 3}, {1, 1, 1}}, 0},
      {"TV-PG", {{1, 0, 3}}, 1},
      {"S with no base uses entry 0", {{1, 3, 1}}, 1},
      {"V with no base: entry 0 has no V", {{1, 4, 1}}, 0},
      {"TV-Y7 FV", {{1, 5, 2}, {1, 6, 1}}, 1},
      {"TV-Y7 alone", {{1, 5, 2}}, 0},
      {"R", {{1, 7, 5}}, 1},
      {"movie level 9 is not blocked", {{1, 7, 9}}, 0},
      {"a dimension above 7 is ignored", {{1, 8, 1}}, 0},
      {"Canadian English 14+", {{2, 0, 3}}, 1},
      {"Canadian French out of range", {{2, 1, 9}}, 0},
      {"regions 3 and 4 are ignored", {{3, 0, 3}, {4, 0, 4}}, 0},
      {"a region-5 rating without a table", {{5, 0, 1}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(verdict(c.entries), c.blocked) << c.what;

  // The unrated block: a record without ratings is blocked, one rated only
  // in regions 3 and 4 is not.
  EXPECT_EQ(verdict({}), 0);
  ASSERT_EQ(psip_agent_set_unrated_block(1), 0);
  EXPECT_EQ(verdict({}), 1);
  int32_t blocked = -1;
  EXPECT_EQ(psip_agent_evaluate_ratings(nullptr, &blocked), 0);
  EXPECT_EQ(blocked, 1);
  EXPECT_EQ(verdict({{3, 0, 1}, {4, 2, 2}}), 0);
}

TEST_F(RatingTables, TheProgrammeOnAirIsJudgedForItsTransactionOnly) {
  ASSERT_EQ(psip_agent_set_us_tv_rating(5, 0x1, 1, 0), 0);
  steps::answer("qe_get_current_transaction_id", 0x4711);
  steps::answer("psip_agent_get_handle", 0x0008);

  ratingstest::script_ratings(0x4711, {{1, 0, 5}});
  ASSERT_EQ(psip_agent_check_rating(0), 0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("PSIP_GetEventRatings", &e));
  EXPECT_EQ(e.words[0], 0x0008u);
  ASSERT_TRUE(steps::last("channel_agent_rating", &e));
  EXPECT_EQ(e.words[0], 0u);
  EXPECT_EQ(e.words[1], 0u) << "TV-MA is blocked";

  ratingstest::script_ratings(0x4711, {{1, 0, 4}});
  ASSERT_EQ(psip_agent_check_rating(1), 0);
  ASSERT_TRUE(steps::last("channel_agent_rating", &e));
  EXPECT_EQ(e.words[0], 1u);
  EXPECT_EQ(e.words[1], 1u);

  // Engine event 42 hands the record itself; no record is a programme
  // without ratings, which the line-21 rating judges.
  std::vector<EDM_RATING> tv_ma = {{1, 0, 5}};
  EDM_RATINGS record{0x4711, 10, 1, 1, tv_ma.data()};
  const uint64_t rated = steps::count("channel_agent_rating");
  psip_agent_ratings_updated(1, sizeof record, &record);
  ASSERT_EQ(steps::count("channel_agent_rating"), rated + 1);
  ASSERT_TRUE(steps::last("channel_agent_rating", &e));
  EXPECT_EQ(e.words[0], 1u);
  EXPECT_EQ(e.words[1], 0u);
  record.transaction = 0x4712;
  psip_agent_ratings_updated(1, sizeof record, &record);
  EXPECT_EQ(steps::count("channel_agent_rating"), rated + 1) << "another tune's record";
  const uint64_t checks = steps::count("cc_agent_check_rating");
  psip_agent_ratings_updated(1, 0, nullptr);
  EXPECT_EQ(steps::count("cc_agent_check_rating"), checks + 1);

  // A record of an earlier tune is dropped.
  const uint64_t before = steps::count("channel_agent_rating");
  ratingstest::script_ratings(0x4710, {{1, 0, 5}});
  ASSERT_EQ(psip_agent_check_rating(0), 0);
  EXPECT_EQ(steps::count("channel_agent_rating"), before);

  // Without ratings the caption agent's line-21 rating decides.
  ratingstest::script_ratings(0x4711, {});
  const uint64_t xds = steps::count("cc_agent_check_rating");
  ASSERT_EQ(psip_agent_check_rating(0), 0);
  EXPECT_EQ(steps::count("cc_agent_check_rating"), xds + 1);
  EXPECT_EQ(steps::count("channel_agent_rating"), before);

  int32_t has = -1;
  EXPECT_EQ(psip_agent_has_rating(0, &has), 0);
  EXPECT_EQ(has, 0);
  ratingstest::script_ratings(0x4711, {{1, 0, 5}});
  EXPECT_EQ(psip_agent_has_rating(0, &has), 0);
  EXPECT_EQ(has, 1);
  int32_t blocked = -1;
  EXPECT_EQ(psip_agent_is_blocked(0, &blocked), 0);
  EXPECT_EQ(blocked, 1);

  // The service's failure is reported and returned.
  steps::answer("PSIP_GetEventRatings", 7);
  EXPECT_EQ(psip_agent_check_rating(0), 7);
}

TEST_F(RatingTables, ChangesReevaluateThePhysicalInputPathsWhileLocked) {
  steps::answer("source_agent_is_tuner_source", 1);
  ASSERT_EQ(psip_agent_set_us_movie_rating(3, 1, 0), 0);
  EXPECT_EQ(steps::count("channel_agent_recheck_rating"), 0u) << "the parental lock is off";

  ratingstest::set_lock(1);
  ASSERT_EQ(psip_agent_set_us_movie_rating(3, 1, 0), 0);
  EXPECT_EQ(steps::count("channel_agent_recheck_rating"), 2u);

  // The settings reset's re-check: the tuner path only.
  steps::answer("tmw_is_tuner_path", 1);
  psip_agent_reapply_ratings(0);
  steps::Entry e{};
  ASSERT_TRUE(steps::last("channel_agent_recheck_rating", &e));
  EXPECT_EQ(e.words[0], 0u);
  EXPECT_EQ(steps::count("channel_agent_recheck_rating"), 3u);
}

TEST_F(RatingTables, TheApiRecordCarriesTheUsAndCanadianWords) {
  steps::answer("qe_get_current_transaction_id", 1);
  ratingstest::script_ratings(1, {{1, 0, 4}, {1, 4, 1}, {1, 2, 1}, {2, 1, 3}, {3, 0, 2}});
  TMW_RATING_INFO* info = nullptr;
  ASSERT_EQ(psip_agent_get_current_rating(0, &info), 0);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->rating1, 0x40101000u);
  EXPECT_EQ(info->rating2, 0x3Fu);
  EXPECT_EQ(info->count, 0u);
  EXPECT_EQ(info->entries, nullptr);
  VyrCore_MemFree(info);
}

}  // namespace
