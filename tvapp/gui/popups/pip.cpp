// Picture-in-picture (pip.h).
#include "tvapp/gui/popups/pip.h"

#include "gui_dialog_skin.h"
#include "tvapp/TMW/QE/api/tmw_api_system.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/app/main_root.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/popups/input_popup.h"
#include "tvapp/gui/dialogs/source_labels.h"
#include "tvapp/gui/dialogs/verify_popup.h"
#include "tvapp/gui/menus/base/menu_system.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace PIP {

namespace {

// Null for an owner of another class, such as the main screen. The functions below use that null
// to choose between their menu-system path and the other one.
MenuSystem::MenuSystem* menu_owner(XObject* owner) {
  return kit_as<MenuSystem::MenuSystem>(owner, MenuSystem::MenuSystemClass);
}

// Text id of a command's name for the notice title. 0 means the command has no name, and
// show_notice() then leaves the whole title empty.
uint32_t command_name(int32_t command) {
  switch (command) {
    case kCommandSource: return kDialogTexts_PIP_NAME_SOURCE;
    case kCommandSwap: return kDialogTexts_PIP_NAME_SWAP;
    case kCommandPosition: return kDialogTexts_PIP_NAME_POSITION;
    case kCommandSize: return kDialogTexts_PIP_NAME_SIZE;
    default: return 0;
  }
}

// A dialog over the owner: its modal-end slot, added, the root's modal state.
bool show_over(PIPCommandHandler* h, Core::View* v, bool menus_only) {
  // The menu system is tried first, whatever menus_only says, so ScreenRemoveDialog is not read
  // for a menu owner.
  if (MenuSystem::MenuSystem* m = menu_owner(h->Owner)) {
    // The slot has to be in place before kit_modal_begin(), since it is what takes the dialog out
    // of its parent again once the modal state ends.
    v->closed = kit_slot(m, MenuSystem::MenuSystem::RemoveDialog);
    kit_group_add(m, v);
    kit_modal_begin(v);
    return true;
  }
  const MainScreenViews* views = MainApp_Root_Views();
  // Every condition must hold: the caller accepts the main screen, the root has an active app, the
  // owner is of that app's class, and the creator supplied a removal function. Without the last
  // one nothing would take the dialog out of the screen after it closes.
  if (!menus_only && views && views->activeApp && kit_is(h->Owner, views->activeApp) && h->ScreenRemoveDialog) {
    v->closed = kit_slot(h->Owner, h->ScreenRemoveDialog);
    kit_group_add(static_cast<Core::Group*>(h->Owner), v);
    kit_modal_begin(v);
    return true;
  }
  // No suitable owner: v has been given no parent, no slot and no modal state, so nothing appears.
  return false;
}

void show_notice(PIPCommandHandler* h, int32_t command, uint32_t message) {
  Core::String* title = dialogs::text(kDialogTexts_PIP_TITLE);
  // For the swap command this builds "PIP - Swap" from title, joiner and name. An unnamed command
  // such as 99 gets an empty title instead of a title with a dangling joiner.
  const uint32_t name = command_name(command);
  title = name ? kit_string_concat(kit_string_concat(title, dialogs::text(kDialogTexts_PIP_JOIN)), dialogs::text(name))
               : kit_string_c("");
  VerifyPopup::VerifyDialog* v =
      VerifyPopup::MakeNotice(title, dialogs::text(message), dialogs::text(kDialogTexts_PIP_NOTICE_HELP));
  if (!v) return;
  VerifyPopup::centre_on_canvas(v);
  // Traces 1 when the notice goes over the menu system and 0 for any other owner.
  kit_trace_num(dialogs::text(kDialogTexts_PIP_OWNER_TRACE), menu_owner(h->Owner) ? 1 : 0);
  // Passing false also admits the main screen as a parent, which the position and size dialogs do
  // not accept.
  show_over(h, v, false);
}

void choose_source(PIPCommandHandler* h, Structures::InputSource* src) {
  const int32_t n = Structures::InputSource::GetNumSources(src);
  bool found = false;
  // Window 1 is the second window. A source counts only if it is available there and its label is
  // not the skip label; the scan stops at the first match, because it only has to prove that the
  // list will not be empty.
  for (int32_t s = 0; s < n && !found; ++s)
    found = Structures::InputSource::IsSourceAvailable(src, 1, s) && !dialogs::is_skip_label(h->GetSourceLabel(s));
  if (!found) {
    show_notice(h, kCommandSource, kDialogTexts_PIP_NO_SOURCE);
    return;
  }
  auto* p = static_cast<InputPopUp::InputPopUp*>(kit_new(&InputPopUp::InputPopUpClass, nullptr));
  if (!p) return;
  p->OnSetPanelFrame(&kSkinDialogPanel);
  // The window flag, the owner and the place are all set before the pop-up joins the group and
  // Populate() runs.
  p->SecondWindow = 1;
  p->OwnerView = h->Owner;
  kit_view_move_to(p, kSourceListX, kSourceListY);
  // The list is an ordinary focused child of the menu system, not a modal view like the dialogs,
  // so it does not go through show_over(). Focus comes last, when the rows exist.
  if (MenuSystem::MenuSystem* m = menu_owner(h->Owner)) {
    kit_group_add(m, p);
    p->Populate();
    kit_group_focus(m, p);
  }
}

// ---- The position dialog ----------------------------------------------------------------------

PIPPositionDialog* as_position(XObject* self) { return static_cast<PIPPositionDialog*>(self); }

// Indexed by the position code, so the order is top right, top left, bottom left, bottom right and
// must follow the constants in the header. Each rectangle lies a few pixels outside its corner
// button: code 0 is {254, 106, 342, 157} round the button {260, 110, 340, 155}.
constexpr KitRect kHighlights[4] = {
    {254, 106, 342, 157}, {75, 106, 163, 157}, {75, 187, 163, 238}, {254, 187, 342, 238}};

// The reverse of ButtonOf(). The top right corner has no test of its own: it is the answer for any
// sender that is not one of the other three.
uint32_t position_of(PIPPositionDialog* d, const XObject* button) {
  if (button == d->TopLeft) return kTopLeft;
  if (button == d->BottomLeft) return kBottomLeft;
  if (button == d->BottomRight) return kBottomRight;
  return kTopRight;
}

// Runs whenever a corner gains the focus, including the first focus given by Init, so opening the
// dialog sends the current position back once. The highlight is hidden because it marks the chosen
// corner only while the close button has the focus.
void on_corner_focus(XObject* self, XObject* sender) {
  PIPPositionDialog* d = as_position(self);
  kit_view_show(d->Highlight, 0);
  TMW_SetPipPosition(position_of(d, sender));
}

// OK on a corner has nothing left to apply, as the focus already moved the window. It only moves
// on to the close button, whose focus slot then shows the highlight.
void on_corner_activated(XObject* self, XObject*) {
  kit_group_focus(as_position(self), as_position(self)->CloseButton);
}

void on_close_focus(XObject* self, XObject*) {
  PIPPositionDialog* d = as_position(self);
  uint32_t position = 0;
  TMW_GetPipPosition(&position);
  // Stored even when out of range; HandleEvent checks it before Up uses it.
  d->ShownPosition = position;
  // kHighlights has four entries, so a code above 3 must not index it. The highlight then stays
  // hidden, as the last corner left it.
  if (position > kBottomRight) return;
  kit_set_bounds(d->Highlight, kHighlights[position]);
  kit_view_show(d->Highlight, 1);
}

void on_close_activated(XObject* self, XObject*) { as_position(self)->Dismiss(self); }
// The timeout slot of both dialogs, hence the cast to their common base and not to either dialog
// type.
void on_dismiss_slot(XObject* self, XObject*) { static_cast<SkinBin::DialogBox*>(self)->Dismiss(self); }

// Shared end of both dialogs. The inactivity timer is stopped first, so that it cannot fire for a
// dialog that is already closing; the modal state is ended only if the dialog holds it, and that
// leads to the closed slot set in show_over().
void end_modal(XObject* self, XObject*) {
  auto* d = static_cast<SkinBin::DialogBox*>(self);
  kit_timer_enable(d->InactivityTimer, 0);
  if (d->modal) kit_modal_end(d);
}

// Makes one corner button; the four flags say which arrow directions it offers. The dialog's
// Navigator and FocusFrame are copied into the button here, so both must exist before the first
// call.
SkinBin::Button* corner(PIPPositionDialog* d, const KitRect& bounds, bool up, bool down, bool left, bool right) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  if (!b) return nullptr;
  kit_set_bounds(b, bounds);
  // Normal and focused fill are the same colour, so only the focus frame tells the focused corner
  // from the others.
  b->SetColorNormal(kCornerColour);
  b->SetColorFocused(kCornerColour);
  b->SetFrameFocused(&kSkinFocusFrame);
  b->Navigator = d->Navigator;
  b->FocusFrame = d->FocusFrame;
  b->SetNavUp(up);
  b->SetNavDown(down);
  b->SetNavLeft(left);
  b->SetNavRight(right);
  b->OnFocus = kit_slot(d, on_corner_focus);
  b->OnActivate = kit_slot(d, on_corner_activated);
  return b;
}

