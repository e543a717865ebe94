// The parental PIN page and the change-PIN page.
#include "tvapp/gui/menus/parental/pin_menus.h"

#include <cstdio>

#include "parental_menu_texts.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/menus/base/menu_pages.h"
#include "tvapp/gui/menus/base/page_controls.h"
#include "tvapp/gui/menus/parental/parental_menu.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace MenuSystem {
namespace {

Core::String* lang(uint32_t english) {
  return kit_lang_text(KitLangText{{KitText{&kParentalMenuTexts, english}, KitText{&kParentalMenuTexts, english + 1},
                                    KitText{&kParentalMenuTexts, english + 2}}});
}
// A label's text: its language's word followed by ":".
Core::String* label(uint32_t english) {
  return kit_string_concat(lang(english), kit_text(KitText{&kParentalMenuTexts, kParentalMenuTexts_COLON}));
}

Views::Text* label_view(XObject* owner, const KitRect& bounds, Core::String* text) {
  Views::Text* t = kit_text_view(owner, bounds, &kSkinBold23, text);
  if (t) {
    kit_text_set_colour(t, kParentalTitleColor);
    kit_text_set_align(t, 0, 1);
  }
  return t;
}

PINEntry::PINEntry* entry(XObject* owner, const KitRect& bounds, void (*complete)(XObject*, XObject*),
                          void (*left)(XObject*, XObject*), void (*activity)(XObject*, XObject*)) {
  auto* e = static_cast<PINEntry::PINEntry*>(kit_new(&PINEntry::PINEntryClass, owner));
  if (!e) return nullptr;
  kit_set_bounds(e, bounds);
  e->OnComplete = kit_slot(owner, complete);
  e->OnBack = kit_slot(owner, left);
  e->OnActivity = kit_slot(owner, activity);
  return e;
}

// Up and Down are taken; every other pressed key goes to the owner (the menu manager).
int32_t pin_page_keys(XObject* self, XObject* event) {
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (key && key->Down) {
    if (key->Code == kKeyUp || key->Code == kKeyDown) return 1;
    XObject* owner = kit_owner(self);
    return owner ? kit_handle(owner, event) : 0;
  }
  return Menu::MenuClass::HandleEvent(self, event);
}

// Off and on again: the 15,000 ms start over with every digit.
void restart(Menu::MenuClass* page) { page->RestartTimer(); }

bool same_typed(const PINEntry::PINEntry* a, const PINEntry::PINEntry* b) {
  return a && b && kit_string_length(a->Typed) == PINEntry::kCells && kit_string_equal(a->Typed, b->Typed);
}

// ---- NewPINMenu ----

NewPINMenu* as_new(XObject* self) { return static_cast<NewPINMenu*>(self); }

void new_texts(NewPINMenu* p) {
  kit_text_set(p->EnterLabel, label(kParentalMenuTexts_ENTER_0));
  kit_text_set(p->ConfirmLabel, label(kParentalMenuTexts_CONFIRM_0));
}

// ---- ChangePINMenu ----

ChangePINMenu* as_change(XObject* self) { return static_cast<ChangePINMenu*>(self); }

void change_texts(ChangePINMenu* p) {
  kit_text_set(p->Title, lang(kParentalMenuTexts_CHANGE_PIN_0));
  kit_text_set(p->EnterLabel, label(kParentalMenuTexts_ENTER_0));
  kit_text_set(p->ConfirmLabel, label(kParentalMenuTexts_CONFIRM_0));
}

}  // namespace

// ---- NewPINMenu ----

void NewPINMenu::SetNoPINYet(uint8_t two_step) {
  TwoStep = two_step;
  if (two_step) return;
  kit_view_show(ConfirmLabel, 0);
  kit_view_show(SecondEntry, 0);
  if (SecondEntry) kit_ctrl_enable(SecondEntry, 0);
}

