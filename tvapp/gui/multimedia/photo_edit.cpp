// The grid's photo edit dialog and its button forms (photo_edit.h).
#include "tvapp/gui/multimedia/photo_edit.h"

#include <cstdio>

#include "photo_skin.h"
#include "photo_texts.h"
#include "tvapp/TMW/QE/api/tmw_api_media.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/kit/kit_keys.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/photo_grid.h"
#include "tvapp/gui/multimedia/photo_info.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::ModifyPhotoInBrowser;
using MultiMedia::OptionButtonsForm1;
using MultiMedia::OptionButtonsForm2;
using MultiMedia::SwitchDoneButtons;

namespace {

// Builds the edit dialog opened over the photo grid, together with forms of buttons it or another
// owner can use. The dialog leaves an opening where TMW draws the thumbnail of the focused photo,
// with one form for the edit actions and one for View and Done. The option forms know no dialog
// type: they report through slots and refs that the owner binds after creating them. Keys a form
// does not use are passed to its owner, where the dialog moves focus between its forms or closes.
// Key presses restart the inactivity timer, whose signal dismisses the dialog. Grid has to be set
// before ShowPhoto can find a photo.
constexpr uint32_t kFrameColour = 0xFF3A3A3A;
constexpr uint32_t kButtonNormal = 0xFF6D6D6D;
constexpr uint32_t kDoneNormal = 0xFF8D835D;
constexpr int32_t kRotateClockwise = 3;

Core::String* text(uint32_t first) { return PhotoView_Text(first); }
ModifyPhotoInBrowser* as_dialog(XObject* self) { return static_cast<ModifyPhotoInBrowser*>(self); }
OptionButtonsForm1* as_form1(XObject* self) { return static_cast<OptionButtonsForm1*>(self); }
OptionButtonsForm2* as_form2(XObject* self) { return static_cast<OptionButtonsForm2*>(self); }
SwitchDoneButtons* as_switch(XObject* self) { return static_cast<SwitchDoneButtons*>(self); }
// Channel-wise addition, each channel saturating at 0xFF.
uint32_t add_saturating(uint32_t a, uint32_t b) {
  // Each channel is added on its own, so no carry runs into the next one. Adding 0xFF000000 to
  // 0x003A3A3A gives 0xFF3A3A3A: opaque, with the colour unchanged.
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // The sum needs more than 8 bits before the cap: 0xF0 + 0x20 is 0x110, which becomes 0xFF.
    const uint32_t s = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
    out |= (s > 0xFF ? 0xFF : s) << shift;
  }
  return out;
}

SkinBin::ToolbarButton* icon_button(KeyRouters::KeyRoutingForm* f, int32_t i, const Resources::Bitmap* icon,
                                    SkinBin::Navigator* nav, SkinBin::FocusFrame* frame, KitSlotFn focused) {
  // The buttons are 40 wide at a pitch of 50: index 0 spans 20 to 60 and index 2 spans 120 to 160,
  // inside the forms' width of 170. All three share the form's navigator and focus frame, so those
  // must exist before this is called. OnActivate is left to the caller.
  auto* b = static_cast<SkinBin::ToolbarButton*>(kit_new(&SkinBin::ToolbarButtonClass, f));
  kit_set_bounds(b, {20 + 50 * i, 20, 60 + 50 * i, 60});
  b->SetCaptionAlignment(1);
  b->SetCaption(kit_string(nullptr, 0));  // an icon without caption (the look's "Text" never shows)
  b->OnSetIcon(icon);
  b->Navigator = nav;
  b->FocusFrame = frame;
  b->OnFocus = kit_slot(f, focused);
  return b;
}

// The index of `sender` among three buttons, -1 for none.
template <typename B>
int32_t index_of(B* const (&buttons)[3], const XObject* sender) {
  for (int32_t i = 0; i < 3; ++i) {
    if (buttons[i] == sender) return i;
  }
  return -1;
}

// Focus on the button before or after the focused one that can take it; false when there is none.
template <typename B>
bool step_focus(KeyRouters::KeyRoutingForm* f, B* const (&buttons)[3], int step) {
  // Buttons that can't take focus are skipped, not stopped at. If the focus is on none of the
  // three, the index is -1: a step right then starts at button 0, and a step left finds nothing.
  int32_t at = index_of(buttons, f->focus);
  for (at += step; at >= 0 && at < 3; at += step) {
    if (kit_can_focus(buttons[at])) {
      kit_group_focus(f, buttons[at]);
      return true;
    }
  }
  return false;
}

