// The basic views.
#include "tvapp/gui/kit/kit_views.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tvapp/gui/graphics_engine.h"
#include "tvapp/gui/kit/kit_canvas.h"
#include "tvapp/gui/kit/kit_gfx.h"

namespace {

// Implements the kit's basic views as init, draw, mark and done functions that the class tables
// further down hook into the kit, followed by the functions that make and change such views. A
// draw function turns the view's bounds into canvas coordinates with kit_gfx_place and paints
// through the kit_gfx calls, which take the canvas with its clip. Constructors fill in bounds and
// content first and join the owner last, so that joining invalidates the right area. Setters store
// the value and invalidate the view, and those that can change a text's or image list's size then
// run its fit function.
void rectangle_init(XObject* self) { static_cast<Views::Rectangle*>(self)->Blend = 1; }

void rectangle_draw(XObject* self, KitCanvas* canvas) {
  auto* r = static_cast<Views::Rectangle*>(self);
  kit_gfx_fill(canvas, kit_gfx_place(canvas, r->bounds), r->Colour, r->Blend);
}

void line_draw(XObject* self, KitCanvas* canvas) {
  auto* l = static_cast<Views::Line*>(self);
  // x2 and y2 are exclusive, so the line ends at x2 - 1 and y2 - 1. Bounds {0, 0, 10, 5} give (0,
  // 0) to (9, 4), or (0, 4) to (9, 0) when rising. Empty bounds are left out because their end
  // would lie before their start.
  const KitRect b = kit_gfx_place(canvas, l->bounds);
  if (kit_rect_empty(b)) return;
  if (l->Rising) {
    kit_gfx_line(canvas, b.x1, b.y2 - 1, b.x2 - 1, b.y1, l->Colour, 1);
  } else {
    kit_gfx_line(canvas, b.x1, b.y1, b.x2 - 1, b.y2 - 1, l->Colour, 1);
  }
}

void image_init(XObject* self) { static_cast<Views::Image*>(self)->Opacity = 255; }

// The view owns the bitmap that kit_image_set made for it and destroys it here. `Canvas` is
// another kit object that the view only marks, so it is left alone.
void image_done(XObject* self) {
  auto* i = static_cast<Views::Image*>(self);
  if (i->Bitmap) GenBitmap_Destroy(i->Bitmap);
  i->Bitmap = nullptr;
}

void image_draw(XObject* self, KitCanvas* canvas) {
  auto* i = static_cast<Views::Image*>(self);
  const KitRect b = kit_gfx_place(canvas, i->bounds);
  // A canvas takes precedence over the view's own bitmap. One that has no bitmap yet draws nothing
  // and does not fall back to `Bitmap`.
  if (i->Canvas) {
    if (i->Canvas->Bitmap) kit_gfx_layer(canvas, i->Canvas->Bitmap, b.x1, b.y1, i->Opacity);
    return;
  }
  kit_gfx_bitmap(canvas, i->Bitmap, i->Frame, b.x1, b.y1, i->Opacity);
}

void image_mark(XObject* self) { kit_mark(static_cast<Views::Image*>(self)->Canvas); }

void border_init(XObject* self) { static_cast<Views::Border*>(self)->Width = 1; }

void border_draw(XObject* self, KitCanvas* canvas) {
  auto* v = static_cast<Views::Border*>(self);
  const KitRect b = kit_gfx_place(canvas, v->bounds);
  // Limits the width to half of the smaller side, rounded up so that opposite strips meet when the
  // size is odd. A border of width 5 in a box 3 pixels high becomes 2, which covers all three
  // rows.
  const int32_t w = std::min(v->Width, std::min((b.x2 - b.x1 + 1) / 2, (b.y2 - b.y1 + 1) / 2));
  if (w <= 0 || kit_rect_empty(b)) return;
  kit_gfx_fill(canvas, {b.x1, b.y1, b.x2, b.y1 + w}, v->Colour, 1);
  kit_gfx_fill(canvas, {b.x1, b.y2 - w, b.x2, b.y2}, v->Colour, 1);
  // The sides run only between the top and bottom strips, so the blended colour is not laid twice
  // over the corners.
  kit_gfx_fill(canvas, {b.x1, b.y1 + w, b.x1 + w, b.y2 - w}, v->Colour, 1);
  kit_gfx_fill(canvas, {b.x2 - w, b.y1 + w, b.x2, b.y2 - w}, v->Colour, 1);
}

void bevel_init(XObject* self) {
  auto* v = static_cast<Views::Bevel*>(self);
  v->Width = 2;
  v->LightColour = 0xFFC8C8C8;
  v->DarkColour = 0xFF404040;
  v->FaceColour = 0xFF101010;
}

void bevel_draw(XObject* self, KitCanvas* canvas) {
  auto* v = static_cast<Views::Bevel*>(self);
  const KitRect b = kit_gfx_place(canvas, v->bounds);
  const int32_t w = std::min(v->Width, std::min((b.x2 - b.x1 + 1) / 2, (b.y2 - b.y1 + 1) / 2));
  if (w <= 0 || kit_rect_empty(b)) return;
  // The screen style is a sunken bevel whose inside is also filled with the face colour. The other
  // styles leave the inside as it is.
  const bool sunken = v->Style == Views::kBevelSunken || v->Style == Views::kBevelScreen;
  const uint32_t top_left = sunken ? v->DarkColour : v->LightColour;
  const uint32_t bottom_right = sunken ? v->LightColour : v->DarkColour;
  if (v->Style == Views::kBevelScreen) kit_gfx_fill(canvas, {b.x1 + w, b.y1 + w, b.x2 - w, b.y2 - w}, v->FaceColour, 1);
  kit_gfx_fill(canvas, {b.x1, b.y1, b.x2, b.y1 + w}, top_left, 1);
  // The left strip runs down to the bottom edge and the bottom strip starts beside it, so the
  // lower left corner takes the top-left colour. The upper right corner does too, as the top strip
  // spans the full width.
  kit_gfx_fill(canvas, {b.x1, b.y1 + w, b.x1 + w, b.y2}, top_left, 1);
  kit_gfx_fill(canvas, {b.x1 + w, b.y2 - w, b.x2, b.y2}, bottom_right, 1);
  kit_gfx_fill(canvas, {b.x2 - w, b.y1 + w, b.x2, b.y2 - w}, bottom_right, 1);
}

void text_init(XObject* self) { static_cast<Views::Text*>(self)->Colour = 0xFFFFFFFF; }

void fit(Views::Text* t);

// Fetches the string again from the language text it came from. A text set by kit_text_set has no
// source and keeps its string.
void text_reinit(XObject* self) {
  auto* t = static_cast<Views::Text*>(self);
  if (!t->Source) return;
  t->String = kit_lang_text(*t->Source);
  // Needed besides fit, which leaves the bounds alone when sizing is off or the size comes out the
  // same. The new words would then not be redrawn.
  kit_view_invalidate(t);
  fit(t);
}

void text_mark(XObject* self) { kit_mark(static_cast<Views::Text*>(self)->String); }

// The distance from one baseline to the next, leading included. kit_text_extent leaves the leading
// out of its boxes.
int32_t line_height(const GenFontRecord* font) { return font->ascent + font->descent + font->leading; }

int32_t advance_of(GenFontRecord* font, const uint16_t* chars, int32_t start, int32_t count) {
  // GraphicsEngine_TextAdvance is called elsewhere with a count of 0 to measure up to the
  // terminator, so an empty range has to be answered here and not passed on.
  if (count <= 0) return 0;
  return GraphicsEngine_TextAdvance(font, chars, start, count);
}

// One line of `count` characters from `chars`, aligned in `b` at baseline `y`.
void draw_line(KitCanvas* canvas, GenFontRecord* font, const Views::Text* t, const KitRect& b, const uint16_t* chars,
               int32_t count, int32_t y) {
  if (count <= 0) return;
  // A wrapped line is a stretch inside a larger block with no terminator of its own, while the
  // measuring and drawing calls below read up to a zero. Hence the copy.
  std::vector<uint16_t> line(chars, chars + count);
  line.push_back(0);
  int32_t x = b.x1;
  if (t->Align == 1 || t->Align == 2) {
    // In a box 100 wide, a line of 60 leaves 40 and starts 20 in when centred or 40 in when
    // right-aligned. A line wider than the box gives a negative room and starts left of it.
    const int32_t room = (b.x2 - b.x1) - GraphicsEngine_TextAdvance(font, line.data(), 0, 0);
    x += t->Align == 1 ? room / 2 : room;
  }
  kit_gfx_text(canvas, font, line.data(), x, y, t->Colour);
}

// Top edge of a text block of the given height: centred for 1, at the bottom for 2, otherwise at
// the top. A block of 40 in a box of 100 starts at 30, 60 or 0. A block taller than the box starts
// above it when centred or at the bottom.
int32_t block_top(const Views::Text* t, const KitRect& b, int32_t height) {
  if (t->VAlign == 1) return b.y1 + ((b.y2 - b.y1) - height) / 2;
  if (t->VAlign == 2) return b.y2 - height;
  return b.y1;
}

void text_draw(XObject* self, KitCanvas* canvas) {
  auto* t = static_cast<Views::Text*>(self);
  GenFontRecord* font = kit_font(t->Font);
  if (!font || !kit_string_length(t->String)) return;
  const KitRect b = kit_gfx_place(canvas, t->bounds);
  const Core::String* shown = t->String;
  // The short form is worked out on each draw and not stored, so the full text is still there when
  // the view grows wider.
  if (t->Shorten) shown = kit_text_shortened(t, b.x2 - b.x1);
  const int32_t top = block_top(t, b, line_height(font));
  draw_line(canvas, font, t, b, kit_string_chars(shown), static_cast<int32_t>(kit_string_length(shown)),
            top + font->ascent);
}

// The wrapped lines of the multi-line text at `width`: {start, count} each.
std::vector<std::pair<const uint16_t*, int32_t>> wrapped_lines(GenFontRecord* font, const Core::String* s,
                                                               int32_t width, uint16_t** block) {
  // The lines point into the wrapped block, which is handed out through `block`. The caller must
  // free it with GraphicsEngine_FreeWrappedText, and only after its last use of the characters.
  // With no font, no text or no block the list is empty and `*block` stays null.
  std::vector<std::pair<const uint16_t*, int32_t>> lines;
  *block = nullptr;
  if (!font || !kit_string_length(s)) return lines;
  // A view of zero or negative width wraps as if it were 1 pixel wide.
  uint16_t* w = GraphicsEngine_WrapText(font, kit_string_chars(s), 0, width > 0 ? width : 1, 0x7FFF);
  if (!w) return lines;
  *block = w;
  // The block starts with the number of lines. Each line is a record whose first word is its full
  // length, counting two leading words, with the characters after them.
  uint32_t at = 1;
  for (uint16_t i = 0; i < w[0]; ++i) {
    const uint16_t len = w[at];
    int32_t chars = len - 2;
    // Drops the newline that ends a line, so it is neither drawn nor measured. A record of length
    // 7 holds 5 characters, or 4 without its newline. The step to the next record still uses the
    // full 7.
    if (chars > 0 && w[at + 2 + chars - 1] == 10) --chars;
    lines.emplace_back(w + at + 2, chars);
    at += len;
  }
  return lines;
}

void multiline_draw(XObject* self, KitCanvas* canvas) {
  auto* t = static_cast<Views::MultilineText*>(self);
  GenFontRecord* font = kit_font(t->Font);
  if (!font || !kit_string_length(t->String)) return;
  const KitRect b = kit_gfx_place(canvas, t->bounds);
  uint16_t* block = nullptr;
  const auto lines = wrapped_lines(font, t->String, b.x2 - b.x1, &block);
  const int32_t lh = line_height(font);
  // The block is placed as a whole by its total height. `y` is a baseline, so it starts one ascent
  // below the block's top.
  int32_t y = block_top(t, b, lh * static_cast<int32_t>(lines.size())) + font->ascent;
  for (const auto& [chars, count] : lines) {
    draw_line(canvas, font, t, b, chars, count, y);
    y += lh;
  }
  // Freed only after the loop, because the lines drawn there point into the block.
  if (block) GraphicsEngine_FreeWrappedText(block);
}

// The text's size kept up with its text (AutoSize, AutoHeight).
void fit(Views::Text* t) {
  // Tested first because a multi-line text is also a Views::Text. It follows AutoHeight alone, and
  // its AutoSize has no effect.
  if (kit_is(t, &Views::MultilineTextClass)) {
    auto* m = static_cast<Views::MultilineText*>(t);
    if (!m->AutoHeight) return;
    const int32_t h = kit_multiline_height(m, kit_view_width(m));
    KitRect r = m->bounds;
    if (m->AutoHeight == 2) {
      // Mode 2 keeps the vertical middle, other non-zero modes the top edge. With y from 100 to
      // 140 and a new height of 60, mode 2 gives 90 to 150 and mode 1 gives 100 to 160.
      r.y1 = (m->bounds.y1 + m->bounds.y2 - h) / 2;
    }
    r.y2 = r.y1 + h;
    kit_view_set_bounds(m, r);
    return;
  }
  // Without a font there is nothing to measure, and the view would shrink to nothing. It keeps its
  // bounds until a font is set.
  if (!t->AutoSize || !kit_font(t->Font)) return;
  const int32_t w = kit_text_width(t), h = kit_text_line_height(t);
  KitRect r = t->bounds;
  // The alignment decides which edge stays. For x from 100 to 200 and a new width of 60, left
  // gives 100 to 160, centred 120 to 180 and right 140 to 200. An empty text shrinks to width 0 at
  // that same anchor, so the next text grows from there.
  if (t->Align == 1) {
    r.x1 = (t->bounds.x1 + t->bounds.x2 - w) / 2;
  } else if (t->Align == 2) {
    r.x1 = t->bounds.x2 - w;
  }
  r.x2 = r.x1 + w;
  if (t->VAlign == 1) {
    r.y1 = (t->bounds.y1 + t->bounds.y2 - h) / 2;
  } else if (t->VAlign == 2) {
    r.y1 = t->bounds.y2 - h;
  }
  r.y2 = r.y1 + h;
  kit_view_set_bounds(t, r);
}

// A multi-line text's width change runs its auto height again.
void multiline_set_bounds(XObject* self, const KitRect* bounds) {
  auto* m = static_cast<Views::MultilineText*>(self);
  const int32_t old_width = kit_view_width(m);
  // The new bounds must be in place before fit, which wraps at the view's current width. If only
  // the height changes, the lines stay as they are and the given height is kept.
  kit_view_set_bounds(m, *bounds);
  if (kit_view_width(m) != old_width) fit(m);
}

void frame_init(XObject* self) {
  auto* f = static_cast<Views::Frame*>(self);
  f->DrawCentre = 1;
  f->Blend = 1;
  f->Opacity = 255;
}

void frame_draw(XObject* self, KitCanvas* canvas) {
  auto* f = static_cast<Views::Frame*>(self);
  GenBitmapRecord* bitmap = kit_bitmap(f->Bitmap);
  if (!bitmap) return;
  kit_gfx_frame(canvas, bitmap, kit_gfx_place(canvas, f->bounds), f->DrawCentre, f->Blend, f->Opacity);
}

void image_list_init(XObject* self) { static_cast<Views::ImageList*>(self)->Opacity = 255; }

// Answers 0 when there is no bitmap or no usable frame size, which also keeps the divisions here
// and in kit_image_list_frames from dividing by zero. Only whole frames count: a bitmap 100 wide
// with frames of 30 has 3 columns.
int32_t frame_columns(const Views::ImageList* l) {
  if (!l->Bitmap || l->FrameWidth <= 0 || l->FrameHeight <= 0) return 0;
  return l->Bitmap->width / l->FrameWidth;
}

void image_list_draw(XObject* self, KitCanvas* canvas) {
  auto* l = static_cast<Views::ImageList*>(self);
  const int32_t columns = frame_columns(l);
  // A frame number outside the bitmap draws nothing. kit_image_list_set_frame stores the number
  // unchecked and relies on this.
  if (columns <= 0 || l->Frame < 0 || l->Frame >= kit_image_list_frames(l)) return;
  GenBitmapRecord* bitmap = kit_bitmap(l->Bitmap);
  if (!bitmap) return;
  const KitRect b = kit_gfx_place(canvas, l->bounds);
  int32_t y = b.y1;
  if (l->VAlign == 1) y += ((b.y2 - b.y1) - l->FrameHeight) / 2;
  // Frames run left to right, then down. With 3 columns of 30 x 20, frame 5 is column 2 of row 1,
  // and its source corner is (60, 20).
  kit_gfx_bitmap_part(canvas, bitmap, (l->Frame % columns) * l->FrameWidth, (l->Frame / columns) * l->FrameHeight,
                      l->FrameWidth, l->FrameHeight, b.x1, y, l->Opacity);
}

// The top-left corner stays and the size becomes one frame. Until both frame dimensions are
// positive the bounds are left alone.
void image_list_fit(Views::ImageList* l) {
  if (!l->AutoSize || l->FrameWidth <= 0 || l->FrameHeight <= 0) return;
  kit_view_set_bounds(l, {l->bounds.x1, l->bounds.y1, l->bounds.x1 + l->FrameWidth, l->bounds.y1 + l->FrameHeight});
}

// A view of `cls` with its bounds set before it joins its owner, so that
// joining invalidates its area.
template <typename T>
T* make_view(KitClass* cls, XObject* owner, const KitRect& bounds) {
  auto* v = static_cast<T*>(kit_new(cls, nullptr));
  if (!v) return nullptr;
  v->bounds = bounds;
  // Recorded whether or not the owner is a group, so a view made for some other object still has
  // an owner although it hangs in no group.
  v->header.owner = owner;
  return v;
}

// Runs last in each constructor, once the content is set. A null view passes through, and with an
// owner that is not a group the view is returned loose.
template <typename T>
T* join(T* view, XObject* owner) {
  if (view && kit_is(owner, &Core::GroupClass)) kit_group_add(static_cast<Core::Group*>(owner), view);
  return view;
}

}  // namespace

