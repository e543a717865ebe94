// Views in the kit root: dispatch through the modal stack and the focused
// chain, modal views ending (also from their own button's signal), the
// redraw's answer, broadcast and the tree's dump.
#include <string>
#include <vector>

#include "tvapp/gui/graphics_engine.h"
#include "tvapp/gui/kit/kit_testing.h"
#include "tvapp/gui/kit/kit_views.h"

namespace {

using kittest::KitBoard;

// Drives a kit root with keys, passes and broadcasts, and checks which views were handed an event,
// which area was redrawn and which objects the collector kept. The catchers, the noting root and
// the router append to this shared log before they decide on an answer, so its order is the order
// of the visits, refusals included. Modal endings are recorded apart, in the fixture's `senders_`,
// because the closed signal is only posted and arrives in a later kit_pass. Tests therefore clear
// the log between keys, and run a pass before they look at senders, pixels or liveness.
std::vector<std::string> g_log;

// A group that notes every event it is handed and handles keys of its code.
struct Catcher : Core::Group {
  // Must be set before the first event arrives, since catcher_handle builds a std::string from it.
  const char* name;
  // The one key code this catcher accepts. Tests that want a catcher to refuse whatever they send
  // pass 0, a code none of them sends.
  uint16_t handles;
  Core::View* button;
};
// Logs first and answers afterwards, so a view that passes an event on still shows up in the log.
// With name "child" and handles 2, key 2 logs "child:2" and answers 1, while key 3 logs "child:3"
// and answers 0. An event that is not a key is logged as "child:event" and is never handled.
int32_t catcher_handle(XObject* self, XObject* event) {
  auto* c = static_cast<Catcher*>(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  g_log.push_back(std::string(c->name) + (key ? ":" + std::to_string(key->Code) : ":event"));
  return key && key->Code == c->handles;
}
void catcher_mark(XObject* self) { kit_mark(static_cast<Catcher*>(self)->button); }
// Derives from the group class, so catchers can be nested and form the focused chains the tests
// walk.
KitClass CatcherClass = widget_class<KitClass>("Test::Catcher", &Core::GroupClass, sizeof(Catcher), [](KitClass& c) {
  c.Mark = catcher_mark;
  c.HandleEvent = catcher_handle;
});

// Receiver of the closed signals. It holds only a pointer to the fixture's vector, which has to be
// set before the first signal is delivered.
struct Closed : XObject {
  std::vector<XObject*>* senders;
};
// Keeps the order of delivery. The stored pointers are only compared, so an entry may outlast the
// view it names.
void closed_slot(XObject* receiver, XObject* sender) { static_cast<Closed*>(receiver)->senders->push_back(sender); }
KitClass ClosedClass = widget_class<KitClass>("Test::Closed", &XObjectClass, sizeof(Closed));

class Views_ : public KitBoard {
 protected:
  void SetUp() override {
    KitBoard::SetUp();
    g_log.clear();
    // Setup leaves the whole canvas invalid. Drawing it here keeps that area out of the rectangles
    // that later passes answer.
    kit_pass();  // the first redraw of the whole canvas
    closed_ = static_cast<Closed*>(kit_new(&ClosedClass, nullptr));
    closed_->senders = &senders_;
    // The receiver has no owner and hangs in no tree, so it is registered as a root to survive the
    // collections that passes run.
    ASSERT_EQ(kit_add_root(closed_), 0);
  }
  // Making the view with a group as owner hangs it on top of that group's children. The bounds are
  // written straight to the field, not through kit_view_set_bounds, so placing a catcher does not
  // itself invalidate its area.
  Catcher* catcher(Core::Group* owner, const char* name, uint16_t handles, const KitRect& bounds) {
    auto* c = static_cast<Catcher*>(kit_new(&CatcherClass, owner));
    c->name = name;
    c->handles = handles;
    c->bounds = bounds;
    // The catchers share one receiver, so `senders_` gives the order of endings across different
    // views.
    c->closed = kit_slot(closed_, closed_slot);
    return c;
  }
  Closed* closed_ = nullptr;
  std::vector<XObject*> senders_;
};

// A root that notes what reaches it.
int32_t root_handle(XObject*, XObject* event) {
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  g_log.push_back("root:" + std::to_string(key ? key->Code : 0));
  return key && key->Code == 9;
}
KitClass NotingRootClass = widget_class<KitClass>("Test::Root", &Core::RootClass, sizeof(Core::Root),
                                                  [](KitClass& c) { c.HandleEvent = root_handle; });

TEST_F(Views_, AKeyReachesTheModalViewFirstAndAnUnhandledOneClimbsToTheRoot) {
  // This test's root notes the keys that reach it; the fixture's root goes.
  kit_remove_root(root_);
  root_ = static_cast<Core::Root*>(kit_new(&NotingRootClass, nullptr));
  ASSERT_EQ(kit_add_root(root_), 0);
  ASSERT_EQ(kit_root_setup(root_, 960, 540), 0);
  EXPECT_EQ(kit_root(), root_);
  Catcher* screen = catcher(root_, "screen", 1, {0, 0, 960, 540});
  Catcher* child = catcher(screen, "child", 2, {10, 10, 100, 100});
  // This sets only the screen's own choice of child. The root has not chosen the screen yet, so
  // the chain from the root ends at the root itself until kit_focus sets each owner as well.
  kit_group_focus(screen, child);
  EXPECT_EQ(kit_focused(root_), root_) << "the screen has not the root's focus yet";
  kit_focus(child);
  EXPECT_EQ(kit_focused(root_), child);
  ASSERT_TRUE(kit_key(2));
  EXPECT_EQ(g_log, (std::vector<std::string>{"child:2"}));

  Catcher* dialog = catcher(root_, "dialog", 3, {200, 100, 600, 400});
  Catcher* button = catcher(dialog, "button", 4, {10, 10, 60, 30});
  kit_group_focus(dialog, button);
  ASSERT_EQ(kit_modal_begin(dialog), 0);
  EXPECT_EQ(kit_focused(root_), button) << "the modal view's focused chain";
  g_log.clear();
  // The button takes only 4 and refuses 3, so the key climbs to its owner, the dialog, which takes
  // it. The screen and its child lie under the modal view and stay out of the log.
  EXPECT_TRUE(kit_key(3));
  EXPECT_EQ(g_log, (std::vector<std::string>{"button:3", "dialog:3"})) << "not the focused child under it";
  g_log.clear();
  EXPECT_TRUE(kit_key(9));
  EXPECT_EQ(g_log, (std::vector<std::string>{"button:9", "dialog:9", "root:9"})) << "then up to the root";
  g_log.clear();
  EXPECT_FALSE(kit_key(8));
  EXPECT_EQ(g_log, (std::vector<std::string>{"button:8", "dialog:8", "root:8"})) << "handled by none";
  EXPECT_NE(kit_dump().find("Test::Catcher (200, 100, 600, 400) focus modal"), std::string::npos) << kit_dump();

  // Ending it signals its close slot with the dialog as sender, in the
  // pass's delivery, and the focus goes back to the child.
  ASSERT_EQ(kit_modal_end(dialog), 0);
  EXPECT_TRUE(senders_.empty());
  kit_pass();
  EXPECT_EQ(senders_, (std::vector<XObject*>{dialog}));
  // The dialog had taken the focus over from the screen's chain, so it returns to the innermost
  // view of that chain and not just to the screen.
  EXPECT_EQ(kit_focused(root_), child);
  EXPECT_EQ(kit_modal_end(dialog), -1) << "not modal any more";
  EXPECT_EQ(kit_tree_check(), "");
}

// A group with a routing of its own: it notes the event, swallows key 5 and
// routes the rest on from itself.
int32_t router_dispatch(XObject* self, XObject* event) {
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  g_log.push_back("router-dispatch:" + std::to_string(key ? key->Code : 0));
  if (key && key->Code == 5) return 1;
  return kit_route(static_cast<Core::View*>(self), event);
}
// Inherits the catcher's HandleEvent, so the router can still take a key in the climb after its
// own routing has let it through.
KitClass RouterClass = widget_class<KitClass>("Test::Router", &CatcherClass, sizeof(Catcher),
                                              [](KitClass& c) { c.DispatchEvent = router_dispatch; });

TEST_F(Views_, AViewWithARoutingOfItsOwnGetsEachEventBeforeItsFocusedChain) {
  Catcher* router = catcher(root_, "router", 1, {0, 0, 960, 540});
  // The class can be swapped on a finished object because both classes have the size of Catcher
  // and differ only in the DispatchEvent slot.
  router->header.cls = &RouterClass;
  Catcher* inner = catcher(router, "inner", 2, {10, 10, 100, 100});
  kit_focus(inner);
  ASSERT_EQ(kit_focused(root_), inner);
  EXPECT_TRUE(kit_key(2));
  EXPECT_EQ(g_log, (std::vector<std::string>{"router-dispatch:2", "inner:2"}));
  g_log.clear();
  EXPECT_TRUE(kit_key(5));
  EXPECT_EQ(g_log, (std::vector<std::string>{"router-dispatch:5"})) << "its own routing swallowed it";
  g_log.clear();
  // The router appears twice: first its DispatchEvent lets key 1 through, then `inner`, which
  // takes only 2, refuses it, and the climb comes back to the router's HandleEvent.
  EXPECT_TRUE(kit_key(1));
  EXPECT_EQ(g_log, (std::vector<std::string>{"router-dispatch:1", "inner:1", "router:1"})) << "then the climb";
}

TEST_F(Views_, EndingAModalViewFocusesTheNextModalView) {
  Catcher* screen = catcher(root_, "screen", 0, {0, 0, 960, 540});
  Catcher* first = catcher(root_, "first", 0, {0, 0, 100, 100});
  Catcher* second = catcher(root_, "second", 0, {0, 0, 50, 50});
  // Gives the first modal view a focus to take over. Once both modal views have ended, the focus
  // must come back to this view.
  kit_group_focus(root_, screen);
  ASSERT_EQ(kit_modal_begin(first), 0);
  ASSERT_EQ(kit_modal_begin(second), 0);
  EXPECT_EQ(kit_modal_top(), second);
  kit_modal_end(second);
  EXPECT_EQ(kit_modal_top(), first);
  EXPECT_EQ(kit_focused(root_), first);
  g_log.clear();
  kit_key(5);
  EXPECT_EQ(g_log.front(), "first:5");
  kit_modal_end(first);
  EXPECT_EQ(kit_focused(root_), screen);
  kit_pass();
  // Both endings were posted before this one pass, and the pass delivers them in the order they
  // were posted.
  EXPECT_EQ(senders_, (std::vector<XObject*>{second, first}));
  // A view outside the tree, or the root, is never modal.
  auto* loose = static_cast<Core::View*>(kit_new(&Core::ViewClass, nullptr));
  EXPECT_EQ(kit_modal_begin(loose), -1);
  EXPECT_EQ(kit_modal_begin(root_), -1);
}

// The dialog's button raises its signal at once; the dialog's slot ends the
// modal state and takes the dialog out of the tree.
void dialog_button(XObject* receiver, XObject*) {
  // The modal state must end before the removal. kit_group_remove takes a modal view off the stack
  // without its closed signal, and kit_modal_end would then answer -1 and post nothing.
  auto* dialog = static_cast<Catcher*>(receiver);
  kit_modal_end(dialog);
  kit_group_remove(dialog);
}
struct Button : Core::View {
  KitSlot pressed;
};
// kit_raise runs the slot at once, in the middle of the key's dispatch. When it returns, the
// dialog and this button are already out of the tree, yet both objects still exist because they
// are collected only in a later pass.
int32_t button_handle(XObject* self, XObject* event) {
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key || key->Code != 13) return 0;
  kit_raise(static_cast<Button*>(self)->pressed, self);
  return 1;
}
// Keeps the slot's receiver alive for as long as the button is reachable.
void button_mark(XObject* self) { kit_mark(static_cast<Button*>(self)->pressed.receiver); }
KitClass ButtonClass = widget_class<KitClass>("Test::Button", &Core::ViewClass, sizeof(Button), [](KitClass& c) {
  c.Mark = button_mark;
  c.HandleEvent = button_handle;
});

TEST_F(Views_, ADialogEndingItselfFromItsOwnButtonLeavesTheTreeWhole) {
  Catcher* screen = catcher(root_, "screen", 0, {0, 0, 960, 540});
  kit_group_focus(root_, screen);
  Catcher* dialog = catcher(root_, "dialog", 0, {300, 200, 660, 340});
  auto* button = static_cast<Button*>(kit_new(&ButtonClass, dialog));
  button->bounds = {20, 80, 120, 120};
  button->pressed = kit_slot(dialog, dialog_button);
  kit_group_focus(dialog, button);
  ASSERT_EQ(kit_modal_begin(dialog), 0);
  EXPECT_TRUE(kit_key(13));
  EXPECT_EQ(kit_tree_check(), "");
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(kit_focused(root_), screen);
  EXPECT_EQ(root_->last, screen);
  // The removal invalidated the area the dialog had covered, {300, 200, 660, 340}. The same pass
  // also delivers the closed signal and then collects the dialog, so the sender is recorded before
  // the object goes.
  const KitPass p = kit_pass();
  EXPECT_EQ(senders_, (std::vector<XObject*>{dialog})) << "the close signal kept it alive until delivered";
  EXPECT_EQ(p.changed.x1, 300);
  EXPECT_EQ(p.changed.y2, 340);
  EXPECT_FALSE(kit_alive(dialog));
  // The button's slot still points at the dialog, but marking starts from the roots and reaches
  // neither of them, so both go together.
  EXPECT_FALSE(kit_alive(button));
  EXPECT_EQ(kit_tree_check(), "");
  EXPECT_EQ(kit_dump(), "Core::Root (0, 0, 960, 540)\n  Test::Catcher (0, 0, 960, 540) focus\n");
}

TEST_F(Views_, RemovingAModalViewTakesItOffTheStack) {
  Catcher* screen = catcher(root_, "screen", 0, {0, 0, 960, 540});
  kit_group_focus(root_, screen);
  Catcher* dialog = catcher(root_, "dialog", 0, {0, 0, 10, 10});
  kit_modal_begin(dialog);
  // Removes the dialog while it is still modal, without kit_modal_end. The stack and the focus are
  // put right, but no closed signal is posted.
  kit_group_remove(dialog);
  EXPECT_EQ(kit_modal_top(), nullptr);
  EXPECT_EQ(kit_focused(root_), screen);
  kit_pass();
  EXPECT_TRUE(senders_.empty()) << "removal is not an end of the modal state";
}

TEST_F(Views_, MovingARectangleAnswersTheUnionOfBothPlaces) {
  Views::Rectangle* r = kit_rectangle(root_, {10, 10, 110, 60}, 0xFFFF0000);
  kit_pass();
  kit_view_move_to(r, 200, 100);
  const KitPass p = kit_pass();
  // The rectangle is 100 x 50. Its old place {10, 10, 110, 60} and its new one {200, 100, 300,
  // 150} give {10, 10, 300, 150}. Since x2 and y2 are exclusive, (299, 149) is its last pixel and
  // (300, 150) is background.
  EXPECT_EQ(kittest::corners(p.changed), (kittest::Corners{10, 10, 300, 150}));
  EXPECT_EQ(PortBoard::at(root_->canvas, 200, 100), 0xFFFF0000u);
  EXPECT_EQ(PortBoard::at(root_->canvas, 299, 149), 0xFFFF0000u);
  EXPECT_EQ(PortBoard::at(root_->canvas, 10, 10), 0u) << "the old place shows the root's background";
  EXPECT_EQ(PortBoard::at(root_->canvas, 300, 150), 0u);
}

TEST_F(Views_, APassWithNothingInvalidAnswersAnEmptyRectangleAndDrawsNothing) {
  Views::Rectangle* r = kit_rectangle(root_, {10, 10, 110, 60}, 0xFFFF0000);
  kit_pass();
  // A pixel changed behind the kit's back stays as it is when nothing is invalid.
  ASSERT_EQ(GraphicsEngine_FillRect(root_->canvas, nullptr, 0xFF00FF00, 20, 20, 21, 21, 0), 0);
  const KitPass p = kit_pass();
  EXPECT_TRUE(kit_rect_empty(p.changed));
  EXPECT_EQ(p.changed.x1, 0);
  EXPECT_EQ(p.changed.x2, 0);
  EXPECT_EQ(PortBoard::at(root_->canvas, 20, 20), 0xFF00FF00u);
  // Hidden, outside the canvas or unchanged: still nothing.
  kit_view_set_bounds(r, r->bounds);
  auto* loose = kit_rectangle(nullptr, {0, 0, 5, 5}, 0xFFFFFFFF);
  kit_view_move_to(loose, 30, 30);
  EXPECT_TRUE(kit_rect_empty(kit_pass().changed));
  // Hiding invalidates the place the view leaves, so this one pass has something to redraw. The
  // move that follows happens while it is hidden and adds nothing.
  kit_view_show(r, 0);
  EXPECT_FALSE(kit_rect_empty(kit_pass().changed));
  kit_view_move_to(r, 400, 400);
  EXPECT_TRUE(kit_rect_empty(kit_pass().changed)) << "a hidden view invalidates nothing";
  // The canvas is 960 x 540, so a view shown at (2000, 2000) has no part left on it to redraw.
  kit_view_move_to(r, 2000, 2000);
  kit_view_show(r, 1);
  EXPECT_TRUE(kit_rect_empty(kit_pass().changed)) << "off the canvas";
}

TEST_F(Views_, AChildIsCutToItsGroupAndPlacedInIt) {
  auto* g = static_cast<Core::Group*>(kit_new(&Core::GroupClass, root_));
  kit_view_set_bounds(g, {100, 100, 200, 200});
  // The child's bounds are relative to the group: {50, 50, 150, 150} lies at {150, 150, 250, 250}
  // on the canvas and is cut to {150, 150, 200, 200}.
  Views::Rectangle* r = kit_rectangle(g, {50, 50, 150, 150}, 0xFF0000FFu);
  const KitPass p = kit_pass();
  EXPECT_EQ(kittest::corners(p.changed), (kittest::Corners{100, 100, 200, 200}))
      << "the group and its child, cut to it";
  EXPECT_EQ(PortBoard::at(root_->canvas, 150, 150), 0xFF0000FFu);
  EXPECT_EQ(PortBoard::at(root_->canvas, 199, 199), 0xFF0000FFu);
  EXPECT_EQ(PortBoard::at(root_->canvas, 200, 200), 0u) << "cut to the group";
  EXPECT_EQ(PortBoard::at(root_->canvas, 149, 149), 0u);
  r->Colour = 0xFF00FF00u;
  // A field written directly tells the root nothing. Without this call the next pass would leave
  // the old colour on the canvas.
  kit_view_invalidate(r);
  const KitPass q = kit_pass();
  EXPECT_EQ(kittest::corners(q.changed), (kittest::Corners{150, 150, 200, 200}));
  EXPECT_EQ(kit_view_screen(r).x1, 150);
}

TEST_F(Views_, ABroadcastReachesEveryChildAndTheirs) {
  Catcher* a = catcher(root_, "a", 0, {0, 0, 1, 1});
  catcher(a, "a1", 0, {0, 0, 1, 1});
  Catcher* b = catcher(root_, "b", 7, {0, 0, 1, 1});
  // Visibility does not matter to a broadcast: the hidden `b` is still handed the event.
  kit_view_show(b, 0);
  XObject* event = kit_new(&Core::EventClass, nullptr);
  // A plain event has no key code to match, so even `b`, which takes key 7, refuses it. The log
  // shows the order: bottom child first, with a group's own children directly after it.
  EXPECT_FALSE(kit_broadcast(root_, event));
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:event", "a1:event", "b:event"}));
}

// The root's broadcast goes child by child (a group's own children after it) and ends at the first that handles
// the event: the children after it never see it; with none handling it every one does, as in the broadcast.
TEST_F(Views_, TheRootsBroadcastEndsAtTheFirstChildThatHandlesTheEvent) {
  Catcher* a = catcher(root_, "a", 0, {0, 0, 1, 1});
  catcher(a, "a1", 0, {0, 0, 1, 1});
  catcher(root_, "b", 7, {0, 0, 1, 1});
  Catcher* c = catcher(root_, "c", 7, {0, 0, 1, 1});
  catcher(c, "c1", 7, {0, 0, 1, 1});
  auto* seven = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
  seven->Code = 7;
  EXPECT_EQ(Core::RootClass.BroadcastEvent(root_, seven), 1);
  // `a` and `a1` refuse key 7 and `b` takes it, so neither `c` nor its child is asked.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:7", "a1:7", "b:7"}));
  g_log.clear();
  // Here `b`, `c` and `c1` all take the key, yet the answer is 1: it tells whether one of them
  // did, not how many.
  EXPECT_EQ(kit_broadcast(root_, seven), 1) << "the broadcast of a group reaches every child";
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:7", "a1:7", "b:7", "c:7", "c1:7"}));
  g_log.clear();
  auto* five = static_cast<Core::KeyEvent*>(kit_new(&Core::KeyEventClass, nullptr));
  five->Code = 5;
  EXPECT_EQ(kit_broadcast_until_handled(root_, five), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"a:5", "a1:5", "b:5", "c:5", "c1:5"}));
}

}  // namespace
