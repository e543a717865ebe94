// The timers' source and channel chooser.
#include "tvapp/gui/dialogs/source_channel_popup.h"

#include <cstdio>

#include "gui_dialog_skin.h"
#include "time_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/dialogs/date_time_prompts.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "tvapp/gui/dialogs/source_labels.h"
#include "widget_skin.h"

namespace Timers {

namespace {

// Builds the chooser's table of inputs and channels and shows it through a window of rows that
// scrolls over it. `Fill` writes the table, `GetItem` hands out copies of its entries, and
// `SetData` turns a copy into a row's caption or hides the row. Up and down keys go through
// `HandleEvent` to `show_from`, which moves the window and the focus together, and then `Moved` is
// raised. An entry's index is the list's `Top` plus the row, so those two must agree before
// anything asks for the selection. The pop-up wraps the list, passes its handler on to `Moved` and
// preselects an entry in `Commit`.
Core::String* text(uint32_t index) { return kit_text({&kTimeTexts, index}); }

// The walking pair of every fill: one program-wide pair, put back to the first channel after each walk.
CmChannelKey g_walk = {-1, -1};

// clang-format off
constexpr KitRect kRowBounds[kListRows] = {
    {15, 12, 180, 42}, {15, 42, 180, 72}, {15, 72, 180, 99}, {15, 99, 180, 129},
    {15, 129, 180, 159}, {15, 159, 180, 189}, {15, 189, 180, 216}, {15, 216, 180, 252}};
// clang-format on

}  // namespace

// A channel's caption is made from its numbers, an input's is read from the settings. Major 10
// with minor 1 gives "10", the separator and "1"; a negative minor leaves just "10", and a major
// of -2 starts from an empty text.
Core::String* choice_caption(uint8_t is_channel, int32_t source, int32_t major, int32_t minor) {
  if (is_channel) {
    Core::String* s = major == -2 ? kit_string_c("") : kit_string_int(major);
    if (minor >= 0)
      s = kit_string_concat(kit_string_concat(s, text(kTimeTexts_CHANNEL_SEPARATOR)), kit_string_int(minor));
    return s;
  }
  // Input labels live in the root's settings store, so without a root or a store the caption is
  // empty.
  MainApp::Root* root = MainApp::Root::Get();
  if (!root || !root->settings) return kit_string_c("");
  return PersistentData::PersistentData::GetValue(root->settings, dialogs::source_label_key(source));
}

// ---- the entries and the table

void SourceChannelData::Init(XObject* self) { static_cast<SourceChannelData*>(self)->IsChannel = 1; }

// Init marks a new entry as a channel, but `Add` and `GetItem` both overwrite the flag, so callers
// needn't rely on that default.
KitClass SourceChannelDataClass =
    widget_class<KitClass>("Timers::SourceChannelData", &XObjectClass, sizeof(SourceChannelData),
                           [](KitClass& c) { c.Init = SourceChannelData::Init; });

// Returns 1 when the entry was stored and 0 when the table is full or the object could not be
// made. `Count` grows only on success, so the entries below it are non-null.
int SourceAndChannel::Add(uint8_t is_channel, int32_t source, int32_t major, int32_t minor) {
  if (Count >= kMaxEntries) return 0;
  auto* e = static_cast<SourceChannelData*>(kit_new(&SourceChannelDataClass, this));
  if (!e) return 0;
  e->IsChannel = is_channel;
  e->Source = source;
  e->Major = major;
  e->Minor = minor;
  Entries[static_cast<size_t>(Count++)] = e;
  return 1;
}

// Rebuilds the table from nothing: inputs first, in source order, then the channels in the order
// the walk returns them. Rows already on screen hold copies, so they change only when the list
// sets its items again.
void SourceAndChannel::Fill() {
  Entries.fill(nullptr);
  Count = 0;
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  const int32_t n = sources ? Structures::InputSource::GetNumSources(sources) : 0;
  const int32_t tv = sources ? Structures::InputSource::FindTVSource(sources) : -1;
  for (int32_t i = 0; i < n; ++i) {
    // The TV source is left out as an input because its channels stand for it; their entries carry
    // `tv` as their source.
    if (i == tv) continue;
    const uint32_t type = Structures::InputSource::GetSourceType(sources, i);
    if (type == kSourceTypePhotos || type == kSourceTypeMusic) continue;
    // An input has no channel numbers and stores -2 for both. A later search for it must pass the
    // same -2 values to match.
    Add(0, i, -2, -2);
  }
  // Each call takes the last key found and writes the next one over it, so the pair is both the
  // position and the result. The walk runs on to the end even when the table is full and `Add`
  // refuses entries.
  while (TMW_GetNextChannel(0, g_walk.major, g_walk.minor, &g_walk, kChannelProperty, 0, 0) == 0) {
    gui_console("\n Major = %d -- Minor = %d\n", static_cast<int>(g_walk.major), static_cast<int>(g_walk.minor));
    Add(1, tv, g_walk.major, g_walk.minor);
  }
  g_walk = {-1, -1};
}

void SourceAndChannel::Done(XObject* self) {
  auto* t = static_cast<SourceAndChannel*>(self);
  t->Entries.fill(nullptr);
  t->Count = 0;
}

// Marks just the first `Count` slots; `Fill` and `Done` null the whole array, so the slots beyond
// hold nothing.
void SourceAndChannel::Mark(XObject* self) {
  auto* t = static_cast<SourceAndChannel*>(self);
  for (int32_t i = 0; i < t->Count; ++i) kit_mark(t->Entries[static_cast<size_t>(i)]);
}

KitClass SourceAndChannelClass =
    widget_class<KitClass>("Timers::SourceAndChannel", &XObjectClass, sizeof(SourceAndChannel), [](KitClass& c) {
      c.Done = SourceAndChannel::Done;
      c.Mark = SourceAndChannel::Mark;
    });

// ---- the rows

namespace {

SourceChannelButton* as_row(XObject* self) { return static_cast<SourceChannelButton*>(self); }

}  // namespace

// The row keeps the item and shows its caption. When the cast yields no entry the row is hidden,
// and its null `Data` also keeps `Selection` from counting it.
XObject* SourceChannelButton::SetData(XObject* self, XObject* item) {
  SourceChannelButton* r = as_row(self);
  r->Data = kit_as<SourceChannelData>(item, SourceChannelDataClass);
  if (SourceChannelData* d = r->Data) {
    r->SetCaption(choice_caption(d->IsChannel, d->Source, d->Major, d->Minor));
    kit_view_show(r, 1);
  } else {
    kit_view_show(r, 0);
  }
  return r->Data;
}

void SourceChannelButton::Init(XObject* self) {
  SourceChannelButton* r = as_row(self);
  r->SetColorFocused(DateTime::kFocusedColor);
  r->SetFrameFocused(&kDialogButtonFrameFocused);
  r->SetTextColorNormal(DateTime::kFieldTextColor);
}

void SourceChannelButton::Mark(XObject* self) { kit_mark(as_row(self)->Data); }

XObject* SourceChannelButton::GetData(XObject* self) { return as_row(self)->Data; }

SkinBin::ButtonClassKitClass SourceChannelButtonClass =
    widget_class<SkinBin::ButtonClassKitClass>("Timers::SourceChannelButton", &SkinBin::ButtonTemplateClass,
                                               sizeof(SourceChannelButton), [](SkinBin::ButtonClassKitClass& c) {
                                                 c.Init = SourceChannelButton::Init;
                                                 c.Mark = SourceChannelButton::Mark;
                                                 c.GetData = SourceChannelButton::GetData;
                                                 c.SetData = SourceChannelButton::SetData;
                                               });

// ---- the list

namespace {

SourceChannelList* as_list(XObject* self) { return static_cast<SourceChannelList*>(self); }

// The list shows `top` in row 1 and focuses row `row`.
void show_from(SourceChannelList* l, int32_t top, int32_t row) {
  l->Top = top;
  kit_list_set_items(l, l->GetCount(), top);
  // The position is read back from the list after the items are set, so `Top` matches what the
  // rows really show. Focus and arrows come after this because the arrows are computed from both.
  l->Top = l->TopItem;
  kit_group_focus(l, l->Rows[static_cast<size_t>(row)]);
  l->UpdateArrows();
}

}  // namespace

// Mode 0 takes `amount` as the new top, 1 adds it to the current top, 2 counts from the last
// entry, and other modes go to the start. The result is the distance really moved: with 12 entries
// and `Top` 5, mode 1 with -9 gives -4, held at 0, and returns -5.
int32_t SourceChannelList::Scroll(int32_t amount, int32_t mode) {
  const int32_t before = Top;
  const int32_t count = GetCount();
  int32_t top = 0;
  if (mode == 0) {
    top = amount;
  } else if (mode == 1) {
    top = Top + amount;
  } else if (mode == 2) {
    top = count - 1 + amount;
  } else {
    top = count == 0 ? -1 : 0;
  }
  if (top > count - 1) top = count - 1;
  if (top < 0 && count > 0) top = 0;
  // An empty list has -1 as its top. This also catches an amount below -1, which the two limits
  // above let through.
  if (count == 0) top = -1;
  Top = top;
  return Top - before;
}

// Gives the table index of the focused row, or -1 when the focus is on no row or on one without
// data.
int32_t SourceChannelList::Selection() const {
  for (int32_t i = 0; i < kListRows; ++i) {
    if (focus == Rows[static_cast<size_t>(i)] && Rows[static_cast<size_t>(i)]->Data) return Top + i;
  }
  return -1;
}

// Focuses the first entry equal in all three values and leaves the list as it was when none
// matches. `Moved` is not raised here, so a preselection doesn't reach the handler.
void SourceChannelList::SelectEntry(int32_t source, int32_t major, int32_t minor) {
  for (int32_t i = 0; i < GetCount(); ++i) {
    const SourceChannelData* e = Table->Entries[static_cast<size_t>(i)];
    if (e->Source != source || e->Major != major || e->Minor != minor) continue;
    if (i < kListRows) {
      show_from(this, 0, i);
    } else {
      // A later entry is placed in the last row: with eight rows, index 10 gives top 3 and row 7.
      show_from(this, i - (kListRows - 1), kListRows - 1);
    }
    return;
  }
}

void SourceChannelList::UpdateArrows() {
  const int32_t selected = Selection();
  for (int32_t i = 0; i < kListRows; ++i) {
    SourceChannelButton* r = Rows[static_cast<size_t>(i)];
    const bool has_focus = focus == r;
    // Down is offered just on the focused row and while an entry follows it. Up is held back only
    // on the first row when nothing lies above the window.
    r->SetNavDown(has_focus && selected >= 0 && selected + 1 < GetCount());
    r->SetNavUp(i == 0 ? Top > 0 : 1);
  }
  if (Button::ButtonClass* f = kit_as<Button::ButtonClass>(focus, Button::ButtonClassClass); f && f->focused) {
    // The navigator follows the changed arrows of the focused row at once.
    Button::ButtonClass::OnFocusChanged(f, 1);
  }
}

int32_t SourceChannelList::HandleEvent(XObject* self, XObject* event) {
  SourceChannelList* l = as_list(self);
  Core::KeyEvent* key = kit_pressed_key(event);
  if (!key || (key->Code != kKeyUp && key->Code != kKeyDown)) {
    return KeyRouters::KeyRoutingListForm::HandleEvent(self, event);
  }
  const int32_t selected = l->Selection();
  const int32_t to = key->Code == kKeyUp ? selected - 1 : selected + 1;
  // At either end, or with nothing selected, the list stays put and `Moved` is silent, yet the key
  // is still consumed and the dialog's timer restarted.
  if (selected >= 0 && to >= 0 && to < l->GetCount()) {
    int32_t row = to - l->Top;
    int32_t top = l->Top;
    // The window moves only as far as needed. With eight rows and top 0, going down from index 7
    // to 8 gives row 8, so top becomes 1 and the focus stays in row 7.
    if (row < 0) {
      top = to;
      row = 0;
    } else if (row >= kListRows) {
      top = to - (kListRows - 1);
      row = kListRows - 1;
    }
    show_from(l, top, row);
    // Raised after the list has moved, so a handler that asks for the selection gets the new
    // entry.
    kit_raise(l->Moved, l);
  }
  if (XObject* owner = kit_owner(l)) DateTime::restart_dialog_timer(owner);
  return 1;
}

// Activating a row just dismisses the owning dialog; the choice was already reported by `Moved` as
// the focus travelled.
void SourceChannelList::OnRowActivated(XObject* self, XObject*) {
  if (auto* d = kit_as<::DialogBox::DialogBoxClass>(kit_owner(self), ::DialogBox::DialogBoxClassClass)) d->Dismiss(d);
}

void SourceChannelList::Init(XObject* self) {
  SourceChannelList* l = as_list(self);
  l->KeepFocusedRow = 1;
  for (size_t i = 0; i < l->Rows.size(); ++i) {
    l->Rows[i] = static_cast<SourceChannelButton*>(kit_new(&SourceChannelButtonClass, l));
  }
  l->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, l));
  l->Table = static_cast<SourceAndChannel*>(kit_new(&SourceAndChannelClass, l));
  kit_view_set_bounds(l, {0, 0, 190, 265});
  kit_set_bounds(l->Navigator, {170, 100, 304, 154});
  for (size_t i = 0; i < l->Rows.size(); ++i) {
    SourceChannelButton* r = l->Rows[i];
    kit_set_bounds(r, kRowBounds[i]);
    r->OnActivate = kit_slot(l, SourceChannelList::OnRowActivated);
    // The up and down settings are starting values that `UpdateArrows` replaces when `show_from`
    // runs below; left stays on.
    r->SetNavUp(1);
    r->SetNavDown(1);
    r->SetNavLeft(1);
    r->Navigator = l->Navigator;
    r->SetCaption(text(kTimeTexts_CHANNEL_PLACEHOLDER));
  }
  kit_group_focus(l, l->Rows[0]);
  // The table must be filled before `show_from`, which takes the item count and the rows' contents
  // from it.
  if (l->Table) l->Table->Fill();
  show_from(l, 0, 0);
}

