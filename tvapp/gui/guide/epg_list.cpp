// The guide's programme list (epg_list.h).
#include "tvapp/gui/guide/epg_list.h"

#include "guide_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_epg.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/guide/guide_data.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

namespace Guide {

namespace {

constexpr uint32_t kRowNormal = 0xFF262C3A, kRowFocused = 0xFF1743E8;
constexpr uint32_t kRowText = 0xFFEEEEEE, kRowTextFocused = 0xFFFFFFFF;

EPGProgramList* as_list(XObject* self) { return static_cast<EPGProgramList*>(self); }
EPGListItem* as_row(XObject* self) { return static_cast<EPGListItem*>(self); }

// The template button's operation (the row's base).
template <typename D, typename F>
F button_op(F D::* op) {
  // Finds the operation the row inherits, walking from the template button up to ButtonClassClass
  // and taking the first slot that is set. Starting at the template and not at the row's own class
  // keeps an override from calling itself. The walk ends at ButtonClassClass because classes above
  // it need not have the layout D that the cast assumes. A null answer means no class on the way
  // sets the slot, so callers test it.
  for (const KitClass* c = &SkinBin::ButtonTemplateClass; c; c = c->base) {
    if (F f = static_cast<const D*>(c)->*op) return f;
    if (c == &SkinBin::ButtonClassClass) break;
  }
  return nullptr;
}

// ---- The row ----

// The bar behind the row's texts reaches over the start time too (it lies left of the caption), so that the focused
// row's fill starts before the time's first letter, not on it.
void bar_under_time(EPGListItem* r) {
  // Nothing is laid out until the row has its look, its time text and a frame bitmap, nor when the
  // frame paints its own centre.
  if (!r->look || !r->StartText || !r->look->Frame->Bitmap || r->look->Frame->DrawCentre) return;
  const Resources::Bitmap* f = r->look->Frame->Bitmap;
  const int32_t w = kit_view_width(r), h = kit_view_height(r);
  // The bar is inset by a third of the frame bitmap on each side, which leaves the rim free: a
  // bitmap 24 pixels wide gives 8 pixels left and right.
  SkinBin::skin_bar_place(r, r->look->Background, {f->width / 3, f->height / 3, w - f->width / 3, h - f->height / 3},
                          {r->look->Caption, r->StartText});
}

// ---- The list ----

void activated(XObject* self, XObject* sender) { kit_raise(as_list(self)->OnItemActivated, sender); }

// The change is posted, not raised on the spot, so the listeners do not run in the middle of Load
// or of a key that is still moving rows.
void post_selection(EPGProgramList* l) { kit_post(kit_slot(l, EPGProgramList::SelectionChanged), l); }

}  // namespace

// Copies the selected row's values into the list's own fields before raising OnSelectionChanged,
// so a listener reads the list and need not know which row is selected. If the selection has no
// row, the fields keep their former values and the signal still goes out.
void EPGProgramList::SelectionChanged(XObject* self, XObject*) {
  EPGProgramList* l = as_list(self);
  EPGListItem* r = l->SelectedRow();
  if (r) {
    l->Title = r->Title;
    l->Start = r->Start;
    l->Duration = r->Duration;
    l->Description = r->Description;
    l->USRating = r->USRating;
    l->CanadianRating = r->CanadianRating;
    l->Flag = r->Flag;
  }
  kit_raise(l->OnSelectionChanged, l);
}

// Selection counts through all programmes, Rows only through the visible window. With TopItem 5
// and Selection 14 the answer is Rows[9]; a selection outside the window gives null, so callers
// have to test it.
EPGListItem* EPGProgramList::SelectedRow() const {
  const int32_t r = Selection - TopItem;
  return r >= 0 && r < kListRows ? Rows[r] : nullptr;
}

// A handle of 0 means that no events are held, which lets Load and Done call this without knowing
// the state. The data source keeps a copy of the handle, so it is cleared along with the list's to
// stop further fetches through a released one.
void EPGProgramList::Release() {
  if (Handle != 0) TMW_ReleaseEpgEvents(Handle);
  Handle = 0;
  if (Source) Source->Handle = 0;
}

void EPGProgramList::SetChannel(Structures::TMW_VIRTUAL_CHANNEL* channel) {
  // Pointers are compared, not channel numbers: passing the same object again does not reload,
  // even if its contents have changed. Load has to be called directly for that.
  if (channel == Channel) return;
  Channel = channel;
  Load();
}

// Rows beyond the count are disabled as well as hidden. The early return takes it that RowCount
// agrees with what the rows show, so RowCount must not be changed elsewhere without showing or
// hiding rows to match.
void EPGProgramList::SetRowCount(int32_t n) {
  if (n < 0) n = 0;
  if (n > kListRows) n = kListRows;
  if (n == RowCount) return;
  RowCount = n;
  for (int32_t i = 0; i < kListRows; ++i) {
    if (!Rows[i]) continue;
    kit_view_show(Rows[i], i < n);
    kit_ctrl_enable(Rows[i], i < n);
  }
}

// Queries the current channel's events from the present time on and puts the selection back on the
// first. It serves as first load and as reload, so everything tied to the former events is
// replaced: handle, source, window, selection and focused row.
void EPGProgramList::Load() {
  auto* now = static_cast<Structures::LocalTime*>(kit_new(&Structures::LocalTimeClass, nullptr));
  if (now) Structures::LocalTime::Refresh(now);
  // The old events go back first, because Handle is about to be overwritten and nothing else
  // remembers it.
  Release();
  struct tm start{};
  if (now) {
    start.tm_sec = now->Second;
    start.tm_min = now->Minute;
    start.tm_hour = now->Hour;
    start.tm_mday = now->Day;
    start.tm_mon = now->Month;
    start.tm_year = now->Year;
    start.tm_wday = now->WeekDay;
    start.tm_yday = now->YearDay;
    start.tm_isdst = now->Dst;
  }
  uint32_t handle = 0;
  // Without a channel the query is made for 0, 0. After a refusal the handle is forced to 0,
  // whatever the call may have left in it.
  if (TMW_GetEpgEvents(Channel ? Channel->Major : 0, Channel ? Channel->Minor : 0, start, kAllEvents, &handle) != 0)
    handle = 0;
  Handle = handle;
  uint16_t n16 = 0;
  // A missing handle and a failed count both end as 0, so every kind of failure takes the same
  // path as an empty channel.
  const int32_t n = Handle != 0 && TMW_GetEpgEventCount(Handle, &n16) == 0 ? n16 : 0;
  kit_trace_num(guide_text(kGuideTexts_TRACE_EVENT_COUNT), n);
  if (n <= 0) {
    // An empty result may still have a handle, which is of no more use and is given back at once.
    // One row stays visible to carry the "No Information" text.
    Release();
    SetRowCount(1);
  } else {
    SetRowCount(n < kListRows ? n : kListRows);
  }
  if (!Source) Source = static_cast<ListDataSource*>(kit_new(&ListDataSourceClass, this));
  if (Source) {
    // The source keeps the true count, 0 for an empty channel, although the list is told of one
    // item below. CanMove and Move go by this count, so the placeholder row cannot be scrolled.
    Source->Count = n > 0 ? n : 0;
    Source->Handle = Handle;
    Source->Position = 0;
  }
  Selection = 0;
  // With no events the list still gets one item. GetItem answers null for it, and
  // EPGListItem::SetData then fills the row with the placeholder.
  kit_list_set_items(this, n > 0 ? n : 1, 0);
  if (Rows[0]) {
    // The keyboard focus is moved only if the list already has it; otherwise the row is just made
    // the group's current one. A reload caused by a channel change thus does not pull the focus
    // from the picture window or the information form.
    if (focused) {
      kit_focus(Rows[0]);
    } else {
      kit_group_focus(this, Rows[0]);
    }
  }
  FocusedRow = Rows[0];
  post_selection(this);
  UpdateArrows();
}

// With 30 programmes and Selection 29, a step of 1 would give 30 and is refused. A count of 0
// refuses every step except 0.
bool EPGProgramList::CanMove(int32_t by) const {
  if (by == 0) return true;
  const int32_t count = Source ? Source->Count : 0;
  const int32_t to = Selection + by;
  return to >= 0 && to < count;
}

// Moves the selection by a signed number of programmes, stopping at either end, and returns the
// distance really covered; 0 tells HandleEvent that nothing changed. The window follows only as
// far as needed: with 12 rows, TopItem 0 and Selection 11, one step down gives 12 and a new top of
// 12 - 12 + 1 = 1.
int32_t EPGProgramList::Move(int32_t by, bool page) {
  const int32_t count = Source ? Source->Count : 0;
  if (count <= 0) return 0;
  int32_t to = Selection + by;
  if (to < 0) to = 0;
  if (to > count - 1) to = count - 1;
  const int32_t moved = to - Selection;
  if (moved == 0) return 0;
  const int32_t rows = RowCount > 0 ? RowCount : 1;
  // The highest top that still fills every row: 30 programmes in 12 rows give 18. A list that fits
  // entirely stays at 0.
  const int32_t last_top = count > rows ? count - rows : 0;
  int32_t top = TopItem;
  // A page shifts the window as far as the selection, so the selected programme stays on the same
  // row: from Selection 3 and top 0, a page of 12 leads to 15 and 12, again row 3. Near the end
  // the limits below win: from 20 and top 17 the selection stops at 29, the top at 18, and the row
  // becomes 11.
  if (page) top += moved;
  if (to < top) top = to;
  if (to >= top + rows) top = to - rows + 1;
  if (top > last_top) top = last_top;
  if (top < 0) top = 0;
  Selection = to;
  if (Source) Source->Position = top;
  kit_list_set_items(this, count, top);
  // The row is looked up only after the kit has been given the new top, since SelectedRow counts
  // from TopItem.
  if (EPGListItem* r = SelectedRow()) {
    if (focused) {
      kit_focus(r);
    } else {
      kit_group_focus(this, r);
    }
    // The focused look again: the kit moved another item through the focused row.
    if (r->focused) EPGListItem::OnFocusChanged(r, 1);
  }
  return moved;
}

// Only the selected row may offer arrows, and only towards programmes that exist. All rows are
// gone through so that the one selected before loses its arrows.
void EPGProgramList::UpdateArrows() {
  for (EPGListItem* r : Rows) {
    if (!r) continue;
    const bool selected = r == SelectedRow();
    r->SetNavDown(selected && CanMove(1) ? 1 : 0);
    r->SetNavUp(selected && CanMove(-1) ? 1 : 0);
  }
}

// The class sets no Done of its own: the handle in a source belongs to the list, and
// EPGProgramList::Release gives it back.
KitClass ListDataSourceClass = widget_class<KitClass>("Guide::ListDataSource", &XObjectClass, sizeof(ListDataSource));
void EPGListCourier::Done(XObject* self) {
  auto* c = static_cast<EPGListCourier*>(self);
  c->Text = c->Description = nullptr;
  c->Start = nullptr;
}

// Reports the objects the courier refers to, so that they stay alive with it. A further object
// field needs a line here and one in Done.
void EPGListCourier::Mark(XObject* self) {
  auto* c = static_cast<EPGListCourier*>(self);
  kit_mark(c->Text);
  kit_mark(c->Start);
  kit_mark(c->Description);
}

KitClass EPGListCourierClass =
    widget_class<KitClass>("Guide::EPGListCourier", &XObjectClass, sizeof(EPGListCourier), [](KitClass& c) {
      c.Done = EPGListCourier::Done;
      c.Mark = EPGListCourier::Mark;
    });

void EPGListItem::Init(XObject* self) {
  EPGListItem* r = as_row(self);
  // The time text is made first, because the colour and font hooks of the row pass their values on
  // to it.
  r->StartText = kit_text_view(r, {kRowTimeX, 0, kRowCaptionInset, kListRow.y2}, &kSkinBook20, kit_string(nullptr, 0));
  if (r->StartText) {
    kit_text_set_colour(r->StartText, kRowText);
    kit_text_set_align(r->StartText, 0, 1);
  }
  r->SetColorNormal(kRowNormal);
  r->SetColorFocused(kRowFocused);
  // Selected looks the same as normal, so that only the focused row stands out.
  r->SetColorSelected(kRowNormal);
  r->SetFrameNormal(&kSkinCellFrame);
  r->SetFrameFocused(&kSkinRowFocusFrame);
  r->SetTextColorNormal(kRowText);
  r->SetTextColorFocused(kRowTextFocused);
  r->SetFont(&kSkinBook20);
  r->SetCaptionInset(kRowCaptionInset);
  r->SetNavRight(1);
  r->Description = r->Title = guide_text(kGuideTexts_NO_INFORMATION);
  // The bounds come last: SetBounds places the time text by the caption inset set above.
  kit_set_bounds(r, kListRow);
}

void EPGListItem::Done(XObject* self) {
  EPGListItem* r = as_row(self);
  r->StartText = nullptr;
  r->Start = nullptr;
  r->Description = r->Title = nullptr;
}

void EPGListItem::Mark(XObject* self) {
  EPGListItem* r = as_row(self);
  kit_mark(r->StartText);
  kit_mark(r->Start);
  kit_mark(r->Description);
  kit_mark(r->Title);
}

void EPGListItem::SetBounds(XObject* self, const KitRect* b) {
  if (auto f = button_op(&KitClass::SetBounds)) {
    f(self, b);
  } else {
    kit_view_set_bounds(as_row(self), *b);
  }
  EPGListItem* r = as_row(self);
  // The time text fills the space from kRowTimeX to the caption. An inset that leaves no room for
  // it is replaced by the standard one, as the text would otherwise get a width of zero or less.
  const int32_t inset = r->CaptionInset > kRowTimeX ? r->CaptionInset : kRowCaptionInset;
  if (r->StartText) kit_view_set_bounds(r->StartText, {kRowTimeX, 0, inset, b->y2 - b->y1});
  bar_under_time(r);
}

int32_t EPGListItem::OnFocusChanged(XObject* self, uint8_t focused) {
  int32_t handled = 0;
  // The base runs first, because the focus changes the frame and the bar is then laid out from the
  // frame's bitmap.
  if (auto f = button_op(&KitClass::OnFocusChanged)) handled = f(self, focused);
  EPGListItem* r = as_row(self);
  if (r->StartText) kit_text_set_colour(r->StartText, focused ? r->TextColorFocused : r->TextColorNormal);
  bar_under_time(r);
  return handled;
}

// The counterpart of SetData: packs the row's programme into a new courier that shares the row's
// strings and start time. Null if none could be made.
XObject* EPGListItem::GetData(XObject* self) {
  EPGListItem* r = as_row(self);
  auto* c = static_cast<EPGListCourier*>(kit_new(&EPGListCourierClass, nullptr));
  if (!c) return nullptr;
  c->Text = r->Title;
  c->Start = r->Start;
  c->Duration = r->Duration;
  c->Description = r->Description;
  c->USRating = r->USRating;
  c->CanadianRating = r->CanadianRating;
  c->Flag = r->Flag;
  return c;
}

// Rows are reused as the window scrolls, so both branches overwrite every programme field; one
// left out would show the previous programme's value. Whatever is not an EPGListCourier turns the
// row into the "No Information" placeholder.
XObject* EPGListItem::SetData(XObject* self, XObject* item) {
  EPGListItem* r = as_row(self);
  if (auto* c = kit_as<EPGListCourier>(item, EPGListCourierClass)) {
    r->Title = c->Text;
    r->SetCaption(c->Text);
    // A courier without a start time leaves the time column blank.
    kit_text_set(r->StartText, c->Start ? guide_clock(c->Start->Hour, c->Start->Minute) : kit_string(nullptr, 0));
    r->Start = c->Start;
    r->Duration = c->Duration;
    r->Description = c->Description;
    r->USRating = c->USRating;
    r->CanadianRating = c->CanadianRating;
    r->Flag = c->Flag;
  } else {
    Core::String* none = guide_text(kGuideTexts_NO_INFORMATION);
    kit_text_set(r->StartText, kit_string(nullptr, 0));
    r->Title = r->Description = none;
    r->SetCaption(none);
    r->Start = nullptr;
    r->Duration = 0;
    r->USRating = r->CanadianRating = 0;
    r->Flag = 0;
  }
  return item;
}

void EPGListItem::OnSetTextColorFocused(XObject* self, uint32_t argb) {
  if (auto f = button_op(&SkinBin::ButtonClassKitClass::OnSetTextColorFocused)) f(self, argb);
  EPGListItem* r = as_row(self);
  // The time text takes the colour at once only if the row is in the state the colour is for;
  // otherwise OnFocusChanged applies it at the next change of focus.
  if (r->StartText && r->focused) kit_text_set_colour(r->StartText, argb);
}

void EPGListItem::OnSetTextColorNormal(XObject* self, uint32_t argb) {
  if (auto f = button_op(&SkinBin::ButtonClassKitClass::OnSetTextColorNormal)) f(self, argb);
  EPGListItem* r = as_row(self);
  if (r->StartText && !r->focused) kit_text_set_colour(r->StartText, argb);
}

void EPGListItem::OnSetFont(XObject* self, const Resources::Font* font) {
  if (auto f = button_op(&SkinBin::ButtonClassKitClass::OnSetFont)) f(self, font);
  EPGListItem* r = as_row(self);
  if (r->StartText) kit_text_set_font(r->StartText, font);
}

SkinBin::ButtonClassKitClass EPGListItemClass = widget_class<SkinBin::ButtonClassKitClass>(
    "Guide::EPGListItem", &SkinBin::ButtonTemplateClass, sizeof(EPGListItem), [](SkinBin::ButtonClassKitClass& c) {
      c.Init = EPGListItem::Init;
      c.Done = EPGListItem::Done;
      c.Mark = EPGListItem::Mark;
      c.SetBounds = EPGListItem::SetBounds;
      c.OnFocusChanged = EPGListItem::OnFocusChanged;
      c.GetData = EPGListItem::GetData;
      c.SetData = EPGListItem::SetData;
      c.OnSetTextColorFocused = EPGListItem::OnSetTextColorFocused;
      c.OnSetTextColorNormal = EPGListItem::OnSetTextColorNormal;
      c.OnSetFont = EPGListItem::OnSetFont;
    });

void EPGProgramList::Init(XObject* self) {
  EPGProgramList* l = as_list(self);
  l->KeepFocusedRow = 1;
  kit_view_set_bounds(l, kListSize);
  // One navigator is made for the whole list, hidden at first, and shared by the twelve rows.
  l->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, l));
  if (l->Navigator) {
    kit_set_bounds(l->Navigator, {kListSize.x2 - 30, 0, kListSize.x2, kListSize.y2});
    kit_view_show(l->Navigator, 0);
  }
  for (int32_t i = 0; i < kListRows; ++i) {
    auto* row = static_cast<EPGListItem*>(kit_new(&EPGListItemClass, l));
    l->Rows[i] = row;
    // A row that could not be made leaves null in Rows, which is why the loops over Rows test each
    // entry.
    if (!row) continue;
    row->OnActivate = kit_slot(l, activated);
    row->Navigator = l->Navigator;
    // The rows are stacked without gaps: at a height of 32, row 2 starts 64 pixels below
    // kListFirstRowY.
    kit_set_bounds(row, kit_rect_move(kListRow, 0, kListFirstRowY + i * (kListRow.y2 - kListRow.y1)));
  }
  l->UpIndicator = kit_image_indicator(l, kListUpIndicator, &kSkinIndicatorUp);
  l->DownIndicator = kit_image_indicator(l, kListDownIndicator, &kSkinIndicatorDown);
  kit_list_set_indicators(l, l->UpIndicator, l->DownIndicator);
  if (l->Rows[0]) kit_group_focus(l, l->Rows[0]);
  // Matches the rows as just built, all of them shown, which the early return in SetRowCount
  // relies on.
  l->RowCount = kListRows;
  l->Selection = 0;
  l->Title = l->Description = guide_text(kGuideTexts_NO_INFORMATION);
}

