// The slider settings row: value text and slider at the right end, editing
// with the slider focused (Up and Down swallowed, Left at the minimum
// silent, OK ending it with the white texts, focus frame and navigator
// back), both value signals in order, a maximum below the value re-clamping.
#include "tvapp/gui/widgets/rows/skin_slider_row.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

// Both handlers append to one list, so a test can check the order of the two signals as well as
// their number.
std::vector<std::string> g_signals;
void first_signal(XObject*, XObject*) { g_signals.push_back("value"); }
void second_signal(XObject*, XObject*) { g_signals.push_back("second"); }
uint32_t g_activations = 0;
void count_activation(XObject*, XObject*) { ++g_activations; }

// Each character is narrowed to char, which is enough for the digits and the plain "Value"
// compared here.
std::string text_of(const Core::String* s) {
  std::string out;
  for (uint32_t i = 0; i < kit_string_length(s); ++i) out += static_cast<char>(s->chars[i]);
  return out;
}

// A form under the board's root holds the focus frame, the navigator and the row, so keys travel
// from the row to the form and on to the root as on a page.
class SliderRow : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    // The globals outlive a test, so each one starts by clearing them.
    g_signals.clear();
    g_activations = 0;
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
    frame_ = make<SkinBin::FocusFrame>(SkinBin::FocusFrameClass, form_);
    nav_ = make<SkinBin::Navigator>(SkinBin::NavigatorClass, form_);
    row_ = make<SkinBin::SubMenuItemSlider>(SkinBin::SubMenuItemSliderClass, form_);
    // 250 x 30 is the size behind the positions expected in the tests below.
    kit_set_bounds(row_, {100, 100, 350, 130});
    // Given by hand so that OnSetEditing has a frame and a navigator to hide and show.
    row_->FocusFrame = frame_;
    row_->Navigator = nav_;
    row_->SetNavUp(1);
    row_->SetNavDown(1);
    row_->OnValue = kit_slot(form_, first_signal);
    row_->OnValue2 = kit_slot(form_, second_signal);
    row_->OnActivate = kit_slot(form_, count_activation);
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
  SkinBin::FocusFrame* frame_ = nullptr;
  SkinBin::Navigator* nav_ = nullptr;
  SkinBin::SubMenuItemSlider* row_ = nullptr;
};

TEST_F(SliderRow, TheValueAndTheSliderSitAtTheRightEnd) {
  SkinBin::KOVA_SubMenuItemSlider* look = row_->look;
  ASSERT_NE(look, nullptr);
  EXPECT_EQ(look->cls, &SkinBin::KOVA_SubMenuItemSliderClass);
  // 250 - 34 = 216 for the value view's left edge.
  EXPECT_EQ(kittest::corners(look->ValueView->bounds), (kittest::Corners{216, 0, 250, 30})) << kit_dump();
  // 250 - 160 = 90 and 250 - 40 = 210; the slider is 22 high, so 15 - 11 = 4 and 4 + 22 = 26.
  EXPECT_EQ(kittest::corners(look->RowSlider->bounds), (kittest::Corners{90, 4, 210, 26}));
  EXPECT_EQ(look->ValueView->Font, look->Caption->Font) << "the caption's font from the first layout";
  EXPECT_EQ(text_of(row_->ValueText), "Value");
  EXPECT_EQ(look->RowSlider->Maximum, 50);
  EXPECT_EQ(look->RowSlider->FillBitmap, &kSkinRowSliderFill);
  EXPECT_FALSE(look->RowSlider->SliderThumb->visible);
  EXPECT_TRUE(kit_is(look->Caption, &Views::MultilineTextClass));
}

