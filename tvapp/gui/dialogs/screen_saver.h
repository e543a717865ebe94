// The screen saver: the window `ScreenSaver::ScreenSaverWindow` that covers
// the canvas with a backdrop in the user's colour and a logo that fades out
// for a second, jumps to a place the C library's rand() picks, fades in for a
// second, and so on until the first key press ends it (the key goes nowhere
// else); the delay chooser `ScreenSaver::ActivationDelayPopup` (off, 1, 2, 3,
// 5, 10, 15 or 30 minutes) and the backdrop chooser `ScreenSaver::BackgroundColor`
// (the colour pad's 35 swatches). The choosers write the two settings entries
// (the delay "ScreenSaverMinutes" as decimal minutes; the colour
// "ScreenSaverColor" as 11 digits: palette row, column, then red, green and blue
// of three digits each), tell the application root and report to the
// screen-saver page through its owner base `ScreenSaver::PageOwner`. GUI thread
// only.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tvapp/gui/kit/kit_int32_effect.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/media/color_pad.h"
#include "tvapp/gui/widgets/base/key_routers.h"
#include "tvapp/gui/widgets/base/skin_button.h"
#include "tvapp/gui/widgets/looks/skin_dialog.h"

namespace PersistentData {
struct PersistentData;
}  // namespace PersistentData

namespace ScreenSaver {

inline constexpr KitRect kWindowBounds{0, 0, 960, 540};
inline constexpr uint32_t kDefaultBackdrop = 0xFF111111;
inline constexpr int32_t kLogoX = 110;
inline constexpr int32_t kLogoY = 100;
inline constexpr int32_t kFadeSteps = 20;
inline constexpr int32_t kFadePeriodMs = 50;
inline constexpr int32_t kDelayChoices = 8;
inline constexpr std::array<int32_t, kDelayChoices> kDelayMinutes = {0, 1, 2, 3, 5, 10, 15, 30};
inline constexpr uint32_t kChooserBackground = 0xFF413F3E;
inline constexpr int32_t kChooserTimeoutMs = 15000;
inline constexpr int32_t kColourEntryDigits = 11;

// The operations of the screen-saver page that the choosers call.
struct PageOwnerKitClass : Menu::MenuKitClass {
  void (*SetDelayCaption)(XObject* self, Core::String* text);
  void (*SetColorCaption)(XObject* self, uint32_t colour);
};
struct PageOwner : SkinBin::Menu {
  void SetDelayCaption(Core::String* text);
  void SetColorCaption(uint32_t colour);
};
extern PageOwnerKitClass PageOwnerClass;

struct ScreenSaverWindow : KeyRouters::KeyRoutingForm {
  uint8_t FadingOut;  // 1 while the logo fades out (from creation), 0 while it fades in
  uint8_t pad[3];
  Views::Rectangle* Backdrop;  // always the window's bounds
  Views::Image* Logo;
  Effects::Int32Effect* FadeIn;   // opacity 0 to 255
  Effects::Int32Effect* FadeOut;  // opacity 255 to 0

  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void SetBounds(XObject* self, const KitRect* bounds);
  static void OnFadeOutDone(XObject* self, XObject* sender);
  static void OnFadeInDone(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
};
extern KeyRouters::KeyRoutingFormKitClass ScreenSaverWindowClass;

struct ActivationDelayPopup : SkinBin::DialogBox {
  SkinBin::Navigator* Navigator;
  std::array<SkinBin::Button*, kDelayChoices> Buttons;
  PageOwner* Page;  // none unless the creator sets it

  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnChosen(XObject* self, XObject* sender);
  static void OnDismiss(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass ActivationDelayPopupClass;

struct BackgroundColor : ColorPad::ColorPad {
  PageOwner* Page;  // none unless the creator sets it

  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void OnChosen(XObject* self, XObject* sender);

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Mark(XObject* self);
};
extern ::DialogBox::DialogBoxKitClass BackgroundColorClass;

// The two settings keys.
Core::String* DelayKey();
Core::String* ColourKey();
// The settings store of the GUI's root, none without a root.
PersistentData::PersistentData* settings_store();

// The colour entry's palette cell: row and column from its first two
// characters, each outside the palette (or missing) read as 0; false for an
// empty or absent entry.
bool colour_entry_cell(const Core::String* entry, int32_t* row, int32_t* column);
// The backdrop an entry gives over `current`: the pieces at characters 3-5,
// 6-8 and 9-11 as red, green and blue (digits by place, a missing piece 0);
// `current` when the entry is empty or a piece reads 256 or more. The alpha
// byte of `current` stays.
uint32_t colour_entry_backdrop(const Core::String* entry, uint32_t current);
// The 11-digit entry of palette cell (row, column) with the colour's red,
// green and blue (0xAARRGGBB).
std::string colour_entry(int32_t row, int32_t column, uint32_t colour);
// The stored delay's text matched against the choices: its index, or -1.
int32_t delay_choice(const Core::String* entry);

}  // namespace ScreenSaver
