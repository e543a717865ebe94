// Renaming channels and favourite lists (channel_name_edit.h).
#include "tvapp/gui/channels/channel_name_edit.h"

#include "channel_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace ChannelNameEdit {

namespace {

// Renames a channel through a modal keypad and gives the favourite lists a keypad of the same
// build. OK on a row of the rename list runs ToggleRow, which stops the page's inactivity timer,
// fills a pad with the channel's name and number and starts it as modal. ApplyRename is hooked to
// the pad's closed signal: it sends a changed name to the middleware, takes the pad out of the
// screen and restarts the timer. Both keypad classes forward to the same helpers for events, keys
// and dismissal, and differ in how they are initialised.
constexpr uint32_t kDoneSelected = 0xFF8D835D;
// A channel with this minor is shown by its major number alone: ToggleRow adds neither separator
// nor minor.
constexpr int32_t kAnalogueMinor = -2;

Core::String* text(uint32_t id) { return kit_text({&kChannelTexts, id}); }
// An unchecked cast, like as_pad below: use it just where the class table guarantees the type.
ChannelLists::ChannelListPage* as_page(XObject* self) { return static_cast<ChannelLists::ChannelListPage*>(self); }
::KeyPad::KeyPad* as_pad(XObject* self) { return static_cast<::KeyPad::KeyPad*>(self); }

// ---- the ChannelRenameListSTB::ToggleRow list ----

void up_arrow_off(XObject* self, XObject*) {
  ChannelLists::ChannelListPage* p = as_page(self);
  if (p->Navigator) p->Navigator->SetUpArrow(0);
}

// The view the menu hangs in: the page's owner just below the root.
Core::Group* screen_group(Core::View* v) {
  // Climbs until the parent of g is the root. For root, screen, page and list, a call with the
  // list starts at the page and stops at the screen. A null view, or one without a parent, gives
  // null.
  Core::Group* g = v ? v->parent : nullptr;
  while (g && g->parent && g->parent->parent) g = g->parent;
  return g;
}

// ---- the keypads ----

// The keypad's views where the layout puts them, `dy` pixels down (the favourite keypad's -10).
void lay_out(::KeyPad::KeyPad* k, int32_t dy) {
  // Shifts the vertical coordinates alone, so one table of positions serves both keypads.
  auto at = [dy](int32_t x1, int32_t y1, int32_t x2, int32_t y2) { return KitRect{x1, y1 + dy, x2, y2 + dy}; };
  constexpr int32_t kRowTops[5] = {105, 145, 185, 225, 265};
  // Keys 0 to 34 form five rows of seven, 40 pixels apart each way. Row 2, column 3 is key 17, at
  // x 140 to 170 and y 185 to 215 when dy is 0. A missing key is skipped and its place stays
  // empty.
  for (int32_t r = 0; r < 5; ++r) {
    for (int32_t i = 0; i < 7; ++i) {
      SkinBin::Button* key = k->Keys[static_cast<size_t>(r * 7 + i)];
      if (key) kit_set_bounds(key, at(20 + 40 * i, kRowTops[r], 50 + 40 * i, kRowTops[r] + 30));
    }
  }
  // Keys 35 to 40: five on one line, two of them wide, and the last on a line of its own below.
  // The order here has to follow the order in Keys.
  const KitRect bottom[6] = {at(20, 305, 50, 335),   at(60, 305, 90, 335),   at(100, 305, 130, 335),
                             at(140, 305, 210, 335), at(220, 305, 290, 335), at(220, 345, 290, 375)};
  for (int32_t j = 0; j < 6; ++j) {
    SkinBin::Button* key = k->Keys[static_cast<size_t>(35 + j)];
    if (key) kit_set_bounds(key, bottom[j]);
  }
  if (SkinBin::Button* done = k->DoneKey()) {
    done->SetNavLeft(1);
    done->SetColorSelected(kDoneSelected);
  }
  if (k->EditBackground) kit_view_set_bounds(k->EditBackground, at(135, 60, 287, 90));
  if (k->EditField) kit_view_set_bounds(k->EditField, at(140, 65, 282, 85));
  // Leaves 12 pixels on each side of the last key's place (220 to 290, 345 to 375), so the two
  // rectangles have to be changed together.
  if (k->KeyNavigator) kit_set_bounds(k->KeyNavigator, at(208, 333, 302, 387));
}

// A timeout leaves by the same Dismiss as the done key, so the pad closes in one way however it
// ends.
void dismiss_slot(XObject* self, XObject*) { as_pad(self)->Dismiss(self); }

// With dy 0 the first row of keys starts at 105, with -10 at 95. The callers place the label
// themselves, because its position does not follow from dy.
void pad_common(::KeyPad::KeyPad* k, Core::String* title, int32_t inset, int32_t length, int32_t dy) {
  kit_set_bounds(k, kKeyPadSize);
  k->SetFrameVisible(0);
  k->SetTitle(title);
  k->OnTimeoutSignal = kit_slot(k, dismiss_slot);
  k->OnSetContentInset(inset);
  lay_out(k, dy);
  k->MaxLength = length;
}

void channel_pad_init(XObject* self) {
  ::KeyPad::KeyPad* k = as_pad(self);
  pad_common(k, text(kChannelTexts_RENAME_TITLE), 0, kChannelNameLength, 0);
  // Only the place is set here. ToggleRow writes the channel's number into the label once the pad
  // exists.
  if (k->Label) kit_view_set_bounds(k->Label, {20, 65, 79, 88});
}

void favourite_pad_init(XObject* self) {
  ::KeyPad::KeyPad* k = as_pad(self);
  pad_common(k, text(kChannelTexts_FAV_RENAME_TITLE), 1, kFavoriteNameLength, -10);
  if (k->Label) {
    kit_text_set(k->Label, text(kChannelTexts_FAV_RENAME_CAPTION));
    kit_view_set_bounds(k->Label, {20, 55, 68, 82});
  }
}

// Looks at presses only; releases go on to the base keypad. Returning 1 uses the key up, so Left
// on the done key closes the pad instead of moving the focus.
int32_t pad_handle(XObject* self, XObject* event) {
  ::KeyPad::KeyPad* k = as_pad(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down) {
    if (key->Code == kKeyLeft && k->focus == k->DoneKey()) {
      k->Dismiss(k);
      return 1;
    }
    if (gui_key_is_digit(key->Code)) return 1;  // the remote's digits type nothing here
  }
  return ::KeyPad::KeyPad::HandleEvent(self, event);
}

// The base handler runs first, so the key's own effect on the pad is complete before the done key
// closes it.
void pad_key_button(XObject* self, XObject* sender) {
  ::KeyPad::KeyPad* k = as_pad(self);
  ::KeyPad::KeyPad::OnKeyButton(self, sender);
  if (sender == k->DoneKey()) k->Dismiss(k);
}

// The timer is stopped first so that it cannot fire for a pad already closed. The modal check lets
// a second dismissal pass without ending the modal state twice.
void pad_dismiss(XObject* self, XObject*) {
  ::KeyPad::KeyPad* k = as_pad(self);
  kit_timer_enable(k->InactivityTimer, 0);
  if (k->modal) kit_modal_end(k);
}

}  // namespace

