// The channel list pages (channel_lists.h).
#include "tvapp/gui/channels/channel_lists.h"

#include <cstdio>

#include "channel_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_ratings.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/channels/channel_entry.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

namespace ChannelLists {

namespace {

// Passed as both major and minor, this makes one middleware call stand for every channel; the bulk
// actions below use it.
constexpr int32_t kAll = -1;

// The cast is unchecked, so these functions may only be bound in classes whose objects really are
// a ChannelListPage.
ChannelListPage* as_page(XObject* self) { return static_cast<ChannelListPage*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kChannelTexts, id}); }

// Prints only while bit 0 of the debug mask is set. The argument is built before that test, so the
// text lookup runs even with tracing off.
void trace(Core::String* s) {
  if (gui_debug_mask & 1) kit_trace(s);
}

// Answers the table's own record, so a write to it lasts until the next load, unlike ItemAt, which
// builds a new one. On an empty table RowCount is 1 but Count is 0: item 0 gives null here, and
// the row actions leave the placeholder alone.
Structures::ChannelData* entry(ChannelListPage* p, int32_t i) {
  if (!p->Table || i < 0 || static_cast<uint32_t>(i) >= p->Table->Count) return nullptr;
  return p->Table->Channels[static_cast<size_t>(i)];
}
bool has_channels(const ChannelListPage* p) { return p->Table && p->Table->Count > 0; }

// The row's focused look again (the list form moved an item through a focused row).
void reskin(::Button::ButtonClass* row) {
  if (!row || !row->focused) return;
  // Runs the class's focus handler by hand with 1. When the list scrolls under a row that stays
  // focused, the item changes but the focus does not move.
  if (auto f = kit_op(row, &KitClass::OnFocusChanged, nullptr)) f(row, 1);
}

void changed(ChannelListPage* p) { kit_raise(p->OnChanged, p); }

// A page may stand without an owner, so both timer helpers do nothing when there is none.
void restart_owner(ChannelListPage* p) {
  if (p->OwnerPage) p->OwnerPage->RestartTimer();
}
void stop_owner(ChannelListPage* p) {
  if (p->OwnerPage) kit_timer_enable(p->OwnerPage->InactivityTimer, 0);
}

// First step of a press: a row's OnActivate lands here, the member ToggleRow looks up the page's
// class, and that class's own function changes the current item. The sender is ignored, because
// the page acts on Current and not on the row that was pressed.
void toggle_slot(XObject* self, XObject*) { as_page(self)->ToggleRow(); }

// The parts every page makes in its Init: indicators, rows of `cls`, navigator, focus frame, table.
void make_parts(ChannelListPage* p, KitClass* row_class, int32_t rows) {
  p->UpIndicator = kit_image_indicator(p, {10, 0, 40, 15}, &kSkinIndicatorUp);
  p->DownIndicator = kit_image_indicator(p, {10, 300, 40, 315}, &kSkinIndicatorDown);
  // Slots past `rows` stay null: the lock page uses 0 to 4 and leaves 5 and 6 empty. Code that
  // walks the whole array has to test each entry.
  p->Rows.fill(nullptr);
  p->Rows_ = rows;
  for (int32_t k = 0; k < rows; ++k) {
    auto* row = static_cast<::Button::ButtonClass*>(kit_new(row_class, p));
    if (!row) continue;
    row->OnActivate = kit_slot(p, toggle_slot);
    row->SetNavUp(1);
    row->SetNavDown(1);
    row->SetNavLeft(1);
    p->Rows[static_cast<size_t>(k)] = row;
  }
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  p->FocusFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, p));
  p->Table = static_cast<Structures::TMW_Channels*>(kit_new(&Structures::TMW_ChannelsClass, p));
  // A second pass is needed because the navigator and the focus frame, shared by all rows, are
  // created after them.
  for (::Button::ButtonClass* row : p->Rows) {
    if (!row) continue;
    row->Navigator = p->Navigator;
    row->FocusFrame = p->FocusFrame;
  }
  if (p->Rows[0]) kit_group_focus(p, p->Rows[0]);
  kit_list_set_indicators(p, p->UpIndicator, p->DownIndicator);
  if (p->Navigator) {
    // All four arrows start switched off; master_handle later sets the down arrow from the
    // position in the list.
    for (auto set : {&::Navigator::NavigatorClass::SetUpArrow, &::Navigator::NavigatorClass::SetDownArrow,
                     &::Navigator::NavigatorClass::SetLeftArrow, &::Navigator::NavigatorClass::SetRightArrow})
      (p->Navigator->*set)(0);
  }
  p->PlaceholderName = kit_string(nullptr, 0);
  // With -1 for both numbers the placeholder row carries no real channel number.
  p->PlaceholderMajor = p->PlaceholderMinor = -1;
}