// ---- The size pop-up --------------------------------------------------------------------------

PIPSizePopup* as_size(XObject* self) { return static_cast<PIPSizePopup*>(self); }

// The button's index is itself the size code: the third button sends 2. The pop-up is dismissed
// after the choice, whichever button sent it.
void on_size_chosen(XObject* self, XObject* sender) {
  PIPSizePopup* d = as_size(self);
  for (int32_t s = 0; s < 3; ++s) {
    if (sender != d->Sizes[s]) continue;
    kit_trace(dialogs::text(kDialogTexts_PIP_SIZE_TRACE));
    kit_trace_num(dialogs::text(kDialogTexts_PIP_SIZE_TRACE), s);
    TMW_SetPipSize(static_cast<uint32_t>(s));
  }
  d->Dismiss(d);
}

}  // namespace

// An unknown code falls to the top right button, like code 0. This gives Init a button to focus
// whatever the middleware reports.
SkinBin::Button* PIPPositionDialog::ButtonOf(uint32_t position) {
  switch (position) {
    case kTopLeft: return TopLeft;
    case kBottomLeft: return BottomLeft;
    case kBottomRight: return BottomRight;
    default: return TopRight;
  }
}

Core::String* PIPCommandHandler::GetSourceLabel(int32_t n) { return dialogs::source_label(n); }