TEST_F(SliderRow, EditingHandsTheKeysToTheSlider) {
  row_->OnSetMinValue(0);
  row_->OnSetMaxValue(50);
  row_->OnSetValue(0);
  // The setters above may have made the slider report, so the list is emptied before the keys are
  // counted.
  g_signals.clear();
  kit_focus(row_);
  EXPECT_TRUE(frame_->visible && nav_->visible);
  EXPECT_EQ(dispatch(1), 1);
  EXPECT_EQ(g_activations, 1u) << "OK while not editing activates the row";
  // The test plays the page's part here: activating the row does not turn editing on by itself.
  row_->OnSetEditing(1);
  SkinBin::KOVA_SubMenuItemSlider* look = row_->look;
  EXPECT_TRUE(look->RowSlider->focused) << "the slider has the focus";
  EXPECT_EQ(look->Caption->Colour, 0xFFFFC200u);
  EXPECT_EQ(look->ValueView->Colour, 0xFFFFC200u);
  EXPECT_FALSE(frame_->visible || nav_->visible);
  // HandleEvent answers these two keys with 1 while Editing is set, so nothing reaches the root.
  EXPECT_EQ(dispatch(4), 1);
  EXPECT_EQ(dispatch(5), 1);
  EXPECT_EQ(root_events(), 0u) << "Up and Down do nothing";
  // The slider takes the key but its value stays 0, so on_slider_value is not run.
  EXPECT_EQ(dispatch(6), 1);
  EXPECT_EQ(g_signals.size(), 0u) << "Left at the minimum sends nothing";
  EXPECT_EQ(row_->CurrentValue, 0);
  // One step to the right goes from 0 to 1 and passes through on_slider_value, which sets the text
  // and raises OnValue before OnValue2.
  EXPECT_EQ(dispatch(7), 1);
  EXPECT_EQ(g_signals, (std::vector<std::string>{"value", "second"}));
  EXPECT_EQ(row_->CurrentValue, 1);
  EXPECT_EQ(text_of(row_->ValueText), "1");
  EXPECT_TRUE(dumped("Views::Text (216, 0, 250, 30) \"1\"")) << kit_dump();
  // The same key as before, but the slider has the focus now, so its OnActivate answers and the
  // row's counter stays at 1.
  EXPECT_EQ(dispatch(1), 1);
  EXPECT_EQ(row_->Editing, 0) << "OK on the slider ends editing";
  EXPECT_EQ(g_activations, 1u) << "without the row's activation";
  EXPECT_FALSE(look->RowSlider->focused);
  EXPECT_EQ(look->Caption->Colour, 0xFFFFFFFFu);
  EXPECT_EQ(look->ValueView->Colour, 0xFFFFFFFFu);
  EXPECT_TRUE(frame_->visible && nav_->visible);
  // With Editing back at 0 the row no longer swallows Down; 0 means unhandled, and the root sees
  // the event.
  EXPECT_EQ(dispatch(5), 0) << "Down goes on to the page again";
  EXPECT_EQ(root_events(), 1u);
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(SliderRow, AMaximumBelowTheValueReclampsAndSendsBothSignals) {
  // The range has to grow first: at the starting maximum of 50 the slider would clamp 80 to 50.
  row_->OnSetMaxValue(100);
  row_->OnSetValue(80);
  EXPECT_EQ(text_of(row_->ValueText), "80");
  g_signals.clear();
  // 80 lies above the new limit, so setting the slider's value again yields 60 and a report.
  row_->OnSetMaxValue(60);
  EXPECT_EQ(row_->look->RowSlider->Value, 60);
  EXPECT_EQ(g_signals, (std::vector<std::string>{"value", "second"}));
  EXPECT_EQ(row_->CurrentValue, 60);
  EXPECT_EQ(text_of(row_->ValueText), "60") << "the clamped value";
  EXPECT_EQ(row_->Maximum, 60);
  // A value the slider clamps shows unclamped in the text and the current value.
  row_->OnSetValue(75);
  EXPECT_EQ(row_->look->RowSlider->Value, 60);
  EXPECT_EQ(row_->CurrentValue, 75);
  EXPECT_EQ(text_of(row_->ValueText), "75");
}

TEST_F(SliderRow, TheValueFollowsTheCaptionsColourAfterItsSetters) {
  row_->SetTextColorNormal(0xFF224466);
  EXPECT_EQ(row_->look->Caption->Colour, 0xFF224466u);
  EXPECT_EQ(row_->look->ValueView->Colour, 0xFF224466u);
  // The row is not focused yet, so the caption stays 0xFF224466 and the value view is given that
  // same colour again.
  row_->SetTextColorFocused(0xFF000000);
  row_->SetFrameFocused(&kSkinSubMenuFrame);
  row_->SetColorFocused(0xFFFFC200);
  kit_focus(row_);
  EXPECT_EQ(row_->look->Caption->Colour, 0xFF000000u);
  // Only the caption is recoloured on focus; the value view waits for the next layout or one of
  // the two followed colour setters.
  EXPECT_EQ(row_->look->ValueView->Colour, 0xFF224466u) << "the focus change does not recolour the value";
  EXPECT_TRUE(row_->look->Background->visible);
  EXPECT_EQ(row_->look->Background->Colour, 0xFFFFC200u);
}

}  // namespace