// Row k lies `pitch * k` below the first. On the master page, with a first row from 20 to 50 and a
// pitch of 40, row 6 runs from 260 to 290, inside the page's height of 320.
void place_rows(ChannelListPage* p, const KitRect& first, int32_t pitch) {
  for (int32_t k = 0; k < p->Rows_; ++k) {
    if (p->Rows[static_cast<size_t>(k)])
      kit_set_bounds(p->Rows[static_cast<size_t>(k)], kit_rect_move(first, 0, pitch * k));
  }
}

// ---- the master list ----

void master_init(XObject* self) {
  ChannelListPage* p = as_page(self);
  make_parts(p, &SkinBin::MasterListItemClass, kMaxRows);
  kit_set_bounds(p, {0, 0, 300, 320});
  place_rows(p, {20, 20, 280, 50}, 40);
  if (auto* last = static_cast<SkinBin::MasterListItem*>(p->Rows[kMaxRows - 1])) last->OnSetMarked(0);
  kit_set_bounds(p->Navigator, {40, 250, 280, 340});
  kit_set_bounds(p->FocusFrame, {70, 50, 170, 140});
  p->PageStep = 8;
  // Comes last because it fills the table and binds the rows, so both must exist by then.
  p->Reload();
}

// The middleware is asked first and the record follows only on success. The list then moves one
// item down whether or not the change was accepted, so repeated presses walk through the channels.
void master_toggle(XObject* self) {
  ChannelListPage* p = as_page(self);
  if (Structures::ChannelData* e = entry(p, p->Current)) {
    const uint8_t on = e->Active ? 0 : 1;
    const int32_t r =
        on ? TMW_AddChannelToList(0, e->Major, e->Minor) : TMW_RemoveChannelFromList(0, e->Major, e->Minor);
    if (r == 0) e->Active = on;  // a refused change keeps what the middleware holds
  }
  // On the last item the move is clamped to nothing and the focus stays there.
  p->Scroll(1, 1);
  p->ShowRows();
  ::Button::ButtonClass* row = p->FocusedRow();
  // Take 20 channels with item 6 on the bottom row: the press moves to item 7, the top becomes 1
  // and the bottom row is still the focused one. No focus change happens, so its look has to be
  // renewed here.
  if (row && row == p->Rows[static_cast<size_t>(p->Rows_ - 1)]) reskin(row);
  changed(p);
}

// Takes only the press of up and down; other events, key releases included, go to the base form.
// Both keys count as handled even at the ends of the list, so the focus does not leave it this
// way.
int32_t master_handle(XObject* self, XObject* event) {
  ChannelListPage* p = as_page(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down && (key->Code == kKeyUp || key->Code == kKeyDown)) {
    if (key->Code == kKeyUp) {
      p->Scroll(-1, 1);
      p->ShowRows(true);
      if (p->FocusedRow() == p->Rows[0]) reskin(p->Rows[0]);
    } else {
      p->Scroll(1, 1);
      p->ShowRows(true);
      // The down arrow is lit only while another item follows: with 8 items it goes out on index
      // 7.
      if (p->Navigator) p->Navigator->SetDownArrow(p->Current + 1 < p->RowCount ? 1 : 0);
    }
    changed(p);
    return 1;
  }
  return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
}

// Only moves parts and creates none, so it depends on master_init having already run for the same
// page.
void master_compact_init(XObject* self) {
  ChannelListPage* p = as_page(self);
  kit_set_bounds(p, {0, 0, 230, 300});
  kit_view_set_bounds(p->DownIndicator, {10, 280, 40, 295});
  // The steps between rows are 37 or 36 pixels, which place_rows with its single whole pitch
  // cannot produce; hence a table of tops.
  constexpr int32_t kTops[kMaxRows] = {20, 57, 93, 130, 167, 204, 240};
  for (int32_t k = 0; k < kMaxRows; ++k) {
    if (p->Rows[static_cast<size_t>(k)])
      kit_set_bounds(p->Rows[static_cast<size_t>(k)], {20, kTops[k], 210, kTops[k] + 30});
  }
}

