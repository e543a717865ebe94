// The full-screen viewer's edit dialog (photo_viewer.h).
#include <cstdio>

#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/photo_viewer.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "viewer_texts.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::FullScreenViewer;
using MultiMedia::ModifyPhotoInFullScreen;

namespace {

// Builds the viewer's edit dialog and turns its buttons into operations on one photo. Init creates
// the children and binds their slots to the dialog's static handlers, while both option forms
// reach the dialog's shared message through refs. Key presses pass DispatchEvent, which restarts
// the inactivity timer and routes them; HandleEvent then decides what the arrow keys do. The
// handlers work on PhotoId and, where one is set, on Viewer. Those that close the dialog first
// copy the Viewer pointer beforehand if they still need the viewer.
constexpr int32_t kTurnQuarter = 3;

// The cast is unchecked, so self must really be this dialog. The class table and the slots made
// with the dialog as receiver see to that.
ModifyPhotoInFullScreen* as_dialog(XObject* self) { return static_cast<ModifyPhotoInFullScreen*>(self); }
// Bound in Init to the timeout signal, so an idle dialog closes without touching the viewer.
void dismiss(XObject* self, XObject*) { as_dialog(self)->Dismiss(self); }

// Gives both option forms access to the one Message held by the dialog. The lambdas capture
// nothing and find the dialog again through their object argument.
KitStringRef message_ref(ModifyPhotoInFullScreen* d) {
  return {d, [](XObject* o) { return as_dialog(o)->Message; },
          [](XObject* o, Core::String* s) { as_dialog(o)->SetMessage(s); }};
}

}  // namespace

// The children are all created before any is placed or wired, because the later steps use the
// pointers, such as the start button taking FocusNavigator. Viewer and PhotoId are not set here,
// which is why the handlers test Viewer before using it.
void ModifyPhotoInFullScreen::Init(XObject* self) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  d->SwitchButtons = static_cast<MultiMedia::SwitchDoneButtons*>(kit_new(&MultiMedia::SwitchDoneButtonsClass, d));
  d->Options1 = static_cast<MultiMedia::OptionButtonsForm1*>(kit_new(&MultiMedia::OptionButtonsForm1Class, d));
  d->Options2 = static_cast<MultiMedia::OptionButtonsForm2*>(kit_new(&MultiMedia::OptionButtonsForm2Class, d));
  d->StartButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  d->FocusNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d, {0, 0, 281, 360});
  d->SetTitle(Viewer_Text(kViewerTexts_EDIT_TITLE_0));
  d->OnTimeoutSignal = kit_slot(d, dismiss);
  d->OnSetContentInset(MultiMedia::kEditContentInset);

  kit_set_bounds(d->SwitchButtons, {23, 239, 263, 289});
  d->SwitchButtons->OwnerDialog = d;
  // The view button gets the exit role here: its caption is the EXIT text and its action closes
  // both the dialog and the viewer.
  d->SwitchButtons->ViewAction = kit_slot(d, ModifyPhotoInFullScreen::OnLeave);
  d->SwitchButtons->Mode = 1;
  d->SwitchButtons->ViewButton->SetCaption(Viewer_Text(kViewerTexts_EXIT_0));

  kit_set_bounds(d->Options1, {50, 179, 220, 259});
  // Handlers are bound by position: 0 toggles the slide-show membership, 1 turns the photo, 2
  // toggles the info.
  d->Options1->Actions[0] = kit_slot(d, ModifyPhotoInFullScreen::OnToggleLeftOut);
  d->Options1->Actions[1] = kit_slot(d, ModifyPhotoInFullScreen::OnTurn);
  d->Options1->Actions[2] = kit_slot(d, ModifyPhotoInFullScreen::OnInfo);
  d->Options1->MessageRef = message_ref(d);
  for (SkinBin::ToolbarButton* b : d->Options1->Buttons) b->SetNavUp(1);
  d->Options1->ActivitySlot = kit_slot(d, ModifyPhotoInFullScreen::OnActivity);

  // This frame spans 120 to 200 and that of Options1 179 to 259, so they share 21 pixels; moving
  // one form means checking the other.
  kit_set_bounds(d->Options2, {50, 120, 220, 200});
  d->Options2->Action = kit_slot(d, ModifyPhotoInFullScreen::OnMove);
  d->Options2->MessageRef = message_ref(d);
  // The form changes the zoom through the dialog's own setter, which also informs the viewer and
  // sends the command.
  d->Options2->ZoomRef = {d, ModifyPhotoInFullScreen::GetZoomLevel, ModifyPhotoInFullScreen::SetZoomLevel};
  d->Options2->ActivitySlot = kit_slot(d, ModifyPhotoInFullScreen::OnActivity);

  SkinBin::Button* s = d->StartButton;
  kit_set_bounds(s, {45, 90, 235, 120});
  s->SetCaption(Viewer_Text(kViewerTexts_START_0));
  // Focus is reported with the button as sender, which is how OnActivity knows to show the start
  // hint.
  s->OnFocus = kit_slot(d, ModifyPhotoInFullScreen::OnActivity);
  s->OnActivate = kit_slot(d, ModifyPhotoInFullScreen::OnStartSlideShow);
  s->SetNavDown(1);
  s->SetNavLeft(1);
  s->Navigator = d->FocusNavigator;
  s->SetColorSelected(kPanelSelectedColour);
  s->SetColorFocused(kPanelFocusedColour);
  s->SetFrameFocused(&kSkinPadButtonFrameFocused);
  s->SetFrameSelected(&kSkinPadButtonFrame);
  s->SetFont(&kSkinBook20);
  s->SetCaptionAlignment(1);
  kit_set_bounds(d->FocusNavigator, {970, -10, 1166, 186});
  kit_group_focus(d, d->SwitchButtons);
}

