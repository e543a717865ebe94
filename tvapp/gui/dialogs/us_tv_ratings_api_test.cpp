// The US TV rating grid on the middleware's rating entries (the middleware's
// rating tests' host machine, awake): every cell shows what the middleware
// reports, TV-Y focused first; OK on TV-G blocks it and every stricter cell
// of the age group as read back; OK on a blocked TV-MA unblocks its L, S and
// V cells and TV-14 D; the arrows follow the neighbour table, Left on a
// whole rating leaves the grid, and every handled arrow and toggle signals
// the activity slot.
#include "tvapp/gui/dialogs/us_tv_ratings.h"

#include <gtest/gtest.h>

#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/testing/rrt_image_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_loop.h"

namespace {

enum Cell : int32_t { TvY, TvY7, TvG, TvPG, Tv14, TvMA, Y7FV, PGD, D14, PGL, L14, MAL, PGS, S14, MAS, PGV, V14, MAV };

int g_activity = 0;
void count_activity(XObject*, XObject*) { ++g_activity; }

class UsTvGrid : public ratingstest::RatingsApi {
 protected:
  void SetUp() override {
    RatingsApi::SetUp();
    g_activity = 0;
    grid_ = static_cast<USATVRatings::USATVRatingArraySTB*>(kit_new(&USATVRatings::USATVRatingArraySTBClass, nullptr));
    ASSERT_NE(grid_, nullptr);
    ASSERT_EQ(kit_add_root(grid_), 0);
    grid_->OnActivity = kit_slot(grid_, count_activity);
  }
  void TearDown() override {
    kit_shutdown();
    RatingsApi::TearDown();
  }
  // A key pressed on the focused cell (the cells hand the arrows to the grid); 1 when consumed.
  int32_t press(uint16_t code) {
    auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    key->Code = code;
    key->Down = 1;
    return kit_handle(grid_->focus, key);
  }
  int32_t current() const { return USATVRatings::USATVRatings_CurrentCell(grid_); }
  // The middleware's block of a cell, read as the grid reads it.
  static bool middleware_blocked(int32_t cell) {
    static const int16_t kRating[] = {0, 1, 2, 3, 4, 5, 1, 3, 4, 3, 4, 5, 3, 4, 5, 3, 4, 5};
    static const int16_t kContent[] = {0, 0, 0, 0, 0, 0, 4, 1, 1, 3, 3, 3, 5, 5, 5, 2, 2, 2};
    const int16_t group = cell == TvY || cell == TvY7 || cell == Y7FV ? 0 : 1;
    auto* access = static_cast<Structures::USTVRating*>(kit_new(&Structures::USTVRatingClass, nullptr));
    return Structures::USTVRating::IsBlocked(access, group, kRating[cell], kContent[cell]);
  }
  bool shown_locked(int32_t cell) const { return grid_->Buttons[static_cast<size_t>(cell)]->Locked != 0; }

