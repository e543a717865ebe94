// The channel-list rows of both families on the kit's board: the signal
// meters' strip and frame by strength, numbers without a minor, a negative
// major, the "No Channels" placeholder's name in English and French, the
// navigators stopping at the ends of the list, the master row's marker at
// the row's right edge and kept hidden once marked, the channel-lock row's
// number, name and lock; anything but a record hides a row.
#include "tvapp/gui/widgets/rows/skin_channel_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

using widgettest::rect_text;

// Global because the focus signal takes a plain function, so SetUp resets it before each test.
uint32_t g_focus = 0;
void count_focus(XObject*, XObject*) { ++g_focus; }

// The kit's characters are read as 16-bit units and copied, so the result compares directly with a
// u"" literal.
std::u16string text_of(const Views::Text* t) {
  return std::u16string(reinterpret_cast<const char16_t*>(kit_string_chars(t->String)));
}

// Each test makes its own row under form_. The focus frame and the navigator are shared helpers
// that a row uses only once the test assigns them to its FocusFrame and Navigator fields.
class ChannelRows : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    // The base board comes first, as form_ is made under its root_, and the frame and navigator
    // are then made under form_.
    widgettest::WidgetBoard::SetUp();
    g_focus = 0;
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
    frame_ = make<SkinBin::FocusFrame>(SkinBin::FocusFrameClass, form_);
    nav_ = make<SkinBin::Navigator>(SkinBin::NavigatorClass, form_);
  }
  void TearDown() override {
    // The language outlives a test's widgets, so it goes back to 0 here even when a test stops
    // early at a failed ASSERT.
    kit_set_language(0);
    widgettest::WidgetBoard::TearDown();
  }
  // Builds an unbound record. Flags such as FirstRow, ListFlag or Locked are set by the test
  // afterwards, before set_data hands the record to a row.
  static Structures::ChannelData* channel(int32_t major, int32_t minor, const char* name, uint32_t strength = 0) {
    Structures::ChannelData* c = Structures::ChannelData::New(major, minor);
    c->Name = kit_string_c(name);
    c->SignalStrength = strength;
    return c;
  }
  template <typename R>
  static XObject* set_data(R* row, XObject* object) {
    // The slot is looked up through Forms::CtrlKitClass, a base the rows of both families share,
    // so one helper serves them although their class tables have different types.
    return kit_op(row, &Forms::CtrlKitClass::SetData, &Forms::CtrlClass)(row, object);
  }
  template <typename R>
  static XObject* get_data(R* row) {
    return kit_op(row, &Forms::CtrlKitClass::GetData, &Forms::CtrlClass)(row);
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
  SkinBin::FocusFrame* frame_ = nullptr;
  SkinBin::Navigator* nav_ = nullptr;
};

struct Meter {
  uint32_t strength;
  const Resources::Bitmap* strip;
  int32_t frame;
};

// The expected frames equal strength * 7 / 100 in whole numbers, held between 1 and 7: 14 gives 0
// and is raised to 1, 43 gives 3, and 115 gives 8 and is cut to 7.
TEST_F(ChannelRows, TheFirstFamilysMeterByStrength) {
  auto* row = make<SkinBin::ChannelScanItem>(SkinBin::ChannelScanItemClass, form_);
  ASSERT_NE(row->look, nullptr);
  EXPECT_EQ(rect_text(row->bounds), "(0, 0, 310, 30)");
  // A new row shows the strong strip at its last frame before it has any record, so the first
  // table entry, strength 0, has to change both strip and frame.
  EXPECT_EQ(row->look->Indicator->Bitmap, &kSkinSignalStrong);
  EXPECT_EQ(row->look->Indicator->Frame, 7);
  // clang-format off
  const Meter table[] = {{0, &kSkinSignalWeak, 1},   {14, &kSkinSignalWeak, 1},    {15, &kSkinSignalWeak, 1},
                         {43, &kSkinSignalStrong, 3}, {100, &kSkinSignalStrong, 7}, {115, &kSkinSignalStrong, 7}};
  // clang-format on
  for (const Meter& m : table) {
    // The same row is bound again for each entry, so the strip and the frame must follow the new
    // record and not the one before.
    set_data(row, channel(7, 1, "KULX", m.strength));
    EXPECT_EQ(row->look->Indicator->Bitmap, m.strip) << m.strength;
    EXPECT_EQ(row->look->Indicator->Frame, m.frame) << m.strength;
  }
}

