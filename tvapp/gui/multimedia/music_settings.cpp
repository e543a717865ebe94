// The music settings dialog and its repeat and gap pop-ups (music_settings.h).
#include "tvapp/gui/multimedia/music_settings.h"

#include <cstdio>

#include "multimedia_texts.h"
#include "tvapp/gui/app/gui_events.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/multimedia/media_browser.h"
#include "tvapp/gui/multimedia/media_settings.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

using MultiMedia::GapPopup;
using MultiMedia::MediaSettingsClass;
using MultiMedia::MusicSettings;
using MultiMedia::RepeatPopup;
using MultiMedia::ValuePopup;

namespace {

// One countdown length, in milliseconds, shared by the dialog and both pop-ups.
constexpr int32_t kTimeoutMs = 15000;
constexpr uint32_t kPopupColour = 0xFF413F3E;
// The index is the button row in the pop-up, and the entry is the value stored for it. Each array
// must stay in step with its text array below: repeat row 1 shows REPEAT_ALL and stores 2, while
// row 2 shows REPEAT_ONE and stores 1.
constexpr int32_t kRepeatValues[3] = {0, 2, 1};
constexpr int32_t kGapValues[3] = {2, 1, 0};
constexpr uint32_t kRepeatTexts[3] = {kMultimediaTexts_REPEAT_OFF_0, kMultimediaTexts_REPEAT_ALL_0,
                                      kMultimediaTexts_REPEAT_ONE_0};
constexpr uint32_t kGapTexts[3] = {kMultimediaTexts_GAP_TWO_0, kMultimediaTexts_GAP_ONE_0, kMultimediaTexts_GAP_NONE_0};

MusicSettings* as_dialog(XObject* self) { return static_cast<MusicSettings*>(self); }
ValuePopup* as_popup(XObject* self) { return static_cast<ValuePopup*>(self); }
Core::String* text(uint32_t first) { return kit_lang_text(*MediaSettings_LangText(first)); }
// Both pop-ups share the ValuePopup layout, so the runtime class is what tells them apart.
// Whatever is not a RepeatPopup is treated as the gap pop-up.
bool is_repeat(const ValuePopup* p) { return kit_is(p, &MultiMedia::RepeatPopupClass); }

// Maps a stored value, not a row index, to its caption. Values other than 0 and 1 show the
// REPEAT_ALL text.
Core::String* repeat_text(int32_t v) {
  return text(v == 0 ? kRepeatTexts[0] : v == 1 ? kRepeatTexts[2] : kRepeatTexts[1]);
}
// Maps a stored gap value to its caption. Values other than 2 and 1 show the GAP_NONE text.
Core::String* gap_text(int32_t v) { return text(v == 2 ? kGapTexts[0] : v == 1 ? kGapTexts[1] : kGapTexts[2]); }

Views::Text* label(XObject* owner, const KitRect& r, uint32_t t) {
  Views::Text* v = kit_text_view(owner, r, &kSkinBook20, text(t));
  return v;
}

// Builds a button in the dialog's common style. It copies the dialog's SettingsNavigator and Frame
// pointers, so Init must create those two before the first call.
SkinBin::Button* button(MusicSettings* d, const KitRect& r, KitSlotFn action) {
  auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, d));
  kit_set_bounds(b, r);
  b->Navigator = d->SettingsNavigator;
  b->FocusFrame = d->Frame;
  b->SetColorSelected(kPanelSelectedColour);
  b->SetColorFocused(kPanelFocusedColour);
  b->SetFrameFocused(&kSkinFocusFrame);
  b->SetCaptionAlignment(1);
  b->SetFont(&kSkinBook20);
  b->OnActivate = kit_slot(d, action);
  return b;
}

// Slot adapter that turns a button press or a timeout into Dismiss. It casts only to DialogBox, so
// the dialog and the pop-ups can both use it.
void dismiss_dialog(XObject* self, XObject*) { static_cast<SkinBin::DialogBox*>(self)->Dismiss(self); }

}  // namespace

