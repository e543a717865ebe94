// The skinned button, the focus frame and the navigator, read from the
// view dump: the background in the frame's undrawn centre, the state sets,
// the focus frame's margin, the navigator around the frame with its side arrows
// centred and its up and down arrows at the frame's right end, OK and the focus signal.
#include "tvapp/gui/widgets/base/skin_button.h"

#include <gtest/gtest.h>

#include <string>

#include "tvapp/gui/kit/kit_layout.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

uint32_t g_signals = 0;
XObject* g_sender = nullptr;
void count_signal(XObject*, XObject* sender) {
  ++g_signals;
  g_sender = sender;
}

class SkinButton : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_signals = 0;
    g_sender = nullptr;
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
  }
  SkinBin::Button* button(const KitRect& at) {
    auto* b = make<SkinBin::Button>(SkinBin::ButtonTemplateClass, form_);
    kit_set_bounds(b, at);
    return b;
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
};

TEST_F(SkinButton, TheBackgroundFillsTheFramesCentre) {
  SkinBin::Button* b = button({0, 0, 160, 40});
  ASSERT_NE(b->look, nullptr);
  EXPECT_EQ(b->look->cls, &SkinBin::KOVA_ButtonClass);
  EXPECT_TRUE(dumped("Views::Rectangle (40, 0, 140, 100) hidden")) << kit_dump() << "no frame bitmap: no background";
  b->SetFrameNormal(&kSkinFocusFrame);
  // The bar: the 30 x 30 frame's centre (10, 10)-(150, 30) and the caption's
  // line (the 23-pixel face's ascent to descent, 8 to 31 of the 40-pixel
  // button, and 2 pixels above and below it; 4 pixels beyond the caption's
  // sides), drawn over the frame and under the caption.
  EXPECT_NE(kit_dump().find("      Views::Frame (0, 0, 160, 40)\n"
                            "      Views::Rectangle (6, 6, 154, 33)\n"
                            "      Views::Text (10, 0, 150, 40) \"Text\"\n"),
            std::string::npos)
      << kit_dump();
  b->SetFrameNormal(nullptr);
  EXPECT_TRUE(dumped("Views::Rectangle (6, 6, 154, 33) hidden")) << "a null bitmap hides the background";
}

TEST_F(SkinButton, TheCaptionInsetRelaysTheButton) {
  SkinBin::Button* b = button({0, 0, 200, 40});
  b->SetCaptionInset(20);
  EXPECT_TRUE(dumped("Views::Text (20, 0, 180, 40) \"Text\"")) << kit_dump();
  b->SetCaption(kit_string_c("Yes"));
  EXPECT_TRUE(dumped("Views::Text (20, 0, 180, 40) \"Yes\""));
}

TEST_F(SkinButton, EachStateShowsItsSetAndFocusedWins) {
  SkinBin::Button* b = button({100, 100, 260, 140});
  SkinBin::Button* other = button({100, 200, 260, 240});
  b->SetFrameNormal(&kSkinSliderFill);
  b->SetFrameSelected(&kSkinThumb);
  b->SetFrameFocused(&kSkinFocusFrame);
  b->SetColorNormal(0xFF000001);
  b->SetColorSelected(0xFF000002);
  b->SetColorFocused(0xFF000003);
  b->SetTextColorNormal(0xFF000011);
  b->SetTextColorSelected(0xFF000012);
  b->SetTextColorFocused(0xFF000013);
  SkinBin::KOVA_Button* look = b->look;
  EXPECT_EQ(look->Frame->Bitmap, &kSkinSliderFill);
  EXPECT_EQ(look->Background->Colour, 0xFF000001u);
  EXPECT_EQ(look->Caption->Colour, 0xFF000011u);
  b->Selected = 1;
  kit_focus(b);
  EXPECT_EQ(look->Frame->Bitmap, &kSkinFocusFrame);
  EXPECT_EQ(look->Background->Colour, 0xFF000003u);
  EXPECT_EQ(look->Caption->Colour, 0xFF000013u);
  // A focused colour set while focused recolours at once, a normal one does not.
  b->SetColorFocused(0xFF000004);
  b->SetColorNormal(0xFF000005);
  EXPECT_EQ(look->Background->Colour, 0xFF000004u);
  kit_focus(other);
  EXPECT_EQ(look->Frame->Bitmap, &kSkinThumb) << "still selected";
  EXPECT_EQ(look->Background->Colour, 0xFF000002u);
  EXPECT_EQ(look->Caption->Colour, 0xFF000012u);
  // SetBounds on the selected, unfocused button restores only the normal frame.
  kit_set_bounds(b, {100, 100, 260, 140});
  EXPECT_EQ(look->Frame->Bitmap, &kSkinSliderFill);
  EXPECT_EQ(look->Background->Colour, 0xFF000002u);
  EXPECT_EQ(look->Caption->Colour, 0xFF000012u);
  // The layout insets the background by the thirds of the bitmap the frame
  // had when it began (the selected 30 x 30 one), then puts the normal one
  // back; the bar reaches over the caption's line.
  EXPECT_TRUE(dumped("Views::Rectangle (6, 6, 154, 33)")) << kit_dump();
}

