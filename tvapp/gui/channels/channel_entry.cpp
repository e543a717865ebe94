// The channel number entry (channel_entry.h).
#include "tvapp/gui/channels/channel_entry.h"

#include <cstdio>

#include "channel_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/chiplib/os/os_memory.h"
#include "tvapp/gui/app/gui_bridge.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace ChannelEntry {

namespace {

constexpr uint32_t kTitleColour = 0xFF00C2FF;
constexpr uint32_t kFieldGround = 0xFFF4F4F4;  // the skin's number ground
constexpr int32_t kFrameInset = 2;
constexpr int32_t kEntryCaptionInset = 4;
// ParseNumberRange clamps to this after each digit, so the next step is at most 32767 * 10 + 9 =
// 327679 and the int32_t cannot overflow however long the text is.
constexpr int32_t kNumberLimit = 32767;
constexpr uint32_t kWholeMap = 0;
constexpr uint32_t kMaskMapChannel = 4;   // status bit 30 clear
constexpr uint32_t kMaskListChannel = 5;  // active, status bit 30 clear
constexpr uint16_t kDotCharacter = '.';

ChannelEntryBox* as_box(XObject* self) { return static_cast<ChannelEntryBox*>(self); }
Core::String* text(uint32_t id) { return kit_text({&kChannelTexts, id}); }

Core::String* dot() { return kit_string(&kDotCharacter, 1); }

// With bit 0 of the debug mask set, a parse of "10.2" prints "(APP:ChannelEntry: major 10 minor
// 2)"; a number typed without a minor prints minor -1.
void trace_parse(const ChannelEntryBox* b) {
  if (!(gui_debug_mask & 1)) return;
  gui_console("(APP:ChannelEntry: %s%i%s%i)\n", "major ", static_cast<int>(b->Major), " minor ",
              static_cast<int>(b->Minor));
}

// The field's text after a key that edited it: "(APP:ChannelEntry: typed 10.2)".
void trace_typed(const ChannelEntryBox* b) {
  if (!(gui_debug_mask & 1) || !b->Field) return;
  char line[24];
  kit_string_printable(b->Field->Entry(), line, sizeof line);
  gui_console("(APP:ChannelEntry: typed %s)\n", line);
}

// ---- ChannelEntry ----

ChannelEntry* as_entry(XObject* self) { return static_cast<ChannelEntry*>(self); }

// The posted update event reaches the views as a key would: down the root's focused chain.
void deliver_update(XObject*, XObject* event) { kit_dispatch(event); }

}  // namespace

// An end past the text is cut to its length, and an empty or reversed range gives 0. A minus
// counts only as the first character of the range, and one with no digit after it also gives 0.
// Zero therefore means either a typed zero or no number at all, and callers cannot tell which.
int32_t ParseNumberRange(const Core::String* s, uint32_t from, uint32_t to) {
  const uint32_t n = kit_string_length(s);
  if (to > n) to = n;
  if (from >= to) return 0;
  bool negative = false;
  if (kit_string_at(s, from) == '-') {
    negative = true;
    ++from;
  }
  int32_t value = 0;
  for (uint32_t i = from; i < to; ++i) {
    const uint16_t c = kit_string_at(s, i);
    // Stopping here instead of failing keeps the digits already read: "12a4" gives 12.
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kNumberLimit) value = kNumberLimit;
  }
  return negative ? -value : value;
}

int32_t ParseNumber(const Core::String* text) { return ParseNumberRange(text, 0, kit_string_length(text)); }

// Splits at the first dot. "10.2" gives 10 and 2 with the separator flag set; "12." gives 12 and
// -1, still with the flag; "12" gives 12 and -1 without it. TuneEntered treats the last two
// differently.
void ChannelEntryBox::ParseEntry(Core::String* typed) {
  EnteredText = typed;
  // The mark is added to the caption alone. EnteredText keeps the bare characters, which
  // PostJumpText later sends.
  if (Field) Field->SetCaption(kit_string_concat(typed, Field->TrailingMark));
  const uint32_t n = kit_string_length(typed);
  uint32_t i = n;
  for (uint32_t k = 0; k < n; ++k) {
    if (kit_string_at(typed, k) == kDotCharacter) {
      i = k;
      break;
    }
  }
  // A dot in first place is not taken as a separator: ".5" goes to the other branch, where
  // ParseNumber stops at the dot and leaves Major at 0.
  if (i < n && i > 0) {
    Major = ParseNumberRange(typed, 0, i);
    Minor = i + 1 < n ? ParseNumberRange(typed, i + 1, n) : -1;
    HasSeparator = 1;
  } else {
    Major = ParseNumber(typed);
    Minor = -1;
    HasSeparator = 0;
  }
  trace_parse(this);
}

