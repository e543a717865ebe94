// The kit's text form: a form holding one multi-line text view that takes
// the height of its lines at the form's width, scrolled vertically inside
// the form (the text moves up by the scroll position, which stays between 0
// and the text's height less the form's). The form's class runs the layout
// on every bounds change; its events go to its owner as a control's do.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_forms.h"
#include "tvapp/gui/kit/kit_views.h"

namespace Forms {

struct TextForm : Form {
  Views::MultilineText* Text;  // made at Init, top-aligned, automatic height
  int32_t ScrollY;             // pixels scrolled from the start of the text
  int32_t Step;                // pixels one scroll step moves; 0 at Init: one line of the text's font
};
extern CtrlKitClass TextFormClass;

}  // namespace Forms

void kit_text_form_set_text(Forms::TextForm* form, Core::String* text);
void kit_text_form_set_font(Forms::TextForm* form, const Resources::Font* font);
void kit_text_form_set_colour(Forms::TextForm* form, uint32_t colour);
// Places the text at the form's width and its scroll position (kept within the text).
void kit_text_form_layout(Forms::TextForm* form);
// Scrolls by (dx, dy) pixels; only the vertical part moves the text.
void kit_text_form_scroll_by(Forms::TextForm* form, int32_t dx, int32_t dy);
// The scroll position read back: the pixels scrolled from the start of the text.
int32_t kit_text_form_position(const Forms::TextForm* form);
// The pixels of one step: `Step`, or the line height of the text's font.
int32_t kit_text_form_step(const Forms::TextForm* form);
// The furthest the text scrolls: its height less the form's, at least 0.
int32_t kit_text_form_max_scroll(const Forms::TextForm* form);
