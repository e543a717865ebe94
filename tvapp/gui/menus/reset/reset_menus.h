// The reset pages: right-hand pages with an explanatory text and one button
// whose OK starts the page's reset handle (reset_handles.h) with the menu
// manager as its owner; the handle asks for confirmation and resets. One
// family that differs in class, text and handle: `MenuSystem::ResetPictureMenu`
// (0x84), `MenuSystem::ResetAudioMenu` (0xa5), `MenuSystem::ResetCCMenu`
// (0x626), `MenuSystem::ResetLocksMenu` (0x57) and the Setup category's
// `MenuSystem::ResetAllMenu` (0xb6, "Reset To Factory Defaults" and "Reset All" in three languages,
// its handle asking for the PIN first).
// The pages read no middleware value. GUI thread only.
#pragma once

#include <cstdint>

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/menupage/menu.h"
#include "tvapp/gui/menus/reset/reset_handles.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace MenuSystem {

inline constexpr KitRect kResetPageBounds{0, 0, 290, 350};
inline constexpr KitRect kResetButtonBounds{60, 177, 220, 210};
inline constexpr uint32_t kResetButtonColour = 0xFF3B3B3B;
inline constexpr uint32_t kResetTextColour = 0xFFDDDDDD;

// A reset page's class: its text and the handle its button starts.
struct ResetMenuKitClass : Menu::MenuKitClass {
  uint32_t Text;  // the page's explanatory text (reset_texts.txt)
  VerifyPopup::HandleKitClass* Handle;
  // A page with texts in three languages (reset-all): its title and button caption, the
  // English texts of this table with French and Spanish after them; none: the text above and "Yes".
  const KitStringTable* LanguageTexts;
  uint32_t Caption;
};

struct ResetMenu : SkinBin::Menu {
  SkinBin::Navigator* Navigator;  // hidden
  Views::Line* Separator;
  Views::Text* Text;
  SkinBin::Button* Button;
  SkinBin::FocusFrame* FocusFrame;

  // The notify-owner override: a new handle of the page's class, owned by
  // the page's owner view (the manager), started.
  static void StartReset(XObject* self);

  // The slots the five pages' tables bind.
  static void Init(XObject* self);
  static void ReInit(XObject* self);
  static void Mark(XObject* self);
};

// The pages of the family: the picture, sound, captions and locks resets, and everything's.
struct ResetPictureMenu : ResetMenu {};
struct ResetAudioMenu : ResetMenu {};
struct ResetCCMenu : ResetMenu {};
struct ResetLocksMenu : ResetMenu {};
struct ResetAllMenu : ResetMenu {
  // Its notify-owner override: the reset started as on the other pages.
  static void NotifyOwner(XObject* self);
  // The page's calls of the base's operations through the class.
  using ::Menu::MenuClass::NotifyOwner;
};

extern ResetMenuKitClass ResetPictureMenuClass, ResetAudioMenuClass, ResetCCMenuClass, ResetLocksMenuClass,
    ResetAllMenuClass;

}  // namespace MenuSystem
