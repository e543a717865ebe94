// The parental-control entries: the set's state and the scan, the argument
// checks of each table, what reaches the PSIP agent, the rating region
// table's region and outs, the locks and the lock mode.
#include <cstring>
#include <functional>
#include <string>

#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/testing/tmw_api_guide_fixture_testing.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"

namespace {

using guidetest::Guide;
using guidetest::Words;

// Drives the rating, lock and lock-mode entries through the Guide fixture, whose step journal
// records calls to the agents and the board and can set their answers. A test puts the set in a
// state, calls an entry, then checks the result and often the words that last reached the agent.
// The first test's calls give 0 while no path shows the tuner, which proves their arguments good,
// so the later 6 and 4 come from the set's state alone. Results are bare numbers here: 2 for a bad
// argument, 3 for a refused region or permission, 4 in standby, 6 during a scan.
TEST_F(Guide, RatingEntriesWaitForTheSetAndAScanOnEitherPath) {
  int32_t v = 0;
  char text[PSIP_RRT_LEVEL_TEXT_BYTES] = {};
  uint32_t n = 0;
  const std::vector<std::function<int32_t()>> entries = {
      [] { return TMW_SetUsTvAgeRating(3, 0x100, 1, 1); },
      [&] { return TMW_GetUsTvAgeRating(3, 0x100, &v); },
      [] { return TMW_SetUsTvChildRating(1, 1, 1, 0); },
      [] { return TMW_SetUsMovieRating(3, 1, 1); },
      [] { return TMW_SetCanadaLevel(1, 5, 1, 1); },
      [] { return TMW_SetUnratedBlock(1); },
      [] { return TMW_SetRrtLanguage("fra"); },
      [&] { return TMW_GetRrtInfo(5, text, &n); },
      [] { return TMW_SetRrtLevelBlock(5, 0, 1, 1, 1); },
      [] { return TMW_SetChannelLock(7, 1, 1); },
      [] { return TMW_SetLockMode(2); },
  };
  scan_state(1);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i](), 0) << i << ": no path shows the tuner";
  // The scan state is still 1; only the second path's source changes, and that alone turns 0 into
  // 6.
  guidetest::set_source(1, 1);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i](), 6) << i;
  tmw_HostReset();
  started_in_standby();
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i](), 4) << i;
  // Mode 3 is out of range and the set is in standby: getting 2 instead of 4 shows which check
  // runs first.
  EXPECT_EQ(TMW_SetLockMode(3), 2) << "before the readiness test";
}

