// The surf guide (surf_guide.h).
#include "tvapp/gui/guide/surf_guide.h"

#include <cstdio>

#include "guide_texts.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/channels/time_date_banner.h"
#include "tvapp/gui/data/channel_table.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/guide/guide_keys.h"
#include "tvapp/gui/guide/surf_info_region.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace Guide {

namespace {

// OnStatusChanged leaves the guide alone while either of these two bits is set: a status of 0x10
// or 0x80 is skipped, while 0x0F lets the refresh through.
constexpr int32_t kStatusBusyMask = 0x90;
constexpr uint32_t kRegionClosing = 5;
// Three pieces side by side fill x 0 to 726: two ends 8 wide and a middle of 710. A change to one
// edge has to be made in its neighbour too.
constexpr KitRect kBackgrounds[3] = {{0, 0, 8, 114}, {8, 0, 718, 114}, {718, 0, 726, 114}};
constexpr KitRect kArrowsBounds{0, 0, 202, 48};

SurfGuideMain* as_guide(XObject* self) { return static_cast<SurfGuideMain*>(self); }
ChannelRow* as_row(XObject* self) { return static_cast<ChannelRow*>(self); }
ChannelRowItem* as_cell(XObject* self) { return static_cast<ChannelRowItem*>(self); }

// The format has to take a string, an int, a string and an int in that order, as the arguments are
// handed on unchecked. Nothing is written unless bit 0 of the debug mask is set.
void trace(const char* format, const char* a, int32_t x, const char* b, int32_t y) {
  if (!(gui_debug_mask & 1)) return;
  gui_console("(APP:SurfGuide: ");
  gui_console(format, a, static_cast<int>(x), b, static_cast<int>(y));
  gui_console(")\n");
}

Views::Text* text_view(XObject* owner, const KitRect& r, uint32_t colour) {
  Views::Text* t = kit_text_view(owner, r, &kSkinBook20, kit_string(nullptr, 0));
  if (t) {
    kit_text_set_colour(t, colour);
    kit_text_set_align(t, 0, 1);
  }
  return t;
}

// The look of the channel button and the cells.
void cell_look(SkinBin::ButtonClass* b) {
  b->SetColorNormal(kCellNormal);
  b->SetColorFocused(kCellFocused);
  b->SetColorSelected(kCellNormal);
  b->SetFrameNormal(&kSkinCellFrame);
  b->SetFrameFocused(&kSkinRowFocusFrame);
  b->SetTextColorNormal(kCellText);
  b->SetTextColorFocused(kCellTextFocused);
  b->SetFont(&kSkinBook20);
}

// Only the right edge moves. The neighbouring cells stay where they are, so a caller that widens a
// cell has to move the following ones itself.
void set_width(Core::View* v, int32_t width) {
  if (v) kit_set_bounds(v, {v->bounds.x1, v->bounds.y1, v->bounds.x1 + width, v->bounds.y2});
}
void move_x(Core::View* v, int32_t x) {
  if (v) kit_view_move_to(v, x, v->bounds.y1);
}

// ---- The cell ----

// ---- The row ----

// ---- The guide ----

void restart(SurfGuideMain* g) { guide_restart_timer(g->InactivityTimer); }

// The close is posted instead of run in place, so a key handler can finish with the guide still
// intact. CloseSlot drops a second request once Closed is set.
void post_close(SurfGuideMain* g) { kit_post(kit_slot(g, SurfGuideMain::CloseSlot), g); }

// The channel button shown (the focus on it) and the row with its second and third labels hidden.
void show_button(SurfGuideMain* g) {
  // The button is shown and focused before the row is hidden, so the focus is not left on a hidden
  // view. The first time label stays, as it belongs to the button as well.
  kit_view_show(g->ChannelButton, 1);
  kit_focus(g->ChannelButton);
  kit_view_show(g->Row, 0);
  for (int32_t i = 1; i < 3; ++i) {
    kit_view_show(g->TimeLabels[i], 0);
    kit_view_show(g->Separators[i], 0);
  }
}

// OK on the button or a cell, the guide and info keys: true when the guide closes.
bool toggle(SurfGuideMain* g) {
  if (g->Entry) {
    auto* ok = static_cast<Core::KeyEvent*>(kit_new(&Events::KeyEventClass, nullptr));
    // An open channel entry gets the press as a new Enter key, because a slot call carries no key
    // event of its own. The guide then stays open.
    if (ok) {
      ok->Code = kKeyEnter;
      ok->Down = 1;
      kit_handle(g->Entry, ok);
    }
    return false;
  }
  if (!g->InfoRegion) return false;
  // The first press brings up the information and the second closes the guide. Only the second
  // answers true, which tells HandleEvent not to start the timer again.
  if (g->InfoRegion->visible) {
    post_close(g);
    return true;
  }
  g->InfoRegion->SetVisible(1);
  if (gui_debug_mask & 1) gui_console("(APP:SurfGuide: information shown)\n");
  restart(g);
  return false;
}

bool focused_in(Core::View* v) { return v && v->focused; }

Core::String* start_of(const ChannelRowCourier* c) {
  return c && c->Start ? surf_clock(c->Start->Hour, c->Start->Minute) : kit_string(nullptr, 0);
}

}  // namespace