// Builds the children and the layout but reads no settings. The repeat and gap buttons stay
// without captions, and the shuffle box stays unchecked, until Refresh runs after AttachSettings.
void MusicSettings::Init(XObject* self) {
  MusicSettings* d = as_dialog(self);
  d->Frame = static_cast<SkinBin::FocusFrame*>(kit_new(&SkinBin::FocusFrameClass, d));
  kit_set_bounds(d->Frame, {40, 270, 270, 315});
  d->Frame->Margin = 5;
  kit_view_show(d->Frame, 0);
  d->SettingsNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, d));
  kit_set_bounds(d->SettingsNavigator, {150, 330, 284, 394});
  kit_view_show(d->SettingsNavigator, 0);
  d->RepeatLabel = label(d, {60, 76, 114, 99}, kMultimediaTexts_REPEAT_LABEL_0);
  d->RepeatButton = button(d, {119, 70, 285, 105}, MusicSettings::OpenRepeatPopup);
  d->GapLabel = label(d, {40, 124, 114, 147}, kMultimediaTexts_GAP_LABEL_0);
  d->GapButton = button(d, {119, 120, 285, 155}, MusicSettings::OpenGapPopup);
  d->GapButton->SetNavUp(1);
  d->ShuffleBox = static_cast<SkinBin::CheckBox*>(kit_new(&SkinBin::CheckBoxClass, d));
  kit_set_bounds(d->ShuffleBox, {110, 180, 150, 210});
  d->ShuffleBox->OnSetCaptionVisible(0);
  d->ShuffleBox->OnSetChecked(0);
  d->ShuffleBox->Navigator = d->SettingsNavigator;
  d->ShuffleBox->SetNavUp(1);
  d->ShuffleBox->OnActivate = kit_slot(d, MusicSettings::OnShuffleToggled);
  d->ShuffleLabel = label(d, {154, 184, 210, 207}, kMultimediaTexts_SHUFFLE_LABEL_0);
  d->DoneButton = button(d, {140, 240, 280, 275}, dismiss_dialog);
  d->DoneButton->SetCaption(text(kMultimediaTexts_DONE_BUTTON_0));
  d->DoneButton->SetNavUp(1);
  d->DoneButton->SetNavLeft(1);
  d->SetTitle(text(kMultimediaTexts_MUSIC_SETTINGS_TITLE_0));
  d->SetMessage(text(kMultimediaTexts_MUSIC_SETTINGS_MESSAGE_0));
  d->OnSetPanelFrame(&kSkinDialogFrame);
  d->SetTimeout(kTimeoutMs);
  d->OnTimeoutSignal = kit_slot(d, dismiss_dialog);
  kit_set_bounds(d, {0, 0, 320, 350});
  // Initial focus goes to the Done button, so this has to come after the button is created.
  kit_group_focus(d, d->DoneButton);
}

// A null Settings means AttachSettings never ran, so there is nothing to detach. Otherwise the
// slot is rebuilt from the same object and function that were attached, and the four refs here
// must match the four in AttachSettings.
void MusicSettings::Done(XObject* self) {
  MusicSettings* d = as_dialog(self);
  if (!d->Settings) return;
  const KitSlot refresh = kit_slot(d, MusicSettings::Refresh);
  kit_ref_detach(MediaSettings_MusicRepeatRef(), refresh);
  kit_ref_detach(MediaSettings_MusicGapRef(), refresh);
  kit_ref_detach(MediaSettings_MusicShuffleRef(), refresh);
  kit_ref_detach(MediaSettings_PhotosWithMusicRef(), refresh);
}

// Reports the objects this dialog holds to the kit's marking pass. A new object field in the
// dialog needs an entry here too.
void MusicSettings::Mark(XObject* self) {
  MusicSettings* d = as_dialog(self);
  for (XObject* o :
       {static_cast<XObject*>(d->RepeatLabel), static_cast<XObject*>(d->RepeatButton),
        static_cast<XObject*>(d->GapLabel), static_cast<XObject*>(d->GapButton), static_cast<XObject*>(d->ShuffleBox),
        static_cast<XObject*>(d->ShuffleLabel), static_cast<XObject*>(d->DoneButton), static_cast<XObject*>(d->Frame),
        static_cast<XObject*>(d->SettingsNavigator), d->Settings})
    kit_mark(o);
}

