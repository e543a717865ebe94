// The slide show's settings columns and the photo settings dialog (photo_settings.h).
#include "tvapp/gui/multimedia/photo_settings.h"

#include <cstdio>

#include "multimedia_texts.h"
#include "photo_texts.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/multimedia/photo_info.h"
#include "tvapp/gui/multimedia/photo_popups.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_media_skin.h"
#include "widget_skin.h"

using MultiMedia::MediaSettingsClass;
using MultiMedia::PhotoSettings;
using MultiMedia::SettingsButtons;
using MultiMedia::SettingsCheckboxes;
using MultiMedia::SettingsColumn;

namespace {

constexpr uint32_t kButtonNormal = 0xFF6D6D6D;

Core::String* text(uint32_t first) { return PhotoView_Text(first); }
SettingsCheckboxes* as_checks(XObject* self) { return static_cast<SettingsCheckboxes*>(self); }
SettingsButtons* as_buttons(XObject* self) { return static_cast<SettingsButtons*>(self); }
PhotoSettings* as_dialog(XObject* self) { return static_cast<PhotoSettings*>(self); }

// The columns are used both in the photo settings dialog and in a menu. Their `Activate` methods
// ask this to mark the extra directions in which the focus can leave the column inside a menu.
bool owner_is_menu(XObject* column) { return kit_is(kit_owner(column), &SkinBin::MenuClass) != 0; }

// The view gets the text's entry for all languages, not a string already picked for one, which is
// why it is created with no text and filled on the next line.
Views::Text* label(XObject* owner, const KitRect& r, uint32_t t) {
  Views::Text* v = kit_text_view(owner, r, &kSkinBook20, nullptr);
  kit_text_set_lang(v, PhotoView_LangText(t));
  return v;
}

// Gives the button its look only. Its navigation marks, caption and action are left to the caller,
// and `nav` must already exist.
SkinBin::Button* dialog_button(XObject* owner, const KitRect& r, SkinBin::Navigator* nav) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, owner));
  kit_set_bounds(b, r);
  b->Navigator = nav;
  // Normal and selected share one grey, so only the focus changes the button's fill colour.
  b->SetColorNormal(kButtonNormal);
  b->SetColorSelected(kButtonNormal);
  b->SetColorFocused(kPanelFocusedColour);
  b->SetFrameNormal(&kSkinPadButtonFrame);
  b->SetFrameFocused(&kSkinPadButtonFrameFocused);
  b->SetCaptionAlignment(1);
  b->SetFont(&kSkinBook20);
  return b;
}

// ---- The check-box column ------------------------------------------------------------------------

SkinBin::CheckBox* check(SettingsCheckboxes* c, const KitRect& r, KitSlotFn press) {
  auto* b = static_cast<SkinBin::CheckBox*>(kit_new(&SkinBin::CheckBoxClass, c));
  kit_set_bounds(b, r);
  // The box's own caption is hidden because a separate label stands beside it. It starts unchecked
  // whatever the setting is; `Activate` loads the real state.
  b->OnSetCaptionVisible(0);
  b->OnSetChecked(0);
  b->OnActivate = kit_slot(c, press);
  return b;
}

}  // namespace