void EPGProgramList::Done(XObject* self) {
  EPGProgramList* l = as_list(self);
  // The events are held by the middleware, so they have to be released explicitly, and before
  // Source is dropped, because Release also clears the copy in there.
  l->Release();
  l->Channel = nullptr;
  l->Source = nullptr;
  for (EPGListItem*& r : l->Rows) r = nullptr;
  l->Navigator = nullptr;
  l->UpIndicator = l->DownIndicator = nullptr;
  l->FocusedRow = nullptr;
  l->Title = l->Description = nullptr;
  l->Start = nullptr;
}

void EPGProgramList::Mark(XObject* self) {
  EPGProgramList* l = as_list(self);
  kit_mark(l->Channel);
  kit_mark(l->Source);
  for (EPGListItem* r : l->Rows) kit_mark(r);
  kit_mark(l->Navigator);
  kit_mark(l->UpIndicator);
  kit_mark(l->DownIndicator);
  kit_mark(l->FocusedRow);
  kit_mark(l->Title);
  kit_mark(l->Start);
  kit_mark(l->Description);
  // The receivers of the three slots are marked too, so a listener stays alive as long as the list
  // can still call it.
  kit_mark(l->OnSelectionChanged.receiver);
  kit_mark(l->OnMoved.receiver);
  kit_mark(l->OnItemActivated.receiver);
}

