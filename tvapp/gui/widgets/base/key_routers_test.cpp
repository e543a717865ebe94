// Key routing and help texts: a key nobody consumes climbs the owner chain
// through lists and forms to the GUI program's root unchanged; help texts
// go to the nearest routing form, never for an empty text or a focus loss,
// and nowhere when no form owns the chain.
#include "tvapp/gui/widgets/base/key_routers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tvapp/gui/widgets/base/widget_class.h"
#include "tvapp/gui/widgets/base/widgets_testing.h"

namespace {

std::vector<std::u16string> g_shown;  // the help texts the showing form got

std::u16string text_of(const Core::String* s) {
  return std::u16string(reinterpret_cast<const char16_t*>(kit_string_chars(s)), kit_string_length(s));
}

// A routing form that shows help texts (as the skinned dialog box does).
KeyRouters::KeyRoutingFormKitClass ShowingFormClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "test::ShowingForm", &KeyRouters::KeyRoutingFormClass, sizeof(KeyRouters::KeyRoutingForm),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.OnShowHelpText = [](XObject*, Core::String* text) { g_shown.push_back(text_of(text)); };
    });

class KeyRouting : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_shown.clear();
    form_ = make<KeyRouters::KeyRoutingForm>(ShowingFormClass, root_);
    outer_list_ = make<KeyRouters::KeyRoutingListForm>(KeyRouters::KeyRoutingListFormClass, form_);
    inner_list_ = make<KeyRouters::KeyRoutingListForm>(KeyRouters::KeyRoutingListFormClass, outer_list_);
    ctrl_ = make<KeyRouters::KeyRoutingCtrl>(KeyRouters::KeyRoutingCtrlClass, inner_list_);
    other_ = make<KeyRouters::KeyRoutingCtrl>(KeyRouters::KeyRoutingCtrlClass, inner_list_);
  }
  KeyRouters::KeyRoutingForm* form_ = nullptr;
  KeyRouters::KeyRoutingListForm* outer_list_ = nullptr;
  KeyRouters::KeyRoutingListForm* inner_list_ = nullptr;
  KeyRouters::KeyRoutingCtrl* ctrl_ = nullptr;
  KeyRouters::KeyRoutingCtrl* other_ = nullptr;
};

TEST_F(KeyRouting, ADigitNobodyConsumesReachesTheRootUnchanged) {
  kit_focus(ctrl_);
  Core::KeyEvent* digit = key_event(15);
  EXPECT_EQ(kit_dispatch(digit), 0) << "not handled by any router on the way";
  EXPECT_EQ(root_events(), 1u) << "delivered once: the kit's dispatch stops at the first control";
  EXPECT_EQ(last_root_event(), word(digit));
  EXPECT_EQ(digit->Code, 15);
  EXPECT_EQ(digit->Down, 1);
  // A release goes the same way.
  Core::KeyEvent* release = key_event(15, 0);
  EXPECT_EQ(kit_dispatch(release), 0);
  EXPECT_EQ(last_root_event(), word(release));
  EXPECT_EQ(root_events(), 2u);
}

TEST_F(KeyRouting, ARouterWithoutAnOwnerHandlesNothing) {
  auto* alone = make<KeyRouters::KeyRoutingCtrl>(KeyRouters::KeyRoutingCtrlClass, nullptr);
  EXPECT_EQ(KeyRouters::KeyRoutingCtrl::HandleEvent(alone, key_event(1)), 0);
  EXPECT_EQ(root_events(), 0u);
}

TEST_F(KeyRouting, TheOwnersAnswerIsTheRoutersAnswer) {
  // The root answers a standby event: the answer climbs back down unchanged.
  auto* standby = static_cast<Core::Event*>(kit_new(&Events::StandbyEventClass, nullptr));
  EXPECT_EQ(KeyRouters::KeyRoutingCtrl::HandleEvent(ctrl_, standby), 1);
  EXPECT_EQ(last_root_event(), word(standby));
  EXPECT_EQ(steps::count("TMW_Standby"), 1u);
}

TEST_F(KeyRouting, HelpTextsGoToTheNearestForm) {
  ctrl_->HelpText = kit_string_c("Press OK");
  kit_focus(ctrl_);
  ASSERT_EQ(g_shown.size(), 1u) << "through both lists to the form";
  EXPECT_EQ(g_shown[0], u"Press OK");
  kit_focus(other_);
  EXPECT_EQ(g_shown.size(), 1u) << "an empty text calls no ShowHelpText, and a loss sends none";
  other_->HelpText = kit_string_c("");
  kit_focus(ctrl_);
  kit_focus(other_);
  EXPECT_EQ(g_shown.size(), 2u) << "only the gain of the control with a text";
  // A list's own text goes up too, and a form shows its own text on gaining the focus.
  inner_list_->HelpText = kit_string_c("List");
  form_->HelpText = kit_string_c("Form");
  kit_focus(root_);
  kit_group_focus(root_, nullptr);
  g_shown.clear();
  kit_focus(ctrl_);
  EXPECT_EQ(g_shown, (std::vector<std::u16string>{u"Form", u"List", u"Press OK"})) << "outermost first";
}

TEST_F(KeyRouting, AChainWithoutAFormDeliversHelpTextsNowhere) {
  auto* group = static_cast<Core::Group*>(kit_new(&Core::GroupClass, root_));
  auto* list = make<KeyRouters::KeyRoutingListForm>(KeyRouters::KeyRoutingListFormClass, group);
  auto* ctrl = make<KeyRouters::KeyRoutingCtrl>(KeyRouters::KeyRoutingCtrlClass, list);
  auto* bare = make<KeyRouters::KeyRoutingCtrl>(KeyRouters::KeyRoutingCtrlClass, group);
  ctrl->HelpText = kit_string_c("Nowhere");
  bare->HelpText = kit_string_c("Nowhere either");
  kit_focus(ctrl);
  kit_focus(bare);
  EXPECT_TRUE(g_shown.empty());
  // Keys still climb past the plain group to the root.
  EXPECT_EQ(dispatch(12), 0);
  EXPECT_EQ(root_events(), 1u);
}

TEST_F(KeyRouting, HelpTextsSurviveACollection) {
  ctrl_->HelpText = kit_string_c("Kept");
  kit_pass();
  kit_focus(ctrl_);
  ASSERT_EQ(g_shown.size(), 1u);
  EXPECT_EQ(g_shown[0], u"Kept");
  EXPECT_EQ(kit_tree_check(), "");
}

}  // namespace