void ChannelEntryBox::Enter() {
  Core::String* typed = Field ? Field->Entry() : kit_string(nullptr, 0);
  ParseEntry(typed);
  // Must come before Close: the slot of ChannelEntry tunes through Navigator, which
  // ChannelEntry::Close sets to null.
  kit_raise(OnEntered, this);
  Close();
}

void ChannelEntryBox::Close() {
  // The operation is looked up through the object's class, so a ChannelEntry runs its own Close
  // first and a JumpToDialog goes straight to OnClose.
  auto close = kit_op(this, &ChannelEntryBoxKitClass::Close, &ChannelEntryBoxClass);
  if (close) close(this);
}

void ChannelEntryBox::OnClose(XObject* self) {
  ChannelEntryBox* b = as_box(self);
  // Stopped first, so that a box already closed does not time out later and enter or close a
  // second time.
  kit_timer_enable(b->InactivityTimer, 0);
  if (b->modal) kit_modal_end(b);
  kit_post(b->OnClosed, b);
}

void ChannelEntryBox::EnterSlot(XObject* self, XObject*) { as_box(self)->Enter(); }
void ChannelEntryBox::CloseSlot(XObject* self, XObject*) { as_box(self)->Close(); }
void ChannelEntryBox::OnFieldChanged(XObject* self, XObject*) {
  ChannelEntryBox* b = as_box(self);
  b->SetTimeout(b->Timeout);  // the time-out counts from the last key
  trace_typed(b);
}