// The cast turns a negative length into a huge unsigned one, which falls into the full-row case
// with everything from 90 minutes up. Below that the width is proportional: 30 minutes give
// kCellWidth, 60 give twice that and 45 one and a half times. Multiplying before dividing keeps
// the lengths that are not multiples of 30 from being rounded down to whole half hours.
int32_t ChannelRowItem_Width(int32_t minutes) {
  return static_cast<uint32_t>(minutes) < 90u ? minutes * kCellWidth / 30 : kFullRow;
}

// Hours above 12 are reduced by 12 and the minute is padded to two digits: 20:05 becomes "8", the
// separator text and "05".
Core::String* surf_clock(int32_t hour, int32_t minute) {
  char m[12];  // any int
  std::snprintf(m, sizeof m, "%02d", static_cast<int>(minute));
  return kit_string_concat(
      kit_string_concat(kit_string_int(hour > 12 ? hour - 12 : hour), guide_text(kGuideTexts_TIME_SEPARATOR)),
      kit_string_c(m));
}

int32_t ChannelRow::Scroll(int32_t amount, int32_t mode) {
  return Source ? DataSource_Scroll(Source, amount, mode) : -1;
}

// Setting a cell's data also sets its width from the programme's length, so Arrange has to come
// last: it places the cells by those widths.
void ChannelRow::Reload() {
  for (int32_t i = 0; i < kRowCells; ++i)
    if (Cells[i]) kit_ctrl_set_data(Cells[i], DataSource_GetCellData(Source, i));
  Arrange();
}

ChannelRowItem* ChannelRow::FocusedCell() const {
  for (ChannelRowItem* c : Cells)
    if (c && focus == c) return c;
  return nullptr;
}

void ChannelRow::Arrange() {
  if (!Source) {
    kit_trace(guide_text(kGuideTexts_TRACE_NO_SOURCE));
    return;
  }
  const int32_t count = Source->Count;
  kit_indicator_set_state(LeftIndicator, Source->Position > 0);
  // The right indicator lights when events lie beyond the cells. With three cells and five events
  // it is on at position 1 (4 < 5) and off at position 2 (5 < 5).
  kit_indicator_set_state(RightIndicator, Source->Position + kRowCells < count);
  ChannelRowItem** c = Cells;
  if (!c[0] || !c[1] || !c[2]) return;
  // A single event fills the row however short it is, and two events share it equally. Both cases
  // override the widths that SetData worked out from the durations.
  if (count == 1 && kit_view_width(c[0]) < kFullRow) set_width(c[0], kFullRow);
  if (count == 2) {
    set_width(c[0], kHalfRow);
    set_width(c[1], kHalfRow);
  }
  // The cells are laid edge to edge from the left. The second has to be moved first, since the
  // third is placed at the second's new right edge.
  move_x(c[1], c[0]->bounds.x2);
  move_x(c[2], c[1]->bounds.x2);
  // A first cell wide enough to push the second past the row's right edge hides both followers.
  // The edges kept here are relative to the row, and 0 tells PlaceTimeLabels that there is no cell
  // to label.
  if (c[1]->bounds.x1 < kRowRightEdge) {
    kit_view_show(c[1], 1);
    SecondEdge = c[1]->bounds.x1;
    const bool third = c[2]->bounds.x1 < kThirdCellLimit;
    kit_view_show(c[2], third);
    ThirdEdge = third ? c[2]->bounds.x1 : 0;
  } else {
    kit_view_show(c[1], 0);
    kit_view_show(c[2], 0);
    SecondEdge = ThirdEdge = 0;
  }
  for (int32_t i = 0; i < kRowCells; ++i) {
    if (focus != c[i]) continue;
    // The focused cell's right arrow depends on the next cell being enabled and visible, so this
    // has to follow the visibility choices above. The last cell has no neighbour and goes by the
    // right indicator, that is, by whether more events can be scrolled in.
    const bool further = i < 2 ? c[i + 1]->Enabled && c[i + 1]->visible : RightIndicator && RightIndicator->State;
    c[i]->SetNavRight(further ? 1 : 0);
  }
}