// ---- the lock list ----

void locks_init(XObject* self) {
  ChannelListPage* p = as_page(self);
  make_parts(p, &SkinBin::ChannelLocksItemClass, 5);
  kit_set_bounds(p, {0, 0, 240, 220});
  kit_view_set_bounds(p->UpIndicator, {0, 0, 30, 15});
  kit_view_set_bounds(p->DownIndicator, {0, 200, 30, 215});
  place_rows(p, {0, 20, 230, 50}, 36);
  kit_set_bounds(p->Navigator, {23, 2, 248, 68});
  kit_set_bounds(p->FocusFrame, {35, 14, 236, 56});
  p->PageStep = 6;
  p->Reload();
}

void print_lock(int32_t flag, int32_t major, int32_t minor, int32_t r) {
  if (gui_debug_mask & 1)
    gui_console("TMW_SetChannelLock called with [%d] for channel [%d.%d] returned with result [%d]\n",
                static_cast<int>(flag), static_cast<int>(major), static_cast<int>(minor), static_cast<int>(r));
}

// Unlike the master and favourite presses, this one stays on the same item, so a second press
// undoes the first.
void locks_toggle(XObject* self) {
  ChannelListPage* p = as_page(self);
  if (Structures::ChannelData* e = entry(p, p->Current)) {
    const int32_t flag = e->Locked ? 0 : 1;
    const int32_t r = TMW_SetChannelLock(e->Major, e->Minor, flag);
    // Logs the requested flag together with the result, before the record is touched, so a refused
    // request shows up too.
    print_lock(flag, e->Major, e->Minor, r);
    if (r == 0) e->Locked = static_cast<uint8_t>(flag);  // a refused lock shows what the middleware holds
    p->ShowRows();
  }
  changed(p);
}

// Differs from the master list at the lower end: down on the last item is offered to the owner,
// and the owner's answer is returned.
int32_t locks_handle(XObject* self, XObject* event) {
  ChannelListPage* p = as_page(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down && (key->Code == kKeyUp || key->Code == kKeyDown)) {
    // An empty table has a RowCount of 1, so on the placeholder the very first press of down
    // already goes to the owner.
    if (key->Code == kKeyDown && p->Current >= p->RowCount - 1) {
      const int32_t handled = kit_pass_to_owner(self, event);  // the focus may leave the list downwards
      changed(p);
      return handled;
    }
    p->Scroll(key->Code == kKeyUp ? -1 : 1, 1);
    p->ShowRows(true);
    ::Button::ButtonClass* row = p->FocusedRow();
    // Only the row at the edge the list is moving towards can keep the focus while its item
    // changes, so each direction checks its own end.
    if (key->Code == kKeyUp && row == p->Rows[0]) reskin(row);
    if (key->Code == kKeyDown && row == p->Rows[static_cast<size_t>(p->Rows_ - 1)]) reskin(row);
    changed(p);
    return 1;
  }
  return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
}

// ---- the favourite lists ----

void fav_init(XObject* self) {
  ChannelListPage* p = as_page(self);
  make_parts(p, &SkinBin::FavoriteListItemClass, kMaxRows);
  kit_set_bounds(p, {0, 0, 220, 300});
  kit_view_set_bounds(p->DownIndicator, {10, 280, 40, 295});
  place_rows(p, {20, 20, 210, 50}, 37);
  kit_set_bounds(p->Navigator, {40, 250, 280, 340});
  kit_set_bounds(p->FocusFrame, {70, 50, 170, 140});
  // Has to be set before Reload, which hands ListNumber to the loader.
  p->ListNumber = 1;
  p->PageStep = 8;
  p->Reload();
}

// Bound to the notice's `closed` slot; a sender that is not a view is ignored.
void notice_closed(XObject*, XObject* sender) {
  if (auto* v = kit_as<Core::View>(sender, Core::ViewClass)) kit_group_remove(v);
}

// Shared by an ordinary press and by the acknowledgement of the notice, so both end one item
// further down with the bottom row's look renewed.
void fav_move_down(ChannelListPage* p) {
  p->Scroll(1, 1);
  p->ShowRows();
  ::Button::ButtonClass* row = p->FocusedRow();
  if (row && row == p->Rows[static_cast<size_t>(p->Rows_ - 1)]) reskin(row);
}

