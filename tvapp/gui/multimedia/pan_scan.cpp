// The zoom-and-pan form of the full-screen viewer (photo_viewer.h).
#include <cstdio>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/multimedia/photo_viewer.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "viewer_texts.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::FloatIndicator;
using MultiMedia::FullScreenViewer;
using MultiMedia::ModifyPhotoInFullScreen;
using MultiMedia::PanScan;

namespace {

// Runs a form over the full-screen photo viewer that moves a zoomed photo with the arrow keys.
// Gaining focus copies the zoom level and photo id from the viewer, and QueryDirections then asks
// TMW which ways are open. The four CanPan flags gate the keys and decide which arrows show; a
// PhotoUpdateEvent replaces them later. PanBy reads the current offsets from TMW for each step, so
// no position is kept here. Keys that end panning close the form, and some events then go on to
// the viewer.
PanScan* as_pan(XObject* self) { return static_cast<PanScan*>(self); }
MultiMedia::FullScreenViewer* viewer_of(PanScan* p) { return FullScreenViewer::Of(p->parent); }

// Returns nullptr when the kit creates no object, so the arrow fields may be null; set_flag checks
// for that before it shows or hides one.
FloatIndicator* arrow(PanScan* p, const KitRect& r, const Resources::Bitmap* icon) {
  auto* f = static_cast<FloatIndicator*>(kit_new(&MultiMedia::FloatIndicatorClass, p));
  if (!f) return nullptr;
  kit_set_bounds(f, r);
  f->SetIcon(icon);
  return f;
}

}  // namespace

void PanScan::Init(XObject* self) {
  PanScan* p = as_pan(self);
  // Set directly, not through the setters, because the arrows don't exist yet. These values last
  // until the first QueryDirections, which a focus change triggers.
  p->CanPanRight = p->CanPanLeft = p->CanPanDown = p->CanPanUp = 1;
  p->PhotoId = -1;
  // Each arrow is 54 by 54. The up and down ones are centred on the 960 wide form: (453 + 507) / 2
  // = 480.
  p->UpArrow = arrow(p, {453, 29, 507, 83}, &kSkinNavUp);
  p->DownArrow = arrow(p, {453, 372, 507, 426}, &kSkinNavDown);
  p->LeftArrow = arrow(p, {66, 197, 120, 251}, &kSkinNavLeft);
  p->RightArrow = arrow(p, {839, 197, 893, 251}, &kSkinNavRight);
  p->HelpText = static_cast<SkinBin::HelpFloater*>(kit_new(&SkinBin::HelpFloaterClass, p));
  if (p->HelpText) {
    p->HelpText->OnSetBitmap(&kSkinFloaterFrame);
    p->HelpText->OnSetFont(&kSkinBook20);
    p->HelpText->OnSetTextColor(0xFFFFFFFF);
    p->HelpText->SpacingX = 17;
    p->HelpText->SpacingY = 17;
    p->HelpText->SetText(Viewer_Text(kViewerTexts_PAN_HELP_0));
  }
  kit_set_bounds(p, {0, 0, 960, 540});
}

void PanScan::Mark(XObject* self) {
  PanScan* p = as_pan(self);
  // Covers each kit object that Init stores in a field of this form. A further field of that kind
  // has to be added to this list.
  for (XObject* o :
       {static_cast<XObject*>(p->UpArrow), static_cast<XObject*>(p->DownArrow), static_cast<XObject*>(p->LeftArrow),
        static_cast<XObject*>(p->RightArrow), static_cast<XObject*>(p->HelpText)})
    kit_mark(o);
}