void ChannelRow::SetActivateSlot(const KitSlot& slot) {
  for (ChannelRowItem* c : Cells)
    if (c) c->OnActivate = slot;
}

// Answers -1 and leaves the display as it was when there is no current channel, and 0 once the
// channel has been handed to ShowChannel.
int32_t SurfGuideMain::Refresh() {
  Structures::TMW_VIRTUAL_CHANNEL* channel = DataSource_GetCurrentChannel(0);
  if (!channel) return -1;
  if (TimeBanner) TimeBanner->SetVisible(1);
  ShowChannel(channel);
  return 0;
}

void SurfGuideMain::ShowChannel(Structures::TMW_VIRTUAL_CHANNEL* channel) {
  if (!channel || !Source || !Row) return;
  // The index is read before the source changes channel, because it is compared below with the new
  // channel's event count.
  const int32_t old = Row->CurrentIndex();
  DataSource_SetChannel(Source, channel);
  Row->Reload();
  const int32_t count = Source->Count;
  // The focus may have been on an event the new list does not reach. With old index 3 and two
  // events, 3 > 1 and the row is scrolled by mode 2; with one event or none there is nothing to
  // move through, so the row is reset and the focus goes back to the channel button.
  if (Row->focused && old > count - 1) {
    if (count < 2) {
      Row->Scroll(0, 0);
      Row->Reload();
      show_button(this);
    } else {
      Row->Scroll(0, 2);
      Row->Reload();
    }
  }
  EventInfo* current = DataSource_GetCurrentEvent(Source);
  if (ChannelButton) {
    ChannelButton->SetCaption(current ? current->Title : kit_string(nullptr, 0));
    // The same limit as the right key in HandleEvent: the row can be entered only when there are
    // at least two events.
    ChannelButton->SetNavRight(count > 1 ? 1 : 0);
  }
  trace("%s%i%s%i", "ShowChannel ", channel->Major, ".", channel->Minor);
  // Major 7 and minor 2 give "7", the separator text and "2"; a negative minor leaves "7" alone. A
  // major below 1 counts as no number, which empties the text and turns off the signal display.
  if (channel->Major >= 1) {
    Core::String* number = kit_string_int(channel->Major);
    if (channel->Minor >= 0)
      number = kit_string_concat(kit_string_concat(number, guide_text(kGuideTexts_NUMBER_SEPARATOR)),
                                 kit_string_int(channel->Minor));
    kit_text_set(NumberText, number);
    if (InfoRegion) InfoRegion->ShowSignal(1);
  } else {
    kit_text_set(NumberText, kit_string(nullptr, 0));
    if (InfoRegion) InfoRegion->ShowSignal(0);
  }
  Structures::ChannelData* data = DataSource_GetChannelData(channel);
  kit_text_set(NameText, data && data->Name ? data->Name : kit_string(nullptr, 0));
  if (Source->Handle != 0) {
    for (int32_t i = 0; i < count && i < 3; ++i) {
      EventInfo* e = DataSource_GetEvent(Source, Source->Handle, i);
      kit_text_set(TimeLabels[i],
                   e && e->Start ? surf_clock(e->Start->Hour, e->Start->Minute) : kit_string(nullptr, 0));
      // While the button has the focus the row is hidden, so only the first start time is shown.
      // The other two appear only when the row is focused.
      kit_view_show(TimeLabels[i], i == 0 || Row->focused);
    }
  }
  UpdateInfoRegion();
}