// The tick is flipped in the record first and then confirmed with the middleware, the reverse of
// master_toggle. Each refusal therefore has to write the old value back, and on a full list the
// tick stays set until AcknowledgeListFull flips it.
void fav_toggle(XObject* self) {
  ChannelListPage* p = as_page(self);
  restart_owner(p);
  if (Structures::ChannelData* e = entry(p, p->Current)) {
    e->InList = e->InList ? 0 : 1;
    bool full = false;
    if (e->InList) {
      int32_t count = 0;
      // The count is taken before the add: with 15 channels the add goes ahead and makes 16, with
      // 16 the notice comes instead. If the count cannot be read, the add is tried and its result
      // decides.
      if (TMW_GetChannelListCount(static_cast<uint32_t>(p->ListNumber), &count) == 0 && count >= kMaxFavorites) {
        full = true;
        trace(text(kChannelTexts_FAV_FULL));
        VerifyPopup::VerifyDialog* v =
            VerifyPopup::MakeNotice(text(kChannelTexts_FAV_FULL_TITLE), text(kChannelTexts_FAV_FULL_MESSAGE),
                                    text(kChannelTexts_FAV_FULL_BUTTON));
        if (v) {
          // The owner page is preferred as the notice's group; without one the list itself carries
          // it. The width limit and the centring below both use whichever was chosen.
          Core::Group* over = p->OwnerPage ? static_cast<Core::Group*>(p->OwnerPage) : static_cast<Core::Group*>(p);
          // Over a page narrower than the notice (the favourite page's 310 pixels) the notice takes the page's width,
          // its question wrapped on more lines: it never reaches past the page's pane.
          if (kit_view_width(v) > kit_view_width(over))
            kit_set_bounds(v, {0, 0, kit_view_width(over), kit_view_height(v)});
          // Centres with the final width, so it must follow the narrowing above. On a 310 pixel
          // page a notice 250 wide starts at 30, and one that was narrowed starts at 0.
          kit_view_move_to(v, (kit_view_width(over) - kit_view_width(v)) / 2,
                           (kit_view_height(over) - kit_view_height(v)) / 2);
          v->LeftDeferredSlot = kit_slot(p, Favorites::FavoriteListSTB::AcknowledgeListFull);
          v->closed = kit_slot(p, notice_closed);
          // AcknowledgeListFull reads this field to find the notice, and Mark reports it along
          // with the page's other objects.
          p->Notice = v;
          kit_group_add(over, v);
          kit_modal_begin(v);
          stop_owner(p);
        }
      } else if (TMW_AddChannelToList(static_cast<uint32_t>(p->ListNumber), e->Major, e->Minor) != 0) {
        e->InList = 0;  // refused: not in the list
      }
    } else if (TMW_RemoveChannelFromList(static_cast<uint32_t>(p->ListNumber), e->Major, e->Minor) != 0) {
      e->InList = 1;  // refused: still in the list
    }
    // On a full list the move waits for the acknowledgement, because that looks up the record
    // through Current and must find the channel that was ticked.
    if (!full) fav_move_down(p);
  }
  p->ShowRows();
  restart_owner(p);
}

// Keys not handled here go straight to the owner page, not to the base form's handler as in the
// other two lists.
int32_t fav_handle(XObject* self, XObject* event) {
  ChannelListPage* p = as_page(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key) return kit_pass_to_owner(self, event);  // the jump text's update event reaches the menu page
  // Releases are answered with 0 before the owner's timer is touched, so only presses restart it.
  if (!key->Down) return 0;
  restart_owner(p);
  switch (key->Code) {
    case kKeyUp:
    case kKeyDown: {
      p->Scroll(key->Code == kKeyUp ? -1 : 1, 1);
      p->ShowRows(true);
      ::Button::ButtonClass* row = p->FocusedRow();
      if (row == p->Rows[0] || row == p->Rows[static_cast<size_t>(p->Rows_ - 1)]) reskin(row);
      return 1;
    }
    // Swallowed: the press restarts the timer but reaches neither the owner nor the base form.
    case kKeyRight: return 1;
    default: return kit_pass_to_owner(self, event);
  }
}

}  // namespace