// The frames again equal strength * 7 / 100 in whole numbers, but are held between 1 and 6: 42
// gives 2, 86 gives 6, and 100 gives 7 and is cut to 6.
TEST_F(ChannelRows, TheSecondFamilysMeterByStrength) {
  auto* row = make<SkinBin::ChannelScanItemSTB>(SkinBin::ChannelScanItemSTBClass, form_);
  ASSERT_NE(row->look, nullptr);
  EXPECT_EQ(rect_text(row->look->Indicator->bounds), "(140, 6, 194, 24)") << "6 short of the row's right edge";
  // clang-format off
  const Meter table[] = {{0, &kSkinSignalLow, 1},   {15, &kSkinSignalLow, 1},  {42, &kSkinSignalLow, 2},
                         {50, &kSkinSignalHigh, 3}, {86, &kSkinSignalHigh, 6}, {100, &kSkinSignalHigh, 6}};
  // clang-format on
  for (const Meter& m : table) {
    set_data(row, channel(7, 1, "KULX", m.strength));
    EXPECT_EQ(row->look->Indicator->Bitmap, m.strip) << m.strength;
    EXPECT_EQ(row->look->Indicator->Frame, m.frame) << m.strength;
  }
  // The master rows treat a negative major differently: they hide the number.
  set_data(row, channel(-3, 1, "Neg"));
  EXPECT_EQ(text_of(row->look->Major), u"-3") << "a scan row shows the sign";
  EXPECT_TRUE(row->look->Major->visible);
}

TEST_F(ChannelRows, NumbersWithoutAMinorAndRowsWithoutARecord) {
  auto* scan = make<SkinBin::ChannelScanItem>(SkinBin::ChannelScanItemClass, form_);
  // A minor of -2 must hide the dot along with the minor. The next bind on the same row has a real
  // minor and must bring both back.
  set_data(scan, channel(7, -2, "Analogue"));
  EXPECT_EQ(text_of(scan->look->Major), u"7");
  EXPECT_FALSE(scan->look->Dot->visible || scan->look->Minor->visible);
  set_data(scan, channel(7, 1, "Digital"));
  EXPECT_TRUE(scan->look->Dot->visible && scan->look->Minor->visible);
  EXPECT_EQ(text_of(scan->look->Minor), u"1");
  EXPECT_EQ(text_of(scan->look->Name), u"Digital");
  EXPECT_TRUE(scan->visible);
  // Right-aligned, sized to its text: the major keeps its right edge.
  EXPECT_EQ(scan->look->Major->bounds.x2, 34);
  // Null and an object of another class (a string) are treated alike: SetData answers null, the
  // row hides, and GetData no longer answers the record bound before.
  for (XObject* none : {static_cast<XObject*>(nullptr), static_cast<XObject*>(kit_string_c("x"))}) {
    EXPECT_EQ(set_data(scan, none), nullptr);
    EXPECT_FALSE(scan->visible);
    EXPECT_EQ(get_data(scan), nullptr);
  }
  auto* master = make<SkinBin::MasterItem>(SkinBin::MasterItemClass, form_);
  EXPECT_FALSE(master->visible) << "hidden until it has a channel";
  // The minor here is -1, not the -2 that means no minor, so it is the negative major that hides
  // all three number views while the row itself stays visible.
  set_data(master, channel(-1, -1, "Only the name"));
  EXPECT_TRUE(master->visible);
  EXPECT_FALSE(master->look->Major->visible || master->look->Dot->visible || master->look->Minor->visible);
  EXPECT_EQ(set_data(master, kit_string_c("x")), nullptr);
  EXPECT_FALSE(master->visible);
  EXPECT_EQ(get_data(master), nullptr);
}

