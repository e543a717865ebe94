// The rating level pages on the middleware's rating entries (the
// middleware's rating tests' host machine, awake): each row shows the
// middleware's block of its level; OK on a row writes its new block with
// the cascade and every level is read back, so blocking PG-13 shows PG-13 to
// X blocked and unblocking R then shows G to R unblocked; the Canadian pages'
// rows are the levels of their language; a write refused during a scan
// leaves every row as the middleware holds it; the US TV page frames the
// grid, whose activity restarts a running time-out only.
#include "tvapp/gui/menus/parental/rating_level_menus.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/steps/step_journal.h"
#include "platform/testing/standin.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/testing/rrt_image_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/kit/kit_string.h"

namespace {
// The result a running scan gives a write (the middleware's own scan guard answers it as well, for every entry).
int32_t g_write_refusal = 0;
std::vector<std::vector<int32_t>> g_writes;
}  // namespace

// Every US movie write recorded; refused with the scripted result while one is set.
VYR_STANDIN(int32_t, TMW_SetUsMovieRating, (uint32_t index, int32_t value, int32_t cascade)) {
  g_writes.push_back({static_cast<int32_t>(index), value, cascade});
  if (g_write_refusal) return g_write_refusal;
  return VYR_REAL(TMW_SetUsMovieRating)(index, value, cascade);
}