// Copies at most seven characters and ends with a zero, so the eight bytes are never overrun:
// BREAKING becomes BREAKIN. A character above 255 does not fit a byte and ends the label there; it
// is not skipped, so what follows it is lost too. An empty name gives an empty label.
void LabelBytes(const Core::String* name, char (&out)[8]) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < kit_string_length(name) && n < 7; ++i) {
    const uint16_t c = kit_string_at(name, i);
    if (c > 255) break;
    out[n++] = static_cast<char>(c);
  }
  out[n] = 0;
}

// Has to run again whenever the table changes between empty and filled, since focusable is set
// here from its count. The up arrow is switched off by a posted slot, not directly.
void ChannelRenameListSTB::UpdateFocus() {
  if (!Table || Table->Count == 0) {
    focusable = 0;  // nothing to ChannelRenameListSTB::ToggleRow: the page gives up the focus
    return;
  }
  focusable = 1;
  kit_post(kit_slot(this, up_arrow_off), this);
}

// Does not ask how the pad was closed: after a timeout or Left on the done key, changed text is
// applied just as after the done key itself.
void ChannelRenameListSTB::ApplyRename(XObject* self, XObject* keypad) {
  auto* p = static_cast<ChannelRenameListSTB*>(self);
  auto* pad = kit_as<::KeyPad::KeyPad>(keypad, ::KeyPad::KeyPadClass);
  if (!pad) return;
  // The index is checked again here because the table is read anew when the pad closes. Without a
  // valid channel nothing is renamed, but the clean-up below still runs.
  Structures::ChannelData* e = p->Table && p->Current >= 0 && static_cast<uint32_t>(p->Current) < p->Table->Count
                                   ? p->Table->Channels[static_cast<size_t>(p->Current)]
                                   : nullptr;
  Core::String* typed = pad->EditText ? pad->EditText : kit_string(nullptr, 0);
  // Unchanged text makes no middleware call. A pad with no text at all counts as an empty name,
  // which does differ from a name already set.
  if (e && !kit_string_equal(typed, e->Name)) {
    char label[8];
    LabelBytes(typed, label);
    // The name shown is the one the middleware keeps: a refused label leaves the old one.
    if (TMW_SetChannelLabel(e->Major, e->Minor, label) == 0) e->Name = typed;
  }
  p->ShowRows();
  // These steps undo what ToggleRow did, the pad in the screen group and the stopped page timer,
  // and they run whether or not the name changed.
  if (pad->parent) kit_group_remove(pad);
  if (p->OwnerPage) p->OwnerPage->RestartTimer();
}