// The inactivity countdown follows focus: gaining focus enables the timer and losing it disables
// the timer, after the base class has handled the change.
int32_t MusicSettings::OnFocusChanged(XObject* self, uint8_t focused) {
  MusicSettings* d = as_dialog(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  kit_timer_enable(d->InactivityTimer, focused ? 1 : 0);
  return r;
}

int32_t MusicSettings::HandleEvent(XObject* self, XObject* event) {
  MusicSettings* d = as_dialog(self);
  // Removed media closes the dialog, and the event still travels on to the owner so that it can
  // react as well.
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    d->Dismiss(d);
    return kit_pass_to_owner(self, event);
  }
  // The end of playback does not close the dialog. The event is handed to the view in prev, and
  // with no such view the result is 0.
  if (kit_is(event, &Events::MP3PlaybackDoneEventClass)) return d->prev ? kit_handle(d->prev, event) : 0;
  // The range test relies on the arrow key codes being contiguous from kKeyUp to kKeyRight. Key
  // releases and other keys fall through to the base class.
  if (auto* k = kit_as<Core::KeyEvent>(event, Core::KeyEventClass);
      k && k->Down && k->Code >= kKeyUp && k->Code <= kKeyRight) {
    kit_timer_restart(d->InactivityTimer);
    // Up and down move the focus, with the flag true for down, and left closes the dialog. Right
    // only restarts the countdown, yet it is consumed like the others.
    if (k->Code == kKeyUp || k->Code == kKeyDown) kit_focus_next(d, k->Code == kKeyDown);
    if (k->Code == kKeyLeft) d->Dismiss(d);
    return 1;
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

namespace {

// The dialog's and the pop-ups' dismissal: the inactivity timer stops and the modal state ends.
void end_dialog(XObject* self) {
  auto* d = static_cast<SkinBin::DialogBox*>(self);
  kit_timer_enable(d->InactivityTimer, 0);
  // The modal state is ended only if it was begun, so a dialog shown without it can be dismissed
  // too.
  if (d->modal) kit_modal_end(d);
}

}  // namespace

void MusicSettings::OnDismiss(XObject* self, XObject*) { end_dialog(self); }
void ValuePopup::OnDismiss(XObject* self, XObject*) { end_dialog(self); }

// Runs through the closed slot set in open_popup and undoes its kit_group_add. The parent test
// skips a pop-up that is no longer in a group.
void MusicSettings::OnPopupClosed(XObject*, XObject* popup) {
  if (auto* v = kit_as<Core::View>(popup, Core::ViewClass); v && v->parent) kit_group_remove(v);
}

namespace {

// ---- The pop-ups ----------------------------------------------------------------------------------

void popup_init(XObject* self, const uint32_t (&texts)[3]) {
  ValuePopup* p = as_popup(self);
  p->PopupNavigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  kit_set_bounds(p->PopupNavigator, {40, 40, 190, 100});
  kit_view_show(p->PopupNavigator, 0);
  for (int32_t i = 0; i < 3; ++i) {
    auto* b = static_cast<SkinBin::Button*>(kit_new(&SkinBin::ButtonTemplateClass, p));
    // Rows are 40 high and touch each other: they span 30 to 70, 70 to 110 and 110 to 150.
    kit_set_bounds(b, {30, 30 + 40 * i, 185, 70 + 40 * i});
    b->Navigator = p->PopupNavigator;
    b->SetColorFocused(kPanelFocusedColour);
    b->SetCaptionAlignment(1);
    b->SetFont(&kSkinBook20);
    b->SetCaption(text(texts[i]));
    b->SetNavLeft(1);
    // The first row has nothing above it and the last has nothing below, so those two directions
    // stay unset.
    if (i > 0) b->SetNavUp(1);
    if (i < 2) b->SetNavDown(1);
    // All three rows share one handler, which finds the chosen row by comparing the sender with
    // Buttons.
    b->OnActivate = kit_slot(p, ValuePopup::Choose);
    p->Buttons[i] = b;
  }
  p->SetTitleVisible(0);
  p->SetMessageVisible(0);
  p->SetFrameVisible(1);
  p->OnSetBackgroundColor(kPopupColour);
  p->OnSetPanelFrame(&kSkinDialogFrame);
  p->OnSetContentInset(15);
  p->SetTimeout(kTimeoutMs);
  p->OnTimeoutSignal = kit_slot(p, dismiss_dialog);
  // open_popup reads this size back to centre the pop-up, so only the width and height matter
  // here.
  kit_set_bounds(p, {0, 0, 210, 180});
}

}  // namespace

void RepeatPopup::Init(XObject* self) { popup_init(self, kRepeatTexts); }
void GapPopup::Init(XObject* self) { popup_init(self, kGapTexts); }

void ValuePopup::Mark(XObject* self) {
  ValuePopup* p = as_popup(self);
  kit_mark(p->PopupNavigator);
  for (SkinBin::Button* b : p->Buttons) kit_mark(b);
  // The ref is a value member rather than a plain object pointer, so it is marked through its own
  // call.
  kit_ref_mark(p->ValueRef);
}

// On gaining focus, starts the countdown and moves focus to the row of the current setting. Losing
// focus leaves the timer as it is; dismissal stops it.
int32_t ValuePopup::OnFocusChanged(XObject* self, uint8_t focused) {
  ValuePopup* p = as_popup(self);
  const int32_t r = KeyRouters::KeyRoutingForm::OnFocusChanged(self, focused);
  if (!focused) return r;
  kit_timer_enable(p->InactivityTimer, 1);
  if (kit_ref_bound(p->ValueRef)) {
    const int32_t v = kit_ref_get(p->ValueRef);
    // Row used when the stored value matches no entry: off for repeat, none for gap. Otherwise the
    // loop picks the match, so a repeat value of 1 is found at index 2 and focuses the third row.
    int32_t at = is_repeat(p) ? 0 : 2;
    const int32_t* values = p->Values();
    for (int32_t i = 0; i < 3; ++i) {
      if (values[i] == v) at = i;
    }
    kit_group_focus(p, p->Buttons[at]);
  }
  return r;
}

int32_t ValuePopup::HandleEvent(XObject* self, XObject* event) {
  ValuePopup* p = as_popup(self);
  if (kit_is(event, &Events::MediaRemovedEventClass)) {
    p->Dismiss(p);
    return kit_pass_to_owner(self, event);
  }
  return ::DialogBox::DialogBoxClass::HandleEvent(self, event);
}

namespace {

// Opens a pop-up centred in the dialog. With the sizes set in the Init functions, 320 by 350 and
// 210 by 180, x is 55 and y is 85, giving bounds {55, 85, 265, 265}.
void open_popup(MusicSettings* d, ::DialogBox::DialogBoxKitClass* cls, const KitIntRef& ref) {
  auto* p = static_cast<ValuePopup*>(kit_new(cls, nullptr));
  if (!p) return;
  const int32_t w = kit_view_width(p), h = kit_view_height(p);
  const int32_t x = (kit_view_width(d) - w) / 2, y = (kit_view_height(d) - h) / 2;
  kit_set_bounds(p, {x, y, x + w, y + h});
  p->closed = kit_slot(d, MusicSettings::OnPopupClosed);
  // The ref and the closed slot are set before the pop-up joins the group and turns modal, because
  // OnFocusChanged reads the ref to choose the focused row.
  p->ValueRef = ref;
  kit_group_add(d, p);
  kit_modal_begin(p);
}

}  // namespace

namespace MultiMedia {

::DialogBox::DialogBoxKitClass MusicSettingsClass =
    widget_class<::DialogBox::DialogBoxKitClass>("MultiMedia::MusicSettings", &SkinBin::DialogBoxClass,
                                                 sizeof(MusicSettings), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = MusicSettings::Init;
                                                   c.Done = MusicSettings::Done;
                                                   c.Mark = MusicSettings::Mark;
                                                   c.HandleEvent = MusicSettings::HandleEvent;
                                                   c.OnFocusChanged = MusicSettings::OnFocusChanged;
                                                   c.OnDismiss = MusicSettings::OnDismiss;
                                                 });

::DialogBox::DialogBoxKitClass RepeatPopupClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "MultiMedia::RepeatPopup", &SkinBin::DialogBoxClass, sizeof(ValuePopup), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = RepeatPopup::Init;
      c.Mark = ValuePopup::Mark;
      c.HandleEvent = ValuePopup::HandleEvent;
      c.OnFocusChanged = ValuePopup::OnFocusChanged;
      c.OnDismiss = ValuePopup::OnDismiss;
    });