// Each call fills a new courier from the source's current event and channel, so it has to run
// after the source has changed. A missing video label becomes an empty string, and missing channel
// data counts as not digital.
void SurfGuideMain::UpdateInfoRegion() {
  if (!InfoRegion || !Source) return;
  auto* c = static_cast<InfoRegionCourier*>(kit_new(&InfoRegionCourierClass, nullptr));
  if (!c) return;
  Core::String* video = DataSource_GetVideoFormatLabel(0);
  c->Video = video ? video : kit_string(nullptr, 0);
  c->Audio = DataSource_GetAudioLabel(Source, 0);
  Structures::ChannelData* data = DataSource_GetChannelData(Source->Channel);
  c->Text = DataSource_InfoText(DataSource_GetCurrentEvent(Source), data ? data->Digital : 0);
  InfoRegion->SetData(c);
}

void SurfGuideMain::PlaceTimeLabels() {
  if (!Row) return;
  // The edges come from the row's last Arrange, so the row has to be reloaded before this runs.
  // Entry 0 only fills the place of the first label, which does not move.
  const int32_t edges[3] = {0, Row->SecondEdge, Row->ThirdEdge};
  for (int32_t i = 1; i < 3; ++i) {
    // Each label shows its own cell's start (the labels follow the cells as the row scrolls).
    auto* data =
        Row->Cells[i] ? kit_as<ChannelRowCourier>(kit_ctrl_get_data(Row->Cells[i]), ChannelRowCourierClass) : nullptr;
    // A cell without a title or with duration 0 answers no data, and its label and separator are
    // hidden. Otherwise the edge is shifted from row to guide coordinates: a row at x 100 with an
    // edge at 200 puts the label at 300 and the separator at 298.
    if (edges[i] != 0 && data) {
      const int32_t x = Row->bounds.x1 + edges[i];
      kit_text_set(TimeLabels[i], start_of(data));
      move_x(TimeLabels[i], x);
      kit_view_show(TimeLabels[i], 1);
      move_x(Separators[i], x - 2);
      kit_view_show(Separators[i], 1);
    } else {
      kit_view_show(TimeLabels[i], 0);
      kit_view_show(Separators[i], 0);
    }
  }
  ChannelRowItem* focused = Row->FocusedCell();
  auto* data = focused ? kit_as<ChannelRowCourier>(kit_ctrl_get_data(focused), ChannelRowCourierClass) : nullptr;
  // The first label keeps its place but takes the start time of whichever cell has the focus. With
  // no cell focused its text is left as it is.
  if (data) kit_text_set(TimeLabels[0], start_of(data));
}

void SurfGuideMain::Close() {
  // Set before anything is taken down, so a close still waiting in the queue or coming from the
  // timer finds it and returns.
  Closed = 1;
  if (gui_debug_mask & 1) gui_console("(APP:SurfGuide: closed)\n");
  if (InfoRegion) {
    // The region and the banner have timers of their own, which are stopped before the views leave
    // their groups. The parent test covers one that is in no group.
    kit_timer_enable(InfoRegion->SignalTimer, 0);
    if (InfoRegion->parent) kit_group_remove(InfoRegion);
  }
  if (TimeBanner) {
    kit_timer_enable(TimeBanner->RefreshTimer, 0);
    if (TimeBanner->parent) kit_group_remove(TimeBanner);
  }
  if (Source) DataSource_Release(Source);
  if (ChannelEntry::ChannelEntry* e = Entry) {
    // The field is cleared before the entry is removed, so whatever the removal sets off sees no
    // open entry. The local pointer serves for the rest.
    Entry = nullptr;
    kit_timer_enable(e->InactivityTimer, 0);
    if (e->parent) kit_group_remove(e);
  }
  kit_timer_enable(InactivityTimer, 0);
  // A modal guide ends its modal run; otherwise the closed slot is posted to tell whoever opened
  // it.
  if (modal) {
    kit_modal_end(this);
  } else {
    kit_post(closed, this);
  }
}

// Both the inactivity timer and post_close end up here, possibly after the guide has gone or has
// been removed, so all three conditions are tested before Close runs.
void SurfGuideMain::CloseSlot(XObject* self, XObject*) {
  SurfGuideMain* g = as_guide(self);
  if (!kit_alive(g) || !g->parent || g->Closed) return;  // closed already
  g->Close();
}

void SurfGuideMain::Toggle(XObject* self, XObject*) { toggle(as_guide(self)); }

// The row raises this after its Reload, so the new edges and cell data are ready for the labels.
// Moving along the row also counts as activity.
void SurfGuideMain::OnRowMoved(XObject* self, XObject*) {
  SurfGuideMain* g = as_guide(self);
  g->UpdateInfoRegion();
  g->PlaceTimeLabels();
  restart(g);
}