// Row k starts at 20 + 37 * k and is 30 pixels high, so row 2 covers 94 to 124. The focus is
// settled last, from the table as it is at that moment.
void ChannelRenameListSTB::Init(XObject* self) {
  ChannelLists::ChannelListPage* p = as_page(self);
  kit_set_bounds(p, {0, 0, 280, 300});
  kit_view_set_bounds(p->DownIndicator, {10, 280, 40, 295});
  for (int32_t k = 0; k < ChannelLists::kMaxRows; ++k) {
    auto* row = static_cast<SkinBin::MasterListItem*>(p->Rows[static_cast<size_t>(k)]);
    if (!row) continue;
    kit_set_bounds(row, {20, 20 + 37 * k, 260, 50 + 37 * k});
    row->OnSetMarked(1);
  }
  static_cast<ChannelRenameListSTB*>(p)->UpdateFocus();
}

// Takes the place of the master list's tick, so OK opens the keypad and leaves the active list
// alone.
void ChannelRenameListSTB::ToggleRow(XObject* self) {
  ChannelLists::ChannelListPage* p = as_page(self);
  if (gui_debug_mask & 1) kit_trace(text(kChannelTexts_RENAME_TRACE));
  if (p->OwnerPage) kit_timer_enable(p->OwnerPage->InactivityTimer, 0);
  auto* pad = static_cast<RenameKeyPad*>(kit_new(&RenameKeyPadClass, nullptr));
  if (!pad) return;
  // The pad opens even when there is no current channel. It then shows the no-channel text, and
  // ApplyRename finds nothing to rename.
  const Structures::ChannelData* d =
      p->Table && p->Table->Count > 0 && p->Current < static_cast<int32_t>(p->Table->Count)
          ? p->Table->Channels[static_cast<size_t>(p->Current)]
          : nullptr;
  if (d) {
    pad->SetEditText(d->Name);
    // Major 10 with minor 3 gives 10, the separator and 3. With minor -2 it stays 10, and a
    // negative major is replaced by a fixed text.
    Core::String* number = d->Major < 0 ? text(kChannelTexts_RENAME_NO_NUMBER) : kit_string_int(d->Major);
    if (d->Minor != kAnalogueMinor)
      number =
          kit_string_concat(kit_string_concat(number, text(kChannelTexts_NUMBER_SEPARATOR)), kit_string_int(d->Minor));
    kit_text_set(pad->Label, number);
  } else {
    kit_text_set(pad->Label, text(kChannelTexts_RENAME_NO_CHANNEL));
  }
  // Hooked before the pad becomes modal, so that no closing can be missed.
  pad->closed = kit_slot(p, ChannelRenameListSTB::ApplyRename);
  kit_view_move_to(pad, kKeyPadX, kKeyPadY);
  // The pad hangs in the screen's group, not in the list, since its position is meant for the
  // screen. The list itself serves only when no such group is found.
  Core::Group* screen = screen_group(p);
  if (!screen) screen = p;
  kit_group_add(screen, pad);
  kit_modal_begin(pad);
}

