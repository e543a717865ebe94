// The second family's state and switch rows: the state text in the row's
// last 96 pixels, the row colour in place of the normal background colour,
// a null frame hiding the background, caption colours at once whatever the
// state, the switch image's bitmaps and the stacked layout growing to its
// caption.
#include "tvapp/gui/widgets/rows/skin_state_rows.h"

#include <gtest/gtest.h>

#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

// A plain global, since the slot callback below gets no pointer to the fixture; SetUp zeroes it so
// that no count carries over from one test to the next.
uint32_t g_focus_signals = 0;
void count_focus(XObject*, XObject*) { ++g_focus_signals; }

class StateRows : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_focus_signals = 0;
    // The form comes before any row because state_row and switch_row pass it as the owner.
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
    // This row lies at y 500, clear of the rows under test, and gives the focus somewhere to go:
    // focusing it is how the tests make another row lose the focus and re-skin.
    other_ = state_row({0, 500, 250, 530});
  }
  SkinBin::SubMenuStateItem* state_row(const KitRect& at) {
    auto* r = make<SkinBin::SubMenuStateItem>(SkinBin::SubMenuStateItemClass, form_);
    kit_set_bounds(r, at);
    return r;
  }
  SkinBin::STBSubMenuSwitchItem* switch_row(const KitRect& at) {
    auto* r = make<SkinBin::STBSubMenuSwitchItem>(SkinBin::STBSubMenuSwitchItemClass, form_);
    kit_set_bounds(r, at);
    return r;
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
  SkinBin::SubMenuStateItem* other_ = nullptr;
};