TEST_F(Guide, EachTableRefusesLevelsPastItsEnd) {
  int32_t v = 0;
  // Where both are listed, the last accepted level is paired with the first refused one: age 5 and
  // 6, movie 8 and 9, English 6 and 7. Canada's limit depends on the system, so level 6 passes for
  // system 0 and fails for system 1. Past the English end the getter answers -65535, past the
  // French end 2.
  const struct {
    const char* what;
    std::function<int32_t()> call;
    int32_t result;
  } cases[] = {
      {"age 6", [] { return TMW_SetUsTvAgeRating(6, 1, 1, 0); }, 2},
      {"age 5", [] { return TMW_SetUsTvAgeRating(5, 1, 1, 0); }, 0},
      {"get age 6", [&] { return TMW_GetUsTvAgeRating(6, 1, &v); }, 2},
      {"get age null", [] { return TMW_GetUsTvAgeRating(0, 1, nullptr); }, 2},
      {"child 3", [] { return TMW_SetUsTvChildRating(3, 1, 1, 0); }, 2},
      {"get child 2", [&] { return TMW_GetUsTvChildRating(2, 1, &v); }, 0},
      {"movie 9", [] { return TMW_SetUsMovieRating(9, 1, 0); }, 2},
      {"movie 8", [] { return TMW_SetUsMovieRating(8, 1, 0); }, 0},
      {"get movie null", [] { return TMW_GetUsMovieRating(1, nullptr); }, 2},
      {"English 7", [] { return TMW_SetCanadaLevel(0, 7, 1, 0); }, 2},
      {"English 6", [] { return TMW_SetCanadaLevel(0, 6, 1, 0); }, 0},
      {"French 6", [] { return TMW_SetCanadaLevel(1, 6, 1, 0); }, 2},
      {"system 2", [] { return TMW_SetCanadaLevel(2, 0, 1, 0); }, 2},
      {"get English 7", [&] { return TMW_GetCanadaLevel(0, 7, &v); }, -65535},
      {"get French 6", [&] { return TMW_GetCanadaLevel(1, 6, &v); }, 2},
      {"get French 5", [&] { return TMW_GetCanadaLevel(1, 5, &v); }, 0},
      {"get unrated null", [] { return TMW_GetUnratedBlock(nullptr); }, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(), c.result) << c.what;
}

TEST_F(Guide, TableChangesReachThePsipAgentAsGiven) {
  // The words are the entry's arguments in their order. 0xFFFFFFFF and 0x1000000 have bits above
  // the low 24, so a value narrowed on its way to the agent would fail the comparison.
  const struct {
    std::function<int32_t()> call;
    const char* step;
    Words words;
  } cases[] = {
      {[] { return TMW_SetUsTvAgeRating(3, 0xFFFFFFFF, 1, 1); }, "psip_agent_set_us_tv_rating", {3, 0xFFFFFFFF, 1, 1}},
      {[] { return TMW_SetUsTvChildRating(2, 0x1000000, 0, 1); },
       "psip_agent_set_us_tv_youth_rating",
       {2, 0x1000000, 0, 1}},
      {[] { return TMW_SetUsMovieRating(8, 1, 0); }, "psip_agent_set_us_movie_rating", {8, 1, 0}},
      {[] { return TMW_SetCanadaLevel(1, 5, 1, 1); }, "psip_agent_set_canada_level", {1, 5, 1, 1}},
      {[] { return TMW_SetUnratedBlock(1); }, "psip_agent_set_unrated_block", {1}},
      {[] { return TMW_SetRrtLevelBlock(5, 1, 2, 1, 1); }, "psip_agent_set_rrt_level_block", {5, 1, 2, 1, 1}},
  };
  for (const auto& c : cases) {
    // With the journal emptied, the words found below can only come from this row's call.
    steps::clear();
    EXPECT_EQ(c.call(), 0) << c.step;
    EXPECT_EQ(last_words(c.step), c.words) << c.step;
  }
  // The agent's answer is the entry's: a table it could not save gives 1.
  steps::answer_once("psip_agent_set_rrt_level_block", 1);
  // The same arguments gave 0 in the table above, so the agent's answer is the only difference.
  EXPECT_EQ(TMW_SetRrtLevelBlock(5, 1, 2, 1, 1), 1);
}

TEST_F(Guide, TheRatingTableIsRegionFiveOnly) {
  char name[PSIP_RRT_REGION_NAME_BYTES] = {};
  char abbreviation[PSIP_RRT_ABBREVIATION_BYTES] = {};
  char text[PSIP_RRT_LEVEL_TEXT_BYTES] = {};
  uint32_t count = 0, word = 0;
  int32_t flag = 0;
  // The region is the one free argument, so the same calls can be tried on both neighbours of 5.
  // The other arguments are filled in and cannot be what causes the 3.
  const std::vector<std::function<int32_t(uint32_t)>> entries = {
      [&](uint32_t r) { return TMW_GetRrtInfo(r, name, &count); },
      [&](uint32_t r) { return TMW_GetRrtInfoEx(r, name, &count, &word); },
      [&](uint32_t r) { return TMW_GetRrtDimensionInfo(r, 0, name, &flag, &count); },
      [&](uint32_t r) { return TMW_GetRatingLevelInfo(r, 0, 0, abbreviation, text); },
      [&](uint32_t r) { return TMW_SetRrtLevelBlock(r, 0, 0, 1, 0); },
      [&](uint32_t r) { return TMW_GetRatingLevel(r, 0, 0, &flag); },
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i](4), 3) << i;
    EXPECT_EQ(entries[i](6), 3) << i;
  }
  // The refusal has to come before the agent: none of the twelve calls above recorded either of
  // these two steps.
  EXPECT_EQ(steps::count("psip_agent_get_rrt_info") + steps::count("psip_agent_set_rrt_level_block"), 0u);
  // Region 5 is accepted, and each of these calls has exactly one null out, so the 2 belongs to
  // that pointer.
  EXPECT_EQ(TMW_GetRrtInfo(5, nullptr, &count), 2);
  EXPECT_EQ(TMW_GetRrtInfoEx(5, name, &count, nullptr), 2);
  EXPECT_EQ(TMW_GetRrtDimensionInfo(5, 0, name, nullptr, &count), 2);
  EXPECT_EQ(TMW_GetRatingLevelInfo(5, 0, 0, abbreviation, nullptr), 2);
  EXPECT_EQ(TMW_GetRatingLevel(5, 0, 0, nullptr), 2);
  // Before a table is received the agent answers 12, and so does the entry.
  steps::answer("psip_agent_get_rrt_info", TMW_NO_RATING_TABLE);
  EXPECT_EQ(TMW_GetRrtInfo(5, name, &count), 12);
}

