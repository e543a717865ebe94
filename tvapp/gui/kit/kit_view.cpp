// Views, groups, the root, the modal stack, dispatch and the redraw.
#include "tvapp/gui/kit/kit_view.h"

#include <algorithm>
#include <iterator>

#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_gfx.h"

namespace {

// Keeps the tree of views under one root, with its focus, modal stack, event routing and redraw. A
// group links its children from bottom to top, and that order serves drawing, broadcasts and the
// choice of a new focus. Changes to the tree or to bounds add areas to the root's invalid list,
// which kit_root_update empties by painting the canvas again. Focus changes end in kit_focus_sync,
// which compares the stored chain of focused views with the present one and tells those that
// differ. This state has no lock, so its callers must share one thread.
Core::Root* g_root = nullptr;

void view_init(XObject* self) {
  auto* v = static_cast<Core::View*>(self);
  v->visible = 1;
  v->focusable = 1;
}

// Whoever is to be told of the view's closing is kept as long as the view is.
void view_mark(XObject* self) { kit_mark(static_cast<Core::View*>(self)->closed.receiver); }

void group_init(XObject* self) { static_cast<Core::Group*>(self)->Opacity = 255; }

// Children are marked from their group but not the group from its children, so a view can outlive
// its parent; kit_views_sweep mends the links for that case.
void group_mark(XObject* self) {
  for (Core::View* c = static_cast<Core::Group*>(self)->first; c; c = c->next) kit_mark(c);
}

int32_t group_broadcast(XObject* self, XObject* event) { return kit_broadcast(static_cast<Core::Group*>(self), event); }
int32_t root_broadcast(XObject* self, XObject* event) {
  return kit_broadcast_until_handled(static_cast<Core::Group*>(self), event);
}

int32_t root_dispatch(XObject* self, XObject* event);

void root_done(XObject* self);

// The open modal views are marked, the remembered focus views are not, which is why
// kit_views_sweep clears dying entries from modalFocus.
void root_mark(XObject* self) {
  auto* r = static_cast<Core::Root*>(self);
  for (uint32_t i = 0; i < r->modalCount; ++i) kit_mark(r->modalStack[i]);
}

// The nearest class that fills the slot wins, so a class inherits a behaviour by leaving its slot
// null. Null comes back when no class up to the base has one.
template <typename F>
F slot_of(const XObject* o, F KitClass::* slot) {
  for (const KitClass* c = o->header.cls; c; c = c->base) {
    if (c->*slot) return c->*slot;
  }
  return nullptr;
}

// A view counts as containing itself, so the checks built on this also refuse to put a group into
// itself.
bool contains(const Core::View* outer, const Core::View* inner) {
  for (const Core::View* v = inner; v; v = v->parent) {
    if (v == outer) return true;
  }
  return false;
}

bool in_root(const Core::View* v) { return g_root && contains(g_root, v); }

// The chain of focused views the flags were last set for, outermost first.
constexpr uint32_t kChainDepth = 64;
Core::View* g_chain[kChainDepth];
uint32_t g_chain_count = 0;
bool g_syncing = false;
bool g_sync_again = false;

// The root itself is not part of the chain. A hidden or parentless view ends it, and the depth
// limit keeps it within the fixed arrays of the callers.
uint32_t focused_chain(Core::View** chain) {
  uint32_t n = 0;
  if (!g_root || !g_root->visible) return 0;
  for (Core::View* v = g_root->focus; v && v->visible && v->parent && n < kChainDepth;) {
    chain[n++] = v;
    v = kit_is(v, &Core::GroupClass) ? static_cast<Core::Group*>(v)->focus : nullptr;
  }
  return n;
}

bool in_chain(Core::View* const* chain, uint32_t n, const Core::View* v) {
  return std::find(chain, chain + n, v) != chain + n;
}

void tell_focus(Core::View* v, uint8_t focused) {
  if (auto changed = slot_of(v, &KitClass::OnFocusChanged)) changed(v, focused);
}

void add_invalid(Core::Root* root, KitRect r) {
  r = kit_rect_intersect(r, root->bounds);
  if (kit_rect_empty(r)) return;
  // Overlapping areas become one; a full list becomes its union.
  for (uint32_t i = 0; i < root->invalidCount;) {
    if (!kit_rect_empty(kit_rect_intersect(root->invalid[i], r))) {
      r = kit_rect_union(r, root->invalid[i]);
      // The last entry fills the gap and the scan starts over, because the grown area may now
      // touch one already passed. With {0,0,10,10} and {5,20,30,30} listed, {20,5,40,25} meets
      // just the second, but their union {5,5,40,30} meets the first too.
      root->invalid[i] = root->invalid[--root->invalidCount];
      i = 0;
    } else {
      ++i;
    }
  }
  // No room for another separate area: one union covers them all, painting more than needed but
  // missing nothing.
  if (root->invalidCount == std::size(root->invalid)) {
    for (uint32_t i = 1; i < root->invalidCount; ++i)
      root->invalid[0] = kit_rect_union(root->invalid[0], root->invalid[i]);
    root->invalidCount = 1;
    root->invalid[0] = kit_rect_union(root->invalid[0], r);
    return;
  }
  root->invalid[root->invalidCount++] = r;
}

// The group's focus moves to its topmost visible, focusable child, or none.
void refocus(Core::Group* g) {
  g->focus = nullptr;
  for (Core::View* c = g->last; c; c = c->prev) {
    if (c->visible && c->focusable) {
      g->focus = c;
      return;
    }
  }
}

// Takes the view off the stack wherever it stands and does nothing if it is not there. Focus moves
// just when the topmost one leaves and the caller asks for it.
void modal_take(Core::Root* root, Core::View* view, bool refocus_now) {
  uint32_t at = root->modalCount;
  for (uint32_t i = 0; i < root->modalCount; ++i) {
    if (root->modalStack[i] == view) at = i;
  }
  if (at == root->modalCount) return;
  const bool was_top = at + 1 == root->modalCount;
  Core::View* before = root->modalFocus[at];
  for (uint32_t i = at; i + 1 < root->modalCount; ++i) {
    root->modalStack[i] = root->modalStack[i + 1];
    root->modalFocus[i] = root->modalFocus[i + 1];
  }
  --root->modalCount;
  root->modalStack[root->modalCount] = nullptr;
  root->modalFocus[root->modalCount] = nullptr;
  view->modal = 0;
  // A modal view under the one taken away inherits what it had taken over.
  if (!was_top) {
    // Say A took over from X and B from A. When A leaves first, B's entry becomes X, so closing B
    // later returns the focus to X and not into A.
    if (at < root->modalCount) root->modalFocus[at] = before;
    return;
  }
  if (!refocus_now) return;
  // A modal view further down gets the focus first. With none left it returns to the view that had
  // it, provided that view is still in the tree and not inside the one leaving.
  if (root->modalCount) {
    Core::View* top = root->modalStack[root->modalCount - 1];
    kit_focus(top);
  } else if (before && in_root(before) && before->parent && !contains(view, before)) {
    kit_focus(before);
  }
}

}  // namespace

