// The kit's basic views: a filled rectangle, a line, an image of a stored
// bitmap and a line of text in a stored font. Each draws within its bounds
// through the graphics adaptation interface (kit_gfx.h).
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_string.h"
#include "tvapp/gui/kit/kit_view.h"

// The stored resources views and widgets name: a bitmap and a font are the
// kit's stored constants (made into port bitmaps and fonts once, kit_gfx.h),
// never collected.
namespace Resources {
using Bitmap = GenBitmapResource;
using Font = GenFontResource;
}  // namespace Resources

namespace Graphics {
struct Canvas;
}  // namespace Graphics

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
// Given a canvas (kit_canvas.h) it shows the canvas instead, which it holds.
struct Image : Core::View {
  GenBitmapRecord* Bitmap;
  int32_t Frame;
  uint8_t Opacity;
  uint8_t pad[3];
  Graphics::Canvas* Canvas;
};
extern KitClass ImageClass;

// One line of text aligned left (0), centred (1) or right (2) in the bounds,
// and at the top (0, its baseline the font's ascent below the bounds' top),
// the middle (1) or the bottom (2) of them. With `Shorten` set a text wider
// than the bounds is cut and "..." marks the cut: at the end when left
// aligned, at the start when right aligned, at both ends when centred. With
// `AutoSize` set the view takes the size of its text whenever the text or
// the font changes, keeping the side (or the centre) its alignments name.
// A text taken from a language-dependent constant is read again by ReInit.
struct Text : Core::View {
  Core::String* String;
  const KitLangText* Source;
  const GenFontResource* Font;
  uint32_t Colour;  // 0xFFFFFFFF at Init
  uint32_t Align;
  uint8_t VAlign;
  uint8_t Shorten;
  uint8_t AutoSize;
  uint8_t pad;
};
extern KitClass TextClass;

// Text on as many lines as it needs: wrapped at the bounds' width between
// words, and at each "\n"; lines one line height apart (the font's ascent,
// descent and leading), each aligned by `Align`, the block by `VAlign`.
// `AutoHeight` 1 gives the view the height of its lines whenever the text,
// the font or the width changes, keeping its top; 2 keeping its vertical
// centre; 0 leaves the bounds as they are.
struct MultilineText : Text {
  uint8_t AutoHeight;
  uint8_t pad2[3];
};
extern KitClass MultilineTextClass;

// A nine-part frame of a stored bitmap over the bounds (kit_gfx_frame):
// `DrawCentre` 1, `Blend` 1 and `Opacity` 255 at Init.
struct Frame : Core::View {
  const GenBitmapResource* Bitmap;
  uint8_t DrawCentre;
  uint8_t Blend;
  uint8_t Opacity;
  uint8_t pad;
};
extern KitClass FrameClass;

// One frame of a strip of equal frames (`FrameWidth` x `FrameHeight`) of a
// stored bitmap: frames side by side, stacked, or both, numbered in reading
// order (left to right, then down). `AutoSize` gives the view one frame's
// size (keeping its top-left corner) whenever the strip or the frame size
// changes; `VAlign` 1 centres the frame vertically in the bounds (0 top).
// A frame outside the strip draws nothing.
struct ImageList : Core::View {
  const GenBitmapResource* Bitmap;
  int32_t FrameWidth;
  int32_t FrameHeight;
  int32_t Frame;
  uint8_t AutoSize;
  uint8_t VAlign;
  uint8_t Opacity;  // 255 at Init
  uint8_t pad;
};
extern KitClass ImageListClass;

// A rectangular outline `Width` pixels wide (1 at Init) just inside the
// bounds, in `Colour`, composed over what is below.
struct Border : Core::View {
  uint32_t Colour;
  int32_t Width;
};
extern KitClass BorderClass;

// A bevelled outline `Width` pixels wide (2 at Init) just inside the bounds:
// raised (style 1 and any other style: the light colour on the top and left
// edges, the dark one on the bottom and right) or sunken (styles 2 and 4:
// the other way round); style 4, a picture of a screen, also fills the
// inside with the face colour. Composed over what is below.
struct Bevel : Core::View {
  int32_t Style;
  int32_t Width;
  uint32_t LightColour;  // 0xFFC8C8C8 at Init
  uint32_t DarkColour;   // 0xFF404040
  uint32_t FaceColour;   // 0xFF101010
};
extern KitClass BevelClass;

