// The slide show's option pop-ups (photo_popups.h).
#include "tvapp/gui/multimedia/photo_popups.h"

#include <cstdio>

#include "multimedia_texts.h"
#include "photo_texts.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/photo_info.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

using MultiMedia::DisplayOrderPopup;
using MultiMedia::OptionPopup;
using MultiMedia::SlideshowSpeedPopup;
using MultiMedia::TransitionStylePopup;

namespace {

Core::String* text(uint32_t first) { return PhotoView_Text(first); }
// The speed setting is stored as one of these two media-settings texts, not as a number. Reading,
// comparing and writing it must therefore go through this function; the button captions are
// different texts, from the photo view's own table.
Core::String* speed_text(bool long_interval) {
  return MediaSettings_Text(long_interval ? kMultimediaTexts_SPEED_LONG : kMultimediaTexts_SPEED_SHORT);
}

void dismiss(XObject* self, XObject*) { static_cast<SkinBin::DialogBox*>(self)->Dismiss(self); }

// Makes button `i` of a column of `count`. The end buttons get no navigation mark pointing out of
// the column: with five buttons, button 0 gets Down only, 1 to 3 get both and 4 gets Up only. The
// pop-up is the choice slot's target, so `choice` receives the pop-up as `self` and the button as
// `sender`.
SkinBin::Button* popup_button(SkinBin::DialogBox* p, SkinBin::Navigator* nav, const KitRect& r, int32_t i,
                              int32_t count, KitSlotFn choice) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
  kit_set_bounds(b, r);
  b->OnActivate = kit_slot(p, choice);
  if (i < count - 1) b->SetNavDown(1);
  if (i > 0) b->SetNavUp(1);
  b->SetNavLeft(1);
  b->Navigator = nav;
  b->SetColorFocused(kPanelFocusedColour);
  b->SetTextColorNormal(0xFFFFFFFF);
  b->SetFrameFocused(&kSkinFocusFrame);
  b->SetCaptionAlignment(1);
  b->SetFont(&kSkinBook20);
  return b;
}

// The common look: colours, frame, inset, the time-out dismissing.
void popup_look(SkinBin::DialogBox* p, const KitRect& bounds) {
  p->OnSetBackgroundColor(MultiMedia::kPopupBackground);
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->OnSetPanelFrame(&kSkinDialogFrame);
  p->OnSetContentInset(15);
  p->SetTimeout(MultiMedia::kPopupTimeoutMs);
  // A time-out only dismisses: nothing is written through the value reference, so the setting
  // keeps its old value.
  p->OnTimeoutSignal = kit_slot(p, dismiss);
  kit_set_bounds(p, bounds);
}

SkinBin::Navigator* navigator(SkinBin::DialogBox* p, const KitRect& r, bool visible) {
  auto* n = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  kit_set_bounds(n, r);
  kit_view_show(n, visible ? 1 : 0);
  return n;
}

// ---- Speed ---------------------------------------------------------------------------------------

SlideshowSpeedPopup* as_speed(XObject* self) { return static_cast<SlideshowSpeedPopup*>(self); }

}  // namespace

