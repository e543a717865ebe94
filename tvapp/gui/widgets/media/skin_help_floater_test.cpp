// The help floater and the zoom effect: the panel inside the outer frame by
// the margin (and filling the floater without it), the text inset by the
// spacings, a text of three lines where there was one growing the floater by
// two DejaVu line heights with its top fixed, drawn into the root canvas;
// the zoom moving a snapshot of its target from the start to the end
// rectangle above the target, then showing the target at the end; without a
// target, or with one that has no owner, nothing hides and finished is sent.
#include "tvapp/gui/widgets/media/skin_help_floater.h"

#include <gtest/gtest.h>

#include <vector>

#include "tvapp/gui/widgets/base/widgets_testing.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;

uint32_t g_finished = 0;
void count_finished(XObject*, XObject*) { ++g_finished; }

class FloaterTest : public widgettest::WidgetBoard {
 protected:
  void SetUp() override {
    widgettest::WidgetBoard::SetUp();
    g_finished = 0;
    root_->background = kBlack;
  }
  uint32_t at(int32_t x, int32_t y) { return guitest::PortBoard::at(root_->canvas, x, y); }
  // Whether the canvas shows, at (x, y), the skin's own opaque pixel of the frame view `f` there.
  testing::AssertionResult shows(const Views::Frame* f, int32_t x, int32_t y) {
    const uint32_t drawn = widgettest::frame_at(f, x, y);
    if (drawn == 0) return testing::AssertionFailure() << "no opaque pixel of the frame at " << x << ", " << y;
    if (at(x, y) != (0xFF000000u | drawn))
      return testing::AssertionFailure() << std::hex << at(x, y) << " instead of the frame's " << drawn;
    return testing::AssertionSuccess();
  }
  SkinBin::HelpFloater* floater(const KitRect& at) {
    auto* f = make<SkinBin::HelpFloater>(SkinBin::HelpFloaterClass, root_);
    kit_set_bounds(f, at);
    return f;
  }
  KitPass after(uint64_t ms) {
    pc::advance(ms * kittest::kMs);
    return kit_pass();
  }
};

TEST_F(FloaterTest, ThePanelStandsTheMarginInsideTheOuterFrame) {
  auto* f = floater({100, 100, 379, 300});
  ASSERT_NE(f->look, nullptr);
  EXPECT_TRUE(kit_string_equal(f->Text, kit_string_c("line1\nline2\nline3")));
  f->OnSetBitmap(&kSkinFloaterPanel);
  f->OnSetMargin(15);
  EXPECT_EQ(widgettest::rect_text(f->look->Panel->bounds), "(0, 0, 279, 200)") << "no outer frame: the whole floater";
  f->OnSetFrameVisible(1);
  f->OnSetMargin(15);
  EXPECT_EQ(widgettest::rect_text(f->look->Panel->bounds), "(15, 15, 264, 185)");
  EXPECT_EQ(widgettest::rect_text(f->look->OuterFrame->bounds), "(0, 0, 279, 200)");
  kit_root_update();
  EXPECT_EQ(f->look->OuterFrame->Bitmap, &kSkinFloaterFrame);
  EXPECT_EQ(f->look->Panel->Bitmap, &kSkinFloaterPanel);
  EXPECT_TRUE(shows(f->look->OuterFrame, 101, 101));
  EXPECT_TRUE(shows(f->look->Panel, 116, 116));
  EXPECT_TRUE(shows(f->look->OuterFrame, 114, 150)) << "the outer frame's side";
  EXPECT_TRUE(shows(f->look->Panel, 115, 150)) << "the panel's edge beside it";
  EXPECT_TRUE(shows(f->look->Panel, 240, 250)) << "the panel drawn whole";
  EXPECT_TRUE(shows(f->look->OuterFrame, 364, 150));
  EXPECT_TRUE(shows(f->look->Panel, 363, 150));
  // Spacings 10 and 10 without the outer frame: the text 259 wide from x 10.
  f->OnSetFrameVisible(0);
  f->SpacingX = f->SpacingY = 10;
  kit_set_bounds(f, f->bounds);
  EXPECT_EQ(f->look->Text->bounds.x1, 10);
  EXPECT_EQ(kit_view_width(f->look->Text), 259);
  EXPECT_EQ(f->look->Text->bounds.y1, 10);
}