// ---- OptionButtonsForm1 --------------------------------------------------------------------------

void action1(XObject* self, XObject*);
// Declared ahead of their bodies because Init below takes their addresses.
void action2(XObject* self, XObject*);
void action3(XObject* self, XObject*);

}  // namespace

// The order of the buttons is a contract: icons, kActions, the Actions slots the owner fills and
// the hints in OnButtonFocused all go by the same index, 0 for membership, 1 for rotate and 2 for
// information.
void OptionButtonsForm1::Init(XObject* self) {
  OptionButtonsForm1* f = as_form1(self);
  f->FormNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, f));
  // An empty rectangle, 0 by 0, placed to the right of the 170 wide form, so the navigator takes
  // up no room in it.
  kit_set_bounds(f->FormNavigator, {960, 0, 960, 0});
  f->FormNavigator->SetDownArrow(1);
  f->Frame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, f));
  f->Frame->OnSetBitmap(&kSkinFocusFrame);
  const Resources::Bitmap* icons[3] = {&kPhotoIconMembership, &kPhotoIconRotate, &kPhotoIconInfo};
  constexpr KitSlotFn kActions[3] = {action1, action2, action3};
  for (int32_t i = 0; i < 3; ++i) {
    f->Buttons[i] = icon_button(f, i, icons[i], f->FormNavigator, f->Frame, OptionButtonsForm1::OnButtonFocused);
    f->Buttons[i]->OnActivate = kit_slot(f, kActions[i]);
    // The last button has no neighbour on its right, so it gets no right arrow.
    if (i < 2) f->Buttons[i]->SetNavRight(1);
  }
  kit_set_bounds(f, {0, 0, 170, 80});
  kit_group_focus(f, f->Buttons[2]);
}
namespace {

// A slot function receives no index, hence one small function per button. The owner's slot gets
// the button as its sender, not the form.
void raise_action(XObject* self, int32_t i) {
  OptionButtonsForm1* f = as_form1(self);
  kit_raise(f->Actions[i], f->Buttons[i]);
}
void action1(XObject* self, XObject*) { raise_action(self, 0); }
void action2(XObject* self, XObject*) { raise_action(self, 1); }
void action3(XObject* self, XObject*) { raise_action(self, 2); }

}  // namespace

void OptionButtonsForm1::Mark(XObject* self) {
  OptionButtonsForm1* f = as_form1(self);
  for (auto* b : f->Buttons) kit_mark(b);
  kit_mark(f->FormNavigator);
  kit_mark(f->Frame);
  // Slots and refs hold objects outside this form, so their targets are marked along with the
  // form's own children.
  for (const KitSlot& a : f->Actions) kit_mark(a.receiver);
  kit_ref_mark(f->MessageRef);
  kit_mark(f->ActivitySlot.receiver);
}

int32_t OptionButtonsForm1::HandleEvent(XObject* self, XObject* event) {
  OptionButtonsForm1* f = as_form1(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    switch (k->Code) {
      // Left on the first button that can take focus goes to the owner; the edit dialog answers
      // Left by dismissing itself. Right stops at the last button and is consumed there.
      case kKeyLeft: return step_focus(f, f->Buttons, -1) ? 1 : kit_pass_to_owner(self, event);
      case kKeyRight: step_focus(f, f->Buttons, 1); return 1;
      case kKeyPlay: return 1;
      default: break;
    }
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

int32_t OptionButtonsForm1::DispatchEvent(XObject* self, XObject* event) {
  OptionButtonsForm1* f = as_form1(self);
  // Raised before the routing, so the owner hears of a key even if a button or the form then
  // consumes it.
  if (kit_pressed_key(event)) kit_raise(f->ActivitySlot, f);
  return kit_route(f, event);
}

namespace {

// ---- OptionButtonsForm2 --------------------------------------------------------------------------

void form2_action(XObject* self, XObject*) {
  // Only the third button, pan, uses Action. The two zoom buttons are handled inside the form and
  // reach the owner through ZoomRef.
  OptionButtonsForm2* f = as_form2(self);
  kit_raise(f->Action, f->Buttons[2]);
}

}  // namespace

void OptionButtonsForm2::Init(XObject* self) {
  OptionButtonsForm2* f = as_form2(self);
  f->FormNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, f));
  kit_set_bounds(f->FormNavigator, {380, 0, 458, 78});
  f->Frame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, f));
  f->Frame->OnSetBitmap(&kSkinFocusFrame);
  const Resources::Bitmap* icons[3] = {&kPhotoIconZoomIn, &kPhotoIconZoomOut, &kPhotoIconPan};
  for (int32_t i = 0; i < 3; ++i) {
    f->Buttons[i] = icon_button(f, i, icons[i], f->FormNavigator, f->Frame, OptionButtonsForm2::OnButtonFocused);
    // Zoom in and zoom out share one handler, which tells them apart by the sender.
    f->Buttons[i]->OnActivate = kit_slot(f, i < 2 ? OptionButtonsForm2::OnZoomButton : form2_action);
  }
  // The same enabled states that SetZoomLevel gives for level 0: a photo that isn't zoomed can
  // only be zoomed in.
  kit_ctrl_enable(f->Buttons[1], 0);
  kit_ctrl_enable(f->Buttons[2], 0);
  f->Buttons[1]->SetNavRight(1);
  kit_set_bounds(f, {0, 0, 170, 80});
  kit_group_focus(f, f->Buttons[0]);
}