// Rectangles are left, top, right, bottom. The buttons are 40 high and start 30 down, so button 1
// spans 70 to 110 and the 140 high pop-up keeps 30 free below it. Index 0 is the short interval
// and 1 the long one; the focus and choice handlers depend on that order.
void SlideshowSpeedPopup::Init(XObject* self) {
  SlideshowSpeedPopup* p = as_speed(self);
  // The navigator has to exist before the buttons, since each button stores the pointer when it is
  // made.
  p->FocusNavigator = navigator(p, {40, 40, 190, 100}, false);
  constexpr uint32_t kCaptions[2] = {kPhotoTexts_SPEED_SHORT_CAPTION_0, kPhotoTexts_SPEED_LONG_CAPTION_0};
  for (int32_t i = 0; i < 2; ++i) {
    p->Buttons[i] =
        popup_button(p, p->FocusNavigator, {30, 30 + 40 * i, 160, 70 + 40 * i}, i, 2, SlideshowSpeedPopup::OnChoice);
    p->Buttons[i]->SetCaption(text(kCaptions[i]));
  }
  popup_look(p, {0, 0, 190, 140});
  p->SetFrameVisible(1);
}
// Reports the widgets and the reference's target to the collector. A new field that holds a kit
// object needs a line here too, or the object may be collected while the pop-up still points to
// it.
void SlideshowSpeedPopup::Mark(XObject* self) {
  SlideshowSpeedPopup* p = as_speed(self);
  kit_mark(p->FocusNavigator);
  for (SkinBin::Button* b : p->Buttons) kit_mark(b);
  kit_ref_mark(p->ValueRef);
}
int32_t SlideshowSpeedPopup::OnFocusChanged(XObject* self, uint8_t focused) {
  SlideshowSpeedPopup* p = as_speed(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (!focused) return r;
  kit_timer_restart(p->InactivityTimer);
  // The long button is focused only when the stored text equals the long text. An unbound
  // reference, or a text that matches neither interval, focuses the short button.
  const bool is_long = kit_ref_bound(p->ValueRef) && kit_string_equal(kit_ref_get(p->ValueRef), speed_text(true));
  kit_group_focus(p, p->Buttons[is_long ? 1 : 0]);
  return r;
}

namespace {

// ---- Display order and transition ----------------------------------------------------------------

OptionPopup* as_option(XObject* self) { return static_cast<OptionPopup*>(self); }

// `right` is the right edge of all five buttons; the last one ends at 30 + 40 * 5 = 230, which
// leaves 30 below it in the 260 high pop-ups.
void option_init(OptionPopup* p, int32_t right, const KitRect& nav, bool nav_visible, KitSlotFn choice) {
  p->FocusNavigator = navigator(p, nav, nav_visible);
  for (int32_t i = 0; i < 5; ++i) {
    p->Buttons[i] = popup_button(p, p->FocusNavigator, {30, 30 + 40 * i, right, 70 + 40 * i}, i, 5, choice);
  }
}

}  // namespace

void DisplayOrderPopup::Init(XObject* self) {
  OptionPopup* p = as_option(self);
  option_init(p, 190, {40, 40, 190, 100}, true, DisplayOrderPopup::OnChoice);
  // Captions go through `kDisplayOrderValues`, because a button's index is not its value: button 0
  // stands for order 4, button 1 for order 0 and button 4 for order 3.
  for (int32_t i = 0; i < 5; ++i) p->Buttons[i]->SetCaption(DisplayOrder_Caption(kDisplayOrderValues[i]));
  popup_look(p, {0, 0, 220, 260});
  p->SetFrameVisible(1);
}

void TransitionStylePopup::Init(XObject* self) {
  OptionPopup* p = as_option(self);
  // Here the button index is the transition value itself, so the captions below must stay in value
  // order 0 to 4.
  option_init(p, 175, {35, 35, 125, 95}, false, TransitionStylePopup::OnChoice);
  constexpr uint32_t kCaptions[5] = {kPhotoTexts_TRANSITION_NONE_0, kPhotoTexts_TRANSITION_1_0,
                                     kPhotoTexts_TRANSITION_2_0, kPhotoTexts_TRANSITION_3_0,
                                     kPhotoTexts_TRANSITION_4_0};
  for (int32_t i = 0; i < 5; ++i) p->Buttons[i]->SetCaption(text(kCaptions[i]));
  popup_look(p, {0, 0, 200, 260});
  kit_group_focus(p, p->Buttons[0]);
}

void OptionPopup::Mark(XObject* self) {
  OptionPopup* p = as_option(self);
  kit_mark(p->FocusNavigator);
  for (SkinBin::Button* b : p->Buttons) kit_mark(b);
  kit_ref_mark(p->ValueRef);
}

int32_t DisplayOrderPopup::OnFocusChanged(XObject* self, uint8_t focused) {
  OptionPopup* p = as_option(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (!focused) return r;
  kit_timer_restart(p->InactivityTimer);
  if (kit_ref_bound(p->ValueRef)) {
    int32_t at = 3;  // 2 and any other value
    // The reverse of `kDisplayOrderValues`, on the low 16 bits only: a stored 0x00010003 gives 3
    // and so button 4. An unknown order such as 7 lands on button 3, the same entry
    // `DisplayOrder_Caption` falls back to. A change to the table needs the same change here and
    // in `OnChoice`.
    switch (kit_ref_get(p->ValueRef) & 0xFFFF) {
      case 4: at = 0; break;
      case 0: at = 1; break;
      case 1: at = 2; break;
      case 3: at = 4; break;
      default: break;
    }
    kit_group_focus(p, p->Buttons[at]);
  }
  return r;
}

int32_t TransitionStylePopup::OnFocusChanged(XObject* self, uint8_t focused) {
  OptionPopup* p = as_option(self);
  if (!focused || !kit_ref_bound(p->ValueRef)) return 0;
  const int32_t v = kit_ref_get(p->ValueRef);
  // The range check keeps a stored value outside 0 to 4 from indexing past the five buttons.
  kit_group_focus(p, v >= 0 && v <= 4 ? p->Buttons[v] : nullptr);
  return 0;
}

namespace {

// ---- Shared ----------------------------------------------------------------------------------------

// The pop-ups' events: a removed medium closes them; the display order swallows the channel and transport keys.
int32_t popup_event(XObject* self, XObject* event) {
  auto* p = static_cast<SkinBin::DialogBox*>(self);
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    if (kit_is(p, &MultiMedia::DisplayOrderPopupClass)) gui_console("trace: display order pop-up: medium removed\n");
    p->Dismiss(p);
    // The event still travels on after the dismissal, so that the owners can react to the removal
    // as well.
    return kit_pass_to_owner(self, event);
  }
  if (kit_is(p, &MultiMedia::DisplayOrderPopupClass)) {
    // Only key presses are swallowed; the releases of the same keys go on to the dialog box's
    // handler.
    if (auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass); k && k->Down) {
      switch (k->Code) {
        case kKeyChannelUp:
        case kKeyChannelDown:
        case kKeyPlay:
        case kKeyPause:
        case kKeyStop: return 1;
        default: break;
      }
    }
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

// The pop-ups' dismissal: the inactivity timer stops and the modal state ends.
void end_popup(XObject* self) {
  auto* p = static_cast<SkinBin::DialogBox*>(self);
  // Stopped first, so that the time-out can't fire for a pop-up that is already closing.
  kit_timer_enable(p->InactivityTimer, 0);
  // A pop-up may be dismissed without having been made modal, and only a modal one has a state to
  // end.
  if (p->modal) kit_modal_end(p);
}

// A pop-up's class: its own slots, on the skin's dialog box (a table made at
// compile time).
template <typename Popup>
constexpr ::DialogBox::DialogBoxKitClass popup_class(const char* name) {
  // The size must be that of the concrete pop-up, as its fields come after the dialog box's.
  // `Popup::Mark` resolves to `OptionPopup::Mark` for the two five-button pop-ups, which declare
  // none themselves.
  auto c = widget_class<::DialogBox::DialogBoxKitClass>(name, &SkinBin::DialogBoxClass, sizeof(Popup));
  c.Init = Popup::Init;
  c.Mark = Popup::Mark;
  c.HandleEvent = Popup::HandleEvent;
  c.OnFocusChanged = Popup::OnFocusChanged;
  c.OnDismiss = Popup::OnDismiss;
  return c;
}

}  // namespace

int32_t SlideshowSpeedPopup::HandleEvent(XObject* self, XObject* event) { return popup_event(self, event); }
int32_t DisplayOrderPopup::HandleEvent(XObject* self, XObject* event) { return popup_event(self, event); }
int32_t TransitionStylePopup::HandleEvent(XObject* self, XObject* event) { return popup_event(self, event); }
void SlideshowSpeedPopup::OnDismiss(XObject* self, XObject*) { end_popup(self); }
void DisplayOrderPopup::OnDismiss(XObject* self, XObject*) { end_popup(self); }
void TransitionStylePopup::OnDismiss(XObject* self, XObject*) { end_popup(self); }

namespace MultiMedia {

::DialogBox::DialogBoxKitClass SlideshowSpeedPopupClass =
    popup_class<SlideshowSpeedPopup>("MultiMedia::SlideshowSpeedPopup");
::DialogBox::DialogBoxKitClass DisplayOrderPopupClass = popup_class<DisplayOrderPopup>("MultiMedia::DisplayOrderPopup");
::DialogBox::DialogBoxKitClass TransitionStylePopupClass =
    popup_class<TransitionStylePopup>("MultiMedia::TransitionStylePopup");

}  // namespace MultiMedia

int32_t OptionPopup::IndexOf(const XObject* sender) const {
  for (int32_t i = 0; i < 5; ++i) {
    if (sender == Buttons[i]) return i;
  }
  return -1;
}

Core::String* DisplayOrder_Caption(int32_t order) {
  switch (order) {
    case 0:
    case 1:
      // Only the two name orders are built from two parts. No separator is added here, so any
      // space between them has to come from the texts.
      return kit_string_concat(text(kPhotoTexts_ORDER_NAME_0),
                               text(order == 0 ? kPhotoTexts_ORDER_ASCENDING_0 : kPhotoTexts_ORDER_DESCENDING_0));
    case 3: return text(kPhotoTexts_ORDER_DATE_NEW_0);
    case 4: return text(kPhotoTexts_ORDER_DEFAULT_0);
    default: return text(kPhotoTexts_ORDER_DATE_OLD_0);
  }
}

void SlideshowSpeedPopup::OnChoice(XObject* self, XObject* sender) {
  SlideshowSpeedPopup* p = as_speed(self);
  // Any sender but button 1 counts as the short interval. The value is set before the notification
  // because observers such as the settings column read the record again when notified.
  kit_ref_set(p->ValueRef, speed_text(sender == p->Buttons[1]));
  kit_ref_notify(p->ValueRef);
  p->Dismiss(p);
}

void DisplayOrderPopup::OnChoice(XObject* self, XObject*) {
  OptionPopup* p = as_option(self);
  // The focused button's value: the choice is the button that holds the focus.
  const int32_t at = p->IndexOf(p->focus);
  // Same mapping as `kDisplayOrderValues`: index 0 gives 4, index 3 gives 2. If the focus is on
  // none of the buttons, `at` is -1 and the default order 4 is taken.
  const int32_t value = at <= 0 ? 4 : at - 1;
  gui_console("trace: display order %d chosen\n", static_cast<int>(value));
  const int32_t current = kit_ref_get(p->ValueRef);
  // Only the low half is the order; the upper half is carried over. With 0x00020001 stored and 3
  // chosen, 0x00020003 is written.
  const int32_t next =
      static_cast<int32_t>((static_cast<uint32_t>(current) & 0xFFFF0000u) | static_cast<uint32_t>(value & 0xFFFF));
  // Choosing the order already set writes and announces nothing; the pop-up just closes.
  if (kit_ref_bound(p->ValueRef) && next != current) {
    kit_ref_set(p->ValueRef, next);
    kit_ref_notify(p->ValueRef);
  }
  p->Dismiss(p);
}

void TransitionStylePopup::OnChoice(XObject* self, XObject* sender) {
  OptionPopup* p = as_option(self);
  if (kit_ref_bound(p->ValueRef)) {
    const int32_t at = p->IndexOf(sender);
    // The index is the value, and a sender that is not one of the buttons gives 0. Unlike the
    // display order, an unchanged choice is written and announced again.
    kit_ref_set(p->ValueRef, at < 0 ? 0 : at);
    kit_ref_notify(p->ValueRef);
  }
  p->Dismiss(p);
}
