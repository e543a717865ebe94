// The downloadable rating screens (dynamic_ratings.h).
#include "tvapp/gui/dialogs/dynamic_ratings.h"

#include "parental_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/new_rrt_notice.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace DynamicRatings {

namespace {

// Leads from a downloaded rating table to its levels in three steps: a region's row, a menu of
// that region's dimensions, and a dialog listing one dimension's levels. Each step hands on a
// `RatingData` whose `Position` says which entry it is, and `Query` fills in the rest; the next
// step packs its own index into a higher byte. The menu and the level list both keep an absolute
// `Cursor` and bind a fixed set of rows around it through their `GetItem` slots. The persistent
// store carries the table's status and the last dimension used, so the status must be set before a
// region row can appear.
constexpr int32_t kScreenWidth = 960, kScreenHeight = 540;
constexpr uint32_t kCloseFocused = 0xFF00C2FF, kCloseSelected = 0xFF8D835D;

Core::String* text(uint32_t id) { return kit_text({&kParentalTexts, id}); }

Structures::DynamicRating* access() {
  return static_cast<Structures::DynamicRating*>(kit_new(&Structures::DynamicRatingClass, nullptr));
}

// `Position` packs one index per byte: the region in bits 0 to 7, the dimension in 8 to 15, the
// level in 16 to 23. Region 5, dimension 2, level 3 is 0x030205. The depth passed to `Query` (0, 1
// or 2) says how many of them count.
RatingData* new_record(uint32_t position) {
  auto* r = static_cast<RatingData*>(kit_new(&RatingDataClass, nullptr));
  if (r) r->Position = position;
  return r;
}

// Field by field, so a bound row works on a record of its own and the list's `Levels` entry
// changes only through `list_changed` or a reload. `from` must not be null; the result is null
// when no record could be made.
RatingData* copy_of(const RatingData* from) {
  RatingData* r = new_record(from->Position);
  if (!r) return nullptr;
  r->Blocked = from->Blocked;
  r->DimensionFlag = from->DimensionFlag;
  r->FirstLevel = from->FirstLevel;
  r->Name = from->Name;
  r->Count = from->Count;
  r->Text = from->Text;
  return r;
}

// Switching the timer off and on makes its time-out count from the key just handled. A null dialog
// is accepted because `dialog_of` finds none while the list is not inside a dialog.
void restart(::DialogBox::DialogBoxClass* d) {
  if (!d || !d->InactivityTimer) return;
  kit_timer_enable(d->InactivityTimer, 0);
  kit_timer_enable(d->InactivityTimer, 1);
}

// ---- RatingMenuItem ----

RatingMenuItem* as_row(XObject* self) { return static_cast<RatingMenuItem*>(self); }

// ---- RatingItemList ----

RatingItemList* as_list(XObject* self) { return static_cast<RatingItemList*>(self); }

::DialogBox::DialogBoxClass* dialog_of(RatingItemList* l) {
  return kit_as<::DialogBox::DialogBoxClass>(kit_owner(l), ::DialogBox::DialogBoxClassClass);
}

// The row's place on screen, not the item's index: add `TopItem` to get the level. It is -1 while
// no row has the list's focus.
int32_t focused_row(const RatingItemList* l) {
  for (int32_t i = 0; i < kLevelRows; ++i) {
    if (l->focus == l->Rows[static_cast<size_t>(i)]) return i;
  }
  return -1;
}

// The rows bound from the top item that keeps the cursor shown, the cursor's row focused.
void show_rows(RatingItemList* l, bool focus) {
  int32_t top = l->TopItem;
  if (l->Cursor < top) top = l->Cursor;
  // Scrolls just far enough to put the cursor on the last row. With the top at 0 and the cursor at
  // `kLevelRows`, the top becomes 1.
  if (l->Cursor >= top + kLevelRows) top = l->Cursor - kLevelRows + 1;
  if (top < 0) top = 0;
  kit_list_set_items(l, l->Count, top);
  // The arrows and the cursor's row are worked out from the list's own `TopItem` after the
  // binding, not from the `top` that was asked for.
  kit_view_show(l->UpArrow, l->TopItem > 0);
  kit_view_show(l->DownArrow, l->TopItem + kLevelRows < l->Count);
  const int32_t row = l->Cursor - l->TopItem;
  if (row >= 0 && row < kLevelRows && l->Count > 0) {
    // Key handling passes true, since the focus has to move with the cursor. Loading and binding
    // pass false, which only picks the list's inner focus and so also works before the list is on
    // screen.
    if (focus) {
      kit_focus(l->Rows[static_cast<size_t>(row)]);
    } else {
      kit_group_focus(l, l->Rows[static_cast<size_t>(row)]);
    }
  }
}

// The row's change: its state into the level record at the cursor, the rows again.
void list_changed(XObject* self, XObject* sender) {
  // The row holds a copy of its level, so its new state has to be written back into `Levels`;
  // otherwise the binding in `show_rows` would copy the old state over it again.
  RatingItemList* l = as_list(self);
  auto* row = kit_as<SkinBin::DynamicRatingItem>(sender, SkinBin::DynamicRatingItemClass);
  if (row && l->Cursor >= 0 && l->Cursor < l->Count) {
    if (RatingData* level = l->Levels[static_cast<size_t>(l->Cursor)]) level->Blocked = row->LastWritten;
  }
  show_rows(l, false);
}

// A graduated dimension's change: the middleware's cascade read back.
void list_reload(XObject* self, XObject*) {
  RatingItemList* l = as_list(self);
  l->LoadLevels();
  show_rows(l, false);
}

// ---- RatingMenu ----

RatingMenu* as_menu(XObject* self) { return static_cast<RatingMenu*>(self); }

constexpr int32_t kMenuRowTop = 85, kMenuRowPitch = 32, kMenuRowHeight = 30;

// The rows bound from the top item that keeps the cursor shown, the arrows of the focused row.
void show_menu(RatingMenu* m, bool focus) {
  // Without this return an empty menu would clamp the cursor to `Count` - 1, which is -1.
  if (m->Count <= 0) return;
  // This clamp is what stops the cursor at the ends: Up on the first dimension arrives here as -1
  // and goes back to 0, and Down past the last goes back to `Count` - 1.
  if (m->Cursor < 0) m->Cursor = 0;
  if (m->Cursor > m->Count - 1) m->Cursor = m->Count - 1;
  int32_t top = m->TopItem;
  if (m->Cursor < top) top = m->Cursor;
  if (m->Cursor >= top + kMenuRows) top = m->Cursor - kMenuRows + 1;
  kit_list_set_items(m, m->Count, top);
  kit_view_show(m->UpArrow, m->TopItem > 0);
  kit_view_show(m->DownArrow, m->TopItem + kMenuRows < m->Count);
  const int32_t row = m->Cursor - m->TopItem;
  if (row < 0 || row >= kMenuRows) return;
  RatingMenuItem* r = m->Rows[static_cast<size_t>(row)];
  // The hints follow the cursor's place in the whole menu, not on the screen: the first dimension
  // has no up, the last no down, and a single one has neither.
  r->SetNavUp(m->Cursor != 0);
  r->SetNavDown(m->Cursor != m->Count - 1);
  if (focus) {
    kit_focus(r);
  } else {
    kit_group_focus(m, r);
  }
}

int32_t menu_focused_row(const RatingMenu* m) {
  for (int32_t i = 0; i < kMenuRows; ++i) {
    // The null check matters: a menu with fewer dimensions than rows leaves the others null, and a
    // menu with no focus would otherwise match the first of those.
    if (m->Rows[static_cast<size_t>(i)] && m->focus == m->Rows[static_cast<size_t>(i)]) return i;
  }
  return -1;
}

// ---- RatingDialogBox ----

RatingDialogBox* as_dialog(XObject* self) { return static_cast<RatingDialogBox*>(self); }

}  // namespace

