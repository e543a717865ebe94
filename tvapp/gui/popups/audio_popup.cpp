// The sound pop-up (audio_popup.h).
#include "tvapp/gui/popups/audio_popup.h"

#include <algorithm>

#include "tvapp/TMW/QE/api/tmw_api_audio.h"
#include "tvapp/TMW/QE/api/tmw_api_tuning.h"
#include "tvapp/gui/app/gui_keys.h"
#include "tvapp/gui/app/input_source.h"
#include "tvapp/gui/dialogs/dialog_common.h"
#include "tvapp/gui/widgets/base/widget_class.h"

namespace AudioPopup {

namespace {

using dialogs::text;

// Offers the sound choices of the current source as rows: three sound modes for an analogue
// channel, the audio services for a digital one, or a single row without a choice. Refresh
// determines Kind, rebuilds the rows and starts watching the shared acquired status, whose changes
// lead back to Refresh. CurrentIndex follows the focused row, and ApplyChoice interprets it
// according to Kind, so the two must be set together. Done ends the watching.
constexpr int32_t kFailureBits = 0x10 | 0x80;
// Number of services assumed when the count cannot be read.
constexpr int32_t kServiceCountFallback = 3;

AudioPopup* as_popup(XObject* self) { return static_cast<AudioPopup*>(self); }

void on_row_activated(XObject* self, XObject*) {
  AudioPopup* p = as_popup(self);
  p->ApplyChoice();
  p->Close();
}

// Closes without applying, so an index merely reached with Up or Down has no effect on the sound.
void on_timeout(XObject* self, XObject*) { as_popup(self)->Close(); }

// Attaching and detaching both build their slot here, so the two always name the same receiver and
// function.
KitSlot status_slot(AudioPopup* p) { return kit_slot(p, AudioPopup_OnAcquiredStatusChanged); }

// Whether the text equals the code's letters (up to its zero or four bytes).
bool is_code(const Core::String* code, const char (&letters)[4]) {
  const uint32_t n = kit_string_length(code);
  for (uint32_t i = 0; i < 4; ++i) {
    // Past the end of the text a zero is expected, so a three-letter text matches three letters
    // followed by a zero byte.
    const uint16_t want = i < n ? kit_string_at(code, i) : 0;
    // The cast to unsigned keeps a byte above 127 from turning negative in the comparison.
    if (static_cast<uint8_t>(letters[i]) != want) return false;
    if (want == 0) return true;
  }
  // Reached when four nonzero letters matched; the length test then rejects a longer text that
  // merely begins with them.
  return n == 4;
}

}  // namespace

// Any source other than TV, and any failed channel read, gives the kind without a choice. The
// channel info is asked for only once the channel key has been read.
int32_t AudioPopup::GetAudioKind() {
  auto* sources = static_cast<Structures::InputSource*>(kit_new(&Structures::InputSourceClass, nullptr));
  if (Structures::InputSource::GetSourceType(sources, Structures::InputSource::GetCurrentSource(sources, Window)) !=
      kSourceTypeTV)
    return kKindNotTuner;
  CmChannelKey channel{};
  TMW_CHANNEL_INFO info{};
  if (TMW_GetCurrentChannel(Window, &channel) != 0 || TMW_GetChannelInfo(channel.major, channel.minor, &info) != 0)
    return kKindNotTuner;
  return info.type != 0 ? kKindDigital : kKindAnalogue;
}

// Returns a row index from 0 to 2. A failed read or an unknown mode gives 1, so the result can
// always index ModeCaptions.
int32_t AudioPopup::GetAnalogSoundMode() {
  uint32_t mode = 1;
  if (TMW_GetAudioDecodeMode(Window, &mode) != 0) return 1;
  return mode == 0 ? 0 : mode == 2 ? 2 : 1;
}

// The reverse mapping of GetAnalogSoundMode: 0 and 2 pass through and any other index becomes 1.
void AudioPopup::SetAnalogSoundMode(int32_t index) {
  TMW_SetAudioDecodeMode(Window, index == 0 ? 0u : index == 2 ? 2u : 1u);
}

int32_t AudioPopup::GetServiceCount() {
  uint32_t count = 0;
  if (TMW_GetNumAudioServices(Window, &count) != 0) return kServiceCountFallback;
  return static_cast<int32_t>(count);
}

int32_t AudioPopup::GetCurrentService() {
  uint32_t index = 0;
  if (TMW_GetCurrentAudioService(Window, &index) != 0) return 0;
  return static_cast<int32_t>(index);
}

void AudioPopup::SelectService(int32_t index) { TMW_SelectAudioService(Window, static_cast<uint32_t>(index)); }

// Joins programme text, number, description and language name into a row caption. Missing parts
// become empty strings, so a failed read still yields a numbered row.
Core::String* AudioPopup::GetServiceLabel(int32_t index) {
  TMW_AUDIO_SERVICE_INFO info{};
  const bool read = TMW_GetAudioServiceInfo(Window, static_cast<uint32_t>(index), &info) == 0;
  // Forces an end to the text, so that making a string of it cannot run past the array.
  info.Description[sizeof info.Description - 1] = 0;
  Core::String* description = kit_string_c(read ? info.Description : "");
  // The stock text for a missing description is dropped rather than shown.
  if (kit_string_equal(description, text(kDialogTexts_AUDIO_NO_DESCRIPTION))) description = kit_string_c("");
  Core::String* name = kit_string_c("");
  if (read) {
    // Kept as a reference to an array of four because is_code takes exactly that type. A code that
    // matches none of the texts leaves the name empty.
    const char(&code)[4] = info.Language;
    if (is_code(text(kDialogTexts_AUDIO_CODE_1), code)) {
      name = text(kDialogTexts_AUDIO_NAME_A);
    } else if (is_code(text(kDialogTexts_AUDIO_CODE_2), code) || is_code(text(kDialogTexts_AUDIO_CODE_3), code)) {
      name = text(kDialogTexts_AUDIO_NAME_B);
    } else if (is_code(text(kDialogTexts_AUDIO_CODE_4), code) || is_code(text(kDialogTexts_AUDIO_CODE_5), code)) {
      name = text(kDialogTexts_AUDIO_NAME_C);
    }
  }
  Core::String* caption = text(kDialogTexts_AUDIO_PROGRAMME);
  // Services count from 0 but are shown from 1, so index 0 reads as 1.
  for (Core::String* part : {kit_string_int(index + 1), text(kDialogTexts_AUDIO_SEPARATOR), description,
                             text(kDialogTexts_AUDIO_SEPARATOR_2), name})
    caption = kit_string_concat(caption, part);
  kit_trace(kit_string_concat(text(kDialogTexts_AUDIO_ROW_TRACE), caption));
  return caption;
}

void AudioPopup::Refresh() {
  dialogs::restart(InactivityTimer);
  while (MenuItem::CyclingMenuItem* r = ::CyclingMenu::row_at(this, 0)) kit_group_remove(r);
  // The old rows are gone by now, since the source or the services may have changed; everything
  // below is rebuilt from the new kind.
  Kind = GetAudioKind();
  int32_t count = 1, width = 170;
  if (Kind == kKindAnalogue) {
    CurrentIndex = GetAnalogSoundMode();
    kit_set_bounds(this, {bounds.x1, bounds.y1, bounds.x1 + 140, bounds.y1 + 140});
    count = 3;
    width = 120;
  } else if (Kind == kKindDigital) {
    // Caps the number of rows at kMaxServices.
    count = std::min(GetServiceCount(), kMaxServices);
    if (count <= 0) {
      // With no service to list, the kind changes so that the block below sizes the pop-up for one
      // row and ApplyChoice does nothing.
      Kind = kKindNoServices;
      count = 1;
    } else {
      CurrentIndex = GetCurrentService();
      kit_set_bounds(this, {bounds.x1, bounds.y1, bounds.x1 + 190, bounds.y1 + count * ::CyclingMenu::kRowHeight + 20});
    }
  }
  if (Kind == kKindNotTuner || Kind == kKindNoServices) {
    CurrentIndex = 0;
    kit_set_bounds(this, {bounds.x1, bounds.y1, bounds.x1 + 190, bounds.y1 + 60});
  }
  uint32_t longest = 0;
  for (int32_t i = 0; i < count; ++i) {
    Core::String* caption = Kind == kKindAnalogue  ? ModeCaptions[i]
                            : Kind == kKindDigital ? GetServiceLabel(i)
                                                   : text(kDialogTexts_AUDIO_NO_CHOICE);
    longest = std::max(longest, kit_string_length(caption));
    MenuItem::CyclingMenuItem* r = ::CyclingMenu::add_row(this, i, count, width, caption, on_row_activated, Navigator);
    // Focuses the row that matches the setting in force, so CurrentIndex and the focus start out
    // in agreement.
    if (r && i == CurrentIndex) kit_group_focus(this, r);
  }
  // Allows 10 pixels per character plus 30. A longest caption of 14 characters gives 170 and
  // changes nothing; 15 give 180, which widens the rows to 180 and the pop-up to 200.
  const int32_t wide = 10 * static_cast<int32_t>(longest) + 30;
  if (Kind == kKindDigital && wide > 170) {
    kit_set_bounds(this, {bounds.x1, bounds.y1, bounds.x1 + wide + 20, bounds.y2});
    for (int32_t i = 0; i < count; ++i) {
      MenuItem::CyclingMenuItem* r = ::CyclingMenu::row_at(this, i);
      kit_set_bounds(r, {r->bounds.x1, r->bounds.y1, r->bounds.x1 + wide, r->bounds.y2});
    }
  }
  // The watched object is remembered so that Done can detach from the same one.
  Watched = Structures::AcquiredStatus::Shared();
  kit_attach_observer(status_slot(this), Watched);
}

// The kinds without a choice match neither branch, so activating their single row just closes the
// pop-up.
void AudioPopup::ApplyChoice() {
  if (Kind == kKindAnalogue) {
    SetAnalogSoundMode(CurrentIndex);
  } else if (Kind == kKindDigital) {
    SelectService(CurrentIndex);
  }
}

void AudioPopup::Close() { ::CyclingMenu::Close(this); }

void AudioPopup_OnAcquiredStatusChanged(XObject* self, XObject* sender) {
  AudioPopup* p = as_popup(self);
  auto* status = kit_as<Structures::AcquiredStatus>(sender, Structures::AcquiredStatusClass);
  // A sender of another type counts as status 0, which passes the failure test.
  const int32_t code = status ? status->Status : 0;
  kit_trace_num(text(kDialogTexts_AUDIO_STATUS_TRACE), code);
  // Either failure bit stops the refresh: 0x81 is ignored, 0x01 goes on. A pop-up without a parent
  // is not on screen and is left alone.
  if ((code & kFailureBits) != 0 || !p->parent) return;
  p->Refresh();
  dialogs::restart(p->InactivityTimer);
}

void AudioPopup::Init(XObject* self) {
  AudioPopup* p = as_popup(self);
  // Created before any row, because Refresh hands it to each row it adds.
  p->Navigator = static_cast<SkinBin::Navigator*>(kit_new(&SkinBin::NavigatorClass, p));
  kit_set_bounds(p->Navigator, {30, 70, 214, 134});
  // Off until Refresh restarts it.
  kit_timer_enable(p->InactivityTimer, 0);
  p->OnTimeoutSignal = kit_slot(p, on_timeout);
  // The position equals the sound mode, so the three text ids must stay consecutive and in that
  // order.
  for (uint32_t i = 0; i < 3; ++i) p->ModeCaptions[i] = text(kDialogTexts_SOUND_MODE_0 + i);
  kit_set_bounds(p, {0, 0, 140, 140});
}

void AudioPopup::Done(XObject* self) {
  AudioPopup* p = as_popup(self);
  // Mark does not keep the watched object alive, so it may already be gone and has to be tested
  // before detaching.
  if (p->Watched && kit_alive(p->Watched)) kit_detach_observer(status_slot(p), p->Watched);
  // Clearing the pointer makes a second call do nothing.
  p->Watched = nullptr;
}

void AudioPopup::Mark(XObject* self) {
  AudioPopup* p = as_popup(self);
  kit_mark(p->Navigator);
  for (Core::String* s : p->ModeCaptions) kit_mark(s);
}

int32_t AudioPopup::HandleEvent(XObject* self, XObject* event) {
  AudioPopup* p = as_popup(self);
  Core::KeyEvent* k = kit_pressed_key(event);
  if (!k) return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
  dialogs::restart(p->InactivityTimer);
  switch (k->Code) {
    case kKeyUp:
      // Tested before the base handler receives the key below, while the focus is still on the old
      // row. The index changes without being applied.
      if (!::CyclingMenu::on_first_row(p)) --p->CurrentIndex;
      break;
    case kKeyDown:
      if (!::CyclingMenu::on_last_row(p)) ++p->CurrentIndex;
      break;
    case kKeyAudio:
      // The audio key wraps: with three rows the index runs 0, 1, 2, 0. It moves the focus itself,
      // applies the choice at once and returns 1, so the base does not step a second time.
      if (::CyclingMenu::on_last_row(p)) {
        kit_group_focus(p, ::CyclingMenu::row_at(p, 0));
        p->CurrentIndex = 0;
      } else {
        kit_focus_next(p, 1);
        ++p->CurrentIndex;
      }
      p->ApplyChoice();
      return 1;
    default: break;
  }
  return ::CyclingMenu::CyclingMenu::HandleEvent(self, event);
}

::DialogBox::DialogBoxKitClass AudioPopupClass =
    widget_class<::DialogBox::DialogBoxKitClass>("AudioPopup::AudioPopup", &::CyclingMenu::CyclingMenuClass,
                                                 sizeof(AudioPopup), [](::DialogBox::DialogBoxKitClass& c) {
                                                   c.Init = AudioPopup::Init;
                                                   c.Done = AudioPopup::Done;
                                                   c.Mark = AudioPopup::Mark;
                                                   c.HandleEvent = AudioPopup::HandleEvent;
                                                 });

}  // namespace AudioPopup