void NewPINMenu::CheckPIN() {
  const Core::String* typed = FirstEntry ? FirstEntry->Typed : nullptr;
  const bool accepted = (FirstEntry && FirstEntry->IsOverrideCode(typed)) || (PinRecord && PinRecord->CheckPIN(typed));
  if (accepted) {
    PinsMatch = 1;
    gui_console("ChangePIN::EnterPIN.DoneSlot:Good PIN\nChangePIN::EnterPIN.DoneSlot:signaling Good slot\n");
    kit_raise(OnBack, this);
    if (PinRecord) kit_raise(PinRecord->OnAccepted, this);
    return;
  }
  PinsMatch = 0;
  gui_console("ChangePIN::EnterPIN.DoneSlot:Bad PIN\nChangePIN::EnterPIN.DoneSlot:signaling Bad slot\n");
  kit_text_set(Message, lang(kParentalMenuTexts_INVALID_PIN_0));
  kit_view_show(Message, 1);
  if (FirstEntry) FirstEntry->Clear();
  if (PinRecord) kit_raise(PinRecord->OnRejected, this);
}

void NewPINMenu::ApplyNewPIN() {
  if (PinsMatch == 1) {
    if (PinRecord && FirstEntry) PinRecord->SetPIN(FirstEntry->Typed);
    if (FirstEntry) FirstEntry->Clear();
    if (SecondEntry) SecondEntry->Clear();
    kit_raise(OnBack, this);
    if (PinRecord) kit_raise(PinRecord->OnAccepted, this);
    return;
  }
  kit_text_set(Message, lang(kParentalMenuTexts_MISMATCH_DOT_0));
  kit_view_show(Message, 1);
  if (FirstEntry) FirstEntry->Clear();
  if (SecondEntry) SecondEntry->Clear();
  if (FirstEntry) kit_focus(FirstEntry);
}

void NewPINMenu::OnEntryComplete(XObject* self, XObject* sender) {
  NewPINMenu* p = as_new(self);
  if (sender == p->FirstEntry) {
    if (p->TwoStep) {
      if (p->SecondEntry) kit_focus(p->SecondEntry);
    } else {
      p->CheckPIN();
    }
    return;
  }
  if (sender == p->SecondEntry) {
    p->PinsMatch = same_typed(p->FirstEntry, p->SecondEntry) ? 1 : 0;
    p->ApplyNewPIN();
  }
}

void NewPINMenu::OnEntryLeft(XObject* self, XObject* sender) {
  NewPINMenu* p = as_new(self);
  if (sender == p->SecondEntry) {
    if (p->FirstEntry) kit_focus(p->FirstEntry);
  } else if (sender == p->FirstEntry) {
    kit_raise(p->OnBack, p);
  }
}

void NewPINMenu::RestartTimeout(XObject* self, XObject*) { restart(as_new(self)); }

int32_t NewPINMenu::HandleEvent(XObject* self, XObject* event) { return pin_page_keys(self, event); }

int32_t NewPINMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t r = SkinBin::MenuClass.OnFocusChanged(self, focused);
  if (!focused) kit_view_show(as_new(self)->Message, 0);
  return r;
}

void NewPINMenu::Init(XObject* self) {
  NewPINMenu* p = as_new(self);
  p->EnterLabel = label_view(p, {20, 130, 112, 153}, nullptr);
  p->ConfirmLabel = label_view(p, {20, 180, 99, 203}, nullptr);
  p->Message = kit_multiline_view(p, {20, 70, 260, 116}, &kSkinBold23, lang(kParentalMenuTexts_MISMATCH_DOT_0));
  if (p->Message) {
    kit_text_set_colour(p->Message, kParentalTitleColor);
    kit_text_set_align(p->Message, 0, 1);
    kit_view_show(p->Message, 0);
  }
  p->FirstEntry =
      entry(p, {100, 110, 290, 180}, NewPINMenu::OnEntryComplete, NewPINMenu::OnEntryLeft, NewPINMenu::RestartTimeout);
  p->SecondEntry =
      entry(p, {100, 160, 290, 230}, NewPINMenu::OnEntryComplete, NewPINMenu::OnEntryLeft, NewPINMenu::RestartTimeout);
  p->TwoStep = 1;
  p->PinsMatch = 0;
  p->PinRecord = nullptr;
  p->OnBack = KitSlot{};
  new_texts(p);
  kit_set_bounds(p, {0, 0, 280, 350});
}

void NewPINMenu::ReInit(XObject* self) { new_texts(as_new(self)); }