void SettingsCheckboxes::Init(XObject* self) {
  SettingsCheckboxes* c = as_checks(self);
  c->RepeatCheck = check(c, {17, 5, 57, 35}, SettingsCheckboxes::OnRepeatToggled);
  // The marks follow the boxes' places: nothing above the first and nothing below the last.
  // `Activate` adds Down on the last box and Left on all three when the column sits in a menu.
  c->RepeatCheck->SetNavDown(1);
  c->RepeatCheck->SetNavRight(1);
  c->RepeatLabel = label(c, {64, 9, 118, 32}, kPhotoTexts_REPEAT_LABEL_0);
  c->ShuffleCheck = check(c, {17, 43, 57, 73}, SettingsCheckboxes::OnShuffleToggled);
  c->ShuffleCheck->SetNavUp(1);
  c->ShuffleCheck->SetNavDown(1);
  c->ShuffleCheck->SetNavRight(1);
  c->ShuffleLabel = label(c, {64, 47, 120, 70}, kPhotoTexts_SHUFFLE_LABEL_0);
  c->MusicCheck = check(c, {17, 85, 57, 115}, SettingsCheckboxes::OnMusicToggled);
  c->MusicCheck->SetNavUp(1);
  c->MusicCheck->SetNavRight(1);
  c->MusicLabel = label(c, {64, 89, 145, 112}, kPhotoTexts_MUSIC_LABEL_0);
  c->Frame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, c));
  // Starts 5 outside the shuffle box on every side ({17, 43, 57, 73}), matching the box that gets
  // the first focus at the end of this method.
  kit_set_bounds(c->Frame, {12, 38, 62, 78});
  c->ColumnNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, c));
  kit_set_bounds(c->ColumnNavigator, {0, 26, 74, 90});
  kit_view_show(c->ColumnNavigator, 0);
  // All three boxes share one focus frame and one navigator, so both must be made before this
  // loop.
  for (SkinBin::CheckBox* b : {c->RepeatCheck, c->ShuffleCheck, c->MusicCheck}) {
    b->FocusFrame = c->Frame;
    b->Navigator = c->ColumnNavigator;
  }
  kit_set_bounds(c, {0, 0, 160, 132});
  kit_group_focus(c, c->ShuffleCheck);
}

// Every widget the column points to has to be listed, or the collector may free it while the
// column still uses it. Add new widget fields here.
void SettingsCheckboxes::Mark(XObject* self) {
  SettingsCheckboxes* c = as_checks(self);
  for (XObject* o : {static_cast<XObject*>(c->RepeatCheck), static_cast<XObject*>(c->RepeatLabel),
                     static_cast<XObject*>(c->ShuffleCheck), static_cast<XObject*>(c->ShuffleLabel),
                     static_cast<XObject*>(c->MusicCheck), static_cast<XObject*>(c->MusicLabel),
                     static_cast<XObject*>(c->Frame), static_cast<XObject*>(c->ColumnNavigator)})
    kit_mark(o);
}