void SourceChannelList::Mark(XObject* self) {
  SourceChannelList* l = as_list(self);
  for (SourceChannelButton* r : l->Rows) kit_mark(r);
  kit_mark(l->Navigator);
  kit_mark(l->Table);
  kit_mark(l->Moved.receiver);
}

// Returns a fresh copy, so a row's `Data` is never the table's own object: compare entries by
// their values, not by pointer. An index outside the table gives null.
XObject* SourceChannelList::GetItem(XObject* self, int32_t index) {
  SourceChannelList* l = as_list(self);
  if (!l->Table || index < 0 || index >= l->Table->Count) return nullptr;
  const SourceChannelData* e = l->Table->Entries[static_cast<size_t>(index)];
  auto* copy = static_cast<SourceChannelData*>(kit_new(&SourceChannelDataClass, nullptr));
  if (!copy) return nullptr;
  copy->IsChannel = e->IsChannel;
  copy->Source = e->Source;
  copy->Major = e->Major;
  copy->Minor = e->Minor;
  return copy;
}

Forms::ListFormKitClass SourceChannelListClass =
    widget_class<Forms::ListFormKitClass>("Timers::SourceChannelList", &KeyRouters::KeyRoutingListFormClass,
                                          sizeof(SourceChannelList), [](Forms::ListFormKitClass& c) {
                                            c.Init = SourceChannelList::Init;
                                            c.Mark = SourceChannelList::Mark;
                                            c.HandleEvent = SourceChannelList::HandleEvent;
                                            c.GetItem = SourceChannelList::GetItem;
                                          });

