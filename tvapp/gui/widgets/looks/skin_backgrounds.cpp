// The menu system's background panels and their looks.
#include "tvapp/gui/widgets/looks/skin_backgrounds.h"

#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace SkinBin {

namespace {

using Base = ::DialogBox::DialogBoxClass;

// The rectangle inside a frame's bitmap's border thirds.
KitRect inner_cell(const Views::Frame* frame) {
  // The frame must have a bitmap, since b is read unchecked. The result starts from the frame's
  // own position, so it can be given directly to a sibling view. With a border third of 17, a
  // frame at (20, 20, 780, 420) gives (37, 37, 763, 403).
  const Resources::Bitmap* b = frame->Bitmap;
  const KitRect r = frame->bounds;
  return {r.x1 + b->width / 3, r.y1 + b->height / 3, r.x2 - b->width / 3, r.y2 - b->height / 3};
}

// ---- the outer panel

DialogBoxBG* as_outer(XObject* self) { return static_cast<DialogBoxBG*>(self); }

// Sets the panel's own bounds first, because the width and height read back afterwards size all
// the children. Child rectangles are relative to the panel, so the outer frame starts at 0, 0
// wherever the panel stands.
void outer_layout(DialogBoxBG* p, const KitRect& r) {
  QuillonDialogBoxBG* look = p->look;
  kit_view_set_bounds(p, r);
  const int32_t w = kit_view_width(p), h = kit_view_height(p), d = p->InnerInset;
  kit_view_set_bounds(look->OuterFrame, {0, 0, w, h});
  // The inset makes room for the outer frame. When that frame is hidden the inner frame takes the
  // whole panel instead.
  kit_view_set_bounds(look->InnerFrame, p->FrameVisible ? KitRect{d, d, w - d, h - d} : KitRect{0, 0, w, h});
  // Must follow the inner frame's new bounds, from which the cell is computed. The look's Init
  // gets here before the frame has a bitmap, and the fill is then left alone.
  if (look->InnerFrame->Bitmap) kit_view_set_bounds(look->Fill, inner_cell(look->InnerFrame));
}

// Only the outer frame reacts at once. The inner frame's size depends on the same flag but is
// worked out in outer_layout, so it changes with the next SetBounds.
void outer_look_frame_visible(DialogBoxBG* p, uint8_t v) {
  Base::OnSetFrameVisible(p, v);
  kit_view_show(p->look->OuterFrame, v);
}

const LookEntry kOuterLooks[] = {{0, &QuillonDialogBoxBGClass}, {0, nullptr}};

// ---- the inner panel

InnerDialogBoxBG* as_inner(XObject* self) { return static_cast<InnerDialogBoxBG*>(self); }

// The one-frame counterpart of outer_layout: the frame covers the panel and no inset or visibility
// flag is involved.
void inner_layout(InnerDialogBoxBG* p, const KitRect& r) {
  QuillonInnerDialogBoxBG* look = p->look;
  kit_view_set_bounds(p, r);
  const int32_t w = kit_view_width(p), h = kit_view_height(p);
  kit_view_set_bounds(look->Frame, {0, 0, w, h});
  // The frame starts at 0, 0, so the thirds alone give the cell: a 280 by 360 panel with thirds of
  // 10 gets a fill at (10, 10, 270, 350).
  if (const Resources::Bitmap* b = look->Frame->Bitmap)
    kit_view_set_bounds(look->Fill, {b->width / 3, b->height / 3, w - b->width / 3, h - b->height / 3});
}

const LookEntry kInnerLooks[] = {{0, &QuillonInnerDialogBoxBGClass}, {0, nullptr}};

}  // namespace

