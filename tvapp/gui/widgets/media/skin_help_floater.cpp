// The help floater and the zoom effect.
#include "tvapp/gui/widgets/media/skin_help_floater.h"

#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"

namespace SkinBin {

namespace {

// Keeps a help panel's views in step with its text and settings, and runs a zoom that shows a
// picture of a view in place of the view itself. The floater's setters store the value first and
// pass it on only while a look exists; new bounds reach one layout function through the SetBounds
// slot. The zoom prepares itself on step 0, lets the base effect move the snapshot, and undoes the
// preparation when it finishes, with Prepared tying the two ends together.
HelpFloater* as_floater(XObject* self) { return static_cast<HelpFloater*>(self); }

// The floater's own rectangle is set with kit_view_set_bounds, because kit_set_bounds would come
// back here through the SetBounds slot. For a 300 x 100 floater with a visible frame, Margin 15
// and spacings of 10, the panel is (15, 15, 285, 85) and the text starts as (25, 25, 275, 75)
// before its height follows its lines.
void floater_layout(HelpFloater* f, const KitRect& r) {
  KOVA_HelpFloater* look = f->look;
  kit_view_set_bounds(f, r);
  const int32_t w = kit_view_width(f), h = kit_view_height(f), m = f->FrameVisible ? f->Margin : 0;
  kit_view_set_bounds(look->OuterFrame, {0, 0, w, h});
  const KitRect panel{m, m, w - m, h - m};
  kit_view_set_bounds(look->Panel, panel);
  const int32_t sx = f->SpacingX, sy = f->SpacingY;
  kit_set_bounds(look->Text, {panel.x1 + sx, panel.y1 + sy, panel.x2 - sx, panel.y2 - sy});
  kit_multiline_set_auto_height(look->Text, 1);  // sized to its text: the height of its lines
}

const LookEntry kFloaterLooks[] = {{0, &KOVA_HelpFloaterClass}, {0, nullptr}};

// ---- SkinBin::RectEffect

RectEffect* as_zoom(XObject* self) { return static_cast<RectEffect*>(self); }

// Needs a target with a parent. The target takes its end bounds before it is drawn, so the canvas
// has the end size, for example 40 x 20 for End (200, 160, 240, 180). Outlet then points the
// effect at the snapshot, so the steps move the picture and the hidden target stays where it is.
void zoom_prepare(RectEffect* z) {
  Core::View* target = z->Target;
  z->Owner = target->parent;
  kit_set_bounds(target, z->End);
  kit_view_show(target, 0);
  Graphics::Canvas* canvas = kit_canvas(kit_view_width(target), kit_view_height(target));
  kit_canvas_draw_view(canvas, target);
  Views::Image* snapshot = kit_image(nullptr, target->bounds, nullptr);
  kit_image_set_canvas(snapshot, canvas);
  kit_view_set_bounds(snapshot, z->Start);
  kit_group_insert_above(snapshot, target);
  kit_view_invalidate(snapshot);
  z->Snapshot = snapshot;
  z->Outlet = kit_view_outlet(snapshot);
  z->Prepared = 1;
}

}  // namespace

void KOVA_HelpFloater::Init(XObject* self, XObject*) {
  HelpFloater* f = as_floater(self);
  KOVA_HelpFloater* look = f->look;
  look->OuterFrame = kit_frame_view(f, {0, 0, 0, 0}, nullptr);
  look->Panel = kit_frame_view(f, {0, 0, 0, 0}, nullptr);
  look->Text = kit_multiline_view(f, {0, 0, 0, 0}, nullptr, nullptr);
  kit_view_show(look->OuterFrame, 0);
  kit_frame_set_centre(look->OuterFrame, 0);
  kit_frame_set_bitmap(look->OuterFrame, &kSkinFloaterFrame);
  kit_view_set_bounds(look->OuterFrame, {10, 0, 270, 180});
  kit_view_set_bounds(look->Panel, {10, 0, 270, 180});
  kit_view_set_bounds(look->Text, {40, 0, 180, 50});
  kit_text_set(look->Text, kit_string_c("test"));
  kit_multiline_set_auto_height(look->Text, 1);
  kit_text_set_align(look->Text, look->Text->Align, 0);
  // Runs the floater's layout, which replaces the view bounds given above: with the outer frame
  // hidden the panel becomes (0, 0, 260, 240). It comes last because the layout touches all three
  // views.
  kit_set_bounds(f, {0, 0, 260, 240});
}

const LookClass KOVA_HelpFloaterClass = {"SkinBin::KOVA_HelpFloater", sizeof(KOVA_HelpFloater), nullptr,
                                         KOVA_HelpFloater::Init};

void HelpFloater::SetText(Core::String* text) {
  if (auto f = kit_op(this, &HelpFloaterKitClass::OnSetText, &HelpFloaterClass)) f(this, text);
}

// Only the change in the text's height is added, so the space around the text is kept: bounds
// (100, 100, 400, 200) with a text growing from 30 to 90 become (100, 100, 400, 260). The old
// height has to be read before the new text is set, and the text view must still be in auto
// height, which the layout leaves on.
void HelpFloater::OnSetText(XObject* self, Core::String* text) {
  HelpFloater* f = as_floater(self);
  f->Text = text;
  if (!f->look) return;
  Views::MultilineText* v = f->look->Text;
  const int32_t h0 = kit_view_height(v);
  kit_text_set(v, text);
  const int32_t h1 = kit_view_height(v);
  const KitRect b = f->bounds;
  kit_set_bounds(f, {b.x1, b.y1, b.x2, b.y1 + (b.y2 - b.y1) + h1 - h0});
}

void HelpFloater::OnSetBitmap(const Resources::Bitmap* bitmap) {
  Bitmap = bitmap;
  if (look) kit_frame_set_bitmap(look->Panel, bitmap);
}

void HelpFloater::OnSetFont(const Resources::Font* font) {
  Font = font;
  if (look) kit_text_set_font(look->Text, font);
}

void HelpFloater::OnSetTextColor(uint32_t argb) {
  TextColor = argb;
  if (look) kit_text_set_colour(look->Text, argb);
}

// Does not lay out again: the panel takes up or drops the margin at the next layout, which
// OnSetMargin or a kit_set_bounds call brings about.
void HelpFloater::OnSetFrameVisible(uint8_t visible) {
  FrameVisible = visible;
  if (look) kit_view_show(look->OuterFrame, visible);
}

void HelpFloater::OnSetMargin(int32_t margin) {
  Margin = margin;
  // Setting the unchanged bounds again is what runs the layout with the new margin.
  if (look) kit_set_bounds(this, bounds);
}

void HelpFloater::Init(XObject* self) {
  HelpFloater* f = as_floater(self);
  f->Text = kit_string_c("line1\nline2\nline3");
  create_look(self, f->look, kFloaterLooks);
}

void HelpFloater::ReInit(XObject* self) { reinit_look(self, as_floater(self)->look); }

void HelpFloater::Done(XObject* self) {
  HelpFloater* f = as_floater(self);
  destroy_look(self, f->look);
  f->Text = nullptr;
}

void HelpFloater::Mark(XObject* self) {
  HelpFloater* f = as_floater(self);
  // The floater holds its string itself, so it marks it beside the look; Bitmap and Font point to
  // constant resources and are not marked.
  kit_mark(f->Text);
  mark_look(self, f->look);
}

void HelpFloater::SetBounds(XObject* self, const KitRect* r) {
  HelpFloater* f = as_floater(self);
  if (f->look) {
    floater_layout(f, *r);
  } else {
    kit_view_set_bounds(f, *r);
  }
}

HelpFloaterKitClass HelpFloaterClass = widget_class<HelpFloaterKitClass>(
    "SkinBin::HelpFloater", &Core::GroupClass, sizeof(HelpFloater), [](HelpFloaterKitClass& c) {
      c.Init = HelpFloater::Init;
      c.ReInit = HelpFloater::ReInit;
      c.Done = HelpFloater::Done;
      c.Mark = HelpFloater::Mark;
      c.SetBounds = HelpFloater::SetBounds;
      c.OnSetText = HelpFloater::OnSetText;
    });

void RectEffect::OnStep(XObject* self, int32_t step) {
  RectEffect* z = as_zoom(self);
  // Preparation comes before the base step, so that Outlet already leads to the snapshot when the
  // first rectangle is written. Prepared keeps a second step 0 from taking another snapshot.
  if (step == 0 && z->Target && z->Target->parent && !z->Prepared) zoom_prepare(z);
  Effects::RectEffect::OnStep(self, step);
}

void RectEffect::OnFinished(XObject* self) {
  RectEffect* z = as_zoom(self);
  if (z->Target && z->Prepared) {
    Views::Image* snapshot = z->Snapshot;
    kit_group_remove(snapshot);
    // Anyone still holding the snapshot then keeps a 1 x 1 canvas and not a full-size picture.
    kit_canvas_resize(snapshot->Canvas, 1, 1);
    Core::View* target = z->Target;
    z->Snapshot = nullptr;
    // Cleared, so the effect's user has to set a target again before the next run.
    z->Target = nullptr;
    kit_view_show(target, 1);
    z->Prepared = 0;
  }
  // Called last, so that a receiver of the finished signal finds the target visible and the effect
  // ready for a new target.
  Effects::RectEffect::OnFinishedOp(self);
}

void RectEffect::Mark(XObject* self) {
  RectEffect* z = as_zoom(self);
  kit_mark(z->Target);
  kit_mark(z->Snapshot);
  kit_mark(z->Owner);
}

Effects::RectEffectKitClass RectEffectClass = widget_class<Effects::RectEffectKitClass>(
    "SkinBin::RectEffect", &Effects::RectEffectClass, sizeof(RectEffect), [](Effects::RectEffectKitClass& c) {
      c.Mark = RectEffect::Mark;
      c.OnStep = RectEffect::OnStep;
      c.OnFinished = RectEffect::OnFinished;
    });

}  // namespace SkinBin
