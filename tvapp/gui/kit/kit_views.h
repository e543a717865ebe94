// The kit's basic views: a filled rectangle, a line, an image of a stored
// bitmap and a line of text in a stored font. Each draws within its bounds
// through the graphics adaptation interface (kit_gfx.h).
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_view.h"

namespace Views {

// Fills its bounds with `Colour` (blend 1 at Init: composed over what is below).
struct Rectangle : Core::View {
  uint32_t Colour;
  uint32_t Blend;
};
extern KitClass RectangleClass;

// A one-pixel line from the bounds' top-left corner to their bottom-right
// pixel (x2 - 1, y2 - 1); `Rising` draws from the bottom-left to the top-right.
struct Line : Core::View {
  uint32_t Colour;
  uint8_t Rising;
  uint8_t pad[3];
};
extern KitClass LineClass;

// A frame of a bitmap made from a stored resource, at the bounds' top-left
// corner, composed with `Opacity` (255 at Init). The view owns the bitmap.
struct Image : Core::View {
  GenBitmapRecord* Bitmap;
  int32_t Frame;
  uint8_t Opacity;
  uint8_t pad[3];
};
extern KitClass ImageClass;

// One line of text, its baseline the font's ascent below the bounds' top,
// aligned left (0), centred (1) or right (2) in the bounds. A text taken
// from a language-dependent constant is read again by ReInit.
struct Text : Core::View {
  Core::String* String;
  const KitLangText* Source;
  const GenFontResource* Font;
  uint32_t Colour;  // 0xFFFFFFFF at Init
  uint32_t Align;
};
extern KitClass TextClass;

}  // namespace Views

Views::Rectangle* kit_rectangle(XObject* owner, const KitRect& bounds, uint32_t colour);
Views::Line* kit_line(XObject* owner, const KitRect& bounds, uint32_t colour);
// -1 when the bitmap cannot be made (the view then draws nothing).
int kit_image_set(Views::Image* image, const GenBitmapResource* resource);
Views::Image* kit_image(XObject* owner, const KitRect& bounds, const GenBitmapResource* resource);
void kit_text_set(Views::Text* text, Core::String* string);  // a fixed text: the language constant is dropped
void kit_text_set_lang(Views::Text* text, const KitLangText* source);
Views::Text* kit_text_view(XObject* owner, const KitRect& bounds, const GenFontResource* font, Core::String* string);
