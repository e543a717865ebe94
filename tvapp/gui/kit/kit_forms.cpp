// The kit's controls, forms and list forms.
#include "tvapp/gui/kit/kit_forms.h"

#include <algorithm>

#include "tvapp/gui/kit/kit_gfx.h"
#include "tvapp/gui/kit/kit_signal.h"

namespace {

// Moves the focus among a group's controls, in adding order or by geometry, and binds a list's
// rows to its items. For each kind of move a search picks the target and a thin mover hands it to
// kit_group_focus; both searches filter by kit_can_focus. List changes take effect through
// kit_list_update, which sets the indicators, rebinds the rows and then settles the focus; a
// deferred request reaches it through list_update_slot. Rows are found by counting the children
// that are controls, so adding order decides which item a row shows.
void ctrl_init(XObject* self) { static_cast<Forms::Ctrl*>(self)->Enabled = 1; }

void indicator_init(XObject* self) { static_cast<Forms::ImageIndicator*>(self)->State = 1; }

void indicator_draw(XObject* self, KitCanvas* canvas) {
  auto* i = static_cast<Forms::ImageIndicator*>(self);
  if (!i->State || !i->Image) return;
  const KitRect b = kit_gfx_place(canvas, i->bounds);
  kit_gfx_bitmap(canvas, kit_bitmap(i->Image), 0, b.x1, b.y1, 255);
}

void list_mark(XObject* self) {
  auto* l = static_cast<Forms::ListForm*>(self);
  kit_mark(l->UpperIndicator);
  kit_mark(l->LowerIndicator);
}

// Each indicator on while there is more to scroll its way.
void list_indicators(Forms::ListForm* list) {
  const int32_t rows = kit_list_rows(list);
  kit_indicator_set_state(list->UpperIndicator, list->TopItem > 0);
  // With 3 rows and 4 items, top item 0 gives 3 < 4 and the lower indicator is on; top item 2
  // gives 5 < 4, so it is off and the upper one on.
  kit_indicator_set_state(list->LowerIndicator, list->TopItem + rows < list->ItemCount);
}

void list_update_slot(XObject* receiver, XObject*) { kit_list_update(static_cast<Forms::ListForm*>(receiver)); }

}  // namespace

namespace Forms {
CtrlKitClass CtrlClass =
    widget_class<CtrlKitClass>("Forms::Ctrl", &Core::GroupClass, sizeof(Ctrl), [](CtrlKitClass& c) {
      c.Init = ctrl_init;
      c.HandleEvent = kit_pass_to_owner;
    });
CtrlKitClass FormClass = widget_class<CtrlKitClass>("Forms::Form", &CtrlClass, sizeof(Form));
ListFormKitClass ListFormClass = widget_class<ListFormKitClass>("Forms::ListForm", &FormClass, sizeof(ListForm),
                                                                [](ListFormKitClass& c) { c.Mark = list_mark; });
KitClass ImageIndicatorClass =
    widget_class<KitClass>("Forms::ImageIndicator", &Core::ViewClass, sizeof(ImageIndicator), [](KitClass& c) {
      c.Init = indicator_init;
      c.Draw = indicator_draw;
    });
}  // namespace Forms

XObject* kit_ctrl_get_data(Forms::Ctrl* ctrl) {
  if (!kit_is(ctrl, &Forms::CtrlClass)) return nullptr;
  auto get = kit_op(ctrl, &Forms::CtrlKitClass::GetData, &Forms::CtrlClass);
  return get ? get(ctrl) : nullptr;
}

XObject* kit_ctrl_set_data(Forms::Ctrl* ctrl, XObject* item) {
  if (!kit_is(ctrl, &Forms::CtrlClass)) return item;
  auto set = kit_op(ctrl, &Forms::CtrlKitClass::SetData, &Forms::CtrlClass);
  return set ? set(ctrl, item) : item;
}

void kit_ctrl_enable(Forms::Ctrl* ctrl, int enabled) {
  if (!ctrl) return;
  ctrl->Enabled = enabled ? 1 : 0;
}

int kit_can_focus(const Core::View* view) {
  if (!kit_is(view, &Forms::CtrlClass) || !view->visible || !view->focusable) return 0;
  return static_cast<const Forms::Ctrl*>(view)->Enabled;
}

Core::View* kit_next_focusable(Core::Group* group, int forward) {
  if (!group) return nullptr;
  Core::View* from = group->focus;
  // The search starts beside the focused child, not on it, so a lone focusable control that has
  // the focus yields null.
  Core::View* v = from ? (forward ? from->next : from->prev) : (forward ? group->first : group->last);
  for (; v; v = forward ? v->next : v->prev) {
    if (kit_can_focus(v)) return v;
  }
  return nullptr;
}

int kit_focus_next(Core::Group* group, int forward) {
  Core::View* to = kit_next_focusable(group, forward);
  if (!to) return 0;
  kit_group_focus(group, to);
  return 1;
}