  USATVRatings::USATVRatingArraySTB* grid_ = nullptr;
};

TEST_F(UsTvGrid, TvYIsFocusedAndEveryCellShowsTheMiddlewaresState) {
  // TV-14 L blocked in the middleware alone (no cascade), before the grid is built.
  ASSERT_EQ(TMW_SetUsTvAgeRating(4, 0x100, 1, 0), 0);
  kit_remove_root(grid_);
  grid_ = static_cast<USATVRatings::USATVRatingArraySTB*>(kit_new(&USATVRatings::USATVRatingArraySTBClass, nullptr));
  ASSERT_EQ(kit_add_root(grid_), 0);
  EXPECT_TRUE(shown_locked(L14));
  EXPECT_FALSE(shown_locked(Tv14));
  EXPECT_EQ(current(), TvY);
  EXPECT_EQ(grid_->focus, grid_->Buttons[TvY]);
  EXPECT_EQ(grid_->RecordCount, 18);
  for (int32_t c = 0; c < USATVRatings::kCells; ++c) {
    EXPECT_EQ(shown_locked(c), middleware_blocked(c)) << c;
    EXPECT_EQ(grid_->Records[static_cast<size_t>(c)]->blocked, shown_locked(c) ? 1 : 0);
  }
  EXPECT_EQ(grid_->FocusFrame->Margin, 5);
  EXPECT_FALSE(grid_->Navigator->visible);
}

TEST_F(UsTvGrid, OkOnAnUnblockedTvGBlocksItAndEveryStricterCellAsReadBack) {
  for (int i = 0; i < 2; ++i) press(kKeyDown);
  ASSERT_EQ(current(), TvG);
  ASSERT_FALSE(shown_locked(TvG));
  g_activity = 0;
  EXPECT_EQ(press(kKeyEnter), 1);
  EXPECT_EQ(g_activity, 1);
  for (int32_t c : {TvG, TvPG, Tv14, TvMA, PGD, D14, PGL, L14, MAL, PGS, S14, MAS, PGV, V14, MAV}) {
    EXPECT_TRUE(middleware_blocked(c)) << c;
    EXPECT_TRUE(shown_locked(c)) << c;
  }
  for (int32_t c = 0; c < USATVRatings::kCells; ++c) EXPECT_EQ(shown_locked(c), middleware_blocked(c)) << c;
  // Again: TV-G alone by the grid (its unblock list is empty); the refresh shows what the middleware then holds.
  press(kKeyEnter);
  EXPECT_FALSE(middleware_blocked(TvG));
  for (int32_t c = 0; c < USATVRatings::kCells; ++c) EXPECT_EQ(shown_locked(c), middleware_blocked(c)) << c;
}

TEST_F(UsTvGrid, OkOnABlockedTvMAUnblocksItsLetterCellsAndTv14D) {
  for (int i = 0; i < 5; ++i) press(kKeyDown);
  ASSERT_EQ(current(), TvMA);
  press(kKeyEnter);  // blocked first
  ASSERT_TRUE(shown_locked(TvMA));
  kit_focus(grid_->Buttons[D14]);
  grid_->Current = grid_->Records[D14];
  if (!shown_locked(D14)) press(kKeyEnter);
  ASSERT_TRUE(middleware_blocked(D14));
  kit_focus(grid_->Buttons[TvMA]);
  grid_->Current = grid_->Records[TvMA];
  press(kKeyEnter);
  for (int32_t c : {TvMA, MAL, MAS, MAV, D14}) {
    EXPECT_FALSE(middleware_blocked(c)) << c;
    EXPECT_FALSE(shown_locked(c)) << c;
  }
  for (int32_t c = 0; c < USATVRatings::kCells; ++c) EXPECT_EQ(shown_locked(c), middleware_blocked(c)) << c;
}

TEST_F(UsTvGrid, TheArrowsFollowTheNeighbourTable) {
  struct Move {
    int32_t from;
    uint16_t key;
    int32_t to;
  };
  // clang-format off
  const std::vector<Move> moves = {
      {PGS, kKeyUp, Y7FV}, {PGD, kKeyUp, Y7FV}, {PGL, kKeyUp, Y7FV}, {PGV, kKeyUp, Y7FV}, {Y7FV, kKeyDown, PGD}, {D14, kKeyDown, MAL},
      {TvY7, kKeyRight, Y7FV}, {Y7FV, kKeyLeft, TvY7}, {TvPG, kKeyRight, PGD}, {PGD, kKeyRight, PGL}, {PGL, kKeyRight, PGS},
      {PGS, kKeyRight, PGV}, {PGV, kKeyRight, PGV}, {TvG, kKeyRight, TvG}, {TvY, kKeyUp, TvY}, {MAV, kKeyDown, MAV},
      {TvMA, kKeyRight, MAL}, {MAL, kKeyLeft, TvMA}, {L14, kKeyDown, MAL}, {S14, kKeyUp, PGS}, {V14, kKeyLeft, S14},
  };
  // clang-format on
  for (const Move& m : moves) {
    SCOPED_TRACE(testing::Message() << m.from << " key " << m.key);
    kit_focus(grid_->Buttons[static_cast<size_t>(m.from)]);
    grid_->Current = grid_->Records[static_cast<size_t>(m.from)];
    g_activity = 0;
    EXPECT_EQ(press(m.key), 1);
    EXPECT_EQ(current(), m.to);
    EXPECT_EQ(grid_->focus, grid_->Buttons[static_cast<size_t>(m.to)]);
    EXPECT_EQ(g_activity, 1) << "whether or not the focus moved";
  }
}

TEST_F(UsTvGrid, LeftOnAWholeRatingGoesToThePageWithoutActivity) {
  for (int32_t c : {TvY, TvY7, TvG, TvPG, Tv14, TvMA}) {
    kit_focus(grid_->Buttons[static_cast<size_t>(c)]);
    grid_->Current = grid_->Records[static_cast<size_t>(c)];
    g_activity = 0;
    press(kKeyLeft);
    EXPECT_EQ(current(), c);
    EXPECT_EQ(g_activity, 0) << c;
  }
}

}  // namespace
