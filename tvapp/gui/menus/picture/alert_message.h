// The menu's alert `MenuSystem::AlertMessageSTB`: a message box the size of
// a menu page with one button, which a settings page shows over itself in
// the right pane while the main window has no picture. OK on its button or
// LEFT closes it (its owner, the menu manager, loses it); every other
// pressed key goes on to the owner and is then taken, other events go to
// the owner. It never times out. GUI thread only.
#pragma once

#include "tvapp/gui/kit/kit_views.h"
#include "tvapp/gui/widgets/base/dialog_box.h"
#include "tvapp/gui/widgets/base/skin_button.h"

namespace MenuSystem {

inline constexpr KitRect kAlertBounds = {0, 0, 290, 350};
inline constexpr uint32_t kAlertBackdrop = 0xF03B3B3B;
inline constexpr uint32_t kAlertButtonFocused = 0xFFFFC200;  // amber

struct AlertMessageSTB : DialogBox::DialogBoxClass {
  Views::Rectangle* Backdrop;
  SkinBin::Navigator* Navigator;
  Views::MultilineText* MessageView;
  SkinBin::Button* Button;
  Core::String* Text;  // the text last given to SetMessage

  void SetMessage(Core::String* text);
  // Stops the inactivity timer and leaves the owner.
  void Close();

  // The class slots its table binds.
  static void Init(XObject* self);
  static void Done(XObject* self);
  static void Mark(XObject* self);
  static int32_t HandleEvent(XObject* self, XObject* event);
};
extern DialogBox::DialogBoxKitClass AlertMessageSTBClass;

}  // namespace MenuSystem