void PIPCommandHandler::HandleCommand(int32_t command) {
  auto* src = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, this));
  if (!src) return;
  // Tested before the command is looked at, so with the mode off even an unknown command brings up
  // a notice, while with the mode on it does nothing.
  if (!src->IsDualWindowOn()) {
    show_notice(this, command, kDialogTexts_PIP_DUAL_OFF);
    return;
  }
  switch (command) {
    case kCommandSwap:
      kit_trace(dialogs::text(kDialogTexts_PIP_SWAP_TRACE));
      TMW_SwapWindows();
      // After a swap from the menus every menu level closes; with the main screen as owner there
      // is nothing to close.
      if (MenuSystem::MenuSystem* m = menu_owner(Owner)) MenuSystem::MenuSystem::CloseAll(m);
      return;
    case kCommandSource: choose_source(this, src); return;
    case kCommandPosition:
    case kCommandSize: {
      auto* d = static_cast<Core::View*>(
          kit_new(command == kCommandPosition ? &PIPPositionDialogClass : &PIPSizePopupClass, nullptr));
      if (!d) return;
      // Places the dialog on the canvas. The size matches the one its Init laid out: 690 - 270 by
      // 465 - 75 is 420 x 390, and 480 - 290 by 340 - 160 is 190 x 180. Change both together.
      kit_set_bounds(d, command == kCommandPosition ? kPositionBounds : kSizeBounds);
      show_over(this, d, true);
      return;
    }
    default: return;
  }
}

// Owner is the only object the handler refers to; ScreenRemoveDialog is a function pointer and
// needs no mark.
void PIPCommandHandler::Mark(XObject* self) { kit_mark(static_cast<PIPCommandHandler*>(self)->Owner); }

KitClass PIPCommandHandlerClass =
    widget_class<KitClass>("PIP::PIPCommandHandler", &XObjectClass, sizeof(PIPCommandHandler),
                           [](KitClass& c) { c.Mark = PIPCommandHandler::Mark; });

