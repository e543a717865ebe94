// The sound pop-up `AudioPopup::AudioPopup` of the AUDIO key, on the quick
// pop-up base: for an analogue channel of its window its rows are the three
// sound modes, for a digital one its audio programmes (at most 8), and
// otherwise one row saying there is no choice. Its rows are made again at
// every refresh, the key handler's first and each change of the shared
// acquisition status that is not a failure. Up and Down move without
// applying; AUDIO steps to the next choice, wrapping, and applies it at once;
// OK applies the focused row's choice and closes. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/popups/cycling_menu.h"

namespace AudioPopup {

inline constexpr int32_t kMaxServices = 8;
// What the rows stand for.
inline constexpr int32_t kKindNotTuner = 0, kKindAnalogue = 1, kKindDigital = 2, kKindNoServices = 3;

struct AudioPopup : CyclingMenu::CyclingMenu {
  SkinBin::Navigator* Navigator;
  int32_t CurrentIndex;  // the row whose choice is in force (follows the focus)
  Core::String* ModeCaptions[3];
  int32_t Kind;
  int32_t Window;    // 0 main, 1 second; set by the key handler before the first refresh
  XObject* Watched;  // the acquisition status it observes since its refresh

  void Refresh();
  void ApplyChoice();
  void Close();
  int32_t GetAudioKind();
  int32_t GetAnalogSoundMode();
  void SetAnalogSoundMode(int32_t index);
  int32_t GetServiceCount();
  int32_t GetCurrentService();
  void SelectService(int32_t index);
  Core::String* GetServiceLabel(int32_t index);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern ::DialogBox::DialogBoxKitClass AudioPopupClass;

// The observer of the shared acquisition status.
void AudioPopup_OnAcquiredStatusChanged(XObject* self, XObject* status);

}  // namespace AudioPopup
