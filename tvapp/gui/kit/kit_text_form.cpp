// The kit's scrolling text form.
#include "tvapp/gui/kit/kit_text_form.h"

#include <algorithm>

namespace {

// Shows one multi-line text in a form and scrolls it by moving the text view upwards. Changes of
// bounds, text, font or scroll position all end in kit_text_form_layout, which refits the text and
// limits ScrollY. A colour change can't alter the size, so it skips the layout.
Forms::TextForm* as_form(XObject* self) { return static_cast<Forms::TextForm*>(self); }

void text_form_init(XObject* self) {
  Forms::TextForm* f = as_form(self);
  // Starts with an empty rectangle; the first layout gives it the form's width.
  f->Text = kit_multiline_view(f, {0, 0, 0, 0}, nullptr, nullptr);
  kit_text_set_align(f->Text, 0, 0);
  kit_multiline_set_auto_height(f->Text, 1);
}

void text_form_done(XObject* self) { as_form(self)->Text = nullptr; }

void text_form_mark(XObject* self) { kit_mark(as_form(self)->Text); }

void text_form_set_bounds(XObject* self, const KitRect* bounds) {
  // The form's own bounds go first, because the layout reads its width and height.
  kit_view_set_bounds(as_form(self), *bounds);
  kit_text_form_layout(as_form(self));
}

}  // namespace

namespace Forms {
CtrlKitClass TextFormClass =
    widget_class<CtrlKitClass>("Forms::TextForm", &FormClass, sizeof(TextForm), [](CtrlKitClass& c) {
      c.Init = text_form_init;
      c.Done = text_form_done;
      c.Mark = text_form_mark;
      c.SetBounds = text_form_set_bounds;
    });
}  // namespace Forms

int32_t kit_text_form_max_scroll(const Forms::TextForm* form) {
  if (!form || !form->Text) return 0;
  // A text 700 high in a form 540 high scrolls 160; one 300 high gives 0, not -240.
  return std::max<int32_t>(kit_view_height(form->Text) - kit_view_height(form), 0);
}

void kit_text_form_layout(Forms::TextForm* form) {
  if (!form || !form->Text) return;
  const int32_t w = kit_view_width(form);
  Views::MultilineText* t = form->Text;
  // The width first (the text takes its height for it), then the scroll position.
  kit_set_bounds(t, {0, t->bounds.y1, w, t->bounds.y1 + kit_view_height(t)});
  // Limited after the refit, since the range depends on the new height. At ScrollY 160, a text
  // that shrinks to 600 in a 540 form is pulled back to 60, and its bounds then run from -60 to
  // 540.
  form->ScrollY = std::clamp<int32_t>(form->ScrollY, 0, kit_text_form_max_scroll(form));
  const int32_t h = kit_view_height(t);
  kit_view_set_bounds(t, {0, -form->ScrollY, w, -form->ScrollY + h});
}

void kit_text_form_set_text(Forms::TextForm* form, Core::String* text) {
  if (!form) return;
  kit_text_set(form->Text, text);
  kit_text_form_layout(form);
}

void kit_text_form_set_font(Forms::TextForm* form, const Resources::Font* font) {
  if (!form) return;
  kit_text_set_font(form->Text, font);
  kit_text_form_layout(form);
}

void kit_text_form_set_colour(Forms::TextForm* form, uint32_t colour) {
  if (form) kit_text_set_colour(form->Text, colour);
}

void kit_text_form_scroll_by(Forms::TextForm* form, int32_t, int32_t dy) {
  if (!form) return;
  // May leave the range here; the layout brings it back.
  form->ScrollY += dy;
  kit_text_form_layout(form);
}

int32_t kit_text_form_position(const Forms::TextForm* form) { return form ? form->ScrollY : 0; }

int32_t kit_text_form_step(const Forms::TextForm* form) {
  if (!form) return 0;
  if (form->Step > 0) return form->Step;
  return kit_text_line_height(form->Text);
}
