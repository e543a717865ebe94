// The kit's pieces the media widgets stand on: the border and the bevel
// drawn inside their bounds, a view drawn into an off-screen canvas and shown by an image
// view, insertion directly above a sibling, the list form's indicators
// switched by what there is to scroll, the text form's scroll kept within
// its text, and the rectangle effect's steps on the manual clock.
#include <gtest/gtest.h>

#include <vector>

#include "kit_test_resources.h"
#include "tvapp/gui/kit/kit_canvas.h"
#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_int32_effect.h"
#include "tvapp/gui/kit/kit_rect_effect.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/kit/kit_text_form.h"
#include "tvapp/gui/kit/kit_views.h"

namespace {

class KitMediaViews : public kittest::KitBoard {
 protected:
  // Reads the root's canvas, so a change to a view shows here only after a redraw.
  uint32_t at(int32_t x, int32_t y) { return guitest::PortBoard::at(root_->canvas, x, y); }
};

// Bounds exclude their right and bottom edges: with x from 100 to 150 and a width of 2 the border
// fills columns 100, 101, 148 and 149, while 102 and 147 inside and 150 outside keep the
// background.
TEST_F(KitMediaViews, ABorderIsDrawnItsWidthInsideItsBounds) {
  root_->background = 0xFF000000;
  kit_border(root_, {100, 100, 150, 140}, 0xFF969696, 2);
  kit_root_update();
  struct Probe {
    int32_t x, y;
    uint32_t colour;
  };
  // clang-format off
  const Probe probes[] = {{100, 100, 0xFF969696}, {101, 101, 0xFF969696}, {102, 102, 0xFF000000},
                          {149, 139, 0xFF969696}, {148, 120, 0xFF969696}, {147, 120, 0xFF000000},
                          {125, 138, 0xFF969696}, {125, 137, 0xFF000000}, {150, 120, 0xFF000000},
                          {125, 120, 0xFF000000}};
  // clang-format on
  for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << ", " << p.y;
}

// The raised style has its light on the left and top and its dark on the right and bottom, and
// leaves its middle to the background (120, 120). The screen style swaps the two sides and fills
// what lies within its two-pixel edge, from (202, 102) to (517, 277).
TEST_F(KitMediaViews, ABevelLightensOneSideDarkensTheOtherAndTheScreenStyleFillsItsFace) {
  root_->background = 0xFF000000;
  Views::Bevel* raised = kit_bevel(root_, {100, 100, 150, 140}, Views::kBevelRaised);
  Views::Bevel* screen = kit_bevel(root_, {200, 100, 520, 280}, Views::kBevelScreen);
  ASSERT_NE(raised, nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->Width, 2);
  kit_root_update();
  struct Probe {
    int32_t x, y;
    uint32_t colour;
  };
  constexpr uint32_t kLight = 0xFFC8C8C8, kDark = 0xFF404040, kFace = 0xFF101010, kBlack = 0xFF000000;
  // clang-format off
  const Probe probes[] = {{100, 100, kLight}, {101, 120, kLight}, {120, 101, kLight}, {149, 139, kDark},
                          {148, 120, kDark},  {120, 138, kDark},  {120, 120, kBlack}, {102, 102, kBlack},
                          {200, 100, kDark},  {201, 200, kDark},  {519, 279, kLight}, {360, 278, kLight},
                          {518, 190, kLight}, {202, 102, kFace},  {360, 190, kFace},  {517, 277, kFace},
                          {520, 190, kBlack}, {360, 280, kBlack}};
  // clang-format on
  for (const Probe& p : probes) EXPECT_EQ(at(p.x, p.y), p.colour) << p.x << ", " << p.y;
}

TEST_F(KitMediaViews, AViewDrawnIntoACanvasShowsWhereTheImageStands) {
  root_->background = 0xFF000000;
  auto* g = static_cast<Core::Group*>(kit_new(&Core::GroupClass, root_));
  kit_view_set_bounds(g, {300, 200, 340, 230});
  kit_rectangle(g, {0, 0, 40, 30}, 0xFF0000FF);
  kit_rectangle(g, {10, 10, 20, 20}, 0xFFFF0000);
  kit_view_show(g, 0);  // drawn all the same
  Graphics::Canvas* canvas = kit_canvas(40, 30);
  ASSERT_NE(canvas, nullptr);
  // The group's own position drops out: it stands at (300, 200) in the root, yet its top left
  // corner lands on the canvas's (0, 0), so the inner square covers 10 to 19 both ways.
  kit_canvas_draw_view(canvas, g);
  EXPECT_EQ(guitest::PortBoard::at(canvas->Bitmap, 15, 15), 0xFFFF0000u);
  EXPECT_EQ(guitest::PortBoard::at(canvas->Bitmap, 5, 5), 0xFF0000FFu);
  Views::Image* image = kit_image(root_, {50, 60, 90, 90}, nullptr);
  kit_image_set_canvas(image, canvas);
  kit_root_update();
  // With the image at (50, 60), the canvas's pixel (15, 15) shows at (65, 75).
  EXPECT_EQ(at(65, 75), 0xFFFF0000u);
  EXPECT_EQ(at(51, 61), 0xFF0000FFu);
  EXPECT_EQ(at(315, 215), 0xFF000000u) << "the hidden group itself shows nothing";
  // A size of zero is accepted but raised to one pixel each way, so the canvas stays usable.
  ASSERT_EQ(kit_canvas_resize(canvas, 0, 0), 0);
  EXPECT_EQ(canvas->Width, 1);
  EXPECT_EQ(canvas->Height, 1);
}

TEST_F(KitMediaViews, InsertionAboveASiblingPutsTheViewDirectlyOverIt) {
  auto* g = static_cast<Core::Group*>(kit_new(&Core::GroupClass, root_));
  Core::View* a = kit_rectangle(g, {0, 0, 1, 1}, 0);
  Core::View* b = kit_rectangle(g, {0, 0, 1, 1}, 0);
  // Made without a parent, so the insertion alone hangs them in the group.
  Core::View* x = kit_rectangle(nullptr, {0, 0, 1, 1}, 0);
  Core::View* y = kit_rectangle(nullptr, {0, 0, 1, 1}, 0);
  ASSERT_EQ(kit_group_insert_above(x, a), 0);
  ASSERT_EQ(kit_group_insert_above(y, b), 0);
  std::vector<Core::View*> order;
  for (Core::View* v = g->first; v; v = v->next) order.push_back(v);
  EXPECT_EQ(order, (std::vector<Core::View*>{a, x, b, y}));
  EXPECT_EQ(g->last, y) << "above the top child it becomes the top child";
  EXPECT_EQ(x->parent, g);
  // The refused call must leave `y` where it was; the tree check below would show a half-moved
  // view.
  EXPECT_EQ(kit_group_insert_above(y, root_), -1) << "the root hangs in no group";
  EXPECT_EQ(kit_tree_check(), "");
}

// A list of ten items over three rows.
struct Ten : Forms::ListForm {};
// Answers the list itself for every index: the test needs some object per item, not its content.
XObject* ten_get(XObject* self, int32_t) { return self; }
Forms::ListFormKitClass TenClass = widget_class<Forms::ListFormKitClass>(
    "Test::Ten", &Forms::ListFormClass, sizeof(Ten), [](Forms::ListFormKitClass& c) { c.GetItem = ten_get; });

TEST_F(KitMediaViews, TheListsIndicatorsAreOnWhileThereIsMoreToScrollTheirWay) {
  auto* list = static_cast<Ten*>(kit_new(&TenClass, root_));
  kit_view_set_bounds(list, {0, 0, 100, 100});
  // These three controls are the list's rows, so three items show at once and ten items leave 7 as
  // the last useful top.
  for (int i = 0; i < 3; ++i) kit_new(&Forms::CtrlClass, list);
  Forms::ImageIndicator* up = kit_image_indicator(list, {0, 0, 20, 12}, &kTestPicture);
  Forms::ImageIndicator* down = kit_image_indicator(list, {0, 50, 20, 62}, &kTestPicture);
  // An indicator starts switched on, so the zeros below come from the list switching it off.
  EXPECT_EQ(up->State, 1);
  kit_list_set_indicators(list, up, down);
  EXPECT_EQ(up->State, 0) << "no items";
  EXPECT_EQ(down->State, 0);
  // `up` is on once the top is past 0, `down` while top plus three rows is less than the count.
  // For ten items a top of 4 gives 7 < 10, both on; a top of 7 reaches 10 and turns `down` off.
  // Three items or fewer fit whole and need neither.
  struct Case {
    int32_t count, top;
    uint8_t up, down;
  };
  // clang-format off
  const Case cases[] = {{10, 0, 0, 1}, {10, 4, 1, 1}, {10, 7, 1, 0}, {10, 9, 1, 0}, {3, 0, 0, 0}, {2, 0, 0, 0}};
  // clang-format on
  for (const Case& c : cases) {
    kit_list_set_items(list, c.count, c.top);
    EXPECT_EQ(up->State, c.up) << c.count << "/" << c.top;
    EXPECT_EQ(down->State, c.down) << c.count << "/" << c.top;
  }
  root_->background = 0xFF000000;
  // At top 0 only `down` is on; the probes at (5, 5) and (5, 55) lie in the bounds of `up` and
  // `down`.
  kit_list_set_items(list, 10, 0);
  kit_root_update();
  EXPECT_EQ(at(5, 5), 0xFF000000u) << "an indicator that is off draws nothing";
  EXPECT_NE(at(5, 55), 0xFF000000u);
}

TEST_F(KitMediaViews, ATextFormScrollsWithinItsText) {
  auto* f = static_cast<Forms::TextForm*>(kit_new(&Forms::TextFormClass, root_));
  // The form is 200 wide and 60 high. Its text takes that width and grows to its six lines, so the
  // furthest scroll is the text's height less 60.
  kit_set_bounds(f, {10, 10, 210, 70});
  kit_text_form_set_font(f, &kBookFont);
  kit_text_form_set_text(f, kit_string_c("one\ntwo\nthree\nfour\nfive\nsix"));
  const int32_t line = kit_text_line_height(f->Text);
  ASSERT_GT(line, 0);
  EXPECT_EQ(kit_text_form_step(f), line);
  EXPECT_EQ(kit_view_height(f->Text), 6 * line);
  EXPECT_EQ(kit_view_width(f->Text), 200);
  EXPECT_EQ(kit_text_form_max_scroll(f), 6 * line - 60);
  // A positive amount moves towards the text's end. The position is the distance the text has been
  // shifted up, hence the negative y1 below.
  kit_text_form_scroll_by(f, 0, -line);
  EXPECT_EQ(kit_text_form_position(f), 0) << "at the start already";
  kit_text_form_scroll_by(f, 0, line);
  EXPECT_EQ(kit_text_form_position(f), line);
  EXPECT_EQ(f->Text->bounds.y1, -line);
  // Ten more lines are more than the whole text has, so the last calls ask for positions past the
  // end.
  for (int i = 0; i < 10; ++i) kit_text_form_scroll_by(f, 0, line);
  EXPECT_EQ(kit_text_form_position(f), 6 * line - 60) << "kept at the end";
  // Until Step is set, one step is the height of a line.
  f->Step = 7;
  EXPECT_EQ(kit_text_form_step(f), 7);
  kit_text_form_set_text(f, kit_string_c("short"));
  EXPECT_EQ(kit_text_form_position(f), 0) << "a shorter text brings the position back";
}

// Outlets and slots here are plain functions that capture nothing, so they record into globals.
// Each effect test clears what it uses first, since `g_finished` is shared by both.
std::vector<kittest::Corners> g_steps;
int g_finished = 0;
KitRect outlet_get(XObject*) { return {}; }
void outlet_set(XObject*, const KitRect& r) { g_steps.push_back(kittest::corners(r)); }
void finished(XObject*, XObject*) { ++g_finished; }

TEST_F(KitMediaViews, ARectEffectHandsEachStepsRectangleToItsOutletThenFinishes) {
  g_steps.clear();
  g_finished = 0;
  auto* e = static_cast<Effects::RectEffect*>(kit_new(&Effects::RectEffectClass, nullptr));
  // The effect hangs in no view, so it is made a root to live through the collection that ends
  // each pass; the test takes it out again when done.
  ASSERT_EQ(kit_add_root(e), 0);
  e->Period = 30;
  e->Steps = 4;
  e->Start = {0, 0, 100, 100};
  e->End = {40, 20, 60, 50};
  e->Outlet = {nullptr, outlet_get, outlet_set};
  e->FinishedSignal = kit_slot(e, finished);
  kit_rect_effect_start(e);
  const uint64_t t0 = now_ms();
  // This pass records step 0, the start rectangle. Four steps therefore give five rectangles, the
  // last of them exactly the end.
  kit_pass();
  // One period at a time (the first step ran at the start), a bounded number of times.
  for (int i = 1; i <= 8 && g_finished == 0; ++i) pass_at(t0 + 30 * static_cast<uint64_t>(i) + 1);
  // Each corner truncated toward zero: 100 - 50 / 4 is 88.
  EXPECT_EQ(g_steps, (std::vector<kittest::Corners>{
                         {0, 0, 100, 100}, {10, 5, 90, 88}, {20, 10, 80, 75}, {30, 15, 70, 63}, {40, 20, 60, 50}}));
  EXPECT_EQ(g_finished, 1);
  EXPECT_FALSE(kit_effect_animating(e));
  kit_remove_root(e);
}

std::vector<int32_t> g_values;
void value_set(XObject*, int32_t v) { g_values.push_back(v); }

TEST_F(KitMediaViews, AnInt32EffectStepsItsValueLinearlyOnePeriodApartThenFinishes) {
  g_values.clear();
  g_finished = 0;
  auto* e = static_cast<Effects::Int32Effect*>(kit_new(&Effects::Int32EffectClass, nullptr));
  ASSERT_EQ(kit_add_root(e), 0);
  // The defaults of a new effect, checked before the test sets its own values.
  EXPECT_EQ(e->Period, 20);
  EXPECT_EQ(e->Steps, 1);
  // A fade: 255 down to 0 in 20 steps of 50 ms.
  e->Period = 50;
  e->Steps = 20;
  e->Start = 255;
  e->End = 0;
  e->Outlet = {nullptr, value_set};
  e->FinishedSignal = kit_slot(e, finished);
  const uint64_t t0 = now_ms();
  kit_int32_effect_start(e);
  kit_pass();
  ASSERT_EQ(g_values, std::vector<int32_t>{255}) << "step 0 at the start";
  pass_at(t0 + 49);
  EXPECT_EQ(g_values.size(), 1u) << "nothing before the period";
  // Each pass lands 1 ms after a period is due, so exactly one step runs in it. Step 1 gives 255 -
  // 255 / 20 = 255 - 12 = 243, step 20 gives 0, and the finishing signal comes with that last
  // step, not a period later.
  for (int32_t n = 1; n <= 20; ++n) {
    pass_at(t0 + 50 * static_cast<uint64_t>(n) + 1);
    // One value more than `n`, because step 0 is already recorded. An assert, so that a missed
    // step ends the test at once.
    ASSERT_EQ(g_values.size(), static_cast<size_t>(n) + 1) << "one step each 50 ms, step " << n;
    EXPECT_EQ(g_values.back(), 255 - 255 * n / 20) << "step " << n;
    EXPECT_EQ(g_finished, n == 20 ? 1 : 0) << "step " << n;
  }
  EXPECT_EQ(g_values.back(), 0);
  EXPECT_FALSE(kit_effect_animating(e));
  // The last step ran at about 1000 ms; by 1200 ms a timer still running would have added to the
  // 21 values.
  pass_at(t0 + 1200);
  EXPECT_EQ(g_values.size(), 21u) << "stopped after the last step";
  kit_remove_root(e);
}

// The change is truncated, not the result: from -10 to 10, step 1 of 3 adds 20 / 3 = 6 and gives
// -4, where truncating -3.33 would give -3. Going down from 255 the change of -12.75 becomes -12,
// hence 243.
TEST(KitInt32Between, TruncatesTowardZeroAndEndsOnTheEnd) {
  struct Case {
    int32_t from, to, step, steps, want;
  };
  // Zero steps answer the end value without dividing, and the last case halves the largest 32-bit
  // value, rounding down to 1073741823.
  for (const Case& c : {Case{0, 255, 1, 20, 12}, Case{255, 0, 1, 20, 243}, Case{0, 255, 20, 20, 255},
                        Case{-10, 10, 1, 3, -4}, Case{7, 9, 5, 0, 9}, Case{0, 2147483647, 1, 2, 1073741823}}) {
    EXPECT_EQ(kit_int32_between(c.from, c.to, c.step, c.steps), c.want) << c.from << " " << c.to << " " << c.step;
  }
}

}  // namespace