void SurfGuideMain::OnEntryDone(XObject* self, XObject* sender) {
  SurfGuideMain* g = as_guide(self);
  // The sender is taken out of its group whether or not it is still the current entry, but Entry
  // is cleared only if it is that one, so a late notice cannot drop a newer entry.
  if (auto* v = kit_as<Core::View>(sender, Core::ViewClass)) {
    if (v->parent) kit_group_remove(v);
  }
  if (sender == g->Entry) g->Entry = nullptr;
  if (kit_alive(g) && g->parent) restart(g);  // the 20 s count again once the entry is done
}

void SurfGuideMain::OnStatusChanged(XObject* self, XObject*) {
  SurfGuideMain* g = as_guide(self);
  kit_trace(guide_text(kGuideTexts_TRACE_STATUS));
  if (!g->parent || !g->Status || (g->Status->MainStatus & kStatusBusyMask) != 0) return;
  g->Refresh();
  restart(g);
}

void ChannelRowItem::Init(XObject* self) {
  ChannelRowItem* c = as_cell(self);
  cell_look(c);
  // An empty title is how the cell says it holds no programme. The bounds below are a starting
  // size that ChannelRow::Init replaces with the cell's place in the row.
  c->Title = kit_string(nullptr, 0);
  kit_set_bounds(c, {0, 0, kCellWidth, 28});
}

void ChannelRowItem::Done(XObject* self) {
  ChannelRowItem* c = as_cell(self);
  c->Title = nullptr;
  c->Start = nullptr;
}

void ChannelRowItem::Mark(XObject* self) {
  kit_mark(as_cell(self)->Title);
  kit_mark(as_cell(self)->Start);
}

// Answers null for an empty cell, which PlaceTimeLabels relies on to hide a label. Otherwise the
// fields are put in a new courier, so changing it does not change the cell.
XObject* ChannelRowItem::GetData(XObject* self) {
  ChannelRowItem* c = as_cell(self);
  if (kit_string_length(c->Title) == 0 || c->Duration == 0) return nullptr;
  auto* r = static_cast<ChannelRowCourier*>(kit_new(&ChannelRowCourierClass, nullptr));
  if (!r) return nullptr;
  r->Title = c->Title;
  r->Duration = c->Duration;
  r->Start = c->Start;
  return r;
}

XObject* ChannelRowItem::SetData(XObject* self, XObject* item) {
  ChannelRowItem* c = as_cell(self);
  if (auto* r = kit_as<ChannelRowCourier>(item, ChannelRowCourierClass)) {
    c->Title = r->Title ? r->Title : kit_string(nullptr, 0);
    c->Duration = r->Duration;
    c->Start = r->Start;
    c->SetCaption(c->Title);
    set_width(c, ChannelRowItem_Width(c->Duration));
  } else {
    // Anything but a row courier empties the cell. Duration, Start and the width keep their old
    // values, but the empty title is enough for GetData to answer null.
    c->Title = kit_string(nullptr, 0);
    c->SetCaption(c->Title);
  }
  return item;
}

SkinBin::ButtonClassKitClass ChannelRowItemClass =
    widget_class<SkinBin::ButtonClassKitClass>("Guide::ChannelRowItem", &SkinBin::ButtonTemplateClass,
                                               sizeof(ChannelRowItem), [](SkinBin::ButtonClassKitClass& c) {
                                                 c.Init = ChannelRowItem::Init;
                                                 c.Done = ChannelRowItem::Done;
                                                 c.Mark = ChannelRowItem::Mark;
                                                 c.GetData = ChannelRowItem::GetData;
                                                 c.SetData = ChannelRowItem::SetData;
                                               });

void ChannelRow::Init(XObject* self) {
  ChannelRow* r = as_row(self);
  kit_view_set_bounds(r, kRowSize);
  r->Arrows = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, r));
  if (r->Arrows) {
    kit_set_bounds(r->Arrows, kArrowsBounds);
    kit_view_show(r->Arrows, 0);
  }
  for (int32_t i = 0; i < kRowCells; ++i) {
    auto* c = static_cast<ChannelRowItem*>(kit_new(&ChannelRowItemClass, r));
    r->Cells[i] = c;
    if (!c) continue;
    // The cells share the row's one navigator, which starts hidden.
    c->Navigator = r->Arrows;
    kit_set_bounds(c, kRowCellBounds[i]);
  }
  r->LeftIndicator = kit_image_indicator(r, kRowLeftIndicator, &kSkinNavLeft);
  r->RightIndicator = kit_image_indicator(r, kRowRightIndicator, &kSkinNavRight);
  kit_indicator_set_state(r->LeftIndicator, 0);
  kit_indicator_set_state(r->RightIndicator, 0);
  if (r->Cells[0]) kit_group_focus(r, r->Cells[0]);
}