namespace Views {
KitClass RectangleClass =
    widget_class<KitClass>("Views::Rectangle", &Core::ViewClass, sizeof(Rectangle), [](KitClass& c) {
      c.Init = rectangle_init;
      c.Draw = rectangle_draw;
    });
KitClass LineClass =
    widget_class<KitClass>("Views::Line", &Core::ViewClass, sizeof(Line), [](KitClass& c) { c.Draw = line_draw; });
// The one class here with a Done slot, because only this view owns a bitmap record. Frame and
// ImageList keep a resource pointer and fetch the record with kit_bitmap on each draw.
KitClass ImageClass = widget_class<KitClass>("Views::Image", &Core::ViewClass, sizeof(Image), [](KitClass& c) {
  c.Init = image_init;
  c.Done = image_done;
  c.Mark = image_mark;
  c.Draw = image_draw;
});
KitClass BorderClass = widget_class<KitClass>("Views::Border", &Core::ViewClass, sizeof(Border), [](KitClass& c) {
  c.Init = border_init;
  c.Draw = border_draw;
});
KitClass BevelClass = widget_class<KitClass>("Views::Bevel", &Core::ViewClass, sizeof(Bevel), [](KitClass& c) {
  c.Init = bevel_init;
  c.Draw = bevel_draw;
});
KitClass TextClass = widget_class<KitClass>("Views::Text", &Core::ViewClass, sizeof(Text), [](KitClass& c) {
  c.Init = text_init;
  c.ReInit = text_reinit;
  c.Mark = text_mark;
  c.Draw = text_draw;
});
// Builds on the text class and keeps its Init, ReInit and Mark, so language texts and colours
// behave the same. Only drawing and the reaction to new bounds differ.
KitClass MultilineTextClass =
    widget_class<KitClass>("Views::MultilineText", &TextClass, sizeof(MultilineText), [](KitClass& c) {
      c.Draw = multiline_draw;
      c.SetBounds = multiline_set_bounds;
    });
KitClass ImageListClass =
    widget_class<KitClass>("Views::ImageList", &Core::ViewClass, sizeof(ImageList), [](KitClass& c) {
      c.Init = image_list_init;
      c.Draw = image_list_draw;
    });
KitClass FrameClass = widget_class<KitClass>("Views::Frame", &Core::ViewClass, sizeof(Frame), [](KitClass& c) {
  c.Init = frame_init;
  c.Draw = frame_draw;
});
}  // namespace Views

