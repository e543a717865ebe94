// The rating rows and the US TV cell on the kit's board: OK flipping the
// lock and sending the change signal once per press, the focus frame round
// the 30 x 30 lock and the navigator's arrows, the dynamic row hidden until
// a level record is bound and its up arrow gone on the first level, the
// caption following the row's width, the cell's lock stretched over it.
#include "tvapp/gui/widgets/rows/rating_item.h"

#include <gtest/gtest.h>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

using widgettest::rect_text;

// Kept at file scope because the signal handler is a plain function; SetUp zeroes them so that
// counts do not carry over between tests.
uint32_t g_changes = 0;
XObject* g_sender = nullptr;
// Serves as change, focus and activate handler alike, so g_changes counts whichever signal the
// test has wired.
void count_change(XObject*, XObject* sender) {
  ++g_changes;
  g_sender = sender;
}

// Board with a 960 x 540 form as parent of the rows; the focus frame and navigator are its
// children too, so frame targets read in the form's coordinates.
class Ratings : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_changes = 0;
    g_sender = nullptr;
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
    frame_ = make<SkinBin::FocusFrame>(SkinBin::FocusFrameClass, form_);
    nav_ = make<SkinBin::Navigator>(SkinBin::NavigatorClass, form_);
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
  SkinBin::FocusFrame* frame_ = nullptr;
  SkinBin::Navigator* nav_ = nullptr;
};

TEST_F(Ratings, OKOnASimpleRowFlipsTheLockAndSendsTheChangeOncePerPress) {
  auto* row = make<SkinBin::SimpleRatingItem>(SkinBin::SimpleRatingItemClass, form_);
  ASSERT_NE(row->look, nullptr);
  EXPECT_EQ(rect_text(row->bounds), "(0, 0, 230, 50)");
  EXPECT_EQ(row->LinkedToggle, row->look->Lock);
  EXPECT_EQ(rect_text(row->look->Lock->bounds), "(10, 10, 40, 40)");
  row->SetCaption(kit_string_c("PG-13"));
  EXPECT_TRUE(kit_string_equal(row->look->Caption->String, kit_string_c("PG-13")));
  row->SetOnChange({row, count_change});
  // SetOnChange passes the slot on to the lock as well as storing it in the row.
  EXPECT_EQ(row->look->Lock->OnActivate.method, row->OnChange.method) << "the lock reports the same way";
  kit_focus(row);
  struct Press {
    uint16_t code;
    uint8_t down;
    uint8_t on;
    uint32_t changes;
  };
  // The lock state and running count expected after each event: a press switches on (count 1), the
  // release and the right arrow change nothing, the second press switches off (count 2).
  const Press presses[] = {{kKeyEnter, 1, 1, 1}, {kKeyEnter, 0, 1, 1}, {kKeyRight, 1, 1, 1}, {kKeyEnter, 1, 0, 2}};
  for (const Press& p : presses) {
    dispatch(p.code, p.down);
    EXPECT_EQ(row->look->Lock->On, p.on);
    // The lock picture exists only while the toggle is on; off means a null bitmap, not a hidden
    // view.
    EXPECT_EQ(row->look->Lock->toggleLook->Image->Bitmap != nullptr, p.on != 0);
    EXPECT_EQ(g_changes, p.changes);
  }
  EXPECT_EQ(g_sender, row);
}

TEST_F(Ratings, FocusFramesTheLockAndTheNavigatorFollowsTheRowsFlags) {
  auto* row = make<SkinBin::SimpleRatingItem>(SkinBin::SimpleRatingItemClass, form_);
  kit_set_bounds(row, {100, 200, 330, 250});
  row->FocusFrame = frame_;
  row->Navigator = nav_;
  row->NavUp = 1;
  row->NavDown = 0;
  row->OnFocus = {row, count_change};
  kit_focus(row);
  // The lock's (10, 10, 40, 40) moved by the row's origin (100, 200).
  EXPECT_EQ(rect_text(frame_->Target), "(110, 210, 140, 240)") << "the 30 x 30 lock, not the row";
  EXPECT_TRUE(frame_->visible && nav_->visible);
  EXPECT_TRUE(nav_->look->UpArrow->visible);
  EXPECT_FALSE(nav_->look->DownArrow->visible);
  EXPECT_EQ(g_changes, 1u) << "the focus signal";
  // The new row takes the focus away, and that loss raises the first row's signal a second time.
  kit_focus(make<SkinBin::SimpleRatingItem>(SkinBin::SimpleRatingItemClass, form_));
  EXPECT_EQ(g_changes, 2u) << "on every focus change";
  // An empty slot must be tolerated; the row gains and loses focus once more, and the loss hides
  // both companions.
  row->OnFocus = {};
  kit_focus(row);
  kit_focus(make<SkinBin::SimpleRatingItem>(SkinBin::SimpleRatingItemClass, form_));
  EXPECT_FALSE(frame_->visible || nav_->visible);
}