// Drops the references without destroying anything. A new object field belongs here and in Mark.
void ChannelListPage::Done(XObject* self) {
  ChannelListPage* p = as_page(self);
  p->UpIndicator = p->DownIndicator = nullptr;
  p->Rows.fill(nullptr);
  p->Navigator = nullptr;
  p->FocusFrame = nullptr;
  p->Table = nullptr;
  p->PlaceholderName = nullptr;
  p->OwnerPage = nullptr;
  p->Notice = nullptr;
}

// Reports each object the page refers to, including the receiver of OnChanged, which would
// otherwise be held only through the slot. Unused row slots are passed as null.
void ChannelListPage::Mark(XObject* self) {
  ChannelListPage* p = as_page(self);
  kit_mark(p->UpIndicator);
  kit_mark(p->DownIndicator);
  for (::Button::ButtonClass* r : p->Rows) kit_mark(r);
  kit_mark(p->Navigator);
  kit_mark(p->FocusFrame);
  kit_mark(p->Table);
  kit_mark(p->PlaceholderName);
  kit_mark(p->OnChanged.receiver);
  kit_mark(p->OwnerPage);
  kit_mark(p->Notice);
}

XObject* ChannelListPage::GetItem(XObject* self, int32_t index) { return as_page(self)->ItemAt(index); }

// Binds the rows again when the page gains the focus, before the base handler runs, so that
// handler finds the current item's row chosen in the group.
int32_t ChannelListPage::OnFocusChanged(XObject* self, uint8_t focused) {
  if (focused) as_page(self)->ShowRows(false);
  return KeyRouters::KeyRoutingListForm::OnFocusChanged(self, focused);
}

// Answers RowCount and not the table's count, so a loaded page with an empty map gives 1. A null
// page gives 0.
int32_t GetCount(ChannelListPage* page) { return page ? page->RowCount : 0; }

void ChannelListPage::Reload() {
  trace(text(kChannelTexts_LIST_RELOAD));
  if (!Table) return;
  // The favourite page's ticks belong to one numbered list, so it loads by ListNumber; other pages
  // load the channel map.
  if (kit_is(this, &Favorites::FavoriteListSTBClass)) {
    Structures::TMW_Channels::LoadForList(Table, ListNumber);
  } else {
    Structures::TMW_Channels::LoadFromChannelMap(Table);
  }
  RowCount = Table->Count > 0 ? static_cast<int32_t>(Table->Count) : 1;
  // The position survives a reload unless the table shrank: index 9 with 5 channels left becomes
  // 4.
  if (Current > RowCount - 1) Current = RowCount - 1;
  // OK on the master list's placeholder does nothing; the lock page's keeps its press.
  if (Rows[0] && kit_is(this, &MasterList::MasterChannelListSTBClass))
    Rows[0]->OnActivate = Table->Count > 0 ? kit_slot(this, toggle_slot) : KitSlot{};
  ShowRows();
}

// Changes only Current; the rows follow at the next ShowRows. At index 5 of 7 items, a move by 3
// stops at 6 and answers 1.
int32_t ChannelListPage::Scroll(int32_t value, int32_t mode) {
  const int32_t before = Current;
  int32_t to = mode == 0 ? value : Current + value;
  if (to > RowCount - 1) to = RowCount - 1;
  if (to < 0) to = 0;
  Current = to;
  return Current - before;
}

// Builds a fresh record on each call, so changing the result does not alter the table. It answers
// null for an index out of range or when no record can be made.
Structures::ChannelData* ChannelListPage::ItemAt(int32_t i) {
  if (i < 0) return nullptr;
  if (!has_channels(this)) {
    if (i != 0) return nullptr;
    Structures::ChannelData* d = Structures::ChannelData::New(PlaceholderMajor, PlaceholderMinor);
    if (!d) return nullptr;
    d->Name = PlaceholderName;
    d->Locked = PlaceholderLocked;
    d->FirstRow = d->LastRow = 1;
    return d;
  }
  const Structures::ChannelData* e = entry(this, i);
  if (!e) return nullptr;
  Structures::ChannelData* d = Structures::ChannelData::New(e->Major, e->Minor);
  if (!d) return nullptr;
  d->Name = e->Name;
  d->ListFlag = e->Active;
  d->Active = e->Active;
  d->Locked = e->Locked;
  d->InList = e->InList;
  // Puts the major number above the minor in one value: 10.2 gives 10 * 65536 + 2 = 655362.
  d->SortKey = e->Major * 65536 + e->Minor;
  d->FirstRow = i == 0 ? 1 : 0;
  // The subtraction cannot wrap below zero, because the empty table was dealt with above.
  d->LastRow = static_cast<uint32_t>(i) == Table->Count - 1 ? 1 : 0;
  return d;
}