Views::Rectangle* kit_rectangle(XObject* owner, const KitRect& bounds, uint32_t colour) {
  auto* r = make_view<Views::Rectangle>(&Views::RectangleClass, owner, bounds);
  if (r) r->Colour = colour;
  return join(r, owner);
}

Views::Line* kit_line(XObject* owner, const KitRect& bounds, uint32_t colour) {
  auto* l = make_view<Views::Line>(&Views::LineClass, owner, bounds);
  if (l) l->Colour = colour;
  return join(l, owner);
}

// The old bitmap is dropped even when the new one cannot be made, and the view is then empty.
// Passing null clears the image on purpose, yet also answers -1, so that answer alone does not
// mean a failed load.
int kit_image_set(Views::Image* image, const GenBitmapResource* resource) {
  if (!image) return -1;
  GenBitmapRecord* b = resource ? GenBitmap_CreateFromResource(resource) : nullptr;
  if (image->Bitmap) GenBitmap_Destroy(image->Bitmap);
  image->Bitmap = b;
  kit_view_invalidate(image);
  return b ? 0 : -1;
}

Views::Image* kit_image(XObject* owner, const KitRect& bounds, const GenBitmapResource* resource) {
  auto* i = make_view<Views::Image>(&Views::ImageClass, owner, bounds);
  // The result is not passed on. The caller still gets a view when the picture could not be made,
  // and its `Bitmap` is then null.
  if (i) kit_image_set(i, resource);
  return join(i, owner);
}