// The look's bounds are relative to the row, so only the row's width counts. A 250 wide row splits
// at 250 - 96 = 154: the caption runs from its inset to 154 and the state text from there to 250.
TEST_F(StateRows, TheStateTextTakesTheLast96Pixels) {
  SkinBin::SubMenuStateItem* r = state_row({0, 0, 250, 30});
  ASSERT_NE(r->look, nullptr);
  EXPECT_EQ(r->look->cls, &SkinBin::QuillonStateButtonClass);
  r->SetCaptionInset(10);
  EXPECT_EQ(kittest::corners(r->look->Caption->bounds), (kittest::Corners{10, 0, 154, 30})) << kit_dump();
  EXPECT_EQ(kittest::corners(r->look->StateText->bounds), (kittest::Corners{154, 0, 250, 30}));
  // A second inset replaces the first: the caption starts at 8, not at 18.
  r->SetCaptionInset(8);
  EXPECT_EQ(kittest::corners(r->look->Caption->bounds), (kittest::Corners{8, 0, 154, 30}));
  // The row is now 400 wide and 40 high, so the state text starts at 400 - 96 = 304. Its place at
  // x 20, y 100 doesn't enter into it.
  kit_set_bounds(r, {20, 100, 420, 140});
  EXPECT_EQ(kittest::corners(r->look->StateText->bounds), (kittest::Corners{304, 0, 400, 40}));
  r->OnSetStateText(kit_string_c("English"));
  EXPECT_TRUE(dumped("Views::Text (304, 0, 400, 40) \"English\"")) << kit_dump();
  EXPECT_EQ(r->look->StateText->Shorten, 1);
  EXPECT_EQ(r->look->StateText->Font, r->look->Caption->Font);
  // The state text wears the caption's colour after the focused and normal setters.
  r->SetTextColorNormal(0xFFFFFFFF);
  EXPECT_EQ(r->look->StateText->Colour, 0xFFFFFFFFu);
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(StateRows, TheRowColourStandsForTheNormalBackground) {
  SkinBin::SubMenuStateItem* r = state_row({0, 0, 250, 30});
  Views::Rectangle* back = r->look->Background;
  r->SetFrameNormal(&kSkinSubMenuFrame);
  EXPECT_TRUE(back->visible);
  // A third of 33 is 11, so the cell lies 11 in from each edge: 250 - 11 = 239 and 30 - 11 = 19.
  EXPECT_EQ(kittest::corners(back->bounds), (kittest::Corners{11, 11, 239, 19})) << "the 33 x 33 frame's inner cell";
  EXPECT_EQ(back->Colour, 0xFF6D6D6Du);
  r->SetColorNormal(0xFF102030);
  EXPECT_EQ(back->Colour, 0xFF6D6D6Du) << "the normal background colour never shows";
  r->OnSetRowColor(0xFF405060);
  EXPECT_EQ(back->Colour, 0xFF405060u);
  r->SetFrameFocused(&kSkinStateFocusFrame);
  r->SetColorFocused(0xFFFFC200);
  kit_focus(r);
  EXPECT_EQ(back->Colour, 0xFFFFC200u);
  EXPECT_EQ(r->look->Frame->Bitmap, &kSkinStateFocusFrame);
  // Taking the focus away re-skins the row, which must find the colour given to OnSetRowColor and
  // not 0xFF102030.
  kit_focus(other_);
  EXPECT_EQ(back->Colour, 0xFF405060u);
  r->SetColorNormal(0xFF708090);
  EXPECT_EQ(back->Colour, 0xFF405060u) << "still the row colour";
  r->SetFrameNormal(nullptr);
  EXPECT_FALSE(back->visible) << "a null frame hides the background";
  EXPECT_EQ(r->look->Frame->Bitmap, nullptr);
}

TEST_F(StateRows, FramesAndCaptionColoursByState) {
  SkinBin::SubMenuStateItem* r = state_row({0, 0, 250, 30});
  r->SetFrameNormal(&kSkinSubMenuFrame);
  r->SetFrameSelected(&kSkinStateFrame);
  r->SetTextColorNormal(0xFF000011);
  r->SetTextColorSelected(0xFF000012);
  r->SetTextColorFocused(0xFF000013);
  // The setters ran in the order normal, selected, focused, so the last one's colour stands
  // although the row has no focus.
  EXPECT_EQ(r->look->Caption->Colour, 0xFF000013u) << "each caption colour shows at once, whatever the state";
  // Writing the field directly re-skins nothing. The focus trip to this row and on to other_ does,
  // and leaves the row selected but unfocused.
  r->Selected = 1;
  kit_focus(r);
  kit_focus(other_);
  EXPECT_EQ(r->look->Frame->Bitmap, &kSkinStateFrame);
  EXPECT_EQ(r->look->Caption->Colour, 0xFF000012u);
  EXPECT_EQ(r->look->StateText->Colour, 0xFF000012u);
  r->SetFrameNormal(&kSkinRowFocusFrame);
  EXPECT_EQ(r->look->Frame->Bitmap, &kSkinStateFrame) << "a normal frame set while selected changes nothing";
  r->SetFrameSelected(nullptr);
  EXPECT_FALSE(r->look->Background->visible);
  // The colour setters re-run the focus change, which sends the focus signal again while focused.
  r->OnFocus = kit_slot(form_, count_focus);
  // The slot is already attached here, so this focus change is the first one counted.
  kit_focus(r);
  EXPECT_EQ(g_focus_signals, 1u);
  r->SetTextColorNormal(0xFF000021);
  EXPECT_EQ(r->look->Caption->Colour, 0xFF000021u) << "at once while focused";
  r->SetColorFocused(0xFFFFC200);
  // The count rises by just one over the last two setters: the focused background colour re-runs
  // the focus change, the normal caption colour doesn't.
  EXPECT_EQ(g_focus_signals, 2u);
  // Selected is still 1, so this also shows that the focused colour wins over the selected one,
  // 0xFF000012.
  EXPECT_EQ(r->look->Caption->Colour, 0xFF000013u) << "the re-skin restores the state's colour";
}

TEST_F(StateRows, TheSwitchImageShowsTheOnOrOffBitmap) {
  SkinBin::STBSubMenuSwitchItem* r = switch_row({0, 0, 180, 30});
  ASSERT_NE(r->look, nullptr);
  EXPECT_EQ(r->look->cls, &SkinBin::QuillonSwitchButtonSTBClass);
  // A new row already shows a default image, before either bitmap is set.
  EXPECT_EQ(r->look->ImageShown, &kSkinSwitchImage);
  // The image is 32 x 32 and centred on the row's middle, y 15, so it overhangs the 30 high row by
  // one pixel above and below.
  EXPECT_EQ(kittest::corners(r->look->Image->bounds), (kittest::Corners{8, -1, 40, 31})) << "left 8, 15 - 16";
  EXPECT_EQ(kittest::corners(r->look->Caption->bounds), (kittest::Corners{0, 0, 180, 30}));
  r->OnSetOnBitmap(&kSkinStbSwitchOn);
  r->OnSetOffBitmap(&kSkinStbSwitchOff);
  EXPECT_EQ(r->look->ImageShown, &kSkinStbSwitchOff) << "the last set bitmap";
  // The new bitmap is 14 x 14, and the layout follows its size: 15 - 7 = 8 to 22, with the left
  // edge still at 8.
  EXPECT_EQ(kittest::corners(r->look->Image->bounds), (kittest::Corners{8, 8, 22, 22}));
  r->OnSetOn(1);
  EXPECT_EQ(r->look->ImageShown, &kSkinStbSwitchOn);
  r->OnSetOffBitmap(&kSkinStbSwitchOff);
  EXPECT_EQ(r->look->ImageShown, &kSkinStbSwitchOff) << "until the on flag or a focus change runs";
  // The focus change picks the bitmap by the on flag again, which is still 1.
  kit_focus(r);
  EXPECT_EQ(r->look->ImageShown, &kSkinStbSwitchOn);
  r->OnSetOn(0);
  EXPECT_EQ(r->look->ImageShown, &kSkinStbSwitchOff);
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(StateRows, AStackedSwitchRowGrowsToItsCaption) {
  SkinBin::STBSubMenuSwitchItem* narrow = switch_row({100, 100, 140, 160});
  narrow->SetCaption(kit_string_c("Antenna"));
  narrow->OnSetOnBitmap(&kSkinStbSwitchOn);
  narrow->OnSetOffBitmap(&kSkinStbSwitchOff);
  Views::Text* caption = narrow->look->Caption;
  const int32_t cw = kit_text_width(caption), lh = kit_text_line_height(caption);
  // The caption must be wider than the 40 pixel row, or the growth checked below would not happen.
  ASSERT_GT(cw, 40);
  narrow->OnSetCaptionAbove(1);
  // Only the right edge moves; the left edge and the height of 60 stay.
  EXPECT_EQ(kittest::corners(narrow->bounds), (kittest::Corners{100, 100, 100 + cw, 160})) << "grown to the caption";
  EXPECT_EQ(kittest::corners(caption->bounds), (kittest::Corners{0, 3, cw, 3 + lh}));
  // The caption's bottom edge. The 14 x 14 image is centred in what is left below it: with a line
  // height of 15, c is 18, the middle is 18 + 42 / 2 = 39 and the image runs from 32 to 46.
  const int32_t c = 3 + lh;
  EXPECT_EQ(kittest::corners(narrow->look->Image->bounds),
            (kittest::Corners{cw / 2 - 7, c + (60 - c) / 2 - 7, cw / 2 + 7, c + (60 - c) / 2 + 7}));
  SkinBin::STBSubMenuSwitchItem* wide = switch_row({0, 200, 300, 260});
  wide->SetCaption(kit_string_c("Antenna"));
  // A copy, not a reference, so that the later comparison is with the bounds from before the
  // stacked layout.
  const KitRect frame_before = wide->look->Frame->bounds;
  wide->OnSetCaptionAbove(1);
  EXPECT_EQ(kit_view_width(wide), 300) << "a wider row keeps its width";
  EXPECT_EQ(wide->look->Caption->bounds.x1, (300 - cw) / 2) << "and centres the caption";
  EXPECT_EQ(wide->look->Caption->bounds.y1, 3);
  EXPECT_EQ(kittest::corners(wide->look->Frame->bounds), kittest::corners(frame_before)) << "the frame stays";
  // The switch row has setters of its own, so the row colour and null frame rules are checked
  // again here, on a row that isn't stacked.
  SkinBin::STBSubMenuSwitchItem* row = switch_row({0, 300, 180, 330});
  row->SetColorNormal(0xFF112233);
  row->SetFrameNormal(&kSkinSubMenuFrame);
  EXPECT_EQ(row->look->Background->Colour, 0xFF6D6D6Du) << "the normal background colour never shows";
  EXPECT_TRUE(row->look->Background->visible);
  row->SetFrameNormal(nullptr);
  EXPECT_FALSE(row->look->Background->visible);
  EXPECT_EQ(kit_tree_check(), "");
}

}  // namespace