// Moves the focus between the three boxes itself and leaves all other events to the base form.
// With shuffle focused (index 1), Up goes to index 0 and Down to index 2. Each key handled here
// also restarts the owner's time-out, since the owner doesn't get to see it.
int32_t SettingsCheckboxes::HandleEvent(XObject* self, XObject* event) {
  SettingsCheckboxes* c = as_checks(self);
  if (auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
      k && k->Down && (k->Code == kKeyUp || k->Code == kKeyDown)) {
    SkinBin::CheckBox* order[3] = {c->RepeatCheck, c->ShuffleCheck, c->MusicCheck};
    // Stays 0 when none of the boxes has the focus, so Down then goes to the shuffle box.
    int32_t at = 0;
    for (int32_t i = 0; i < 3; ++i) {
      if (c->focus == order[i]) at = i;
    }
    if (k->Code == kKeyUp) {
      // On the first box Up moves nothing, yet it is still consumed.
      if (at > 0) kit_group_focus(c, order[at - 1]);
      SettingsColumn::RestartOwnerTimeout(c);
      return 1;
    }
    // Down on the last box is left to the owner, so that a menu can move on to what lies below.
    // The photo settings dialog takes the key without moving, as it doesn't step down from this
    // column.
    if (at == 2) return kit_pass_to_owner(self, event);
    kit_group_focus(c, order[at + 1]);
    SettingsColumn::RestartOwnerTimeout(c);
    return 1;
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

namespace {

// Common end of the three toggles. `box->Checked` is read as the new state, so this must run after
// the box has changed. `set` and `ref` have to belong to the same setting, or observers of another
// setting would be told; `name` appears only in the trace.
void toggled(SettingsCheckboxes* c, SkinBin::CheckBox* box, const char* name, void (*set)(XObject*, uint8_t),
             const KitBoolRef& ref) {
  SettingsColumn::RestartOwnerTimeout(c);
  gui_console("trace: slide show %s %s\n", name, box->Checked ? "on" : "off");
  // Written before the notification, so that observers reading the record find the new value.
  if (MultiMedia::MediaSettingsClass* s = MediaSettingsClass::Get()) set(s, box->Checked);
  kit_ref_notify(ref);
}

}  // namespace

// ---- The button column ---------------------------------------------------------------------------

void SettingsButtons::Init(XObject* self) {
  SettingsButtons* c = as_buttons(self);
  c->SpeedLabel = label(c, {75, 19, 123, 42}, kPhotoTexts_SPEED_LABEL_0);
  c->TransitionLabel = label(c, {0, 57, 123, 80}, kPhotoTexts_TRANSITION_LABEL_0);
  kit_text_set_colour(c->TransitionLabel, MultiMedia::kGreyLabel);
  c->ColumnNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, c));
  kit_set_bounds(c->ColumnNavigator, {150, 330, 284, 394});
  // Hidden until the column gets the focus; `OnFocusChanged` shows and hides it.
  kit_view_show(c->ColumnNavigator, 0);
  c->SpeedButton = dialog_button(c, {129, 13, 275, 48}, c->ColumnNavigator);
  c->SpeedButton->SetNavDown(1);
  c->SpeedButton->SetNavLeft(1);
  // A starting caption only; `OnSettingsChanged` replaces it once the record has been read.
  c->SpeedButton->SetCaption(text(kPhotoTexts_SPEED_SHORT_CAPTION_0));
  c->SpeedButton->OnActivate = kit_slot(c, SettingsButtons::OpenSpeedPopup);
  c->TransitionButton = dialog_button(c, {129, 53, 275, 88}, c->ColumnNavigator);
  // The transition button starts disabled, with a grey label and no action. `Activate` turns all
  // three round together, so until then only the speed button can be used.
  kit_ctrl_enable(c->TransitionButton, 0);
  c->TransitionButton->SetNavUp(1);
  c->TransitionButton->SetNavDown(1);
  c->TransitionButton->SetNavLeft(1);
  c->TransitionButton->SetCaption(text(kPhotoTexts_TRANSITION_NONE_0));
  kit_set_bounds(c, {0, 0, 280, 100});
  kit_group_focus(c, c->SpeedButton);
}

namespace {

// The two properties the column observes, of the record it observes (never a record made anew:
// the column may go in the same collection as the record).
KitStringRef speed_ref(XObject* record) {
  // Attaching and detaching both build their reference here, so the record, getter and setter are
  // the same both times and the detach finds what was attached.
  return {record, MediaSettingsClass::GetSlideshowSpeed, MultiMedia::MediaSettingsClass::SetSlideshowSpeed};
}
KitIntRef transition_ref(XObject* record) {
  return {record, MediaSettingsClass::GetSlideshowTransition, MultiMedia::MediaSettingsClass::SetSlideshowTransition};
}

}  // namespace

// Undoes the attachments of `Activate`; without it the record would go on signalling a column that
// is gone. An empty `Observed` means nothing was attached, and clearing it makes a second call
// harmless.
void SettingsButtons::Done(XObject* self) {
  SettingsButtons* c = as_buttons(self);
  if (!c->Observed) return;
  const KitSlot changed = kit_slot(c, SettingsButtons::OnSettingsChanged);
  kit_ref_detach(speed_ref(c->Observed), changed);
  kit_ref_detach(transition_ref(c->Observed), changed);
  c->Observed = nullptr;
}

void SettingsButtons::Mark(XObject* self) {
  SettingsButtons* c = as_buttons(self);
  for (XObject* o : {static_cast<XObject*>(c->SpeedLabel), static_cast<XObject*>(c->TransitionLabel),
                     static_cast<XObject*>(c->SpeedButton), static_cast<XObject*>(c->TransitionButton),
                     static_cast<XObject*>(c->ColumnNavigator)})
    kit_mark(o);
}