namespace {
void root_done(XObject* self) {
  auto* r = static_cast<Core::Root*>(self);
  // The pointer is cleared here and in kit_root_release, so whichever comes second does not
  // destroy the bitmap again.
  if (r->canvas) GenBitmap_Destroy(r->canvas);
  r->canvas = nullptr;
  if (g_root == r) {
    g_root = nullptr;
    g_chain_count = 0;
  }
}
}  // namespace

namespace Core {
KitClass EventClass = widget_class<KitClass>("Core::Event", &XObjectClass, sizeof(Event));
KitClass KeyEventClass = widget_class<KitClass>("Core::KeyEvent", &EventClass, sizeof(KeyEvent));
KitClass ViewClass = widget_class<KitClass>("Core::View", &XObjectClass, sizeof(View), [](KitClass& c) {
  c.Init = view_init;
  c.Mark = view_mark;
});
KitClass GroupClass = widget_class<KitClass>("Core::Group", &ViewClass, sizeof(Group), [](KitClass& c) {
  c.Init = group_init;
  c.Mark = group_mark;
  c.BroadcastEvent = group_broadcast;
});
KitClass RootClass = widget_class<KitClass>("Core::Root", &GroupClass, sizeof(Root), [](KitClass& c) {
  c.Done = root_done;
  c.Mark = root_mark;
  c.DispatchEvent = root_dispatch;
  c.BroadcastEvent = root_broadcast;
});
}  // namespace Core

