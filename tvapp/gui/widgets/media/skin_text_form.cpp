// The application's scrolling text form.
#include "tvapp/gui/widgets/media/skin_text_form.h"

#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace SkinBin {

namespace {

// Turns key events into signals and one-step scrolls, and colours the text by focus. Events enter
// at `HandleEvent`; Up and Down go on to `scroll`, which compares the position before and after
// the step to decide whether the owner gets the key. The kit's form keeps the text and the
// position; this class adds just the two signal slots.
TextForm* as_form(XObject* self) { return static_cast<TextForm*>(self); }

// The kit text form's own handling: a control's, which hands the event to its owner.
int32_t kit_form_handle(XObject* self, XObject* event) { return kit_pass_to_owner(self, event); }

// One step towards the start (-1) or the end (1); the owner's answer when the text was already there.
int32_t scroll(TextForm* f, XObject* event, int32_t direction) {
  kit_raise(f->OnKey, f);
  // Read after the signal, so a move made by its receiver does not count as this step. Seven
  // 27-pixel lines in a 100-pixel form end at 7 * 27 - 100 = 89: Down gives 27, 54, 81, 89, and
  // the fifth Down goes to the owner.
  const int32_t before = kit_text_form_position(f);
  kit_text_form_scroll_by(f, 0, direction * kit_text_form_step(f));
  if (kit_text_form_position(f) == before) return kit_pass_to_owner(f, event);
  return 1;
}

}  // namespace

int32_t TextForm::HandleEvent(XObject* self, XObject* event) {
  TextForm* f = as_form(self);
  auto* key = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
  if (!key) return kit_form_handle(self, event);
  switch (key->Code) {
    case kKeyEnter:
      kit_raise(f->OnKey, f);
      kit_raise(f->OnOK, f);
      return 1;
    case kKeyUp: return scroll(f, event, -1);
    case kKeyDown: return scroll(f, event, 1);
    // Answers 0 without a signal and without passing the key to the owner, unlike an event that is
    // no key.
    default: return 0;
  }
}

// Overwrites whatever colour a caller set on the form before: the next focus change brings back
// one of the two constants.
int32_t TextForm::OnFocusChanged(XObject* self, uint8_t focused) {
  kit_text_form_set_colour(as_form(self), focused ? kTextFormFocusedColour : kTextFormColour);
  return 0;
}

void TextForm::Init(XObject* self) { kit_text_form_set_colour(as_form(self), kTextFormColour); }

void TextForm::Mark(XObject* self) {
  TextForm* f = as_form(self);
  // The slots' receivers are marked here; a further slot in the struct needs its own line.
  kit_mark(f->OnKey.receiver);
  kit_mark(f->OnOK.receiver);
}

void TextForm::SetBounds(XObject* self, const KitRect* bounds) {
  // The bounds go first, so that the layout works with the new size.
  kit_view_set_bounds(as_form(self), *bounds);
  kit_text_form_layout(as_form(self));
}

Forms::CtrlKitClass TextFormClass = widget_class<Forms::CtrlKitClass>("SkinBin::TextForm", &Forms::TextFormClass,
                                                                      sizeof(TextForm), [](Forms::CtrlKitClass& c) {
                                                                        c.Init = TextForm::Init;
                                                                        c.Mark = TextForm::Mark;
                                                                        c.HandleEvent = TextForm::HandleEvent;
                                                                        c.OnFocusChanged = TextForm::OnFocusChanged;
                                                                        c.SetBounds = TextForm::SetBounds;
                                                                      });

}  // namespace SkinBin