// Viewer is marked along with the children although the dialog did not create it, since the dialog
// keeps using the pointer.
void ModifyPhotoInFullScreen::Mark(XObject* self) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  for (XObject* o : {static_cast<XObject*>(d->SwitchButtons), static_cast<XObject*>(d->Options1),
                     static_cast<XObject*>(d->Options2), static_cast<XObject*>(d->StartButton),
                     static_cast<XObject*>(d->FocusNavigator), static_cast<XObject*>(d->Viewer)})
    kit_mark(o);
}

int32_t ModifyPhotoInFullScreen::DispatchEvent(XObject* self, XObject* event) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  // Restarting before the routing makes a key press count as activity whatever becomes of the
  // event afterwards.
  if (kit_pressed_key(event)) kit_timer_restart(d->InactivityTimer);
  return kit_route(d, event);
}

int32_t ModifyPhotoInFullScreen::HandleEvent(XObject* self, XObject* event) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    switch (k->Code) {
      case kKeyUp:
        // The second argument gives the direction: 0 for Up, 1 for Down.
        kit_focus_next(d, 0);
        kit_timer_restart(d->InactivityTimer);
        return 1;
      case kKeyDown:
        kit_focus_next(d, 1);
        kit_timer_restart(d->InactivityTimer);
        return 1;
      // Left closes just the dialog, whereas OnLeave also makes the viewer exit.
      case kKeyLeft: d->Dismiss(d); return 1;
      // Right moves nothing, but returning 1 keeps it from the base class.
      case kKeyRight: kit_timer_restart(d->InactivityTimer); return 1;
      default: return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
    }
  }
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    gui_console("trace: viewer edit dialog: medium removed\n");
    // Read before Dismiss, so passing the event on does not depend on what closing does to the
    // dialog's fields.
    MultiMedia::FullScreenViewer* v = d->Viewer;
    d->Dismiss(d);
    // The viewer must learn of the removal too, and its answer becomes the result. With no viewer
    // the event counts as handled.
    return v ? FullScreenViewer::HandleEvent(v, event) : 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

// Stops the timer so that it cannot ask a closed dialog to close again, and ends the modal state
// only if the dialog was in one.
void ModifyPhotoInFullScreen::OnDismiss(XObject* self, XObject*) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  kit_timer_enable(d->InactivityTimer, 0);
  if (d->modal) kit_modal_end(d);
}

namespace MultiMedia {

::DialogBox::DialogBoxKitClass ModifyPhotoInFullScreenClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "MultiMedia::ModifyPhotoInFullScreen", &SkinBin::DialogBoxClass, sizeof(ModifyPhotoInFullScreen),
    [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = ModifyPhotoInFullScreen::Init;
      c.Mark = ModifyPhotoInFullScreen::Mark;
      c.HandleEvent = ModifyPhotoInFullScreen::HandleEvent;
      c.DispatchEvent = ModifyPhotoInFullScreen::DispatchEvent;
      c.OnDismiss = ModifyPhotoInFullScreen::OnDismiss;
    });

}  // namespace MultiMedia

int32_t ModifyPhotoInFullScreen::GetZoomLevel(XObject* self) { return as_dialog(self)->ZoomLevel; }

