// The parental PIN: the record `ChangePIN::PinData` every parental gate
// makes (the PIN as the GUI settings store keeps it, the accepted and
// rejected slots), and the two PIN dialogs on their base
// `ChangePIN::PinDialog`: `ChangePIN::EnterPIN` checks a typed PIN,
// `ChangePIN::NewPIN` takes a new PIN twice and stores it.
//
// The store keeps the PIN under its PIN key ("absent or empty: no PIN"),
// but never its digits: the value is a salted yescrypt hash of the four
// characters (crypt(3)), and every comparison goes through
// PinData::CheckPIN. A value stored in the clear by an older set (the
// defaults' "0000" among them) still matches its four digits once and is
// then replaced by its hash. No trace line carries typed or stored digits.
// GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/app/persistent_data.h"
#include "tvapp/gui/dialogs/pin_entry.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace ChangePIN {

struct PinData : XObject {
  Core::String* PIN;  // the stored value (a hash; empty: no PIN chosen)
  KitSlot OnAccepted;
  PersistentData::PersistentData* Store;
  KitSlot OnRejected;

  // Remembers the store and loads the PIN from it.
  void AttachStore(PersistentData::PersistentData* store);
  // Stores the hash of `pin` (nothing without a store, or when hashing fails).
  void SetPIN(const Core::String* pin);
  // True when a PIN is stored and `typed` is it.
  bool CheckPIN(const Core::String* typed);
  bool HasPIN() const { return kit_string_length(PIN) != 0; }
  // Class PinDialogClass: a NewPIN without a stored PIN, else an EnterPIN,
  // linked to the record and not yet shown; none without a store or for
  // any other class.
  XObject* CreateDialog(const KitClass* cls);

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KitClass PinDataClass;

struct PinDialog : SkinBin::DialogBox {
  PinData* Record;  // none by default
  uint8_t Closed;   // set by Close: no key restarts the time-out any more
  uint8_t pad3[3];

  // Ends the modal state (the close slot then removes the dialog), else
  // takes the dialog out of its owner.
  void Close();
  static void CloseSlot(XObject* self, XObject* sender);
  // The activity of an entry form: the time-out starts again.
  static void RestartTimeout(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static void OnDismiss(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass PinDialogClass;

struct EnterPIN : PinDialog {
  Views::Text* Prompt;
  PINEntry::PINEntry* Entry;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass EnterPINClass;

struct NewPIN : PinDialog {
  Views::Text* FirstLabel;
  Views::Text* ConfirmLabel;
  PINEntry::PINEntry* First;
  PINEntry::PINEntry* Confirm;
  Views::Text* Header;

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass NewPINClass;

inline constexpr KitRect kPinDialogBounds{500, 200, 760, 522};
inline constexpr uint32_t kPinDialogBackground = 0xFF413F3E;
inline constexpr uint32_t kPinTextColour = 0xFF9F9F9F;

}  // namespace ChangePIN

// The PIN key of the GUI settings store.
Core::String* ChangePIN_PinKey();