::DialogBox::DialogBoxKitClass GapPopupClass = widget_class<::DialogBox::DialogBoxKitClass>(
    "MultiMedia::GapPopup", &SkinBin::DialogBoxClass, sizeof(ValuePopup), [](::DialogBox::DialogBoxKitClass& c) {
      c.Init = GapPopup::Init;
      c.Mark = ValuePopup::Mark;
      c.HandleEvent = ValuePopup::HandleEvent;
      c.OnFocusChanged = ValuePopup::OnFocusChanged;
      c.OnDismiss = ValuePopup::OnDismiss;
    });

}  // namespace MultiMedia

const int32_t* ValuePopup::Values() const { return is_repeat(this) ? kRepeatValues : kGapValues; }

// Stores the value of the pressed row, notifies listeners, then closes. Pressing the third repeat
// row stores 1, and an attached dialog then shows the REPEAT_ONE caption through Refresh. A sender
// that is none of the buttons stores 0.
void ValuePopup::Choose(XObject* self, XObject* sender) {
  ValuePopup* p = as_popup(self);
  const int32_t* values = p->Values();
  int32_t value = 0;
  for (int32_t i = 0; i < 3; ++i) {
    if (sender == p->Buttons[i]) value = values[i];
  }
  kit_ref_set(p->ValueRef, value);
  kit_ref_notify(p->ValueRef);
  p->Dismiss(p);
}

