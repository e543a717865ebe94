// The kit's events and views: `Core::Event` and `Core::KeyEvent`; the view
// (bounds in its owner's coordinates, corners x1, y1 inclusive and x2, y2
// exclusive), the group of child views (bottom first, one focused child),
// and the root: the one group at the top of the tree, with its canvas, the
// stack of modal views, event dispatch and the redraw of invalid areas.
//
// Dispatch: an event goes to the top modal view (else the root), down its
// chain of focused children to the last one, which handles it first; one
// unhandled climbs to each owner in turn, up to the root. Broadcast hands
// an event to every child of a group, and to theirs.
//
// Redraw: a view that changes invalidates its area; the root's update
// redraws each invalid area into the canvas (its background, then every
// visible view meeting the area, bottom first, clipped to it and to each
// owner's bounds) and answers the union of what it redrew.
#pragma once

#include <cstdint>

#include "tvapp/gui/gen_port.h"
#include "tvapp/gui/kit/kit_signal.h"

struct KitRect {
  int32_t x1, y1, x2, y2;
};
inline bool kit_rect_empty(const KitRect& r) { return r.x1 >= r.x2 || r.y1 >= r.y2; }
KitRect kit_rect_union(const KitRect& a, const KitRect& b);  // an empty side gives the other
KitRect kit_rect_intersect(const KitRect& a, const KitRect& b);
KitRect kit_rect_move(const KitRect& r, int32_t dx, int32_t dy);

// Where a view draws: the canvas, the clip in canvas coordinates and the
// canvas position of the view's owner's origin (the view's bounds are
// relative to it).
struct KitCanvas {
  GenBitmapRecord* bitmap;
  KitRect clip;
  int32_t ox, oy;
};

namespace Core {

struct Event : XObject {};
extern KitClass EventClass;

struct KeyEvent : Event {
  uint16_t Code;
  uint8_t Down;  // pressed
  uint8_t pad;
};
extern KitClass KeyEventClass;

struct Group;

struct View : XObject {
  Group* parent;  // the group the view hangs in, or empty
  View* next;     // the sibling above
  View* prev;     // the sibling below
  KitRect bounds;
  uint8_t visible;    // 1 at Init
  uint8_t focusable;  // 1 at Init
  uint8_t modal;      // on the root's modal stack
  uint8_t focused;    // on the root's chain of focused views (the kit keeps it)
  KitSlot closed;     // raised (posted) when the view ends its modal state or closes
};
extern KitClass ViewClass;

struct Group : View {
  View* first;  // the bottom child
  View* last;   // the top child
  View* focus;
  uint8_t Opacity;  // 255 at Init; below it the children are composed together, then with this opacity
  uint8_t pad[3];
};
extern KitClass GroupClass;

inline constexpr uint32_t kModalDepth = 16;

struct Root : Group {
  GenBitmapRecord* canvas;
  uint32_t background;  // drawn under the views into each invalid area; 0 at Init (transparent)
  uint32_t modalCount;
  View* modalStack[kModalDepth];
  View* modalFocus[kModalDepth];  // the focus each modal view took over
  uint32_t invalidCount;
  KitRect invalid[8];
};
extern KitClass RootClass;

}  // namespace Core

// The kit root: set up makes the root's canvas (GenBitmap_Create, cleared)
// of `width` x `height`, its bounds and the whole canvas invalid. -1 when
// the canvas cannot be made. The collector marks the kit root's tree.
int kit_root_setup(Core::Root* root, int32_t width, int32_t height);
Core::Root* kit_root();
// Leaves the root: its canvas is destroyed and it is no longer the kit root.
void kit_root_release(Core::Root* root);