// Leaves the view's own bitmap in place, so passing null later brings that picture back.
void kit_image_set_canvas(Views::Image* image, Graphics::Canvas* canvas) {
  if (!image) return;
  image->Canvas = canvas;
  kit_view_invalidate(image);
}

Views::Border* kit_border(XObject* owner, const KitRect& bounds, uint32_t colour, int32_t width) {
  auto* b = make_view<Views::Border>(&Views::BorderClass, owner, bounds);
  if (b) {
    b->Colour = colour;
    b->Width = width;
  }
  return join(b, owner);
}

Views::Bevel* kit_bevel(XObject* owner, const KitRect& bounds, int32_t style) {
  auto* b = make_view<Views::Bevel>(&Views::BevelClass, owner, bounds);
  if (b) b->Style = style;
  return join(b, owner);
}

void kit_border_set_colour(Views::Border* border, uint32_t colour) {
  if (!border) return;
  border->Colour = colour;
  kit_view_invalidate(border);
}

void kit_text_set(Views::Text* text, Core::String* string) {
  if (!text) return;
  // Cuts the tie to a language text. Otherwise the next ReInit would put the old source's string
  // back over this one.
  text->Source = nullptr;
  text->String = string;
  kit_view_invalidate(text);
  fit(text);
}

// Keeps the pointer itself and reads through it again on each ReInit, so the source must stay
// valid until another text is set. A null source clears the text.
void kit_text_set_lang(Views::Text* text, const KitLangText* source) {
  if (!text) return;
  text->Source = source;
  text->String = source ? kit_lang_text(*source) : nullptr;
  kit_view_invalidate(text);
  fit(text);
}

