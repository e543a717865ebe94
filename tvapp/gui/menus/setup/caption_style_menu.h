// The digital caption style page `MenuSystem::DTVCaptionStyleMenu` (0x0426 of
// the Caption category, titled "CC Advanced Appearance"): eight rows, each a
// caption and a value button, for the font style, text colour, size and
// opacity, background colour and opacity, edge style and edge colour of
// digital captions. LEFT and RIGHT step the focused row's choice (wrapping)
// and write it at once through the caption appearance record
// (`CCAdvancedAppearance::CaptionProperty`); OK gives the focus back to the
// category list (`OnBack`). While the page has the focus the middleware shows
// its caption sample on caption row 14. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "tvapp/gui/dialogs/caption_property.h"
#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace MenuSystem {

inline constexpr int32_t kStyleRows = 8;
inline constexpr uint32_t kSampleRow = 14;

enum CaptionStyleRow : int32_t {
  kStyleFont,
  kStyleTextColour,
  kStyleTextSize,
  kStyleTextOpacity,
  kStyleBackgroundColour,
  kStyleBackgroundOpacity,
  kStyleEdge,
  kStyleEdgeColour,
};

// One choice of a row: its caption (the English text's index; French and
// Spanish follow it) and the preference value it writes.
struct StyleChoice {
  uint32_t caption;
  uint32_t value;
};

struct DTVCaptionStyleMenu : SkinBin::Menu {
  Views::Line* TitleLine;
  Views::Text* Title;
  std::array<Views::Text*, kStyleRows> Captions;
  std::array<SkinBin::Button*, kStyleRows> Buttons;
  SkinBin::FocusFrame* FocusFrame;
  SkinBin::Navigator* Navigator;  // hidden
  CCAdvancedAppearance::CaptionProperty* Style;
  KitSlot OnBack;  // the manager's FocusLeftPane
  // Each row's choice position, from 1 (1 is always "As Broadcast").
  std::array<int32_t, kStyleRows> Positions;

  // Writes row `row`'s present choice and shows its caption.
  void Apply(int32_t row);
  void ApplyFontStyle();
  void ApplyTextColor();
  void ApplyTextSize();
  void ApplyTextOpacity();
  void ApplyBackgroundColor();
  void ApplyBackgroundOpacity();
  void ApplyEdgeStyle();
  void ApplyEdgeColor();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
  static int32_t OnFocusChanged(XObject* self, uint8_t focused);
  static void NotifyOwner(XObject* self);
  static void UpdateFocusedItem(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::NotifyOwner;
  using ::Menu::MenuClass::UpdateFocusedItem;
};
extern Menu::MenuKitClass DTVCaptionStyleMenuClass;

// The preference item row `row` writes; the number of its choices and its
// choice at `position` (a position outside them gives "As Broadcast").
uint32_t caption_style_item(int32_t row);
int32_t caption_style_choices(int32_t row);
StyleChoice caption_style_choice(int32_t row, int32_t position);

// The page's own back slot (null for a page of another class).
KitSlot* CaptionStyle_BackSlot(Menu::MenuClass* page);

}  // namespace MenuSystem