inline constexpr int32_t kBevelRaised = 1, kBevelSunken = 2, kBevelScreen = 4;

}  // namespace Views

Views::Rectangle* kit_rectangle(XObject* owner, const KitRect& bounds, uint32_t colour);
Views::Line* kit_line(XObject* owner, const KitRect& bounds, uint32_t colour);
// -1 when the bitmap cannot be made (the view then draws nothing).
int kit_image_set(Views::Image* image, const GenBitmapResource* resource);
Views::Image* kit_image(XObject* owner, const KitRect& bounds, const GenBitmapResource* resource);
// The image shows the canvas (none: its bitmap again).
void kit_image_set_canvas(Views::Image* image, Graphics::Canvas* canvas);
Views::Border* kit_border(XObject* owner, const KitRect& bounds, uint32_t colour, int32_t width);
void kit_border_set_colour(Views::Border* border, uint32_t colour);
Views::Bevel* kit_bevel(XObject* owner, const KitRect& bounds, int32_t style);
void kit_text_set(Views::Text* text, Core::String* string);  // a fixed text: the language constant is dropped
void kit_text_set_lang(Views::Text* text, const KitLangText* source);
Views::Text* kit_text_view(XObject* owner, const KitRect& bounds, const GenFontResource* font, Core::String* string);
void kit_text_set_font(Views::Text* text, const GenFontResource* font);
void kit_text_set_colour(Views::Text* text, uint32_t colour);
void kit_text_set_align(Views::Text* text, uint32_t align, uint8_t valign);
void kit_text_set_shorten(Views::Text* text, uint8_t shorten);
// Sets the flag and, when set, sizes the view to its text at once.
void kit_text_set_auto_size(Views::Text* text, uint8_t auto_size);
// The text's width (its advance) and its line's height in its font; 0 without a font.
int32_t kit_text_width(const Views::Text* text);
int32_t kit_text_line_height(const Views::Text* text);
// What a text of `width` pixels shows of `text` once shortened by its
// alignment ("..." marking the cut); the whole text when it fits.
Core::String* kit_text_shortened(const Views::Text* text, int32_t width);

// The text's drawn box inside `placed` (its bounds where they are drawn):
// its line, or its wrapped lines, at their alignments, shortened as the view
// shortens, before the drawing cuts it to the bounds. Empty without a font
// or a text.
KitRect kit_text_extent(const Views::Text* text, const KitRect& placed);
// Where the text's lines put their pixels, in its owner's coordinates and
// within its bounds: its bounds across, its line's ascent to descent down
// whatever it says (a multi-line text: its wrapped lines' top to bottom).
// What a backdrop behind the text must cover so that every pixel of the
// text lies on it. Empty without a font.
KitRect kit_text_band(const Views::Text* text);

Views::MultilineText* kit_multiline_view(XObject* owner, const KitRect& bounds, const GenFontResource* font,
                                         Core::String* string);
// The height the text's lines take at `width` (one line height per line; 0 for no text).
int32_t kit_multiline_height(const Views::MultilineText* text, int32_t width);
void kit_multiline_set_auto_height(Views::MultilineText* text, uint8_t mode);

Views::ImageList* kit_image_list(XObject* owner, const KitRect& bounds, const GenBitmapResource* bitmap);
void kit_image_list_set_bitmap(Views::ImageList* list, const GenBitmapResource* bitmap);
void kit_image_list_set_frame_size(Views::ImageList* list, int32_t width, int32_t height);
void kit_image_list_set_frame(Views::ImageList* list, int32_t frame);
void kit_image_list_set_auto_size(Views::ImageList* list, uint8_t auto_size);
void kit_image_list_set_valign(Views::ImageList* list, uint8_t valign);
// The number of frames of the strip (0 without a bitmap or a frame size).
int32_t kit_image_list_frames(const Views::ImageList* list);

Views::Frame* kit_frame_view(XObject* owner, const KitRect& bounds, const GenBitmapResource* bitmap);
void kit_frame_set_bitmap(Views::Frame* frame, const GenBitmapResource* bitmap);
void kit_frame_set_centre(Views::Frame* frame, uint8_t draw_centre);