// Runs with p->look already set. The creation order is the drawing order, so the fill, made last,
// lies above both frames.
void QuillonDialogBoxBG::Init(XObject* self, XObject*) {
  DialogBoxBG* p = as_outer(self);
  QuillonDialogBoxBG* look = p->look;
  look->OuterFrame = kit_frame_view(p, {0, 0, 0, 0}, nullptr);
  look->InnerFrame = kit_frame_view(p, {0, 0, 0, 0}, nullptr);
  look->Fill = kit_rectangle(p, {0, 0, 0, 0}, 0);
  p->Opacity = 255;
  // Goes through the panel's SetBounds slot into outer_layout, which dereferences all three views,
  // so they have to exist by now.
  kit_set_bounds(p, {0, 0, 410, 290});
  p->SetFrameVisible(1);
  // Written to the field directly, without a layout; the next SetBounds applies it.
  p->InnerInset = 20;
  kit_view_show(look->OuterFrame, 1);
  kit_frame_set_centre(look->OuterFrame, 0);
  look->OuterFrame->Opacity = 255;
  kit_frame_set_bitmap(look->OuterFrame, &kSkinMenuOuterFrame);
  kit_view_set_bounds(look->OuterFrame, {0, 0, 410, 250});
  kit_view_show(look->InnerFrame, 1);
  kit_frame_set_centre(look->InnerFrame, 0);
  kit_frame_set_bitmap(look->InnerFrame, &kSkinMenuInnerFrame);
  // The rectangles given to the frames and the fill here are starting values. Once the inner frame
  // has its bitmap, any SetBounds recomputes all three.
  kit_view_set_bounds(look->InnerFrame, {-20, 220, 340, 470});
  look->Fill->Blend = 0;
  kit_view_set_bounds(look->Fill, {250, 210, 576, 426});
  // The top byte is alpha, so the fill is slightly translucent. It is the look's own value and
  // differs from the panel's Color until OnSetColor is called.
  look->Fill->Colour = 0xF03B3B3B;
}

const LookClass QuillonDialogBoxBGClass = {"SkinBin::QuillonDialogBoxBG", sizeof(QuillonDialogBoxBG), nullptr,
                                           QuillonDialogBoxBG::Init};

// The fill is created before the frame here and so lies under it, the reverse of the outer panel.
// Both views must exist before kit_set_bounds, which runs inner_layout.
void QuillonInnerDialogBoxBG::Init(XObject* self, XObject*) {
  InnerDialogBoxBG* p = as_inner(self);
  QuillonInnerDialogBoxBG* look = p->look;
  look->Fill = kit_rectangle(p, {0, 0, 0, 0}, 0);
  look->Frame = kit_frame_view(p, {0, 0, 0, 0}, nullptr);
  p->Opacity = 245;
  kit_set_bounds(p, {0, 0, 410, 290});
  look->Fill->Blend = 0;
  kit_view_set_bounds(look->Fill, {250, 210, 576, 426});
  look->Fill->Colour = 0xD8555555;
  kit_view_show(look->Frame, 1);
  kit_frame_set_centre(look->Frame, 0);
  kit_frame_set_bitmap(look->Frame, &kSkinMenuListFrame);
  kit_view_set_bounds(look->Frame, {-20, 220, 340, 470});
}

const LookClass QuillonInnerDialogBoxBGClass = {"SkinBin::QuillonInnerDialogBoxBG", sizeof(QuillonInnerDialogBoxBG),
                                                nullptr, QuillonInnerDialogBoxBG::Init};

// Without a look only the field is stored. The fill's colour is assigned directly, so the view has
// to be invalidated by hand to be redrawn.
void DialogBoxBG::OnSetColor(uint32_t argb) {
  Color = argb;
  if (!look) return;
  look->Fill->Colour = argb;
  kit_view_invalidate(look->Fill);
}

void DialogBoxBG::OnSetInnerInset(int32_t inset) {
  InnerInset = inset;
  // Setting the unchanged bounds again is the way to run outer_layout with the new inset.
  if (look) kit_set_bounds(this, bounds);
}

void InnerDialogBoxBG::OnSetColor(uint32_t argb) {
  Color = argb;
  if (!look) return;
  look->Fill->Colour = argb;
  kit_view_invalidate(look->Fill);
}