// Connects the dialog to the settings. Until this has run, Refresh and Done return early and a
// shuffle toggle is not stored.
void MusicSettings::AttachSettings() {
  Settings = MediaSettingsClass::Get();
  const KitSlot refresh = kit_slot(this, MusicSettings::Refresh);
  kit_ref_attach(MediaSettings_MusicRepeatRef(), refresh);
  kit_ref_attach(MediaSettings_MusicGapRef(), refresh);
  kit_ref_attach(MediaSettings_MusicShuffleRef(), refresh);
  kit_ref_attach(MediaSettings_PhotosWithMusicRef(), refresh);
  // Posts one Refresh so the controls take their first values without waiting for a setting to
  // change.
  kit_post(refresh, this);
}

// One slot serves all the refs, so it rereads all three displayed values whichever setting
// changed.
void MusicSettings::Refresh(XObject* self, XObject*) {
  MusicSettings* d = as_dialog(self);
  if (!d->Settings) return;
  d->RepeatButton->SetCaption(repeat_text(MediaSettingsClass::GetMusicRepeat(d->Settings)));
  d->GapButton->SetCaption(gap_text(MediaSettingsClass::GetMusicGap(d->Settings)));
  d->ShuffleBox->OnSetChecked(MediaSettingsClass::GetMusicShuffle(d->Settings));
}

void MusicSettings::OpenRepeatPopup(XObject* self, XObject*) {
  // The pop-up receives the setting's ref and writes to it directly; the new value comes back to
  // the dialog through Refresh.
  open_popup(as_dialog(self), &MultiMedia::RepeatPopupClass, MediaSettings_MusicRepeatRef());
}
void MusicSettings::OpenGapPopup(XObject* self, XObject*) {
  open_popup(as_dialog(self), &MultiMedia::GapPopupClass, MediaSettings_MusicGapRef());
}

// Takes the box's Checked state as the new setting. The toggle counts as activity, so the
// countdown restarts even when no settings are attached.
void MusicSettings::OnShuffleToggled(XObject* self, XObject*) {
  MusicSettings* d = as_dialog(self);
  kit_timer_restart(d->InactivityTimer);
  gui_console("trace: music shuffle %s\n", d->ShuffleBox->Checked ? "on" : "off");
  if (!d->Settings) return;
  MediaSettingsClass::SetMusicShuffle(d->Settings, d->ShuffleBox->Checked);
  // Listeners are told explicitly after the value is stored, so that they read the new state.
  kit_ref_notify(MediaSettings_MusicShuffleRef());
}