// ---- DynamicRating ----

void DynamicRating::Done(XObject* self) { static_cast<DynamicRating*>(self)->Store = nullptr; }

void DynamicRating::Mark(XObject* self) { kit_mark(static_cast<DynamicRating*>(self)->Store); }

KitClass DynamicRatingClass =
    widget_class<KitClass>("DynamicRatings::DynamicRating", &XObjectClass, sizeof(DynamicRating), [](KitClass& c) {
      c.Done = DynamicRating::Done;
      c.Mark = DynamicRating::Mark;
    });

// The row appears only once a table has been announced. A new table's status is moved on to seen
// here, and a seen one passes straight through; an empty or other status returns false. On false
// the row is left as it was, neither hidden nor disabled.
bool DynamicRating::ShowRegionMenuItem(RatingMenuItem* region_row) {
  if (!Store || !region_row) return false;
  Core::String* status = PersistentData::PersistentData::GetValue(Store, DynamicRatings_StatusKey());
  if (kit_string_length(status) && kit_string_equal(status, DynamicRatings_NewTableValue())) {
    Store->SetValue(DynamicRatings_StatusKey(), DynamicRatings_TableSeenValue());
  } else if (!kit_string_length(status) || !kit_string_equal(status, DynamicRatings_TableSeenValue())) {
    return false;
  }
  // The query runs on each call, so the row shows the name and dimension count as the middleware
  // has them now.
  RatingData* region = new_record(static_cast<uint32_t>(kRegion));
  if (!region || !Structures::DynamicRating::Query(access(), 0, region)) return false;
  region_row->SetCaptionMode(1);
  region_row->SetData(region);
  kit_view_show(region_row, 1);
  kit_ctrl_enable(region_row, 1);
  return true;
}

