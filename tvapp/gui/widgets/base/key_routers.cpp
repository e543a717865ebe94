// The key-routing bases.
#include "tvapp/gui/widgets/base/key_routers.h"

#include "tvapp/gui/widgets/base/widget_class.h"

namespace KeyRouters {

namespace {

// A help text for `owner`: a routing form shows it, a routing list passes it up, anything else ends the search.
void help_text_to(XObject* owner, Core::String* text) {
  // With the default OnShowHelpText this is one step of a climb: ShowHelpText ends in that body,
  // which calls this function again for the form's own owner. A form that fills the slot with its
  // own body ends the climb there.
  if (kit_is(owner, &KeyRoutingFormClass)) {
    static_cast<KeyRoutingForm*>(owner)->ShowHelpText(text);
  } else if (kit_is(owner, &KeyRoutingListFormClass)) {
    KeyRoutingCtrl::PassHelpTextUp(owner, text);
  }
}

}  // namespace

int32_t KeyRoutingCtrl::HandleEvent(XObject* self, XObject* event) { return kit_pass_to_owner(self, event); }

int32_t KeyRoutingCtrl::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* c = static_cast<KeyRoutingCtrl*>(self);
  // A focus loss or an empty text sends nothing, so neither replaces a help text already on
  // display.
  if (!focused || help_text_empty(c->HelpText)) return 0;
  help_text_to(kit_owner(c), c->HelpText);
  return 0;
}

// The search begins at the owner of `list`, not at `list` itself. For a control in an inner list,
// in an outer list, in a form, help_text_to meets the inner list, the loop steps over the outer
// one and the form gets the text.
void KeyRoutingCtrl::PassHelpTextUp(XObject* list, Core::String* text) {
  for (XObject* owner = kit_owner(list); owner; owner = kit_owner(owner)) {
    if (kit_is(owner, &KeyRoutingFormClass)) {
      static_cast<KeyRoutingForm*>(owner)->ShowHelpText(text);
      return;
    }
    // Nothing but list forms is climbed through: a plain group between a list and a form ends the
    // search, and the text is dropped.
    if (!kit_is(owner, &KeyRoutingListFormClass)) return;
  }
}

void KeyRoutingForm::ShowHelpText(Core::String* text) {
  // The class's slot decides what happens to the text; a null slot drops it.
  if (auto show = kit_op(this, &KeyRoutingFormKitClass::OnShowHelpText, &KeyRoutingFormClass)) show(this, text);
}

int32_t KeyRoutingForm::HandleEvent(XObject* self, XObject* event) { return kit_pass_to_owner(self, event); }

int32_t KeyRoutingForm::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* f = static_cast<KeyRoutingForm*>(self);
  // The form offers its text to itself first, so one that displays help shows its own, while the
  // default body hands it to the owner.
  if (focused && !help_text_empty(f->HelpText)) f->ShowHelpText(f->HelpText);
  return 0;
}

// Starts at the owner: starting at `self` would come straight back into this body without end.
void KeyRoutingForm::OnShowHelpText(XObject* self, Core::String* text) { help_text_to(kit_owner(self), text); }

// The kit's list handling reacts to pointer events only, which this kit has
// none of: every event goes on to the owner, whose answer is the list's.
int32_t KeyRoutingListForm::HandleEvent(XObject* self, XObject* event) { return kit_pass_to_owner(self, event); }

int32_t KeyRoutingListForm::OnFocusChanged(XObject* self, uint8_t focused) {
  auto* l = static_cast<KeyRoutingListForm*>(self);
  // A list has no slot for showing help, so its text goes straight to the search above it.
  if (focused && !help_text_empty(l->HelpText)) KeyRoutingCtrl::PassHelpTextUp(l, l->HelpText);
  return 0;
}

// Gives up the reference and frees nothing, as the string belongs to the collector.
void KeyRoutingCtrl::Done(XObject* self) { static_cast<KeyRoutingCtrl*>(self)->HelpText = nullptr; }

// Strings are kit objects the collector frees: each router marks its help text.
void KeyRoutingCtrl::Mark(XObject* self) { kit_mark(static_cast<KeyRoutingCtrl*>(self)->HelpText); }

Forms::CtrlKitClass KeyRoutingCtrlClass = widget_class<Forms::CtrlKitClass>(
    "KeyRouters::KeyRoutingCtrl", &Forms::CtrlClass, sizeof(KeyRoutingCtrl), [](Forms::CtrlKitClass& c) {
      c.Done = KeyRoutingCtrl::Done;
      // Without this slot the collector would not learn of HelpText through the control and could
      // free a text still in use.
      c.Mark = KeyRoutingCtrl::Mark;
      c.HandleEvent = KeyRoutingCtrl::HandleEvent;
      c.OnFocusChanged = KeyRoutingCtrl::OnFocusChanged;
    });

void KeyRoutingForm::Done(XObject* self) { static_cast<KeyRoutingForm*>(self)->HelpText = nullptr; }

void KeyRoutingForm::Mark(XObject* self) { kit_mark(static_cast<KeyRoutingForm*>(self)->HelpText); }

KeyRoutingFormKitClass KeyRoutingFormClass = widget_class<KeyRoutingFormKitClass>(
    "KeyRouters::KeyRoutingForm", &Forms::FormClass, sizeof(KeyRoutingForm), [](KeyRoutingFormKitClass& c) {
      c.Done = KeyRoutingForm::Done;
      c.Mark = KeyRoutingForm::Mark;
      c.HandleEvent = KeyRoutingForm::HandleEvent;
      c.OnFocusChanged = KeyRoutingForm::OnFocusChanged;
      // The slot this table adds to the kit's form class. Subclasses that display help replace it;
      // the rest keep the forwarding body.
      c.OnShowHelpText = KeyRoutingForm::OnShowHelpText;
    });

void KeyRoutingListForm::Done(XObject* self) { static_cast<KeyRoutingListForm*>(self)->HelpText = nullptr; }

void KeyRoutingListForm::Mark(XObject* self) { kit_mark(static_cast<KeyRoutingListForm*>(self)->HelpText); }

// No slot is added, so the kit's own list table type serves. The kit_is tests above know a list by
// this class.
Forms::ListFormKitClass KeyRoutingListFormClass =
    widget_class<Forms::ListFormKitClass>("KeyRouters::KeyRoutingListForm", &Forms::ListFormClass,
                                          sizeof(KeyRoutingListForm), [](Forms::ListFormKitClass& c) {
                                            c.Done = KeyRoutingListForm::Done;
                                            c.Mark = KeyRoutingListForm::Mark;
                                            c.HandleEvent = KeyRoutingListForm::HandleEvent;
                                            c.OnFocusChanged = KeyRoutingListForm::OnFocusChanged;
                                          });

}  // namespace KeyRouters
