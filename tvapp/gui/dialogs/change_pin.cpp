// The parental PIN record and the PIN dialogs (change_pin.h).
#include "tvapp/gui/dialogs/change_pin.h"

#include <crypt.h>

#include <cstring>
#include <memory>
#include <string>

#include "gui_settings_texts.h"
#include "parental_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/kit/kit_loop.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace {

using ChangePIN::PinData;
using ChangePIN::PinDialog;

constexpr const char* kHashPrefix = "$y$";  // yescrypt at libcrypt's default cost
constexpr int32_t kContentInset = 16, kFrameInset = 7;

Core::String* text(uint32_t id) { return kit_text({&kParentalTexts, id}); }

// The string's characters as bytes; false when one does not fit a byte.
bool bytes_of(const Core::String* s, std::string* out) {
  out->clear();
  const uint32_t n = kit_string_length(s);
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t c = kit_string_at(s, i);
    // A zero is refused because crypt_rn reads a C string: the characters 1, 0, 2 would be hashed
    // as 1 alone.
    if (c == 0 || c > 0xFF) return false;
    out->push_back(static_cast<char>(c));
  }
  return true;
}

// A plain memset just before the string is emptied could be optimised away, and clear() only
// resets the length. explicit_bzero is guaranteed to write.
void wipe(std::string* s) {
  if (!s->empty()) explicit_bzero(s->data(), s->size());
  s->clear();
}

// The hash of `pin` with a new salt, or null.
Core::String* hash_pin(const Core::String* pin) {
  std::string clear;
  if (!bytes_of(pin, &clear) || clear.empty()) return nullptr;
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  Core::String* result = nullptr;
  // With no random bytes passed in, libcrypt draws the salt from the system, so the same PIN
  // hashes differently each time. Two stored values can therefore not be compared directly;
  // hash_matches has to compute the hash again.
  if (crypt_gensalt_rn(kHashPrefix, 0, nullptr, 0, salt, sizeof salt)) {
    // crypt_data takes tens of kilobytes, so it is kept off the stack.
    auto data = std::make_unique<crypt_data>();
    const char* h = crypt_rn(clear.c_str(), salt, data.get(), sizeof *data);
    // h points into data, so it must be read before data is wiped. A libcrypt failure string
    // starts with '*', which the '$' test turns away.
    if (h && h[0] == '$') result = kit_string_c(h);
    explicit_bzero(data.get(), sizeof *data);
  }
  wipe(&clear);
  return result;
}

// Whether `typed` hashes to `stored` (a crypt(3) hash with its salt).
bool hash_matches(const Core::String* typed, const std::string& stored) {
  std::string clear;
  if (!bytes_of(typed, &clear) || clear.empty()) return false;
  auto data = std::make_unique<crypt_data>();
  // The stored hash serves as the setting: it carries its own method, cost and salt, so values
  // hashed at another cost still compare correctly.
  const char* h = crypt_rn(clear.c_str(), stored.c_str(), data.get(), sizeof *data);
  // The lengths must agree before the loop, which indexes both strings up to the stored size.
  bool same = h && h[0] == '$' && std::strlen(h) == stored.size();
  if (same) {
    unsigned diff = 0;  // every byte compared, whatever the first difference
    for (size_t i = 0; i < stored.size(); ++i) diff |= static_cast<unsigned char>(h[i] ^ stored[i]);
    same = diff == 0;
  }
  explicit_bzero(data.get(), sizeof *data);
  wipe(&clear);
  return same;
}

PinDialog* as_dialog(XObject* self) { return static_cast<PinDialog*>(self); }

Views::Text* label(XObject* owner, const KitRect& at, uint32_t id) {
  Views::Text* t = kit_text_view(owner, at, &kSkinBook20, text(id));
  kit_text_set_colour(t, ChangePIN::kPinTextColour);
  return t;
}