TEST_F(ChannelRows, TheFirstFamilysMasterRowStopsItsNavigatorAtTheListsEnds) {
  auto* row = make<SkinBin::MasterItem>(SkinBin::MasterItemClass, form_);
  row->FocusFrame = frame_;
  row->Navigator = nav_;
  // Both directions are switched on, so the hidden up arrow below can come only from the record's
  // FirstRow flag.
  row->SetNavUp(1);
  row->SetNavDown(1);
  row->OnFocus = {row, count_focus};
  Structures::ChannelData* first = channel(10, 1, "KULX");
  first->FirstRow = 1;
  // In the master rows ListFlag picks the indicator's frame; the favourite row uses InList for
  // that.
  first->ListFlag = 1;
  set_data(row, first);
  EXPECT_EQ(row->look->Indicator->Frame, 1) << "in the master list";
  // The focus comes last because gaining it is what updates the navigator, from the record, the
  // flags and the navigator set above.
  kit_focus(row);
  EXPECT_FALSE(nav_->look->UpArrow->visible) << "the first row, whatever the row's up flag";
  EXPECT_TRUE(nav_->look->DownArrow->visible);
  EXPECT_EQ(g_focus, 2u) << "the focus signal twice on a gain";
}

TEST_F(ChannelRows, TheSecondFamilysMasterRowsMarkerPlaceholderAndEnds) {
  auto* row = make<SkinBin::MasterListItem>(SkinBin::MasterListItemClass, form_);
  ASSERT_NE(row->look, nullptr);
  EXPECT_FALSE(row->visible);
  EXPECT_EQ(rect_text(row->bounds), "(0, 0, 250, 30)");
  // The marker is 25 wide and ends at the row's right edge: 250 - 25 = 225.
  EXPECT_EQ(rect_text(row->look->Indicator->bounds), "(225, 3, 250, 28)");
  Structures::ChannelData* c = channel(10, -2, "KULX");
  c->LastRow = 1;
  set_data(row, c);
  EXPECT_FALSE(row->look->Dot->visible || row->look->Minor->visible);
  EXPECT_EQ(text_of(row->look->Major), u"10");
  // No SetNavUp or SetNavDown is called on this row; the up arrow still shows, and LastRow alone
  // removes the down arrow.
  row->FocusFrame = frame_;
  row->Navigator = nav_;
  kit_focus(row);
  EXPECT_TRUE(nav_->look->UpArrow->visible);
  EXPECT_FALSE(nav_->look->DownArrow->visible) << "the last row";
  set_data(row, channel(-1, -1, "x"));
  EXPECT_FALSE(row->look->Major->visible) << "a negative major: \"_\", the number hidden";
  EXPECT_EQ(text_of(row->look->Major), u"_");
  // The placeholder's name at 48 in English, 30 in French.
  set_data(row, channel(-1, -1, "No Channels"));
  EXPECT_EQ(row->look->Name->bounds.x1, SkinBin::kNoChannelsNameLeftDefault);
  // The name is placed when a record is bound, so each language needs a new bind. With French set,
  // the English text lands at 79 instead of 48, which shows that the name is compared with the
  // current language's placeholder.
  kit_set_language(1);
  set_data(row, channel(-1, -1, "No Channels"));
  EXPECT_EQ(row->look->Name->bounds.x1, 79) << "the English text is not the French placeholder";
  set_data(row, channel(-1, -1, "Aucun canal"));
  EXPECT_EQ(row->look->Name->bounds.x1, SkinBin::kNoChannelsNameLeftOther);
  kit_set_language(0);
  // Marked 1 hides the marker for good.
  row->OnSetMarked(1);
  set_data(row, channel(10, 2, "TelXito"));
  EXPECT_FALSE(row->look->Indicator->visible);
  // Another value after 1 does not bring the marker back.
  row->OnSetMarked(2);
  EXPECT_FALSE(row->look->Indicator->visible);
}