void ChannelRow::Done(XObject* self) {
  ChannelRow* r = as_row(self);
  for (ChannelRowItem*& c : r->Cells) c = nullptr;
  r->LeftIndicator = r->RightIndicator = nullptr;
  r->Arrows = nullptr;
  r->Source = nullptr;
}

void ChannelRow::Mark(XObject* self) {
  ChannelRow* r = as_row(self);
  for (ChannelRowItem* c : r->Cells) kit_mark(c);
  kit_mark(r->LeftIndicator);
  kit_mark(r->RightIndicator);
  kit_mark(r->Arrows);
  kit_mark(r->Source);
  // The slot refers to its receiver as the fields refer to their objects, so the receiver is
  // marked with them.
  kit_mark(r->OnMoved.receiver);
}

int32_t ChannelRow::HandleEvent(XObject* self, XObject* event) {
  ChannelRow* r = as_row(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (k && (k->Code == kKeyRight || k->Code == kKeyLeft)) {
    // Left and right scroll the source instead of moving the focus directly. A nonzero result
    // means the position changed, so the cells are reloaded first and the guide is told
    // afterwards.
    const int32_t moved = r->Scroll(k->Code == kKeyRight ? 1 : -1, 1);
    if (moved != 0) {
      r->Reload();
      kit_raise(r->OnMoved, r);
      return 1;
    }
    // Left at the first entry goes on to the guide, which returns to the channel button. Right at
    // the last entry is swallowed here.
    if (k->Code == kKeyLeft) return kit_pass_to_owner(self, event);  // already at the first entry
    return 1;
  }
  return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
}

int32_t ChannelRow::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t handled = KeyRouters::KeyRoutingListForm::OnFocusChanged(self, focused);
  ChannelRow* r = as_row(self);
  // Losing the focus changes nothing in the cells. Gaining it sets which of them can be reached
  // for the number of events held.
  if (!focused || !r->Source) return handled;
  ChannelRowItem** c = r->Cells;
  const int32_t count = r->Source->Count;
  if (count == 1) {
    if (c[0] && kit_view_width(c[0]) < kFullRow) set_width(c[0], kFullRow);
    kit_ctrl_enable(c[1], 0);
    kit_ctrl_enable(c[2], 0);
    return handled;
  }
  for (int32_t i = 0; i < kRowCells; ++i) {
    if (!c[i]) continue;
    // With exactly two events the third cell gets no left arrow, as it is disabled below.
    if (i < 2 || count != 2) c[i]->SetNavLeft(1);
    kit_ctrl_enable(c[i], 1);
  }
  if (count == 2) {
    // With two events the second is the last, so it offers no way right. The halves match those in
    // Arrange, and the third cell, enabled by the loop, is disabled again.
    if (c[1]) c[1]->SetNavRight(0);
    set_width(c[0], kHalfRow);
    if (c[0] && c[1]) {
      set_width(c[1], kHalfRow);
      move_x(c[1], c[0]->bounds.x2);
    }
    kit_ctrl_enable(c[2], 0);
  }
  return handled;
}

Forms::ListFormKitClass ChannelRowClass = widget_class<Forms::ListFormKitClass>(
    "Guide::ChannelRow", &KeyRouters::KeyRoutingListFormClass, sizeof(ChannelRow), [](Forms::ListFormKitClass& c) {
      c.Init = ChannelRow::Init;
      c.Done = ChannelRow::Done;
      c.Mark = ChannelRow::Mark;
      c.HandleEvent = ChannelRow::HandleEvent;
      c.OnFocusChanged = ChannelRow::OnFocusChanged;
    });

