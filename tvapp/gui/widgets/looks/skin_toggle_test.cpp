// The toggle button, the check box and the PIN digit cell: the on image
// centred while on and gone while off, the toggle frame keeping the last
// bitmap set, the check mark centred with the caption hidden, OK flipping
// the mark and signalling on every press (not on a release or another key),
// the state pairs; a PIN cell's fixed background and its keys going to its form.
#include "tvapp/gui/widgets/looks/skin_toggle.h"

#include <gtest/gtest.h>

#include <vector>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/looks/skin_pin_button.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

uint32_t g_activations = 0;
void count_activation(XObject*, XObject*) { ++g_activations; }

class Toggles : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_activations = 0;
    form_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(form_, {0, 0, 960, 540});
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
};

TEST_F(Toggles, TheOnImageShowsCentredWhileOnAndNoImageWhileOff) {
  auto* t = make<SkinBin::ToggleButton>(SkinBin::ToggleButtonClass, form_);
  ASSERT_NE(t->toggleLook, nullptr);
  EXPECT_EQ(kit_view_width(t), 120);
  t->OnSetOn(1);
  EXPECT_EQ(t->toggleLook->Image->Bitmap, nullptr) << "no on image was set";
  t->OnSetOn(0);
  t->SetOnImage(&kSkinLock);
  EXPECT_EQ(t->toggleLook->Image->Bitmap, nullptr) << "shown only at the next OnSetOn";
  kit_set_bounds(t, {0, 0, 35, 30});
  t->OnSetOn(1);
  ASSERT_NE(t->toggleLook->Image->Bitmap, nullptr);
  const KitRect i = t->toggleLook->Image->bounds;
  EXPECT_EQ(i.x1, 35 / 2 - 15);
  EXPECT_EQ(i.y1, 0);
  EXPECT_EQ(i.x2 - i.x1, 30);
  EXPECT_EQ(i.y2 - i.y1, 30);
  t->OnSetOn(0);
  EXPECT_EQ(t->toggleLook->Image->Bitmap, nullptr);
  EXPECT_EQ(t->On, 0);
}

TEST_F(Toggles, TheToggleFrameKeepsTheLastBitmapSetWhileTheButtonLookFollowsTheState) {
  auto* t = make<SkinBin::ToggleButton>(SkinBin::ToggleButtonClass, form_);
  t->SetFrameNormal(&kSkinSliderFill);
  t->SetFrameFocused(&kSkinThumb);
  t->SetFrameSelected(&kSkinCellFrame);
  EXPECT_EQ(t->toggleLook->Frame->Bitmap, &kSkinCellFrame);
  EXPECT_EQ(t->look->Frame->Bitmap, &kSkinSliderFill) << "the button look's frame: the normal state's";
  kit_focus(t);
  EXPECT_EQ(t->look->Frame->Bitmap, &kSkinThumb);
  EXPECT_EQ(t->toggleLook->Frame->Bitmap, &kSkinCellFrame);
  kit_set_bounds(t, {0, 0, 120, 60});
  // The hidden rectangle inset by thirds of the toggle frame's bitmap.
  EXPECT_EQ(widgettest::rect_text(t->toggleLook->Rectangle->bounds), "(4, 4, 116, 56)");
  EXPECT_FALSE(t->toggleLook->Rectangle->visible);
}

TEST_F(Toggles, ACheckBoxWithoutItsCaptionCentresItsMarkAndOKFlipsIt) {
  auto* c = make<SkinBin::CheckBox>(SkinBin::CheckBoxClass, form_);
  ASSERT_NE(c->look, nullptr);
  EXPECT_EQ(c->CaptionVisible, 1);
  EXPECT_EQ(c->TextColorNormal, 0xFFFFFFFFu);
  EXPECT_EQ(c->CheckImage, &kSkinCheckMark);
  c->OnSetCaptionVisible(0);
  kit_set_bounds(c, {0, 0, 45, 25});
  EXPECT_FALSE(c->look->Caption->visible);
  const KitRect m = c->look->CheckMark->bounds;
  EXPECT_EQ(widgettest::rect_text(m), "(10, 0, 35, 25)") << "45/2 - 25/2 = 10, sized to one frame";
  c->OnActivate = {c, count_activation};
  kit_focus(c);
  struct Press {
    uint16_t code;
    uint8_t down;
    uint8_t checked;
    uint32_t activations;
  };
  // clang-format off
  const Press presses[] = {{kKeyEnter, 1, 1, 1}, {kKeyEnter, 1, 0, 2}, {kKeyEnter, 0, 0, 2}, {kKeyDown, 1, 0, 2}, {kKeyEnter, 1, 1, 3}};
  // clang-format on
  for (const Press& p : presses) {
    dispatch(p.code, p.down);
    EXPECT_EQ(c->Checked, p.checked) << p.code << "/" << int(p.down);
    EXPECT_EQ(c->look->CheckMark->Frame, p.checked);
    EXPECT_EQ(g_activations, p.activations);
  }
}