// The base class runs first and its result is returned unchanged. The zoom level and photo id are
// taken only on gaining focus, but the directions are queried on losing it too, then for the id
// stored earlier. Without a viewer the id stays as it was, -1 after Init.
int32_t PanScan::OnFocusChanged(XObject* self, uint8_t focused) {
  PanScan* p = as_pan(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (focused) {
    if (MultiMedia::FullScreenViewer* v = viewer_of(p)) {
      p->ZoomLevel = v->GetZoomLevel();
      p->PhotoId = v->CurrentPhoto;
      if (p->HelpText) kit_set_bounds(p->HelpText, {264, 437, 696, 491});
    }
  }
  p->QueryDirections();
  return r;
}

namespace {

// Previous or next photo: the zoom display back to 0, the form closed, the key to the viewer.
int32_t change_photo(PanScan* p, XObject* event) {
  // The viewer is found through p->parent, so it is looked up before the form is closed. An open
  // edit dialog gets the zoom reset in place of the viewer.
  MultiMedia::FullScreenViewer* v = viewer_of(p);
  if (v && v->EditDialog) {
    ModifyPhotoInFullScreen::SetZoomLevel(v->EditDialog, 0);
  } else if (v) {
    v->SetZoomLevel(0);
  }
  // Ends whichever modal is on top, which relies on this form being that one. It comes before the
  // forwarding, so the viewer handles the key with the form already ended.
  kit_modal_end(kit_modal_top());
  return v ? FullScreenViewer::HandleEvent(v, event) : 1;
}

}  // namespace

// Every key press is answered here, unknown keys included, so the base class sees only events that
// are not a press. The pan keys are consumed even when their direction is closed.
int32_t PanScan::HandleEvent(XObject* self, XObject* event) {
  PanScan* p = as_pan(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    switch (k->Code) {
      case kKeyUp:
        // Up raises the y offset and Down lowers it, while Right raises x and Left lowers it.
        // PanBy does not refresh the flags; new ones come with the PhotoUpdateEvent below.
        if (p->CanPanUp) PanScan::PanBy(p->PhotoId, p->ZoomLevel, 0, 1);
        return 1;
      case kKeyDown:
        if (p->CanPanDown) PanScan::PanBy(p->PhotoId, p->ZoomLevel, 0, -1);
        return 1;
      case kKeyLeft:
        if (p->CanPanLeft) PanScan::PanBy(p->PhotoId, p->ZoomLevel, -1, 0);
        return 1;
      case kKeyRight:
        if (p->CanPanRight) PanScan::PanBy(p->PhotoId, p->ZoomLevel, 1, 0);
        return 1;
      case kKeyPrev:
      case kKeyNext: return change_photo(p, event);
      case kKeyTv:
      case kKeyInput: {
        // Closes the form first, then broadcasts the key from the viewer, so that these keys take
        // effect beyond this form.
        MultiMedia::FullScreenViewer* v = viewer_of(p);
        kit_modal_end(kit_modal_top());
        return v ? kit_broadcast(v, event) : 1;
      }
      case kKeyEnter:
      case kKeyClear:
      case kKeyInfo: kit_modal_end(kit_modal_top()); return 1;
      default: return 1;
    }
  }
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    gui_console("trace: pan form: medium removed\n");
    // Panning ends with the medium gone, and the viewer gets the same event to react to in its
    // turn.
    MultiMedia::FullScreenViewer* v = viewer_of(p);
    kit_modal_end(kit_modal_top());
    return v ? FullScreenViewer::HandleEvent(v, event) : 1;
  }
  if (auto* u = kit_as<Events::PhotoUpdateEvent>(event, Events::PhotoUpdateEventClass)) {
    const uint32_t bits = u->Words[2];  // payload word 3: the directions
    // All four are cleared before the new bits are applied, so no direction survives from the
    // previous state.
    p->SetCanPanUp(false);
    p->SetCanPanDown(false);
    p->SetCanPanLeft(false);
    p->SetCanPanRight(false);
    p->SetCanPanLeft(bits & MultiMedia::kPanLeft);
    p->SetCanPanRight(bits & MultiMedia::kPanRight);
    p->SetCanPanUp(bits & MultiMedia::kPanUp);
    p->SetCanPanDown(bits & MultiMedia::kPanDown);
    return 1;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

namespace {

// Keeps the flag that gates a key and the visibility of its arrow in step. After Init the flags
// change only through here.
void set_flag(uint8_t* flag, FloatIndicator* arrow, bool on) {
  *flag = on ? 1 : 0;
  if (arrow) kit_view_show(arrow, on);
}

}  // namespace

namespace MultiMedia {

KeyRouters::KeyRoutingFormKitClass PanScanClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("MultiMedia::PanScan", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(PanScan), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = PanScan::Init;
                                                       c.Mark = PanScan::Mark;
                                                       c.HandleEvent = PanScan::HandleEvent;
                                                       c.OnFocusChanged = PanScan::OnFocusChanged;
                                                     });

}  // namespace MultiMedia

// Replaces all four flags from one TMW call. The bits are independent: with only kPanLeft and
// kPanUp set, those two arrows show and the other two are hidden.
void PanScan::QueryDirections() {
  gui_console("Calling TMW_QueryPanDirections for photoid %d\n", static_cast<int>(PhotoId));
  uint8_t bits = 0;
  if (const int32_t r = TMW_QueryPanDirections(PhotoId, &bits); r != 0) {
    gui_console("TMW_QueryPanDirections returned error %d\n", static_cast<int>(r));
    // A failed query counts as no open direction, so all arrows are hidden and the pan keys do
    // nothing until a later query or event.
    bits = 0;
  } else {
    gui_console("Following directions were reported as valid:\n");
  }
  if (bits & MultiMedia::kPanLeft) gui_console("LEFT\n");
  if (bits & MultiMedia::kPanRight) gui_console("RIGHT\n");
  if (bits & MultiMedia::kPanUp) gui_console("UP\n");
  if (bits & MultiMedia::kPanDown) gui_console("DOWN\n");
  SetCanPanUp(bits & MultiMedia::kPanUp);
  SetCanPanDown(bits & MultiMedia::kPanDown);
  SetCanPanLeft(bits & MultiMedia::kPanLeft);
  SetCanPanRight(bits & MultiMedia::kPanRight);
}

void PanScan::SetCanPanUp(bool on) { set_flag(&CanPanUp, UpArrow, on); }
void PanScan::SetCanPanDown(bool on) { set_flag(&CanPanDown, DownArrow, on); }
void PanScan::SetCanPanLeft(bool on) { set_flag(&CanPanLeft, LeftArrow, on); }
void PanScan::SetCanPanRight(bool on) { set_flag(&CanPanRight, RightArrow, on); }

// Moves by one step relative to the offsets TMW holds now. At offsets 2 and -1, the Right key (dx
// 1, dy 0) asks for 3 and -1. The level read back is not used: the zoom passed on is the caller's.
void PanScan::PanBy(int32_t id, int32_t zoom, int32_t dx, int32_t dy) {
  uint8_t level = 0;
  int16_t x = 0, y = 0;
  TMW_GetZoomPanSettings(id, &level, &x, &y);
  const int32_t nx = x + dx, ny = y + dy;
  gui_console("Calling TMW_ZoomPhoto with photo=%d, zoomlevel=%d, offsetx=%d, offsety=%d\n", static_cast<int>(id),
              static_cast<int>(zoom), static_cast<int>(nx), static_cast<int>(ny));
  if (const int32_t r = TMW_ZoomPhoto(0, id, static_cast<uint32_t>(zoom), nx, ny); r != 0) {
    gui_console("TMW_ZoomPhoto called with photo=%d, zoomlevel=%d, offsetx=%d, offsety=%d returned error %d\n",
                static_cast<int>(id), static_cast<int>(zoom), static_cast<int>(nx), static_cast<int>(ny),
                static_cast<int>(r));
  }
}