void OptionButtonsForm2::Mark(XObject* self) {
  OptionButtonsForm2* f = as_form2(self);
  for (auto* b : f->Buttons) kit_mark(b);
  kit_mark(f->FormNavigator);
  kit_mark(f->Frame);
  kit_ref_mark(f->ZoomRef);
  kit_ref_mark(f->MessageRef);
  kit_mark(f->Action.receiver);
  kit_mark(f->ActivitySlot.receiver);
}

int32_t OptionButtonsForm2::HandleEvent(XObject* self, XObject* event) {
  OptionButtonsForm2* f = as_form2(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    switch (k->Code) {
      case kKeyLeft:
        if (step_focus(f, f->Buttons, -1)) return 1;
        // At the top zoom level the zoom-in button is disabled, so the step left from zoom out
        // finds nothing. The key is consumed here; passed on, it would reach the owner as if the
        // focus were at the form's left edge.
        if (!f->Buttons[0]->Enabled && f->focus == f->Buttons[1]) return 1;
        return kit_pass_to_owner(self, event);
      case kKeyRight: step_focus(f, f->Buttons, 1); return 1;
      case kKeyPlay: return 1;
      default: break;
    }
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

namespace {

// ---- SwitchDoneButtons ---------------------------------------------------------------------------

SkinBin::Button* text_button(SwitchDoneButtons* f, const KitRect& r, uint32_t normal, uint32_t caption) {
  // Normal and selected share one colour, so only focus changes the button's colour. The navigator
  // is read from the form and must have been created already. Frames, navigation arrows and
  // OnActivate differ per button and are set by the caller.
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, f));
  kit_set_bounds(b, r);
  b->Navigator = f->FormNavigator;
  b->SetColorNormal(normal);
  b->SetColorSelected(normal);
  b->SetColorFocused(kPanelFocusedColour);
  b->SetFont(&kSkinBook20);
  b->SetCaptionAlignment(1);
  b->SetCaption(text(caption));
  b->OnFocus = kit_slot(f, SwitchDoneButtons::OnButtonFocused);
  return b;
}

}  // namespace

void SwitchDoneButtons::Init(XObject* self) {
  SwitchDoneButtons* f = as_switch(self);
  f->FormNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, f));
  kit_set_bounds(f->FormNavigator, {150, 330, 284, 394});
  // Both buttons refer to this navigator, so it is created even though it stays hidden.
  kit_view_show(f->FormNavigator, 0);
  f->ViewButton = text_button(f, {12, 15, 132, 45}, kButtonNormal, kPhotoTexts_VIEW_0);
  f->ViewButton->SetNavUp(1);
  f->ViewButton->SetNavLeft(1);
  f->ViewButton->SetNavRight(1);
  f->ViewButton->SetFrameNormal(&kSkinPadButtonFrame);
  f->ViewButton->SetFrameFocused(&kSkinPadButtonFrameFocused);
  f->ViewButton->SetCaptionInset(6);
  f->ViewButton->OnActivate = kit_slot(f, SwitchDoneButtons::OnViewPressed);
  f->DoneButton = text_button(f, {137, 15, 230, 45}, kDoneNormal, kPhotoTexts_DONE_0);
  f->DoneButton->SetNavUp(1);
  f->DoneButton->SetNavLeft(1);
  // Its own frame in both states: the focused face is drawn inside a frame, and a button without one shows none.
  f->DoneButton->SetFrameNormal(&kPhotoDoneFrame);
  f->DoneButton->SetFrameFocused(&kPhotoDoneFrame);
  f->DoneButton->OnActivate = kit_slot(f, SwitchDoneButtons::OnDonePressed);
  kit_set_bounds(f, {0, 0, 235, 50});
  kit_group_focus(f, f->ViewButton);
}