TEST_F(Ratings, ADynamicRowShowsItsLevelAndHasNoUpArrowOnTheFirst) {
  auto* row = make<SkinBin::DynamicRatingItem>(SkinBin::DynamicRatingItemClass, form_);
  ASSERT_NE(row->look, nullptr);
  EXPECT_FALSE(row->visible);
  EXPECT_EQ(rect_text(row->bounds), "(0, 0, 350, 50)");
  auto* record = static_cast<DynamicRatings::RatingData*>(kit_new(&DynamicRatings::RatingDataClass, nullptr));
  record->Blocked = 1;
  record->FirstLevel = 1;
  record->Text = kit_string_c("Level one");
  // Fetches SetData through the row's class table by the base's declaration, so the row's own
  // override is what runs.
  auto* data = kit_op(row, &Forms::CtrlKitClass::SetData, &Forms::CtrlClass);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data(row, record), record);
  EXPECT_TRUE(row->visible);
  EXPECT_EQ(row->look->Lock->On, 1);
  EXPECT_NE(row->look->Lock->toggleLook->Image->Bitmap, nullptr) << "the lock image";
  EXPECT_TRUE(kit_string_equal(row->look->Caption->String, kit_string_c("Level one")));
  row->FocusFrame = frame_;
  row->Navigator = nav_;
  row->NavUp = row->NavDown = 1;
  kit_focus(row);
  EXPECT_EQ(rect_text(frame_->Target), "(10, 10, 40, 40)") << "round the 30 x 30 lock";
  // NavUp is 1 here, but the record's FirstLevel takes precedence over it.
  EXPECT_FALSE(nav_->look->UpArrow->visible) << "the first level";
  kit_focus(make<SkinBin::SimpleRatingItem>(SkinBin::SimpleRatingItemClass, form_));
  // The bound record is changed in place; the row reads FirstLevel when it gains focus, so the
  // focus has to leave and come back for the arrow to appear.
  record->FirstLevel = 0;
  kit_focus(row);
  EXPECT_TRUE(nav_->look->UpArrow->visible);
  kit_set_bounds(row, {0, 0, 300, 50});
  // The caption's right edge follows the row's, from 350 down to 300.
  EXPECT_EQ(row->look->Caption->bounds.x2, 300);
  // An object of another class counts as no record: SetData returns null, hides the row and drops
  // the earlier record.
  EXPECT_EQ(data(row, kit_string_c("not a level")), nullptr);
  EXPECT_FALSE(row->visible);
  EXPECT_EQ(row->GetRating(), nullptr);
}

TEST_F(Ratings, AUSTVCellStretchesItsLockAndOKLeavesItsLockedByte) {
  auto* cell = make<SkinBin::USTVRatingButton>(SkinBin::USTVRatingButtonClass, form_);
  ASSERT_NE(cell->cellLook, nullptr);
  ASSERT_NE(cell->Lock, nullptr);
  EXPECT_EQ(rect_text(cell->bounds), "(0, 0, 250, 160)");
  EXPECT_EQ(cell->Lock->ColorNormal, 0xFF3B3B3Bu) << "the lock's grey, focused or not";
  EXPECT_EQ(cell->Lock->ColorFocused, 0xFF3B3B3Bu);
  kit_set_bounds(cell, {20, 20, 90, 60});
  // In the cell's own coordinates: 90 - 20 wide and 60 - 20 high, from its top left corner.
  EXPECT_EQ(rect_text(cell->Lock->bounds), "(0, 0, 70, 40)");
  EXPECT_EQ(rect_text(cell->cellLook->Frame->bounds), "(0, 0, 70, 40)");
  // Sets the locked byte and the toggle together; the press below flips the toggle alone, so
  // afterwards the two differ.
  cell->SetLocked(1);
  EXPECT_EQ(cell->Lock->On, 1);
  cell->OnActivate = {cell, count_change};
  kit_focus(cell);
  dispatch(1);
  EXPECT_EQ(cell->Lock->On, 0);
  EXPECT_EQ(cell->Locked, 1) << "OK does not change the locked byte";
  EXPECT_EQ(g_changes, 1u);
}

}  // namespace