// Makes an entry form that reports to the dialog, so the handlers receive the dialog as self.
// RestartTimeout may run after a handler has already closed the dialog with the same key.
PINEntry::PINEntry* entry(PinDialog* d, const KitRect& at, KitSlotFn complete, KitSlotFn back) {
  auto* e = static_cast<PINEntry::PINEntry*>(kit_new(&PINEntry::PINEntryClass, d));
  kit_set_bounds(e, at);
  e->OnComplete = kit_slot(d, complete);
  e->OnBack = kit_slot(d, back);
  e->OnActivity = kit_slot(d, PinDialog::RestartTimeout);
  return e;
}

// ---- EnterPIN ----

void enter_complete(XObject* self, XObject*) {
  auto* d = static_cast<ChangePIN::EnterPIN*>(self);
  PinData* record = d->Record;
  const Core::String* typed = d->Entry->Typed;
  // The override code is asked about first and needs no record; without a record it is the only
  // way in. CheckPIN may also rewrite the stored value, so it is more than a comparison.
  const bool accepted = d->Entry->IsOverrideCode(typed) || (record && record->CheckPIN(typed));
  if (accepted) {
    // The dialog closes before the slot is raised, so the receiver does not run with this dialog
    // still in its open state.
    d->Close();
    if (record) kit_raise(record->OnAccepted, d);
    return;
  }
  // A wrong PIN leaves the dialog open with an empty entry, and OnRejected is raised for every
  // failed attempt.
  d->SetMessage(text(kParentalTexts_PIN_WRONG));
  d->Entry->Clear();
  if (record) kit_raise(record->OnRejected, d);
}

void enter_back(XObject* self, XObject*) { as_dialog(self)->Close(); }

// ---- NewPIN ----

void first_complete(XObject* self, XObject*) { kit_focus(static_cast<ChangePIN::NewPIN*>(self)->Confirm); }

void first_back(XObject* self, XObject*) { as_dialog(self)->Close(); }

void confirm_complete(XObject* self, XObject*) {
  auto* d = static_cast<ChangePIN::NewPIN*>(self);
  // The two entries are compared as typed, before hashing, since two hashes of one PIN would
  // differ by their salts.
  if (kit_string_equal(d->First->Typed, d->Confirm->Typed)) {
    PinData* record = d->Record;
    if (record) record->SetPIN(d->First->Typed);
    d->Close();
    if (record) kit_raise(record->OnAccepted, d);
    return;
  }
  d->SetMessage(text(kParentalTexts_PIN_DIFFER));
  // Nobody can tell which of the two was mistyped, so both are emptied and typing starts over in
  // the first.
  d->Confirm->Clear();
  d->First->Clear();
  kit_focus(d->First);
}

// Going back from the second entry only returns to the first; going back from the first closes the
// dialog.
void confirm_back(XObject* self, XObject*) { kit_focus(static_cast<ChangePIN::NewPIN*>(self)->First); }

}  // namespace

Core::String* ChangePIN_PinKey() { return kit_text({&kGuiSettingsTexts, kGuiSettingsTexts_KEY_PARENTAL_PIN}); }