void PIPPositionDialog::Init(XObject* self) {
  PIPPositionDialog* d = as_position(self);
  kit_set_bounds(d, {0, 0, 420, 390});
  d->SetTitle(dialogs::text(kDialogTexts_PIP_POSITION_TITLE));
  d->SetMessage(dialogs::text(kDialogTexts_PIP_POSITION_MESSAGE));
  d->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d->Navigator, {430, 380, 580, 470});
  d->CloseButton = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  if (SkinBin::Button* b = d->CloseButton) {
    kit_set_bounds(b, {280, 270, 370, 310});
    b->SetCaption(dialogs::text(kDialogTexts_PIP_CLOSE));
    b->SetColorNormal(0xFF6D6D6D);
    b->SetColorFocused(kFocusedColour);
    b->SetFrameNormal(&kDialogButtonFrame);
    b->SetFrameFocused(&kDialogButtonFrameFocused);
    b->SetCaptionAlignment(1);
    b->SetNavUp(1);
    b->SetNavLeft(1);
    b->Navigator = d->Navigator;
    b->OnActivate = kit_slot(d, on_close_activated);
    b->OnFocus = kit_slot(d, on_close_focus);
  }
  d->Screen = kit_bevel(d, {50, 80, 370, 260}, Views::kBevelScreen);
  // Created before the corners because corner() copies the pointer into each button, but without a
  // parent: it joins the dialog only after the four buttons are made.
  d->FocusFrame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, nullptr));
  d->TopLeft = corner(d, {80, 110, 160, 155}, false, true, true, true);
  d->TopRight = corner(d, {260, 110, 340, 155}, false, true, true, false);
  d->BottomLeft = corner(d, {80, 190, 160, 235}, true, true, true, true);
  d->BottomRight = corner(d, {260, 190, 340, 235}, true, true, true, false);
  if (d->FocusFrame) {
    kit_group_add(d, d->FocusFrame);
    kit_set_bounds(d->FocusFrame, {160, 130, 260, 220});
    d->FocusFrame->Margin = 5;
  }
  // Starts empty and hidden; on_close_focus() gives it its bounds when a corner is to be shown.
  d->Highlight = kit_rectangle(d, {0, 0, 0, 0}, kCornerColour);
  kit_view_show(d->Highlight, 0);
  d->OnTimeoutSignal = kit_slot(d, on_dismiss_slot);
  // If the read leaves the variable alone, 0 selects the top right corner. The focus is given
  // last, since the corner's focus slot uses the Highlight made above.
  uint32_t position = 0;
  TMW_GetPipPosition(&position);
  kit_group_focus(d, d->ButtonOf(position));
}

// Covers each object pointer the dialog declares. A new pointer field has to be added to this list
// as well; ShownPosition is a plain number.
void PIPPositionDialog::Mark(XObject* self) {
  PIPPositionDialog* d = as_position(self);
  for (XObject* o :
       {static_cast<XObject*>(d->Navigator), static_cast<XObject*>(d->CloseButton), static_cast<XObject*>(d->Screen),
        static_cast<XObject*>(d->TopLeft), static_cast<XObject*>(d->TopRight), static_cast<XObject*>(d->BottomLeft),
        static_cast<XObject*>(d->BottomRight), static_cast<XObject*>(d->FocusFrame),
        static_cast<XObject*>(d->Highlight)})
    kit_mark(o);
}

int32_t PIPPositionDialog::HandleEvent(XObject* self, XObject* event) {
  PIPPositionDialog* d = as_position(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  // The four arrow codes form one range, kKeyUp to kKeyRight. Everything else, including events
  // that are not a key press, goes to the base class.
  if (!k || k->Code < kKeyUp || k->Code > kKeyRight) return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  // Restarted for each arrow press, even one that moves nothing, so the dialog does not time out
  // while it is in use.
  dialogs::restart(d->InactivityTimer);
  const Core::View* f = d->focus;
  SkinBin::Button* to = nullptr;
  bool dismiss = false;
  switch (k->Code) {
    case kKeyUp:
      if (f == d->BottomLeft) to = d->TopLeft;
      if (f == d->BottomRight) to = d->TopRight;
      // Up from the close button returns to the corner last read, not to a fixed one. With a code
      // out of range the focus stays put, where ButtonOf() alone would have jumped to the top
      // right.
      if (f == d->CloseButton) to = d->ShownPosition <= kBottomRight ? d->ButtonOf(d->ShownPosition) : nullptr;
      break;
    case kKeyDown:
      if (f == d->TopLeft) to = d->BottomLeft;
      if (f == d->TopRight) to = d->BottomRight;
      if (f == d->BottomLeft || f == d->BottomRight) to = d->CloseButton;
      break;
    case kKeyLeft:
      if (f == d->TopRight) to = d->TopLeft;
      if (f == d->BottomRight) to = d->BottomLeft;
      // Left from the left column or the close button has no neighbour to go to and is handed to
      // the base class below.
      dismiss = f == d->TopLeft || f == d->BottomLeft || f == d->CloseButton;
      break;
    case kKeyRight:
      if (f == d->TopLeft) to = d->TopRight;
      if (f == d->BottomLeft) to = d->BottomRight;
      break;
    default: break;
  }
  if (dismiss) return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
  if (to) kit_group_focus(d, to);
  // An arrow with no target, such as Up on a top corner, is still consumed and does not travel
  // further.
  return 1;
}

int32_t PIPPositionDialog::OnFocusChanged(XObject* self, uint8_t focused) {
  PIPPositionDialog* d = as_position(self);
  // The menu's frame is hidden while the dialog has the focus and shown again when it loses it,
  // which leaves the picture visible while the window is moved. A parent that is not a menu system
  // is left alone.
  if (::MenuSystem::MenuSystem* m = menu_owner(d->parent)) ::MenuSystem::MenuSystem::ShowFrame(m, focused ? 0 : 1);
  return KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
}

void PIPPositionDialog::OnDismiss(XObject* self, XObject* sender) { end_modal(self, sender); }

::DialogBox::DialogBoxKitClass PIPPositionDialogClass =
    widget_class<::DialogBox::DialogBoxKitClass>("PIP::PIPPositionDialog", &SkinBin::DialogBoxClass,
                                                 sizeof(PIPPositionDialog), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = PIPPositionDialog::Init;
                                                   c.Mark = PIPPositionDialog::Mark;
                                                   c.HandleEvent = PIPPositionDialog::HandleEvent;
                                                   c.OnFocusChanged = PIPPositionDialog::OnFocusChanged;
                                                   c.OnDismiss = PIPPositionDialog::OnDismiss;
                                                 });

