// Stand-in of the widgets' floating panel (help_floater_standin.h).
#include "tvapp/gui/dialogs/help_floater_standin.h"

#include "tvapp/gui/widgets/widget_class.h"

namespace SkinBin {

namespace {

HelpFloater* as_floater(XObject* self) { return static_cast<HelpFloater*>(self); }

void floater_init(XObject* self) {
  HelpFloater* f = as_floater(self);
  f->Panel = kit_frame_view(f, {0, 0, 0, 0}, nullptr);
  kit_frame_set_centre(f->Panel, 1);
  kit_set_bounds(f, {0, 0, 260, 240});
}

void floater_mark(XObject* self) { kit_mark(as_floater(self)->Panel); }

void floater_set_bounds(XObject* self, const KitRect* r) {
  HelpFloater* f = as_floater(self);
  kit_view_set_bounds(f, *r);
  if (f->Panel) kit_view_set_bounds(f->Panel, {0, 0, r->x2 - r->x1, r->y2 - r->y1});
}

}  // namespace

void HelpFloater::OnSetBitmap(const Resources::Bitmap* bitmap) {
  Bitmap = bitmap;
  kit_frame_set_bitmap(Panel, bitmap);
}

KitClass HelpFloaterClass =
    widget_class<KitClass>("SkinBin::HelpFloater", &Core::GroupClass, sizeof(HelpFloater), [](KitClass& c) {
      c.Init = floater_init;
      c.Mark = floater_mark;
      c.SetBounds = floater_set_bounds;
    });

}  // namespace SkinBin