void SwitchDoneButtons::Mark(XObject* self) {
  SwitchDoneButtons* f = as_switch(self);
  kit_mark(f->ViewButton);
  kit_mark(f->DoneButton);
  kit_mark(f->FormNavigator);
  // The dialog and the receiver of ViewAction come from the owner, yet they are marked here too
  // because this form refers to them.
  kit_mark(f->OwnerDialog);
  kit_mark(f->ViewAction.receiver);
}

int32_t SwitchDoneButtons::HandleEvent(XObject* self, XObject* event) {
  SwitchDoneButtons* f = as_switch(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    switch (k->Code) {
      // Left goes from Done to View, and from View to the owner, where the edit dialog dismisses
      // itself. Right stops at Done.
      case kKeyLeft:
        if (f->focus == f->DoneButton) {
          kit_group_focus(f, f->ViewButton);
          return 1;
        }
        return kit_pass_to_owner(self, event);
      case kKeyRight:
        if (f->focus == f->ViewButton) kit_group_focus(f, f->DoneButton);
        return 1;
      // This is the lower of the dialog's two forms, so there is nothing below to move to. Up is
      // not handled here.
      case kKeyDown: return 1;
      default: break;
    }
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

namespace {

// ---- The dialog ----------------------------------------------------------------------------------

void dismiss(XObject* self, XObject*) { as_dialog(self)->Dismiss(self); }

}  // namespace

// The forms are created first and wired to the dialog afterwards, so their own Init runs while
// OwnerDialog, the slots and the refs are still unset. No photo is looked up here; that is left to
// ShowPhoto.
void ModifyPhotoInBrowser::Init(XObject* self) {
  ModifyPhotoInBrowser* d = as_dialog(self);
  // Four strips around an opening from 85 to 221 across and 75 to 211 down, 136 by 136, through
  // which the thumbnail shows. The placeholder image below is 140 by 140 and starts at the same
  // corner.
  constexpr KitRect kFrames[4] = {{32, 57, 274, 75}, {32, 211, 274, 361}, {32, 75, 85, 211}, {221, 75, 278, 211}};
  for (int32_t i = 0; i < 4; ++i) d->FrameRects[i] = kit_rectangle(d, kFrames[i], kFrameColour);
  d->NoPicture = kit_image(d, {85, 75, 225, 215}, &kPhotoNoPicture);
  kit_view_show(d->NoPicture, 0);
  d->Buttons = static_cast<SwitchDoneButtons*>(kit_new(&MultiMedia::SwitchDoneButtonsClass, d));
  kit_set_bounds(d->Buttons, {31, 285, 271, 335});
  d->Buttons->OwnerDialog = d;
  d->Buttons->ViewAction = kit_slot(d, ModifyPhotoInBrowser::OnView);
  d->Options = static_cast<OptionButtonsForm1*>(kit_new(&MultiMedia::OptionButtonsForm1Class, d));
  // Reaches down to 295 and so overlaps the button form, which starts at 285. The icon buttons
  // themselves end at 215 + 60 = 275, above it.
  kit_set_bounds(d->Options, {63, 215, 233, 295});
  d->Options->Actions[0] = kit_slot(d, ModifyPhotoInBrowser::OnToggleMembership);
  d->Options->Actions[1] = kit_slot(d, ModifyPhotoInBrowser::OnRotate);
  d->Options->Actions[2] = kit_slot(d, ModifyPhotoInBrowser::ToggleInfoFloater);
  // A getter and setter pair onto the dialog's message, so the form can show its hints without
  // knowing the dialog's type.
  d->Options->MessageRef = {d, [](XObject* o) { return as_dialog(o)->Message; },
                            [](XObject* o, Core::String* s) { as_dialog(o)->SetMessage(s); }};
  d->Options->ActivitySlot = kit_slot(d, ModifyPhotoInBrowser::OnActivity);
  d->PhotoId = -1;
  // Sits in the upper right corner of the opening and is created after the strips and the
  // placeholder.
  d->LeftOutMark = kit_image(d, {180, 80, 212, 112}, &kPhotoLeftOut);
  kit_view_show(d->LeftOutMark, 0);
  // The alpha byte is 0, which keeps the background transparent. ShowPhoto makes it opaque when
  // there is no photo to show.
  d->OnSetBackgroundColor(0x003A3A3A);
  d->OnSetContentInset(MultiMedia::kEditContentInset);
  // No outer frame: the content inset stays clear, as the transparent background says, and the information floater
  // beside the dialog, whose panel begins that inset inside the dialog's right edge, shows whole.
  d->OnSetFrame(nullptr);
  d->SetTitle(text(kPhotoTexts_EDIT_TITLE_0));
  d->OnTimeoutSignal = kit_slot(d, dismiss);
  kit_set_bounds(d, {0, 0, 306, 405});
  kit_group_focus(d, d->Buttons);
}

void ModifyPhotoInBrowser::Mark(XObject* self) {
  ModifyPhotoInBrowser* d = as_dialog(self);
  for (auto* r : d->FrameRects) kit_mark(r);
  for (XObject* o :
       {static_cast<XObject*>(d->NoPicture), static_cast<XObject*>(d->Buttons), static_cast<XObject*>(d->Options),
        static_cast<XObject*>(d->Grid), static_cast<XObject*>(d->LeftOutMark)})
    kit_mark(o);
}

int32_t ModifyPhotoInBrowser::DispatchEvent(XObject* self, XObject* event) {
  ModifyPhotoInBrowser* d = as_dialog(self);
  // Done before the routing, so a press counts as activity whichever object ends up consuming it.
  if (kit_pressed_key(event)) kit_timer_restart(d->InactivityTimer);
  return kit_route(d, event);
}

int32_t ModifyPhotoInBrowser::HandleEvent(XObject* self, XObject* event) {
  ModifyPhotoInBrowser* d = as_dialog(self);
  if (Core::KeyEvent* k = kit_pressed_key(event)) {
    switch (k->Code) {
      // Up and Down move the focus between the two forms rather than within one: the options lie
      // above, View and Done below.
      case kKeyUp:
        kit_group_focus(d, d->Options);
        kit_timer_restart(d->InactivityTimer);
        return 1;
      case kKeyDown:
        kit_group_focus(d, d->Buttons);
        kit_timer_restart(d->InactivityTimer);
        return 1;
      case kKeyLeft: d->Dismiss(d); return 1;
      case kKeyRight: kit_timer_restart(d->InactivityTimer); return 1;
      // Channel and playback keys are swallowed, so they have no effect behind the open dialog.
      case kKeyChannelUp:
      case kKeyChannelDown:
      case kKeyPlay:
      case kKeyPause:
      case kKeyStop: return 1;
      case kKeyVolumeUp:
      case kKeyVolumeDown:
      case kKeyMute: {
        // Volume stays usable while the dialog is open, because the owner gets these keys. The
        // timer is restarted after the owner has handled the key.
        const int32_t r = kit_pass_to_owner(self, event);
        kit_timer_restart(d->InactivityTimer);
        return r;
      }
      case kKeyInfo: ModifyPhotoInBrowser::ToggleInfoFloater(d, nullptr); return 1;
      default: break;
    }
  }
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    gui_console("trace: photo edit dialog: medium removed\n");
    // The photo went with its medium, so the dialog closes, and the owner still gets the event to
    // react to the loss itself.
    d->Dismiss(d);
    return kit_pass_to_owner(self, event);
  }
  // Scan progress and completion end here and reach neither the base class nor, through this
  // handler, the owner.
  if (kit_is(event, &Events::MediaScanProgressEventClass) || kit_is(event, &Events::MediaScanDoneEventClass)) return 1;
  // Without an owner, events that are not key presses are dropped before the base class can handle
  // them.
  if (!kit_owner(d) && !kit_pressed_key(event)) return 1;
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

// The timer is stopped first, so it can't signal for a dialog that is already closing. The
// information floater belongs to the grid and has to be closed separately. The modal loop is ended
// only if the dialog was run as a modal.
void ModifyPhotoInBrowser::OnDismiss(XObject* self, XObject*) {
  ModifyPhotoInBrowser* d = as_dialog(self);
  kit_timer_enable(d->InactivityTimer, 0);
  d->ClearThumbnail();
  if (d->Grid && d->Grid->InfoFloater) d->Grid->CloseInfoFloater();
  if (d->modal) kit_modal_end(d);
}

namespace MultiMedia {

KeyRouters::KeyRoutingFormKitClass OptionButtonsForm1Class = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::OptionButtonsForm1", &KeyRouters::KeyRoutingFormClass, sizeof(OptionButtonsForm1),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = OptionButtonsForm1::Init;
      c.Mark = OptionButtonsForm1::Mark;
      c.HandleEvent = OptionButtonsForm1::HandleEvent;
      c.DispatchEvent = OptionButtonsForm1::DispatchEvent;
    });

// Unlike OptionButtonsForm1 this class sets no DispatchEvent of its own, so ActivitySlot is raised
// when a button gains focus, not for each key press.
KeyRouters::KeyRoutingFormKitClass OptionButtonsForm2Class = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::OptionButtonsForm2", &KeyRouters::KeyRoutingFormClass, sizeof(OptionButtonsForm2),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = OptionButtonsForm2::Init;
      c.Mark = OptionButtonsForm2::Mark;
      c.HandleEvent = OptionButtonsForm2::HandleEvent;
    });