int32_t EPGProgramList::HandleEvent(XObject* self, XObject* event) {
  EPGProgramList* l = as_list(self);
  auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Only the press of the four movement keys is taken here; their release and all other keys go on
  // to the base class.
  if (k && k->Down && (k->Code == kKeyUp || k->Code == kKeyDown || k->Code == kKeyPrev || k->Code == kKeyNext)) {
    // A page is the number of visible rows, so a list of 5 programmes pages by 5 and not by 12.
    const int32_t page = l->RowCount > 0 ? l->RowCount : 1;
    int32_t moved = 0;
    switch (k->Code) {
      case kKeyUp: moved = l->Move(-1, false); break;
      case kKeyDown: moved = l->Move(1, false); break;
      case kKeyPrev: moved = l->Move(-page, true); break;
      default: moved = l->Move(page, true); break;
    }
    // The selection is announced only if it moved, whereas OnMoved below is raised for a key at
    // the end of the list as well. The key counts as handled in both cases.
    if (moved != 0) post_selection(l);
    l->UpdateArrows();
    kit_raise(l->OnMoved, l);
    return 1;
  }
  return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
}

int32_t EPGProgramList::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t handled = KeyRouters::KeyRoutingListForm::OnFocusChanged(self, focused);
  EPGProgramList* l = as_list(self);
  if (focused) {
    // The row remembered when the focus left gets it back, unless it has been hidden since.
    if (l->FocusedRow && kit_view_shown(l->FocusedRow)) kit_focus(l->FocusedRow);
  } else {
    l->FocusedRow = l->SelectedRow();
  }
  l->UpdateArrows();
  return handled;
}