// Stores the new-table status before making the dialog, so the next `ShowRegionMenuItem` finds it
// even if no dialog could be made. The dialog has no owner yet: the caller has to show it.
NewRRTReceivedDialogBox* DynamicRating::CreateNewRRTDialog(int32_t region) {
  if (!Store) return nullptr;
  Store->SetValue(DynamicRatings_StatusKey(), DynamicRatings_NewTableValue());
  kit_trace_num(kit_string_c("DynamicRating: new rating table of region"), region);
  auto* d = static_cast<NewRRTReceivedDialogBox*>(kit_new(&NewRRTReceivedDialogBoxClass, nullptr));
  if (d) d->SetRegion(region);
  return d;
}

// ---- RatingMenuItem ----

void RatingMenuItem::SetData(XObject* object) {
  // An object of another type, or none, clears `Data` and leaves the old caption standing.
  Data = kit_as<RatingData>(object, RatingDataClass);
  if (Data) SetCaption(Data->Name);
}

void RatingMenuItem::Done(XObject* self) { as_row(self)->Data = nullptr; }

void RatingMenuItem::Mark(XObject* self) { kit_mark(as_row(self)->Data); }

XObject* RatingMenuItem::GetData(XObject* self) { return as_row(self)->Data; }

// Returns what the row kept, so a caller gets null when the item was not a `RatingData`.
XObject* RatingMenuItem::SetData(XObject* self, XObject* item) {
  as_row(self)->SetData(item);
  return as_row(self)->Data;
}

SkinBin::ButtonClassKitClass RatingMenuItemClass =
    widget_class<SkinBin::ButtonClassKitClass>("DynamicRatings::RatingMenuItem", &MenuItem::SubMenuItemClass,
                                               sizeof(RatingMenuItem), [](SkinBin::ButtonClassKitClass& c) {
                                                 c.Done = RatingMenuItem::Done;
                                                 c.Mark = RatingMenuItem::Mark;
                                                 c.GetData = RatingMenuItem::GetData;
                                                 c.SetData = RatingMenuItem::SetData;
                                               });

// ---- RatingMenu ----

