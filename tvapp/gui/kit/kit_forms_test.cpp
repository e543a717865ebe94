// The kit's focus flags and focus changes, controls, forms and list forms:
// who is told of a focus change and in which order, the next control
// without wrap, bring to front, rows bound to their items, deferred updates
// and the focused row kept or following its item; and the views added for
// the widgets: nine-part frames, text alignments, shortening and size to
// text, multi-line text and group opacity, drawn into the root canvas.
#include "tvapp/gui/kit/kit_forms.h"

#include <string>
#include <vector>

#include "kit_test_resources.h"
#include "tvapp/gui/graphics_engine.h"
#include "tvapp/gui/kit/kit_gfx.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/kit/kit_views.h"

namespace {

// Builds small trees of views under the board's root and checks what the kit does with them. The
// focus tests use Named controls, which append each change they are told of to g_told, so a test
// clears that log before the step it measures and compares the whole sequence afterwards. The list
// test uses Named controls as rows and Items as the source. The drawing tests set up views, run
// kit_root_update and read single pixels back from the root's canvas, while sizes are checked on
// the bounds directly.
std::vector<std::string> g_told;

// One control for two jobs: its name labels entries in the focus log, and its item is what a list
// last bound to it, so a test can read a row's binding directly.
struct Named : Forms::Ctrl {
  const char* name;
  XObject* item;
};
// Logs a gain as the name with "+" and a loss with "-", so the order of entries is the order in
// which the controls were told.
int32_t named_focus(XObject* self, uint8_t focused) {
  auto* n = static_cast<Named*>(self);
  g_told.push_back(std::string(n->name) + (focused ? "+" : "-"));
  return 0;
}
XObject* named_get(XObject* self) { return static_cast<Named*>(self)->item; }
XObject* named_set(XObject* self, XObject* item) { return static_cast<Named*>(self)->item = item; }
Forms::CtrlKitClass NamedClass =
    widget_class<Forms::CtrlKitClass>("Test::Named", &Forms::CtrlClass, sizeof(Named), [](Forms::CtrlKitClass& c) {
      c.OnFocusChanged = named_focus;
      c.GetData = named_get;
      c.SetData = named_set;
    });

// A list of rows whose items are the kit strings "0", "1", ... made once.
struct Items : Forms::ListForm {
  Core::String* item[10];
};
// The index is not checked here: kit_list_update asks for items from 0 to ItemCount - 1, so a test
// must keep the count within the array's 10 entries.
XObject* items_get(XObject* self, int32_t index) { return static_cast<Items*>(self)->item[index]; }
// The strings are held in a plain array of this class, so the list has to mark each of them
// itself.
void items_mark(XObject* self) {
  for (Core::String* s : static_cast<Items*>(self)->item) kit_mark(s);
}
Forms::ListFormKitClass ItemsClass = widget_class<Forms::ListFormKitClass>(
    "Test::Items", &Forms::ListFormClass, sizeof(Items), [](Forms::ListFormKitClass& c) {
      c.Mark = items_mark;
      c.GetItem = items_get;
    });

class KitForms : public kittest::KitBoard {
 protected:
  // The base sets up the board first; the log is cleared last, so that a test starts with no
  // entries from an earlier one.
  void SetUp() override {
    kittest::KitBoard::SetUp();
    g_told.clear();
  }
  // The name is set right after the control is made, because named_focus builds its log entry from
  // it and must not run before.
  Named* named(XObject* owner, const char* name) {
    auto* n = static_cast<Named*>(kit_new(&NamedClass, owner));
    n->name = name;
    return n;
  }
};

TEST_F(KitForms, FocusChangesAreToldLossesInnermostFirstThenGainsOutermostFirst) {
  Named* a = named(root_, "a");
  Named* a1 = named(a, "a1");
  Named* b = named(root_, "b");
  Named* b1 = named(b, "b1");
  kit_focus(a1);
  EXPECT_EQ(g_told, (std::vector<std::string>{"a+", "a1+"}));
  EXPECT_TRUE(a->focused && a1->focused);
  g_told.clear();
  // The two branches share only the root, so the whole of a's branch is told of its loss, from the
  // leaf up, before b's branch is told of its gain from the top down.
  kit_focus(b1);
  EXPECT_EQ(g_told, (std::vector<std::string>{"a1-", "a-", "b+", "b1+"}));
  EXPECT_FALSE(a->focused || a1->focused);
  g_told.clear();
  kit_view_show(b, 0);
  EXPECT_EQ(g_told, (std::vector<std::string>{"b1-", "b-"})) << "a hidden view leaves the chain";
  g_told.clear();
  // Showing b brings back b1 as well: hiding took the branch off the focus chain but left the
  // choices stored in the groups as they were.
  kit_view_show(b, 1);
  EXPECT_EQ(g_told, (std::vector<std::string>{"b+", "b1+"}));
  g_told.clear();
  // Only b1 loses the focus, as b itself is still the root's choice and stays on the chain.
  kit_group_focus(b, nullptr);
  EXPECT_EQ(g_told, (std::vector<std::string>{"b1-"})) << "a group's own choice counts on the chain";
  kit_group_remove(b);
  EXPECT_FALSE(b->focused) << "out of the tree";
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(KitForms, AHandlerThatMovesTheFocusHasItsChangeAppliedAfter) {
  Named* a = named(root_, "a");
  Named* b = named(root_, "b");
  // Static, because the handler below is a lambda without captures and has to fit a plain function
  // pointer.
  static Named* s_to = nullptr;
  s_to = b;
  // A copy of the descriptor, so the replaced handler affects m alone and the other Named controls
  // keep theirs.
  static Forms::CtrlKitClass Mover = NamedClass;
  Mover.name = "Test::Mover";
  Mover.OnFocusChanged = [](XObject* self, uint8_t focused) -> int32_t {
    named_focus(self, focused);
    if (focused) kit_focus(s_to);
    return 0;
  };
  auto* m = static_cast<Named*>(kit_new(&Mover, root_));
  m->name = "m";
  kit_focus(a);
  g_told.clear();
  kit_focus(m);
  // The handler asks for b while m is being told of its gain. That change waits until the first
  // one is complete, so m is logged as gained and then lost, and b comes last.
  EXPECT_EQ(g_told, (std::vector<std::string>{"a-", "m+", "m-", "b+"}));
  EXPECT_TRUE(b->focused);
  EXPECT_FALSE(m->focused);
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(KitForms, TheNextControlWithoutWrap) {
  auto* form = static_cast<Forms::Form*>(kit_new(&Forms::FormClass, root_));
  Named* c0 = named(form, "c0");
  kit_rectangle(form, {0, 0, 5, 5}, 0);  // not a control
  Named* c1 = named(form, "c1");
  Named* c2 = named(form, "c2");
  Named* c3 = named(form, "c3");
  // Together with the rectangle, the disabled c1 and the hidden c2 leave c0 and c3 as the only
  // stops, with one child of each rejected kind between them.
  c1->Enabled = 0;
  kit_view_show(c2, 0);
  EXPECT_EQ(kit_next_focusable(form, 1), c0) << "no focus yet: the first";
  EXPECT_EQ(kit_next_focusable(form, 0), c3);
  kit_focus(c0);
  EXPECT_EQ(kit_next_focusable(form, 0), nullptr) << "no wrap at the start";
  EXPECT_EQ(kit_focus_next(form, 1), 1);
  EXPECT_EQ(form->focus, c3) << "past the rectangle, the disabled and the hidden";
  EXPECT_TRUE(c3->focused);
  // A failed move answers 0 and leaves the group's focus alone, which the next line confirms.
  EXPECT_EQ(kit_focus_next(form, 1), 0) << "no wrap at the end";
  EXPECT_EQ(form->focus, c3);
}

TEST_F(KitForms, ADirectionalMoveTakesTheNearestControlWhollyOnThatSide) {
  auto* form = static_cast<Forms::Form*>(kit_new(&Forms::FormClass, root_));
  // A page's grid: two buttons side by side, a wide one below, a narrow one below the right end.
  Named* left = named(form, "left");
  Named* right = named(form, "right");
  Named* wide = named(form, "wide");
  Named* corner = named(form, "corner");
  Named* hidden = named(form, "hidden");
  kit_view_set_bounds(left, {20, 100, 150, 130});
  kit_view_set_bounds(right, {170, 100, 270, 130});
  kit_view_set_bounds(wide, {20, 180, 210, 210});
  kit_view_set_bounds(corner, {200, 250, 270, 280});
  kit_view_set_bounds(hidden, {20, 140, 150, 170});
  kit_view_show(hidden, 0);
  // The rectangle lies 5 below the left button and the hidden control 10 below it, both centred on
  // it. Either would beat the wide button's score of 110 if the filter let it through.
  kit_rectangle(form, {20, 135, 150, 138}, 0);  // not a control
  EXPECT_EQ(kit_nearest_focusable(form, KitDirection::kDown), nullptr) << "no focused child";
  kit_focus(left);
  struct Case {
    Named* from;
    KitDirection direction;
    Named* to;
  };
  // Worked scores: from left down, wide has 50 + |230 - 170| = 110 and corner 120 + |470 - 170| =
  // 420. From wide up, left has 50 + 60 = 110 and right 50 + 210 = 260. From corner up, right has
  // 120 + 30 = 150 and wide 40 + 240 = 280.
  const Case cases[] = {
      {left, KitDirection::kDown, wide},  // past the hidden control
      {left, KitDirection::kRight, right},
      {left, KitDirection::kLeft, nullptr},  // nothing wholly left of it
      {left, KitDirection::kUp, nullptr},
      {right, KitDirection::kDown, corner},  // 120 below and 15 across beats 50 below and 105 across
      {right, KitDirection::kLeft, left},
      {wide, KitDirection::kUp, left},        // both 50 above: the nearer centre
      {wide, KitDirection::kRight, nullptr},  // the right button overlaps its right edge
      {wide, KitDirection::kDown, corner},
      {corner, KitDirection::kUp, right},  // the same weighing upwards
  };
  for (const Case& c : cases) {
    // The search measures from the focused child and moves nothing itself, so each case sets its
    // own starting point.
    kit_focus(c.from);
    EXPECT_EQ(kit_nearest_focusable(form, c.direction), c.to)
        << c.from->name << " toward " << static_cast<int>(c.direction);
  }
  kit_focus(left);
  EXPECT_EQ(kit_focus_toward(form, KitDirection::kRight), 1);
  EXPECT_EQ(form->focus, right);
  EXPECT_TRUE(right->focused);
  EXPECT_EQ(kit_focus_toward(form, KitDirection::kUp), 0) << "nothing moves";
  EXPECT_EQ(form->focus, right);
  right->Enabled = 0;
  kit_focus(wide);
  EXPECT_EQ(kit_nearest_focusable(form, KitDirection::kUp), left) << "a disabled control takes no focus";
}

TEST_F(KitForms, BringToFrontKeepsTheFocus) {
  Named* a = named(root_, "a");
  Named* b = named(root_, "b");
  kit_focus(a);
  kit_bring_to_front(a);
  // The front is the end of the child list, so the order turns from a, b into b, a while the
  // root's focus stays on a.
  EXPECT_EQ(root_->last, a);
  EXPECT_EQ(root_->first, b);
  EXPECT_TRUE(a->focused);
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(KitForms, ListRowsAreBoundToTheirItems) {
  auto* list = static_cast<Items*>(kit_new(&ItemsClass, root_));
  for (int32_t i = 0; i < 10; ++i) list->item[i] = kit_string_int(i);
  Named* rows[3] = {named(list, "r0"), named(list, "r1"), named(list, "r2")};
  // Four items on three rows leave item 3 below the last row, which gives the later scroll
  // something to bring in.
  kit_list_set_items(list, 4, 0);
  EXPECT_EQ(kit_list_rows(list), 3);
  EXPECT_EQ(rows[2]->item, list->item[2]);
  // Written straight to the field, since kit_list_set_items would update at once and leave nothing
  // to defer.
  list->TopItem = 2;
  kit_list_invalidate(list);
  kit_list_invalidate(list);
  EXPECT_EQ(rows[0]->item, list->item[0]) << "deferred";
  // Two requests were posted but one signal is delivered; afterwards the rows show items 2 and 3
  // and nothing, as index 4 is past the count of 4.
  EXPECT_EQ(kit_pass().signals, 1u) << "one update however often it was asked for";
  EXPECT_EQ(rows[0]->item, list->item[2]);
  EXPECT_EQ(rows[1]->item, list->item[3]);
  EXPECT_EQ(rows[2]->item, nullptr) << "past the last item";
  // The focus follows its item, or stays on its row when asked to.
  kit_list_set_items(list, 10, 0);
  kit_focus(rows[2]);
  // Item 2 was on row 2 with top item 0; with top item 1 it is on row 2 - 1 = 1, and the focus
  // goes along with it.
  kit_list_set_items(list, 10, 1);
  EXPECT_EQ(list->focus, rows[1]) << "item 2 is on the second row now";
  list->KeepFocusedRow = 1;
  // Item 2 moves back to row 2, but with the flag set the focus stays on row 1, which now shows
  // item 1.
  kit_list_set_items(list, 10, 0);
  EXPECT_EQ(list->focus, rows[1]);
  EXPECT_EQ(kit_ctrl_get_data(rows[1]), list->item[1]);
  EXPECT_EQ(kit_tree_check(), "");
}

TEST_F(KitForms, AControlHandsWhatItDoesNotUseToItsOwner) {
  static uint32_t s_got = 0;
  static KitClass Taker = Core::GroupClass;
  Taker.name = "Test::Taker";
  Taker.base = &Core::GroupClass;
  // Answers its own call count, so the 1 that kit_key returns shows both that the answer travelled
  // back down and that the handler had run once.
  Taker.HandleEvent = [](XObject*, XObject*) -> int32_t { return static_cast<int32_t>(++s_got); };
  s_got = 0;
  auto* taker = static_cast<Core::Group*>(kit_new(&Taker, root_));
  auto* plain = static_cast<Core::Group*>(kit_new(&Core::GroupClass, taker));
  Named* c = named(plain, "c");
  kit_focus(c);
  EXPECT_EQ(kit_key(12), 1);
  EXPECT_EQ(s_got, 1u) << "past the plain group, once";
}

// ---- views

class KitViewsDrawn : public kittest::KitBoard {
 protected:
  uint32_t at(int32_t x, int32_t y) { return guitest::PortBoard::at(root_->canvas, x, y); }
};

TEST_F(KitViewsDrawn, ANinePartFrameCutsItsBitmapInThirds) {
  // The test picture is 20 x 12: thirds of 6 x 4; its rows 0-2 opaque red.
  root_->background = 0xFF000000;
  Views::Frame* f = kit_frame_view(root_, {100, 100, 200, 150}, &kTestPicture);
  kit_root_update();
  EXPECT_EQ(at(100, 100), 0xFFFF0000u) << "the top-left corner";
  // Right and bottom bounds are exclusive: x = 199 is the frame's last column, and x = 200 is
  // already background.
  EXPECT_EQ(at(199, 100), 0xFFFF0000u) << "the top-right corner";
  EXPECT_EQ(at(150, 101), 0xFFFF0000u) << "the top side, tiled";
  EXPECT_EQ(at(200, 100), 0xFF000000u);
  // Read before the centre is switched off, so the comparison below shows that the centre had been
  // painted the first time.
  const uint32_t centre = at(150, 125);
  kit_frame_set_centre(f, 0);
  kit_root_update();
  EXPECT_EQ(at(150, 125), 0xFF000000u) << "the centre not drawn";
  EXPECT_NE(centre, 0xFF000000u);
  EXPECT_EQ(at(100, 100), 0xFFFF0000u);
}

// The test picture drawn whole at (300, 300) is the reference of every frame.
TEST_F(KitViewsDrawn, AnImageListDrawsItsFramesInReadingOrder) {
  root_->background = 0xFF000000;
  kit_image(root_, {300, 300, 320, 312}, &kTestPicture);
  // Side by side and stacked: 10 x 6 frames, two columns, two rows.
  Views::ImageList* grid = kit_image_list(root_, {100, 100, 140, 140}, &kTestPicture);
  kit_image_list_set_auto_size(grid, 1);
  // Cutting the 20 x 12 picture into 10 x 6 frames gives 20 / 10 = 2 columns and 12 / 6 = 2 rows,
  // numbered row by row.
  kit_image_list_set_frame_size(grid, 10, 6);
  EXPECT_EQ(kittest::corners(grid->bounds), (kittest::Corners{100, 100, 110, 106})) << "sized to one frame";
  EXPECT_EQ(kit_image_list_frames(grid), 4);
  // One column: 20 x 6 frames stacked, vertically centred in 30 pixels.
  Views::ImageList* stack = kit_image_list(root_, {200, 100, 220, 130}, &kTestPicture);
  kit_image_list_set_frame_size(stack, 20, 6);
  kit_image_list_set_valign(stack, 1);
  EXPECT_EQ(kit_image_list_frames(stack), 2);
  kit_root_update();
  EXPECT_NE(at(300, 300), at(300, 306)) << "the picture's halves differ, so a wrong row shows";
  for (int32_t frame = 0; frame < 4; ++frame) {
    kit_image_list_set_frame(grid, frame);
    kit_image_list_set_frame(stack, frame % 2);
    kit_root_update();
    // Frame 3 is column 1, row 1, so its source starts at (10, 6). In the stack, frame 1 starts at
    // (0, 6) and is drawn at y = 100 + (30 - 6) / 2 = 112.
    const int32_t gx = (frame % 2) * 10, gy = (frame / 2) * 6, sy = (frame % 2) * 6;
    for (int32_t y = 0; y < 6; ++y) {
      for (int32_t x = 0; x < 10; ++x) {
        EXPECT_EQ(at(100 + x, 100 + y), at(300 + gx + x, 300 + gy + y)) << frame << ": " << x << ", " << y;
      }
      for (int32_t x = 0; x < 20; ++x) {
        EXPECT_EQ(at(200 + x, 112 + y), at(300 + x, 300 + sy + y)) << "stacked " << frame % 2 << ": " << x << ", " << y;
      }
    }
    EXPECT_EQ(at(110, 100), 0xFF000000u) << "one frame only";
    EXPECT_EQ(at(205, 111), 0xFF000000u) << "centred: nothing above the frame";
  }
  // The four frames are 0 to 3, so 4 is the first number past the end.
  kit_image_list_set_frame(grid, 4);
  kit_root_update();
  EXPECT_EQ(at(100, 100), 0xFF000000u) << "a frame past the strip draws nothing";
}

TEST_F(KitViewsDrawn, AGroupsOpacityComposesItsChildrenTogether) {
  root_->background = 0xFF0000FF;
  auto* g = static_cast<Core::Group*>(kit_new(&Core::GroupClass, root_));
  kit_view_set_bounds(g, {0, 0, 100, 100});
  kit_rectangle(g, {0, 0, 50, 50}, 0xFFFF0000);
  kit_rectangle(g, {25, 25, 75, 75}, 0xFF00FF00);
  kit_root_update();
  EXPECT_EQ(at(30, 30), 0xFF00FF00u);
  g->Opacity = 128;
  // Opacity is set as a plain field, so the group has to be invalidated by hand before the next
  // update will repaint it.
  kit_view_invalidate(g);
  kit_root_update();
  // At (30, 30) the opaque green covers the red inside the group. Blending each child by itself
  // would leave some red here; blending the finished group gives about 128 green over 127 blue.
  const uint32_t mixed = at(30, 30);
  EXPECT_EQ(mixed & 0xFF0000, 0u) << "the red under the green does not show through: one layer";
  EXPECT_NEAR((mixed >> 8) & 0xFF, 128, 2);
  EXPECT_NEAR(mixed & 0xFF, 127, 2) << "the background shows through";
  EXPECT_EQ(at(80, 80), 0xFF0000FFu) << "outside the children";
  g->Opacity = 0;
  kit_view_invalidate(g);
  kit_root_update();
  EXPECT_EQ(at(30, 30), 0xFF0000FFu);
}

TEST_F(KitViewsDrawn, TextsShortenAndSizeByTheirAlignment) {
  GenFontRecord* font = kit_font(&kBookFont);
  ASSERT_NE(font, nullptr);
  Views::Text* t = kit_text_view(root_, {100, 100, 160, 130}, &kBookFont, kit_string_c("Television"));
  // Reads the text as it would be drawn at the view's present width, 60 pixels, so each change of
  // Align can be checked without painting.
  auto shown = [&] {
    Core::String* s = kit_text_shortened(t, kit_view_width(t));
    return std::u16string(reinterpret_cast<const char16_t*>(kit_string_chars(s)), kit_string_length(s));
  };
  auto width = [&](const std::u16string& s) {
    // The measuring call gets no length, so the copy ends with a zero.
    std::vector<uint16_t> z(s.begin(), s.end());
    z.push_back(0);
    return GraphicsEngine_TextAdvance(font, z.data(), 0, 0);
  };
  t->Align = 0;
  const std::u16string end = shown();
  EXPECT_EQ(end.substr(end.size() - 3), u"...");
  EXPECT_EQ(end.substr(0, 2), u"Te");
  EXPECT_LE(width(end), 60);
  t->Align = 2;
  const std::u16string start = shown();
  EXPECT_EQ(start.substr(0, 3), u"...");
  EXPECT_EQ(start.substr(start.size() - 2), u"on");
  EXPECT_LE(width(start), 60);
  t->Align = 1;
  const std::u16string both = shown();
  EXPECT_EQ(both.substr(0, 3), u"...");
  EXPECT_EQ(both.substr(both.size() - 3), u"...");
  EXPECT_LE(width(both), 60);
  kit_text_set(t, kit_string_c("TV"));
  EXPECT_EQ(shown(), u"TV") << "a text that fits is whole";
  // Size to text keeps the side its alignment names (the centre when centred).
  const int32_t w = kit_text_width(t), h = kit_text_line_height(t);
  // Right and bottom alignment hold the sides at 160 and 130, and the box shrinks from the left
  // and the top.
  kit_text_set_align(t, 2, 2);
  kit_text_set_auto_size(t, 1);
  EXPECT_EQ(kittest::corners(t->bounds), (kittest::Corners{160 - w, 130 - h, 160, 130}));
  kit_text_set_align(t, 0, 0);
  // Now left and top are held: the new text starts from the corner the previous step left at (160
  // - w, 130 - h) and grows to the right.
  kit_text_set(t, kit_string_c("TV set"));
  EXPECT_EQ(t->bounds.x1, 160 - w);
  EXPECT_EQ(kit_view_width(t), kit_text_width(t));
  EXPECT_EQ(t->bounds.y1, 130 - h);
}

TEST_F(KitViewsDrawn, AMultiLineTextWrapsAndTakesItsHeight) {
  GenFontRecord* font = kit_font(&kBookFont);
  ASSERT_NE(font, nullptr);
  // One line is the font's ascent, descent and leading together, the unit in which the heights
  // below are expected.
  const int32_t line = font->ascent + font->descent + font->leading;
  Views::MultilineText* m = kit_multiline_view(root_, {100, 100, 400, 110}, &kBookFont, kit_string_c("One\nTwo"));
  EXPECT_EQ(kit_multiline_height(m, 300), 2 * line) << "a line for each newline";
  kit_text_set(m, kit_string_c("A sentence long enough to wrap at a narrow width"));
  EXPECT_EQ(kit_multiline_height(m, 2000), line);
  EXPECT_GE(kit_multiline_height(m, 150), 3 * line);
  kit_multiline_set_auto_height(m, 1);
  EXPECT_EQ(kittest::corners(m->bounds), (kittest::Corners{100, 100, 400, 100 + kit_multiline_height(m, 300)}));
  kit_text_set(m, kit_string_c("Short"));
  EXPECT_EQ(kittest::corners(m->bounds), (kittest::Corners{100, 100, 400, 100 + line})) << "keeping its top";
  kit_view_set_bounds(m, {100, 100, 400, 200});
  kit_multiline_set_auto_height(m, 2);
  // The box from 100 to 200 has its centre at 150, so one line of text starts half a line above
  // it.
  EXPECT_EQ(kittest::corners(m->bounds), (kittest::Corners{100, 150 - line / 2, 400, 150 - line / 2 + line}))
      << "keeping its centre";
  // At 60 pixels wide the text may need more than the one line given here, so the height is
  // compared with a fresh measurement at that width.
  kit_set_bounds(m, {100, 100, 160, 100 + line});
  EXPECT_EQ(kit_view_height(m), kit_multiline_height(m, 60)) << "a narrower width runs the height again";
  root_->background = 0xFF000000;
  kit_root_update();
  EXPECT_EQ(kit_tree_check(), "");
}

}  // namespace