// Adds `view` on top of the group's children (taking it from another group
// first); -1 for a view that is the group or one of its owners.
int kit_group_add(Core::Group* group, Core::View* view);
// Adds `view` to the group of `sibling`, directly above it (the group's top
// child when the sibling was); -1 when the sibling hangs in no group.
int kit_group_insert_above(Core::View* view, Core::View* sibling);
// Takes the view out of its group: its area is invalidated, the group's
// focus moves to the topmost focusable child left, and a modal view leaves
// the modal stack (without its closed signal).
void kit_group_remove(Core::View* view);
// The group's focused child (the group's own choice; its owners keep theirs).
void kit_group_focus(Core::Group* group, Core::View* view);
// Focuses the view and each of its owners in theirs, up to the top.
void kit_focus(Core::View* view);
// Brings the root's chain of focused views (the root's focused child, its
// focused child, and so on while visible) and their `focused` flags into
// step: views that left it are told (OnFocusChanged 0) innermost first, then
// views that joined (1) outermost first. Every kit operation that changes
// focus, visibility or the tree runs it; a handler that moves the focus
// again has its change applied after the others.
void kit_focus_sync();
// Puts the view on top of its group's children (focus and modal state kept).
void kit_bring_to_front(Core::View* view);
// The view whose bounds the chain of focused children ends in, from `from`.
Core::View* kit_focused(Core::View* from);
// 1 when the view and every owner are visible and the top owner is the kit root.
int kit_view_shown(const Core::View* view);

void kit_view_set_bounds(Core::View* view, const KitRect& bounds);
// The view's SetBounds slot when its class has one, else kit_view_set_bounds.
void kit_set_bounds(Core::View* view, const KitRect& bounds);
inline int32_t kit_view_width(const Core::View* v) { return v->bounds.x2 - v->bounds.x1; }
inline int32_t kit_view_height(const Core::View* v) { return v->bounds.y2 - v->bounds.y1; }
void kit_view_move_to(Core::View* view, int32_t x, int32_t y);  // the top-left corner; the size stays
void kit_view_show(Core::View* view, int visible);
// Invalidates the view's whole area (or `area`, in the view's owner's coordinates).
void kit_view_invalidate(Core::View* view);
void kit_view_invalidate_area(Core::View* view, const KitRect& area);
// The view's bounds on the canvas.
KitRect kit_view_screen(const Core::View* view);

// Modal views: begin puts the view (in the tree) on the stack's top and
// focuses it; end takes it off, posts its closed slot with the view as
// sender and focuses the next modal view, or what had the focus before.
int kit_modal_begin(Core::View* view);
int kit_modal_end(Core::View* view);
Core::View* kit_modal_top();

// Dispatch of an event from the kit root as described above; 1 when handled.
// A control (Forms::Ctrl, kit_forms.h) hands what it does not use to its
// owner itself, so the climb ends at the first control with its answer.
int32_t kit_dispatch(XObject* event);
// The climb itself: from the innermost focused view below `from` up the
// owners as above. A view on the chain whose class has a DispatchEvent slot
// of its own (the outermost below the root) gets the event first and
// routes it on with kit_route from itself.
int32_t kit_route(Core::View* from, XObject* event);
// The object's owner: the one it was made with, else the group it hangs in.
XObject* kit_owner(const XObject* object);
// The object's HandleEvent slot called with `event`; 0 when it has none.
int32_t kit_handle(XObject* object, XObject* event);
// Hands the event to `target`, or, when it has no HandleEvent slot, to the
// nearest of its owners that has one; 0 when none does.
int32_t kit_hand_to(XObject* target, XObject* event);
// Hands the event to the nearest owner that handles events (an owner
// without a HandleEvent slot passes it on to its own) and answers its
// answer; 0 with no owner.
int32_t kit_pass_to_owner(XObject* self, XObject* event);
// Gives the event to every child (its HandleEvent, then a group child's own
// broadcast) and answers 1 when any of them handled it.
int32_t kit_broadcast(Core::Group* group, XObject* event);
// The root's broadcast: each child in turn (as above) until one handles it,
// the children after it left out; 1 when one did. A view that hands what it
// does not take on to its owner thus delivers the event once, not once more
// for each such view.
int32_t kit_broadcast_until_handled(Core::Group* group, XObject* event);

// Draws the view and its children into `bitmap` with the view's top-left
// corner at the bitmap's (0, 0), shown or not (a snapshot of the view).
void kit_view_paint(Core::View* view, GenBitmapRecord* bitmap);
// Redraws the invalid areas of the kit root into its canvas and answers the
// union rectangle; empty ({0, 0, 0, 0}) when nothing was invalid, and then
// nothing is drawn.
KitRect kit_root_update();
