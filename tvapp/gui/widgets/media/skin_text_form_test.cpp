// The scrolling text form with DejaVu's real line heights: a short text
// sends the key signal on Up and Down and hands them to its owner; a long
// one scrolls a line at a time and hands Down on at its end; OK sends the
// key then the OK signal; a digit or Left is not handled; the focus turns
// the text amber and its loss back to 0xFFEBEBEB, drawn into the root canvas.
#include "tvapp/gui/widgets/media/skin_text_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_skin.h"

namespace {

std::vector<std::string> g_signals;
void on_key(XObject*, XObject*) { g_signals.push_back("key"); }
void on_ok(XObject*, XObject*) { g_signals.push_back("ok"); }

class TextFormTest : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_signals.clear();
    owner_ = make<KeyRouters::KeyRoutingForm>(KeyRouters::KeyRoutingFormClass, root_);
    kit_view_set_bounds(owner_, {0, 0, 960, 540});
    form_ = make<SkinBin::TextForm>(SkinBin::TextFormClass, owner_);
    kit_set_bounds(form_, {100, 100, 400, 200});
    kit_text_form_set_font(form_, &kSkinBook23);
    form_->OnKey = kit_slot(form_, on_key);
    form_->OnOK = kit_slot(form_, on_ok);
    kit_focus(form_);
  }
  // A key, and whether it reached the root.
  bool reached_root(uint16_t code, int32_t* handled = nullptr) {
    const uint64_t before = root_events();
    const int32_t h = dispatch(code);
    if (handled) *handled = h;
    return root_events() > before;
  }
  KeyRouters::KeyRoutingForm* owner_ = nullptr;
  SkinBin::TextForm* form_ = nullptr;
};

TEST_F(TextFormTest, AShortTextSendsTheKeySignalThenHandsUpAndDownOn) {
  kit_text_form_set_text(form_, kit_string_c("A short text"));
  EXPECT_TRUE(reached_root(kKeyUp));
  EXPECT_TRUE(reached_root(kKeyDown));
  EXPECT_EQ(g_signals, (std::vector<std::string>{"key", "key"}));
  EXPECT_EQ(kit_text_form_position(form_), 0);
}

TEST_F(TextFormTest, ALongTextScrollsAndHandsDownOnAtItsEnd) {
  kit_text_form_set_text(form_, kit_string_c("one\ntwo\nthree\nfour\nfive\nsix\nseven"));
  const int32_t line = kit_text_line_height(form_->Text);
  ASSERT_GT(line, 20);
  const int32_t end = 7 * line - 100;
  ASSERT_GT(end, 2 * line);
  int steps = 0;
  int32_t handled = 0;
  while (!reached_root(kKeyDown, &handled) && steps < 20) {
    EXPECT_EQ(handled, 1);
    ++steps;
    EXPECT_EQ(kit_text_form_position(form_), std::min(steps * line, end));
  }
  EXPECT_EQ(kit_text_form_position(form_), end) << "handed on at the end";
  EXPECT_EQ(steps, (end + line - 1) / line);
  EXPECT_FALSE(reached_root(kKeyUp, &handled)) << "Up scrolls back";
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(kit_text_form_position(form_), end - line);
  EXPECT_EQ(form_->Text->bounds.y1, -(end - line));
  EXPECT_EQ(g_signals.size(), static_cast<size_t>(steps + 2)) << "a key signal for every Up and Down";
}

TEST_F(TextFormTest, OkSendsTheKeyThenTheOkSignalAndOtherKeysAreNotHandled) {
  int32_t handled = 0;
  EXPECT_FALSE(reached_root(kKeyEnter, &handled));
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(g_signals, (std::vector<std::string>{"key", "ok"}));
  for (uint16_t code : {kKeyDigit2, kKeyLeft}) {
    EXPECT_FALSE(reached_root(code, &handled)) << code;
    EXPECT_EQ(handled, 0) << code;
  }
  EXPECT_EQ(g_signals.size(), 2u) << "no signal";
  // An event that is not a key goes on to the owner as the kit's text form hands it.
  const uint64_t before = root_events();
  kit_dispatch(kit_new(&Core::EventClass, nullptr));
  EXPECT_EQ(root_events(), before + 1);
  EXPECT_EQ(g_signals.size(), 2u);
}

TEST_F(TextFormTest, FocusTurnsTheTextAmberAndItsLossBackToTheFormsColour) {
  root_->background = 0xFF000000;
  kit_text_form_set_text(form_, kit_string_c("MMMMMMMM"));
  kit_text_form_set_colour(form_, 0xFFDDDDDD);
  auto* other = make<SkinBin::TextForm>(SkinBin::TextFormClass, owner_);
  EXPECT_EQ(other->Text->Colour, 0xFFEBEBEBu);
  kit_focus(other);
  EXPECT_EQ(form_->Text->Colour, 0xFFEBEBEBu);
  kit_focus(form_);
  EXPECT_EQ(form_->Text->Colour, 0xFFFFC200u);
  kit_root_update();
  int amber = 0;
  for (int32_t y = 100; y < 130; ++y) {
    for (int32_t x = 100; x < 250; ++x) amber += guitest::PortBoard::at(root_->canvas, x, y) == 0xFFFFC200u;
  }
  EXPECT_GT(amber, 50) << "the glyphs drawn amber";
}

}  // namespace