void SurfGuideMain::Init(XObject* self) {
  SurfGuideMain* g = as_guide(self);
  kit_view_set_bounds(g, kSurfGuideSize);
  for (int32_t i = 0; i < 3; ++i) g->Background[i] = kit_frame_view(g, kBackgrounds[i], &kSkinDialogPanel);
  // The number's blue reads on a light ground, not on the dark panel.
  g->NumberGround = kit_frame_view(g, kSurfNumberGround, &kSkinNumberGround);
  g->NumberText = text_view(g, kSurfNumber, kSurfNumberColour);
  g->NameText = text_view(g, kSurfName, kSurfNameColour);
  for (int32_t i = 0; i < 3; ++i) {
    g->Separators[i] = kit_rectangle(g, kSurfSeparators[i], kSurfSeparatorColour);
    if (i > 0) kit_view_show(g->Separators[i], 0);
  }
  g->Arrows = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, g));
  g->ChannelButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, g));
  if (g->ChannelButton) {
    cell_look(g->ChannelButton);
    kit_set_bounds(g->ChannelButton, kSurfButton);
    g->ChannelButton->Navigator = g->Arrows;
    g->ChannelButton->OnActivate = kit_slot(g, SurfGuideMain::Toggle);
  }
  g->Source = static_cast<DataSource*>(kit_new(&DataSourceClass, g));
  // The left and right keys test Count, so it has a starting value for presses that come before a
  // channel is loaded.
  if (g->Source) g->Source->Count = kInitialCount;
  g->Row = static_cast<ChannelRow*>(kit_new(&ChannelRowClass, g));
  if (g->Row) {
    kit_set_bounds(g->Row, kSurfRow);
    kit_view_show(g->Row, 0);
    // The row works on the guide's own source, not a copy, so scrolling the row also changes what
    // the guide reads for its labels and information.
    g->Row->Source = g->Source;
    g->Row->OnMoved = kit_slot(g, SurfGuideMain::OnRowMoved);
    g->Row->SetActivateSlot(kit_slot(g, SurfGuideMain::Toggle));
  }
  for (int32_t i = 0; i < 3; ++i) {
    g->TimeLabels[i] = text_view(g, kSurfTimeLabels[i], kSurfTimeColour);
    kit_view_show(g->TimeLabels[i], 0);
  }
  if (g->Arrows) {
    kit_set_bounds(g->Arrows, kArrowsBounds);
    kit_view_show(g->Arrows, 0);
    // The arrows were made before the row and the time labels, so they are raised once those
    // exist.
    kit_bring_to_front(g->Arrows);
  }
  g->InactivityTimer = kit_timer(g, kSurfInactivityMs, 0, kit_slot(g, SurfGuideMain::CloseSlot));
  restart(g);
  g->Status = Structures::AcquiredStatus::Shared();
  // The shared status outlives this guide, so Done has to detach the observer with the same
  // receiver and function.
  if (g->Status) kit_attach_observer(kit_slot(g, SurfGuideMain::OnStatusChanged), g->Status);
  if (g->ChannelButton) kit_group_focus(g, g->ChannelButton);
}

void SurfGuideMain::Done(XObject* self) {
  SurfGuideMain* g = as_guide(self);
  if (g->Status) kit_detach_observer(kit_slot(g, SurfGuideMain::OnStatusChanged), g->Status);
  kit_timer_enable(g->InactivityTimer, 0);
  if (g->Source) DataSource_Release(g->Source);
  for (Views::Frame*& b : g->Background) b = nullptr;
  g->NumberGround = nullptr;
  for (Views::Rectangle*& s : g->Separators) s = nullptr;
  for (Views::Text*& t : g->TimeLabels) t = nullptr;
  g->NumberText = g->NameText = nullptr;
  g->ChannelButton = nullptr;
  g->Row = nullptr;
  g->Source = nullptr;
  g->InactivityTimer = nullptr;
  g->Arrows = nullptr;
  // Init does not make the region, the banner or the navigator. They are set from outside, which
  // is why the other methods test the first two for null.
  g->InfoRegion = nullptr;
  g->TimeBanner = nullptr;
  g->Navigator = nullptr;
  g->Entry = nullptr;
  g->Status = nullptr;
}

void SurfGuideMain::Mark(XObject* self) {
  SurfGuideMain* g = as_guide(self);
  for (Views::Frame* b : g->Background) kit_mark(b);
  kit_mark(g->NumberGround);
  for (Views::Rectangle* s : g->Separators) kit_mark(s);
  for (Views::Text* t : g->TimeLabels) kit_mark(t);
  for (XObject* o :
       {static_cast<XObject*>(g->NumberText), static_cast<XObject*>(g->NameText),
        static_cast<XObject*>(g->ChannelButton), static_cast<XObject*>(g->Row), static_cast<XObject*>(g->Source),
        static_cast<XObject*>(g->InactivityTimer), static_cast<XObject*>(g->Arrows),
        static_cast<XObject*>(g->InfoRegion), static_cast<XObject*>(g->TimeBanner), static_cast<XObject*>(g->Entry),
        static_cast<XObject*>(g->Status)})
    kit_mark(o);
}