TEST_F(Toggles, ACheckBoxShowsItsStatesPairAndItsCaptionBesideTheMark) {
  auto* c = make<SkinBin::CheckBox>(SkinBin::CheckBoxClass, form_);
  auto* other = make<SkinBin::CheckBox>(SkinBin::CheckBoxClass, form_);
  c->SetFrameNormal(&kSkinSliderFill);
  c->SetFrameSelected(&kSkinThumb);
  c->SetFrameFocused(&kSkinCellFrame);
  c->SetTextColorSelected(0xFF000012);
  c->SetTextColorFocused(0xFF000013);
  c->Selected = 1;
  kit_focus(other);
  kit_focus(c);
  kit_focus(other);
  EXPECT_EQ(c->look->Frame->Bitmap, &kSkinThumb);
  EXPECT_EQ(c->look->Caption->Colour, 0xFF000012u);
  kit_focus(c);
  EXPECT_EQ(c->look->Frame->Bitmap, &kSkinCellFrame);
  EXPECT_EQ(c->look->Caption->Colour, 0xFF000013u);
  kit_set_bounds(c, {0, 0, 210, 50});
  EXPECT_EQ(c->look->CheckMark->bounds.x1, 10);
  EXPECT_EQ(c->look->Caption->bounds.x1, c->look->CheckMark->bounds.x2 + SkinBin::kCheckBoxCaptionGap);
  const KitRect cap = c->look->Caption->bounds;
  EXPECT_EQ(cap.y1, 25 - (cap.y2 - cap.y1) / 2);
}

// A form that records the keys its cells hand it.
std::vector<uint16_t> g_form_keys;
int32_t pin_form_handle(XObject* self, XObject* event) {
  if (auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass)) g_form_keys.push_back(key->Code);
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}
// Made on first use: the routing form's class is made when its unit starts.
KeyRouters::KeyRoutingFormKitClass& pin_form_class() {
  static KeyRouters::KeyRoutingFormKitClass c = [] {
    KeyRouters::KeyRoutingFormKitClass d = KeyRouters::KeyRoutingFormClass;
    d.name = "PinEntryForm";
    d.base = &KeyRouters::KeyRoutingFormClass;
    d.HandleEvent = pin_form_handle;
    return d;
  }();
  return c;
}

TEST_F(Toggles, APinCellKeepsItsDarkBackgroundAndHandsEveryKeyToItsForm) {
  g_form_keys.clear();
  auto* pin = make<KeyRouters::KeyRoutingForm>(pin_form_class(), root_);
  kit_view_set_bounds(pin, {100, 100, 300, 200});
  auto* cell = make<SkinBin::PINButton>(SkinBin::PINButtonClass, pin);
  ASSERT_NE(cell->look, nullptr);
  kit_set_bounds(cell, {20, 20, 50, 60});
  EXPECT_EQ(widgettest::rect_text(cell->look->Background->bounds), "(4, 4, 26, 36)");
  cell->SetColorNormal(0xFF102030);
  cell->SetColorFocused(0xFF405060);
  EXPECT_EQ(cell->look->Background->Colour, 0xFF3B3B3Bu) << "stored only";
  EXPECT_EQ(cell->ColorNormal, 0xFF102030u);
  EXPECT_TRUE(cell->look->Background->visible);
  cell->OnActivate = {cell, count_activation};
  kit_focus(cell);
  for (uint16_t code : {kKeyEnter, kKeyDigit2, kKeyLeft, kKeyRight}) dispatch(code);
  EXPECT_EQ(g_form_keys, (std::vector<uint16_t>{1, 12, 6, 7}));
  EXPECT_EQ(g_activations, 0u);
  // A focused cell keeps its focused frame when given a new normal one.
  cell->SetFrameFocused(&kSkinThumb);
  cell->SetFrameNormal(&kSkinSliderFill);
  EXPECT_EQ(cell->look->Frame->Bitmap, &kSkinThumb);
  auto* next = make<SkinBin::PINButton>(SkinBin::PINButtonClass, pin);
  kit_focus(next);
  EXPECT_EQ(cell->look->Frame->Bitmap, &kSkinSliderFill);
}

}  // namespace
