// The scan result lists (scan_lists.h).
#include "tvapp/gui/scanlists/scan_lists.h"

#include <algorithm>
#include <cstdio>

#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/widgets/base/navigator.h"
#include "tvapp/gui/widgets/rows/skin_channel_rows.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

namespace ScanChannels {

namespace {

ScanListForm* as_list(XObject* self) { return static_cast<ScanListForm*>(self); }

// Signed on purpose of the arithmetic with First, which is -1 for an empty list; a table that is
// missing counts as empty.
int32_t count(const ScanListForm* l) { return l->Table ? static_cast<int32_t>(l->Table->Count) : 0; }

// The row's focused look again after its arrows changed.
void reskin(::Button::ButtonClass* row) {
  // A row without the focus is left alone, since the call below would give it the focused look.
  if (!row || !row->focused) return;
  if (auto f = kit_op(row, &KitClass::OnFocusChanged, nullptr)) f(row, 1);
}

// What differs between the lists: the row class, how many rows, the list's size, the rows' right
// edge and the place of the lower indicator.
struct Layout {
  KitClass* row_class;
  int32_t rows;
  KitRect size;
  int32_t row_right;
  KitRect lower;
};

// Shared body of the three Init slots. Rows and helpers are created as children of the list, and
// the closing Reload brings the empty list into its resting state, with First at -1 and no row
// shown.
void make(ScanListForm* l, const Layout& g) {
  l->Table = static_cast<Structures::TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, l));
  l->LowerIndicator_ = kit_image_indicator(l, g.lower, &kSkinIndicatorDown);
  l->UpperIndicator_ = kit_image_indicator(l, {34, 11, 64, 31}, &kSkinIndicatorUp);
  l->Rows.fill(nullptr);
  l->RowCount = g.rows;
  l->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, l));
  l->FocusFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, l));
  kit_set_bounds(l->Navigator, {-5, 1, 351, 67});
  kit_set_bounds(l->FocusFrame, {7, 13, 339, 55});
  for (int32_t k = 0; k < g.rows; ++k) {
    auto* row = static_cast<::Button::ButtonClass*>(kit_new(g.row_class, l));
    if (!row) continue;
    // Rows are 30 high at a pitch of 36: row 0 spans 29 to 59, and row 7 spans 281 to 311, ending
    // where the eight-row list's lower indicator begins.
    kit_set_bounds(row, {19, 29 + 36 * k, g.row_right, 59 + 36 * k});
    kit_view_show(row, 0);
    row->SetNavDown(1);
    row->SetNavLeft(1);
    // Rows below the first can always go up within the window. Only row 0 depends on the scroll
    // position, and UpdateArrows sets its arrow later.
    row->SetNavUp(k > 0 ? 1 : 0);
    // All rows share one navigator and one focus frame, so only one row at a time can show them.
    row->Navigator = l->Navigator;
    row->FocusFrame = l->FocusFrame;
    l->Rows[static_cast<size_t>(k)] = row;
  }
  if (l->Rows[0]) kit_group_focus(l, l->Rows[0]);
  kit_list_set_indicators(l, l->UpperIndicator_, l->LowerIndicator_);
  l->KeepFocusedRow = 1;
  l->First = -1;
  kit_set_bounds(l, g.size);
  l->Reload();
}

bool is_row(const ScanListForm* l, const Core::View* v) {
  // The null test comes first because unused slots of Rows hold null, and the search would
  // otherwise find null among them.
  return v && std::find(l->Rows.begin(), l->Rows.end(), v) != l->Rows.end();
}

// Moves the focus while there is a neighbouring row, and scrolls by one channel at the window's
// edge, where the focus stays on its row. Without a focused row or channels it does nothing.
void move(ScanListForm* l, bool down) {
  const int32_t r = l->FocusedRow();
  const int32_t n = count(l);
  if (r < 0 || n == 0) return;
  if (down) {
    // First + r is the focused channel's index. With ten channels, First 2 and row 7 the next
    // index is 10, so DOWN stops there.
    if (l->First + r + 1 >= n) return;
    if (r + 1 < l->RowCount) {
      kit_group_focus(l, l->Rows[static_cast<size_t>(r + 1)]);
    } else {
      l->Scroll(1, 1);
      l->Reload();
    }
  } else {
    if (r > 0) {
      kit_group_focus(l, l->Rows[static_cast<size_t>(r - 1)]);
    } else if (l->First > 0) {
      l->Scroll(1, -1);
      l->Reload();
    }
  }
}

void trace_channels(const Events::ChannelScanProgressEvent* e) {
  if (!(gui_debug_mask & 1)) return;
  // Bounded by the event's own count and by the size of its array, so a larger count cannot read
  // past the end.
  for (uint32_t i = 0; i < e->ChannelCount && i < Events::kScanChannels; ++i) {
    if (!e->Channels[i]) continue;
    gui_console("%s%i%s%i\n", "ScanList: found ", static_cast<int>(e->Channels[i]->Major), ".",
                static_cast<int>(e->Channels[i]->Minor));
  }
}

}  // namespace