namespace ChangePIN {

void PinData::Done(XObject* self) {
  auto* p = static_cast<PinData*>(self);
  p->PIN = nullptr;
  p->Store = nullptr;
}

void PinData::Mark(XObject* self) {
  auto* p = static_cast<PinData*>(self);
  kit_mark(p->PIN);
  kit_mark(p->Store);
  // The slots' receivers are marked too, so an object waiting for the outcome lives as long as the
  // record does.
  kit_mark(p->OnAccepted.receiver);
  kit_mark(p->OnRejected.receiver);
}

KitClass PinDataClass = widget_class<KitClass>("ChangePIN::PinData", &XObjectClass, sizeof(PinData), [](KitClass& c) {
  c.Done = PinData::Done;
  c.Mark = PinData::Mark;
});

void PinData::AttachStore(PersistentData::PersistentData* store) {
  Store = store;
  // A missing store and a missing value both end as an empty string, which HasPIN reads as no PIN
  // chosen.
  Core::String* stored = store ? PersistentData::PersistentData::GetValue(store, ChangePIN_PinKey()) : nullptr;
  PIN = stored ? stored : kit_string(nullptr, 0);
}

void PinData::SetPIN(const Core::String* pin) {
  if (!Store) {
    kit_trace_c("PinData::SetPIN: no settings store");
    return;
  }
  // The hash is made before anything changes, so a failure leaves the former PIN in force both
  // here and in the store. An empty PIN yields no hash, so this method cannot be used to remove a
  // PIN.
  Core::String* hash = hash_pin(pin);
  if (!hash) {
    kit_trace_c("PinData::SetPIN: the PIN could not be hashed");
    return;
  }
  PIN = hash;
  Store->SetValue(ChangePIN_PinKey(), hash);
}

bool PinData::CheckPIN(const Core::String* typed) {
  if (!HasPIN() || kit_string_length(typed) == 0) return false;
  std::string stored;
  if (!bytes_of(PIN, &stored)) return false;
  // HasPIN has ruled out an empty value, so the first character exists. It alone decides the
  // format: '$' starts a hash, and anything else is a PIN in the clear.
  if (stored[0] == '$') return hash_matches(typed, stored);
  // A PIN kept in the clear by an older set: its digits match once, then its hash replaces it.
  wipe(&stored);
  if (!kit_string_equal(typed, PIN)) return false;
  // The answer does not depend on the replacement: if hashing fails, the old value stays, this
  // check still succeeds and the next one tries again.
  SetPIN(typed);
  return true;
}

XObject* PinData::CreateDialog(const KitClass* cls) {
  // The caller names the base class and the record picks the real dialog; asking for EnterPINClass
  // or NewPINClass directly gives null.
  if (cls != &PinDialogClass) return nullptr;
  if (!Store) {
    kit_trace_c("PinData::CreateDialog: no settings store");
    return nullptr;
  }
  auto* d = static_cast<PinDialog*>(kit_new(HasPIN() ? &EnterPINClass : &NewPINClass, nullptr));
  // PinDialog::Init sets Record to null, so the link can only be made once the object exists.
  if (d) d->Record = this;
  return d;
}

void PinDialog::Close() {
  // The flag is set before the timer stops, so a later RestartTimeout cannot start it again on a
  // closed dialog.
  Closed = 1;
  kit_timer_enable(InactivityTimer, 0);
  // A modal dialog with a close slot ends its modal state and leaves the removal to that slot. Any
  // other is taken out of its parent here, and one without a parent has nothing more to undo.
  if (modal && closed.method) {
    kit_modal_end(this);
  } else if (parent) {
    kit_group_remove(this);
  }
}

void PinDialog::CloseSlot(XObject* self, XObject*) { as_dialog(self)->Close(); }

void PinDialog::RestartTimeout(XObject* self, XObject*) {
  PinDialog* d = as_dialog(self);
  if (d->Closed) return;  // closed by the key itself (a PIN accepted, Left in cell 1)
  // Switching the timer off and on again begins the interval anew.
  kit_timer_enable(d->InactivityTimer, 0);
  kit_timer_enable(d->InactivityTimer, 1);
}

int32_t PinDialog::HandleEvent(XObject* self, XObject* event) {
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  // Presses of Up and Down are consumed here, so the base dialog never acts on them. Their
  // releases, other keys and events that are not keys go on to the base.
  if (key && key->Down && (key->Code == kKeyUp || key->Code == kKeyDown)) return 1;
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void PinDialog::OnDismiss(XObject* self, XObject*) { as_dialog(self)->Close(); }

void PinDialog::Init(XObject* self) {
  PinDialog* d = as_dialog(self);
  d->Record = nullptr;
  // The time-out ends in the same Close as the keys do, so it raises neither OnAccepted nor
  // OnRejected.
  d->OnTimeoutSignal = kit_slot(d, PinDialog::CloseSlot);
  d->OnSetBackgroundColor(ChangePIN::kPinDialogBackground);
  d->OnSetPanelFrame(&kSkinDialogPanel);
  d->OnSetTitleBarFrame(nullptr);
  d->OnSetContentInset(kContentInset);
  d->OnSetFrameInset(kFrameInset);
  d->OnSetMessageColor(ChangePIN::kPinTextColour);
  d->OnSetTitleColor(ChangePIN::kPinTextColour);  // every text of the dialog in the one light grey
  d->SetMessage(text(kParentalTexts_PIN_MESSAGE));
  kit_set_bounds(d, ChangePIN::kPinDialogBounds);
}

// Keeps the record alive while the dialog is, even if whoever opened it has let go of it.
void PinDialog::Mark(XObject* self) { kit_mark(as_dialog(self)->Record); }

::DialogBox::DialogBoxKitClass PinDialogClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "ChangePIN::PinDialog", &SkinBin::DialogBoxClass, sizeof(PinDialog), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = PinDialog::Init;
      c.Mark = PinDialog::Mark;
      c.HandleEvent = PinDialog::HandleEvent;
      c.OnDismiss = PinDialog::OnDismiss;
    });