// Up and Down move between the two buttons where there is one in that direction, and otherwise go
// to the owner. The other keys, Left among them, take the base form's route.
int32_t SettingsButtons::HandleEvent(XObject* self, XObject* event) {
  SettingsButtons* c = as_buttons(self);
  if (auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass); k && k->Down) {
    if (k->Code == kKeyUp || k->Code == kKeyDown) {
      SkinBin::Button* other = c->focus == c->SpeedButton ? c->TransitionButton : c->SpeedButton;
      // Whether a button lies in the key's direction: Down from speed or Up from transition. In
      // the photo settings dialog, a Down passed on from the transition button moves the focus out
      // of the column, while Up leaves it there.
      const bool has = k->Code == kKeyUp ? c->focus == c->TransitionButton : c->focus == c->SpeedButton;
      // The check on the other button matters before `Activate`, when the transition button is
      // disabled: Down from speed then goes to the owner.
      if (!has || !kit_can_focus(other)) return kit_pass_to_owner(self, event);
      kit_group_focus(c, other);
      SettingsColumn::RestartOwnerTimeout(c);
      return 1;
    }
    // Right is consumed without moving anything, but it still counts as activity for the time-out.
    if (k->Code == kKeyRight) {
      SettingsColumn::RestartOwnerTimeout(c);
      return 1;
    }
  }
  return KeyRouters::KeyRoutingForm::HandleEvent(self, event);
}

int32_t SettingsButtons::OnFocusChanged(XObject* self, uint8_t focused) {
  SettingsButtons* c = as_buttons(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  kit_view_show(c->ColumnNavigator, focused ? 1 : 0);
  return r;
}

namespace {

// Opens a pop-up centred over the column's owner and not inside the column, which at about 100
// high could not hold even the 140 high speed pop-up. Without an owner that is a group, nothing
// opens.
void open_popup(SettingsButtons* c, ::DialogBox::DialogBoxKitClass* cls, bool speed) {
  auto* owner = kit_as<Core::Group>(kit_owner(c), Core::GroupClass);
  if (!owner) return;
  auto* p = static_cast<SkinBin::DialogBox*>(kit_new(cls, nullptr));
  if (!p) return;
  // The size comes from the pop-up's own `Init`; only the position is chosen here. The 190 x 140
  // speed pop-up in the 500 x 300 dialog gets x = 155 and y = 80, so {155, 80, 345, 220}.
  const int32_t w = kit_view_width(p), h = kit_view_height(p);
  const int32_t x = (kit_view_width(owner) - w) / 2, y = (kit_view_height(owner) - h) / 2;
  kit_set_bounds(p, {x, y, x + w, y + h});
  p->closed = kit_slot(c, SettingsButtons::OnPopupClosed);
  // `speed` must agree with `cls`: the two pop-up types keep references of different types at
  // different places, and the cast isn't checked. The reference is bound before the pop-up is
  // added and made modal, because its focus handler reads the value to pick the button.
  if (speed) {
    static_cast<MultiMedia::SlideshowSpeedPopup*>(p)->ValueRef = MediaSettings_SlideshowSpeedRef();
  } else {
    static_cast<MultiMedia::OptionPopup*>(p)->ValueRef = MediaSettings_SlideshowTransitionRef();
  }
  kit_group_add(owner, p);
  kit_modal_begin(p);
}

// ---- The dialog ----------------------------------------------------------------------------------

void dismiss_dialog(XObject* self, XObject*) { static_cast<SkinBin::DialogBox*>(self)->Dismiss(self); }

}  // namespace

// Builds the dialog with default states only. `TakeSettings` has to follow before the boxes and
// captions show the stored settings and the transition button works.
void PhotoSettings::Init(XObject* self) {
  PhotoSettings* d = as_dialog(self);
  d->Checkboxes = static_cast<SettingsCheckboxes*>(kit_new(&MultiMedia::SettingsCheckboxesClass, d));
  kit_set_bounds(d->Checkboxes, {20, 70, 170, 202});
  d->Buttons = static_cast<SettingsButtons*>(kit_new(&MultiMedia::SettingsButtonsClass, d));
  kit_set_bounds(d->Buttons, {190, 60, 470, 162});
  d->DoneNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d->DoneNavigator, {150, 330, 284, 394});
  kit_view_show(d->DoneNavigator, 0);
  d->DoneButton = dialog_button(d, {320, 210, 460, 245}, d->DoneNavigator);
  d->DoneButton->SetNavUp(1);
  d->DoneButton->SetNavLeft(1);
  d->DoneButton->SetCaption(text(kPhotoTexts_DONE_0));
  d->DoneButton->OnActivate = kit_slot(d, dismiss_dialog);
  d->SetTitle(text(kPhotoTexts_SETTINGS_TITLE_0));
  d->SetMessage(text(kPhotoTexts_SETTINGS_MESSAGE_0));
  d->OnTimeoutSignal = kit_slot(d, dismiss_dialog);
  kit_set_bounds(d, {0, 0, 500, 300});
  kit_group_focus(d, d->DoneButton);
}