void kit_text_set_font(Views::Text* text, const GenFontResource* font) {
  if (!text) return;
  text->Font = font;
  kit_view_invalidate(text);
  fit(text);
}

void kit_text_set_colour(Views::Text* text, uint32_t colour) {
  if (!text || text->Colour == colour) return;
  text->Colour = colour;
  kit_view_invalidate(text);
}

// Does not run fit: the bounds stay as they are, and the new alignment takes part as anchor from
// the next fit on.
void kit_text_set_align(Views::Text* text, uint32_t align, uint8_t valign) {
  if (!text) return;
  text->Align = align;
  text->VAlign = valign;
  kit_view_invalidate(text);
}

void kit_text_set_shorten(Views::Text* text, uint8_t shorten) {
  if (!text) return;
  text->Shorten = shorten;
  kit_view_invalidate(text);
}

void kit_text_set_auto_size(Views::Text* text, uint8_t auto_size) {
  if (!text) return;
  text->AutoSize = auto_size;
  // No invalidate is needed: the look changes only if the bounds do, and kit_view_set_bounds sees
  // to that. Switching the option off leaves the view at its current size.
  fit(text);
}

// Measures the whole string as one line, even when the view wraps or shortens it.
int32_t kit_text_width(const Views::Text* text) {
  GenFontRecord* font = text ? kit_font(text->Font) : nullptr;
  if (!font || !kit_string_length(text->String)) return 0;
  return GraphicsEngine_TextAdvance(font, kit_string_chars(text->String), 0, 0);
}