// Moves the window's first index and returns the signed distance moved. Mode 0 takes value as the
// index, mode 1 adds it to First, mode 2 counts from the last channel, and other modes go to the
// start. The rows do not change until Reload.
int32_t ScanListForm::Scroll(int32_t mode, int32_t value) {
  const int32_t n = count(this);
  const int32_t old = First;
  int32_t target = 0;
  switch (mode) {
    case 0: target = value; break;
    case 1: target = First + value; break;
    case 2: target = value + n - 1; break;
    default: First = std::min(n - 1, 0); return First - old;
  }
  // The lower bound is applied first and the upper one last, so an empty list ends at -1 and not
  // at 0. With 12 channels, First 8 and a step of -20, the target -12 becomes 0 and the result is
  // -8.
  First = std::min(n - 1, std::max(target, 0));
  return First - old;
}

void ScanListForm::Reload() {
  const int32_t n = count(this);
  // Brings the window back when the table has shrunk; with no channels left First becomes -1
  // again.
  if (First >= n) First = n - 1;
  // The kit gets 0 in place of -1, because First is negative only when there are no items to show.
  kit_list_set_items(this, n, std::max(First, 0));
  if (n == 0) {
    for (::Button::ButtonClass* r : Rows) {
      if (r) kit_view_show(r, 0);
    }
  }
  UpdateArrows();
}

int32_t ScanListForm::FocusedRow() const {
  for (int32_t k = 0; k < RowCount; ++k) {
    if (Rows[static_cast<size_t>(k)] && focus == Rows[static_cast<size_t>(k)]) return k;
  }
  return -1;
}

// Fits the focused row's arrows to the window, so it has to run after each change of focus, window
// or table. Without a focused row there is nothing to adjust.
void ScanListForm::UpdateArrows() {
  const int32_t r = FocusedRow();
  if (r < 0) return;
  ::Button::ButtonClass* row = Rows[static_cast<size_t>(r)];
  row->SetNavDown(First + r + 1 < count(this) ? 1 : 0);
  // The upper indicator's state tells whether channels lie above the window, so this reads it only
  // after the list's items have been set.
  if (r == 0) row->SetNavUp(UpperIndicator_ && UpperIndicator_->State ? 1 : 0);
  reskin(row);
}

// Empties the table and returns to the state after Init; the next progress event that brings
// channels sets First to 0.
void FindChannelList::Clear() {
  Structures::TMW_Channels::Clear(Table, 0);
  First = -1;
  Reload();
}

// Only lets go of the references; the objects themselves belong to the kit's collector.
void ScanListForm::Done(XObject* self) {
  ScanListForm* l = as_list(self);
  l->Table = nullptr;
  l->LowerIndicator_ = l->UpperIndicator_ = nullptr;
  l->Rows.fill(nullptr);
  l->Navigator = nullptr;
  l->FocusFrame = nullptr;
  l->Remembered = nullptr;
  l->Owner = nullptr;
}

// Reports the objects this list refers to, so that a collecting pass keeps them. A new object
// field needs a line here and usually one in Done.
void ScanListForm::Mark(XObject* self) {
  ScanListForm* l = as_list(self);
  kit_mark(l->Table);
  kit_mark(l->LowerIndicator_);
  kit_mark(l->UpperIndicator_);
  for (::Button::ButtonClass* r : l->Rows) kit_mark(r);
  kit_mark(l->Navigator);
  kit_mark(l->FocusFrame);
  kit_mark(l->Remembered);
  kit_mark(l->OnSelection.receiver);
  kit_mark(l->Owner);
}

int32_t ScanListForm::HandleEvent(XObject* self, XObject* event) {
  ScanListForm* l = as_list(self);
  if (auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass); k && (k->Code == kKeyUp || k->Code == kKeyDown)) {
    // UP and DOWN are consumed even when nothing moves, so they do not travel on to the owner from
    // the ends of the list.
    move(l, k->Code == kKeyDown);
    l->UpdateArrows();
    kit_raise(l->OnSelection, l);
    return 1;
  }
  if (auto* p = kit_as<::Events::ChannelScanProgressEvent>(event, ::Events::ChannelScanProgressEventClass)) {
    trace_channels(p);
    Structures::TMW_Channels::LoadFromScanEvent(l->Table, p);
    // The first channels open the window at index 0. Later events leave First alone, so a user who
    // has scrolled keeps the place.
    if (l->First < 0 && count(l) > 0) l->First = 0;
    l->Reload();
    bool known_owner = false;
    for (const KitClass* c : l->OwnerClasses) known_owner |= c && kit_is(l->Owner, c);
    const auto* owner_view = kit_as<Core::Group>(l->Owner, Core::GroupClass);
    // An owner of a known class passes progress events down to a list that lacks its focus.
    // Sending such an event on from here would bring it back to the owner; when the list has the
    // focus, the event came here first and must still travel on.
    if (known_owner && !(owner_view && owner_view->focus == l)) return 1;  // the owner handed it down
    return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
  }
  return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
}