void PhotoSettings::Mark(XObject* self) {
  PhotoSettings* d = as_dialog(self);
  // The settings record is marked along with the widgets, so it lives at least as long as the
  // dialog that was given it.
  for (XObject* o : {static_cast<XObject*>(d->Checkboxes), static_cast<XObject*>(d->Buttons),
                     static_cast<XObject*>(d->DoneButton), static_cast<XObject*>(d->DoneNavigator), d->Settings})
    kit_mark(o);
}

int32_t PhotoSettings::OnFocusChanged(XObject* self, uint8_t focused) {
  PhotoSettings* d = as_dialog(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  // The time-out runs only while the dialog has the focus, so it can't close the dialog underneath
  // something else that holds it.
  kit_timer_enable(d->InactivityTimer, focused ? 1 : 0);
  return r;
}

// Handles the keys that the focused column passed on, moving between the two columns and the Done
// button. A removed medium closes the dialog, and the event still goes on to the owner.
int32_t PhotoSettings::HandleEvent(XObject* self, XObject* event) {
  PhotoSettings* d = as_dialog(self);
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    gui_console("trace: photo settings: medium removed\n");
    d->Dismiss(d);
    return kit_pass_to_owner(self, event);
  }
  if (auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass); k && k->Down) {
    switch (k->Code) {
      case kKeyUp:
        // Up doesn't step back from the button column, because the check boxes lie beside it and
        // not above it; Left does that. Down from the check boxes is held back below for the same
        // reason.
        if (d->focus != d->Buttons) kit_focus_next(d, 0);
        kit_timer_restart(d->InactivityTimer);
        return 1;
      case kKeyDown:
        if (d->focus != d->Checkboxes) kit_focus_next(d, 1);
        kit_timer_restart(d->InactivityTimer);
        return 1;
      case kKeyLeft:
        // Left on the Done button closes the dialog; from anywhere else it steps the focus back.
        if (d->focus == d->DoneButton) {
          d->Dismiss(d);
        } else {
          kit_focus_next(d, 0);
        }
        return 1;
      case kKeyRight:
        if (d->focus != d->Buttons) kit_focus_next(d, 1);
        kit_timer_restart(d->InactivityTimer);
        return 1;
      // Channel and transport keys are consumed, so that they don't act on anything behind the
      // dialog while it is open.
      case kKeyChannelUp:
      case kKeyChannelDown:
      case kKeyPlay:
      case kKeyPause:
      case kKeyStop: return 1;
      default: break;
    }
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

void PhotoSettings::OnDismiss(XObject* self, XObject*) {
  PhotoSettings* d = as_dialog(self);
  // The timer stops before the modal state ends, so no time-out arrives for a closed dialog. The
  // modal check allows for a dialog that was shown without being made modal.
  kit_timer_enable(d->InactivityTimer, 0);
  if (d->modal) kit_modal_end(d);
}

namespace MultiMedia {

KeyRouters::KeyRoutingFormKitClass SettingsCheckboxesClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::SettingsCheckboxes", &KeyRouters::KeyRoutingFormClass, sizeof(SettingsCheckboxes),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = SettingsCheckboxes::Init;
      c.Mark = SettingsCheckboxes::Mark;
      c.HandleEvent = SettingsCheckboxes::HandleEvent;
    });