// Presses of OK, Left, the digits and the dot go straight to the field and count as handled
// whatever the field answers. Key releases, other keys and events of other kinds go to the dialog
// base, as does everything when there is no field.
int32_t ChannelEntryBox::HandleEvent(XObject* self, XObject* event) {
  ChannelEntryBox* b = as_box(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down && b->Field) {
    const uint16_t c = key->Code;
    if (c == kKeyEnter || c == kKeyLeft || gui_key_is_digit(c) || c == kKeyDot) {
      SkinBin::NumberEditField::HandleEvent(b->Field, event);
      return 1;
    }
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void ChannelEntry::TuneEnteredSlot(XObject* self, XObject*) { as_entry(self)->TuneEntered(); }

// Tries the typed number in a fixed order: an exact major and minor, the map's first channel of
// that major, a channel carried on the RF channel of that number, a listed channel of that major,
// and last a scan of that RF channel.
void ChannelEntry::TuneEntered() {
  auto* sources = Navigator ? &Navigator->Sources
                            : static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  // Done before the number is looked at, so an entry of 0 or one without a navigator still
  // switches to the TV source, and then ends at the next check.
  if (sources) sources->SelectTVSource();
  if (!Navigator || Major <= 0) return;
  // Zero counts as a typed minor; only -1 means none. "7.3" ends here, while "12." goes on to the
  // searches.
  if (Minor >= 0) {
    Structures::ChannelNavigator::TuneChannel(Navigator, Major, Minor);
    return;
  }
  bool no_map = false, tuned = false;
  CmChannelKey first{-2, -2};
  // Asks for any map channel at all, whatever its major. A failure marks the map as empty, which
  // rules out tuning further down and leaves the scan.
  if (TMW_GetNextChannel(kWholeMap, -1, -1, &first, kMaskMapChannel, 0, 1) != 0) {
    no_map = true;
  } else {
    CmChannelKey of_major{-2, -2};
    if (TMW_GetNextChannel(kWholeMap, Major, -1, &of_major, 0, 0, 1) == 0 &&
        TMW_SetChannel(0, of_major.major, of_major.minor) == 0)
      tuned = true;
  }
  // The channels the RF channel of that number carries; the array is ours to free.
  CmChannelKey* carried = nullptr;
  int32_t count = 0;
  const int32_t counted = TMW_GetChannelCount(static_cast<uint32_t>(Major), &carried, &count);
  CmChannelKey next{-2, -2};
  const int32_t found = TMW_GetNextChannel(kWholeMap, Major, 0, &next, kMaskListChannel, 0, 0);
  bool target = false;
  CmChannelKey to{-2, -2};
  // A typed dot rules out the RF reading. With RF 45 carrying 7.1, "45" selects 7.1, but "45."
  // looks only for a listed channel of major 45 and otherwise scans.
  if (!HasSeparator && counted == 0 && count != 0 && carried) {
    to = carried[0];
    target = true;
  } else if (found == 0 && next.major == Major) {
    to = next;
    target = true;
  }
  // Freed ahead of the returns below, so that the path already tuned releases the array too.
  if (carried) VyrCore_MemFree(carried);
  // The channel was set directly above; going on would tune a second time through the navigator.
  if (tuned) return;
  // With an empty map a carried channel is not tuned even when one was found; its RF channel is
  // scanned instead.
  if (target && !no_map) {
    Structures::ChannelNavigator::TuneChannel(Navigator, to.major, to.minor);
    return;
  }
  if (TMW_ScanSingleChannel(static_cast<uint32_t>(Major)) != 0) TMW_AbortSingleChannelScan();
}

void JumpToDialog::PostJumpTextSlot(XObject* self, XObject*) { static_cast<JumpToDialog*>(self)->PostJumpText(); }

void JumpToDialog::PostJumpText() {
  XObject* root = MainApp::Root::Get();
  if (!root) root = kit_root();
  auto* e = static_cast<Events::PostUpdateEvent*>(kit_new(&Events::PostUpdateEventClass, nullptr));
  // Without a root or an event nothing is posted, and the typed text is dropped.
  if (!root || !e) return;
  e->Code = kUpdateJumpText;
  e->Text = EnteredText ? EnteredText : kit_string(nullptr, 0);  // the typed characters, never the field's mark
  kit_post(kit_slot(root, deliver_update), e);
}

// Sets the defaults that the two derived dialogs build on. The time-out here closes without
// entering; both of them replace that slot with EnterSlot.
void ChannelEntryBox::Init(XObject* self) {
  ChannelEntryBox* b = as_box(self);
  b->Field = static_cast<SkinBin::NumberEditField*>(kit_new(&SkinBin::NumberEditFieldClass, b));
  b->OnSetTitleColor(kTitleColour);
  kit_set_bounds(b, kEntryBoxSize);
  b->SetMessageVisible(0);
  b->SetFrameVisible(0);
  b->OnSetTitleBarFrame(nullptr);
  b->OnTimeoutSignal = kit_slot(b, ChannelEntryBox::CloseSlot);
  b->SetTimeout(kBoxTimeoutMs);
  b->OnSetPanelFrame(&kSkinDialogPanel);
  b->OnSetContentInset(0);
  b->OnSetFrameInset(kFrameInset);
  b->OnSetTitleFont(&kSkinBook20);
  // A zero here would read as a typed minor in TuneEntered, so "none" has to be set explicitly.
  b->Minor = -1;
  SkinBin::NumberEditField* f = b->Field;
  // A box without a field stays usable as a dialog: its keys go to the base, and Enter parses an
  // empty text.
  if (!f) return;
  kit_set_bounds(f, kNumberFieldBounds);
  f->OnActivate = kit_slot(b, ChannelEntryBox::EnterSlot);
  f->SetMaxDigits(kBoxMaxDigits);
  f->Separator = dot();
  f->KeepLeft = 1;  // Left on an empty field is the field's, not a dismissal
  f->ClearEntry();
  // Bound after ClearEntry, so emptying the field here cannot reach OnFieldChanged as if a key had
  // been typed.
  f->OnChanged = kit_slot(b, ChannelEntryBox::OnFieldChanged);
  f->OnSetFont(&kSkinBold23);
  // The field's dark digits on a light ground of the skin, not on the dark panel.
  f->SetFrameNormal(&kSkinNumberGround);
  f->SetFrameFocused(&kSkinNumberGround);
  f->SetColorNormal(kFieldGround);
  f->SetColorFocused(kFieldGround);
  kit_group_focus(b, f);
}

void ChannelEntryBox::Done(XObject* self) {
  ChannelEntryBox* b = as_box(self);
  b->EnteredText = nullptr;
  b->Field = nullptr;
}

// Covers the object pointers the box adds, including the receivers of its two slots; Navigator is
// marked by ChannelEntry::Mark.
void ChannelEntryBox::Mark(XObject* self) {
  ChannelEntryBox* b = as_box(self);
  kit_mark(b->Field);
  kit_mark(b->EnteredText);
  kit_mark(b->OnEntered.receiver);
  kit_mark(b->OnClosed.receiver);
}

void ChannelEntryBox::OnDismiss(XObject* self, XObject*) { as_box(self)->Close(); }

ChannelEntryBoxKitClass ChannelEntryBoxClass = widget_class<ChannelEntryBoxKitClass>(
    "ChannelEntry::ChannelEntryBox", &SkinBin::DialogBoxClass, sizeof(ChannelEntryBox), [](ChannelEntryBoxKitClass& c) {
      c.Init = ChannelEntryBox::Init;
      c.Done = ChannelEntryBox::Done;
      c.Mark = ChannelEntryBox::Mark;
      c.HandleEvent = ChannelEntryBox::HandleEvent;
      c.OnDismiss = ChannelEntryBox::OnDismiss;
      c.Close = ChannelEntryBox::OnClose;
    });

// Relies on the box's Init having made the field. It keeps the 3,000 ms time-out but makes it
// enter the number, and raises the digit limit from 6 to 8.
void ChannelEntry::Init(XObject* self) {
  ChannelEntry* e = as_entry(self);
  e->SetTitle(text(kChannelTexts_ENTRY_TITLE));
  e->OnTimeoutSignal = kit_slot(e, ChannelEntryBox::EnterSlot);
  if (e->Field) {
    e->Field->SetCaptionInset(kEntryCaptionInset);
    e->Field->SetMaxDigits(kEntryMaxDigits);
  }
  e->OnEntered = kit_slot(e, ChannelEntry::TuneEnteredSlot);
}

void ChannelEntry::Done(XObject* self) { as_entry(self)->Navigator = nullptr; }

void ChannelEntry::Mark(XObject* self) { kit_mark(as_entry(self)->Navigator); }

// The navigator is dropped before the shared close, so a TuneEntered after this point could only
// select the TV source.
void ChannelEntry::Close(XObject* self) {
  as_entry(self)->Navigator = nullptr;
  ChannelEntryBox::OnClose(self);
}

ChannelEntryBoxKitClass ChannelEntryClass = widget_class<ChannelEntryBoxKitClass>(
    "ChannelEntry::ChannelEntry", &ChannelEntryBoxClass, sizeof(ChannelEntry), [](ChannelEntryBoxKitClass& c) {
      c.Init = ChannelEntry::Init;
      c.Done = ChannelEntry::Done;
      c.Mark = ChannelEntry::Mark;
      c.Close = ChannelEntry::Close;
    });

void JumpToDialog::Init(XObject* self) {
  ChannelEntryBox* b = as_box(self);
  b->SetTitle(text(kChannelTexts_JUMP_TITLE));
  b->OnTimeoutSignal = kit_slot(b, ChannelEntryBox::EnterSlot);
  b->SetTimeout(kJumpTimeoutMs);
  b->OnEntered = kit_slot(b, JumpToDialog::PostJumpTextSlot);
}

// Only Init is replaced; key handling, dismissal and closing are those of ChannelEntryBox.
ChannelEntryBoxKitClass JumpToDialogClass =
    widget_class<ChannelEntryBoxKitClass>("ChannelEntry::JumpToDialog", &ChannelEntryBoxClass, sizeof(JumpToDialog),
                                          [](ChannelEntryBoxKitClass& c) { c.Init = JumpToDialog::Init; });

}  // namespace ChannelEntry
