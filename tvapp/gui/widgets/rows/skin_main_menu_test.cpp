// The second family's button base and the main menu row: OK consumed with
// the activation signal, the row's geometry focused and selected, the
// amber fill only while focused whatever background colour is set, icons
// and frames following the state at the next focus change.
#include "tvapp/gui/widgets/rows/skin_main_menu.h"

#include <gtest/gtest.h>

#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

uint32_t g_activations = 0;
void count_activation(XObject*, XObject*) { ++g_activations; }

class MainMenuRow : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_activations = 0;
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
    other_ = row({0, 480, 187, 520});
  }
  // A row as the main menu's rows are set up: 187 x 40, the 33 x 33 focused frame, three 39 x 39 icons.
  SkinBin::MainMenuItem* row(const KitRect& at) {
    auto* r = make<SkinBin::MainMenuItem>(SkinBin::MainMenuItemClass, form_);
    kit_set_bounds(r, at);
    r->SetFrameFocused(&kSkinMainMenuFrame);
    r->SetTextColorFocused(0xFF000000);
    r->SetTextColorNormal(0xFFFFFFFF);
    r->SetTextColorSelected(0xFFFFFFFE);
    r->OnSetIconFocused(&kSkinMainIconFocused);
    r->OnSetIconNormal(&kSkinMainIconNormal);
    r->OnSetIconSelected(&kSkinMainIconSelected);
    return r;
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
  SkinBin::MainMenuItem* other_ = nullptr;
};

TEST_F(MainMenuRow, FocusedTheFrameStartsRightOfTheIconAroundTheAmberFill) {
  SkinBin::MainMenuItem* r = row({0, 0, 187, 40});
  SkinBin::QuillonMainMenuItem* look = r->look;
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->cls, &SkinBin::QuillonMainMenuItemClass);
  EXPECT_EQ(look->IconShown, &kSkinMainIconNormal);
  EXPECT_FALSE(look->Fill->visible);
  kit_focus(r);
  EXPECT_EQ(kittest::corners(look->Icon->bounds), (kittest::Corners{4, 1, 43, 40})) << kit_dump();
  EXPECT_EQ(kittest::corners(look->Caption->bounds), (kittest::Corners{57, 0, 187, 40}));
  EXPECT_EQ(kittest::corners(look->Frame->bounds), (kittest::Corners{45, 0, 187, 40}));
  // The fill: the frame's inner cell (56, 11)-(176, 29) and the caption's line
  // (8 to 31 and 2 pixels above and below it, from 4 pixels left of the
  // caption to the frame's right rim).
  EXPECT_EQ(kittest::corners(look->Fill->bounds), (kittest::Corners{53, 6, 184, 33}));
  EXPECT_TRUE(look->Fill->visible);
  EXPECT_EQ(look->Fill->Colour, 0xFFFFC200u);
  EXPECT_EQ(look->Frame->Bitmap, &kSkinMainMenuFrame);
  EXPECT_EQ(look->IconShown, &kSkinMainIconFocused);
  EXPECT_EQ(look->Caption->Colour, 0xFF000000u);
  r->SetColorFocused(0xFF0000FF);
  r->SetColorNormal(0xFF00FF00);
  EXPECT_EQ(look->Fill->Colour, 0xFFFFC200u) << "the highlight stays amber";
  r->OnSetIconNormal(&kSkinMainIconSelected);
  EXPECT_EQ(look->IconShown, &kSkinMainIconFocused) << "the focused icon again after the call";
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(MainMenuRow, SelectedAndUnfocusedTheFrameTakesTheWholeRow) {
  SkinBin::MainMenuItem* r = row({0, 0, 187, 40});
  SkinBin::QuillonMainMenuItem* look = r->look;
  r->SetFrameSelected(&kSkinSubMenuFrame);
  kit_focus(r);
  r->Selected = 1;
  EXPECT_TRUE(look->Fill->visible) << "the selected flag alone changes nothing";
  kit_focus(other_);
  EXPECT_EQ(kittest::corners(look->Frame->bounds), (kittest::Corners{0, 0, 187, 40}));
  EXPECT_EQ(look->Frame->Bitmap, &kSkinSubMenuFrame);
  EXPECT_FALSE(look->Fill->visible);
  EXPECT_EQ(look->IconShown, &kSkinMainIconSelected);
  EXPECT_EQ(look->Caption->Colour, 0xFFFFFFFEu);
  r->SetTextColorNormal(0xFF123456);
  EXPECT_EQ(look->Caption->Colour, 0xFF123456u) << "the normal caption colour at once while not focused";
  kit_focus(r);
  kit_focus(other_);
  EXPECT_EQ(look->Caption->Colour, 0xFFFFFFFEu) << "the focus change restores the selected colour";
  // A frame set while focused shows from the next focus change on.
  kit_focus(r);
  r->SetFrameFocused(&kSkinStateFrame);
  EXPECT_EQ(look->Frame->Bitmap, &kSkinMainMenuFrame);
  kit_focus(other_);
  kit_focus(r);
  EXPECT_EQ(look->Frame->Bitmap, &kSkinStateFrame);
}

TEST_F(MainMenuRow, NullIconsAndFramesAreAllowed) {
  auto* r = make<SkinBin::MainMenuItem>(SkinBin::MainMenuItemClass, form_);
  kit_set_bounds(r, {0, 0, 187, 40});
  EXPECT_EQ(kittest::corners(r->look->Icon->bounds), (kittest::Corners{4, -4, 52, 44})) << "48 x 48 before an icon";
  kit_focus(r);
  EXPECT_TRUE(r->look->Fill->visible) << "a focused row shows its fill without a frame";
  EXPECT_EQ(kittest::corners(r->look->Fill->bounds), (kittest::Corners{40, 0, 140, 100})) << "left where it was";
  EXPECT_EQ(r->look->IconShown, nullptr);
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(MainMenuRow, OkIsTheSecondFamilysButton) {
  SkinBin::MainMenuItem* r = row({0, 0, 187, 40});
  r->OnActivate = kit_slot(form_, count_activation);
  kit_focus(r);
  EXPECT_EQ(dispatch(1), 1);
  EXPECT_EQ(g_activations, 1u);
  EXPECT_EQ(root_events(), 0u);
  EXPECT_EQ(dispatch(1, 0), 0) << "a release goes on";
  EXPECT_EQ(dispatch(7), 0);
  EXPECT_EQ(root_events(), 2u);
  EXPECT_EQ(g_activations, 1u);
}

}  // namespace