int32_t ScanListForm::OnFocusChanged(XObject* self, uint8_t focused) {
  ScanListForm* l = as_list(self);
  if (focused) {
    // The remembered row is focused before the base handles the gain, and skipped if it can no
    // longer take the focus, for instance after the list was cleared.
    if (l->Remembered && kit_can_focus(l->Remembered)) kit_group_focus(l, l->Remembered);
  } else if (is_row(l, l->focus)) {
    l->Remembered = static_cast<::Button::ButtonClass*>(l->focus);
  }
  const int32_t r = KeyRouters::KeyRoutingListForm::OnFocusChanged(self, focused);
  // This can give a focused row its focused look again, so it must come before the shared frame
  // and arrows are hidden.
  l->UpdateArrows();
  // A list without the focus shows no focus frame and no lit arrows beside the control that has it.
  if (!focused) ::Button::hide_focus_companions(l->FocusFrame, l->Navigator);
  return r;
}

// Builds a new object for each call, so a row holds its own channel data and not the table's
// entry. An index outside the table, an empty entry or a failed creation gives null.
XObject* ScanListForm::GetItem(XObject* self, int32_t row_item) {
  ScanListForm* l = as_list(self);
  if (row_item < 0 || row_item >= count(l)) return nullptr;
  const Structures::ChannelData* e = l->Table->Channels[static_cast<size_t>(row_item)];
  if (!e) return nullptr;
  Structures::ChannelData* d = Structures::ChannelData::New(e->Major, e->Minor);
  if (!d) return nullptr;
  d->Name = e->Name;
  d->SignalStrength = e->SignalStrength;
  d->Digital = e->Digital;
  return d;
}

void ChannelScanList::Init(XObject* self) {
  make(as_list(self), {&SkinBin::ChannelScanItemClass, 8, {0, 0, 350, 340}, 339, {34, 311, 64, 331}});
}

// Same as the plain scan list except for the lower indicator, which sits two units further down.
void ChannelScanListSTB::Init(XObject* self) {
  make(as_list(self), {&SkinBin::ChannelScanItemClass, 8, {0, 0, 350, 340}, 339, {34, 313, 64, 333}});
}

// The size passed here has to be that of the list type itself, because Init and the other slots
// cast the new object to it.
Forms::ListFormKitClass ChannelScanListClass =
    widget_class<Forms::ListFormKitClass>("ScanChannels::ChannelScanList", &KeyRouters::KeyRoutingListFormClass,
                                          sizeof(ChannelScanList), [](Forms::ListFormKitClass& c) {
                                            c.Done = ChannelScanList::Done;
                                            c.Mark = ChannelScanList::Mark;
                                            c.HandleEvent = ChannelScanList::HandleEvent;
                                            c.OnFocusChanged = ChannelScanList::OnFocusChanged;
                                            c.GetItem = ChannelScanList::GetItem;
                                            c.Init = ChannelScanList::Init;
                                          });
Forms::ListFormKitClass ChannelScanListSTBClass =
    widget_class<Forms::ListFormKitClass>("ScanChannels::ChannelScanListSTB", &KeyRouters::KeyRoutingListFormClass,
                                          sizeof(ChannelScanListSTB), [](Forms::ListFormKitClass& c) {
                                            c.Done = ChannelScanListSTB::Done;
                                            c.Mark = ChannelScanListSTB::Mark;
                                            c.HandleEvent = ChannelScanListSTB::HandleEvent;
                                            c.OnFocusChanged = ChannelScanListSTB::OnFocusChanged;
                                            c.GetItem = ChannelScanListSTB::GetItem;
                                            c.Init = ChannelScanListSTB::Init;
                                          });
// The narrower manual-scan list: seven rows, each 200 wide from 19 to 219, with the last one
// ending at 275.
void FindChannelList::Init(XObject* self) {
  make(as_list(self), {&SkinBin::ChannelScanItemSTBClass, 7, {0, 0, 230, 300}, 219, {34, 311, 64, 331}});
}

Forms::ListFormKitClass FindChannelListClass =
    widget_class<Forms::ListFormKitClass>("ScanChannels::FindChannelList", &KeyRouters::KeyRoutingListFormClass,
                                          sizeof(FindChannelList), [](Forms::ListFormKitClass& c) {
                                            c.Done = FindChannelList::Done;
                                            c.Mark = FindChannelList::Mark;
                                            c.HandleEvent = FindChannelList::HandleEvent;
                                            c.OnFocusChanged = FindChannelList::OnFocusChanged;
                                            c.GetItem = FindChannelList::GetItem;
                                            // Init is the only slot with a body of its own here;
                                            // the others run the code shared by the three lists.
                                            c.Init = FindChannelList::Init;
                                          });

}  // namespace ScanChannels
