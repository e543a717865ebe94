// The dynamic rating row writing through the data layer to the middleware's
// rating region table: the region-5 table received by the PSIP agent (built
// as the middleware's rating tests build it, on their fixture, rrt_image_testing.h), a row
// bound to a level record, OK writing the block with TMW_SetRrtLevelBlock and
// the block read back with TMW_GetRatingLevel; the toggled signal posted for
// every write, the graduated-change signal only for a graduated dimension.
#include <gtest/gtest.h>

#include "tvapp/TMW/QE/api/tmw_api.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/testing/rrt_image_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/widgets/rows/rating_item.h"

namespace {

uint32_t g_toggled = 0, g_graduated = 0;
void on_toggled(XObject*, XObject*) { ++g_toggled; }
void on_graduated(XObject*, XObject*) { ++g_graduated; }

class DynamicRowOnTheRegionTable : public ratingstest::RatingsApi {
 protected:
  void SetUp() override {
    RatingsApi::SetUp();
    g_toggled = g_graduated = 0;
    image_.build("Region Five", ratingstest::kRegionFive);
    psip_agent_post_rrt_updated(0, image_.data(), image_.used());
  }
  void TearDown() override {
    kit_shutdown();
    RatingsApi::TearDown();
  }
  // A row bound to the level record of (dimension, level), as the level list binds its rows.
  SkinBin::DynamicRatingItem* row_for(uint32_t dimension, uint32_t level) {
    auto* record = static_cast<DynamicRatings::RatingData*>(kit_new(&DynamicRatings::RatingDataClass, nullptr));
    record->Position = 5 | dimension << 8 | level << 16;
    auto* access = static_cast<Structures::DynamicRating*>(kit_new(&Structures::DynamicRatingClass, nullptr));
    EXPECT_TRUE(Structures::DynamicRating::Query(access, 1, record)) << "the dimension";
    EXPECT_TRUE(Structures::DynamicRating::Query(access, 2, record)) << "the level";
    record->FirstLevel = level == 0;
    auto* row = static_cast<SkinBin::DynamicRatingItem*>(kit_new(&SkinBin::DynamicRatingItemClass, nullptr));
    EXPECT_EQ(kit_add_root(row), 0);
    EXPECT_EQ(row->SetRating(record), record);
    row->OnToggled = {row, on_toggled};
    row->OnGraduatedChange = {row, on_graduated};
    return row;
  }
  static int32_t block_of(uint32_t dimension, uint32_t level) {
    int32_t blocked = -1;
    EXPECT_EQ(TMW_GetRatingLevel(5, dimension, level, &blocked), 0);
    return blocked;
  }
  static Core::KeyEvent* ok() {
    auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    key->Code = kKeyEnter;
    key->Down = 1;
    return key;
  }
  ratingstest::Image image_{4096};
};

TEST_F(DynamicRowOnTheRegionTable, OKWritesTheBlockAndPostsTheSignalsOfItsDimension) {
  // "Violence" (dimension 1) is not graduated: only "toggled".
  SkinBin::DynamicRatingItem* violence = row_for(1, 0);
  ASSERT_NE(violence->Record, nullptr);
  EXPECT_EQ(violence->Record->DimensionFlag, 0);
  EXPECT_TRUE(violence->visible);
  EXPECT_EQ(block_of(1, 0), 0);
  EXPECT_EQ(kit_op(violence, &KitClass::HandleEvent, &RatingItem::RatingItemClassClass)(violence, ok()), 1);
  EXPECT_EQ(violence->LinkedToggle->On, 1);
  EXPECT_EQ(violence->LastWritten, 1);
  EXPECT_EQ(block_of(1, 0), 1) << "the middleware reads the new block back";
  EXPECT_EQ(g_toggled, 0u) << "posted, not sent";
  kit_pass();
  EXPECT_EQ(g_toggled, 1u);
  EXPECT_EQ(g_graduated, 0u);

  // "Age" (dimension 0) is graduated: both signals.
  SkinBin::DynamicRatingItem* age = row_for(0, 2);
  EXPECT_EQ(age->Record->DimensionFlag, 1);
  kit_op(age, &KitClass::HandleEvent, &RatingItem::RatingItemClassClass)(age, ok());
  EXPECT_EQ(block_of(0, 2), 1);
  kit_pass();
  EXPECT_EQ(g_toggled, 2u);
  EXPECT_EQ(g_graduated, 1u);
  // OK again unblocks, and the middleware says so.
  kit_op(age, &KitClass::HandleEvent, &RatingItem::RatingItemClassClass)(age, ok());
  EXPECT_EQ(block_of(0, 2), 0);
  EXPECT_EQ(age->LinkedToggle->On, 0);
}

TEST_F(DynamicRowOnTheRegionTable, ABlockedLevelShowsItsLockWhenBound) {
  ASSERT_EQ(TMW_SetRrtLevelBlock(5, 0, 1, 1, 0), 0);
  SkinBin::DynamicRatingItem* r = row_for(0, 1);
  EXPECT_EQ(r->Record->Blocked, 1);
  EXPECT_EQ(r->LinkedToggle->On, 1);
}

}  // namespace