int32_t kit_text_line_height(const Views::Text* text) {
  GenFontRecord* font = text ? kit_font(text->Font) : nullptr;
  return font ? line_height(font) : 0;
}

Core::String* kit_text_shortened(const Views::Text* text, int32_t width) {
  GenFontRecord* font = text ? kit_font(text->Font) : nullptr;
  if (!font) return text ? text->String : nullptr;
  const uint16_t* chars = kit_string_chars(text->String);
  const int32_t n = static_cast<int32_t>(kit_string_length(text->String));
  // A text that fits is returned as the very same string, and no new one is made.
  if (advance_of(font, chars, 0, n) <= width) return text->String;
  static constexpr uint16_t kDots[] = {'.', '.', '.', 0};
  const int32_t dots = advance_of(font, kDots, 0, 3);
  // The kept characters [from, to): cut at the end, the start or both ends.
  int32_t from = 0, to = n;
  bool cut_start = text->Align == 2, both = text->Align == 1;
  // Takes one character off at a time until the rest and its dots fit. With characters 10 wide and
  // dots 5 wide, ten characters in 80 pixels keep the first 6 when cut at the end (60 + 15). When
  // nothing fits, the loop runs out and only the dots remain, even if they are wider than `width`.
  while (to > from) {
    const int32_t ends = both ? 2 * dots : dots;
    if (advance_of(font, chars, from, to - from) + ends <= width) break;
    if (both) {
      // Cuts the end first and then alternates, so both sides lose the same number or the end one
      // more. In the example above, cutting both ends costs 30 for dots and keeps characters 2 to
      // 6 (50 + 30).
      if ((n - to) <= from) {
        --to;
      } else {
        ++from;
      }
    } else if (cut_start) {
      ++from;
    } else {
      --to;
    }
  }
  std::vector<uint16_t> out;
  if (cut_start || both) out.insert(out.end(), kDots, kDots + 3);
  out.insert(out.end(), chars + from, chars + to);
  if (!cut_start || both) out.insert(out.end(), kDots, kDots + 3);
  return kit_string(out.data(), static_cast<uint32_t>(out.size()));
}

