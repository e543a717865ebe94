// The Setup category's screen-saver page `MenuSystem::ScreenSaverMenuSTB`
// (page 0x46): the delay button (the stored delay's text, OK opens the delay
// chooser), the colour swatch (the stored palette cell's colour, OK opens the
// colour chooser), the preview (the screen-saver window now, over the whole
// canvas, until a key) and the reset (the screen-saver reset handle). UP and
// DOWN move between the four (no wrap); every key restarts the menu's
// inactivity timer. The choosers and the window are in ../../dialogs
// (screen_saver.h), which reach the page through its owner base. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/dialogs/screen_saver.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/media/skin_media_buttons.h"

namespace MenuSystem {

inline constexpr uint32_t kSaverButtonColour = 0xFF3B3B3B;
inline constexpr uint32_t kSaverTextFocused = 0xFFF0F0F0;
inline constexpr uint32_t kSaverTextNormal = 0xFFA0A0A0;
inline constexpr int32_t kSaverControls = 4;

struct ScreenSaverMenuSTB : ScreenSaver::PageOwner {
  Views::Line* Separator;
  Views::Text* Title;
  Views::Text* DelayLabel;
  SkinBin::Button* DelayButton;
  Views::Text* ColorLabel;
  SkinBin::ColorButton* ColorSwatch;
  SkinBin::Button* PreviewButton;
  SkinBin::Button* ResetButton;
  SkinBin::Navigator* Navigator;  // hidden
  SkinBin::FocusFrame* FocusFrame;
  Core::String* DelayText;  // the text last shown on the delay button
  uint32_t Color;           // the colour last given to the swatch
  Core::View* Remembered;   // the control focused last, focused again at a focus gain

  // The controls top down: delay, swatch, preview, reset.
  Core::View* Control(int32_t index) const;
  static void OnRemoved(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void UpdateFocusedItem(XObject* self);
  static void SetDelayCaption(XObject* self, Core::String* caption);
  static void SetColorCaption(XObject* self, uint32_t colour);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern ScreenSaver::PageOwnerKitClass ScreenSaverMenuSTBClass;

}  // namespace MenuSystem