// An empty rectangle adds nothing; taken as a point, {0,0,0,0} would stretch the result to the
// origin.
KitRect kit_rect_union(const KitRect& a, const KitRect& b) {
  if (kit_rect_empty(a)) return b;
  if (kit_rect_empty(b)) return a;
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// Rectangles that do not meet give plain zeros, so no caller sees one with its edges crossed.
KitRect kit_rect_intersect(const KitRect& a, const KitRect& b) {
  KitRect r{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
  if (kit_rect_empty(r)) return {0, 0, 0, 0};
  return r;
}

KitRect kit_rect_move(const KitRect& r, int32_t dx, int32_t dy) { return {r.x1 + dx, r.y1 + dy, r.x2 + dx, r.y2 + dy}; }

int kit_root_setup(Core::Root* root, int32_t width, int32_t height) {
  if (!root || width <= 0 || height <= 0) return -1;
  // The new canvas is made before the old one is dropped, so a failure leaves the root as it was.
  GenBitmapRecord* canvas = GenBitmap_CreateShared(width, height, 0);
  if (!canvas) return -1;
  if (root->canvas) GenBitmap_Destroy(root->canvas);
  root->canvas = canvas;
  root->bounds = {0, 0, width, height};
  g_root = root;
  root->invalidCount = 0;
  add_invalid(root, root->bounds);
  // With the stored chain forgotten, the sync below tells the presently focused views of their
  // focus anew.
  g_chain_count = 0;
  kit_focus_sync();
  return 0;
}

Core::Root* kit_root() { return g_root; }

void kit_root_release(Core::Root* root) {
  if (!root) return;
  if (root->canvas) GenBitmap_Destroy(root->canvas);
  root->canvas = nullptr;
  if (g_root == root) {
    g_root = nullptr;
    g_chain_count = 0;
  }
}

// Refuses a view that contains the group, since that would close the tree into a loop. A view with
// a parent leaves it first, so adding it to its own group again moves it to the top. The group's
// focus is not given to the newcomer.
int kit_group_add(Core::Group* group, Core::View* view) {
  if (!group || !view || contains(view, group)) return -1;
  if (view->parent) kit_group_remove(view);
  view->parent = group;
  view->prev = group->last;
  view->next = nullptr;
  if (group->last) {
    group->last->next = view;
  } else {
    group->first = view;
  }
  group->last = view;
  kit_view_invalidate(view);
  return 0;
}

int kit_group_insert_above(Core::View* view, Core::View* sibling) {
  if (!view || !sibling || !sibling->parent || view == sibling) return -1;
  Core::Group* g = sibling->parent;
  if (contains(view, g)) return -1;
  // Has to come before the links are read: if the view already sits right above the sibling,
  // sibling->next would otherwise be the view itself.
  if (view->parent) kit_group_remove(view);
  view->parent = g;
  view->prev = sibling;
  view->next = sibling->next;
  if (sibling->next) {
    sibling->next->prev = view;
  } else {
    g->last = view;
  }
  sibling->next = view;
  kit_view_invalidate(view);
  return 0;
}

void kit_group_remove(Core::View* view) {
  if (!view || !view->parent) return;
  // Modal entries go while the parent links still stand, because the checks on the returning focus
  // climb them.
  if (g_root) modal_take(g_root, view, true);
  // Modal views inside it leave the stack too.
  if (g_root) {
    // Counted downwards because each removal shortens the stack. A focus handler called on the way
    // may shorten it further, hence the second look at the count.
    for (uint32_t i = g_root->modalCount; i-- > 0;) {
      if (i < g_root->modalCount && contains(view, g_root->modalStack[i]))
        modal_take(g_root, g_root->modalStack[i], true);
    }
  }
  // Must precede the unlinking: without its parent the view no longer counts as shown and its area
  // would not be redrawn.
  kit_view_invalidate(view);
  Core::Group* g = view->parent;
  if (view->prev) {
    view->prev->next = view->next;
  } else {
    g->first = view->next;
  }
  if (view->next) {
    view->next->prev = view->prev;
  } else {
    g->last = view->prev;
  }
  view->parent = nullptr;
  view->next = view->prev = nullptr;
  if (g->focus == view) refocus(g);
  kit_focus_sync();
}

void kit_group_focus(Core::Group* group, Core::View* view) {
  if (!group || (view && view->parent != group)) return;
  group->focus = view;
  kit_focus_sync();
}

// Sets the focus at every level up to the top, whereas kit_group_focus changes one group and may
// leave it off the focused chain.
void kit_focus(Core::View* view) {
  if (!view) return;
  for (Core::View* v = view; v->parent; v = v->parent) v->parent->focus = v;
  kit_focus_sync();
}

// A focus handler may move the focus and so call this again. The inner call just asks for another
// round, and the outer one runs it after the present round's handlers, so calls do not nest.
void kit_focus_sync() {
  if (g_syncing) {
    g_sync_again = true;
    return;
  }
  g_syncing = true;
  do {
    g_sync_again = false;
    Core::View* now[kChainDepth];
    const uint32_t n = focused_chain(now);
    Core::View* before[kChainDepth];
    const uint32_t m = g_chain_count;
    std::copy(g_chain, g_chain + m, before);
    std::copy(now, now + n, g_chain);
    // The new chain is stored before any handler runs, so a further round compares with what this
    // one is telling.
    g_chain_count = n;
    for (uint32_t i = 0; i < m; ++i) {
      if (!in_chain(now, n, before[i])) before[i]->focused = 0;
    }
    // Flags are all settled before the first call, so a handler sees the new state on each view.
    // Losses are then told from the innermost outwards and gains from the outermost inwards.
    for (uint32_t i = 0; i < n; ++i) now[i]->focused = 1;
    for (uint32_t i = m; i-- > 0;) {
      if (!in_chain(now, n, before[i])) tell_focus(before[i], 0);
    }
    for (uint32_t i = 0; i < n; ++i) {
      if (!in_chain(before, m, now[i])) tell_focus(now[i], 1);
    }
  } while (g_sync_again);
  g_syncing = false;
}

// Returns when nothing lies above the view, which is also why view->next can be used unchecked
// below. The focus stays where it was.
void kit_bring_to_front(Core::View* view) {
  if (!view || !view->parent || !view->next) return;
  Core::Group* g = view->parent;
  if (view->prev) {
    view->prev->next = view->next;
  } else {
    g->first = view->next;
  }
  view->next->prev = view->prev;
  view->prev = g->last;
  view->next = nullptr;
  g->last->next = view;
  g->last = view;
  kit_view_invalidate(view);
}

// Answers the deepest view on the visible focus path, or the starting view itself when it is no
// group or has no visible focus.
Core::View* kit_focused(Core::View* from) {
  Core::View* v = from;
  while (v && kit_is(v, &Core::GroupClass)) {
    Core::View* f = static_cast<Core::Group*>(v)->focus;
    if (!f || !f->visible) break;
    v = f;
  }
  return v;
}

int kit_view_shown(const Core::View* view) {
  if (!view || !g_root) return 0;
  const Core::View* v = view;
  for (; v; v = v->parent) {
    if (!v->visible) return 0;
    if (v == g_root) return 1;
  }
  return 0;
}

KitRect kit_view_screen(const Core::View* view) {
  if (!view) return {0, 0, 0, 0};
  KitRect r = view->bounds;
  for (const Core::View* p = view->parent; p; p = p->parent) r = kit_rect_move(r, p->bounds.x1, p->bounds.y1);
  return r;
}

// The area is in the parent's coordinates, like bounds. At each level it is clipped to the
// parent's size and shifted by its origin: {90,0,120,10} in a parent at {50,20,150,60} is cut to
// {90,0,100,10} and becomes {140,20,150,30}.
void kit_view_invalidate_area(Core::View* view, const KitRect& area) {
  if (!kit_view_shown(view) || kit_rect_empty(area)) return;
  KitRect r = area;
  for (const Core::View* p = view->parent; p; p = p->parent) {
    const KitRect inside{0, 0, p->bounds.x2 - p->bounds.x1, p->bounds.y2 - p->bounds.y1};
    r = kit_rect_intersect(r, inside);
    if (kit_rect_empty(r)) return;
    if (p != g_root) r = kit_rect_move(r, p->bounds.x1, p->bounds.y1);
  }
  if (view == g_root) r = kit_rect_intersect(r, g_root->bounds);
  add_invalid(g_root, r);
}

void kit_view_invalidate(Core::View* view) {
  if (!view) return;
  kit_view_invalidate_area(view, view == g_root ? g_root->bounds : view->bounds);
}

void kit_view_set_bounds(Core::View* view, const KitRect& bounds) {
  if (!view || (view->bounds.x1 == bounds.x1 && view->bounds.y1 == bounds.y1 && view->bounds.x2 == bounds.x2 &&
                view->bounds.y2 == bounds.y2)) {
    return;
  }
  // Invalidated before and after the change, so the place the view leaves is painted over as well.
  kit_view_invalidate(view);
  view->bounds = bounds;
  kit_view_invalidate(view);
}

void kit_view_move_to(Core::View* view, int32_t x, int32_t y) {
  if (!view) return;
  kit_view_set_bounds(view, kit_rect_move(view->bounds, x - view->bounds.x1, y - view->bounds.y1));
}

void kit_view_show(Core::View* view, int visible) {
  if (!view || (view->visible != 0) == (visible != 0)) return;
  // Hiding invalidates first and showing afterwards, because a hidden view's area is ignored.
  if (!visible) kit_view_invalidate(view);
  view->visible = visible ? 1 : 0;
  if (visible) kit_view_invalidate(view);
  kit_focus_sync();
}

// A class with a SetBounds of its own decides what happens. Such a function has to store through
// kit_view_set_bounds, as calling this one on the same view would lead back into itself.
void kit_set_bounds(Core::View* view, const KitRect& bounds) {
  if (!view) return;
  if (auto set = slot_of(view, &KitClass::SetBounds)) {
    set(view, &bounds);
  } else {
    kit_view_set_bounds(view, bounds);
  }
}

int kit_modal_begin(Core::View* view) {
  if (!view || !in_root(view) || view == g_root || !view->parent) return -1;
  if (view->modal) return 0;
  if (g_root->modalCount == Core::kModalDepth) return -1;
  // The focused view is noted before kit_focus moves the focus, since it is where modal_take
  // returns once no modal view is left.
  g_root->modalFocus[g_root->modalCount] = kit_focused(g_root);
  g_root->modalStack[g_root->modalCount++] = view;
  view->modal = 1;
  kit_focus(view);
  return 0;
}

int kit_modal_end(Core::View* view) {
  if (!view || !view->modal || !g_root) return -1;
  modal_take(g_root, view, true);
  // Posted, not raised, so the receiver runs in the delivery step, after the stack and the focus
  // have settled. The view stays in its group.
  kit_post(view->closed, view);
  return 0;
}

Core::View* kit_modal_top() {
  return g_root && g_root->modalCount ? g_root->modalStack[g_root->modalCount - 1] : nullptr;
}

namespace {

int32_t root_dispatch(XObject* self, XObject* event) {
  auto* root = static_cast<Core::Root*>(self);
  Core::View* start = root->modalCount ? root->modalStack[root->modalCount - 1] : root;
  // A view on the chain with a routing of its own (the outermost) routes it.
  for (Core::View* v = start; v;) {
    // The root is skipped because its own slot is this very function, which would call itself
    // without end.
    if (v != root) {
      if (auto dispatch = slot_of(v, &KitClass::DispatchEvent)) return dispatch(v, event);
    }
    if (!kit_is(v, &Core::GroupClass)) break;
    Core::View* f = static_cast<Core::Group*>(v)->focus;
    if (!f || !f->visible) break;
    v = f;
  }
  return kit_route(start, event);
}

// ox and oy are the parent's origin on the bitmap, and the clip narrows at each level, so children
// cannot paint outside their group. The view draws before its children, which puts them on top.
void draw_view(Core::View* v, GenBitmapRecord* bitmap, const KitRect& clip, int32_t ox, int32_t oy) {
  if (!v->visible) return;
  const KitRect on = kit_rect_move(v->bounds, ox, oy);
  const KitRect c = kit_rect_intersect(clip, on);
  if (kit_rect_empty(c)) return;
  if (auto draw = slot_of(v, &KitClass::Draw)) {
    KitCanvas canvas{bitmap, c, ox, oy};
    draw(v, &canvas);
  }
  if (!kit_is(v, &Core::GroupClass)) return;
  auto* g = static_cast<Core::Group*>(v);
  if (g->Opacity == 255) {
    for (Core::View* child = g->first; child; child = child->next) draw_view(child, bitmap, c, on.x1, on.y1);
    return;
  }
  if (g->Opacity == 0 || !g->first) return;
  // The children together on a clear layer of the clipped area, then the
  // layer over the canvas with the group's opacity.
  GenBitmapRecord* layer = GenBitmap_Create(c.x2 - c.x1, c.y2 - c.y1, 0);
  if (!layer) return;
  const KitRect inside{0, 0, c.x2 - c.x1, c.y2 - c.y1};
  for (Core::View* child = g->first; child; child = child->next) {
    // Origins are relative to the layer, which starts at the clipped corner: a group at x 100
    // clipped to 120 places its children from -20.
    draw_view(child, layer, inside, on.x1 - c.x1, on.y1 - c.y1);
  }
  KitCanvas canvas{bitmap, c, 0, 0};
  kit_gfx_layer(&canvas, layer, c.x1, c.y1, g->Opacity);
  GenBitmap_Destroy(layer);
}

}  // namespace

void kit_view_paint(Core::View* view, GenBitmapRecord* bitmap) {
  if (!view || !bitmap) return;
  const uint8_t visible = view->visible;
  view->visible = 1;
  // Shifting by the view's own origin puts its top left corner at 0,0 of the bitmap. The visible
  // flag is set just for the drawing, so a hidden view can be painted too.
  draw_view(view, bitmap, {0, 0, bitmap->width, bitmap->height}, -view->bounds.x1, -view->bounds.y1);
  view->visible = visible;
}

// Starts at the innermost focused view and climbs until one handles the event. A control that has
// a handler but declines ends the climb. `from` sets where the search for focus begins, not where
// the climb stops.
int32_t kit_route(Core::View* from, XObject* event) {
  for (Core::View* v = kit_focused(from); v; v = v->parent) {
    auto handle = slot_of(v, &KitClass::HandleEvent);
    if (handle && handle(v, event)) return 1;
    if (handle && kit_is(v, &Forms::CtrlClass)) return 0;
  }
  return 0;
}

int32_t kit_dispatch(XObject* event) {
  if (!g_root || !event) return 0;
  auto dispatch = slot_of(g_root, &KitClass::DispatchEvent);
  return dispatch ? dispatch(g_root, event) : 0;
}

// An explicit owner goes before the parent, so an owned view passes events to its owner and not to
// the group it sits in.
XObject* kit_owner(const XObject* object) {
  if (!object) return nullptr;
  if (object->header.owner) return object->header.owner;
  return kit_is(object, &Core::ViewClass) ? static_cast<const Core::View*>(object)->parent : nullptr;
}

int32_t kit_handle(XObject* object, XObject* event) {
  if (!object) return 0;
  auto handle = slot_of(object, &KitClass::HandleEvent);
  return handle ? handle(object, event) : 0;
}

// The first object with a handler gets the event and its answer stands, even a 0; kit_route would
// go on climbing.
int32_t kit_hand_to(XObject* target, XObject* event) {
  for (XObject* o = target; o; o = kit_owner(o)) {
    if (auto handle = slot_of(o, &KitClass::HandleEvent)) return handle(o, event);
  }
  return 0;
}

int32_t kit_pass_to_owner(XObject* self, XObject* event) { return kit_hand_to(kit_owner(self), event); }

// Asks all children whatever the others answer, a group's own handler before its children, and
// reports 1 if at least one handled it.
int32_t kit_broadcast(Core::Group* group, XObject* event) {
  if (!group) return 0;
  int32_t handled = 0;
  for (Core::View* c = group->first; c;) {
    Core::View* next = c->next;  // a child may leave the group on the way
    if (auto handle = slot_of(c, &KitClass::HandleEvent)) handled |= handle(c, event) ? 1 : 0;
    if (kit_is(c, &Core::GroupClass)) {
      if (auto broadcast = slot_of(c, &KitClass::BroadcastEvent)) handled |= broadcast(c, event) ? 1 : 0;
    }
    c = next;
  }
  return handled;
}

int32_t kit_broadcast_until_handled(Core::Group* group, XObject* event) {
  if (!group) return 0;
  for (Core::View* c = group->first; c;) {
    Core::View* next = c->next;  // a child may leave the group on the way
    if (auto handle = slot_of(c, &KitClass::HandleEvent); handle && handle(c, event)) return 1;
    if (kit_is(c, &Core::GroupClass)) {
      if (auto broadcast = slot_of(c, &KitClass::BroadcastEvent); broadcast && broadcast(c, event)) return 1;
    }
    c = next;
  }
  return 0;
}

KitRect kit_root_update() {
  KitRect changed{0, 0, 0, 0};
  if (!g_root || !g_root->canvas) return changed;
  const uint32_t n = g_root->invalidCount;
  KitRect areas[std::size(g_root->invalid)];
  std::copy(g_root->invalid, g_root->invalid + n, areas);
  // Emptied before drawing from the copy, so an area invalidated by a Draw waits for the next
  // update instead of being lost.
  g_root->invalidCount = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const KitRect area = kit_rect_intersect(areas[i], g_root->bounds);
    if (kit_rect_empty(area)) continue;
    KitCanvas canvas{g_root->canvas, area, 0, 0};
    // The background is painted even when the root is hidden, which then leaves the area cleared.
    kit_gfx_fill(&canvas, area, g_root->background, 0);
    if (g_root->visible) {
      for (Core::View* c = g_root->first; c; c = c->next) draw_view(c, g_root->canvas, area, 0, 0);
    }
    changed = kit_rect_union(changed, area);
  }
  return changed;
}

void kit_views_mark() { kit_mark(g_root); }

// Runs while the dead objects can still be read, and cuts what ties survivors to them. Children
// that live on lose their parent first, then their sibling links.
void kit_views_sweep(XObject* dead) {
  for (XObject* o = dead; o; o = o->header.next) {
    if (!kit_is(o, &Core::GroupClass)) continue;
    for (Core::View* c = static_cast<Core::Group*>(o)->first; c; c = c->next) {
      if (!kit_dying(c)) c->parent = nullptr;
    }
  }
  for (XObject* o = dead; o; o = o->header.next) {
    if (!kit_is(o, &Core::GroupClass)) continue;
    // A survivor's sibling links into the dead group's list go.
    for (Core::View* c = static_cast<Core::Group*>(o)->first; c;) {
      // Read before the links are cleared, or the walk would end at the first survivor.
      Core::View* next = c->next;
      if (!kit_dying(c)) c->next = c->prev = nullptr;
      c = next;
    }
  }
  if (g_root) {
    for (uint32_t i = 0; i < g_root->modalCount; ++i) {
      // modal_take accepts a null here and then leaves the focus alone.
      if (kit_dying(g_root->modalFocus[i])) g_root->modalFocus[i] = nullptr;
    }
  }
  // The dying leave the focused chain untold; the survivors below them are told by the next change.
  uint32_t kept = 0;
  for (uint32_t i = 0; i < g_chain_count; ++i) {
    // Packed in place with the order kept; the write position never passes the read position.
    if (!kit_dying(g_chain[i])) g_chain[kept++] = g_chain[i];
  }
  g_chain_count = kept;
}