int32_t SurfGuideMain::HandleEvent(XObject* self, XObject* event) {
  SurfGuideMain* g = as_guide(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) {
    // Of the events that are not key presses, only a rating region update with region 5 closes the
    // guide. It is still passed on, so the owner sees it too.
    auto* region = kit_as<::Events::RatingRegionUpdateEvent>(event, ::Events::RatingRegionUpdateEventClass);
    if (region && region->Region == kRegionClosing) {
      kit_trace(guide_text(kGuideTexts_TRACE_REGION));
      post_close(g);
      return kit_pass_to_owner(self, event);
    }
    return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  }
  const uint16_t code = k->Code;
  // These keys skip the switch, so they neither close the guide nor restart its timer here.
  if (guide_is_owner_key(code)) return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
  const int32_t count = g->Source ? g->Source->Count : 0;
  switch (code) {
    case kKeyGuide:
    case kKeyInfo:
      if (g->Entry) {
        kit_handle(g->Entry, k);
        // The key goes to the open entry, and the information is hidden if it was showing.
        if (g->InfoRegion && g->InfoRegion->visible) g->InfoRegion->SetVisible(0);
      } else if (toggle(g)) {
        return 1;
      }
      break;
    case kKeyUp:
    case kKeyDown:
      if (g->InfoRegion) {
        // The first up or down only shows the information; later presses go to the region itself.
        if (g->InfoRegion->visible) {
          kit_handle(g->InfoRegion, k);
        } else {
          g->InfoRegion->SetVisible(1);
        }
      }
      break;
    case kKeyLeft:
      if (g->Entry) {
        kit_handle(g->Entry, k);
      } else if (count >= 2 && focused_in(g->Row)) {
        show_button(g);
      } else {
        post_close(g);
        return 1;
      }
      break;
    case kKeyRight:
      if (g->Entry) {
        kit_handle(g->Entry, k);
      } else if (count >= 2 && focused_in(g->ChannelButton)) {
        kit_view_show(g->Row, 1);
        kit_focus(g->Row);
        // The row gets the same press, so it moves one event on at once: the button already stood
        // for the current programme. The row has to be shown and focused before that, and the
        // button is hidden only once the focus has left it.
        kit_handle(g->Row, k);
        kit_view_show(g->ChannelButton, 0);
      }
      break;
    default:
      if (guide_is_entry_key(code)) {
        // The opening carries what a new entry needs: its navigator, the slot called when it is
        // done, the guide's timer and its place on the screen. The return skips the timer restart
        // below.
        const GuideEntryOpening opening{
            g->Navigator, kit_slot(g, SurfGuideMain::OnEntryDone), g->InactivityTimer,
            [](::ChannelEntry::ChannelEntry* e) { kit_view_move_to(e, kSurfEntryBounds.x1, kSurfEntryBounds.y1); }};
        return guide_entry_key(&g->Entry, k, opening);
      }
      // Any other key closes the guide and still goes to the owner, so the press is not lost.
      post_close(g);
      return kit_pass_to_owner(self, event);
  }
  // While an entry is open the guide's timer is not restarted here; OnEntryDone does that once the
  // entry has finished.
  if (!g->Entry) restart(g);
  return 1;
}

int32_t SurfGuideMain::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t handled = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  SurfGuideMain* g = as_guide(self);
  // The guide counts down only while it has the focus and no entry is open. Without the focus the
  // timer is stopped, so it cannot close the guide from behind another view.
  if (focused) {
    if (!g->Entry) restart(g);
  } else {
    kit_timer_enable(g->InactivityTimer, 0);
  }
  return handled;
}

KeyRouters::KeyRoutingFormKitClass SurfGuideMainClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("Guide::SurfGuideMain", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(SurfGuideMain), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = SurfGuideMain::Init;
                                                       c.Done = SurfGuideMain::Done;
                                                       c.Mark = SurfGuideMain::Mark;
                                                       c.HandleEvent = SurfGuideMain::HandleEvent;
                                                       c.OnFocusChanged = SurfGuideMain::OnFocusChanged;
                                                     });

}  // namespace Guide