RatingMenu* DynamicRating::CreateRatingMenu(RatingMenuItem* region_row) {
  // Needs the record that `ShowRegionMenuItem` put on the region's row; a row without one, or a
  // region with no dimensions, gives no menu.
  const RatingData* region = region_row ? region_row->GetData() : nullptr;
  if (!region || region->Count <= 0) return nullptr;
  auto* m = static_cast<RatingMenu*>(kit_new(&RatingMenuClass, nullptr));
  if (!m) return nullptr;
  // The count and the region have to be set before the loop, because `GetItem` checks its index
  // against the one and builds the record's position from the other.
  m->Count = region->Count;
  m->Region = static_cast<int32_t>(region->Position & 0xFF);
  m->Store = Store;
  kit_text_set(m->Title, region->Name);
  // Makes no more rows than there are dimensions or places on the screen; the rest of `Rows` stays
  // null. Further dimensions are reached by binding these rows again.
  for (int32_t i = 0; i < m->Count && i < kMenuRows; ++i) {
    auto* row = static_cast<RatingMenuItem*>(kit_new(&RatingMenuItemClass, m));
    // Rows are 30 pixels high at a pitch of 32, which leaves 2 between them: row 2 runs from 149
    // to 179.
    const int32_t y = kMenuRowTop + kMenuRowPitch * i;
    kit_set_bounds(row, {10, y, 290, y + kMenuRowHeight});
    row->SetData(RatingMenu::GetItem(m, i));
    row->SetNavUp(i != 0);
    row->SetNavDown(i != m->Count - 1);
    row->SetNavLeft(1);
    row->SetNavRight(1);
    row->Navigator = m->Navigator;
    // All rows open the same page; which dimension was chosen has to be read from the activated
    // row's data.
    row->PageId = kDimensionPageId;
    row->OnActivate = kit_slot(m, ::Menu::Menu_NotifyOwner);
    m->Rows[static_cast<size_t>(i)] = row;
  }
  m->Cursor = 0;
  show_menu(m, false);
  return m;
}

// Returns the cursor to the stored dimension. `Remembered` and `Cursor` end up equal, so leaving
// the menu without moving writes nothing to the store.
void RatingMenu::UpdateFocusedItem(XObject* self) {
  RatingMenu* m = as_menu(self);
  m->Remembered = m->Store ? PersistentData::PersistentData::GetIntValue(m->Store, DynamicRatings_DimensionKey()) : 0;
  // The stored index may come from a region with more dimensions: a stored 5 in a region of three
  // falls back to 0.
  if (m->Remembered < 0 || m->Remembered >= m->Count) m->Remembered = 0;
  m->Cursor = m->Remembered;
  show_menu(m, false);
}

int32_t RatingMenu::HandleEvent(XObject* self, XObject* event) {
  RatingMenu* m = as_menu(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down && (key->Code == kKeyUp || key->Code == kKeyDown)) {
    const int32_t row = menu_focused_row(m);
    // The focus is the starting point, so a cursor that has fallen behind it is corrected first:
    // with `TopItem` 2 and row 3 focused, the cursor becomes 5 and Up moves it to 4.
    if (row >= 0) m->Cursor = m->TopItem + row;
    m->Cursor += key->Code == kKeyUp ? -1 : 1;
    show_menu(m, true);
    m->RestartTimer();
    // Handled even at either end, where the clamp in `show_menu` leaves the cursor in place, so
    // the page base never sees Up or Down presses.
    return 1;
  }
  return ::Menu::MenuClass::HandleEvent(self, event);
}

int32_t RatingMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  // The page base first (its time-out, the skin's shade); the focused row is the dimension cursor's.
  const int32_t result = SkinBin::MenuClass.OnFocusChanged(self, focused);
  RatingMenu* m = as_menu(self);
  // The dimension is stored when the focus leaves, not on each key, so scrolling costs no store
  // writes. After `Init` `Remembered` is -1, so the first departure stores the cursor even at 0.
  if (!focused && m->Cursor != m->Remembered) {
    if (m->Store) m->Store->SetIntValue(DynamicRatings_DimensionKey(), m->Cursor);
    m->Remembered = m->Cursor;
  } else if (focused && m->Remembered >= 0 && m->Remembered != m->Cursor) {
    m->Cursor = m->Remembered;
    show_menu(m, false);
  }
  return result;
}