KeyRouters::KeyRoutingFormKitClass SettingsButtonsClass = widget_class<KeyRouters::KeyRoutingFormKitClass>(
    "MultiMedia::SettingsButtons", &KeyRouters::KeyRoutingFormClass, sizeof(SettingsButtons),
    [](KeyRouters::KeyRoutingFormKitClass& c) {
      c.Init = SettingsButtons::Init;
      // This column needs a `Done` slot, unlike the check-box column, because it attaches itself
      // to the settings record and has to detach again.
      c.Done = SettingsButtons::Done;
      c.Mark = SettingsButtons::Mark;
      c.HandleEvent = SettingsButtons::HandleEvent;
      c.OnFocusChanged = SettingsButtons::OnFocusChanged;
    });

::DialogBox::DialogBoxKitClass PhotoSettingsClass =
    widget_class<::DialogBox::DialogBoxKitClass>("MultiMedia::PhotoSettings", &SkinBin::DialogBoxClass,
                                                 sizeof(PhotoSettings), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = PhotoSettings::Init;
                                                   c.Mark = PhotoSettings::Mark;
                                                   c.HandleEvent = PhotoSettings::HandleEvent;
                                                   c.OnFocusChanged = PhotoSettings::OnFocusChanged;
                                                   c.OnDismiss = PhotoSettings::OnDismiss;
                                                 });

}  // namespace MultiMedia

// Keys and toggles handled inside a column don't reach its owner, so the columns report the
// activity through this call; otherwise the owner could time out while in use. A dialog and a menu
// each have their own timer, and for any other owner nothing happens.
void SettingsColumn::RestartOwnerTimeout(XObject* column) {
  XObject* owner = kit_owner(column);
  if (auto* d = kit_as<::DialogBox::DialogBoxClass>(owner, SkinBin::DialogBoxClass)) {
    kit_timer_restart(d->InactivityTimer);
  } else if (auto* m = kit_as<SkinBin::Menu>(owner, SkinBin::MenuClass)) {
    m->RestartTimer();
  }
}

// Loads the stored settings into the boxes; without a record they stay unchecked as `Init` left
// them. The owner must be set by then, because the navigation marks depend on whether it is a
// menu.
void SettingsCheckboxes::Activate() {
  XObject* s = MediaSettingsClass::Get();
  if (s) {
    RepeatCheck->OnSetChecked(MediaSettingsClass::GetSlideshowRepeat(s));
    ShuffleCheck->OnSetChecked(MediaSettingsClass::GetSlideshowShuffle(s));
    MusicCheck->OnSetChecked(MediaSettingsClass::GetPhotosWithMusic(s));
  }
  if (owner_is_menu(this)) {
    MusicCheck->SetNavDown(1);
    for (SkinBin::CheckBox* b : {RepeatCheck, ShuffleCheck, MusicCheck}) b->SetNavLeft(1);
  }
}

void SettingsCheckboxes::OnRepeatToggled(XObject* self, XObject*) {
  SettingsCheckboxes* c = as_checks(self);
  toggled(c, c->RepeatCheck, "repeat", MediaSettingsClass::SetSlideshowRepeat, MediaSettings_SlideshowRepeatRef());
}
void SettingsCheckboxes::OnShuffleToggled(XObject* self, XObject*) {
  SettingsCheckboxes* c = as_checks(self);
  toggled(c, c->ShuffleCheck, "shuffle", MediaSettingsClass::SetSlideshowShuffle, MediaSettings_SlideshowShuffleRef());
}
void SettingsCheckboxes::OnMusicToggled(XObject* self, XObject*) {
  SettingsCheckboxes* c = as_checks(self);
  toggled(c, c->MusicCheck, "music", MediaSettingsClass::SetPhotosWithMusic, MediaSettings_PhotosWithMusicRef());
}

