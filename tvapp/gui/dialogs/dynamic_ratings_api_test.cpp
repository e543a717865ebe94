// The downloadable rating screens on the middleware's rating region table
// (the middleware's rating tests' host machine; region-5 tables built as
// those tests build them and received by the PSIP agent), the settings store
// in memory: the new-table notice and its status entry, the region row shown
// from then on, and none without a table; the rating dialog of a dimension,
// its level list, a graduated dimension's cascade read back, the keys, and a
// dimension without levels.
#include "tvapp/gui/dialogs/dynamic_ratings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/testing/rrt_image_testing.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/new_rrt_notice.h"
#include "tvapp/gui/kit/kit_loop.h"

namespace {

using DynamicRatings::RatingData;

// Each code unit is narrowed to one char, so comparisons hold for the ASCII names and labels these
// tables use.
std::string chars(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out.push_back(static_cast<char>(kit_string_at(s, i)));
  return out;
}

// Ten dimensions: 0 a graduated one of five levels (value 0 is the table's "no rating", not a level), 1 a plain
// one of two, 9 one without levels.
std::vector<ratingstest::Dimension> ten_dimensions() {
  // The first label belongs to value 0, so six labels make five levels and a level's list index is
  // its table value less one: "A3" is value 3 and stands at index 2.
  std::vector<ratingstest::Dimension> d = {{"Age", true, {"", "A1", "A2", "A3", "A4", "A5"}},
                                           {"Violence", false, {"", "V1", "V2"}}};
  // Seven fillers, "Dim2" to "Dim8", put "Empty" at index 9 and make the menu longer than its
  // eight rows.
  for (int i = 2; i < 9; ++i) d.push_back({"Dim" + std::to_string(i), false, {"", "x"}});
  d.push_back({"Empty", false, {}});
  return d;
}

// Fixture that drives the screens without a running loop: tests post a table, build a screen, send
// keys to it and call `kit_pass` where queued signals must arrive. Objects that have to last
// through a test are made kit roots.
class RatingScreens : public ratingstest::RatingsApi {
 protected:
  void SetUp() override {
    RatingsApi::SetUp();
    store_ = static_cast<PersistentData::PersistentData*>(kit_new(&PersistentData::PersistentDataClass, nullptr));
    ASSERT_NE(store_, nullptr);
    store_->autoSave = 0;  // in memory only
    ASSERT_EQ(kit_add_root(store_), 0);
    ratings_ = static_cast<DynamicRatings::DynamicRating*>(kit_new(&DynamicRatings::DynamicRatingClass, nullptr));
    ratings_->Store = store_;
    kit_add_root(ratings_);
    // The settings table is the process's: no status left by an earlier test.
    PersistentData::PersistentData::SetValueNoSave(store_, DynamicRatings_StatusKey(), kit_string(nullptr, 0));
  }
  // The kit, with the screens that read the middleware, is shut down before the base takes the
  // middleware down, the reverse of `SetUp`.
  void TearDown() override {
    kit_shutdown();
    RatingsApi::TearDown();
  }
  // Only hands the table to the agent. The status entry is written later by `CreateNewRRTDialog`,
  // so a test that needs the region row must call both, in that order.
  void receive(const std::vector<ratingstest::Dimension>& dims) {
    image_.build("Region Five", dims);
    psip_agent_post_rrt_updated(0, image_.data(), image_.used());
  }
  std::string status() { return chars(PersistentData::PersistentData::GetValue(store_, DynamicRatings_StatusKey())); }
  // The row starts hidden and disabled, so a test that finds it visible and enabled knows
  // `ShowRegionMenuItem` did it. `dialog_of` also borrows it as a plain carrier for a dimension
  // record.
  DynamicRatings::RatingMenuItem* region_row() {
    auto* row = static_cast<DynamicRatings::RatingMenuItem*>(kit_new(&DynamicRatings::RatingMenuItemClass, nullptr));
    kit_add_root(row);
    row->PageId = DynamicRatings::kRegionPageId;
    kit_view_show(row, 0);
    kit_ctrl_enable(row, 0);
    return row;
  }
  // The dialog of dimension `d`, as the menu system opens it from a dimension row.
  DynamicRatings::RatingDialogBox* dialog_of(uint32_t d) {
    auto* record = static_cast<RatingData*>(kit_new(&DynamicRatings::RatingDataClass, nullptr));
    // The region sits in the low byte and the dimension starts at bit 8; the shift binds tighter
    // than the or. Dimension 9 gives 5 | 0x900 = 0x905. It must be set before the query, which
    // finds the record by it.
    record->Position = 5 | d << 8;
    auto* access = static_cast<Structures::DynamicRating*>(kit_new(&Structures::DynamicRatingClass, nullptr));
    EXPECT_TRUE(Structures::DynamicRating::Query(access, 1, record));
    DynamicRatings::RatingMenuItem* row = region_row();
    row->SetData(record);
    DynamicRatings::RatingDialogBox* dialog = DynamicRatings::RatingItemList::CreateRatingDialog(row);
    if (dialog) kit_add_root(dialog);
    return dialog;
  }
  // A key on the dialog's innermost focused control (events climb the owners from there).
  static int32_t press(Core::Group* top, uint16_t code) {
    // The walk stops at a view that is no group or at a group without a focus. The target
    // therefore depends on the presses before: the same call may reach the close button or
    // something inside the list.
    Core::View* v = top;
    while (kit_is(v, &Core::GroupClass) && static_cast<Core::Group*>(v)->focus) v = static_cast<Core::Group*>(v)->focus;
    auto* key = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
    key->Code = code;
    key->Down = 1;
    return kit_handle(v, key);
  }
  static int32_t block_of(uint32_t dimension, uint32_t level) {
    // The -1 start keeps a call that writes nothing from passing for blocked (1) or unblocked (0).
    int32_t blocked = -1;
    EXPECT_EQ(TMW_GetRatingLevel(5, dimension, level, &blocked), 0);
    return blocked;
  }
  // The blocks the list's level records show, level 0 first.
  static std::vector<int> shown_blocks(const DynamicRatings::RatingItemList* list) {
    // These are the list's own copies, while `block_of` asks the middleware; comparing both shows
    // whether the list was reloaded after a change. Only the first `Count` of the 100 slots are
    // read.
    std::vector<int> b;
    for (int32_t i = 0; i < list->Count; ++i) b.push_back(list->Levels[static_cast<size_t>(i)]->Blocked);
    return b;
  }