void NewPINMenu::Done(XObject* self) {
  NewPINMenu* p = as_new(self);
  p->EnterLabel = p->ConfirmLabel = nullptr;
  p->Message = nullptr;
  p->FirstEntry = p->SecondEntry = nullptr;
  p->PinRecord = nullptr;
  p->OnBack = KitSlot{};
}

void NewPINMenu::Mark(XObject* self) {
  NewPINMenu* p = as_new(self);
  kit_mark(p->EnterLabel);
  kit_mark(p->ConfirmLabel);
  kit_mark(p->Message);
  kit_mark(p->FirstEntry);
  kit_mark(p->SecondEntry);
  kit_mark(p->PinRecord);
  kit_mark(p->OnBack.receiver);
}

Menu::MenuKitClass NewPINMenuClass = widget_class<Menu::MenuKitClass>("MenuSystem::NewPINMenu", &SkinBin::MenuClass,
                                                                      sizeof(NewPINMenu), [](Menu::MenuKitClass& c) {
                                                                        c.Init = NewPINMenu::Init;
                                                                        c.ReInit = NewPINMenu::ReInit;
                                                                        c.Done = NewPINMenu::Done;
                                                                        c.Mark = NewPINMenu::Mark;
                                                                        c.HandleEvent = NewPINMenu::HandleEvent;
                                                                        c.OnFocusChanged = NewPINMenu::OnFocusChanged;
                                                                      });

// ---- ChangePINMenu ----

void ChangePINMenu::InitMismatchText() {
  if (!Message) return;
  kit_text_set(Message, lang(kParentalMenuTexts_MISMATCH_0));
  kit_view_move_to(Message, 17, 100);
  kit_view_show(Message, 0);
}

void ChangePINMenu::ApplyNewPIN() {
  if (PinsMatch == 1) {
    if (PinRecord && EnterEntry) PinRecord->SetPIN(EnterEntry->Typed);
    if (EnterEntry) EnterEntry->Clear();
    if (ConfirmEntry) ConfirmEntry->Clear();
    kit_raise(OnBack, this);
    return;
  }
  kit_view_show(Message, 1);
  if (EnterEntry) EnterEntry->Clear();
  if (ConfirmEntry) ConfirmEntry->Clear();
  if (EnterEntry) kit_focus(EnterEntry);
}

void ChangePINMenu::OnEntryComplete(XObject* self, XObject* sender) {
  ChangePINMenu* p = as_change(self);
  if (sender == p->EnterEntry) {
    if (p->ConfirmEntry) kit_focus(p->ConfirmEntry);
    return;
  }
  if (sender != p->ConfirmEntry) return;
  p->PinsMatch = same_typed(p->EnterEntry, p->ConfirmEntry) ? 1 : 0;
  gui_console("ChangePINMenu: PINs match %d\n", static_cast<int>(p->PinsMatch));
  p->ApplyNewPIN();
}

void ChangePINMenu::OnEntryLeft(XObject* self, XObject* sender) {
  ChangePINMenu* p = as_change(self);
  if (sender == p->ConfirmEntry) {
    if (p->EnterEntry) kit_focus(p->EnterEntry);
  } else if (sender == p->EnterEntry) {
    kit_raise(p->OnBack, p);
  }
}

void ChangePINMenu::RestartTimeout(XObject* self, XObject*) { restart(as_change(self)); }

int32_t ChangePINMenu::HandleEvent(XObject* self, XObject* event) { return pin_page_keys(self, event); }

int32_t ChangePINMenu::OnFocusChanged(XObject* self, uint8_t focused) {
  const int32_t r = SkinBin::MenuClass.OnFocusChanged(self, focused);
  if (!focused) kit_view_show(as_change(self)->Message, 0);
  return r;
}