Views::MultilineText* kit_multiline_view(XObject* owner, const KitRect& bounds, const GenFontResource* font,
                                         Core::String* string) {
  auto* t = make_view<Views::MultilineText>(&Views::MultilineTextClass, owner, bounds);
  if (t) {
    t->Font = font;
    t->String = string;
  }
  // No fit happens here, so the given bounds stand until kit_multiline_set_auto_height or another
  // setter runs it.
  return join(t, owner);
}

int32_t kit_multiline_height(const Views::MultilineText* text, int32_t width) {
  GenFontRecord* font = text ? kit_font(text->Font) : nullptr;
  if (!font) return 0;
  uint16_t* block = nullptr;
  const auto lines = wrapped_lines(font, text->String, width, &block);
  // The block can go before the result is computed, because only the number of lines is used from
  // here on, not the characters they point at.
  if (block) GraphicsEngine_FreeWrappedText(block);
  return line_height(font) * static_cast<int32_t>(lines.size());
}

void kit_multiline_set_auto_height(Views::MultilineText* text, uint8_t mode) {
  if (!text) return;
  text->AutoHeight = mode;
  fit(text);
}

Views::ImageList* kit_image_list(XObject* owner, const KitRect& bounds, const GenBitmapResource* bitmap) {
  auto* l = make_view<Views::ImageList>(&Views::ImageListClass, owner, bounds);
  if (l) l->Bitmap = bitmap;
  return join(l, owner);
}

void kit_image_list_set_bitmap(Views::ImageList* list, const GenBitmapResource* bitmap) {
  if (!list) return;
  list->Bitmap = bitmap;
  // Invalidated before the fit, which does nothing when auto size is off or the size is unchanged.
  kit_view_invalidate(list);
  image_list_fit(list);
}

void kit_image_list_set_frame_size(Views::ImageList* list, int32_t width, int32_t height) {
  if (!list) return;
  list->FrameWidth = width;
  list->FrameHeight = height;
  kit_view_invalidate(list);
  image_list_fit(list);
}

void kit_image_list_set_frame(Views::ImageList* list, int32_t frame) {
  if (!list || list->Frame == frame) return;
  list->Frame = frame;
  kit_view_invalidate(list);
}

void kit_image_list_set_auto_size(Views::ImageList* list, uint8_t auto_size) {
  if (!list) return;
  list->AutoSize = auto_size;
  image_list_fit(list);
}

void kit_image_list_set_valign(Views::ImageList* list, uint8_t valign) {
  if (!list) return;
  list->VAlign = valign;
  kit_view_invalidate(list);
}

int32_t kit_image_list_frames(const Views::ImageList* list) {
  const int32_t columns = list ? frame_columns(list) : 0;
  if (columns <= 0) return 0;
  // A positive column count already proves that the list and its bitmap exist and that the frame
  // height is positive. A bitmap of 100 x 50 with frames of 30 x 20 has 3 x 2 = 6 frames.
  return columns * (list->Bitmap->height / list->FrameHeight);
}

Views::Frame* kit_frame_view(XObject* owner, const KitRect& bounds, const GenBitmapResource* bitmap) {
  auto* f = make_view<Views::Frame>(&Views::FrameClass, owner, bounds);
  if (f) f->Bitmap = bitmap;
  return join(f, owner);
}