// ---- the pop-up

namespace {

SourceChannelPopup* as_popup(XObject* self) { return static_cast<SourceChannelPopup*>(self); }

}  // namespace

// Stores the handler and hands it to the list, replacing an earlier one. It then runs on each move
// of the selection, not once at the end, with the list as the raised sender.
void SourceChannelPopup::SetSourceChannel(XObject* receiver, KitSlotFn handler) {
  Chosen = kit_slot(receiver, handler);
  if (List) List->Moved = Chosen;
}

// `Source`, `Major` and `Minor` must be set beforehand. For an input both numbers must be -2, as
// `Fill` stores them, or nothing is selected.
void SourceChannelPopup::Commit() {
  if (List) List->SelectEntry(Source, Major, Minor);
}

void SourceChannelPopup::OnDismiss(XObject* self, XObject*) { DateTime::dismiss_dialog(as_popup(self)); }

void SourceChannelPopup::Init(XObject* self) {
  SourceChannelPopup* p = as_popup(self);
  kit_set_bounds(p, {0, 0, 250, 330});
  p->OnSetBackgroundColor(0xFF413F3E);
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->OnSetPanelFrame(&kSkinDialogPanel);
  p->List = static_cast<SourceChannelList*>(kit_new(&SourceChannelListClass, p));
  if (p->List) {
    // The 190 by 265 list placed at (30, 30) ends at (220, 295), leaving 30 at the right and 35 at
    // the bottom of the 250 by 330 pop-up. Resizing either means adjusting the other.
    kit_view_move_to(p->List, 30, 30);
    kit_group_focus(p, p->List);
  }
  p->OnTimeoutSignal = kit_slot(p, DateTime::dismiss_slot);
}

void SourceChannelPopup::Mark(XObject* self) {
  SourceChannelPopup* p = as_popup(self);
  kit_mark(p->List);
  // The slot refers to its receiver, so the receiver is marked along with the list.
  kit_mark(p->Chosen.receiver);
}

::DialogBox::DialogBoxKitClass SourceChannelPopupClass =
    widget_class<::DialogBox::DialogBoxKitClass>("Timers::SourceChannelPopup", &SkinBin::DialogBoxClass,
                                                 sizeof(SourceChannelPopup), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = SourceChannelPopup::Init;
                                                   c.Mark = SourceChannelPopup::Mark;
                                                   c.OnDismiss = SourceChannelPopup::OnDismiss;
                                                 });

}  // namespace Timers