// Scores each candidate and keeps the least. Moving down from (170, 100)-(270, 130), a control at
// (200, 250)-(270, 280) scores 120 + |470 - 440| = 150 and beats one at (20, 180)-(210, 210) with
// 50 + |230 - 440| = 260.
Core::View* kit_nearest_focusable(Core::Group* group, KitDirection direction) {
  if (!group || !group->focus) return nullptr;
  const KitRect f = group->focus->bounds;
  Core::View* best = nullptr;
  int64_t best_score = 0;
  for (Core::View* v = group->first; v; v = v->next) {
    if (v == group->focus || !kit_can_focus(v)) continue;
    const KitRect& c = v->bounds;
    int64_t gap = 0;
    int64_t across = 0;
    switch (direction) {
      case KitDirection::kUp:
        gap = f.y1 - c.y2;
        across = (c.x1 + c.x2) - (f.x1 + f.x2);
        break;
      case KitDirection::kDown:
        gap = c.y1 - f.y2;
        across = (c.x1 + c.x2) - (f.x1 + f.x2);
        break;
      case KitDirection::kLeft:
        gap = f.x1 - c.x2;
        across = (c.y1 + c.y2) - (f.y1 + f.y2);
        break;
      case KitDirection::kRight:
        gap = c.x1 - f.x2;
        across = (c.y1 + c.y2) - (f.y1 + f.y2);
        break;
    }
    // A control that touches the edge has gap 0 and still counts; one that overlaps it has a
    // negative gap and is passed over.
    if (gap < 0) continue;
    // The centres' offset is half the sum's; twice it is the sum's difference.
    const int64_t score = gap + (across < 0 ? -across : across);
    // The strict comparison keeps the earlier child when two scores are equal.
    if (!best || score < best_score) {
      best = v;
      best_score = score;
    }
  }
  return best;
}

int kit_focus_toward(Core::Group* group, KitDirection direction) {
  Core::View* to = kit_nearest_focusable(group, direction);
  if (!to) return 0;
  kit_group_focus(group, to);
  return 1;
}

int32_t kit_list_rows(Forms::ListForm* list) {
  int32_t n = 0;
  if (!list) return 0;
  for (Core::View* c = list->first; c; c = c->next) n += kit_is(c, &Forms::CtrlClass);
  return n;
}

Forms::Ctrl* kit_list_row(Forms::ListForm* list, int32_t index) {
  if (!list || index < 0) return nullptr;
  for (Core::View* c = list->first; c; c = c->next) {
    if (!kit_is(c, &Forms::CtrlClass)) continue;
    // The index counts down over controls alone: among a control, a rectangle and a control, index
    // 1 is the third child.
    if (index-- == 0) return static_cast<Forms::Ctrl*>(c);
  }
  return nullptr;
}

void kit_list_update(Forms::ListForm* list) {
  if (!kit_is(list, &Forms::ListFormClass)) return;
  // Cleared before the rows are bound, so a request made while they are being bound stays
  // recorded.
  list->UpdatePending = 0;
  auto get = kit_op(list, &Forms::ListFormKitClass::GetItem, &Forms::ListFormClass);
  Forms::Ctrl* focused_row = kit_is(list->focus, &Forms::CtrlClass) ? static_cast<Forms::Ctrl*>(list->focus) : nullptr;
  // The item is read before the loop rebinds the rows; afterwards the focused row may already hold
  // another one.
  XObject* focused_item = focused_row ? kit_ctrl_get_data(focused_row) : nullptr;
  const int32_t rows = kit_list_rows(list);
  list_indicators(list);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t item = list->TopItem + i;
    // A row without an item is handed null, so a row's SetData must accept null and drop what it
    // showed before.
    XObject* data = get && item >= 0 && item < list->ItemCount ? get(list, item) : nullptr;
    kit_ctrl_set_data(kit_list_row(list, i), data);
  }
  if (list->KeepFocusedRow || !focused_row || !focused_item) return;
  // The focus follows its item to the row that shows it now.
  for (int32_t i = 0; i < rows; ++i) {
    Forms::Ctrl* row = kit_list_row(list, i);
    // Items are matched by pointer, and the first matching row wins. When no row shows the item,
    // the focus stays where it is.
    if (kit_ctrl_get_data(row) == focused_item) {
      kit_group_focus(list, row);
      return;
    }
  }
}

void kit_list_invalidate(Forms::ListForm* list) {
  if (!list) return;
  list->UpdatePending = 1;
  kit_post(kit_slot(list, list_update_slot), list);
}

void kit_list_set_items(Forms::ListForm* list, int32_t count, int32_t top) {
  if (!list) return;
  list->ItemCount = std::max<int32_t>(count, 0);
  // With 4 items a top of 9 becomes 3. For an empty list the inner max keeps the upper bound at 0,
  // as clamp needs a bound not below its lower one.
  list->TopItem = std::clamp<int32_t>(top, 0, std::max<int32_t>(list->ItemCount - 1, 0));
  kit_list_update(list);
}

void kit_indicator_set_state(Forms::ImageIndicator* indicator, uint8_t state) {
  if (!indicator || indicator->State == (state ? 1 : 0)) return;
  indicator->State = state ? 1 : 0;
  kit_view_invalidate(indicator);
}

Forms::ImageIndicator* kit_image_indicator(XObject* owner, const KitRect& bounds, const Resources::Bitmap* image) {
  // Made without an owner so that bounds and image are set before it joins the group; an owner
  // that is not a group is recorded but gets no child.
  auto* i = static_cast<Forms::ImageIndicator*>(kit_new(&Forms::ImageIndicatorClass, nullptr));
  if (!i) return nullptr;
  i->bounds = bounds;
  i->Image = image;
  i->header.owner = owner;
  if (kit_is(owner, &Core::GroupClass)) kit_group_add(static_cast<Core::Group*>(owner), i);
  return i;
}

void kit_list_set_indicators(Forms::ListForm* list, Forms::ImageIndicator* upper, Forms::ImageIndicator* lower) {
  if (!list) return;
  list->UpperIndicator = upper;
  list->LowerIndicator = lower;
  list_indicators(list);
}