namespace {

std::string narrow(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(kit_string_at(s, i));
  return out;
}

class RatingPages : public ratingstest::RatingsApi {
 protected:
  void TearDown() override {
    kit_shutdown();
    RatingsApi::TearDown();
  }
  MenuSystem::RatingLevelMenu* make(Menu::MenuKitClass* cls) {
    auto* p = static_cast<MenuSystem::RatingLevelMenu*>(kit_new(cls, nullptr));
    if (p) kit_add_root(p);
    return p;
  }
  // OK on row `row` of the page, as the user gives it.
  static void ok_on(MenuSystem::RatingLevelMenu* p, int32_t row) {
    kit_focus(p->Rows[static_cast<size_t>(row)]);
    auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    key->Code = kKeyEnter;
    key->Down = 1;
    kit_handle(p->Rows[static_cast<size_t>(row)], key);
  }
  static std::vector<int> marks(const MenuSystem::RatingLevelMenu* p) {
    std::vector<int> m;
    for (int32_t i = 0; i < p->RowCount(); ++i)
      m.push_back(MenuSystem::RatingLevel_Mark(p->Rows[static_cast<size_t>(i)]));
    return m;
  }
  static std::vector<int> us_movie_blocks() {
    std::vector<int> b;
    for (uint32_t level = 2; level <= 7; ++level) {
      int32_t v = 0;
      EXPECT_EQ(TMW_GetUsMovieRating(level, &v), 0);
      b.push_back(v != 0);
    }
    return b;
  }
  void SetUp() override {
    RatingsApi::SetUp();
    g_write_refusal = 0;
    g_writes.clear();
  }
};

TEST_F(RatingPages, BlockingPg13BlocksEveryStricterLevelAndUnblockingRFreesTheMilderOnes) {
  MenuSystem::RatingLevelMenu* p = make(&MenuSystem::USAMovieMenuClass);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->RowCount(), 6);
  EXPECT_EQ(narrow(p->Title->String), "USA - Movie");
  const char* captions[] = {"G", "PG", "PG-13", "R", "NC-17", "X"};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(narrow(p->Rows[static_cast<size_t>(i)]->Caption), captions[i]);
  EXPECT_EQ(narrow(p->Rows[2]->HelpText), "Press Select to block movies rated PG-13.");
  EXPECT_EQ(marks(p), us_movie_blocks()) << "read at construction";
  EXPECT_EQ(marks(p), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  ok_on(p, 2);  // PG-13: level 4 blocked with the cascade
  EXPECT_EQ(us_movie_blocks(), (std::vector<int>{0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(marks(p), us_movie_blocks());
  EXPECT_EQ(g_writes.back(), (std::vector<int32_t>{4, 1, 1}));
  ok_on(p, 3);  // R: level 5 unblocked, the milder levels with it
  EXPECT_EQ(g_writes.back(), (std::vector<int32_t>{5, 0, 1}));
  EXPECT_EQ(us_movie_blocks(), (std::vector<int>{0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(marks(p), us_movie_blocks()) << "NC-17 and X keep their block";
  // The bounds of the first and the last row, the focus frame's margin.
  EXPECT_EQ(p->Rows[0]->bounds.y2, 130);
  EXPECT_EQ(p->Rows[5]->bounds.y1, 270);
  EXPECT_EQ(p->FocusFrame->Margin, 5);
}

TEST_F(RatingPages, ARowThatReadsANonZeroValueShowsBlockedAndEachCanadianRowIsItsLanguagesLevel) {
  struct Case {
    Menu::MenuKitClass* cls;
    uint32_t language;
    int32_t rows;
    const char* last;
    const char* title;
  };
  for (const Case& c : {Case{&MenuSystem::CANEnglishMenuClass, 0, 6, "18+", "Canada - English"},
                        Case{&MenuSystem::CANFrenchMenuClass, 1, 5, "18 ans+", "Canada - French"}}) {
    SCOPED_TRACE(c.title);
    MenuSystem::RatingLevelMenu* p = make(c.cls);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->RowCount(), c.rows);
    EXPECT_EQ(narrow(p->Title->String), c.title);
    EXPECT_EQ(narrow(p->Rows[static_cast<size_t>(c.rows - 1)]->Caption), c.last);
    EXPECT_EQ(marks(p).back(), 0);
    ok_on(p, c.rows - 1);  // the last row is level `rows` of the page's language
    int32_t v = 0;
    ASSERT_EQ(TMW_GetCanadaLevel(c.language, static_cast<uint32_t>(c.rows), &v), 0);
    EXPECT_NE(v, 0);
    EXPECT_EQ(marks(p).back(), 1);
    ASSERT_EQ(TMW_GetCanadaLevel(c.language, static_cast<uint32_t>(c.rows - 1), &v), 0);
    EXPECT_EQ(marks(p)[static_cast<size_t>(c.rows - 2)], v != 0 ? 1 : 0) << "a milder level as the middleware holds it";
    kit_remove_root(p);
  }
}

// Each page's rows, top to bottom: the US movie rows 40 apart and 50 high
// with a wider and higher first one, the Canadian rows as their pages place them.
TEST_F(RatingPages, EveryRowOfTheThreeLevelPagesHasItsBounds) {
  using Corners = std::array<int32_t, 4>;
  struct Case {
    Menu::MenuKitClass* cls;
    const char* name;
    std::vector<Corners> rows;
  };
  const Case cases[] = {
      {&MenuSystem::USAMovieMenuClass,
       "US movie",
       {{80, 70, 260, 130},
        {80, 110, 199, 160},
        {80, 150, 199, 200},
        {80, 190, 199, 240},
        {80, 230, 199, 280},
        {80, 270, 199, 320}}},
      {&MenuSystem::CANEnglishMenuClass,
       "Canadian English",
       {{80, 70, 280, 120},
        {80, 110, 280, 160},
        {80, 150, 280, 200},
        {80, 190, 280, 240},
        {80, 230, 280, 280},
        {80, 270, 280, 320}}},
      {&MenuSystem::CANFrenchMenuClass,
       "Canadian French",
       {{80, 100, 270, 150}, {80, 140, 270, 190}, {80, 180, 270, 230}, {80, 220, 270, 270}, {80, 260, 270, 310}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuSystem::RatingLevelMenu* p = make(c.cls);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->RowCount(), static_cast<int32_t>(c.rows.size()));
    for (size_t i = 0; i < c.rows.size(); ++i) {
      const KitRect& b = p->Rows[i]->bounds;
      EXPECT_EQ((Corners{b.x1, b.y1, b.x2, b.y2}), c.rows[i]) << "row " << i;
    }
    kit_remove_root(p);
  }
}

TEST_F(RatingPages, AWriteRefusedDuringAScanLeavesEveryRowAsTheMiddlewareHoldsIt) {
  MenuSystem::RatingLevelMenu* p = make(&MenuSystem::USAMovieMenuClass);
  ASSERT_NE(p, nullptr);
  ok_on(p, 2);  // PG-13 blocked
  ASSERT_EQ(marks(p), (std::vector<int>{0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(g_writes.back(), (std::vector<int32_t>{4, 1, 1})) << "level 4 blocked with the cascade";
  g_write_refusal = 6;
  ok_on(p, 3);  // R: the unblock is refused
  EXPECT_EQ(marks(p), (std::vector<int>{0, 0, 1, 1, 1, 1})) << "R still shows blocked: the flipped mark went back";
  ok_on(p, 0);  // G: the block is refused, G must not show blocked
  EXPECT_EQ(marks(p)[0], 0);
  EXPECT_EQ(g_writes.size(), 3u);
  g_write_refusal = 4;  // the middleware not ready: the same
  ok_on(p, 5);
  EXPECT_EQ(marks(p)[5], 1);
  EXPECT_EQ(us_movie_blocks(), (std::vector<int>{0, 0, 1, 1, 1, 1})) << "nothing changed in the middleware";
  EXPECT_EQ(marks(p), us_movie_blocks());
}

TEST_F(RatingPages, TheUsTvPageFramesTheGridAndItsActivityRestartsARunningTimeOutOnly) {
  auto* p = static_cast<MenuSystem::USATVMenu*>(kit_new(&MenuSystem::USATVMenuClass, nullptr));
  ASSERT_NE(p, nullptr);
  kit_add_root(p);
  ASSERT_NE(p->Grid, nullptr);
  EXPECT_EQ(narrow(p->Title->String), "USA - TV");
  EXPECT_EQ(p->focus, p->Grid);
  EXPECT_EQ(p->Grid->bounds.y1, 50);
  EXPECT_EQ(p->Grid->OnActivity.method, MenuSystem::USATVMenu::RestartTimeout);
  kit_timer_enable(p->InactivityTimer, 0);
  MenuSystem::USATVMenu::RestartTimeout(p, p->Grid);
  EXPECT_FALSE(p->InactivityTimer->enabled) << "a stopped timer stays stopped";
  kit_timer_enable(p->InactivityTimer, 1);  // as the page base runs it while the page has the focus
  p->InactivityTimer->due_ns = 1;           // a time-out nearly due
  auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
  key->Code = kKeyDown;
  key->Down = 1;
  EXPECT_EQ(kit_handle(p->Grid->focus, key), 1) << "the grid takes the arrow";
  EXPECT_TRUE(p->InactivityTimer->enabled);
  EXPECT_GT(p->InactivityTimer->due_ns, 1u) << "started over from its initial delay";
}

}  // namespace