TEST_F(ChannelRows, TheFavouriteRowShowsItsMembershipAndKeepsItsMarkerAtTheRightEdge) {
  auto* row = make<SkinBin::FavoriteListItem>(SkinBin::FavoriteListItemClass, form_);
  // Unlike the master rows, this one is visible before it has a record.
  EXPECT_TRUE(row->visible);
  EXPECT_EQ(rect_text(row->look->Indicator->bounds), "(281, 3, 306, 28)");
  Structures::ChannelData* c = channel(10, 3, "LightTV");
  c->InList = 1;
  set_data(row, c);
  EXPECT_EQ(row->look->Indicator->Frame, 1);
  EXPECT_EQ(row->look->Indicator->Bitmap, &kSkinFavouriteMarker);
  // Narrowing the row from 306 to 250 moves the marker left by the same 56, from 281 to 225, while
  // the frame spans the whole new width.
  kit_set_bounds(row, {0, 0, 250, 30});
  EXPECT_EQ(rect_text(row->look->Indicator->bounds), "(225, 3, 250, 28)");
  EXPECT_EQ(rect_text(row->look->Frame->bounds), "(0, 0, 250, 30)");
}

TEST_F(ChannelRows, TheChannelLockRowShowsNumberNameAndLockAndFramesThePlainButton) {
  auto* row = make<SkinBin::ChannelLocksItem>(SkinBin::ChannelLocksItemClass, form_);
  ASSERT_NE(row->look, nullptr);
  EXPECT_EQ(rect_text(row->bounds), "(0, 0, 230, 30)");
  SkinBin::Button0* plain = row->look->Plain;
  // The plain button covers the row from 41 to its right edge, leaving the left part to the lock
  // toggle.
  EXPECT_EQ(rect_text(plain->bounds), "(41, 0, 230, 30)");
  Structures::ChannelData* c = channel(10, 1, "KULX");
  c->Locked = 1;
  c->FirstRow = 1;
  set_data(row, c);
  // Number and name are captions of one button here, not separate views, so the number is a single
  // string: "10.1" with a minor, and just "7" when the minor is -2.
  EXPECT_TRUE(kit_string_equal(plain->Caption, kit_string_c("10.1")));
  EXPECT_TRUE(kit_string_equal(plain->SecondCaption, kit_string_c("KULX")));
  EXPECT_EQ(row->look->Lock->On, 1);
  set_data(row, channel(7, -2, "Analogue"));
  EXPECT_TRUE(kit_string_equal(plain->Caption, kit_string_c("7")));
  EXPECT_EQ(row->look->Lock->On, 0);
  // A negative major leaves the caption null, where the second family's master row keeps a hidden
  // "_".
  set_data(row, channel(-1, -1, "None"));
  EXPECT_EQ(plain->Caption, nullptr) << "a locks row shows no number";
  // The first-row record is bound again so that the focus below meets FirstRow. The row is also
  // moved away from the origin, which shows that the frame's target includes the row's position:
  // 100 + 41 = 141.
  set_data(row, c);
  kit_set_bounds(row, {100, 100, 330, 130});
  row->FocusFrame = frame_;
  row->Navigator = nav_;
  // The row allows up, yet the record's FirstRow must win.
  row->SetNavUp(1);
  kit_focus(row);
  EXPECT_EQ(rect_text(frame_->Target), "(141, 100, 330, 130)") << "the plain button's part of the row";
  EXPECT_FALSE(nav_->look->UpArrow->visible);
  EXPECT_EQ(set_data(row, nullptr), nullptr);
  EXPECT_FALSE(row->visible);
}

}  // namespace
