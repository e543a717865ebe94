// The thumbnail cell and its look.
#include "tvapp/gui/widgets/media/skin_thumbnail.h"

#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

// Keeps a cell's values and mirrors them into the five views of its look. Setters store the value
// first and touch a view only while `look` is set, so they also work on a cell without one.
// Everything that depends on size goes through `cell_layout`, reached from the `SetBounds` slot; a
// new picture takes the same path with the bounds unchanged. `Init` creates the look, whose own
// `Init` builds the views, and `Done` destroys it.
Thumbnail* as_cell(XObject* self) { return static_cast<Thumbnail*>(self); }

// The picture view takes the cell's picture, drawn centred in (0, 0, w, h):
// the view stands at the bitmap's size in the middle of the cell.
void show_picture(Thumbnail* t) {
  Views::Image* v = t->look->Picture;
  const int32_t w = kit_view_width(t), h = kit_view_height(t);
  kit_image_set(v, t->Picture);
  if (!t->Picture) {
    kit_view_set_bounds(v, {0, 0, w, h});
    return;
  }
  // A picture larger than the cell gets a negative offset and overhangs evenly: 89 x 85 in a 160 x
  // 40 cell gives x = 71 / 2 = 35 and y = -45 / 2 = -22, so the view stands at (35, -22, 124, 63).
  const int32_t x = (w - t->Picture->width) / 2, y = (h - t->Picture->height) / 2;
  kit_view_set_bounds(v, {x, y, x + t->Picture->width, y + t->Picture->height});
}

// The image view takes the bitmap's size at its top-left corner (none keeps the size).
void size_to(Views::Image* v, const Resources::Bitmap* b) {
  if (b) kit_view_set_bounds(v, {v->bounds.x1, v->bounds.y1, v->bounds.x1 + b->width, v->bounds.y1 + b->height});
}

// Needs a look with all five views. The cell's own bounds are set first because the width and
// height are read back from them. They are set with `kit_view_set_bounds`, as `kit_set_bounds`
// would come back here through the class slot.
void cell_layout(Thumbnail* t, const KitRect& r) {
  KOVA_Thumbnail* look = t->look;
  kit_view_set_bounds(t, r);
  const int32_t w = kit_view_width(t), h = kit_view_height(t);
  show_picture(t);
  kit_view_set_bounds(look->Border, {0, 0, w, h});
  kit_view_set_bounds(look->Dimming, {0, 0, w, h});
  // Placed from its right edge: a 32-pixel badge in a 160-pixel cell stands at x = 160 - 10 - 32 =
  // 118.
  kit_view_move_to(look->Badge, w - 10 - kit_view_width(look->Badge), 10);
  kit_view_move_to(look->Label, (w - kit_view_width(look->Label)) / 2, h - kit_view_height(look->Label));
}

// The entry with no class closes the table.
const LookEntry kCellLooks[] = {{0, &KOVA_ThumbnailClass}, {0, nullptr}};

}  // namespace

// Relies on `t->look` being set already when this runs.
void KOVA_Thumbnail::Init(XObject* self, XObject*) {
  Thumbnail* t = as_cell(self);
  KOVA_Thumbnail* look = t->look;
  look->Picture = kit_image(t, {0, 0, 0, 0}, nullptr);
  look->Border = kit_border(t, {0, 0, 0, 0}, 0xFF969696, 2);
  look->Dimming = kit_rectangle(t, {0, 0, 0, 0}, 0xF5000000);
  look->Badge = kit_image(t, {0, 0, 0, 0}, nullptr);
  look->Label = kit_text_view(t, {0, 0, 0, 0}, nullptr, nullptr);
  // Runs `cell_layout` through the class slot, so all five views must exist by now. The explicit
  // bounds below then replace what that layout gave the still empty views.
  kit_set_bounds(t, {0, 0, 160, 40});
  kit_view_set_bounds(look->Picture, {0, 0, 160, 40});
  kit_view_set_bounds(look->Border, {0, 0, 160, 40});
  kit_view_show(look->Dimming, 0);
  kit_view_set_bounds(look->Dimming, {0, 0, 160, 40});
  kit_view_set_bounds(look->Badge, {96, 0, 128, 32});
  Views::Text* label = look->Label;
  kit_view_show(label, 0);
  kit_view_set_bounds(label, {30, 20, 130, 40});
  kit_text_set_font(label, &kSkinBook23);
  kit_text_set_align(label, 1, 1);
  // With auto size the label's width follows its text, which is why the layout and `OnSetLabel`
  // centre the view by its measured width.
  kit_text_set_auto_size(label, 1);
  kit_text_set_colour(label, 0xFFFFFFFF);
}

const LookClass KOVA_ThumbnailClass = {"SkinBin::KOVA_Thumbnail", sizeof(KOVA_Thumbnail), nullptr,
                                       KOVA_Thumbnail::Init};

void Thumbnail::OnSetPhoto(const Resources::Bitmap* picture) {
  Picture = picture;
  // Same bounds, but the whole layout runs again, which gives the view the bitmap and centres it
  // by its size.
  if (look) kit_set_bounds(this, bounds);
}

void Thumbnail::OnSetMarkVisible(uint8_t visible) {
  BorderVisible = visible;
  if (look) kit_view_show(look->Border, visible);
}

void Thumbnail::OnSetSecondMarkVisible(uint8_t visible) {
  Dimmed = visible;
  if (look) kit_view_show(look->Dimming, visible);
}