void ChangePINMenu::Init(XObject* self) {
  ChangePINMenu* p = as_change(self);
  kit_set_bounds(p, {0, 0, 280, 350});
  p->Title = pagecontrols::page_title(p, nullptr, &p->Separator, {20, 17, 243, 43}, {10, 50, 270, 50});
  p->EnterLabel = label_view(p, {17, 150, 109, 173}, nullptr);
  p->ConfirmLabel = label_view(p, {17, 200, 96, 223}, nullptr);
  p->Message = label_view(p, {17, 100, 230, 123}, nullptr);
  for (Views::Text* t : {p->EnterLabel, p->ConfirmLabel, p->Message}) {
    if (t) kit_text_set_auto_size(t, 1);
  }
  p->EnterEntry = entry(p, {100, 130, 290, 200}, ChangePINMenu::OnEntryComplete, ChangePINMenu::OnEntryLeft,
                        ChangePINMenu::RestartTimeout);
  p->ConfirmEntry = entry(p, {100, 180, 290, 250}, ChangePINMenu::OnEntryComplete, ChangePINMenu::OnEntryLeft,
                          ChangePINMenu::RestartTimeout);
  p->PinsMatch = 0;
  p->PinRecord = nullptr;
  p->OnBack = KitSlot{};
  change_texts(p);
  p->InitMismatchText();
}

void ChangePINMenu::ReInit(XObject* self) { change_texts(as_change(self)); }

void ChangePINMenu::Done(XObject* self) {
  ChangePINMenu* p = as_change(self);
  p->Separator = nullptr;
  p->Title = p->EnterLabel = p->ConfirmLabel = p->Message = nullptr;
  p->EnterEntry = p->ConfirmEntry = nullptr;
  p->PinRecord = nullptr;
  p->OnBack = KitSlot{};
}

void ChangePINMenu::Mark(XObject* self) {
  ChangePINMenu* p = as_change(self);
  kit_mark(p->Separator);
  for (Views::Text* t : {p->Title, p->EnterLabel, p->ConfirmLabel, p->Message}) kit_mark(t);
  kit_mark(p->EnterEntry);
  kit_mark(p->ConfirmEntry);
  kit_mark(p->PinRecord);
  kit_mark(p->OnBack.receiver);
}

Menu::MenuKitClass ChangePINMenuClass = widget_class<Menu::MenuKitClass>(
    "MenuSystem::ChangePINMenu", &SkinBin::MenuClass, sizeof(ChangePINMenu), [](Menu::MenuKitClass& c) {
      c.Init = ChangePINMenu::Init;
      c.ReInit = ChangePINMenu::ReInit;
      c.Done = ChangePINMenu::Done;
      c.Mark = ChangePINMenu::Mark;
      c.HandleEvent = ChangePINMenu::HandleEvent;
      c.OnFocusChanged = ChangePINMenu::OnFocusChanged;
    });

KitSlot* PinPage_BackSlot(XObject* page) {
  if (auto* p = kit_as<NewPINMenu>(page, NewPINMenuClass)) return &p->OnBack;
  if (auto* p = kit_as<ChangePINMenu>(page, ChangePINMenuClass)) return &p->OnBack;
  return nullptr;
}

}  // namespace MenuSystem

void MenuSystem_ChangePINMenu_SetPinRecord(Menu::MenuClass* page, ChangePIN::PinData* record) {
  if (auto* p = kit_as<MenuSystem::ChangePINMenu>(page, MenuSystem::ChangePINMenuClass)) p->PinRecord = record;
}

Menu::MenuClass* MenuSystem_NewPINMenu_Create(ChangePIN::PinData* record) {
  Menu::MenuClass* page = MenuPages_New(&MenuSystem::NewPINMenuClass);
  if (!page || !record) return page;
  if (!record->Store) {
    kit_trace_c("NewPINMenu: no settings store");
    return page;
  }
  static_cast<MenuSystem::NewPINMenu*>(page)->PinRecord = record;
  MenuSystem_NewPINMenu_SetNoPINYet(page, record->HasPIN() ? 0 : 1);
  return page;
}

void MenuSystem_NewPINMenu_SetNoPINYet(Menu::MenuClass* page, uint8_t flag) {
  if (auto* p = kit_as<MenuSystem::NewPINMenu>(page, MenuSystem::NewPINMenuClass)) p->SetNoPINYet(flag);
}

void MenuSystem_NewPINMenu_Accept(Menu::MenuClass* page) {
  auto* p = kit_as<MenuSystem::NewPINMenu>(page, MenuSystem::NewPINMenuClass);
  if (p && p->PinRecord) kit_raise(p->PinRecord->OnAccepted, p);
}
