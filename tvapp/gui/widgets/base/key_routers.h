// Key routing and the widget base: the three routers every control, form
// and list of the on-screen application derives from. An event a widget
// does not use goes to its owner, so keys climb the chain of owners through
// lists, forms and dialogs up to the root, which turns what nobody consumed
// into application actions. Each router carries a help text that, when the
// router gains the focus, goes to the nearest enclosing routing form; only
// a form that shows help (the skinned dialog box) displays it, the default
// hands it further up, and at the top it is dropped.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_string.h"

namespace KeyRouters {

struct KeyRoutingCtrl : Forms::Ctrl {
  Core::String* HelpText;  // empty at Init; written directly by the classes that use it

  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  // Continues the search for a routing form upwards from a list form.
  static void PassHelpTextUp(XObject* list, Core::String* text);

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Forms::CtrlKitClass KeyRoutingCtrlClass;

struct KeyRoutingFormKitClass : Forms::CtrlKitClass {
  void (*OnShowHelpText)(XObject* self, Core::String* text);
};

struct KeyRoutingForm : Forms::Form {
  Core::String* HelpText;

  // Shows the text (a form that displays help) or forwards it (the default).
  void ShowHelpText(Core::String* text);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnShowHelpText(XObject* self, Core::String* text);

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KeyRoutingFormKitClass KeyRoutingFormClass;

struct KeyRoutingListForm : Forms::ListForm {
  Core::String* HelpText;

  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);

  // The class slots its table binds.
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern Forms::ListFormKitClass KeyRoutingListFormClass;

// "Empty": no text, or the empty string.
inline bool help_text_empty(const Core::String* text) { return kit_string_length(text) == 0; }

}  // namespace KeyRouters
