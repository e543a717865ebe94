// The parental-control entries over the PSIP agent's real rating tables and
// its kept rating region table: cascades as the entries leave them, the
// expletive rule, the region-5 table's questions, and NVRAM file 7 as a
// level block saves it (length, CRC-16 checked with python3's crcmod,
// table), or, for a table the file cannot hold, does not.
#include <cstdio>
#include <cstring>
#include <string>

#include "tvapp/BCM/bcm.h"
#include "tvapp/BCM/nvm/bcm_testing.h"
#include "tvapp/TMW/PSIP/si_table_state.h"
#include "tvapp/TMW/QE/agents/agent_psip.h"
#include "tvapp/TMW/QE/testing/psip_ratings_testing.h"
#include "tvapp/TMW/QE/testing/rrt_image_testing.h"
#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/testing/tmw_api_guide_testing.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/testing/tmw_api_env_testing.h"
#include "tvapp/TMW/ace/ace_mss.h"
#include "tvapp/chiplib/os/os_memory.h"

namespace {

using Words = std::vector<uint32_t>;

// Drives the parental-control entries down to the agent's own tables and reads the outcome back
// through the same API. The helpers turn a whole table into a string with one digit per level, so
// the reach of a cascade shows in a single comparison. The region-table tests build an image and
// post it to the agent as a received table; until that is done the region-5 entries answer 12.
// Tests that block a level then also look at the NVRAM file, because the agent saves the table
// with each such change.
class Ratings : public ratingstest::RatingsApi {
 protected:
  // Which of the table's levels answer blocked for the mask.
  static std::string age_blocks(uint32_t mask) {
    // Digit n stands for level n, so "000111" means that levels 3 to 5 are blocked.
    std::string s;
    for (uint32_t level = 0; level < 6; ++level) {
      int32_t blocked = 0;
      // EXPECT and not ASSERT, because a fatal gtest assertion can only be used in a function that
      // returns void.
      EXPECT_EQ(TMW_GetUsTvAgeRating(level, mask, &blocked), 0);
      s += blocked ? '1' : '0';
    }
    return s;
  }
  static std::string movie_blocks() {
    std::string s;
    for (uint32_t level = 0; level < 9; ++level) {
      int32_t value = 0;
      EXPECT_EQ(TMW_GetUsMovieRating(level, &value), 0);
      s += value ? '1' : '0';
    }
    return s;
  }
  static std::string canada_blocks(uint32_t system) {
    std::string s;
    // The limit follows the table's length; one level more would be answered with an error and
    // fail the check below.
    for (uint32_t level = 0; level < (system == 0 ? 7u : 6u); ++level) {
      int32_t value = 0;
      EXPECT_EQ(TMW_GetCanadaLevel(system, level, &value), 0);
      s += value ? '1' : '0';
    }
    return s;
  }
  static Words expletives() { return last_words_of("cc_agent_show_expletives"); }
  static Words last_words_of(const char* name) {
    steps::Entry e{};
    // A step that was never recorded gives an empty list, which cannot equal an expected {0} or
    // {1}.
    if (!steps::last(name, &e)) return {};
    return Words(e.words, e.words + e.count);
  }
};

TEST_F(Ratings, AgeCascadesBlockStricterAndUnblockMilderRatings) {
  ASSERT_EQ(TMW_SetUsTvAgeRating(3, 0x100, 1, 1), 0);
  EXPECT_EQ(age_blocks(0x100), "000111") << "L on TV-PG, TV-14 and TV-MA";
  EXPECT_EQ(expletives(), (Words{0})) << "hidden";
  // An unblocking cascade runs the other way: from level 4 downwards, so 4 and 3 are cleared and
  // the 1 at level 5 stays.
  ASSERT_EQ(TMW_SetUsTvAgeRating(4, 0x100, 0, 1), 0);
  EXPECT_EQ(age_blocks(0x100), "000001") << "cleared from TV-G to TV-14, kept on TV-MA";
  EXPECT_EQ(expletives(), (Words{1})) << "shown again: the changed entries no longer carry L";

  // Clears the L block left on level 5; the check of mask 0x100 below expects an empty table.
  ratingstest::reset();
  ASSERT_EQ(TMW_SetUsTvAgeRating(2, 0x10, 1, 1), 0);
  EXPECT_EQ(age_blocks(0x10), "001110") << "D on TV-G to TV-14, never on TV-MA";
  EXPECT_EQ(age_blocks(0x100), "000000");
  // 6 is the first index past the age table.
  EXPECT_EQ(TMW_SetUsTvAgeRating(6, 0x10, 1, 1), 2);
}

TEST_F(Ratings, MovieAndCanadianCascadesKeepTheirLimits) {
  // The call succeeds although it changes nothing; the same index without cascade, two lines on,
  // does set the entry.
  ASSERT_EQ(TMW_SetUsMovieRating(8, 1, 1), 0);
  EXPECT_EQ(movie_blocks(), "000000000") << "a cascade never sets not-rated";
  ASSERT_EQ(TMW_SetUsMovieRating(8, 1, 0), 0);
  EXPECT_EQ(movie_blocks(), "000000001") << "not-rated alone";
  ASSERT_EQ(TMW_SetUsMovieRating(5, 1, 1), 0);
  // The cascade from 5 sets levels 5 to 7; the 1 at level 8 is left over from the previous call.
  EXPECT_EQ(movie_blocks(), "000001111");

  // Level 5 is the last French one, so the cascade has nothing further to set, and the all-zero
  // English string shows that the two tables are separate.
  ASSERT_EQ(TMW_SetCanadaLevel(1, 5, 1, 1), 0);
  EXPECT_EQ(canada_blocks(1), "000001") << "French 18 ans+ only";
  EXPECT_EQ(canada_blocks(0), "0000000");
  int32_t value = 0;
  EXPECT_EQ(TMW_GetCanadaLevel(0, 7, &value), -65535);
}

// ---- The region-5 table (rrt_image_testing.h) ------------------------------------------------

using ratingstest::Dimension;
using ratingstest::Image;
using ratingstest::kRegionFive;

// crcmod's CRC-16/X.25 of the bytes, as four hex digits.
std::string crcmod_x25(const std::vector<uint8_t>& bytes) {
  std::string hex;
  // Room for two hex digits and the NUL.
  char t[3];
  for (uint8_t v : bytes) {
    // The leading zero matters: bytes.fromhex reads pairs, so the value 5 has to be written as
    // "05".
    std::snprintf(t, sizeof t, "%02x", v);
    hex += t;
  }
  // The sum comes from an outside implementation, so the agent's CRC is not checked against
  // itself.
  return bcmtest::python(
      "import sys, crcmod.predefined as p\n"
      "print(\"%04x\" % p.mkPredefinedCrcFun(\"x-25\")(bytes.fromhex(sys.argv[1])))\n",
      hex);
}

uint32_t word_at(const std::vector<uint8_t>& b, size_t at) {
  uint32_t w = 0;
  // A buffer too short for the word yields 0, so the caller's length check fails instead of
  // reading past the end; memcpy also spares the offset any alignment rule.
  if (b.size() >= at + 4) std::memcpy(&w, &b[at], 4);
  return w;
}

TEST_F(Ratings, TheRegionTableAnswersOnlyForRegionFiveOnceReceived) {
  char name[PSIP_RRT_REGION_NAME_BYTES] = {};
  uint32_t count = 0;
  // Region 4 gets the same 3 before and after the table arrives: the region is judged before the
  // table is looked for.
  EXPECT_EQ(TMW_GetRrtInfo(4, name, &count), 3);
  EXPECT_EQ(TMW_GetRrtInfo(5, name, &count), 12) << "no table yet";
  EXPECT_EQ(TMW_SetRrtLevelBlock(5, 0, 0, 1, 0), 12);

  Image image(4096);
  image.build("Region Five", kRegionFive);
  // used() is the length of the built table, not the 4096 bytes of room given to the image.
  psip_agent_post_rrt_updated(0, image.data(), image.used());
  EXPECT_EQ(TMW_GetRrtInfo(4, name, &count), 3);
  ASSERT_EQ(TMW_GetRrtInfo(5, name, &count), 0);
  EXPECT_STREQ(name, "Region Five");
  EXPECT_EQ(count, 2u);
  char dimension[PSIP_RRT_DIMENSION_NAME_BYTES] = {};
  int32_t graduated = 0;
  ASSERT_EQ(TMW_GetRrtDimensionInfo(5, 0, dimension, &graduated, &count), 0);
  EXPECT_STREQ(dimension, "Age");
  EXPECT_EQ(graduated, 1);
  EXPECT_EQ(count, 3u) << "value 0 is not offered";
  char abbreviation[PSIP_RRT_ABBREVIATION_BYTES] = {};
  char text[PSIP_RRT_LEVEL_TEXT_BYTES] = {};
  ASSERT_EQ(TMW_GetRatingLevelInfo(5, 0, 1, abbreviation, text), 0);
  EXPECT_STREQ(abbreviation, "PG") << "API level 1 is the table's value 2";
  EXPECT_STREQ(text, "PG rating");
  // The dimension offers three levels, 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(TMW_GetRatingLevelInfo(5, 0, 3, abbreviation, text), 2) << "past the dimension's values";
  EXPECT_EQ(TMW_GetRrtDimensionInfo(5, 2, dimension, &graduated, &count), 2);
}

TEST_F(Ratings, ALevelBlockIsSavedInFileSevenWithItsCrc) {
  Image image(4096);
  image.build("Region Five", kRegionFive);
  psip_agent_post_rrt_updated(0, image.data(), image.used());
  // Only level 0 is named; the cascade carries the block to levels 1 and 2, which the loop checks.
  ASSERT_EQ(TMW_SetRrtLevelBlock(5, 0, 0, 1, 1), 0);
  int32_t blocked = 0;
  for (uint32_t level = 0; level < 3; ++level) {
    ASSERT_EQ(TMW_GetRatingLevel(5, 0, level, &blocked), 0);
    EXPECT_EQ(blocked, 1) << "a graduated dimension blocks every stricter level: " << level;
  }
  const std::vector<uint8_t>& file = guidetest::file(BCM_NVM_ID_RRT_US);
  const uint32_t length = word_at(file, 0);
  ASSERT_EQ(length, image.used());
  // The file opens with 8 bytes of head, the length at 0 and the CRC at 4, and the table follows
  // from byte 8.
  ASSERT_EQ(file.size(), 8u + length);
  char crc[8];
  // %04x sets a minimum width, so anything in the upper half of the word would add digits and fail
  // the comparison.
  std::snprintf(crc, sizeof crc, "%04x", word_at(file, 4));
  EXPECT_EQ(crcmod_x25(std::vector<uint8_t>(file.begin() + 8, file.end())), crc);
  // The saved table carries the block flags.
  uint32_t saved_length = 0;
  const auto* kept = static_cast<const uint8_t*>(psip_agent_rrt_image(&saved_length));
  ASSERT_EQ(saved_length, length);
  EXPECT_EQ(std::memcmp(kept, file.data() + 8, length), 0);
  EXPECT_GT(steps::count("BCM_NvmFlush"), 0u);
}

TEST_F(Ratings, ATableTooBigForItsFileIsNotSavedAndSaysSo) {
  Image small(4096);
  small.build("Region Five", kRegionFive);
  psip_agent_post_rrt_updated(0, small.data(), small.used());
  // A table that fits is saved first; without that the final comparison would only show an empty
  // file staying empty.
  ASSERT_EQ(TMW_SetRrtLevelBlock(5, 1, 0, 1, 0), 0);
  // Taken as a copy, so it keeps these bytes whatever happens to the file later.
  const std::vector<uint8_t> before = guidetest::file(BCM_NVM_ID_RRT_US);
  ASSERT_FALSE(before.empty());

  // The same table padded past the file's 5,120 bytes less its head.
  Image big(6000);
  big.build("Region Five", kRegionFive);
  // The full 6000 bytes are posted, not used(): the file has room for 5,120 - 8 = 5,112 bytes of
  // table.
  psip_agent_post_rrt_updated(0, big.data(), 6000);
  // Answer 1 concerns the save alone; the block itself has taken effect, as the read below shows.
  EXPECT_EQ(TMW_SetRrtLevelBlock(5, 0, 2, 1, 0), 1);
  int32_t blocked = 0;
  ASSERT_EQ(TMW_GetRatingLevel(5, 0, 2, &blocked), 0);
  EXPECT_EQ(blocked, 1) << "the table changed in memory";
  EXPECT_EQ(guidetest::file(BCM_NVM_ID_RRT_US), before) << "the file keeps its table";
}

TEST_F(Ratings, TheRatingLanguageKeepsThreeLetters) {
  char language[PSIP_RRT_LANGUAGE_BYTES] = {};
  ASSERT_EQ(TMW_GetRrtLanguage(language), 0);
  EXPECT_STREQ(language, "eng");
  ASSERT_EQ(TMW_SetRrtLanguage("francais"), 0);
  ASSERT_EQ(TMW_GetRrtLanguage(language), 0);
  EXPECT_STREQ(language, "fra");
  // A shorter text replaces the whole code: nothing of "fra" is left behind "en".
  ASSERT_EQ(TMW_SetRrtLanguage("en"), 0);
  ASSERT_EQ(TMW_GetRrtLanguage(language), 0);
  EXPECT_STREQ(language, "en");
  // Ends on the code the test found at its start, so the language is not left changed.
  ASSERT_EQ(TMW_SetRrtLanguage("eng"), 0);
}

}  // namespace