  PersistentData::PersistentData* store_ = nullptr;
  DynamicRatings::DynamicRating* ratings_ = nullptr;
  ratingstest::Image image_{16384};
};

TEST_F(RatingScreens, TheNoticeNamesTheRegionIsCentredWithTheFocusOnCloseAndNeverClosesItself) {
  receive(ten_dimensions());
  // Receiving a table leaves the status entry untouched; creating the notice is what changes it.
  EXPECT_EQ(status(), "");
  DynamicRatings::NewRRTReceivedDialogBox* n = ratings_->CreateNewRRTDialog(5);
  ASSERT_NE(n, nullptr);
  kit_add_root(n);
  EXPECT_EQ(status(), "New") << "the status entry written";
  // Position 0 means the title begins with the region's name; the message need only contain it.
  EXPECT_EQ(chars(n->Title).find("Region Five"), 0u) << chars(n->Title);
  EXPECT_NE(chars(n->Message->String).find("Region Five"), std::string::npos);
  const int32_t w = kit_view_width(n), h = kit_view_height(n);
  EXPECT_EQ(w, 380);
  // Centred on a 960 by 540 screen: a width of 380 gives a left edge of (960 - 380) / 2 = 290.
  EXPECT_EQ(n->bounds.x1, (960 - w) / 2);
  EXPECT_EQ(n->bounds.y1, (540 - h) / 2);
  EXPECT_EQ(n->focus, n->CloseButton);
  EXPECT_EQ(n->OnTimeoutSignal.method, nullptr) << "no time-out action";
  ::DialogBox::DialogBoxClass::OnTimeout(n, n->InactivityTimer);  // the time-out's expiry
  // A closed dialog is recognised by its lost parent, so it needs one first. The expiry is then
  // repeated inside the group, where staying open can be observed.
  auto* group = static_cast<Core::Group*>(kit_new(&Core::GroupClass, nullptr));
  kit_add_root(group);
  kit_group_add(group, n);
  ::DialogBox::DialogBoxClass::OnTimeout(n, n->InactivityTimer);
  EXPECT_EQ(n->parent, group) << "still open";
  EXPECT_EQ(press(n, kKeyEnter), 1);
  EXPECT_EQ(n->parent, nullptr) << "OK on close";
  EXPECT_EQ(status(), "New") << "closing does not change it";
}

TEST_F(RatingScreens, WithoutAStoreThereIsNoNotice) {
  ratings_->Store = nullptr;
  EXPECT_EQ(ratings_->CreateNewRRTDialog(5), nullptr);
  EXPECT_FALSE(ratings_->ShowRegionMenuItem(region_row()));
}

TEST_F(RatingScreens, TheRegionRowShowsOnceATableCameAndTheFirstShowingMarksItSeen) {
  DynamicRatings::RatingMenuItem* row = region_row();
  EXPECT_FALSE(ratings_->ShowRegionMenuItem(row)) << "no table ever received";
  EXPECT_FALSE(row->visible);
  receive(ten_dimensions());
  // The row depends on the status entry as well as on the table: the table is already there, yet
  // the row stays hidden.
  EXPECT_FALSE(ratings_->ShowRegionMenuItem(row)) << "no notice yet: the status entry is absent";
  ASSERT_NE(ratings_->CreateNewRRTDialog(5), nullptr);
  EXPECT_TRUE(ratings_->ShowRegionMenuItem(row));
  EXPECT_EQ(status(), "Seen");
  EXPECT_TRUE(row->visible);
  EXPECT_EQ(row->Enabled, 1);
  EXPECT_EQ(chars(row->Caption), "Region Five");
  ASSERT_NE(row->GetData(), nullptr);
  EXPECT_EQ(row->GetData()->Count, 10);
  // A fresh row is filled while the entry already reads "Seen", so that value counts as received
  // just as "New" does.
  DynamicRatings::RatingMenuItem* later = region_row();
  EXPECT_TRUE(ratings_->ShowRegionMenuItem(later)) << "every later visit";
  EXPECT_EQ(status(), "Seen");
  // The entry still reads "Seen", but the region query now has no table to read, and that alone
  // keeps the row hidden.
  psip_agent_clear_rrt();
  EXPECT_FALSE(ratings_->ShowRegionMenuItem(region_row())) << "the region cannot be read";
}

TEST_F(RatingScreens, TheRatingDialogListsTheLevelsAndBlockingAGraduatedLevelBlocksTheHigherOnes) {
  receive(ten_dimensions());
  DynamicRatings::RatingDialogBox* d = dialog_of(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(chars(d->Title), "Region Five - Age");
  EXPECT_EQ(d->focus, d->CloseButton) << "the close button starts with the focus";
  EXPECT_EQ(d->bounds.x1, (960 - kit_view_width(d)) / 2);
  EXPECT_EQ(d->bounds.y1, (540 - kit_view_height(d)) / 2);
  DynamicRatings::RatingItemList* list = d->List;
  EXPECT_EQ(list->Count, 5);
  // The cursor starts on the last level, Count - 1 = 4, the one nearest the close button below the
  // list.
  EXPECT_EQ(list->Cursor, 4);
  EXPECT_EQ(chars(list->Levels[2]->Text), "A3 rating");
  EXPECT_EQ(list->Levels[0]->FirstLevel, 1);
  EXPECT_EQ(list->Levels[2]->DimensionFlag, 1) << "the dimension's graduated flag";
  EXPECT_EQ(shown_blocks(list), (std::vector<int>{0, 0, 0, 0, 0}));
  EXPECT_EQ(press(d, kKeyUp), 1);
  EXPECT_EQ(d->focus, list) << "up from close";
  // The first press only moved the focus into the list and left the cursor at 4; these two take it
  // to 3 and then 2.
  for (int i = 0; i < 2; ++i) press(d, kKeyUp);
  EXPECT_EQ(list->Cursor, 2);
  EXPECT_EQ(press(d, kKeyEnter), 1);
  // The middleware is changed within the key press, before any signal is delivered. Its level
  // numbers match the list index, not the table value: cursor 2 is level 2, labelled "A3".
  EXPECT_EQ(block_of(0, 2), 1);
  kit_pass();  // the row's change and reload signals
  for (uint32_t l = 2; l < 5; ++l) EXPECT_EQ(block_of(0, l), 1) << l;
  EXPECT_EQ(shown_blocks(list), (std::vector<int>{0, 0, 1, 1, 1})) << "every higher level blocked";
  // Five levels fit the six rows without scrolling, so row r shows level r and row 5 has no
  // record.
  for (int32_t r = 0; r < 5; ++r) {
    const RatingData* shown = DynamicRatings::RatingItemList_RowData(list, r);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Blocked, r >= 2 ? 1 : 0) << r;
  }
  EXPECT_EQ(DynamicRatings::RatingItemList_RowData(list, 5), nullptr) << "a row past the levels";
}

TEST_F(RatingScreens, APlainDimensionChangesOnlyItsLevel) {
  receive(ten_dimensions());
  DynamicRatings::RatingDialogBox* d = dialog_of(1);
  ASSERT_NE(d, nullptr);
  // The first press enters the list at its last level, 1; the second moves to level 0.
  press(d, kKeyUp);
  press(d, kKeyUp);
  ASSERT_EQ(d->List->Cursor, 0);
  press(d, kKeyEnter);
  kit_pass();
  EXPECT_EQ(shown_blocks(d->List), (std::vector<int>{1, 0}));
  // In a graduated dimension, blocking level 0 would have taken level 1 with it.
  EXPECT_EQ(block_of(1, 1), 0);
}

TEST_F(RatingScreens, DownOnTheLastLevelFocusesCloseAndLeftInTheListCloses) {
  receive(ten_dimensions());
  DynamicRatings::RatingDialogBox* d = dialog_of(1);
  ASSERT_NE(d, nullptr);
  auto* group = static_cast<Core::Group*>(kit_new(&Core::GroupClass, nullptr));
  kit_add_root(group);
  kit_group_add(group, d);
  press(d, kKeyUp);
  ASSERT_EQ(d->focus, d->List);
  EXPECT_EQ(d->List->Cursor, 1) << "the last level";
  press(d, kKeyDown);
  EXPECT_EQ(d->focus, d->CloseButton);
  // The focus has to be back in the list, since it is the list's handling of left that is tested.
  press(d, kKeyUp);
  press(d, kKeyLeft);
  EXPECT_EQ(d->parent, nullptr) << "left closes the dialog";
}

TEST_F(RatingScreens, ADimensionWithoutLevelsHidesTheListAndUpDoesNothing) {
  receive(ten_dimensions());
  // Zero levels still give a dialog, with only its close button usable.
  DynamicRatings::RatingDialogBox* d = dialog_of(9);
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->List->visible);
  EXPECT_EQ(d->List->Enabled, 0);
  EXPECT_EQ(d->CloseButton->UpArrow, 0);
  EXPECT_EQ(d->focus, d->CloseButton);
  press(d, kKeyUp);
  EXPECT_EQ(d->focus, d->CloseButton);
}