KeyRouters::KeyRoutingFormKitClass SwitchDoneButtonsClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::SwitchDoneButtons", &KeyRouters::KeyRoutingFormClass, sizeof(SwitchDoneButtons),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = SwitchDoneButtons::Init;
      c.Mark = SwitchDoneButtons::Mark;
      c.HandleEvent = SwitchDoneButtons::HandleEvent;
    });

::DialogBox::DialogBoxKitClass ModifyPhotoInBrowserClass =
    widget_class<::DialogBox::DialogBoxKitClass>("MultiMedia::ModifyPhotoInBrowser", &SkinBin::DialogBoxClass,
                                                 sizeof(ModifyPhotoInBrowser), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = ModifyPhotoInBrowser::Init;
                                                   c.Mark = ModifyPhotoInBrowser::Mark;
                                                   c.HandleEvent = ModifyPhotoInBrowser::HandleEvent;
                                                   c.DispatchEvent = ModifyPhotoInBrowser::DispatchEvent;
                                                   c.OnDismiss = ModifyPhotoInBrowser::OnDismiss;
                                                 });

}  // namespace MultiMedia

// ---- The dialog's operations ---------------------------------------------------------------------

void ModifyPhotoInBrowser::ShowPhoto() {
  // Takes the photo of the focused cell, or the grid's CurrentPhoto when that cell is null, or -1
  // without a grid. The dialog must already be at its final position, because the place of the
  // thumbnail is worked out from its bounds.
  PhotoGrid* g = Grid;
  SkinBin::Thumbnail* cell = g ? g->Cells[g->FocusRow][g->FocusColumn] : nullptr;
  PhotoId = cell ? cell->PhotoId : (g ? g->CurrentPhoto : -1);
  if (PhotoId < 0) {
    // With no photo there is nothing to see through the opening: 0x003A3A3A becomes the opaque
    // 0xFF3A3A3A, the strips are hidden and the placeholder is shown.
    OnSetBackgroundColor(add_saturating(BackgroundColor, 0xFF000000));
    kit_view_show(NoPicture, 1);
    for (auto* r : FrameRects) kit_view_show(r, 0);
    return;
  }
  DdmPhotoRecord record{};
  // A thumbnail of zero width or height is treated like a failed lookup and gives the placeholder.
  if (TMW_GetPhotoInfo(PhotoId, &record) == 0 && record.thumb_width != 0 && record.thumb_height != 0) {
    // Reads back the grid TMW holds. Only a grid of 1 by 1, the shape this method itself sets, is
    // emptied first; its other twelve values are passed back unchanged.
    uint32_t v[14] = {};
    if (TMW_GetThumbnailGrid(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                             &v[12], &v[13]) == 0 &&
        v[0] == 1 && v[1] == 1) {
      // An empty grid first, so that the next call is a change.
      TMW_SetThumbnailGrid(0, 0, v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13]);
    }
    const KitRect screen = kit_view_screen(g);
    // The opening is expressed as margins inside the grid's view. In a view 900 wide, a left
    // margin of 100 and a hole of 140 leave a right margin of 900 - 100 - 140 = 660.
    const int32_t left = bounds.x1 + MultiMedia::kHoleLeft;
    const int32_t top = bounds.y1 + MultiMedia::kHoleTop;
    const int32_t right = kit_view_width(g) - left - MultiMedia::kHoleSize;
    const int32_t bottom = kit_view_height(g) - top - MultiMedia::kHoleSize;
    TMW_SetThumbnailGrid(1, 1, static_cast<uint32_t>(screen.x1), static_cast<uint32_t>(screen.y1), 0, 0,
                         static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(right),
                         static_cast<uint32_t>(bottom), MultiMedia::kHoleSize, MultiMedia::kHoleSize, 0, 0);
    gui_console("Calling TMW_RenderThumbnail at center, photoid:  %d\n", static_cast<int>(PhotoId));
    // Row 0 and column 0 name the only cell of the 1 by 1 grid set just above.
    if (const int32_t r = TMW_RenderThumbnail(0, 0, PhotoId); r != 0) {
      gui_console("TMW_RenderThumbnail called with photoid=%d, direction=%d returned error code %d\n",
                  static_cast<int>(PhotoId), 0, static_cast<int>(r));
    }
    kit_view_show(NoPicture, 0);
  } else {
    kit_view_show(NoPicture, 1);
  }
  // Nonzero means left out of the slide show. A failed query is treated the same way, so the mark
  // is then shown.
  int32_t member = 1;
  if (const int32_t r = TMW_GetSlideShowMembership(PhotoId, &member); r != 0) {
    gui_console("TMW_GetSlideShowMembership called with %d returned error code %d\n", static_cast<int>(PhotoId),
                static_cast<int>(r));
    member = 1;
  }
  IsLeftOut = member != 0 ? 1 : 0;
  kit_view_show(LeftOutMark, IsLeftOut);
}