void ModifyPhotoInFullScreen::SetZoomLevel(XObject* self, int32_t level) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  // An unchanged level ends here. This also stops a round trip, should the form's SetZoomLevel
  // below write the same level back through ZoomRef.
  if (level == d->ZoomLevel) return;
  d->ZoomLevel = level;
  if (d->Viewer) d->Viewer->SetZoomLevel(level);
  d->Options2->SetZoomLevel(level);
  uint8_t zoom = 0;
  int16_t x = 0, y = 0;
  // The current pan offsets are fetched so that the new zoom keeps the photo's position; of the
  // three values only x and y are used. If the read fails, no zoom command follows, as there are
  // no offsets to send.
  if (const int32_t r = TMW_GetZoomPanSettings(d->PhotoId, &zoom, &x, &y); r != 0) {
    gui_console("TMW_GetZoomPanSettings called with photoid = %d returned error code %d\n",
                static_cast<int>(d->PhotoId), static_cast<int>(r));
    return;
  }
  gui_console("Calling TMW_ZoomPhoto with photoid = %d, zoomlevel = %d, offsetx = %d, offsety = %d\n",
              static_cast<int>(d->PhotoId), static_cast<int>(level), static_cast<int>(x), static_cast<int>(y));
  if (const int32_t r = TMW_ZoomPhoto(0, d->PhotoId, static_cast<uint32_t>(level), x, y); r != 0) {
    gui_console(
        "TMW_ZoomPhoto called with photoid = %d, zoomlevel = %d, offsetx = 0, offsety = 0 returned error code %d\n",
        static_cast<int>(d->PhotoId), static_cast<int>(level), static_cast<int>(r));
  }
}

// Closes the dialog first and then the viewer, using a pointer copied before Dismiss.
void ModifyPhotoInFullScreen::OnLeave(XObject* self, XObject*) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  MultiMedia::FullScreenViewer* v = d->Viewer;
  d->Dismiss(d);
  if (v) v->Exit();
}

void ModifyPhotoInFullScreen::OnToggleLeftOut(XObject* self, XObject*) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  gui_console("trace: viewer edit dialog toggles the slide-show membership\n");
  gui_console("Calling TMW_SetSlideShowMembership with  photoid=%d, %d\n", static_cast<int>(d->PhotoId),
              static_cast<int>(d->LeftOut));
  // Any nonzero flag becomes 0 and zero becomes 1, so the value sent and stored is always 0 or 1.
  const int32_t next = d->LeftOut ? 0 : 1;
  if (const int32_t r = TMW_SetSlideShowMembership(d->PhotoId, next); r != 0) {
    gui_console("TMW_SetSlideShowMembership called with photoid=%d & %d returned error code %d\n",
                static_cast<int>(d->PhotoId), static_cast<int>(next), static_cast<int>(r));
  }
  d->LeftOut = static_cast<uint8_t>(next);
  if (d->Viewer) d->Viewer->SetLeftOut(d->LeftOut != 0);
}

// The turn goes straight to the media call; the dialog keeps no record of it.
void ModifyPhotoInFullScreen::OnTurn(XObject* self, XObject*) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  TMW_RenderPhotoInWindow(0, d->PhotoId, kTurnQuarter);
}

// The viewer owns the info display, so the dialog just forwards the request and stays open.
void ModifyPhotoInFullScreen::OnInfo(XObject* self, XObject*) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  if (d->Viewer) d->Viewer->ToggleInfo(d->PhotoId);
}

// Hands over from this dialog to a pan control: the dialog is dismissed, the info display put
// away, and the new control added to the viewer before it becomes modal.
void ModifyPhotoInFullScreen::OnMove(XObject* self, XObject*) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  MultiMedia::FullScreenViewer* v = d->Viewer;
  d->Dismiss(d);
  if (!v) return;
  // ToggleInfo switches the display, so it is called only when a floater exists; otherwise it
  // would open one.
  if (v->InfoFloater) v->ToggleInfo(d->PhotoId);
  auto* p = static_cast<MultiMedia::PanScan*>(kit_new(&MultiMedia::PanScanClass, nullptr));
  if (!p) return;
  // The closing is reported to the viewer, because this dialog has already been dismissed by then.
  p->closed = kit_slot(v, FullScreenViewer::OnChildClosed);
  kit_group_add(v, p);
  kit_modal_begin(p);
}

void ModifyPhotoInFullScreen::OnStartSlideShow(XObject* self, XObject*) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  // The viewer is called while the dialog is still open, so no copy of the pointer is needed here.
  if (d->Viewer) d->Viewer->Play(true);
  d->Dismiss(d);
}

// Shared by the start button and both option forms. Only the start button gets its hint here; the
// forms have MessageRef for theirs. The timer restarts for any sender.
void ModifyPhotoInFullScreen::OnActivity(XObject* self, XObject* sender) {
  ModifyPhotoInFullScreen* d = as_dialog(self);
  if (sender == d->StartButton) d->SetMessage(Viewer_Text(kViewerTexts_HINT_START_0));
  kit_timer_restart(d->InactivityTimer);
}