void kit_frame_set_bitmap(Views::Frame* frame, const GenBitmapResource* bitmap) {
  if (!frame || frame->Bitmap == bitmap) return;
  frame->Bitmap = bitmap;
  kit_view_invalidate(frame);
}

void kit_frame_set_centre(Views::Frame* frame, uint8_t draw_centre) {
  if (!frame || frame->DrawCentre == draw_centre) return;
  frame->DrawCentre = draw_centre;
  kit_view_invalidate(frame);
}

Views::Text* kit_text_view(XObject* owner, const KitRect& bounds, const GenFontResource* font, Core::String* string) {
  auto* t = make_view<Views::Text>(&Views::TextClass, owner, bounds);
  if (t) {
    t->Font = font;
    t->String = string;
  }
  return join(t, owner);
}

// Repeats the placing that the draw functions do, without drawing, so a change to alignment,
// shortening or wrapping has to be made in both. The box is in the coordinates of `placed`, which
// need not be the view's own bounds.
KitRect kit_text_extent(const Views::Text* text, const KitRect& placed) {
  GenFontRecord* font = text ? kit_font(text->Font) : nullptr;
  if (!font || !kit_string_length(text->String)) return {0, 0, 0, 0};
  // Where one line of `width` pixels starts at the text's alignment.
  const auto line_x = [&](int32_t width) {
    const int32_t room = placed.x2 - placed.x1 - width;
    return placed.x1 + (text->Align == 1 ? room / 2 : text->Align == 2 ? room : 0);
  };
  // The leading is left out, so a box ends at the descent although lines are a full line height
  // apart.
  const int32_t ink = font->ascent + font->descent;
  if (!kit_is(text, &Views::MultilineTextClass)) {
    const Core::String* shown = text->Shorten ? kit_text_shortened(text, placed.x2 - placed.x1) : text->String;
    const int32_t w = advance_of(font, kit_string_chars(shown), 0, static_cast<int32_t>(kit_string_length(shown)));
    const int32_t x = line_x(w), top = block_top(text, placed, line_height(font));
    return {x, top, x + w, top + ink};
  }
  uint16_t* block = nullptr;
  const auto lines = wrapped_lines(font, text->String, placed.x2 - placed.x1, &block);
  const int32_t lh = line_height(font);
  const int32_t top = block_top(text, placed, lh * static_cast<int32_t>(lines.size()));
  KitRect box{0, 0, 0, 0};
  int32_t y = top;
  for (const auto& [chars, count] : lines) {
    std::vector<uint16_t> line(chars, chars + count);
    line.push_back(0);
    const int32_t w = count > 0 ? GraphicsEngine_TextAdvance(font, line.data(), 0, 0) : 0;
    const int32_t x = line_x(w);
    // Blank lines add nothing to the box but still move `y` down, so later lines keep their place.
    // The box can start out empty because a union with an empty side gives the other one.
    if (w > 0) box = kit_rect_union(box, {x, y, x + w, y + ink});
    y += lh;
  }
  if (block) GraphicsEngine_FreeWrappedText(block);
  return box;
}

// The rows the text takes up, across the full width of the view and in its owner's coordinates.
// Unlike kit_text_extent, it answers a band of one line even for an empty text, as long as there
// is a font.
KitRect kit_text_band(const Views::Text* text) {
  GenFontRecord* font = text ? kit_font(text->Font) : nullptr;
  if (!font) return {0, 0, 0, 0};
  const KitRect& b = text->bounds;
  int32_t top = block_top(text, b, line_height(font));
  int32_t bottom = top + font->ascent + font->descent;
  if (kit_is(text, &Views::MultilineTextClass)) {
    const KitRect lines = kit_text_extent(text, b);
    // A multi-line text takes its rows from the real lines. If they are all blank, the band of a
    // single line worked out above stands.
    if (!kit_rect_empty(lines)) top = lines.y1, bottom = lines.y2;
  }
  // Rows outside the view are cut off. In a view from y 0 to 20, a centred line of ascent 20 and
  // descent 5 without leading reaches from -2 to 23 and is cut to 0 to 20.
  const KitRect band{b.x1, std::max(top, b.y1), b.x2, std::min(bottom, b.y2)};
  return kit_rect_empty(band) ? KitRect{0, 0, 0, 0} : band;
}