void ModifyPhotoInBrowser::ClearThumbnail() {
  gui_console("trace: photo edit dialog clears its thumbnail of %d\n", static_cast<int>(PhotoId));
  // Rendering id -1 into the single cell takes the picture away. PhotoId itself is kept.
  TMW_RenderThumbnail(0, 0, -1);
}

void ModifyPhotoInBrowser::OnView(XObject* self, XObject*) {
  ModifyPhotoInBrowser* d = as_dialog(self);
  // The grid pointer is taken before the dismissal, so the last step doesn't depend on the dialog.
  // KeepOnDisable has to be set before the dialog goes, and the full-screen view opens only after
  // it.
  PhotoGrid* g = d->Grid;
  if (g) g->KeepOnDisable = 1;
  d->Dismiss(d);
  if (g) g->ViewFullScreen();
}

void ModifyPhotoInBrowser::OnToggleMembership(XObject* self, XObject*) {
  ModifyPhotoInBrowser* d = as_dialog(self);
  gui_console("trace: photo edit dialog toggles the slide-show membership\n");
  gui_console("Calling TMW_SetSlideShowMembership with  photoid=%d, %d\n", static_cast<int>(d->PhotoId),
              static_cast<int>(d->IsLeftOut));
  // The value written has the sense ShowPhoto reads: 1 leaves the photo out, 0 puts it back. With
  // IsLeftOut at 0, the call passes 1 and the mark appears.
  const int32_t next = d->IsLeftOut ? 0 : 1;
  if (const int32_t r = TMW_SetSlideShowMembership(d->PhotoId, next); r != 0) {
    gui_console("TMW_SetSlideShowMembership called with photoid=%d & %d returned error code %d\n",
                static_cast<int>(d->PhotoId), static_cast<int>(next), static_cast<int>(r));
  }
  d->IsLeftOut = static_cast<uint8_t>(next);
  kit_view_show(d->LeftOutMark, d->IsLeftOut);
}