TEST_F(FloaterTest, ThreeLinesWhereThereWasOneGrowTheFloaterByTwoLineHeights) {
  auto* f = floater({100, 100, 400, 200});
  f->OnSetFont(&kSkinBook23);
  f->OnSetTextColor(0xFFFFFFFF);
  f->OnSetBitmap(&kSkinFloaterPanel);
  f->SetText(kit_string_c("One line"));
  const int32_t line = kit_text_line_height(f->look->Text);
  ASSERT_GT(line, 20);
  const KitRect one = f->bounds;
  f->SetText(kit_string_c("First\nSecond\nThird"));
  EXPECT_EQ(f->bounds.y1, one.y1) << "the top stays";
  EXPECT_EQ(kit_view_height(f), (one.y2 - one.y1) + 2 * line);
  EXPECT_EQ(kit_view_height(f->look->Text), 3 * line);
  EXPECT_EQ(widgettest::rect_text(f->look->Panel->bounds), widgettest::rect_text({0, 0, 300, 100 + 2 * line}));
  kit_root_update();
  EXPECT_TRUE(shows(f->look->Panel, 200, 100 + 100 + 2 * line - 1)) << "the panel grew downwards";
  EXPECT_EQ(at(200, 100 + 100 + 2 * line), kBlack);
  f->SetText(kit_string_c("Back to one"));
  EXPECT_EQ(kit_view_height(f), one.y2 - one.y1);
}

TEST_F(FloaterTest, TheZoomMovesASnapshotFromStartToEndAboveItsTarget) {
  auto* group = static_cast<Core::Group*>(kit_new(&Core::GroupClass, root_));
  kit_view_set_bounds(group, {0, 0, 960, 540});
  auto* target = static_cast<Core::Group*>(kit_new(&Core::GroupClass, group));
  kit_view_set_bounds(target, {400, 300, 440, 320});
  kit_rectangle(target, {0, 0, 40, 20}, 0xFF2080E0);
  Views::Rectangle* above = kit_rectangle(group, {0, 0, 1, 1}, 0);
  auto* zoom = static_cast<SkinBin::RectEffect*>(kit_new(&SkinBin::RectEffectClass, nullptr));
  ASSERT_EQ(kit_add_root(zoom), 0);
  zoom->Period = 30;
  zoom->Steps = 2;
  zoom->Start = {100, 100, 140, 120};
  zoom->End = {200, 160, 240, 180};
  zoom->Target = target;
  zoom->FinishedSignal = kit_slot(zoom, count_finished);
  kit_rect_effect_start(zoom);
  kit_pass();
  ASSERT_EQ(zoom->Prepared, 1);
  ASSERT_NE(zoom->Snapshot, nullptr);
  Views::Image* snapshot = zoom->Snapshot;
  ASSERT_EQ(kit_add_root(snapshot), 0);  // kept to look at after the effect forgets it
  EXPECT_EQ(snapshot->prev, target) << "directly above the target";
  EXPECT_EQ(snapshot->next, above);
  EXPECT_FALSE(target->visible);
  EXPECT_EQ(widgettest::rect_text(target->bounds), "(200, 160, 240, 180)") << "the target at the end already";
  EXPECT_EQ(widgettest::rect_text(snapshot->bounds), "(100, 100, 140, 120)");
  kit_root_update();
  EXPECT_EQ(at(120, 110), 0xFF2080E0u) << "the snapshot at the start";
  EXPECT_EQ(at(220, 170), kBlack);
  for (int i = 1; i <= 6 && g_finished == 0; ++i) after(30);
  EXPECT_EQ(g_finished, 1u);
  EXPECT_EQ(snapshot->parent, nullptr) << "the snapshot is gone";
  EXPECT_EQ(snapshot->Canvas->Width, 1);
  EXPECT_TRUE(target->visible);
  EXPECT_EQ(zoom->Target, nullptr) << "given again before it runs again";
  EXPECT_EQ(zoom->Prepared, 0);
  kit_root_update();
  EXPECT_EQ(at(220, 170), 0xFF2080E0u) << "the target at the end";
  EXPECT_EQ(at(120, 110), kBlack);
  kit_remove_root(snapshot);
  kit_remove_root(zoom);
}

TEST_F(FloaterTest, AZoomWithoutATargetOrItsOwnerStillFinishes) {
  auto* zoom = static_cast<SkinBin::RectEffect*>(kit_new(&SkinBin::RectEffectClass, nullptr));
  ASSERT_EQ(kit_add_root(zoom), 0);
  zoom->Period = 30;
  zoom->Steps = 2;
  zoom->FinishedSignal = kit_slot(zoom, count_finished);
  const uint32_t views = kit_object_count();
  kit_rect_effect_start(zoom);
  kit_pass();
  for (int i = 1; i <= 6 && g_finished == 0; ++i) after(30);
  EXPECT_EQ(g_finished, 1u);
  EXPECT_EQ(zoom->Snapshot, nullptr);
  // A target hanging in no group: nothing hidden, no snapshot.
  auto* lone = kit_rectangle(nullptr, {0, 0, 10, 10}, 0);
  ASSERT_EQ(kit_add_root(lone), 0);
  zoom->Target = lone;
  kit_rect_effect_start(zoom);
  kit_pass();
  for (int i = 1; i <= 6 && g_finished == 1; ++i) after(30);
  EXPECT_EQ(g_finished, 2u);
  EXPECT_TRUE(lone->visible);
  EXPECT_EQ(zoom->Snapshot, nullptr);
  EXPECT_GE(kit_object_count(), views);
  kit_remove_root(lone);
  kit_remove_root(zoom);
}

}  // namespace