// Moves the window only as far as needed to hold Current. With seven rows and the top at 0, item 7
// gives a top of 1, while item 3 leaves it at 0. FocusedRow is asked after the items are set,
// since it works from TopItem.
void ChannelListPage::ShowRows(bool take) {
  int32_t top = TopItem;
  if (Current < top) top = Current;
  if (Current >= top + Rows_) top = Current - Rows_ + 1;
  if (top < 0) top = 0;
  kit_list_set_items(this, RowCount, top);
  ::Button::ButtonClass* row = FocusedRow();
  if (!row) return;
  // The focus is really moved only on request or when the page already has it. Otherwise the row
  // is just noted as the group's choice, so a refresh does not pull the focus from another part of
  // the screen.
  if (take || focused) {
    kit_focus(row);
  } else {
    kit_group_focus(this, row);
  }
}

::Button::ButtonClass* ChannelListPage::FocusedRow() {
  // Current 9 with TopItem 5 is row 4. Positions outside the rows in use give null, and so does a
  // row that could not be made.
  const int32_t r = Current - TopItem;
  return r >= 0 && r < Rows_ ? Rows[static_cast<size_t>(r)] : nullptr;
}

void ChannelListPage::ToggleRow() {
  // Goes through the class, so a derived class can put its own action behind the same press; a
  // class without one does nothing.
  if (auto f = kit_op(this, &ChannelListKitClass::ToggleRow, nullptr)) f(this);
}

// Splits the text at the first dot. "10.2" gives major 10 and minor 2; "10" and "10." leave the
// minor at -1, which matches any minor. When nothing matches, the selection stays where it was.
int32_t ChannelListPage::JumpToChannel(Core::String* typed) {
  const bool favourite = kit_is(this, &Favorites::FavoriteListSTBClass);
  if (favourite) trace(kit_string_concat(text(kChannelTexts_FAV_JUMP), typed));
  const uint32_t n = kit_string_length(typed);
  if (n == 0) return 1;
  uint32_t p = n;
  for (uint32_t k = 0; k < n; ++k) {
    if (kit_string_at(typed, k) == '.') {
      p = k;
      break;
    }
  }
  int32_t c = 0, d = -1;
  if (p == n || p == 0) {
    c = ChannelEntry::ParseNumber(typed);
  } else {
    c = ChannelEntry::ParseNumberRange(typed, 0, p);
    if (p + 1 < n) d = ChannelEntry::ParseNumberRange(typed, p + 1, n);
  }
  // So "10.0" finds the first channel with major 10 here, while on the other lists it needs a
  // minor of exactly 0.
  if (favourite && d == 0) d = -1;  // a minor of 0 counts as none on the favourite pages
  if (!has_channels(this)) return 1;
  for (uint32_t i = 0; i < Table->Count; ++i) {
    const Structures::ChannelData* e = Table->Channels[i];
    if (e->Major == c && (d < 0 || e->Minor == d)) {
      // Starting again from the top makes the landing place independent of the earlier scroll
      // position: with seven rows, index 3 shows on the fourth row and index 20 on the last, under
      // a top of 14.
      kit_list_set_items(this, RowCount, 0);
      Current = 0;
      Scroll(static_cast<int32_t>(i), 1);
      ShowRows();
      break;
    }
  }
  if (favourite) trace(text(kChannelTexts_FAV_JUMP_END));
  return 1;
}

}  // namespace ChannelLists