void ModifyPhotoInBrowser::OnRotate(XObject* self, XObject*) {
  ModifyPhotoInBrowser* d = as_dialog(self);
  gui_console("Calling TMW_RotateThumbnail with  photoid=%d, direction=%d\n", static_cast<int>(d->PhotoId),
              kRotateClockwise);
  // Works on the same single cell that ShowPhoto rendered into. The dialog keeps no record of the
  // rotation.
  if (const int32_t r = TMW_RotateThumbnail(0, 0, d->PhotoId, kRotateClockwise); r != 0) {
    gui_console("TMW_RotateThumbnail called with photoid=%d, direction=%d returned error code %d\n",
                static_cast<int>(d->PhotoId), kRotateClockwise, static_cast<int>(r));
  }
}

// Serves both the Info key and the third option button. The grid's InfoFloater pointer is the only
// state, so the toggle stays right even if the floater was closed by other means.
void ModifyPhotoInBrowser::ToggleInfoFloater(XObject* self, XObject*) {
  ModifyPhotoInBrowser* d = as_dialog(self);
  if (!d->Grid) return;
  if (d->Grid->InfoFloater) {
    d->Grid->CloseInfoFloater();
  } else {
    d->Grid->OpenInfoFloater();
  }
}

void ModifyPhotoInBrowser::OnActivity(XObject* self, XObject*) { kit_timer_restart(as_dialog(self)->InactivityTimer); }

// ---- The forms' operations -----------------------------------------------------------------------