void RatingMenu::Init(XObject* self) {
  RatingMenu* m = as_menu(self);
  m->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, m));
  kit_set_bounds(m->Navigator, {0, 360, 254, 414});
  kit_view_show(m->Navigator, 0);
  m->Separator = kit_line(m, {10, 50, 280, 50}, 0xFA666666);
  m->Title = kit_text_view(m, {0, 17, 290, 43}, &kSkinBook20, nullptr);
  kit_text_set_colour(m->Title, 0xFFDDDDDD);
  m->DownArrow = kit_image(m, {10, 340, 40, 360}, &kSkinNavDown);
  m->UpArrow = kit_image(m, {10, 60, 40, 80}, &kSkinNavUp);
  // The rows are made in `CreateRatingMenu`, once the number of dimensions is known; until then
  // null entries are what the focus search expects.
  m->Rows.fill(nullptr);
  m->Remembered = -1;
  kit_set_bounds(m, {0, 0, 300, 370});
}

void RatingMenu::Done(XObject* self) {
  RatingMenu* m = as_menu(self);
  m->Navigator = nullptr;
  m->Separator = nullptr;
  m->Title = nullptr;
  m->DownArrow = m->UpArrow = nullptr;
  m->Rows.fill(nullptr);
  m->Store = nullptr;
}

// Has to name each object the menu refers to; a new pointer member needs a line here as well as in
// `Done`.
void RatingMenu::Mark(XObject* self) {
  RatingMenu* m = as_menu(self);
  kit_mark(m->Navigator);
  kit_mark(m->Separator);
  kit_mark(m->Title);
  kit_mark(m->DownArrow);
  kit_mark(m->UpArrow);
  for (RatingMenuItem* r : m->Rows) kit_mark(r);
  kit_mark(m->Store);
}

XObject* RatingMenu::GetItem(XObject* self, int32_t index) {
  RatingMenu* m = as_menu(self);
  if (index < 0 || index >= m->Count) return nullptr;
  // Region 1 and index 2 give position 0x0201. Each call makes a new record, so a row bound again
  // never shares one with its earlier binding.
  RatingData* d = new_record(static_cast<uint32_t>(m->Region & 0xFF) | static_cast<uint32_t>(index & 0xFF) << 8);
  if (d)
    Structures::DynamicRating::Query(access(), 1, d);  // a failed query leaves the row with the record's empty name
  return d;
}

::Menu::MenuKitClass RatingMenuClass = widget_class<::Menu::MenuKitClass>(
    "DynamicRatings::RatingMenu", &SkinBin::MenuClass, sizeof(RatingMenu), [](::Menu::MenuKitClass& c) {
      c.Init = RatingMenu::Init;
      c.Done = RatingMenu::Done;
      c.Mark = RatingMenu::Mark;
      c.HandleEvent = RatingMenu::HandleEvent;
      c.OnFocusChanged = RatingMenu::OnFocusChanged;
      c.GetItem = RatingMenu::GetItem;
      c.UpdateFocusedItem = RatingMenu::UpdateFocusedItem;
    });

// ---- RatingItemList ----

RatingData* RatingItemList_RowData(RatingItemList* list, int32_t row) {
  // Returns the record the row is bound to, which is a copy, and not the list's own entry in
  // `Levels`.
  if (row < 0 || row >= kLevelRows) return nullptr;
  return list->Rows[static_cast<size_t>(row)]->GetRating();
}

void RatingItemList::LoadLevels() {
  Levels.fill(nullptr);
  int32_t appended = 0;
  const RatingData* dim = Dimension;
  const int32_t levels = dim ? dim->Count : 0;
  for (int32_t i = 0; i < levels && appended < kMaxLevels; ++i) {
    RatingData* level = new_record((dim->Position & 0xFFFF) | static_cast<uint32_t>(i & 0xFF) << 16);
    // A level that cannot be read is skipped and the later ones close up: if level 1 of four
    // fails, `Levels` holds levels 0, 2 and 3. An index into `Levels` is therefore not a level
    // number; the record's `Position` is.
    if (!level || !Structures::DynamicRating::Query(access(), 2, level)) continue;
    level->DimensionFlag = dim->DimensionFlag;
    // Goes by the level's number, not by its place in `Levels`.
    level->FirstLevel = i == 0;
    Levels[static_cast<size_t>(appended++)] = level;
  }
  Count = appended;
  // The order of the two clamps matters for an empty list: -1 from the first becomes 0 in the
  // second.
  if (Cursor >= Count) Cursor = Count - 1;
  if (Cursor < 0) Cursor = 0;
}