XObject* EPGProgramList::GetItem(XObject* self, int32_t index) {
  EPGProgramList* l = as_list(self);
  // Null is the normal answer for an empty channel, not an error: it makes the row show the
  // placeholder.
  if (!l->Source || l->Source->Count < 1) return nullptr;
  return ListDataSource_GetEvent(l->Source, index);
}

Forms::ListFormKitClass EPGProgramListClass =
    widget_class<Forms::ListFormKitClass>("Guide::EPGProgramList", &KeyRouters::KeyRoutingListFormClass,
                                          sizeof(EPGProgramList), [](Forms::ListFormKitClass& c) {
                                            c.Init = EPGProgramList::Init;
                                            c.Done = EPGProgramList::Done;
                                            c.Mark = EPGProgramList::Mark;
                                            c.HandleEvent = EPGProgramList::HandleEvent;
                                            c.OnFocusChanged = EPGProgramList::OnFocusChanged;
                                            c.GetItem = EPGProgramList::GetItem;
                                          });

}  // namespace Guide

// Fetches one programme by its position among all events, not by row. Null comes back only if
// there is no source, no event or no memory; when the middleware refuses an index, the caller
// still gets a courier, with "No Information" as title and description.
Guide::EPGListCourier* ListDataSource_GetEvent(Guide::ListDataSource* self, int32_t index) {
  if (!self || self->Count < 1) return nullptr;
  auto* c = static_cast<Guide::EPGListCourier*>(kit_new(&Guide::EPGListCourierClass, nullptr));
  if (!c) return nullptr;
  c->Start = static_cast<Structures::LocalTime*>(kit_new(&Structures::LocalTimeClass, nullptr));
  TMW_EVENT_INFO r{};
  // A negative index is caught before the cast, which would turn -1 into 4294967295.
  if (index < 0 || TMW_GetEpgEvent(self->Handle, static_cast<uint32_t>(index), &r) != 0) {
    c->Text = c->Description = guide_text(kGuideTexts_NO_INFORMATION);
    return c;
  }
  const struct tm& t = r.StartTime;
  if (c->Start)
    Structures::LocalTime::Set(c->Start, t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_wday,
                               t.tm_yday, t.tm_isdst);
  // The middleware counts in seconds, the guide in minutes. The remainder is dropped: 5400 gives
  // 90, but 90 gives 1.
  c->Duration = static_cast<int32_t>(r.Duration / 60);
  // A missing title and an empty one are treated alike, so a row never appears without text.
  c->Text = r.Title && *r.Title ? kit_string_c(r.Title) : guide_text(kGuideTexts_NO_INFORMATION);
  c->Description =
      r.Description && *r.Description ? kit_string_c(r.Description) : guide_text(kGuideTexts_NO_INFORMATION);
  c->USRating = r.Rating1;
  c->CanadianRating = r.Rating2;
  c->Flag = r.HasCaptions != 0 ? 1 : 0;
  return c;
}

// Mode 0 takes the amount as the position itself, 1 as a step from the present one, 2 as an offset
// from the last event. The return value is the distance moved: with 30 events and position 5, mode
// 2 and amount 0 lead to 29 and return 24.
int32_t ListDataSource_Scroll(Guide::ListDataSource* self, int32_t amount, int32_t mode) {
  if (!self) return 0;
  const int32_t old = self->Position;
  int32_t p = mode == 0 ? amount : mode == 1 ? old + amount : mode == 2 ? self->Count - 1 + amount : 0;
  // An unknown mode goes back to the start, or to -1 when there are no events.
  if (mode < 0 || mode > 2) {
    self->Position = self->Count == 0 ? -1 : 0;
    return self->Position - old;
  }
  // The order of the two limits matters for an empty source: the upper one comes last and makes
  // the position -1, the same "no event" value as above.
  if (p < 0) p = 0;
  if (p > self->Count - 1) p = self->Count - 1;
  self->Position = p;
  return p - old;
}