void SettingsButtons::Activate() {
  if (owner_is_menu(this)) SpeedButton->SetNavUp(1);
  const KitSlot changed = kit_slot(this, SettingsButtons::OnSettingsChanged);
  // `Observed` guards against attaching twice when the column is activated again, as `Done`
  // detaches only once. It also remembers which record to detach from.
  if (!Observed) {
    Observed = MediaSettingsClass::Get();
    kit_ref_attach(speed_ref(Observed), changed);
    kit_ref_attach(transition_ref(Observed), changed);
  }
  // The button is enabled before it gets the focus below, as a disabled one can't take it.
  kit_ctrl_enable(TransitionButton, 1);
  kit_text_set_colour(TransitionLabel, 0xFFFFFFFF);
  TransitionButton->OnActivate = kit_slot(this, SettingsButtons::OpenTransitionPopup);
  kit_group_focus(this, TransitionButton);
  // Posts the first update, which replaces the default captions of `Init` with those of the stored
  // values. Later updates come from the two attachments.
  kit_post(changed, this);
}

void SettingsButtons::OpenSpeedPopup(XObject* self, XObject*) {
  open_popup(as_buttons(self), &MultiMedia::SlideshowSpeedPopupClass, true);
}
void SettingsButtons::OpenTransitionPopup(XObject* self, XObject*) {
  open_popup(as_buttons(self), &MultiMedia::TransitionStylePopupClass, false);
}
void SettingsButtons::OnPopupClosed(XObject* self, XObject* popup) {
  // Removes the pop-up only if it is still in a group, since it may already have been taken out.
  if (auto* v = kit_as<Core::View>(popup, Core::ViewClass); v && v->parent) kit_group_remove(v);
  // The focus goes back to the column that opened the pop-up (the removal left it on the owner's topmost control).
  SettingsButtons* c = as_buttons(self);
  // The focus is moved only while the column is still in that group; it may have been removed
  // while the pop-up was open.
  if (auto* owner = kit_as<Core::Group>(kit_owner(c), Core::GroupClass); owner && c->parent == owner)
    kit_group_focus(owner, c);
}

// Reads both settings again whichever of them changed, so one slot serves both attachments and the
// posted first update.
void SettingsButtons::OnSettingsChanged(XObject* self, XObject*) {
  SettingsButtons* c = as_buttons(self);
  XObject* s = MediaSettingsClass::Get();
  if (!s) return;
  Core::String* speed = MediaSettingsClass::GetSlideshowSpeed(s);
  // The stored speed is matched by its text. An empty one, or one that equals neither interval,
  // leaves the present caption standing.
  if (kit_string_length(speed) > 0 && kit_string_equal(speed, MediaSettings_Text(kMultimediaTexts_SPEED_LONG))) {
    c->SpeedButton->SetCaption(text(kPhotoTexts_SPEED_LONG_CAPTION_0));
  } else if (kit_string_length(speed) > 0 &&
             kit_string_equal(speed, MediaSettings_Text(kMultimediaTexts_SPEED_SHORT))) {
    c->SpeedButton->SetCaption(text(kPhotoTexts_SPEED_SHORT_CAPTION_0));
  }
  constexpr uint32_t kCaptions[5] = {kPhotoTexts_TRANSITION_NONE_0, kPhotoTexts_TRANSITION_1_0,
                                     kPhotoTexts_TRANSITION_2_0, kPhotoTexts_TRANSITION_3_0,
                                     kPhotoTexts_TRANSITION_4_0};
  const int32_t t = MediaSettingsClass::GetSlideshowTransition(s);
  // Values outside 1 to 4 show the first caption, which also keeps the index within the table: 3
  // gives entry 3, while 7 and -1 give entry 0.
  c->TransitionButton->SetCaption(text(kCaptions[t >= 1 && t <= 4 ? t : 0]));
}

// To be called once the dialog is built. `settings` is only kept alive here; the columns fetch the
// record themselves through `MediaSettingsClass::Get`. The button column comes last and focuses
// its transition button, though within the column only.
void PhotoSettings::TakeSettings(XObject* settings) {
  Settings = settings;
  Checkboxes->Activate();
  Buttons->Activate();
}
