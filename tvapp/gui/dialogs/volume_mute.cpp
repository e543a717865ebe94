// The volume bar (volume_mute.h).
#include "tvapp/gui/dialogs/volume_mute.h"

#include <cstdio>

#include "gui_dialog_skin.h"
#include "tvapp/TMW/QE/api/tmw_api_settings.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/gui_console.h"
#include "tvapp/gui/widgets/base/widget_class.h"
#include "widget_skin.h"

namespace VolumeMute {

namespace {

using dialogs::text;

VolumeMute* as_bar(XObject* self) { return static_cast<VolumeMute*>(self); }

// The bar does not hide itself when its time is up; it tells its creator, with itself as the
// sender.
void on_hide(XObject* self, XObject*) { kit_raise(as_bar(self)->HideSlot, self); }

// The mute box and icon, or the volume box and slider.
void show_muted(VolumeMute* v, bool muted) {
  // The two pairs are switched against each other, so one call shows exactly one of them. The
  // label belongs to both looks and is not touched.
  kit_view_show(v->MuteBox, muted);
  kit_view_show(v->MuteIcon, muted);
  kit_view_show(v->VolumeBox, !muted);
  kit_view_show(v->Slider, !muted);
}

}  // namespace

int32_t VolumeMute::GetVolume() {
  int32_t volume = 0;
  TMW_GetVolume(&volume);
  return volume;
}

void VolumeMute::SetVolume(int32_t volume) {
  // A value outside the range is dropped, not clamped. At 100 with step 1, VOL+ asks for 101 and
  // nothing changes; at 0, VOL- asks for -1 with the same result.
  if (volume < Minimum || volume > Maximum) return;
  if (const int32_t rc = TMW_SetVolume(volume); rc != 0)
    gui_console("\n******** TMW_SetVolume failed with result code %d\n", static_cast<int>(rc));
  Volume = volume;
  Slider->SetValue(volume);
}

// The limit is kept twice, for the check in SetVolume and for the slider's scale, and the two have
// to agree.
void VolumeMute::SetMaxVolume(int32_t volume) {
  Maximum = volume;
  Slider->SetMaxValue(volume);
}

void VolumeMute::SetMinVolume(int32_t volume) {
  Minimum = volume;
  Slider->SetMinValue(volume);
}

void VolumeMute::SetLabel(Core::String* label) {
  LabelText = label;
  kit_text_set(Label, label);
}

// Shows the look that fits the middleware's mute state and returns 1 when muted. HandleEvent uses
// the result as the state before the key takes effect.
int32_t VolumeMute::UpdateMuteView() {
  uint32_t mute = 0;
  TMW_GetMute(&mute);
  show_muted(this, mute != 0);
  return mute != 0 ? 1 : 0;
}

void VolumeMute::SetMuteState(int32_t state, uint32_t flag) {
  MuteState = state;
  // `flag` counts just for a state other than the three named ones; those decide the mute value by
  // themselves.
  TMW_SetMute(state == kSoundOn ? 0u : state == kMuted || state == kMutedLowering ? 1u : flag);
  if (state == kSoundOn || state == kMutedLowering) {
    // Writes the volume just read back to the middleware, which brings the slider and `Volume` up
    // to date with a change made elsewhere.
    SetVolume(GetVolume());
    SetLabel(text(kDialogTexts_VOLUME_LABEL));
    // While lowering, the sound stays muted, yet the slider is shown so that the viewer can see
    // the volume go down.
    show_muted(this, false);
  } else if (state == kMuted) {
    SetLabel(text(kDialogTexts_MUTE_LABEL));
    show_muted(this, true);
  }
  dialogs::restart(HideTimer);
}

void VolumeMute::Init(XObject* self) {
  VolumeMute* v = as_bar(self);
  v->focusable = 0;
  v->Maximum = 100;
  v->Step = 1;
  v->VolumeBox = kit_rectangle(v, {0, 0, 860, 65}, kBoxColour);
  v->Slider = static_cast<SkinBin::Slider*>(kit_new(&SkinBin::SliderClass, v));
  kit_set_bounds(v->Slider, {10, 30, 850, 60});
  v->Slider->OnSetThumbBitmap(&kSkinThumb);
  v->Slider->OnSetTrackBitmap(&kSkinSliderTrack);
  v->MuteBox = kit_rectangle(v, {0, 0, 220, 65}, kBoxColour);
  v->MuteIcon = kit_image(v, {140, 5, 214, 69}, &kDialogMuteIcon);
  v->Label = kit_text_view(v, {20, 0, 140, 35}, &kSkinBook20, nullptr);
  // Nothing but the label is visible until a key handler picks one of the two looks.
  for (Core::View* hidden : {static_cast<Core::View*>(v->VolumeBox), static_cast<Core::View*>(v->Slider),
                             static_cast<Core::View*>(v->MuteBox), static_cast<Core::View*>(v->MuteIcon)})
    kit_view_show(hidden, 0);
  v->HideTimer = kit_timer(v, kHideMs, 0, kit_slot(v, on_hide));
  kit_timer_enable(v->HideTimer, 1);
  kit_set_bounds(v, kBarBounds);
  v->SetMaxVolume(100);
  v->SetMinVolume(0);
}

void VolumeMute::Done(XObject* self) {
  VolumeMute* v = as_bar(self);
  // Stopped before the slot is cleared, so that the timer does not run on for a bar that is going
  // away.
  if (v->HideTimer) kit_timer_enable(v->HideTimer, 0);
  v->HideSlot = KitSlot{};
}

void VolumeMute::Mark(XObject* self) {
  VolumeMute* v = as_bar(self);
  for (XObject* o :
       {static_cast<XObject*>(v->LabelText), static_cast<XObject*>(v->VolumeBox), static_cast<XObject*>(v->Slider),
        static_cast<XObject*>(v->MuteBox), static_cast<XObject*>(v->MuteIcon), static_cast<XObject*>(v->Label),
        static_cast<XObject*>(v->HideTimer), v->HideSlot.receiver})
    kit_mark(o);
}

int32_t VolumeMute::HandleEvent(XObject* self, XObject* event) {
  VolumeMute* v = as_bar(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k || (k->Code != kKeyVolumeUp && k->Code != kKeyVolumeDown && k->Code != kKeyMute))
    return kit_pass_to_owner(self, event);
  // Starts as on, so a call that writes nothing leaves the keys working.
  uint32_t speakers = 1;
  TMW_GetSpeakerState(&speakers);
  // With the speakers off, the key changes neither volume nor mute. It brings up the mute box with
  // its own label, restarts the hide time and is consumed.
  if (speakers == 0) {
    v->SetLabel(text(kDialogTexts_SPEAKERS_OFF));
    show_muted(v, true);
    dialogs::restart(v->HideTimer);
    return 1;
  }
  // Read before SetMuteState changes it, because each branch below depends on the earlier state.
  const bool muted = v->UpdateMuteView() == 1;
  if (k->Code == kKeyVolumeUp) {
    v->SetMuteState(kSoundOn);
    // Muted at 30, VOL+ just brings the sound back at 30; with the sound on, the same key goes to
    // 31.
    if (!muted) v->SetVolume(v->GetVolume() + v->Step);
  } else if (k->Code == kKeyVolumeDown) {
    // Muted at 30, VOL- goes to 29 and the sound stays off. SetMuteState comes first, since it
    // sets the slider to the old volume before the step is taken.
    v->SetMuteState(muted ? kMutedLowering : kSoundOn);
    v->SetVolume(v->GetVolume() - v->Step);
  } else {
    v->SetMuteState(muted ? kSoundOn : kMuted);
  }
  dialogs::restart(v->HideTimer);
  return 1;
}

KeyRouters::KeyRoutingFormKitClass VolumeMuteClass =
    widget_class<KeyRouters::KeyRoutingFormKitClass>("VolumeMute::VolumeMute", &KeyRouters::KeyRoutingFormClass,
                                                     sizeof(VolumeMute), [](KeyRouters::KeyRoutingFormKitClass& c) {
                                                       c.Init = VolumeMute::Init;
                                                       c.Done = VolumeMute::Done;
                                                       c.Mark = VolumeMute::Mark;
                                                       c.HandleEvent = VolumeMute::HandleEvent;
                                                     });

}  // namespace VolumeMute