void Thumbnail::OnSetBorderColor(uint32_t argb) {
  BorderColor = argb;
  if (look) kit_border_set_colour(look->Border, argb);
}

void Thumbnail::OnSetImageVisible(uint8_t visible) {
  BadgeVisible = visible;
  if (look) kit_view_show(look->Badge, visible);
}

void Thumbnail::OnSetImage(const Resources::Bitmap* badge) {
  Badge = badge;
  if (!look) return;
  kit_image_set(look->Badge, badge);
  // Only the size changes here; the distance from the cell's right edge is worked out in
  // `cell_layout`.
  size_to(look->Badge, badge);
}

void Thumbnail::OnSetPlaceholder(uint8_t on) {
  if (!look) {
    Placeholder = on;
    return;
  }
  // Setting the flag it already has changes nothing, so a picture set since then stays.
  if (on == Placeholder) return;
  Placeholder = on;
  kit_view_show(look->Label, on);
  if (on) {
    OnSetPhoto(&kSkinFolder);
  } else if (Picture) {
    // Folder mode does not remember the picture it replaced: after on and off again the cell has
    // none.
    OnSetPhoto(nullptr);
  }
}

void Thumbnail::OnSetLabel(Core::String* label) {
  Label = label;
  if (!look) return;
  Views::Text* v = look->Label;
  kit_text_set(v, label);
  // Moved after the text is set, since the text decides the width: 60 pixels in a 160-pixel cell
  // give x = 50. The height in the cell stays as the last layout left it.
  kit_view_move_to(v, (kit_view_width(this) - kit_view_width(v)) / 2, v->bounds.y1);
}

void Thumbnail::Init(XObject* self) {
  Thumbnail* t = as_cell(self);
  t->PhotoId = -1;
  // The colour and the visible flag repeat what the look's `Init` gives the border view; change
  // them together, as nothing copies these fields to the view at creation.
  t->BorderColor = 0xFF969696;
  t->BorderVisible = 1;
  create_look(self, t->look, kCellLooks);
}

void Thumbnail::ReInit(XObject* self) { reinit_look(self, as_cell(self)->look); }

void Thumbnail::Done(XObject* self) {
  Thumbnail* t = as_cell(self);
  destroy_look(self, t->look);
  t->Label = nullptr;
}

void Thumbnail::Mark(XObject* self) {
  Thumbnail* t = as_cell(self);
  // Of the cell's own pointers the label is marked here, while the look is left to `mark_look`;
  // the two bitmaps are not marked.
  kit_mark(t->Label);
  mark_look(self, t->look);
}

void Thumbnail::SetBounds(XObject* self, const KitRect* r) {
  Thumbnail* t = as_cell(self);
  // Without a look there are no views to lay out, so only the cell's own rectangle is kept.
  if (t->look) {
    cell_layout(t, *r);
  } else {
    kit_view_set_bounds(t, *r);
  }
}

int32_t Thumbnail::OnFocusChanged(XObject* self, uint8_t focused) {
  Thumbnail* t = as_cell(self);
  const int32_t result = ::Button::ButtonClass::OnFocusChanged(self, focused);
  // Gives the view its bitmap and centred place again after the base has handled the change; the
  // caller gets the base's answer.
  if (t->look) show_picture(t);
  return result;
}

void Thumbnail::OnSetNavUp(XObject* self, uint8_t on) {
  Thumbnail* t = as_cell(self);
  ::Button::ButtonClass::OnSetNavUp(self, on);
  // Passes on the cell's field as the base call left it, not `on`, so the base must run first. The
  // other three directions work alike.
  if (t->look && t->Navigator) t->Navigator->SetUpArrow(t->UpArrow);
}

void Thumbnail::OnSetNavDown(XObject* self, uint8_t on) {
  Thumbnail* t = as_cell(self);
  ::Button::ButtonClass::OnSetNavDown(self, on);
  if (t->look && t->Navigator) t->Navigator->SetDownArrow(t->DownArrow);
}

void Thumbnail::OnSetNavLeft(XObject* self, uint8_t on) {
  Thumbnail* t = as_cell(self);
  ::Button::ButtonClass::OnSetNavLeft(self, on);
  if (t->look && t->Navigator) t->Navigator->SetLeftArrow(t->LeftArrow);
}

void Thumbnail::OnSetNavRight(XObject* self, uint8_t on) {
  Thumbnail* t = as_cell(self);
  ::Button::ButtonClass::OnSetNavRight(self, on);
  if (t->look && t->Navigator) t->Navigator->SetRightArrow(t->RightArrow);
}

::Button::ButtonKitClass ThumbnailClass = widget_class<::Button::ButtonKitClass>(
    "SkinBin::Thumbnail", &::Button::ButtonClassClass, sizeof(Thumbnail), [](::Button::ButtonKitClass& c) {
      c.Init = Thumbnail::Init;
      c.ReInit = Thumbnail::ReInit;
      c.Done = Thumbnail::Done;
      c.Mark = Thumbnail::Mark;
      // `OnSetPhoto` and the look's `Init` depend on this binding: their `kit_set_bounds` reaches
      // `cell_layout` through it.
      c.SetBounds = Thumbnail::SetBounds;
      c.OnFocusChanged = Thumbnail::OnFocusChanged;
      c.OnSetNavUp = Thumbnail::OnSetNavUp;
      c.OnSetNavDown = Thumbnail::OnSetNavDown;
      c.OnSetNavLeft = Thumbnail::OnSetNavLeft;
      c.OnSetNavRight = Thumbnail::OnSetNavRight;
    });

}  // namespace SkinBin