TEST_F(SkinButton, ABareButtonOnlySignalsItsFocus) {
  SkinBin::Button* b = button({0, 0, 100, 40});
  SkinBin::Button* other = button({0, 50, 100, 90});
  b->OnFocus = kit_slot(form_, count_signal);
  kit_focus(b);
  EXPECT_EQ(g_signals, 1u);
  EXPECT_EQ(g_sender, b);
  kit_focus(other);
  EXPECT_EQ(g_signals, 1u) << "nothing on the loss";
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(SkinButton, OkActivatesAndItsReleaseGoesToTheOwner) {
  SkinBin::Button* b = button({0, 0, 100, 40});
  b->OnActivate = kit_slot(form_, count_signal);
  kit_focus(b);
  EXPECT_EQ(dispatch(1), 1);
  EXPECT_EQ(g_signals, 1u);
  EXPECT_EQ(g_sender, b);
  EXPECT_EQ(root_events(), 0u);
  EXPECT_EQ(dispatch(1, 0), 0) << "a release is not the button's";
  EXPECT_EQ(g_signals, 1u);
  EXPECT_EQ(root_events(), 1u);
  EXPECT_EQ(dispatch(5), 0) << "arrows go to the owner";
  EXPECT_EQ(root_events(), 2u);
  b->OnActivate = {};
  EXPECT_EQ(dispatch(1), 1) << "consumed with an empty signal too";
}

TEST_F(SkinButton, TheFocusFrameSurroundsTheButtonByItsMargin) {
  auto* frame = make<SkinBin::FocusFrame>(SkinBin::FocusFrameClass, form_);
  frame->Margin = 5;
  SkinBin::Button* b = button({200, 100, 300, 140});
  b->FocusFrame = frame;
  kit_focus(b);
  EXPECT_TRUE(dumped("SkinBin::FocusFrame (195, 95, 305, 145)")) << kit_dump();
  EXPECT_TRUE(dumped("Views::Frame (0, 0, 110, 50)"));
  EXPECT_EQ(frame->look->Frame->Bitmap, &kSkinFocusFrame);
  SkinBin::Button* other = button({0, 0, 10, 10});
  kit_focus(other);
  EXPECT_TRUE(dumped("SkinBin::FocusFrame (195, 95, 305, 145) hidden")) << "hidden with the loss";
}

TEST_F(SkinButton, TheNavigatorSitsAroundTheFocusFrame) {
  auto* frame = make<SkinBin::FocusFrame>(SkinBin::FocusFrameClass, form_);
  auto* nav = make<SkinBin::Navigator>(SkinBin::NavigatorClass, form_);
  SkinBin::Button* b = button({200, 100, 300, 140});
  SkinBin::Button* bare = button({200, 200, 300, 240});
  for (SkinBin::Button* x : {b, bare}) {
    x->FocusFrame = frame;
    x->Navigator = nav;
  }
  b->SetNavUp(1);
  b->SetNavDown(1);
  b->SetNavLeft(0);
  b->SetNavRight(0x101);  // narrowed to a byte: 1
  EXPECT_EQ(b->RightArrow, 1);
  kit_focus(b);
  EXPECT_TRUE(dumped("SkinBin::Navigator (188, 88, 312, 152)")) << kit_dump();
  SkinBin::KOVA_Navigator* look = nav->look;
  // Left and right centred on their sides; up and down above and below the
  // frame's right end, flush with the navigator's right edge (124 - 19).
  EXPECT_EQ(kittest::corners(look->LeftArrow->bounds), (kittest::Corners{0, 23, 12, 42}));
  EXPECT_EQ(kittest::corners(look->RightArrow->bounds), (kittest::Corners{112, 23, 124, 42}));
  EXPECT_EQ(kittest::corners(look->UpArrow->bounds), (kittest::Corners{105, 0, 124, 12}));
  EXPECT_EQ(kittest::corners(look->DownArrow->bounds), (kittest::Corners{105, 52, 124, 64}));
  EXPECT_TRUE(look->UpArrow->visible && look->DownArrow->visible && look->RightArrow->visible);
  EXPECT_FALSE(look->LeftArrow->visible);
  // A button with all four flags clear hides the arrows the first one showed.
  kit_focus(bare);
  EXPECT_TRUE(dumped("SkinBin::Navigator (188, 188, 312, 252)")) << kit_dump();
  EXPECT_FALSE(look->UpArrow->visible || look->DownArrow->visible || look->LeftArrow->visible ||
               look->RightArrow->visible);
  // A flag set on a button pushes its arrow to the navigator at once.
  b->SetNavLeft(1);
  EXPECT_TRUE(look->LeftArrow->visible);
  EXPECT_EQ(kit_tree_check(), "");
}

// Menu rows stacked 30 pixels apart with long captions: the navigator
// round the middle one lies over no caption of its neighbours (nor its
// own), which the layout check would report; arrows centred on the row's
// top and bottom would.
TEST_F(SkinButton, TheNavigatorsArrowsLieOverNoCaptionOfTheRowsAround) {
  auto* nav = make<SkinBin::Navigator>(SkinBin::NavigatorClass, form_);
  const char* const kCaptions[] = {"Advanced Caption Style", "Reset All Settings", "System Information"};
  SkinBin::Button* rows[3] = {};
  for (int32_t i = 0; i < 3; ++i) {
    rows[i] = button({280, 150 + 30 * i, 550, 180 + 30 * i});
    rows[i]->SetCaptionAlignment(0);
    rows[i]->SetCaptionInset(8);
    rows[i]->SetFont(&kSkinBold23);
    rows[i]->SetCaption(kit_string_c(kCaptions[i]));
    rows[i]->Navigator = nav;
    rows[i]->SetNavUp(1);
    rows[i]->SetNavDown(1);
    rows[i]->SetNavLeft(1);
    rows[i]->SetNavRight(1);
  }
  kit_bring_to_front(nav);
  kit_focus(rows[1]);
  auto covered = [&] {
    std::string out;
    for (const KitLayoutIssue& i : kit_layout_check()) {
      if (i.kind == kLayoutCovered) out += kit_layout_describe(i) + "\n";
    }
    return out;
  };
  SkinBin::KOVA_Navigator* look = nav->look;
  ASSERT_TRUE(look->UpArrow->visible && look->DownArrow->visible && look->LeftArrow->visible &&
              look->RightArrow->visible);
  EXPECT_EQ(covered(), "");
  // The check can fail: the up arrow centred on the row's top lies over
  // the caption above.
  const int32_t w = kit_view_width(nav);
  kit_view_move_to(look->UpArrow, w / 2 - kit_view_width(look->UpArrow) / 2, 0);
  EXPECT_NE(covered().find("\"Advanced Caption Style\""), std::string::npos) << covered();
}

TEST_F(SkinButton, TheNavigatorWithoutAFrameTakesTheButtonsBounds) {
  auto* nav = make<SkinBin::Navigator>(SkinBin::NavigatorClass, form_);
  SkinBin::Button* b = button({200, 100, 300, 140});
  b->Navigator = nav;
  kit_focus(b);
  EXPECT_TRUE(dumped("SkinBin::Navigator (188, 88, 312, 152)")) << kit_dump();
}

}  // namespace