void DialogBoxBG::Init(XObject* self) {
  DialogBoxBG* p = as_outer(self);
  p->Color = 0xFF3A3A3A;
  // There is no look yet, so this takes the plain branch of SetBounds. create_look comes last
  // because the look's Init then sets its own size, 410 by 290, over this one.
  kit_set_bounds(p, {0, 0, 360, 250});
  create_look(p, p->look, kOuterLooks);
}

void DialogBoxBG::ReInit(XObject* self) { reinit_look(self, as_outer(self)->look); }

void DialogBoxBG::Done(XObject* self) { destroy_look(self, as_outer(self)->look); }

void DialogBoxBG::Mark(XObject* self) { mark_look(self, as_outer(self)->look); }

// Serves two phases: before create_look there are no child views to lay out, so only the panel's
// own rectangle is set.
void DialogBoxBG::SetBounds(XObject* self, const KitRect* r) {
  if (as_outer(self)->look) {
    outer_layout(as_outer(self), *r);
  } else {
    kit_view_set_bounds(as_outer(self), *r);
  }
}

// The same split as in SetBounds. Both branches reach the base handler, and with a look the outer
// frame follows as well.
void DialogBoxBG::OnSetFrameVisible(XObject* self, uint8_t v) {
  if (as_outer(self)->look) {
    outer_look_frame_visible(as_outer(self), v);
  } else {
    Base::OnSetFrameVisible(self, v);
  }
}

::DialogBox::DialogBoxKitClass DialogBoxBGClass =
    widget_class<::DialogBox::DialogBoxKitClass>("SkinBin::DialogBoxBG", &::DialogBox::DialogBoxClassClass,
                                                 sizeof(DialogBoxBG), [](::DialogBox::DialogBoxKitClass& c) {
                                                   // Binding these slots is what routes generic calls
                                                   // such as kit_set_bounds to this panel's code; a new
                                                   // handler has no effect until it is bound here.
                                                   c.Init = DialogBoxBG::Init;
                                                   c.ReInit = DialogBoxBG::ReInit;
                                                   c.Done = DialogBoxBG::Done;
                                                   c.Mark = DialogBoxBG::Mark;
                                                   c.SetBounds = DialogBoxBG::SetBounds;
                                                   c.OnSetFrameVisible = DialogBoxBG::OnSetFrameVisible;
                                                 });

void InnerDialogBoxBG::Init(XObject* self) {
  InnerDialogBoxBG* p = as_inner(self);
  p->Color = 0xFF3A3A3A;
  // The look's Init sets the same opacity again, so a change to the starting value has to be made
  // in both places.
  p->Opacity = 245;
  kit_set_bounds(p, {0, 0, 360, 250});
  create_look(p, p->look, kInnerLooks);
}

void InnerDialogBoxBG::ReInit(XObject* self) { reinit_look(self, as_inner(self)->look); }

void InnerDialogBoxBG::Done(XObject* self) { destroy_look(self, as_inner(self)->look); }

void InnerDialogBoxBG::Mark(XObject* self) { mark_look(self, as_inner(self)->look); }

void InnerDialogBoxBG::SetBounds(XObject* self, const KitRect* r) {
  if (as_inner(self)->look) {
    inner_layout(as_inner(self), *r);
  } else {
    kit_view_set_bounds(as_inner(self), *r);
  }
}

::DialogBox::DialogBoxKitClass InnerDialogBoxBGClass =
    widget_class<::DialogBox::DialogBoxKitClass>("SkinBin::InnerDialogBoxBG", &::DialogBox::DialogBoxClassClass,
                                                 sizeof(InnerDialogBoxBG), [](::DialogBox::DialogBoxKitClass& c) {
                                                   // OnSetFrameVisible is not bound, unlike in the
                                                   // outer panel's table: this look has one frame and
                                                   // no layout that depends on the flag.
                                                   c.Init = InnerDialogBoxBG::Init;
                                                   c.ReInit = InnerDialogBoxBG::ReInit;
                                                   c.Done = InnerDialogBoxBG::Done;
                                                   c.Mark = InnerDialogBoxBG::Mark;
                                                   c.SetBounds = InnerDialogBoxBG::SetBounds;
                                                 });

}  // namespace SkinBin
