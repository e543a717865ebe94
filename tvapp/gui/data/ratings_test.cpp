// The ratings access on the kit alone: the US TV grid's positions turned
// into the middleware's rating index and content mask, and the rating
// region table's queries; the middleware's rating entries stand in and
// record what they are asked.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/gui/data/ratings.h"
#include "tvapp/gui/kit/kit_testing.h"

namespace {

struct Call {
  std::string name;
  std::vector<uint32_t> words;
  bool operator==(const Call&) const = default;
};
std::vector<Call> g_calls;
int32_t g_answer = 0;       // what every rating entry answers
int32_t g_info_answer = 0;  // TMW_GetRatingLevelInfo's own
int32_t g_blocked = 0;      // the flag the queries give
// The flag TMW_GetRatingLevel alone gives; g_blocked serves the two US TV queries.
int32_t g_level_blocked = 1;

}  // namespace

// The flag is written even when g_answer is a failure, so a caller that ignored the result would
// report the cell as blocked. The child query below does the same.
VYR_STANDIN(int32_t, TMW_GetUsTvAgeRating, (uint32_t age, uint32_t mask, int32_t* blocked)) {
  g_calls.push_back({"age?", {age, mask}});
  *blocked = g_blocked;
  return g_answer;
}
VYR_STANDIN(int32_t, TMW_GetUsTvChildRating, (uint32_t index, uint32_t mask, int32_t* blocked)) {
  g_calls.push_back({"child?", {index, mask}});
  *blocked = g_blocked;
  return g_answer;
}
VYR_STANDIN(int32_t, TMW_SetUsTvAgeRating, (uint32_t age, uint32_t content_mask, int32_t block, int32_t cascade)) {
  // The log keeps unsigned words, and a braced list refuses a narrowing conversion, hence the
  // casts of the two signed flags.
  g_calls.push_back({"age!", {age, content_mask, static_cast<uint32_t>(block), static_cast<uint32_t>(cascade)}});
  return g_answer;
}
VYR_STANDIN(int32_t, TMW_SetUsTvChildRating, (uint32_t index, uint32_t content_mask, int32_t block, int32_t cascade)) {
  g_calls.push_back({"child!", {index, content_mask, static_cast<uint32_t>(block), static_cast<uint32_t>(cascade)}});
  return g_answer;
}
VYR_STANDIN(int32_t, TMW_SetRrtLevelBlock,
            (uint32_t region, uint32_t dimension, uint32_t level, int32_t block, int32_t cascade)) {
  g_calls.push_back(
      {"level!", {region, dimension, level, static_cast<uint32_t>(block), static_cast<uint32_t>(cascade)}});
  return g_answer;
}
VYR_STANDIN(int32_t, TMW_GetRrtInfo, (uint32_t region, char* name, uint32_t* dimension_count)) {
  g_calls.push_back({"region?", {region}});
  // Name and count are filled in whatever g_answer says, so a test can tell whether Query keeps
  // them out of the record on failure.
  std::strcpy(name, "U.S. (50 states)");
  *dimension_count = 8;
  return g_answer;
}
VYR_STANDIN(int32_t, TMW_GetRrtDimensionInfo,
            (uint32_t region, uint32_t dimension, char* name, int32_t* graduated_scale, uint32_t* level_count)) {
  g_calls.push_back({"dimension?", {region, dimension}});
  std::strcpy(name, "MPAA");
  *graduated_scale = 1;
  *level_count = 6;
  return g_answer;
}
VYR_STANDIN(int32_t, TMW_GetRatingLevelInfo,
            (uint32_t region, uint32_t dimension, uint32_t level, char* abbreviation, char* text)) {
  g_calls.push_back({"level-info?", {region, dimension, level}});
  // Unlike the other queries, this one leaves the caller's buffers untouched on failure, so an
  // empty Name afterwards has to come from Query itself.
  if (g_info_answer == 0) {
    std::strcpy(abbreviation, "PG-13");
    std::strcpy(text, "Parents Strongly Cautioned");
  }
  return g_info_answer;
}
VYR_STANDIN(int32_t, TMW_GetRatingLevel, (uint32_t region, uint32_t dimension, uint32_t level, int32_t* blocked)) {
  g_calls.push_back({"level?", {region, dimension, level}});
  *blocked = g_level_blocked;
  return g_answer;
}

