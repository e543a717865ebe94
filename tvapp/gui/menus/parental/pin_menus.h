// The parental branch's two PIN pages over the parental screens' four-cell
// PIN entry and PIN record (../../dialogs): `MenuSystem::NewPINMenu`, the gate
// of the parental category in the left pane (a first PIN typed twice and
// stored, or the stored PIN, or the set's service override code, typed
// once), and `MenuSystem::ChangePINMenu`, the right-hand page that sets a
// new PIN typed twice. A PIN is stored and checked only through the record
// (a salted hash; none shown, traced or kept in the clear). Up and Down do
// nothing on either page; every other key they leave goes to the menu
// manager. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/dialogs/change_pin.h"
#include "tvapp/gui/dialogs/pin_entry.h"
#include "tvapp/gui/menupage/menu.h"

namespace MenuSystem {

struct NewPINMenu : SkinBin::Menu {
  Views::Text* EnterLabel;
  Views::Text* ConfirmLabel;
  Views::MultilineText* Message;  // "New PIN Mismatch." or "Invalid PIN, try again"; hidden at first
  PINEntry::PINEntry* FirstEntry;
  PINEntry::PINEntry* SecondEntry;
  uint8_t TwoStep;  // 1: a new PIN and its confirmation; 0: the stored PIN once
  uint8_t pad3[3];
  int32_t PinsMatch;              // 1 when the last comparison succeeded
  ChangePIN::PinData* PinRecord;  // none unless the creator sets it
  KitSlot OnBack;

  void SetNoPINYet(uint8_t two_step);
  void CheckPIN();
  void ApplyNewPIN();
  static void OnEntryComplete(XObject* self, XObject* sender);
  static void OnEntryLeft(XObject* self, XObject* sender);
  static void RestartTimeout(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass NewPINMenuClass;

struct ChangePINMenu : SkinBin::Menu {
  Views::Line* Separator;
  Views::Text* Title;
  Views::Text* EnterLabel;
  Views::Text* ConfirmLabel;
  Views::Text* Message;  // "New PIN Mismatch", hidden until the two PINs differ
  PINEntry::PINEntry* EnterEntry;
  PINEntry::PINEntry* ConfirmEntry;
  int32_t PinsMatch;
  ChangePIN::PinData* PinRecord;  // may be none
  KitSlot OnBack;

  void InitMismatchText();
  void ApplyNewPIN();
  static void OnEntryComplete(XObject* self, XObject* sender);
  static void OnEntryLeft(XObject* self, XObject* sender);
  static void RestartTimeout(XObject* self, XObject* sender);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Menu::MenuKitClass ChangePINMenuClass;

// The back slot of a PIN page (none for any other page).
KitSlot* PinPage_BackSlot(XObject* page);

}  // namespace MenuSystem

void MenuSystem_ChangePINMenu_SetPinRecord(Menu::MenuClass* page, ChangePIN::PinData* record);
// The PIN page bound to the record: linked to it and told whether a PIN is
// stored when the record has a store, else unlinked (a trace).
Menu::MenuClass* MenuSystem_NewPINMenu_Create(ChangePIN::PinData* record);
void MenuSystem_NewPINMenu_SetNoPINYet(Menu::MenuClass* page, uint8_t flag);
// The record's accepted slot with the page as sender, as a right PIN raises it.
void MenuSystem_NewPINMenu_Accept(Menu::MenuClass* page);