void OptionButtonsForm1::OnButtonFocused(XObject* self, XObject* button) {
  OptionButtonsForm1* f = as_form1(self);
  constexpr uint32_t kHints[3] = {kPhotoTexts_HINT_MEMBERSHIP_0, kPhotoTexts_HINT_ROTATE_0, kPhotoTexts_HINT_INFO_0};
  const int32_t at = index_of(f->Buttons, button);
  // The owner binds MessageRef only after Init, so the form has to work without it. A sender that
  // is none of the three buttons leaves the message alone but still counts as activity below.
  if (kit_ref_bound(f->MessageRef) && at >= 0) kit_ref_set(f->MessageRef, text(kHints[at]));
  kit_raise(f->ActivitySlot, f);
}

void OptionButtonsForm2::OnButtonFocused(XObject* self, XObject* button) {
  OptionButtonsForm2* f = as_form2(self);
  constexpr uint32_t kHints[3] = {kPhotoTexts_HINT_ZOOM_IN_0, kPhotoTexts_HINT_ZOOM_OUT_0, kPhotoTexts_HINT_PAN_0};
  const int32_t at = index_of(f->Buttons, button);
  if (kit_ref_bound(f->MessageRef) && at >= 0) kit_ref_set(f->MessageRef, text(kHints[at]));
  kit_raise(f->ActivitySlot, f);
}

// Sets the level and the buttons that fit it, without writing ZoomRef, so an owner can call it
// without being called back.
void OptionButtonsForm2::SetZoomLevel(int32_t level) {
  if (level == ZoomLevel) return;
  // The comparison above uses the level as asked for, before this limit. At level 4 a request for
  // 5 passes it, becomes 4 here and sets the same button states again.
  level = level < 0 ? 0 : level > 4 ? 4 : level;
  ZoomLevel = level;
  SkinBin::ToolbarButton** b = Buttons;
  if (level == 0) {
    kit_ctrl_enable(b[0], 1);
    b[0]->SetNavRight(0);
    kit_ctrl_enable(b[1], 0);
    kit_ctrl_enable(b[2], 0);
  } else if (level == 4) {
    kit_ctrl_enable(b[0], 0);
    kit_ctrl_enable(b[1], 1);
    kit_ctrl_enable(b[2], 1);
    b[1]->SetNavLeft(0);
    // Going from 3 to 4 disables the zoom-in button that was just pressed, so the focus moves to
    // zoom out. That button has to be enabled before this call.
    kit_group_focus(this, b[1]);
  } else {
    // Levels 1 to 3 allow everything, and the arrows between the two zoom buttons, removed at the
    // ends of the range, come back.
    for (int32_t i = 0; i < 3; ++i) kit_ctrl_enable(b[i], 1);
    b[0]->SetNavRight(1);
    b[1]->SetNavLeft(1);
  }
}

void OptionButtonsForm2::OnZoomButton(XObject* self, XObject* button) {
  OptionButtonsForm2* f = as_form2(self);
  if (button == f->Buttons[0]) f->SetZoomLevel(f->ZoomLevel + 1);
  if (button == f->Buttons[1]) f->SetZoomLevel(f->ZoomLevel - 1);
  // Written after the change, so the owner gets the limited level: pressing zoom in at 3 stores 4
  // and reports 4.
  kit_ref_set(f->ZoomRef, f->ZoomLevel);
}

void SwitchDoneButtons::OnViewPressed(XObject* self, XObject*) {
  SwitchDoneButtons* f = as_switch(self);
  // The form only reports the press. In the edit dialog the slot leads to OnView, which closes the
  // dialog and opens the full-screen view.
  kit_raise(f->ViewAction, f);
}

void SwitchDoneButtons::OnDonePressed(XObject* self, XObject*) {
  SwitchDoneButtons* f = as_switch(self);
  // There is nothing to save at this point: membership and rotation were handed to TMW at the
  // moment their buttons were pressed.
  if (f->OwnerDialog) f->OwnerDialog->Dismiss(f->OwnerDialog);
}

void SwitchDoneButtons::OnButtonFocused(XObject* self, XObject* button) {
  SwitchDoneButtons* f = as_switch(self);
  // OwnerDialog is set only after the form's Init, which already gives View the focus, so a null
  // owner is a normal case here.
  if (!f->OwnerDialog) return;
  f->OwnerDialog->SetMessage(text(button == f->ViewButton ? kPhotoTexts_HINT_VIEW_0 : kPhotoTexts_HINT_DONE_0));
  // Moving between the two buttons counts as activity and postpones the timeout.
  kit_timer_restart(f->OwnerDialog->InactivityTimer);
}