namespace {

// Copies the 16-bit units up to the first zero unit, so that a test compares text by value with a
// u"" literal.
std::u16string str(const Core::String* s) {
  return std::u16string(reinterpret_cast<const char16_t*>(kit_string_chars(s)));
}

class Ratings : public kittest::Kit {
 protected:
  void SetUp() override {
    kittest::Kit::SetUp();
    // The log and the answers are globals that outlast a test, so each test starts by resetting
    // them.
    g_calls.clear();
    g_answer = g_info_answer = g_blocked = 0;
    g_level_blocked = 1;
    us_ = static_cast<Structures::USTVRating*>(kit_new(&Structures::USTVRatingClass, nullptr));
    dyn_ = static_cast<Structures::DynamicRating*>(kit_new(&Structures::DynamicRatingClass, nullptr));
    record_ = static_cast<DynamicRatings::RatingData*>(kit_new(&DynamicRatings::RatingDataClass, nullptr));
    // The collector cannot see the fixture's plain pointers. Without the roots, the kit_collect in
    // a test below could take the record away before it is read again.
    kit_add_root(us_);
    kit_add_root(dyn_);
    kit_add_root(record_);
  }
  Structures::USTVRating* us_ = nullptr;
  Structures::DynamicRating* dyn_ = nullptr;
  DynamicRatings::RatingData* record_ = nullptr;
};

TEST_F(Ratings, GridPositionsBecomeTheMiddlewaresIndexAndMask) {
  struct Index {
    int16_t group, level;
    int32_t index;
  };
  // The children's group counts from one, so level 1 is index 2, and level 2 is already outside
  // it. The age group keeps the level as the index from 2 to 5 and gives 0 below and above. Groups
  // 2 and -1 give 0 at levels that are valid elsewhere.
  for (const Index& c : {Index{0, 0, 1}, Index{0, 1, 2}, Index{0, 2, 0}, Index{1, 0, 0}, Index{1, 1, 0}, Index{1, 2, 2},
                         Index{1, 5, 5}, Index{1, 6, 0}, Index{2, 3, 0}, Index{-1, 1, 0}}) {
    EXPECT_EQ(Structures::USTVRating::MapRatingIndex(c.group, c.level), c.index) << c.group << "/" << c.level;
  }
  // The single columns do not follow bit order: column 2 is 0x10000 and column 3 is 0x100. Column
  // 6 is more than the first six joined, since it also holds 0x100000, which no single column
  // gives. Column 7 gives no bit.
  const uint32_t masks[] = {0x1, 0x10, 0x10000, 0x100, 0x1000000, 0x1000, 0x1111111, 0, 0};
  for (int32_t content = 0; content < 9; ++content) {
    // The ninth pass asks for column -1 instead of 8, so the index below the range is covered by
    // the same table.
    EXPECT_EQ(Structures::USTVRating::MapContentMask(content == 8 ? -1 : content), masks[content]) << content;
  }
}

TEST_F(Ratings, TheChildrensCellAtLevelOneWithContentFourIsIndexTwoMaskOneMillion) {
  g_blocked = 1;
  EXPECT_TRUE(Structures::USTVRating::IsBlocked(us_, 0, 1, 4));
  EXPECT_EQ(Structures::USTVRating::SetBlocked(us_, 0, 1, 4, 1), 0);
  // Content 6 of any cell is every flag at once; the age group's level 1 is index 0.
  EXPECT_EQ(Structures::USTVRating::SetBlocked(us_, 1, 1, 6, 0), 0);
  EXPECT_EQ(Structures::USTVRating::SetBlocked(us_, 2, 1, 6, 0), 1) << "another group does nothing";
  EXPECT_FALSE(Structures::USTVRating::IsBlocked(us_, 3, 1, 1));
  // Five requests leave three calls, as groups 2 and 3 never reach the middleware. The last word
  // of a write, the cascade, is 1 for blocking and unblocking alike.
  EXPECT_EQ(g_calls,
            (std::vector<Call>{
                {"child?", {2, 0x1000000}}, {"child!", {2, 0x1000000, 1, 1}}, {"age!", {0, 0x1111111, 0, 1}}}));
}

TEST_F(Ratings, AFailedGridQueryReadsAsNotBlockedAndAFailedSetSaysSo) {
  // The flag stays at blocked, so only the failed result can turn the answer to false.
  g_blocked = 1;
  g_answer = 4;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(Structures::USTVRating::IsBlocked(us_, 1, 3, 0));
  EXPECT_FALSE(Structures::USTVRating::IsBlocked(us_, 0, 0, 0));
  EXPECT_EQ(Structures::USTVRating::SetBlocked(us_, 0, 0, 0, 1), 4);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Get the US TV rating age group block status error!"), std::string::npos);
  EXPECT_NE(out.find("Get the US TV rating child group block status error!"), std::string::npos);
  EXPECT_NE(out.find("Set the US TV rating child group error!"), std::string::npos);
}

TEST_F(Ratings, TheRegionTablesQueriesFillTheRecordByKind) {
  // This packs to 0x030205: region 5, dimension 2, level 3. The log below shows that a region
  // query passes on just the lowest byte, a dimension query two and a level query three.
  record_->Position = 5 | (2 << 8) | (3 << 16);
  EXPECT_TRUE(Structures::DynamicRating::Query(dyn_, 0, record_));
  EXPECT_EQ(str(record_->Name), u"U.S. (50 states)");
  EXPECT_EQ(record_->Count, 8);
  EXPECT_TRUE(Structures::DynamicRating::Query(dyn_, 1, record_));
  EXPECT_EQ(str(record_->Name), u"MPAA");
  EXPECT_EQ(record_->Count, 6);
  EXPECT_EQ(record_->DimensionFlag, 1);
  // A level takes two calls, first the texts and then the blocked flag.
  EXPECT_TRUE(Structures::DynamicRating::Query(dyn_, 2, record_));
  EXPECT_EQ(str(record_->Name), u"PG-13");
  EXPECT_EQ(str(record_->Text), u"Parents Strongly Cautioned");
  EXPECT_EQ(record_->Blocked, 1);
  EXPECT_EQ(Structures::DynamicRating::Query(dyn_, 7, record_), true) << "any other kind asks for the region";
  EXPECT_EQ(g_calls, (std::vector<Call>{{"region?", {5}},
                                        {"dimension?", {5, 2}},
                                        {"level-info?", {5, 2, 3}},
                                        {"level?", {5, 2, 3}},
                                        {"region?", {5}}}));
}

TEST_F(Ratings, ALevelQueryStandsOrFallsByItsBlockCall) {
  record_->Position = 5;
  g_info_answer = 2;  // the texts cannot be read, the block can
  EXPECT_TRUE(Structures::DynamicRating::Query(dyn_, 2, record_));
  EXPECT_EQ(str(record_->Name), u"");
  EXPECT_EQ(record_->Blocked, 1);
  record_->Name = kit_string_c("kept");
  g_answer = 12;  // no table received
  EXPECT_FALSE(Structures::DynamicRating::Query(dyn_, 2, record_));
  EXPECT_FALSE(Structures::DynamicRating::Query(dyn_, 0, record_));
  EXPECT_FALSE(Structures::DynamicRating::Query(dyn_, 1, record_));
  EXPECT_EQ(str(record_->Name), u"kept") << "a failed query leaves the record";
  // Only the record refers to the name now, so it survives a collection only if the record's Mark
  // reaches it.
  kit_collect();
  EXPECT_EQ(str(record_->Name), u"kept");
}

TEST_F(Ratings, ALevelBlockTakesThePackedPositionsThreeBytes) {
  testing::internal::CaptureStdout();
  // 0x00040105 read from the low byte up is region 5, dimension 1, level 4.
  EXPECT_EQ(Structures::DynamicRating::SetRatingLevel(dyn_, 0x00040105, 1), 0);
  g_answer = 1;
  // The top byte 0xFF belongs to no part of the position and must not leak into the level:
  // 0xFF030005 is region 5, dimension 0, level 3.
  EXPECT_EQ(Structures::DynamicRating::SetRatingLevel(dyn_, 0xFF030005, 0), 1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(g_calls, (std::vector<Call>{{"level!", {5, 1, 4, 1, 1}}, {"level!", {5, 0, 3, 0, 1}}}));
  EXPECT_NE(out.find("Set Rating leve to true is OK.\n"), std::string::npos);
  EXPECT_NE(out.find("Set Rating leve to false is failed.\n"), std::string::npos);
}

}  // namespace
