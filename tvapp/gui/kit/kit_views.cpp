// The basic views.
#include "tvapp/gui/kit/kit_views.h"

#include "tvapp/gui/graphics_engine.h"
#include "tvapp/gui/kit/kit_gfx.h"

namespace {

void rectangle_init(XObject* self) { static_cast<Views::Rectangle*>(self)->Blend = 1; }

void rectangle_draw(XObject* self, KitCanvas* canvas) {
  auto* r = static_cast<Views::Rectangle*>(self);
  kit_gfx_fill(canvas, kit_gfx_place(canvas, r->bounds), r->Colour, r->Blend);
}

void line_draw(XObject* self, KitCanvas* canvas) {
  auto* l = static_cast<Views::Line*>(self);
  const KitRect b = kit_gfx_place(canvas, l->bounds);
  if (kit_rect_empty(b)) return;
  if (l->Rising) {
    kit_gfx_line(canvas, b.x1, b.y2 - 1, b.x2 - 1, b.y1, l->Colour, 1);
  } else {
    kit_gfx_line(canvas, b.x1, b.y1, b.x2 - 1, b.y2 - 1, l->Colour, 1);
  }
}

void image_init(XObject* self) { static_cast<Views::Image*>(self)->Opacity = 255; }

void image_done(XObject* self) {
  auto* i = static_cast<Views::Image*>(self);
  if (i->Bitmap) GenBitmap_Destroy(i->Bitmap);
  i->Bitmap = nullptr;
}

void image_draw(XObject* self, KitCanvas* canvas) {
  auto* i = static_cast<Views::Image*>(self);
  const KitRect b = kit_gfx_place(canvas, i->bounds);
  kit_gfx_bitmap(canvas, i->Bitmap, i->Frame, b.x1, b.y1, i->Opacity);
}

void text_init(XObject* self) { static_cast<Views::Text*>(self)->Colour = 0xFFFFFFFF; }

void text_reinit(XObject* self) {
  auto* t = static_cast<Views::Text*>(self);
  if (!t->Source) return;
  t->String = kit_lang_text(*t->Source);
  kit_view_invalidate(t);
}

void text_mark(XObject* self) { kit_mark(static_cast<Views::Text*>(self)->String); }

void text_draw(XObject* self, KitCanvas* canvas) {
  auto* t = static_cast<Views::Text*>(self);
  GenFontRecord* font = kit_font(t->Font);
  if (!font || !kit_string_length(t->String)) return;
  const KitRect b = kit_gfx_place(canvas, t->bounds);
  const uint16_t* chars = kit_string_chars(t->String);
  int32_t x = b.x1;
  if (t->Align == 1 || t->Align == 2) {
    const int32_t room = (b.x2 - b.x1) - GraphicsEngine_TextAdvance(font, chars, 0, 0);
    x += t->Align == 1 ? room / 2 : room;
  }
  kit_gfx_text(canvas, font, chars, x, b.y1 + font->ascent, t->Colour);
}

// A view of `cls` with its bounds set before it joins its owner, so that
// joining invalidates its area.
template <typename T>
T* make_view(KitClass* cls, XObject* owner, const KitRect& bounds) {
  auto* v = static_cast<T*>(kit_new(cls, nullptr));
  if (!v) return nullptr;
  v->bounds = bounds;
  v->header.owner = owner;
  return v;
}

template <typename T>
T* join(T* view, XObject* owner) {
  if (view && kit_is(owner, &Core::GroupClass)) kit_group_add(static_cast<Core::Group*>(owner), view);
  return view;
}

}  // namespace

namespace Views {
KitClass RectangleClass = {
    "Views::Rectangle", &Core::ViewClass, sizeof(Rectangle), rectangle_init, nullptr, nullptr, nullptr,
    rectangle_draw,     nullptr,          nullptr,           nullptr,        nullptr};
KitClass LineClass = {"Views::Line", &Core::ViewClass, sizeof(Line), nullptr, nullptr, nullptr,
                      nullptr,       line_draw,        nullptr,      nullptr, nullptr, nullptr};
KitClass ImageClass = {"Views::Image", &Core::ViewClass, sizeof(Image), image_init, nullptr, image_done,
                       nullptr,        image_draw,       nullptr,       nullptr,    nullptr, nullptr};
KitClass TextClass = {"Views::Text", &Core::ViewClass, sizeof(Text), text_init, text_reinit, nullptr,
                      text_mark,     text_draw,        nullptr,      nullptr,   nullptr,     nullptr};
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
  if (i) kit_image_set(i, resource);
  return join(i, owner);
}

void kit_text_set(Views::Text* text, Core::String* string) {
  if (!text) return;
  text->Source = nullptr;
  text->String = string;
  kit_view_invalidate(text);
}

void kit_text_set_lang(Views::Text* text, const KitLangText* source) {
  if (!text) return;
  text->Source = source;
  text->String = source ? kit_lang_text(*source) : nullptr;
  kit_view_invalidate(text);
}

Views::Text* kit_text_view(XObject* owner, const KitRect& bounds, const GenFontResource* font, Core::String* string) {
  auto* t = make_view<Views::Text>(&Views::TextClass, owner, bounds);
  if (t) {
    t->Font = font;
    t->String = string;
  }
  return join(t, owner);
}