TEST_F(Guide, TheRatingLanguageIsCutToThreeLetters) {
  EXPECT_EQ(TMW_SetRrtLanguage(nullptr), 2);
  EXPECT_EQ(TMW_GetRrtLanguage(nullptr), 2);
  // A null has to be stopped in the entry itself, before either language step runs.
  EXPECT_EQ(steps::count("psip_agent_set_rrt_language") + steps::count("psip_agent_get_rrt_language"), 0u);
  // The agent sees the text's first four bytes: three letters and a NUL.
  const struct {
    // The four bytes are read as a little-endian word: 'e' 0x65, 'n' 0x6E and 'g' 0x67 make
    // 0x00676E65, with the NUL as the top byte where "english" has its 'l'. For "de" the third
    // byte is zero as well.
    const char* text;
    uint32_t given;
  } cases[] = {{"english", 0x00676E65}, {"fra", 0x00617266}, {"de", 0x00006564}, {"", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(TMW_SetRrtLanguage(c.text), 0) << c.text;
    EXPECT_EQ(last_words("psip_agent_set_rrt_language"), (Words{c.given})) << c.text;
  }
}

TEST_F(Guide, ChannelLocksGoToTheTunerPath) {
  guidetest::set_source(1, 1);
  EXPECT_EQ(TMW_SetChannelLock(-1, -6, 1), 0);
  // The first word is the path, 1 because the second path shows the tuner. Negative channel
  // numbers arrive as the same 32-bit patterns.
  EXPECT_EQ(last_words("channel_agent_set_channel_lock"), (Words{1, u(-1), u(-6), 1}));
  // Source type 2 takes the tuner off the second path; the entry then uses path 0 instead of
  // refusing.
  guidetest::set_source(1, 2);
  steps::answer_once("channel_agent_set_channel_lock", 8);
  EXPECT_EQ(TMW_SetChannelLock(9, 9, 0), 8) << "the agent's result as it is";
  EXPECT_EQ(last_words("channel_agent_set_channel_lock")[0], 0u) << "path 0 when no path shows the tuner";
  // Starts at 5 so that the 0 seen below must have been written by the getter.
  int32_t lock = 5;
  EXPECT_EQ(TMW_GetChannelLock(7, 1, nullptr), 2);
  EXPECT_EQ(TMW_GetChannelLock(7, 1, &lock), 0);
  EXPECT_EQ(lock, 0);
  EXPECT_EQ(last_words("channel_agent_get_channel_lock")[0], 0u);
}

TEST_F(Guide, TheFrontPanelLockActsOnlyWithItsPermission) {
  EXPECT_EQ(TMW_SetFrontPanelLock(1), 3) << "refused, not a silent success";
  EXPECT_EQ(steps::count("BCM_SetFrontPanelLock"), 0u);
  // 7 is neither lock state, so reading 0 shows that the getter sets the word even when it does
  // not ask the board.
  uint32_t lock = 7;
  EXPECT_EQ(TMW_GetFrontPanelLock(&lock), 0);
  EXPECT_EQ(lock, 0u);
  EXPECT_EQ(steps::count("BCM_GetFrontPanelLock"), 0u);

  tmw_HostSetFrontPanelLockPermission(1);
  // The board answers 3, the same number as the refusal above, so a result of 0 shows that it is
  // dropped.
  steps::answer_once("BCM_SetFrontPanelLock", 3);
  EXPECT_EQ(TMW_SetFrontPanelLock(1), 0) << "the board's answer is not looked at";
  EXPECT_EQ(last_words("BCM_SetFrontPanelLock"), (Words{1}));
  out("BCM_GetFrontPanelLock", 0, uint32_t{1});
  EXPECT_EQ(TMW_GetFrontPanelLock(&lock), 0);
  EXPECT_EQ(lock, 1u);
  EXPECT_EQ(TMW_GetFrontPanelLock(nullptr), 2);
}

TEST_F(Guide, TheLockModeTurnsBlockingOnAtTwo) {
  // Mode 2 comes first, so the rows for 1 and 0 also cover blocking being switched off after it
  // was on.
  const struct {
    uint32_t mode;
    uint32_t blocking;
  } cases[] = {{2, 1}, {1, 0}, {0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(TMW_SetLockMode(c.mode), 0);
    EXPECT_EQ(apitest::word(TMW_ITEM_LOCK_MODE), static_cast<int32_t>(c.mode));
    EXPECT_EQ(last_words("channel_agent_update_blocking"), (Words{0, c.blocking}));
    // 9 is not a mode in the table, so a getter that wrote nothing would be noticed.
    uint32_t mode = 9;
    EXPECT_EQ(TMW_GetLockMode(&mode), 0);
    EXPECT_EQ(mode, c.mode);
  }
  EXPECT_EQ(TMW_GetLockMode(nullptr), 2);
}

}  // namespace