ChannelLists::ChannelListKitClass ChannelRenameListSTBClass = widget_class<ChannelLists::ChannelListKitClass>(
    "ChannelNameEdit::ChannelRenameListSTB", &MasterList::MasterChannelListSTBClass, sizeof(ChannelRenameListSTB),
    [](ChannelLists::ChannelListKitClass& c) {
      // Only these two entries are replaced; scrolling, focus and drawing stay those of the master
      // list.
      c.Init = ChannelRenameListSTB::Init;
      c.ToggleRow = ChannelRenameListSTB::ToggleRow;
    });

// These members only forward to the shared helpers, so a change to pad_handle, pad_key_button or
// pad_dismiss reaches the favourite keypad as well.
void RenameKeyPad::Init(XObject* self) { ChannelNameEdit::channel_pad_init(self); }
int32_t RenameKeyPad::HandleEvent(XObject* self, XObject* event) { return ChannelNameEdit::pad_handle(self, event); }
void RenameKeyPad::OnKeyButton(XObject* self, XObject* sender) { ChannelNameEdit::pad_key_button(self, sender); }
void RenameKeyPad::OnDismiss(XObject* self, XObject* sender) { ChannelNameEdit::pad_dismiss(self, sender); }

::KeyPad::KeyPadKitClass RenameKeyPadClass = widget_class<::KeyPad::KeyPadKitClass>(
    "ChannelNameEdit::RenameKeyPad", &::KeyPad::KeyPadClass, sizeof(RenameKeyPad), [](::KeyPad::KeyPadKitClass& c) {
      c.Init = RenameKeyPad::Init;
      c.HandleEvent = RenameKeyPad::HandleEvent;
      c.OnKeyButton = RenameKeyPad::OnKeyButton;
      c.OnDismiss = RenameKeyPad::OnDismiss;
    });

}  // namespace ChannelNameEdit

namespace Favorites {

// The one entry that differs from the channel keypad: its own title and caption, a content inset
// of 1, its own name length, and keys 10 pixels higher.
void RenameKeyPad::Init(XObject* self) { ChannelNameEdit::favourite_pad_init(self); }
int32_t RenameKeyPad::HandleEvent(XObject* self, XObject* event) { return ChannelNameEdit::pad_handle(self, event); }
void RenameKeyPad::OnKeyButton(XObject* self, XObject* sender) { ChannelNameEdit::pad_key_button(self, sender); }
void RenameKeyPad::OnDismiss(XObject* self, XObject* sender) { ChannelNameEdit::pad_dismiss(self, sender); }

::KeyPad::KeyPadKitClass RenameKeyPadClass = widget_class<::KeyPad::KeyPadKitClass>(
    "Favorites::RenameKeyPad", &::KeyPad::KeyPadClass, sizeof(RenameKeyPad), [](::KeyPad::KeyPadKitClass& c) {
      c.Init = RenameKeyPad::Init;
      c.HandleEvent = RenameKeyPad::HandleEvent;
      c.OnKeyButton = RenameKeyPad::OnKeyButton;
      c.OnDismiss = RenameKeyPad::OnDismiss;
    });
}  // namespace Favorites