namespace MasterList {

using ChannelLists::ChannelListKitClass;

// Ticks all records first, then makes the single call. On failure the table is loaded again, which
// overwrites those ticks.
void MasterChannelListSTB::SelectAll() {
  if (gui_debug_mask & 1) kit_trace(kit_text({&kChannelTexts, kChannelTexts_LIST_SELECT_ALL}));
  if (!Table || Table->Count == 0) return;
  for (uint32_t i = 0; i < Table->Count; ++i) Table->Channels[i]->Active = 1;
  if (TMW_AddChannelToList(0, ChannelLists::kAll, ChannelLists::kAll) != 0)
    Structures::TMW_Channels::LoadFromChannelMap(Table);  // what the middleware holds
  ShowRows();
}

void MasterChannelListSTB::DeselectAll() {
  if (gui_debug_mask & 1) kit_trace(kit_text({&kChannelTexts, kChannelTexts_LIST_DESELECT_ALL}));
  if (!Table || Table->Count == 0) return;
  for (uint32_t i = 0; i < Table->Count; ++i) Table->Channels[i]->Active = 0;
  if (TMW_RemoveChannelFromList(0, ChannelLists::kAll, ChannelLists::kAll) != 0)
    Structures::TMW_Channels::LoadFromChannelMap(Table);
  ShowRows();
}

void MasterChannelListSTB::Init(XObject* self) { ChannelLists::master_init(self); }
int32_t MasterChannelListSTB::HandleEvent(XObject* self, XObject* event) {
  return ChannelLists::master_handle(self, event);
}
void MasterChannelListSTB::ToggleRow(XObject* self) { ChannelLists::master_toggle(self); }

ChannelListKitClass MasterChannelListSTBClass =
    widget_class<ChannelListKitClass>("MasterList::MasterChannelListSTB", &KeyRouters::KeyRoutingListFormClass,
                                      sizeof(MasterChannelListSTB), [](ChannelListKitClass& c) {
                                        c.Init = MasterChannelListSTB::Init;
                                        c.Done = MasterChannelListSTB::Done;
                                        c.Mark = MasterChannelListSTB::Mark;
                                        c.HandleEvent = MasterChannelListSTB::HandleEvent;
                                        c.OnFocusChanged = MasterChannelListSTB::OnFocusChanged;
                                        c.GetItem = MasterChannelListSTB::GetItem;
                                        c.ToggleRow = MasterChannelListSTB::ToggleRow;
                                      });

void MasterListSTB::Init(XObject* self) { ChannelLists::master_compact_init(self); }

// Sets only Init and names the master list as its parent, whose key handling and press it shares.
ChannelListKitClass MasterListSTBClass =
    widget_class<ChannelListKitClass>("MasterList::MasterListSTB", &MasterChannelListSTBClass, sizeof(MasterListSTB),
                                      [](ChannelListKitClass& c) { c.Init = MasterListSTB::Init; });

}  // namespace MasterList

namespace ChannelLocks {

// The middleware is called even without a table or with no channels in it; only the local flags
// depend on the table.
void ChannelLocksListSTB::LockAll() {
  if (gui_debug_mask & 1) kit_trace(kit_text({&kChannelTexts, kChannelTexts_LOCK_ALL}));
  if (Table)
    for (uint32_t i = 0; i < Table->Count; ++i) Table->Channels[i]->Locked = 1;
  const int32_t r = TMW_SetChannelLock(ChannelLists::kAll, ChannelLists::kAll, 1);
  if (r != 0) {
    // Printed whatever the debug mask says, while UnlockAll prints its error only with bit 0 set.
    gui_console("\n error %d occurs when set channel lock to true", static_cast<int>(r));
    if (Table) Structures::TMW_Channels::LoadFromChannelMap(Table);  // what the middleware holds
  }
  ShowRows();
}

void ChannelLocksListSTB::UnlockAll() {
  if (gui_debug_mask & 1) kit_trace(kit_text({&kChannelTexts, kChannelTexts_UNLOCK_ALL}));
  if (Table)
    for (uint32_t i = 0; i < Table->Count; ++i) Table->Channels[i]->Locked = 0;
  const int32_t r = TMW_SetChannelLock(ChannelLists::kAll, ChannelLists::kAll, 0);
  if (r != 0) {
    if (gui_debug_mask & 1) gui_console("(APP:ChannelLocks: unlock all error %d)\n", static_cast<int>(r));
    if (Table) Structures::TMW_Channels::LoadFromChannelMap(Table);
  }
  ShowRows();
}

void ChannelLocksListSTB::Init(XObject* self) { ChannelLists::locks_init(self); }
int32_t ChannelLocksListSTB::HandleEvent(XObject* self, XObject* event) {
  return ChannelLists::locks_handle(self, event);
}
void ChannelLocksListSTB::ToggleRow(XObject* self) { ChannelLists::locks_toggle(self); }

ChannelLists::ChannelListKitClass ChannelLocksListSTBClass = widget_class<ChannelLists::ChannelListKitClass>(
    "ChannelLocks::ChannelLocksListSTB", &KeyRouters::KeyRoutingListFormClass, sizeof(ChannelLocksListSTB),
    [](ChannelLists::ChannelListKitClass& c) {
      c.Init = ChannelLocksListSTB::Init;
      c.Done = ChannelLocksListSTB::Done;
      c.Mark = ChannelLocksListSTB::Mark;
      c.HandleEvent = ChannelLocksListSTB::HandleEvent;
      c.OnFocusChanged = ChannelLocksListSTB::OnFocusChanged;
      c.GetItem = ChannelLocksListSTB::GetItem;
      c.ToggleRow = ChannelLocksListSTB::ToggleRow;
    });

}  // namespace ChannelLocks

