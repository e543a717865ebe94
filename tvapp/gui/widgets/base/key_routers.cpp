// The key-routing bases.
#include "tvapp/gui/widgets/base/key_routers.h"

#include "tvapp/gui/widgets/base/widget_class.h"

namespace KeyRouters {

namespace {

// A help text for `owner`: a routing form shows it, a routing list passes it up, anything else ends the search.
void help_text_to(XObject* owner, Core::String* text) {
  if (kit_is(owner, &KeyRoutingFormClass)) {
    static_cast<KeyRoutingForm*>(owner)->ShowHelpText(text);
  } else if (kit_is(owner, &KeyRoutingListFormClass)) {
    KeyRoutingCtrl::PassHelpTextUp(owner, text);
  }
}

// Strings are kit objects the collector frees: each router marks its help text.
void ctrl_mark(XObject* self) { kit_mark(static_cast<KeyRoutingCtrl*>(self)->HelpText); }
void ctrl_done(XObject* self) { static_cast<KeyRoutingCtrl*>(self)->HelpText = nullptr; }
void form_mark(XObject* self) { kit_mark(static_cast<KeyRoutingForm*>(self)->HelpText); }
void form_done(XObject* self) { static_cast<KeyRoutingForm*>(self)->HelpText = nullptr; }
void list_mark(XObject* self) { kit_mark(static_cast<KeyRoutingListForm*>(self)->HelpText); }
void list_done(XObject* self) { static_cast<KeyRoutingListForm*>(self)->HelpText = nullptr; }

}  // namespace

int32_t KeyRoutingCtrl::HandleEvent(XObject* self, XObject* event) { return kit_pass_to_owner(self, event); }

int32_t KeyRoutingCtrl::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* c = static_cast<KeyRoutingCtrl*>(self);
  if (!focused || help_text_empty(c->HelpText)) return 0;
  help_text_to(kit_owner(c), c->HelpText);
  return 0;
}

void KeyRoutingCtrl::PassHelpTextUp(XObject* list, Core::String* text) {
  for (XObject* owner = kit_owner(list); owner; owner = kit_owner(owner)) {
    if (kit_is(owner, &KeyRoutingFormClass)) {
      static_cast<KeyRoutingForm*>(owner)->ShowHelpText(text);
      return;
    }
    if (!kit_is(owner, &KeyRoutingListFormClass)) return;
  }
}

void KeyRoutingForm::ShowHelpText(Core::String* text) {
  if (auto show = kit_op(this, &KeyRoutingFormKitClass::OnShowHelpText, &KeyRoutingFormClass)) show(this, text);
}

int32_t KeyRoutingForm::HandleEvent(XObject* self, XObject* event) { return kit_pass_to_owner(self, event); }

int32_t KeyRoutingForm::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* f = static_cast<KeyRoutingForm*>(self);
  if (focused && !help_text_empty(f->HelpText)) f->ShowHelpText(f->HelpText);
  return 0;
}

void KeyRoutingForm::OnShowHelpText(XObject* self, Core::String* text) { help_text_to(kit_owner(self), text); }

// The kit's list handling reacts to pointer events only, which this kit has
// none of: every event goes on to the owner, whose answer is the list's.
int32_t KeyRoutingListForm::HandleEvent(XObject* self, XObject* event) { return kit_pass_to_owner(self, event); }

int32_t KeyRoutingListForm::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* l = static_cast<KeyRoutingListForm*>(self);
  if (focused && !help_text_empty(l->HelpText)) KeyRoutingCtrl::PassHelpTextUp(l, l->HelpText);
  return 0;
}

Forms::CtrlKitClass KeyRoutingCtrlClass = widget_class<Forms::CtrlKitClass>(
    "KeyRouters::KeyRoutingCtrl", &Forms::CtrlClass, sizeof(KeyRoutingCtrl), [](Forms::CtrlKitClass& c) {
      c.Done = ctrl_done;
      c.Mark = ctrl_mark;
      c.HandleEvent = KeyRoutingCtrl::HandleEvent;
      c.OnFocusChanged = KeyRoutingCtrl::OnFocusChanged;
    });

KeyRoutingFormKitClass KeyRoutingFormClass = widget_class<KeyRoutingFormKitClass>(
    "KeyRouters::KeyRoutingForm", &Forms::FormClass, sizeof(KeyRoutingForm), [](KeyRoutingFormKitClass& c) {
      c.Done = form_done;
      c.Mark = form_mark;
      c.HandleEvent = KeyRoutingForm::HandleEvent;
      c.OnFocusChanged = KeyRoutingForm::OnFocusChanged;
      c.OnShowHelpText = KeyRoutingForm::OnShowHelpText;
    });

Forms::ListFormKitClass KeyRoutingListFormClass =
    widget_class<Forms::ListFormKitClass>("KeyRouters::KeyRoutingListForm", &Forms::ListFormClass,
                                          sizeof(KeyRoutingListForm), [](Forms::ListFormKitClass& c) {
                                            c.Done = list_done;
                                            c.Mark = list_mark;
                                            c.HandleEvent = KeyRoutingListForm::HandleEvent;
                                            c.OnFocusChanged = KeyRoutingListForm::OnFocusChanged;
                                          });

}  // namespace KeyRouters