void RatingItemList::SetDimension(RatingData* dimension) {
  Dimension = dimension;
  Cursor = 0;
  LoadLevels();
  // The list opens on its last level: with five levels the cursor is 4, and `show_rows` scrolls
  // until that one is visible.
  Cursor = Count - 1;
  if (Cursor < 0) Cursor = 0;
  show_rows(this, false);
}

RatingDialogBox* RatingItemList::CreateRatingDialog(RatingMenuItem* dimension_row) {
  RatingData* dimension = dimension_row ? dimension_row->GetData() : nullptr;
  // A dimension without levels still gets a dialog, one with only its close button; only a missing
  // record or a negative count is refused.
  if (!dimension || dimension->Count < 0) return nullptr;
  auto* d = static_cast<RatingDialogBox*>(kit_new(&RatingDialogBoxClass, nullptr));
  if (d) d->SetDimension(dimension);
  return d;
}

int32_t RatingItemList::HandleEvent(XObject* self, XObject* event) {
  RatingItemList* l = as_list(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key || !key->Down) return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
  const int32_t row = focused_row(l);
  // Brings the cursor back to the row that really has the focus before it moves or before the base
  // handles the key, since `list_changed` writes to the level at the cursor.
  if (row >= 0) l->Cursor = l->TopItem + row;
  switch (key->Code) {
    case kKeyUp:
      restart(dialog_of(l));
      if (l->Cursor > 0) {
        --l->Cursor;
        show_rows(l, true);
      }
      // Up on the first level is taken here, though nothing moves, and still restarts the dialog's
      // time-out.
      return 1;
    case kKeyDown:
      if (l->Cursor < l->Count - 1) {
        restart(dialog_of(l));
        ++l->Cursor;
        show_rows(l, true);
        return 1;
      }
      return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);  // the dialog focuses its close button
    case kKeyLeft: return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);  // the dialog closes
    default: return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
  }
}

void RatingItemList::Init(XObject* self) {
  RatingItemList* l = as_list(self);
  l->UpArrow = kit_image(l, {10, 0, 40, 15}, &kSkinNavUp);
  l->DownArrow = kit_image(l, {10, 258, 40, 273}, &kSkinNavDown);
  l->FocusFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, l));
  l->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, l));
  kit_set_bounds(l->FocusFrame, {260, 60, 360, 150});
  l->FocusFrame->Margin = 5;
  kit_set_bounds(l->Navigator, {260, 30, 324, 94});
  for (int32_t k = 0; k < kLevelRows; ++k) {
    auto* row = static_cast<SkinBin::DynamicRatingItem*>(kit_new(&SkinBin::DynamicRatingItemClass, l));
    // Rows are 50 high at a pitch of 40, so neighbours overlap by 10 pixels: row 0 covers 10 to 60
    // and row 1 covers 50 to 100.
    kit_set_bounds(row, {20, 10 + 40 * k, 370, 60 + 40 * k});
    row->NavUp = row->NavDown = row->NavLeft = 1;
    row->NavRight = 0;
    // One focus frame and one navigator serve all the rows.
    row->FocusFrame = l->FocusFrame;
    row->Navigator = l->Navigator;
    row->OnToggled = kit_slot(l, list_changed);
    row->OnGraduatedChange = kit_slot(l, list_reload);
    l->Rows[static_cast<size_t>(k)] = row;
  }
  l->Levels.fill(nullptr);
  kit_set_bounds(l, {0, 0, 380, 270});
  kit_view_show(l->UpArrow, 0);
  kit_view_show(l->DownArrow, 0);
}

void RatingItemList::Done(XObject* self) {
  RatingItemList* l = as_list(self);
  l->Rows.fill(nullptr);
  l->Levels.fill(nullptr);
  l->UpArrow = l->DownArrow = nullptr;
  l->FocusFrame = nullptr;
  l->Navigator = nullptr;
  l->Dimension = nullptr;
}