namespace Favorites {

int32_t FavoriteListSTB::SelectList(int32_t n) {
  // The range check also keeps the narrowing to int8_t below from losing anything.
  if (n < 1 || n > 3) return 0;
  if (n != ListNumber) {
    ListNumber = static_cast<int8_t>(n);
    // Reload only clamps the position, so without this the new list would open at the old list's
    // index.
    Current = 0;
    Reload();
  }
  return 1;
}

// Touches only the list in ListNumber; the other favourite lists keep their channels.
void FavoriteListSTB::ClearList() {
  if (gui_debug_mask & 1) kit_trace(kit_text({&kChannelTexts, kChannelTexts_FAV_CLEAR}));
  if (!Table || Table->Count == 0) return;
  for (uint32_t i = 0; i < Table->Count; ++i) Table->Channels[i]->InList = 0;
  if (TMW_RemoveChannelFromList(static_cast<uint32_t>(ListNumber), ChannelLists::kAll, ChannelLists::kAll) != 0)
    Structures::TMW_Channels::LoadForList(Table, ListNumber);  // what the middleware holds
  ShowRows();
}

void FavoriteListSTB::AcknowledgeListFull(XObject* self, XObject*) {
  auto* p = static_cast<FavoriteListSTB*>(self);
  VerifyPopup::VerifyDialog* notice = p->Notice;
  if (!notice) return;  // the close and the button both report it: once is enough
  // Cleared before anything else happens, so a second report finds null and cannot flip the tick
  // again.
  p->Notice = nullptr;
  // fav_toggle left the tick at 1 without adding the channel, so this returns it to 0 and needs no
  // middleware call.
  if (Structures::ChannelData* e = ChannelLists::entry(p, p->Current)) e->InList = e->InList ? 0 : 1;
  ChannelLists::fav_move_down(p);
  ChannelLists::restart_owner(p);
  // A notice that is still modal is not removed here; that is left to notice_closed, bound to its
  // `closed` slot.
  if (notice->parent && !notice->modal) kit_group_remove(notice);
}

void FavoriteListSTB::Init(XObject* self) { ChannelLists::fav_init(self); }
int32_t FavoriteListSTB::HandleEvent(XObject* self, XObject* event) { return ChannelLists::fav_handle(self, event); }
void FavoriteListSTB::ToggleRow(XObject* self) { ChannelLists::fav_toggle(self); }

// Reload and JumpToChannel test for this class to choose the list loader and the looser minor
// rule.
ChannelLists::ChannelListKitClass FavoriteListSTBClass =
    widget_class<ChannelLists::ChannelListKitClass>("Favorites::FavoriteListSTB", &KeyRouters::KeyRoutingListFormClass,
                                                    sizeof(FavoriteListSTB), [](ChannelLists::ChannelListKitClass& c) {
                                                      c.Init = FavoriteListSTB::Init;
                                                      c.Done = FavoriteListSTB::Done;
                                                      c.Mark = FavoriteListSTB::Mark;
                                                      c.HandleEvent = FavoriteListSTB::HandleEvent;
                                                      c.OnFocusChanged = FavoriteListSTB::OnFocusChanged;
                                                      c.GetItem = FavoriteListSTB::GetItem;
                                                      c.ToggleRow = FavoriteListSTB::ToggleRow;
                                                    });

}  // namespace Favorites