void EnterPIN::Init(XObject* self) {
  auto* d = static_cast<ChangePIN::EnterPIN*>(self);
  d->SetTitle(text(kParentalTexts_ENTER_PIN_TITLE));
  // The prompt is a sentence wider than its box: word-wrapped over the box's lines, never cut.
  d->Prompt = kit_multiline_view(d, {36, 90, 216, 170}, &kSkinBook20, text(kParentalTexts_ENTER_PIN_PROMPT));
  if (d->Prompt) kit_text_set_colour(d->Prompt, ChangePIN::kPinTextColour);
  d->Entry = entry(d, {35, 170, 225, 240}, enter_complete, enter_back);
  // The entry takes the focus at once, so the first digit pressed goes into it.
  kit_group_focus(d, d->Entry);
}

void EnterPIN::Done(XObject* self) {
  auto* d = static_cast<ChangePIN::EnterPIN*>(self);
  d->Prompt = nullptr;
  d->Entry = nullptr;
}

void EnterPIN::Mark(XObject* self) {
  auto* d = static_cast<ChangePIN::EnterPIN*>(self);
  kit_mark(d->Prompt);
  kit_mark(d->Entry);
}

::DialogBox::DialogBoxKitClass EnterPINClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "ChangePIN::EnterPIN", &PinDialogClass, sizeof(EnterPIN), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = EnterPIN::Init;
      c.Done = EnterPIN::Done;
      c.Mark = EnterPIN::Mark;
    });

void NewPIN::Init(XObject* self) {
  auto* d = static_cast<ChangePIN::NewPIN*>(self);
  // The title bar's text is hidden, and the Header label made below takes its place.
  d->SetTitleVisible(0);
  d->FirstLabel = label(d, {36, 92, 152, 115}, kParentalTexts_NEW_PIN_FIRST);
  d->ConfirmLabel = label(d, {36, 172, 171, 195}, kParentalTexts_NEW_PIN_CONFIRM);
  d->First = entry(d, {35, 102, 225, 172}, first_complete, first_back);
  // The second entry repeats the first 80 units lower: the tops are 102 and 182, and both are 70
  // high. Moving one means moving its label too.
  d->Confirm = entry(d, {35, 182, 225, 252}, confirm_complete, confirm_back);
  d->Header = label(d, {36, 35, 200, 60}, kParentalTexts_NEW_PIN_HEADER);
  kit_group_focus(d, d->First);
}

void NewPIN::Done(XObject* self) {
  auto* d = static_cast<ChangePIN::NewPIN*>(self);
  d->FirstLabel = d->ConfirmLabel = d->Header = nullptr;
  d->First = d->Confirm = nullptr;
}

void NewPIN::Mark(XObject* self) {
  auto* d = static_cast<ChangePIN::NewPIN*>(self);
  // The casts give the list one element type, as texts and entries are different classes. A new
  // child member has to be added here and in Done.
  for (XObject* o :
       {static_cast<XObject*>(d->FirstLabel), static_cast<XObject*>(d->ConfirmLabel), static_cast<XObject*>(d->First),
        static_cast<XObject*>(d->Confirm), static_cast<XObject*>(d->Header)})
    kit_mark(o);
}

::DialogBox::DialogBoxKitClass NewPINClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "ChangePIN::NewPIN", &PinDialogClass, sizeof(NewPIN), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = NewPIN::Init;
      c.Done = NewPIN::Done;
      c.Mark = NewPIN::Mark;
    });

}  // namespace ChangePIN