void PIPSizePopup::Init(XObject* self) {
  PIPSizePopup* d = as_size(self);
  kit_set_bounds(d, {0, 0, 190, 180});
  d->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d->Navigator, {40, 40, 190, 100});
  // Rows are 40 high and touch: tops at 30, 70 and 110, the last ending at 150. The captions are
  // read as PIP_SIZE_0 + s, so the three text ids must stay consecutive. Up is off on the first
  // row and Down on the last, so the focus does not wrap.
  for (int32_t s = 0; s < 3; ++s) {
    auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
    d->Sizes[s] = b;
    if (!b) continue;
    kit_set_bounds(b, {30, 30 + 40 * s, 160, 70 + 40 * s});
    b->SetCaption(dialogs::text(kDialogTexts_PIP_SIZE_0 + static_cast<uint32_t>(s)));
    b->SetColorFocused(kFocusedColour);
    b->SetFrameFocused(&kSkinFocusFrame);
    b->SetTextColorNormal(0xFFFFFFFF);
    b->SetCaptionAlignment(1);
    b->SetNavUp(s > 0);
    b->SetNavDown(s < 2);
    b->SetNavLeft(1);
    b->Navigator = d->Navigator;
    b->OnActivate = kit_slot(d, on_size_chosen);
  }
  d->SetTitleVisible(0);
  d->SetMessageVisible(0);
  d->SetFrameVisible(1);
  d->OnSetBackgroundColor(0xFF413F3E);
  d->OnSetPanelFrame(&kSkinDialogPanel);
  d->OnSetContentInset(15);
  d->SetTimeout(15000);
  d->OnTimeoutSignal = kit_slot(d, on_dismiss_slot);
}

void PIPSizePopup::Mark(XObject* self) {
  PIPSizePopup* d = as_size(self);
  kit_mark(d->Navigator);
  for (SkinBin::Button* b : d->Sizes) kit_mark(b);
}

int32_t PIPSizePopup::OnFocusChanged(XObject* self, uint8_t focused) {
  PIPSizePopup* d = as_size(self);
  if (focused) {
    // The middle size is preset in case the read leaves the variable alone. The matching button is
    // picked each time the pop-up gains the focus, before the base class handles the change; a
    // code of 3 or more has no button and leaves the focus as it is.
    uint32_t size = 1;
    TMW_GetPipSize(&size);
    if (size < 3) kit_group_focus(d, d->Sizes[size]);
  }
  return KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
}

void PIPSizePopup::OnDismiss(XObject* self, XObject* sender) { end_modal(self, sender); }

::DialogBox::DialogBoxKitClass PIPSizePopupClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "PIP::PIPSizePopup", &SkinBin::DialogBoxClass, sizeof(PIPSizePopup), [](::DialogBox::DialogBoxKitClass& c) {
      // No HandleEvent is bound here, unlike the position dialog: the directions set on the
      // buttons and the parent class are enough for a single column.
      c.Init = PIPSizePopup::Init;
      c.Mark = PIPSizePopup::Mark;
      c.OnFocusChanged = PIPSizePopup::OnFocusChanged;
      c.OnDismiss = PIPSizePopup::OnDismiss;
    });

}  // namespace PIP