void RatingItemList::Mark(XObject* self) {
  RatingItemList* l = as_list(self);
  kit_mark(l->UpArrow);
  kit_mark(l->DownArrow);
  for (SkinBin::DynamicRatingItem* r : l->Rows) kit_mark(r);
  kit_mark(l->FocusFrame);
  kit_mark(l->Navigator);
  for (RatingData* d : l->Levels) kit_mark(d);
  kit_mark(l->Dimension);
}

int32_t RatingItemList::OnFocusChanged(XObject* self, uint8_t focused) {
  RatingItemList* l = as_list(self);
  // Before the base handles the change, so that the cursor's row is already the list's inner focus
  // by then.
  if (focused) show_rows(l, false);
  return KeyRouters::KeyRoutingListForm::OnFocusChanged(self, focused);
}

XObject* RatingItemList::GetItem(XObject* self, int32_t index) {
  RatingItemList* l = as_list(self);
  if (index < 0 || index >= l->Count) return nullptr;
  const RatingData* level = l->Levels[static_cast<size_t>(index)];
  // The binding gets a copy, which is why a row's change has to come back through `list_changed`.
  return level ? copy_of(level) : nullptr;
}

Forms::ListFormKitClass RatingItemListClass =
    widget_class<Forms::ListFormKitClass>("DynamicRatings::RatingItemList", &KeyRouters::KeyRoutingListFormClass,
                                          sizeof(RatingItemList), [](Forms::ListFormKitClass& c) {
                                            c.Init = RatingItemList::Init;
                                            c.Done = RatingItemList::Done;
                                            c.Mark = RatingItemList::Mark;
                                            c.HandleEvent = RatingItemList::HandleEvent;
                                            c.OnFocusChanged = RatingItemList::OnFocusChanged;
                                            c.GetItem = RatingItemList::GetItem;
                                          });

// ---- RatingDialogBox ----

void RatingDialogBox::SetDimension(RatingData* dimension) {
  RatingData* region = new_record(dimension->Position & 0xFF);
  // Measured before the title is set, because a long title can make the dialog taller and the
  // difference is what the content below must move by.
  const int32_t before = kit_view_height(this);
  if (region && Structures::DynamicRating::Query(access(), 0, region)) {
    SetTitle(kit_string_concat(kit_string_concat(region->Name, kit_string_c(" - ")), dimension->Name));
    const int32_t grown = kit_view_height(this) - before;
    if (grown != 0) {
      // The list and the button move down together: with 24 pixels of growth the list's top goes
      // from 48 to 72 and the button's from 325 to 349.
      kit_set_bounds(List, kit_rect_move(List->bounds, 0, grown));
      kit_set_bounds(CloseButton, kit_rect_move(CloseButton->bounds, 0, grown));
    }
  } else {
    SetTitle(dimension->Name);
  }
  if (dimension->Count >= 1) {
    List->SetDimension(dimension);
    kit_view_show(List, 1);
  } else {
    kit_view_show(List, 0);
    // Hidden and disabled both, so Up in `HandleEvent` stays on the close button, whose up arrow
    // is removed to match.
    kit_ctrl_enable(List, 0);
    CloseButton->SetNavUp(0);
  }
  // Last, because it needs the final height: at the initial 430 by 407 the dialog lands at 265,
  // 66.
  kit_view_move_to(this, (kScreenWidth - kit_view_width(this)) / 2, (kScreenHeight - kit_view_height(this)) / 2);
}

void RatingDialogBox::Close() {
  // The timer stops first, so it cannot expire and call `CloseSlot` again for a dialog already
  // closed.
  kit_timer_enable(InactivityTimer, 0);
  // A modal dialog with a close slot ends its modal state; otherwise it is taken out of its group.
  // With neither a modal state nor a parent, only the timer is stopped.
  if (modal && closed.method) {
    kit_modal_end(this);
  } else if (parent) {
    kit_group_remove(this);
  }
}

void RatingDialogBox::CloseSlot(XObject* self, XObject*) { as_dialog(self)->Close(); }