// The region row (the parental menu's, a bare row here) opens the rating menu: eight of ten dimensions, scrolling.
TEST_F(RatingScreens, TheRatingMenuShowsEightDimensionRowsThatScrollAndFocusesTheStoredOneNextTime) {
  receive(ten_dimensions());
  ASSERT_NE(ratings_->CreateNewRRTDialog(5), nullptr);
  DynamicRatings::RatingMenuItem* region = region_row();
  ASSERT_TRUE(ratings_->ShowRegionMenuItem(region));
  EXPECT_EQ(region->PageId, DynamicRatings::kRegionPageId);
  DynamicRatings::RatingMenu* m = ratings_->CreateRatingMenu(region);
  ASSERT_NE(m, nullptr);
  kit_add_root(m);
  auto captions = [&] {
    std::vector<std::string> c;
    // A row without a record reads "-", so an unfilled row cannot pass for a named one.
    for (DynamicRatings::RatingMenuItem* r : m->Rows) c.push_back(r && r->GetData() ? chars(r->Caption) : "-");
    return c;
  };
  EXPECT_EQ(m->Count, 10);
  EXPECT_EQ(captions(), (std::vector<std::string>{"Age", "Violence", "Dim2", "Dim3", "Dim4", "Dim5", "Dim6", "Dim7"}));
  EXPECT_EQ(m->Rows[0]->PageId, DynamicRatings::kDimensionPageId);
  EXPECT_EQ(m->Rows[0]->UpArrow, 0);
  EXPECT_EQ(m->Rows[1]->UpArrow, 1);
  // The last visible row still points down, because two dimensions lie beyond it.
  EXPECT_EQ(m->Rows[7]->DownArrow, 1);
  EXPECT_TRUE(m->DownArrow->visible);
  EXPECT_FALSE(m->UpArrow->visible);
  EXPECT_EQ(m->focus, m->Rows[0]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(press(m, kKeyDown), 1);
  // Seven presses walk the focus from row 0 to row 7 and the eighth scrolls by one, so the rows
  // now show dimensions 1 to 8.
  EXPECT_EQ(m->Cursor, 8);
  EXPECT_EQ(captions(), (std::vector<std::string>{"Violence", "Dim2", "Dim3", "Dim4", "Dim5", "Dim6", "Dim7", "Dim8"}))
      << "the page answers the list's request for the ninth";
  EXPECT_TRUE(m->UpArrow->visible);
  press(m, kKeyDown);
  press(m, kKeyDown);
  EXPECT_EQ(m->Cursor, 9) << "clamped to the last dimension";
  EXPECT_EQ(chars(static_cast<DynamicRatings::RatingMenuItem*>(m->focus)->Caption), "Empty");
  EXPECT_EQ(static_cast<DynamicRatings::RatingMenuItem*>(m->focus)->DownArrow, 0);
  // The page loses the focus (the kit tells it so): the focused dimension is stored.
  DynamicRatings::RatingMenu::OnFocusChanged(m, 0);
  EXPECT_EQ(PersistentData::PersistentData::GetIntValue(store_, DynamicRatings_DimensionKey()), 9);
  // The next visit.
  DynamicRatings::RatingMenu* again = ratings_->CreateRatingMenu(region);
  ASSERT_NE(again, nullptr);
  kit_add_root(again);
  // A new menu starts on dimension 0. The stored index takes effect only with this call, made here
  // in the manager's place.
  again->UpdateFocusedItem();
  EXPECT_EQ(again->Cursor, 9);
  EXPECT_EQ(chars(static_cast<DynamicRatings::RatingMenuItem*>(again->focus)->Caption), "Empty");
  // A dimension row of the menu opens its rating dialog.
  for (int i = 0; i < 9; ++i) press(again, kKeyUp);
  // Nine presses up from dimension 9 scroll back to the first.
  ASSERT_EQ(again->Cursor, 0);
  auto* age = static_cast<DynamicRatings::RatingMenuItem*>(again->focus);
  DynamicRatings::RatingDialogBox* d = DynamicRatings::RatingItemList::CreateRatingDialog(age);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(chars(d->Title), "Region Five - Age");
}

TEST_F(RatingScreens, NoDimensionsNoMenu) {
  // A table without dimensions still counts as received: the region row shows, but there is no
  // menu behind it.
  receive({});
  DynamicRatings::RatingMenuItem* region = region_row();
  ASSERT_NE(ratings_->CreateNewRRTDialog(5), nullptr);
  ASSERT_TRUE(ratings_->ShowRegionMenuItem(region));
  EXPECT_EQ(ratings_->CreateRatingMenu(region), nullptr);
  EXPECT_EQ(ratings_->CreateRatingMenu(nullptr), nullptr);
}

}  // namespace