int32_t RatingDialogBox::HandleEvent(XObject* self, XObject* event) {
  RatingDialogBox* d = as_dialog(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down && (key->Code == kKeyUp || key->Code == kKeyDown)) {
    restart(d);
    // Moves between the two stops, the list and the close button. The list steps through its own
    // levels and hands Down on only from the last one.
    if (key->Code == kKeyDown) {
      kit_focus(d->CloseButton);
    } else if (d->List->Enabled && d->List->visible) {
      kit_focus(d->List);
    }
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void RatingDialogBox::Init(XObject* self) {
  RatingDialogBox* d = as_dialog(self);
  d->CloseButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  d->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  d->List = static_cast<RatingItemList*>(kit_new(&RatingItemListClass, d));
  kit_set_bounds(d->Navigator, {120, 240, 264, 304});
  kit_set_bounds(d->List, {13, 48, 413, 318});
  SkinBin::Button* b = d->CloseButton;
  kit_set_bounds(b, {35, 325, 155, 365});
  Core::String* message = text(kParentalTexts_RATING_MESSAGE);
  b->SetCaption(text(kParentalTexts_RATING_CLOSE));
  b->HelpText = message;
  b->SetCaptionAlignment(1);
  b->SetColorFocused(kCloseFocused);
  b->SetColorSelected(kCloseSelected);
  b->SetFrameFocused(&kSkinRowFocusFrame);
  b->SetFrameSelected(&kSkinSubMenuFrame);
  b->SetNavUp(1);
  b->SetNavLeft(1);
  b->Navigator = d->Navigator;
  b->OnActivate = kit_slot(d, RatingDialogBox::CloseSlot);
  d->SetFrameVisible(0);
  d->SetMessage(message);
  // The time-out takes the same way out as the close button, so both stop the timer and leave
  // through `Close`.
  d->OnTimeoutSignal = kit_slot(d, RatingDialogBox::CloseSlot);
  kit_set_bounds(d, {0, 0, 430, 407});
  // The close button starts with the focus, which also suits a dialog whose list is hidden.
  kit_group_focus(d, b);
}

void RatingDialogBox::Done(XObject* self) {
  RatingDialogBox* d = as_dialog(self);
  d->CloseButton = nullptr;
  d->Navigator = nullptr;
  d->List = nullptr;
}

void RatingDialogBox::Mark(XObject* self) {
  RatingDialogBox* d = as_dialog(self);
  kit_mark(d->CloseButton);
  kit_mark(d->Navigator);
  kit_mark(d->List);
}

void RatingDialogBox::OnDismiss(XObject* self, XObject*) { as_dialog(self)->Close(); }

::DialogBox::DialogBoxKitClass RatingDialogBoxClass =
    widget_class<::DialogBox::DialogBoxKitClass>("DynamicRatings::RatingDialogBox", &SkinBin::DialogBoxClass,
                                                 sizeof(RatingDialogBox), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = RatingDialogBox::Init;
                                                   c.Done = RatingDialogBox::Done;
                                                   c.Mark = RatingDialogBox::Mark;
                                                   c.HandleEvent = RatingDialogBox::HandleEvent;
                                                   c.OnDismiss = RatingDialogBox::OnDismiss;
                                                 });

}  // namespace DynamicRatings

// The status under this key is either of the two values below, compared by content:
// `CreateNewRRTDialog` writes the new one and `ShowRegionMenuItem` replaces it with the seen one.
Core::String* DynamicRatings_StatusKey() { return kit_text({&kParentalTexts, kParentalTexts_KEY_RATING_TABLE_STATUS}); }
// One key serves every region, which is why `UpdateFocusedItem` checks the stored index against
// the current menu's count.
Core::String* DynamicRatings_DimensionKey() { return kit_text({&kParentalTexts, kParentalTexts_KEY_RATING_DIMENSION}); }
Core::String* DynamicRatings_NewTableValue() { return kit_text({&kParentalTexts, kParentalTexts_RATING_TABLE_NEW}); }
Core::String* DynamicRatings_TableSeenValue() { return kit_text({&kParentalTexts, kParentalTexts_RATING_TABLE_SEEN}); }
